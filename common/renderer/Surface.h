// The program's wrapper of one DirectDraw surface: its two interfaces, a
// cached description, an origin added to blit positions on it, a colour key
// and two flags the drawing code reads. No operation throws: DirectDraw
// failures go to the trace function and the operation returns false. A
// surface without a DirectDraw interface (a bitmap that failed to load)
// fails every operation cleanly.
#pragma once

#include <cstdint>

#include "common/renderer/Color.h"
#include "core/PathName.h"
#include "platform/ddraw/DDraw.h"

class ConvertedImage;

class Surface
{
public:
    Surface();
    virtual ~Surface();

    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Releases the third interface, then the first.
    void Release();
    // Clears the alpha and transparency flags, then Release.
    void Unload();

    // An empty system-memory texture surface in the back buffer's format.
    bool Init(int width, int height);

    // Source colour key of this surface's pixel value / of an RGBA colour.
    bool SetTransparentValue(uint32_t value);
    bool SetTransparentColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

    // The five blits, this surface being the source.
    bool BlitNoScaleNoClip(Surface* target, int x, int y);
    bool BlitNoScale(Surface* target, int x, int y, int option);
    // Clips the source rectangle (null: the whole surface) against both
    // surfaces on every side; the target's origin is not applied.
    bool BlitFastClip(Surface* target, int x, int y, const RECT* sourceRect);
    // A null destination rectangle means the whole target.
    bool BlitToRect(Surface* target, const RECT* destRect, int option);
    // A null source rectangle means the whole surface.
    bool BlitFromRectToRect(const RECT* sourceRect, Surface* target, const RECT* destRect, int option);

    // Locks the whole surface; the description (may be null) receives size,
    // pitch and pixel format.
    bool Lock(void** bits, DDSURFACEDESC* desc);
    bool Unlock();
    bool GetSurfaceDesc();
    bool IsRGB();
    uint32_t ColorToValue(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    // Colour fill of the rectangle (null: the whole surface), not offset by
    // the origin.
    bool Fill(const RECT* rect, uint32_t value);
    bool Restore();
    // A memory device context compatible with this surface's own (the
    // caller owns it and deletes it); null when the surface has none.
    HDC CreateCompatibleDC();

    // ---- loading images into surfaces (SurfaceLoad.cpp) ----
    // Reads the image again from mFileName into the existing surface.
    virtual bool Reload();
    // Reads a BMP, Targa or converted-image file (through the ".CVB" cache),
    // sizes it to the rules given and copies it into this surface (a new
    // one when create is set) in the description's pixel format; a null
    // description means the texture manager's current format.
    bool Load(const PathName& path, DWORD caps, const DDSURFACEDESC* desc, int paletteMode, int reduction,
              int minWidth, int maxWidth, int minHeight, int maxHeight, bool powerOfTwo, bool square, int mipLevels,
              bool create);
    bool LoadFromImage(ConvertedImage& image, const DDSURFACEDESC* desc, DWORD caps, int reduction, int minWidth,
                       int maxWidth, int minHeight, int maxHeight, bool powerOfTwo, bool square, int mipLevels,
                       bool create);
    // 24-bit (blue, green, red) or 32-bit (a leading byte, then blue,
    // green, red) pixels into a new surface.
    bool LoadFromPixels(const uint8_t* pixels, int bytesPerPixel, int width, int height, const DDSURFACEDESC* desc,
                        DWORD caps, int reduction, int minWidth, int maxWidth, int minHeight, int maxHeight,
                        bool powerOfTwo, bool square);
    bool CreateTextureSurface(const DDSURFACEDESC* desc, DWORD caps, int width, int height, int mipLevels);
    // Palette entries 0x00RRGGBB; the rest of the 256 are black and reserved.
    bool AttachPalette(const uint32_t* palette, int count, DWORD paletteCaps);
    // The image's cache file when it exists and is not older than its
    // source; loadedPath receives the cache file's path.
    bool ReadCVB(ConvertedImage& image, const PathName& sourcePath, PathName& loadedPath);
    bool WriteCVB(const PathName& path, const ConvertedImage& image);

    IDirectDrawSurface* mSurface = nullptr;
    IDirectDrawSurface3* mSurface3 = nullptr;
    DDSURFACEDESC mDesc;
    void* mLockedBits = nullptr;
    PathName mFileName;
    int32_t mOriginX = 0;
    int32_t mOriginY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mTextureMemory = 0;
    bool mTransparent = false;
    bool mHasAlpha = false;
    Color mColorKey;
    // For the next Load only: the format an image with see-through pixels
    // goes into instead of the one asked for (null: none).
    const DDSURFACEDESC* mAlphaFormat = nullptr;
    // For the next Load only: see-through pixels of an image with alpha
    // become the surface's colour key (a target that shows no alpha).
    bool mKeySeeThrough = false;

private:
    // The Blt of BlitNoScale, BlitToRect and BlitFromRectToRect.
    HRESULT BltTo(Surface* target, RECT* dest, RECT* source, int option);
    // Failure report of BlitToRect and BlitFromRectToRect.
    void ReportBlitFailure(const char* text, HRESULT result, Surface* target);
};
