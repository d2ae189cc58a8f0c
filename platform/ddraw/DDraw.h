// DirectDraw as the game uses it: a display of memory surfaces.
//
// Surfaces are plain heap memory in the formats the game asks for (8-bit
// palettised, 4-bit palettised, 16-bit 5-6-5 / 5-5-5 / 1-5-5-5 / 4-4-4-4,
// 24 and 32 bit, and depth buffers). A surface's memory never moves while
// the surface exists, so a pointer from Lock stays valid after Unlock.
// The primary surface is the display: what is written to it is presented
// through the windowing backend (SDL), or simply kept in memory when
// headless. Every blit clips to both surfaces or is refused; nothing is
// read or written outside a surface.
//
// Flag values and identifiers are this stand-in's own; only the values the
// game relies on (depth flags, result codes) follow the documented ones.
#pragma once

#include "platform/win32/WinTypes.h"

// ---- results ---------------------------------------------------------------

// Results of the DirectDraw facility: 0x88760000 + code.
constexpr HRESULT MakeDDResult(int code)
{
    // The base does not fit a signed 32-bit integer, so the sum is made in unsigned arithmetic and
    // converted once at the end. Code 150 (0x96) becomes 0x88760096, whose set top bit marks a
    // failure in the HRESULT convention.
    return static_cast<HRESULT>(0x88760000u + static_cast<uint32_t>(code));
}

// Zero is success, which lets callers write "if (HRESULT fault = ...)" and treat a non-zero value
// as the failure to return.
inline constexpr HRESULT DD_OK = 0;
// This and the next three are aliases of the general COM codes and lie outside the 0x88760000
// range, so they cannot be told apart from E_FAIL, E_NOTIMPL, E_INVALIDARG and E_OUTOFMEMORY.
inline constexpr HRESULT DDERR_GENERIC = E_FAIL;
inline constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
inline constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
inline constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DDERR_ALREADYINITIALIZED = MakeDDResult(5);
inline constexpr HRESULT DDERR_CANNOTATTACHSURFACE = MakeDDResult(10);
inline constexpr HRESULT DDERR_CANNOTDETACHSURFACE = MakeDDResult(20);
inline constexpr HRESULT DDERR_CURRENTLYNOTAVAIL = MakeDDResult(40);
inline constexpr HRESULT DDERR_INVALIDCAPS = MakeDDResult(100);
inline constexpr HRESULT DDERR_INVALIDMODE = MakeDDResult(120);
inline constexpr HRESULT DDERR_INVALIDOBJECT = MakeDDResult(130);
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeDDResult(145);
inline constexpr HRESULT DDERR_INVALIDRECT = MakeDDResult(150);
inline constexpr HRESULT DDERR_NO3D = MakeDDResult(170);
inline constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MakeDDResult(212);
inline constexpr HRESULT DDERR_NOCOLORKEY = MakeDDResult(215);
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MakeDDResult(225);
inline constexpr HRESULT DDERR_NOTFOUND = MakeDDResult(255);
inline constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MakeDDResult(380);
inline constexpr HRESULT DDERR_SURFACEALREADYATTACHED = MakeDDResult(410);
inline constexpr HRESULT DDERR_SURFACEBUSY = MakeDDResult(430);
inline constexpr HRESULT DDERR_SURFACELOST = MakeDDResult(450);
inline constexpr HRESULT DDERR_SURFACENOTATTACHED = MakeDDResult(460);
inline constexpr HRESULT DDERR_TOOBIGSIZE = MakeDDResult(480);
inline constexpr HRESULT DDERR_UNSUPPORTEDFORMAT = MakeDDResult(510);
// DirectDrawCreate returns this when a non-null guid matches none of the drivers on offer.
inline constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = MakeDDResult(561);
inline constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MakeDDResult(564);
inline constexpr HRESULT DDERR_NOCLIPPERATTACHED = MakeDDResult(568);
inline constexpr HRESULT DDERR_NOHWND = MakeDDResult(569);
inline constexpr HRESULT DDERR_NOPALETTEATTACHED = MakeDDResult(572);
inline constexpr HRESULT DDERR_NOBLTHW = MakeDDResult(575);
inline constexpr HRESULT DDERR_NOTFLIPPABLE = MakeDDResult(582);
inline constexpr HRESULT DDERR_NOTLOCKED = MakeDDResult(584);
inline constexpr HRESULT DDERR_CANTCREATEDC = MakeDDResult(585);
inline constexpr HRESULT DDERR_WRONGMODE = MakeDDResult(587);
inline constexpr HRESULT DDERR_IMPLICITLYCREATED = MakeDDResult(588);
inline constexpr HRESULT DDERR_NOTPALETTIZED = MakeDDResult(589);

// Enumeration callbacks return one of these.
inline constexpr HRESULT DDENUMRET_CANCEL = 0;
// The sense is the reverse of a result code: going on is 1 and stopping is 0, so a callback that
// returns DD_OK ends its enumeration.
inline constexpr HRESULT DDENUMRET_OK = 1;

// ---- plain records -----------------------------------------------------------

struct DDSCAPS
{
    // A combination of DDSCAPS_ bits. One surface usually carries several, such as a texture that
    // also states which memory it lives in.
    DWORD dwCaps;
};
using LPDDSCAPS = DDSCAPS*;

// An inclusive range of raw pixel values in the surface's own format, not of RGB triples. A single
// key colour has the same value in both fields; on a palettised surface the values are palette
// indices.
struct DDCOLORKEY
{
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};
using LPDDCOLORKEY = DDCOLORKEY*;

// dwFlags decides which of the other fields mean something. A 5-6-5 format has DDPF_RGB, 16 bits
// and the masks 0xF800, 0x07E0 and 0x001F; a depth format has DDPF_ZBUFFER and uses only the bit
// count.
struct DDPIXELFORMAT
{
    DWORD dwSize;
    DWORD dwFlags;
    // Read only when DDPF_FOURCC is set.
    DWORD dwFourCC;
    DWORD dwRGBBitCount;   // bits per pixel (also the depth of a Z buffer)
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    // Counts only together with DDPF_ALPHAPIXELS. It is what separates 1-5-5-5 (mask 0x8000) from
    // 5-5-5 (mask 0), since their colour masks are equal.
    DWORD dwRGBAlphaBitMask;
};
using LPDDPIXELFORMAT = DDPIXELFORMAT*;

// Serves both as a request (CreateSurface) and as an answer (GetSurfaceDesc, Lock, mode
// enumeration). A field counts only if its DDSD_ bit is set in dwFlags, so set the bit along with
// the field.
struct DDSURFACEDESC
{
    // By DirectDraw convention the caller stores sizeof(DDSURFACEDESC) here before passing the
    // record on.
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    // Bytes from one row to the next, which may be more than the pixels of a row need. In a 16-bit
    // surface pixel (x, y) is at lpSurface + y * lPitch + x * 2; do not derive the step from
    // dwWidth.
    LONG lPitch;
    // Does not count the front buffer: 1 asks for a chain of two surfaces.
    DWORD dwBackBufferCount;
    DWORD dwMipMapCount;
    DWORD dwZBufferBitDepth;
    DWORD dwRefreshRate;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
using LPDDSURFACEDESC = DDSURFACEDESC*;

struct DDCAPS
{
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwPalCaps;
    // A 32-bit byte count, so sizes must stay below 4 GB; 64 MB is 67108864.
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DDSCAPS ddsCaps;
};
using LPDDCAPS = DDCAPS*;

// The DDBLT_ flags of the call select the fields in use: DDBLT_DDFX goes with dwDDFX, DDBLT_ROP
// with dwROP, and DDBLT_KEYSRCOVERRIDE with ddckSrcColorkey.
struct DDBLTFX
{
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    // Depth and colour fills have separate fields here, so a DDBLT_DEPTHFILL caller must set this
    // one; a value put in dwFillColor does not reach it.
    DWORD dwFillDepth;
    // A raw pixel in the destination's format: 0xF800 is full red on a 5-6-5 surface, while on an
    // 8-bit surface the value is a palette index.
    DWORD dwFillColor;
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};
using LPDDBLTFX = DDBLTFX*;

struct PALETTEENTRY
{
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
using LPPALETTEENTRY = PALETTEENTRY*;

// ---- flags -----------------------------------------------------------------

// SetCooperativeLevel
inline constexpr DWORD DDSCL_FULLSCREEN = 0x0001;
inline constexpr DWORD DDSCL_ALLOWREBOOT = 0x0002;
inline constexpr DWORD DDSCL_NORMAL = 0x0004;
// By DirectDraw convention exclusive mode is asked for together with DDSCL_FULLSCREEN, and
// DDSCL_NORMAL is the windowed alternative to the pair.
inline constexpr DWORD DDSCL_EXCLUSIVE = 0x0008;
inline constexpr DWORD DDSCL_ALLOWMODEX = 0x0010;

// DDSURFACEDESC::dwFlags
inline constexpr DWORD DDSD_CAPS = 0x0001;
inline constexpr DWORD DDSD_HEIGHT = 0x0002;
inline constexpr DWORD DDSD_WIDTH = 0x0004;
inline constexpr DWORD DDSD_PITCH = 0x0008;
inline constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x0010;
inline constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x0020;
inline constexpr DWORD DDSD_ALPHABITDEPTH = 0x0040;
inline constexpr DWORD DDSD_LPSURFACE = 0x0080;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x0100;
inline constexpr DWORD DDSD_CKDESTOVERLAY = 0x0200;
inline constexpr DWORD DDSD_CKDESTBLT = 0x0400;
inline constexpr DWORD DDSD_CKSRCOVERLAY = 0x0800;
inline constexpr DWORD DDSD_CKSRCBLT = 0x1000;
inline constexpr DWORD DDSD_MIPMAPCOUNT = 0x2000;
inline constexpr DWORD DDSD_REFRESHRATE = 0x4000;
// The union of the fifteen bits above, 0x0001 to 0x4000. A new DDSD_ bit must be added here too.
inline constexpr DWORD DDSD_ALL = 0x7FFF;

// DDSCAPS::dwCaps
inline constexpr DWORD DDSCAPS_ALPHA = 0x00000001;
inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000002;
// Goes with DDSCAPS_FLIP and a back buffer count when a whole chain is requested through one
// CreateSurface call.
inline constexpr DWORD DDSCAPS_COMPLEX = 0x00000004;
inline constexpr DWORD DDSCAPS_FLIP = 0x00000008;
inline constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000010;
inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000020;
inline constexpr DWORD DDSCAPS_PALETTE = 0x00000040;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000080;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000100;
inline constexpr DWORD DDSCAPS_TEXTURE = 0x00000200;
inline constexpr DWORD DDSCAPS_3DDEVICE = 0x00000400;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00000800;
inline constexpr DWORD DDSCAPS_VISIBLE = 0x00001000;
inline constexpr DWORD DDSCAPS_WRITEONLY = 0x00002000;
inline constexpr DWORD DDSCAPS_ZBUFFER = 0x00004000;
inline constexpr DWORD DDSCAPS_OWNDC = 0x00008000;
inline constexpr DWORD DDSCAPS_MIPMAP = 0x00010000;
inline constexpr DWORD DDSCAPS_ALLOCONLOAD = 0x00020000;
// This and the next bit refine DDSCAPS_VIDEOMEMORY: memory on the card itself, or system memory
// the card reaches over the bus.
inline constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x00040000;
inline constexpr DWORD DDSCAPS_NONLOCALVIDMEM = 0x00080000;

// DDPIXELFORMAT::dwFlags
inline constexpr DWORD DDPF_ALPHAPIXELS = 0x0001;
inline constexpr DWORD DDPF_ALPHA = 0x0002;
inline constexpr DWORD DDPF_FOURCC = 0x0004;
inline constexpr DWORD DDPF_PALETTEINDEXED4 = 0x0008;
// The pixels are indices, so the colour masks do not describe them and a palette is needed to get
// colours.
inline constexpr DWORD DDPF_PALETTEINDEXED8 = 0x0010;
inline constexpr DWORD DDPF_RGB = 0x0020;
inline constexpr DWORD DDPF_ZBUFFER = 0x0040;

// Bit-depth flags of device and mode descriptions.
inline constexpr DWORD DDBD_1 = 0x4000;
inline constexpr DWORD DDBD_2 = 0x2000;
inline constexpr DWORD DDBD_4 = 0x1000;
inline constexpr DWORD DDBD_8 = 0x0800;
// The values fall as the depth rises (16 bit is 0x0400, 32 bit is 0x0100), so test them with a
// bitwise AND and do not compare them by size. A device that takes both reports 0x0500.
inline constexpr DWORD DDBD_16 = 0x0400;
inline constexpr DWORD DDBD_24 = 0x0200;
inline constexpr DWORD DDBD_32 = 0x0100;

// Lock
inline constexpr DWORD DDLOCK_SURFACEMEMORYPTR = 0x0000;
// The flag before this one is zero, the default, and therefore cannot be tested for with a bitwise
// AND.
inline constexpr DWORD DDLOCK_WAIT = 0x0001;
inline constexpr DWORD DDLOCK_READONLY = 0x0002;
inline constexpr DWORD DDLOCK_WRITEONLY = 0x0004;

// Blt
inline constexpr DWORD DDBLT_COLORFILL = 0x0001;
inline constexpr DWORD DDBLT_DDFX = 0x0002;
inline constexpr DWORD DDBLT_KEYSRC = 0x0004;
// Takes the key from DDBLTFX::ddckSrcColorkey, where DDBLT_KEYSRC uses the key set on the source
// surface.
inline constexpr DWORD DDBLT_KEYSRCOVERRIDE = 0x0008;
inline constexpr DWORD DDBLT_KEYDEST = 0x0010;
inline constexpr DWORD DDBLT_WAIT = 0x0020;
inline constexpr DWORD DDBLT_ASYNC = 0x0040;
inline constexpr DWORD DDBLT_DEPTHFILL = 0x0080;
inline constexpr DWORD DDBLT_ROP = 0x0100;

// DDBLTFX::dwDDFX
inline constexpr DWORD DDBLTFX_NOTEARING = 0x0001;
// The mirror bits belong in DDBLTFX::dwDDFX and need DDBLT_DDFX in the flags of the blit.
inline constexpr DWORD DDBLTFX_MIRRORLEFTRIGHT = 0x0002;
inline constexpr DWORD DDBLTFX_MIRRORUPDOWN = 0x0004;

// BltFast
inline constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x0000;
// BltFast has a flag set of its own that must not be mixed with Blt's: 0x0001 is a source key here
// but DDBLT_COLORFILL there, and 0x0010 is a wait here but DDBLT_KEYDEST there.
inline constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x0001;
inline constexpr DWORD DDBLTFAST_DESTCOLORKEY = 0x0002;
inline constexpr DWORD DDBLTFAST_WAIT = 0x0010;

// Flip
inline constexpr DWORD DDFLIP_WAIT = 0x0001;

// Colour keys
inline constexpr DWORD DDCKEY_COLORSPACE = 0x0001;
// The DDCKEY_ bits pick which of a surface's keys SetColorKey and GetColorKey work on.
// DDCKEY_COLORSPACE is a modifier that says the key is a range.
inline constexpr DWORD DDCKEY_DESTBLT = 0x0002;
inline constexpr DWORD DDCKEY_DESTOVERLAY = 0x0004;
inline constexpr DWORD DDCKEY_SRCBLT = 0x0008;
inline constexpr DWORD DDCKEY_SRCOVERLAY = 0x0010;

// Palettes
inline constexpr DWORD DDPCAPS_4BIT = 0x0001;
inline constexpr DWORD DDPCAPS_8BITENTRIES = 0x0002;
inline constexpr DWORD DDPCAPS_8BIT = 0x0004;
inline constexpr DWORD DDPCAPS_INITIALIZE = 0x0008;
inline constexpr DWORD DDPCAPS_PRIMARYSURFACE = 0x0010;
inline constexpr DWORD DDPCAPS_ALLOW256 = 0x0020;

// PALETTEENTRY::peFlags
inline constexpr BYTE PC_RESERVED = 0x01;
inline constexpr BYTE PC_EXPLICIT = 0x02;
inline constexpr BYTE PC_NOCOLLAPSE = 0x04;
inline constexpr BYTE D3DPAL_FREE = 0x00;
// The D3DPAL_ values share the peFlags byte with the PC_ values and use separate bits. D3DPAL_FREE
// is zero, so an entry is free when neither this bit nor D3DPAL_RESERVED is set.
inline constexpr BYTE D3DPAL_READONLY = 0x40;
inline constexpr BYTE D3DPAL_RESERVED = 0x80;

// DDCAPS::dwCaps
inline constexpr DWORD DDCAPS_3D = 0x0001;
inline constexpr DWORD DDCAPS_BLT = 0x0002;
inline constexpr DWORD DDCAPS_BLTCOLORFILL = 0x0004;
inline constexpr DWORD DDCAPS_BLTSTRETCH = 0x0008;
inline constexpr DWORD DDCAPS_COLORKEY = 0x0010;
inline constexpr DWORD DDCAPS_PALETTE = 0x0020;
inline constexpr DWORD DDCAPS_ZBLTS = 0x0040;
inline constexpr DWORD DDCAPS_NOHARDWARE = 0x0080;

// GetAttachedSurface / EnumDisplayModes
inline constexpr DWORD DDEDM_REFRESHRATES = 0x0001;

// ---- interfaces --------------------------------------------------------------

struct IDirectDrawSurface;
// The interfaces name each other in their parameters, so the pointer aliases need these
// declarations before any of the full definitions.
struct IDirectDrawSurface3;
struct IDirectDrawPalette;
struct IDirectDrawClipper;
using LPDIRECTDRAWSURFACE = IDirectDrawSurface*;
using LPDIRECTDRAWSURFACE3 = IDirectDrawSurface3*;
using LPDIRECTDRAWPALETTE = IDirectDrawPalette*;
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;

using LPDDENUMMODESCALLBACK = HRESULT (*)(LPDDSURFACEDESC mode, LPVOID context);
using LPDDENUMCALLBACKA = BOOL (*)(GUID* guid, LPSTR description, LPSTR driverName, LPVOID context);

// The extern matters: a const at namespace scope is otherwise local to its source file, and the
// definitions in DirectDrawEntry.cpp get external linkage from these declarations.
extern const IID IID_IDirectDraw;
extern const IID IID_IDirectDraw2;
extern const IID IID_IDirectDrawSurface;
extern const IID IID_IDirectDrawSurface2;
extern const IID IID_IDirectDrawSurface3;
extern const IID IID_IDirectDrawPalette;
extern const IID IID_IDirectDrawClipper;

// Lifetime follows COM: a create method hands its caller a reference, which the caller gives back
// with Release.
struct IDirectDraw : IUnknown
{
    virtual HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) = 0;
    virtual HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                                  IUnknown* outer) = 0;
    virtual HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer) = 0;
    // The callback gets one mode per call and returns DDENUMRET_OK to go on or DDENUMRET_CANCEL to
    // stop.
    virtual HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, LPVOID context,
                                     LPDDENUMMODESCALLBACK callback) = 0;
    virtual HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) = 0;
    virtual HRESULT GetDisplayMode(LPDDSURFACEDESC desc) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    // DirectDraw expects this call before a display mode is set or a surface is created;
    // DDERR_NOCOOPERATIVELEVELSET is the result code for a missing one.
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) = 0;
};
using LPDIRECTDRAW = IDirectDraw*;

// Deriving from IDirectDraw lets a pointer to this interface convert implicitly to LPDIRECTDRAW,
// which DirectDrawCreate uses when it hands out its object.
struct IDirectDraw2 : IDirectDraw
{
    virtual HRESULT GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free) = 0;
};
using LPDIRECTDRAW2 = IDirectDraw2*;

struct IDirectDrawSurface : IUnknown
{
    virtual HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE surface) = 0;
    // By DirectDraw convention a null rectangle means the whole surface, rectangles of different
    // sizes stretch the picture, and a fill passes a null source and takes its value from fx.
    virtual HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags,
                        LPDDBLTFX fx) = 0;
    // Takes a position instead of a rectangle, so it cannot stretch. x and y are unsigned and
    // cannot express a place left of or above the surface.
    virtual HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags) = 0;
    virtual HRESULT DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE surface) = 0;
    virtual HRESULT Flip(LPDIRECTDRAWSURFACE target, DWORD flags) = 0;
    // As with other COM getters, the returned surface carries a reference the caller must release.
    virtual HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* surface) = 0;
    virtual HRESULT GetCaps(LPDDSCAPS caps) = 0;
    virtual HRESULT GetClipper(LPDIRECTDRAWCLIPPER* clipper) = 0;
    virtual HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT GetPalette(LPDIRECTDRAWPALETTE* palette) = 0;
    virtual HRESULT GetPixelFormat(LPDDPIXELFORMAT format) = 0;
    virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) = 0;
    virtual HRESULT IsLost() = 0;
    // A null rect locks the whole surface. The answer comes through desc, whose lpSurface and
    // lPitch are both needed to address pixels; pair each successful call with Unlock.
    virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) = 0;
    virtual HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    virtual HRESULT SetPalette(LPDIRECTDRAWPALETTE palette) = 0;
    virtual HRESULT Unlock(LPVOID bits) = 0;
};

// The third surface interface offers the same operations; the game keeps
// both pointers of one surface.
struct IDirectDrawSurface3 : IDirectDrawSurface
{
};

struct IDirectDrawPalette : IUnknown
{
    virtual HRESULT GetCaps(LPDWORD caps) = 0;
    // start and count are in entries, not bytes, so the array must hold count records of four
    // bytes.
    virtual HRESULT GetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) = 0;
    virtual HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) = 0;
};

struct IDirectDrawClipper : IUnknown
{
    virtual HRESULT GetHWnd(HWND* window) = 0;
    virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;
};

// ---- entry points ------------------------------------------------------------

// Makes a DirectDraw object for the primary display (guid null) or for one of
// the drivers DirectDrawEnumerateA lists.
HRESULT DirectDrawCreate(GUID* guid, LPDIRECTDRAW* directDraw, IUnknown* outer);

// Calls back once for the primary display driver (guid null) and once for
// every further driver, until the callback returns false.
HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context);

// The display's palette as GDI would report it (the screen device context's
// system palette). The device-context argument is not used.
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries);
