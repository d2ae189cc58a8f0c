// Direct3D immediate mode as the game uses it, on the DirectDraw stand-in.
//
// The device list offers two devices of our own, both drawing through the
// same pipeline: the RGB emulation device and a hardware device (a colour
// model in its hardware description, surfaces in video memory). Their
// objects, states, viewports, materials and texture handles are complete;
// see SoftwareDevice.h for what they draw.
#pragma once

#include "platform/ddraw/DDraw.h"

// ---- results -----------------------------------------------------------------

inline constexpr HRESULT D3D_OK = 0;
// Failures are built with DirectDraw's helper, so callers can test results of both interfaces in
// the same way.
inline constexpr HRESULT D3DERR_BADMAJORVERSION = MakeDDResult(700);
inline constexpr HRESULT D3DERR_BADMINORVERSION = MakeDDResult(701);
inline constexpr HRESULT D3DERR_TEXTURE_NO_SUPPORT = MakeDDResult(720);
inline constexpr HRESULT D3DERR_TEXTURE_CREATE_FAILED = MakeDDResult(721);
inline constexpr HRESULT D3DERR_TEXTURE_LOAD_FAILED = MakeDDResult(725);
inline constexpr HRESULT D3DERR_SETVIEWPORTDATA_FAILED = MakeDDResult(734);
inline constexpr HRESULT D3DERR_MATERIAL_CREATE_FAILED = MakeDDResult(740);
inline constexpr HRESULT D3DERR_MATERIAL_SETDATA_FAILED = MakeDDResult(742);

// Returned by enumeration callbacks to stop. It has the same value as D3D_OK, so a callback that
// returns D3D_OK out of habit ends the enumeration after its first item.
inline constexpr HRESULT D3DENUMRET_CANCEL = 0;
inline constexpr HRESULT D3DENUMRET_OK = 1;

// ---- values ------------------------------------------------------------------

using D3DVALUE = float;
using D3DCOLOR = DWORD;
using D3DTEXTUREHANDLE = DWORD;
using D3DMATERIALHANDLE = DWORD;
using D3DCOLORMODEL = DWORD;

// The colour models are separate bits, so a description can be tested with a mask, and 0 means
// neither.
inline constexpr D3DCOLORMODEL D3DCOLOR_MONO = 1;
inline constexpr D3DCOLORMODEL D3DCOLOR_RGB = 2;

// Floating-point channels, nominally 0 to 1, unlike D3DCOLOR, which packs four bytes into one
// DWORD as alpha, red, green, blue from the top.
struct D3DCOLORVALUE
{
    D3DVALUE r;
    D3DVALUE g;
    D3DVALUE b;
    D3DVALUE a;
};

// Holds two corners rather than a corner and a size: 10, 10, 30, 20 is 20 wide and 10 high, with
// the right and bottom edges left out.
struct D3DRECT
{
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};
using LPD3DRECT = D3DRECT*;

// Direct3D multiplies row vectors from the left, so translation sits in the fourth row: x' = x *
// _11 + y * _21 + z * _31 + _41. A matrix written for column vectors must be transposed first.
struct D3DMATRIX
{
    D3DVALUE _11, _12, _13, _14;
    D3DVALUE _21, _22, _23, _24;
    D3DVALUE _31, _32, _33, _34;
    D3DVALUE _41, _42, _43, _44;
};
using LPD3DMATRIX = D3DMATRIX*;

// Transformed and lit vertex (screen space).
struct D3DTLVERTEX
{
    // Position in pixels of the render target; the transforms and lighting are not applied to this
    // kind of vertex.
    D3DVALUE sx;
    D3DVALUE sy;
    D3DVALUE sz;
    // One over the homogeneous w, used for perspective-correct texturing: a w of 4 is stored as
    // 0.25.
    D3DVALUE rhw;
    D3DCOLOR color;
    // Direct3D's vertex fog takes its factor from the alpha byte here: 255 leaves the colour clear
    // and 0 gives pure fog colour.
    D3DCOLOR specular;
    D3DVALUE tu;
    D3DVALUE tv;
};

// Untransformed, lit vertex.
struct D3DLVERTEX
{
    D3DVALUE x;
    D3DVALUE y;
    D3DVALUE z;
    // Fills the place of rhw, which puts color at byte 16 and the texture coordinates at byte 24,
    // as in D3DTLVERTEX.
    DWORD dwReserved;
    D3DCOLOR color;
    D3DCOLOR specular;
    D3DVALUE tu;
    D3DVALUE tv;
};

// Untransformed, unlit vertex.
struct D3DVERTEX
{
    D3DVALUE x;
    D3DVALUE y;
    D3DVALUE z;
    // The normal feeds the lighting together with the current material, so this vertex carries no
    // colours of its own.
    D3DVALUE nx;
    D3DVALUE ny;
    D3DVALUE nz;
    D3DVALUE tu;
    D3DVALUE tv;
};

// Draw calls take untyped vertex pointers, so the step from one vertex to the next depends on
// these sizes. A field added to one record would shift every vertex after the first.
static_assert(sizeof(D3DTLVERTEX) == 32 && sizeof(D3DLVERTEX) == 32 && sizeof(D3DVERTEX) == 32,
              "vertex records are eight 32-bit fields");

// Joins a pixel rectangle on the target to the clip volume that is mapped onto it.
struct D3DVIEWPORT2
{
    DWORD dwSize;
    DWORD dwX;
    DWORD dwY;
    DWORD dwWidth;
    DWORD dwHeight;
    D3DVALUE dvClipX;
    // The top edge of the clip volume, from which the height runs downward: x -1, y 1, width 2 and
    // height 2 cover -1 to 1 both ways.
    D3DVALUE dvClipY;
    D3DVALUE dvClipWidth;
    D3DVALUE dvClipHeight;
    D3DVALUE dvMinZ;
    D3DVALUE dvMaxZ;
};
using LPD3DVIEWPORT2 = D3DVIEWPORT2*;

struct D3DMATERIAL
{
    // Structures with a dwSize field expect the caller to fill in their size before passing them,
    // which is how the interface tells structure versions apart.
    DWORD dwSize;
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE emissive;
    // Exponent of the specular highlight; larger values make it smaller and sharper.
    D3DVALUE power;
    // A handle from IDirect3DTexture2::GetHandle, not a pointer; 0 stands for no texture.
    D3DTEXTUREHANDLE hTexture;
    DWORD dwRampSize;
};
using LPD3DMATERIAL = D3DMATERIAL*;

struct D3DTRANSFORMCAPS
{
    DWORD dwSize;
    DWORD dwCaps;
};

struct D3DLIGHTINGCAPS
{
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwLightingModel;
    DWORD dwNumLights;
};

// Used twice in a device description, once for lines and once for triangles, so a capability has
// to be looked up for the primitive being drawn.
struct D3DPRIMCAPS
{
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};

// Enumeration and GetCaps hand out two of these, one for the hardware and one for emulation. Check
// dwFlags before relying on a field.
struct D3DDEVICEDESC
{
    DWORD dwSize;
    DWORD dwFlags;
    D3DCOLORMODEL dwColorModel;   // 0 in the hardware description of a software device
    DWORD dwDevCaps;
    D3DTRANSFORMCAPS dtcTransformCaps;
    BOOL bClipping;
    D3DLIGHTINGCAPS dlcLightingCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMaxBufferSize;
    DWORD dwMaxVertexCount;
    // Smallest and largest texture sizes; the power-of-two and square limits are separate bits in
    // the primitive capabilities.
    DWORD dwMinTextureWidth;
    DWORD dwMinTextureHeight;
    DWORD dwMaxTextureWidth;
    DWORD dwMaxTextureHeight;
};
using LPD3DDEVICEDESC = D3DDEVICEDESC*;

// D3DDEVICEDESC::dwFlags (which fields are valid)
inline constexpr DWORD D3DDD_COLORMODEL = 0x0001;
inline constexpr DWORD D3DDD_DEVCAPS = 0x0002;
inline constexpr DWORD D3DDD_TRICAPS = 0x0004;
inline constexpr DWORD D3DDD_LINECAPS = 0x0008;
inline constexpr DWORD D3DDD_DEVICERENDERBITDEPTH = 0x0010;
inline constexpr DWORD D3DDD_DEVICEZBUFFERBITDEPTH = 0x0020;
inline constexpr DWORD D3DDD_MAXVERTEXCOUNT = 0x0040;

// D3DDEVICEDESC::dwDevCaps
inline constexpr DWORD D3DDEVCAPS_FLOATTLVERTEX = 0x0001;
inline constexpr DWORD D3DDEVCAPS_SORTINCREASINGZ = 0x0002;
inline constexpr DWORD D3DDEVCAPS_EXECUTESYSTEMMEMORY = 0x0004;
inline constexpr DWORD D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x0008;
// This bit and the video memory one say where textures may lie for drawing, so they guide the
// choice of surface memory.
inline constexpr DWORD D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x0010;
inline constexpr DWORD D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x0020;
inline constexpr DWORD D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x0040;

// D3DPRIMCAPS::dwMiscCaps
inline constexpr DWORD D3DPMISCCAPS_CULLNONE = 0x0001;
// Capability bits are not the values of the cull state: counter-clockwise is 4 here but 3 as
// D3DCULL_CCW.
inline constexpr DWORD D3DPMISCCAPS_CULLCW = 0x0002;
inline constexpr DWORD D3DPMISCCAPS_CULLCCW = 0x0004;

// D3DPRIMCAPS::dwTextureCaps
inline constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x0001;
// Both sides must be powers of two: 64 by 32 passes, 48 by 32 does not. Equal sides are a further
// demand, made by the square-only bit.
inline constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x0002;
inline constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x0004;
inline constexpr DWORD D3DPTEXTURECAPS_TRANSPARENCY = 0x0008;
inline constexpr DWORD D3DPTEXTURECAPS_BORDER = 0x0010;
inline constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x0020;

// D3DPRIMCAPS::dwShadeCaps
inline constexpr DWORD D3DPSHADECAPS_COLORFLATRGB = 0x0001;
inline constexpr DWORD D3DPSHADECAPS_COLORGOURAUDRGB = 0x0002;
inline constexpr DWORD D3DPSHADECAPS_FOGGOURAUD = 0x0004;
inline constexpr DWORD D3DPSHADECAPS_ALPHAFLATBLEND = 0x0008;
inline constexpr DWORD D3DPSHADECAPS_ALPHAGOURAUDBLEND = 0x0010;
inline constexpr DWORD D3DPSHADECAPS_SPECULARGOURAUDRGB = 0x0020;

// D3DPRIMCAPS::dwTextureFilterCaps
inline constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x0001;
// Each filter bit is 1 shifted left by the D3DFILTER value less one: D3DFILTER_LINEARMIPLINEAR is
// 6, and 1 << 5 is 0x0020.
inline constexpr DWORD D3DPTFILTERCAPS_LINEAR = 0x0002;
inline constexpr DWORD D3DPTFILTERCAPS_MIPNEAREST = 0x0004;
inline constexpr DWORD D3DPTFILTERCAPS_MIPLINEAR = 0x0008;
inline constexpr DWORD D3DPTFILTERCAPS_LINEARMIPNEAREST = 0x0010;
inline constexpr DWORD D3DPTFILTERCAPS_LINEARMIPLINEAR = 0x0020;

// D3DPRIMCAPS::dwTextureBlendCaps
inline constexpr DWORD D3DPTBLENDCAPS_DECAL = 0x0001;
inline constexpr DWORD D3DPTBLENDCAPS_MODULATE = 0x0002;
// The shift that works for filters fails for blends: copy is bit 0x0004 here, while D3DTBLEND_COPY
// is 7. Map these by name.
inline constexpr DWORD D3DPTBLENDCAPS_COPY = 0x0004;
inline constexpr DWORD D3DPTBLENDCAPS_DECALALPHA = 0x0008;
inline constexpr DWORD D3DPTBLENDCAPS_MODULATEALPHA = 0x0010;
inline constexpr DWORD D3DPTBLENDCAPS_ADD = 0x0020;

// D3DPRIMCAPS::dwRasterCaps
inline constexpr DWORD D3DPRASTERCAPS_ZTEST = 0x0001;
// Vertex fog is interpolated from factors in the vertices, while table fog is worked out from
// depth for each pixel.
inline constexpr DWORD D3DPRASTERCAPS_FOGVERTEX = 0x0002;
inline constexpr DWORD D3DPRASTERCAPS_SUBPIXEL = 0x0004;
inline constexpr DWORD D3DPRASTERCAPS_FOGTABLE = 0x0008;

// ---- states ----------------------------------------------------------------

using D3DRENDERSTATETYPE = DWORD;
// Takes a texture handle, with 0 to draw untextured. The state numbers have gaps, so a table
// indexed by them has unused entries.
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_TEXTUREHANDLE = 1;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ANTIALIAS = 2;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_TEXTUREADDRESS = 3;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_WRAPU = 5;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_WRAPV = 6;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ZENABLE = 7;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_FILLMODE = 8;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_SHADEMODE = 9;
// Separate from the depth test, so translucent surfaces can be hidden by nearer ones without
// hiding what is drawn after them.
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ZWRITEENABLE = 14;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHATESTENABLE = 15;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_TEXTUREMAG = 17;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_TEXTUREMIN = 18;
// The two blend factors take effect while D3DRENDERSTATE_ALPHABLENDENABLE is on.
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_SRCBLEND = 19;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_DESTBLEND = 20;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_TEXTUREMAPBLEND = 21;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_CULLMODE = 22;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ZFUNC = 23;
// The alpha test compares each pixel's alpha with this reference through D3DRENDERSTATE_ALPHAFUNC
// and drops pixels that fail, before they reach colour or depth.
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHAREF = 24;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHAFUNC = 25;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_DITHERENABLE = 26;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHABLENDENABLE = 27;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_FOGENABLE = 28;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_SPECULARENABLE = 29;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_SUBPIXEL = 31;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_STIPPLEDALPHA = 33;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_FOGCOLOR = 34;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_FOGTABLEMODE = 35;
// Fog start, end and density are floats passed through a DWORD parameter. Their bits must be
// copied, since a numeric cast would turn 0.5 into 0.
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_FOGTABLESTART = 36;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_FOGTABLEEND = 37;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_FOGTABLEDENSITY = 38;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_STIPPLEENABLE = 39;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_COLORKEYENABLE = 41;
// Render states are numbered below this bound.
inline constexpr DWORD kD3DRenderStateCount = 64;

using D3DLIGHTSTATETYPE = DWORD;
// Takes a material handle from IDirect3DMaterial2::GetHandle; lighting of unlit vertices uses that
// material.
inline constexpr D3DLIGHTSTATETYPE D3DLIGHTSTATE_MATERIAL = 1;
inline constexpr D3DLIGHTSTATETYPE D3DLIGHTSTATE_AMBIENT = 2;
inline constexpr D3DLIGHTSTATETYPE D3DLIGHTSTATE_COLORMODEL = 3;
inline constexpr D3DLIGHTSTATETYPE D3DLIGHTSTATE_FOGMODE = 4;
inline constexpr D3DLIGHTSTATETYPE D3DLIGHTSTATE_FOGSTART = 5;
inline constexpr D3DLIGHTSTATETYPE D3DLIGHTSTATE_FOGEND = 6;
inline constexpr D3DLIGHTSTATETYPE D3DLIGHTSTATE_FOGDENSITY = 7;
// One more than the highest light state, so a table of this size can be indexed by state directly,
// with entry 0 unused.
inline constexpr DWORD kD3DLightStateCount = 8;

using D3DTRANSFORMSTATETYPE = DWORD;
// Applied in the order world, view, projection, to vertices that are not yet in screen space.
inline constexpr D3DTRANSFORMSTATETYPE D3DTRANSFORMSTATE_WORLD = 1;
inline constexpr D3DTRANSFORMSTATETYPE D3DTRANSFORMSTATE_VIEW = 2;
inline constexpr D3DTRANSFORMSTATETYPE D3DTRANSFORMSTATE_PROJECTION = 3;

// Values of the render states the game sets.
inline constexpr DWORD D3DCMP_NEVER = 1;
// Comparisons read as new value against stored value or reference: with this one, a pixel passes
// the depth test when it is nearer than what is there.
inline constexpr DWORD D3DCMP_LESS = 2;
inline constexpr DWORD D3DCMP_EQUAL = 3;
inline constexpr DWORD D3DCMP_LESSEQUAL = 4;
inline constexpr DWORD D3DCMP_GREATER = 5;
inline constexpr DWORD D3DCMP_NOTEQUAL = 6;
inline constexpr DWORD D3DCMP_GREATEREQUAL = 7;
inline constexpr DWORD D3DCMP_ALWAYS = 8;

// Flat shading gives the whole triangle one vertex's colour, while Gouraud blends the colours of
// all three corners.
inline constexpr DWORD D3DSHADE_FLAT = 1;
inline constexpr DWORD D3DSHADE_GOURAUD = 2;
inline constexpr DWORD D3DSHADE_PHONG = 3;

inline constexpr DWORD D3DFILTER_NEAREST = 1;
inline constexpr DWORD D3DFILTER_LINEAR = 2;
inline constexpr DWORD D3DFILTER_MIPNEAREST = 3;
inline constexpr DWORD D3DFILTER_MIPLINEAR = 4;
// In the mip names the first word is the filter within a level and the last is the choice between
// levels, so this one blends two levels of nearest samples.
inline constexpr DWORD D3DFILTER_LINEARMIPNEAREST = 5;
inline constexpr DWORD D3DFILTER_LINEARMIPLINEAR = 6;

inline constexpr DWORD D3DTBLEND_DECAL = 1;
// Multiplies texture and vertex colour, so white vertices leave the texture as it is and other
// colours darken it.
inline constexpr DWORD D3DTBLEND_MODULATE = 2;
inline constexpr DWORD D3DTBLEND_DECALALPHA = 3;
inline constexpr DWORD D3DTBLEND_MODULATEALPHA = 4;
inline constexpr DWORD D3DTBLEND_DECALMASK = 5;
inline constexpr DWORD D3DTBLEND_MODULATEMASK = 6;
inline constexpr DWORD D3DTBLEND_COPY = 7;
inline constexpr DWORD D3DTBLEND_ADD = 8;

inline constexpr DWORD D3DFILL_POINT = 1;
inline constexpr DWORD D3DFILL_WIREFRAME = 2;
inline constexpr DWORD D3DFILL_SOLID = 3;

inline constexpr DWORD D3DANTIALIAS_NONE = 0;
inline constexpr DWORD D3DANTIALIAS_SORTDEPENDENT = 1;
inline constexpr DWORD D3DANTIALIAS_SORTINDEPENDENT = 2;

inline constexpr DWORD D3DFOG_NONE = 0;
inline constexpr DWORD D3DFOG_EXP = 1;
inline constexpr DWORD D3DFOG_EXP2 = 2;
inline constexpr DWORD D3DFOG_LINEAR = 3;

// The value names the winding that is dropped, as seen on screen. Numbering starts at 1, so a
// zeroed state is not the same as no culling.
inline constexpr DWORD D3DCULL_NONE = 1;
inline constexpr DWORD D3DCULL_CW = 2;
inline constexpr DWORD D3DCULL_CCW = 3;

inline constexpr DWORD D3DBLEND_ZERO = 1;
inline constexpr DWORD D3DBLEND_ONE = 2;
inline constexpr DWORD D3DBLEND_SRCCOLOR = 3;
inline constexpr DWORD D3DBLEND_INVSRCCOLOR = 4;
inline constexpr DWORD D3DBLEND_SRCALPHA = 5;
// With source alpha as the other factor this is ordinary transparency: alpha 0.25, source 200 and
// target 100 give 50 + 75 = 125.
inline constexpr DWORD D3DBLEND_INVSRCALPHA = 6;
inline constexpr DWORD D3DBLEND_DESTALPHA = 7;
inline constexpr DWORD D3DBLEND_INVDESTALPHA = 8;
inline constexpr DWORD D3DBLEND_DESTCOLOR = 9;
inline constexpr DWORD D3DBLEND_INVDESTCOLOR = 10;
inline constexpr DWORD D3DBLEND_SRCALPHASAT = 11;
// Given as the source factor, this sets both factors at once and overrides the destination state.
inline constexpr DWORD D3DBLEND_BOTHSRCALPHA = 12;
inline constexpr DWORD D3DBLEND_BOTHINVSRCALPHA = 13;

// Primitives and vertex kinds.
using D3DPRIMITIVETYPE = DWORD;
inline constexpr D3DPRIMITIVETYPE D3DPT_POINTLIST = 1;
inline constexpr D3DPRIMITIVETYPE D3DPT_LINELIST = 2;
inline constexpr D3DPRIMITIVETYPE D3DPT_LINESTRIP = 3;
// A list uses three vertices for each triangle; strips and fans add one triangle per vertex after
// the second. Six vertices make 2 triangles as a list and 4 as a strip or fan.
inline constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLELIST = 4;
inline constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLESTRIP = 5;
inline constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLEFAN = 6;

using D3DVERTEXTYPE = DWORD;
// Must match the record behind the vertex pointer. The three records are equally large, so a wrong
// kind is read as plausible but false fields.
inline constexpr D3DVERTEXTYPE D3DVT_VERTEX = 1;
inline constexpr D3DVERTEXTYPE D3DVT_LVERTEX = 2;
inline constexpr D3DVERTEXTYPE D3DVT_TLVERTEX = 3;

// DrawPrimitive flags
inline constexpr DWORD D3DDP_WAIT = 0x0001;
// A promise by the caller that the vertices already lie inside the viewport.
inline constexpr DWORD D3DDP_DONOTCLIP = 0x0004;
inline constexpr DWORD D3DDP_DONOTUPDATEEXTENTS = 0x0008;

// Viewport clears
inline constexpr DWORD D3DCLEAR_TARGET = 0x0001;
// May be combined with the target flag to clear colour and depth in one call.
inline constexpr DWORD D3DCLEAR_ZBUFFER = 0x0002;

// ---- interfaces --------------------------------------------------------------

struct IDirect3DDevice2;
// Declared ahead because the interfaces take pointers to one another in their methods.
struct IDirect3DViewport2;
struct IDirect3DMaterial2;
struct IDirect3DTexture2;
using LPDIRECT3DDEVICE2 = IDirect3DDevice2*;
using LPDIRECT3DVIEWPORT2 = IDirect3DViewport2*;
using LPDIRECT3DMATERIAL2 = IDirect3DMaterial2*;
using LPDIRECT3DTEXTURE2 = IDirect3DTexture2*;

using LPD3DENUMDEVICESCALLBACK = HRESULT (*)(GUID* guid, LPSTR description, LPSTR name,
                                             LPD3DDEVICEDESC hardwareDesc, LPD3DDEVICEDESC emulationDesc,
                                             LPVOID context);
using LPD3DENUMTEXTUREFORMATSCALLBACK = HRESULT (*)(LPDDSURFACEDESC format, LPVOID context);

// Declared here and defined once elsewhere; a GUID is matched by its value, not by its address.
extern const IID IID_IDirect3D2;
extern const IID IID_IDirect3DDevice2;
extern const IID IID_IDirect3DViewport2;
extern const IID IID_IDirect3DMaterial2;
extern const IID IID_IDirect3DTexture2;
// Device identifiers.
extern const GUID IID_IDirect3DHALDevice;
// Passed to CreateDevice to choose a device. Having an identifier does not mean the device is
// offered, so take it from the enumeration.
extern const GUID IID_IDirect3DRGBDevice;
extern const GUID IID_IDirect3DRampDevice;
extern const GUID IID_IDirect3DMMXDevice;

// The root object, from which devices, viewports and materials are made. As with other COM
// objects, each one created is released by its owner.
struct IDirect3D2 : IUnknown
{
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT CreateMaterial(LPDIRECT3DMATERIAL2* material, IUnknown* outer) = 0;
    virtual HRESULT CreateViewport(LPDIRECT3DVIEWPORT2* viewport, IUnknown* outer) = 0;
    virtual HRESULT CreateDevice(REFCLSID deviceGuid, LPDIRECTDRAWSURFACE target, LPDIRECT3DDEVICE2* device) = 0;
};
using LPDIRECT3D2 = IDirect3D2*;

// Holds the drawing state that later draws use. A viewport is added first, then made current, and
// drawing goes between BeginScene and EndScene.
struct IDirect3DDevice2 : IUnknown
{
    virtual HRESULT GetCaps(LPD3DDEVICEDESC hardwareDesc, LPD3DDEVICEDESC emulationDesc) = 0;
    virtual HRESULT AddViewport(LPDIRECT3DVIEWPORT2 viewport) = 0;
    virtual HRESULT DeleteViewport(LPDIRECT3DVIEWPORT2 viewport) = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT GetDirect3D(LPDIRECT3D2* direct3D) = 0;
    virtual HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT2 viewport) = 0;
    // By COM convention an interface handed back through a pointer carries a new reference, which
    // the caller releases.
    virtual HRESULT GetCurrentViewport(LPDIRECT3DVIEWPORT2* viewport) = 0;
    virtual HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE* target) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) = 0;
    virtual HRESULT SetLightState(D3DLIGHTSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetLightState(D3DLIGHTSTATETYPE state, LPDWORD value) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices,
                                  DWORD vertexCount, DWORD flags) = 0;
    // Indices are 16 bits wide, so one call reaches vertices 0 to 65535. Sharing corners saves
    // vertices: a quad needs 4 of them and 6 indices as a triangle list.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices,
                                         DWORD vertexCount, WORD* indices, DWORD indexCount, DWORD flags) = 0;
};

struct IDirect3DViewport2 : IUnknown
{
    virtual HRESULT GetViewport2(LPD3DVIEWPORT2 data) = 0;
    virtual HRESULT SetViewport2(LPD3DVIEWPORT2 data) = 0;
    // The background is a material handle, not a colour: clearing the target takes its colour from
    // that material.
    virtual HRESULT SetBackground(D3DMATERIALHANDLE material) = 0;
    virtual HRESULT GetBackground(D3DMATERIALHANDLE* material, BOOL* valid) = 0;
    virtual HRESULT Clear(DWORD rectCount, LPD3DRECT rects, DWORD flags) = 0;
};

struct IDirect3DMaterial2 : IUnknown
{
    virtual HRESULT SetMaterial(LPD3DMATERIAL data) = 0;
    virtual HRESULT GetMaterial(LPD3DMATERIAL data) = 0;
    // The handle belongs to the device given here, so a material used with another device needs a
    // handle from that one.
    virtual HRESULT GetHandle(LPDIRECT3DDEVICE2 device, D3DMATERIALHANDLE* handle) = 0;
};

// The texture interface of a texture surface (QueryInterface on the surface).
struct IDirect3DTexture2 : IUnknown
{
    virtual HRESULT GetHandle(LPDIRECT3DDEVICE2 device, D3DTEXTUREHANDLE* handle) = 0;
    // Copies the source texture's pixels (every mip level) into this one;
    // both must have the same size and pixel format.
    virtual HRESULT Load(LPDIRECT3DTEXTURE2 source) = 0;
    // Names the range of palette entries that changed, so a paletted texture can be brought up to
    // date without reloading its pixels.
    virtual HRESULT PaletteChanged(DWORD start, DWORD count) = 0;
};
