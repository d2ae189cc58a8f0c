// The DirectShow multimedia streams as the movie player uses them: a stream
// object reading a file, its primary video stream decoded into a DirectDraw
// surface sample, and its primary audio stream played on the default sound
// output. Decoding is done by FFmpeg (MPEG-1 video and MPEG audio, and the
// other formats it reads). Frames come at the times the file gives them,
// measured on the movie clock (MovieClock.h), which tests replace.
#pragma once

#include "platform/ddraw/DDraw.h"
#include "platform/win32/WinTypes.h"

// ---- COM entry points ------------------------------------------------------

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// S_OK the first time on a thread, S_FALSE when already done there.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
// Makes an object of a class this platform knows (the multimedia stream).
HRESULT CoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId, LPVOID* object);

// ---- identifiers -----------------------------------------------------------

using MSPID = GUID;
using REFMSPID = const MSPID&;

inline constexpr CLSID CLSID_AMMultiMediaStream = {0x6B2D1001, 0x5A17, 0x4C11, {0x9E, 0x02, 0x42, 0x52, 0x41, 0x4E, 0x44, 0x53}};
inline constexpr IID IID_IAMMultiMediaStream = {0x6B2D1002, 0x5A17, 0x4C11, {0x9E, 0x02, 0x42, 0x52, 0x41, 0x4E, 0x44, 0x53}};
inline constexpr IID IID_IMediaStream = {0x6B2D1003, 0x5A17, 0x4C11, {0x9E, 0x02, 0x42, 0x52, 0x41, 0x4E, 0x44, 0x53}};
inline constexpr IID IID_IDirectDrawMediaStream = {0x6B2D1004, 0x5A17, 0x4C11, {0x9E, 0x02, 0x42, 0x52, 0x41, 0x4E, 0x44, 0x53}};
inline constexpr IID IID_IDirectDrawStreamSample = {0x6B2D1005, 0x5A17, 0x4C11, {0x9E, 0x02, 0x42, 0x52, 0x41, 0x4E, 0x44, 0x53}};
inline constexpr MSPID MSPID_PrimaryVideo = {0x6B2D1006, 0x5A17, 0x4C11, {0x9E, 0x02, 0x42, 0x52, 0x41, 0x4E, 0x44, 0x53}};
inline constexpr MSPID MSPID_PrimaryAudio = {0x6B2D1007, 0x5A17, 0x4C11, {0x9E, 0x02, 0x42, 0x52, 0x41, 0x4E, 0x44, 0x53}};

// ---- constants -------------------------------------------------------------

// Stream time: 100-nanosecond units.
using STREAM_TIME = int64_t;

enum STREAM_TYPE : DWORD
{
    STREAMTYPE_READ = 0,
    STREAMTYPE_WRITE = 1,
    STREAMTYPE_TRANSFORM = 2,
};

enum STREAM_STATE : DWORD
{
    STREAMSTATE_STOP = 0,
    STREAMSTATE_RUN = 1,
};

// AddMediaStream: play the stream on the default renderer.
inline constexpr DWORD AMMSF_ADDDEFAULTRENDERER = 0x1;

// The sample's Update reached the end of the stream.
inline constexpr HRESULT MS_S_ENDOFSTREAM = 0x00040003;
inline constexpr HRESULT MS_E_NOSTREAM = static_cast<HRESULT>(0x8004000Au);
inline constexpr HRESULT MS_E_NOTRUNNING = static_cast<HRESULT>(0x8004000Bu);
inline constexpr HRESULT MS_E_PURPOSEID = static_cast<HRESULT>(0x80040008u);
inline constexpr HRESULT MS_E_NOTINIT = static_cast<HRESULT>(0x80040010u);
inline constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
inline constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022Fu);

// ---- interfaces ------------------------------------------------------------

struct IMediaStream;
struct IDirectDrawStreamSample;

struct IAMMultiMediaStream : IUnknown
{
    virtual HRESULT Initialize(STREAM_TYPE type, DWORD flags, LPUNKNOWN filterGraph) = 0;
    // streamObject: the DirectDraw object for video, null for audio.
    virtual HRESULT AddMediaStream(LPUNKNOWN streamObject, const MSPID* purposeId, DWORD flags,
                                   IMediaStream** newStream) = 0;
    virtual HRESULT OpenFile(LPCWSTR fileName, DWORD flags) = 0;
    virtual HRESULT GetMediaStream(REFMSPID purposeId, IMediaStream** stream) = 0;
    virtual HRESULT SetState(STREAM_STATE state) = 0;
    virtual HRESULT GetState(STREAM_STATE* state) = 0;
    virtual HRESULT Seek(STREAM_TIME seekTime) = 0;
};

struct IMediaStream : IUnknown
{
    virtual HRESULT GetInformation(MSPID* purposeId, STREAM_TYPE* type) = 0;
};

struct IDirectDrawMediaStream : IMediaStream
{
    // The video's size and the pixel format of its samples.
    virtual HRESULT GetFormat(LPDDSURFACEDESC current, IDirectDrawPalette** palette, LPDDSURFACEDESC desired,
                              DWORD* flags) = 0;
    // A sample drawing into the surface (a new one when null) within the
    // rectangle (the whole surface when null).
    virtual HRESULT CreateSample(LPDIRECTDRAWSURFACE surface, const RECT* rect, DWORD flags,
                                 IDirectDrawStreamSample** sample) = 0;
};

struct IDirectDrawStreamSample : IUnknown
{
    // Waits for the next frame's time and draws it into the surface: S_OK,
    // MS_S_ENDOFSTREAM after the last frame, an error otherwise. Only the
    // synchronous form is offered (no event, no callback).
    virtual HRESULT Update(DWORD flags, HANDLE event, LPVOID apcFunction, DWORD_PTR apcData) = 0;
    // The surface (with a reference for the caller) and the rectangle.
    virtual HRESULT GetSurface(LPDIRECTDRAWSURFACE* surface, LPRECT rect) = 0;
};
