// A DirectDraw surface double over a plain pixel vector, for the software
// rasteriser's tests: chosen size, pitch, bit depth and colour key, and a
// lock that can be made to fail.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ddraw/DDraw.h"

// Lock, GetSurfaceDesc and GetColorKey do the real work here; the other interface methods return
// fixed results and change nothing. Tests prepare a surface through its public fields, for
// instance hasKey and key, since SetColorKey does not store its argument.
class PixelSurface final : public IDirectDrawSurface3
{
public:
    // pitchPixels 0: exactly the width. A 16-bit depth surface with isDepth.
    PixelSurface(DWORD width, DWORD height, DWORD pitchPixels = 0, DWORD bits = 16, bool isDepth = false)
        : width(width), height(height), pitch(pitchPixels != 0 ? pitchPixels : width), bits(bits), isDepth(isDepth),
          pixels(static_cast<size_t>(pitch) * height + 1, 0)
    {
    }

    // The pitch counts pixels, not bytes: with a pitch of 40, pixel (3, 2) is element 2 * 40 + 3 =
    // 83. There is no range check, so x and y must lie within the surface.
    uint16_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * pitch + static_cast<size_t>(x)]; }
    void Fill(uint16_t value)
    {
        // Covers the padding at the end of each row as well as the visible pixels.
        for (uint16_t& p : pixels)
            p = value;
    }
    // The pixels of the rows without the pitch's padding.
    std::vector<uint16_t> Rows() const
    {
        std::vector<uint16_t> out;
        for (DWORD y = 0; y < height; ++y)
            for (DWORD x = 0; x < width; ++x)
                out.push_back(pixels[static_cast<size_t>(y) * pitch + x]);
        return out;
    }

    DWORD width;
    DWORD height;
    // Has to stay declared before pixels: members are initialised in declaration order, and the
    // size of pixels is computed from this member.
    DWORD pitch;
    // Only changes what the surface reports. Storage is 16 bits per pixel whatever the value.
    DWORD bits;
    bool isDepth;
    std::vector<uint16_t> pixels;
    // Anything but DD_OK makes Lock fail with exactly this code.
    HRESULT lockResult = DD_OK;
    bool hasKey = false;
    DWORD key = 0;
    // Counts every call of Lock, failed ones included.
    int locks = 0;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The count is fixed and Release never deletes, so the test that created the surface keeps
    // ownership and must outlive its users.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE) override { return DD_OK; }
    HRESULT Blt(LPRECT, LPDIRECTDRAWSURFACE, LPRECT, DWORD, LPDDBLTFX) override { return DDERR_UNSUPPORTED; }
    HRESULT BltFast(DWORD, DWORD, LPDIRECTDRAWSURFACE, LPRECT, DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT DeleteAttachedSurface(DWORD, LPDIRECTDRAWSURFACE) override { return DD_OK; }
    HRESULT Flip(LPDIRECTDRAWSURFACE, DWORD) override { return DD_OK; }
    HRESULT GetAttachedSurface(LPDDSCAPS, LPDIRECTDRAWSURFACE*) override { return DDERR_NOTFOUND; }
    HRESULT GetCaps(LPDDSCAPS) override { return DD_OK; }
    HRESULT GetClipper(LPDIRECTDRAWCLIPPER*) override { return DDERR_NOCLIPPERATTACHED; }
    HRESULT GetColorKey(DWORD, LPDDCOLORKEY out) override
    {
        if (!hasKey)
            return DDERR_NOCOLORKEY;
        // Low and high are equal, so the key is a single colour and not a range. Without a key the
        // caller's structure is left untouched.
        out->dwColorSpaceLowValue = key;
        out->dwColorSpaceHighValue = key;
        return DD_OK;
    }
    HRESULT GetDC(HDC*) override { return DDERR_CANTCREATEDC; }
    HRESULT GetPalette(LPDIRECTDRAWPALETTE*) override { return DDERR_NOPALETTEATTACHED; }
    HRESULT GetPixelFormat(LPDDPIXELFORMAT) override { return DD_OK; }
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override
    {
        Describe(desc);
        return DD_OK;
    }
    HRESULT IsLost() override { return DD_OK; }
    // Ignores the rectangle and flags and always gives the whole surface, starting at its first
    // pixel. On failure the description is not filled in, so lpSurface keeps whatever the caller
    // had there.
    HRESULT Lock(LPRECT, LPDDSURFACEDESC desc, DWORD, HANDLE) override
    {
        ++locks;
        if (lockResult != DD_OK)
            return lockResult;
        Describe(desc);
        desc->lpSurface = pixels.data();
        return DD_OK;
    }
    HRESULT ReleaseDC(HDC) override { return DD_OK; }
    HRESULT Restore() override { return DD_OK; }
    HRESULT SetClipper(LPDIRECTDRAWCLIPPER) override { return DD_OK; }
    HRESULT SetColorKey(DWORD, LPDDCOLORKEY) override { return DD_OK; }
    HRESULT SetPalette(LPDIRECTDRAWPALETTE) override { return DD_OK; }
    HRESULT Unlock(LPVOID) override { return DD_OK; }

private:
    void Describe(LPDDSURFACEDESC desc) const
    {
        desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_CAPS;
        desc->dwWidth = width;
        desc->dwHeight = height;
        // DirectDraw expects bytes here: 32 pixels at 16 bits give 32 * 2 = 64.
        desc->lPitch = static_cast<LONG>(pitch * (bits / 8));
        desc->ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        // A depth surface reports 0 colour bits and puts its depth in dwZBufferBitDepth instead; a
        // colour surface does the opposite.
        desc->ddpfPixelFormat.dwRGBBitCount = isDepth ? 0 : bits;
        desc->ddsCaps.dwCaps = isDepth ? DDSCAPS_ZBUFFER : DDSCAPS_TEXTURE;
        desc->dwZBufferBitDepth = isDepth ? bits : 0;
        // The 5-6-5 masks are filled in for 16-bit colour alone. For other surfaces the flags and
        // masks keep the values the caller passed in.
        if (!isDepth && bits == 16) {
            desc->ddpfPixelFormat.dwFlags = DDPF_RGB;
            desc->ddpfPixelFormat.dwRBitMask = 0xF800;
            desc->ddpfPixelFormat.dwGBitMask = 0x07E0;
            desc->ddpfPixelFormat.dwBBitMask = 0x001F;
        }
    }
};
