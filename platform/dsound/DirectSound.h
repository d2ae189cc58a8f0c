// DirectSound as the game uses it: devices, the primary buffer, static and
// streamed secondary buffers, 3D buffers and the listener with deferred
// settings, position notifications and the property-set query of the EAX
// check. Played through OpenAL Soft (see AudioOutput.h for the outputs).
//
// Volumes are hundredths of a decibel (0 full, -10000 silent), pans run from
// -10000 (left) to 10000 (right). 3D vectors are in DirectSound's own frame:
// x right, y up, z forward (left-handed).
#pragma once

#include "platform/dsound/NotifyEvent.h"
#include "platform/dsound/WaveFormat.h"
#include "platform/win32/WinTypes.h"

// ---- result codes ----------------------------------------------------------

inline constexpr HRESULT DS_OK = 0;
inline constexpr HRESULT DSERR_GENERIC = E_FAIL;
inline constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
inline constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DSERR_NOINTERFACE = E_NOINTERFACE;
inline constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x88790001u);
inline constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88790002u);
inline constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88790003u);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88790004u);
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88790005u);

// ---- constants -------------------------------------------------------------

inline constexpr DWORD DSSCL_NORMAL = 1;
inline constexpr DWORD DSSCL_PRIORITY = 2;

inline constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
inline constexpr DWORD DSBCAPS_STATIC = 0x00000002;
inline constexpr DWORD DSBCAPS_CTRL3D = 0x00000010;
inline constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
inline constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
inline constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
inline constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;
inline constexpr DWORD DSBCAPS_MUTE3DATMAXDISTANCE = 0x00020000;

inline constexpr DWORD DSBPLAY_LOOPING = 0x00000001;

inline constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
inline constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;

inline constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x00000001;
inline constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x00000002;

inline constexpr LONG DSBVOLUME_MIN = -10000;
inline constexpr LONG DSBVOLUME_MAX = 0;
inline constexpr LONG DSBPAN_LEFT = -10000;
inline constexpr LONG DSBPAN_CENTER = 0;
inline constexpr LONG DSBPAN_RIGHT = 10000;
inline constexpr DWORD DSBFREQUENCY_MIN = 100;
inline constexpr DWORD DSBFREQUENCY_MAX = 100000;
inline constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
inline constexpr DWORD DSBSIZE_MIN = 4;
inline constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

inline constexpr DWORD DSBPN_OFFSETSTOP = 0xFFFFFFFF;

inline constexpr DWORD DS3D_IMMEDIATE = 0;
inline constexpr DWORD DS3D_DEFERRED = 1;
inline constexpr DWORD DS3DMODE_NORMAL = 0;
inline constexpr DWORD DS3DMODE_HEADRELATIVE = 1;
inline constexpr DWORD DS3DMODE_DISABLE = 2;

inline constexpr float DS3D_MINDISTANCEFACTOR = 1.0e-6f;
inline constexpr float DS3D_MAXDISTANCEFACTOR = 1.0e6f;
inline constexpr float DS3D_MINROLLOFFFACTOR = 0.0f;
inline constexpr float DS3D_MAXROLLOFFFACTOR = 10.0f;
inline constexpr float DS3D_MINDOPPLERFACTOR = 0.0f;
inline constexpr float DS3D_MAXDOPPLERFACTOR = 10.0f;

inline constexpr ULONG KSPROPERTY_SUPPORT_GET = 1;
inline constexpr ULONG KSPROPERTY_SUPPORT_SET = 2;

// ---- identifiers -----------------------------------------------------------

inline constexpr IID IID_IDirectSound = {0x6B2D0001, 0x5A17, 0x4C11, {0x9E, 0x01, 0x42, 0x52, 0x41, 0x4E, 0x44, 0x53}};
inline constexpr IID IID_IDirectSoundBuffer = {0x6B2D0002, 0x5A17, 0x4C11, {0x9E, 0x01, 0x42, 0x52, 0x41, 0x4E, 0x44, 0x53}};
inline constexpr IID IID_IDirectSound3DListener = {0x6B2D0003, 0x5A17, 0x4C11, {0x9E, 0x01, 0x42, 0x52, 0x41, 0x4E, 0x44, 0x53}};
inline constexpr IID IID_IDirectSound3DBuffer = {0x6B2D0004, 0x5A17, 0x4C11, {0x9E, 0x01, 0x42, 0x52, 0x41, 0x4E, 0x44, 0x53}};
inline constexpr IID IID_IDirectSoundNotify = {0x6B2D0005, 0x5A17, 0x4C11, {0x9E, 0x01, 0x42, 0x52, 0x41, 0x4E, 0x44, 0x53}};
inline constexpr IID IID_IKsPropertySet = {0x6B2D0006, 0x5A17, 0x4C11, {0x9E, 0x01, 0x42, 0x52, 0x41, 0x4E, 0x44, 0x53}};
// The EAX 1.0 listener property set the game asks about.
inline constexpr GUID DSPROPSETID_EAX_ListenerProperties = {0x4A4E6FC1, 0xC341, 0x11D1, {0xB7, 0x3A, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// ---- records ---------------------------------------------------------------

struct DS3DVECTOR
{
    float x;
    float y;
    float z;
};

struct DSCAPS
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMinSecondarySampleRate;
    DWORD dwMaxSecondarySampleRate;
};
using LPDSCAPS = DSCAPS*;

// Device capability flags reported in DSCAPS::dwFlags.
inline constexpr DWORD DSCAPS_PRIMARYMONO = 0x00000001;
inline constexpr DWORD DSCAPS_PRIMARYSTEREO = 0x00000002;
inline constexpr DWORD DSCAPS_PRIMARY8BIT = 0x00000004;
inline constexpr DWORD DSCAPS_PRIMARY16BIT = 0x00000008;
inline constexpr DWORD DSCAPS_SECONDARYMONO = 0x00000100;
inline constexpr DWORD DSCAPS_SECONDARYSTEREO = 0x00000200;
inline constexpr DWORD DSCAPS_SECONDARY8BIT = 0x00000400;
inline constexpr DWORD DSCAPS_SECONDARY16BIT = 0x00000800;

struct DSBUFFERDESC
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    LPWAVEFORMATEX lpwfxFormat;
};
using LPDSBUFFERDESC = DSBUFFERDESC*;
using LPCDSBUFFERDESC = const DSBUFFERDESC*;

// A notification position: the event is set when the play cursor reaches the
// offset, or when the buffer stops for DSBPN_OFFSETSTOP.
struct DSBPOSITIONNOTIFY
{
    DWORD dwOffset;
    NotifyEvent* hEventNotify;
};
using LPDSBPOSITIONNOTIFY = DSBPOSITIONNOTIFY*;
using LPCDSBPOSITIONNOTIFY = const DSBPOSITIONNOTIFY*;

// ---- interfaces ------------------------------------------------------------

struct IDirectSoundBuffer : IUnknown
{
    virtual HRESULT GetCaps(DWORD* flags, DWORD* bufferBytes) = 0;
    // Play and write cursors in bytes (either pointer may be null).
    virtual HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) = 0;
    virtual HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, DWORD* sizeWritten) = 0;
    virtual HRESULT GetVolume(LONG* volume) = 0;
    virtual HRESULT GetPan(LONG* pan) = 0;
    virtual HRESULT GetFrequency(DWORD* frequency) = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    // Gives one or two pointers into the buffer's memory covering bytes bytes
    // from offset (two when the range wraps around the end).
    virtual HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* first, DWORD* firstBytes, LPVOID* second,
                         DWORD* secondBytes, DWORD flags) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    virtual HRESULT SetFormat(LPCWAVEFORMATEX format) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT SetPan(LONG pan) = 0;
    virtual HRESULT SetFrequency(DWORD frequency) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Unlock(LPVOID first, DWORD firstBytes, LPVOID second, DWORD secondBytes) = 0;
};
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;

struct IDirectSound3DBuffer : IUnknown
{
    virtual HRESULT GetMode(DWORD* mode) = 0;
    virtual HRESULT GetPosition(DS3DVECTOR* position) = 0;
    virtual HRESULT GetVelocity(DS3DVECTOR* velocity) = 0;
    virtual HRESULT GetMinDistance(float* distance) = 0;
    virtual HRESULT GetMaxDistance(float* distance) = 0;
    virtual HRESULT SetMode(DWORD mode, DWORD apply) = 0;
    virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetVelocity(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetMinDistance(float distance, DWORD apply) = 0;
    virtual HRESULT SetMaxDistance(float distance, DWORD apply) = 0;
};
using LPDIRECTSOUND3DBUFFER = IDirectSound3DBuffer*;

struct IDirectSound3DListener : IUnknown
{
    virtual HRESULT GetPosition(DS3DVECTOR* position) = 0;
    virtual HRESULT GetOrientation(DS3DVECTOR* front, DS3DVECTOR* top) = 0;
    virtual HRESULT GetDistanceFactor(float* factor) = 0;
    virtual HRESULT GetDopplerFactor(float* factor) = 0;
    virtual HRESULT GetRolloffFactor(float* factor) = 0;
    virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                                   DWORD apply) = 0;
    virtual HRESULT SetVelocity(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetDistanceFactor(float factor, DWORD apply) = 0;
    virtual HRESULT SetDopplerFactor(float factor, DWORD apply) = 0;
    virtual HRESULT SetRolloffFactor(float factor, DWORD apply) = 0;
    // Applies every deferred setting of the listener and of the device's 3D buffers.
    virtual HRESULT CommitDeferredSettings() = 0;
};
using LPDIRECTSOUND3DLISTENER = IDirectSound3DListener*;

struct IDirectSoundNotify : IUnknown
{
    // Replaces the buffer's notification positions; refused while it plays.
    virtual HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) = 0;
};
using LPDIRECTSOUNDNOTIFY = IDirectSoundNotify*;

struct IKsPropertySet : IUnknown
{
    virtual HRESULT Get(REFGUID set, ULONG id, LPVOID instance, ULONG instanceBytes, LPVOID data, ULONG dataBytes,
                        ULONG* returned) = 0;
    virtual HRESULT Set(REFGUID set, ULONG id, LPVOID instance, ULONG instanceBytes, LPVOID data,
                        ULONG dataBytes) = 0;
    virtual HRESULT QuerySupport(REFGUID set, ULONG id, ULONG* support) = 0;
};
using LPKSPROPERTYSET = IKsPropertySet*;

struct IDirectSound : IUnknown
{
    virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) = 0;
    virtual HRESULT GetCaps(LPDSCAPS caps) = 0;
    // A second buffer that plays the same sample memory.
    virtual HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
};
using LPDIRECTSOUND = IDirectSound*;

// ---- functions -------------------------------------------------------------

// Called once per device: the default device first (null GUID), then every
// output device with its identifier. Returning FALSE ends the enumeration.
using LPDSENUMCALLBACKA = BOOL (*)(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context);
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context);

// Opens a device: null for the default one, else an identifier given by the
// enumeration (DSERR_NODRIVER when unknown). outer must be null.
HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* directSound, LPUNKNOWN outer);
