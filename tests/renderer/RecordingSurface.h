// A DirectDraw surface double that records the blits made onto it and
// answers them with a chosen result, for the Surface wrapper's tests.
#pragma once

#include <vector>

#include "platform/ddraw/DDraw.h"

// Stands in for a DirectDraw surface with no pixels behind it: most methods return a fixed result.
// AddRef and Release always return 1 and count nothing, so the object is never freed through them
// and belongs to whoever created it.
class RecordingSurface final : public IDirectDrawSurface3
{
public:
    struct BltCall
    {
        // Says whether a rectangle was passed, because a null one is stored as all zeros and would
        // otherwise look like a real empty rectangle.
        bool hasDest;
        RECT dest;
        bool hasSource;
        RECT source;
        DWORD flags;
        bool hasFx;
        DWORD ddfx;
        DWORD fillColor;
    };
    struct BltFastCall
    {
        DWORD x;
        DWORD y;
        // BltFast has no such flag; a null source is stored as -1 in all four fields.
        RECT source;
        DWORD flags;
    };

    std::vector<BltCall> blts;
    std::vector<BltFastCall> bltFasts;
    // Returned by both Blt and BltFast. The call is recorded first, so failed attempts show up in
    // the lists too.
    HRESULT bltResult = DD_OK;
    int restores = 0;
    DWORD width = 80;
    DWORD height = 60;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE) override { return DD_OK; }
    HRESULT Blt(LPRECT dest, LPDIRECTDRAWSURFACE, LPRECT source, DWORD flags, LPDDBLTFX fx) override
    {
        // The rectangles and effect fields are copied here, so the record stays valid after the
        // caller's structures are gone.
        blts.push_back(BltCall{dest != nullptr, dest != nullptr ? *dest : RECT{}, source != nullptr,
                               source != nullptr ? *source : RECT{}, flags, fx != nullptr,
                               fx != nullptr ? fx->dwDDFX : 0, fx != nullptr ? fx->dwFillColor : 0});
        return bltResult;
    }
    HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE, LPRECT source, DWORD flags) override
    {
        bltFasts.push_back(BltFastCall{x, y, source != nullptr ? *source : RECT{-1, -1, -1, -1}, flags});
        return bltResult;
    }
    HRESULT DeleteAttachedSurface(DWORD, LPDIRECTDRAWSURFACE) override { return DD_OK; }
    HRESULT Flip(LPDIRECTDRAWSURFACE, DWORD) override { return DD_OK; }
    HRESULT GetAttachedSurface(LPDDSCAPS, LPDIRECTDRAWSURFACE*) override { return DDERR_NOTFOUND; }
    HRESULT GetCaps(LPDDSCAPS) override { return DD_OK; }
    HRESULT GetClipper(LPDIRECTDRAWCLIPPER*) override { return DDERR_NOCLIPPERATTACHED; }
    HRESULT GetColorKey(DWORD, LPDDCOLORKEY) override { return DDERR_NOCOLORKEY; }
    HRESULT GetDC(HDC*) override { return DDERR_CANTCREATEDC; }
    HRESULT GetPalette(LPDIRECTDRAWPALETTE*) override { return DDERR_NOPALETTEATTACHED; }
    HRESULT GetPixelFormat(LPDDPIXELFORMAT) override { return DD_OK; }
    // Fills in just the size and a 16-bit RGB format. The descriptor must not be null, and its
    // other fields keep what the caller put there.
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override
    {
        desc->dwWidth = width;
        desc->dwHeight = height;
        desc->ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc->ddpfPixelFormat.dwRGBBitCount = 16;
        return DD_OK;
    }
    // Never reports a loss, so a test that wants one has to set bltResult.
    HRESULT IsLost() override { return DD_OK; }
    HRESULT Lock(LPRECT, LPDDSURFACEDESC, DWORD, HANDLE) override { return DDERR_SURFACEBUSY; }
    HRESULT ReleaseDC(HDC) override { return DD_OK; }
    HRESULT Restore() override
    {
        ++restores;
        return DD_OK;
    }
    HRESULT SetClipper(LPDIRECTDRAWCLIPPER) override { return DD_OK; }
    HRESULT SetColorKey(DWORD, LPDDCOLORKEY) override { return DD_OK; }
    HRESULT SetPalette(LPDIRECTDRAWPALETTE) override { return DD_OK; }
    HRESULT Unlock(LPVOID) override { return DD_OK; }
};
