// Loading image files into surfaces: the ".CVB" cache, conversion to the
// surface's pixel format, sizing to the device's rules and mip levels.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "common/renderer/BitmapImage.h"
#include "common/renderer/ConvertedImage.h"
#include "common/renderer/PixelConversion.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/RendererFiles.h"
#include "common/renderer/RendererTrace.h"
#include "common/renderer/Surface.h"
#include "common/renderer/TargaImage.h"
#include "common/renderer/TextureManager.h"
#include "core/LogStream.h"

namespace {

// The size an image of width x height gets under the load rules. Never
// below 1 x 1, and a reduction below 1 counts as 1.
void TargetSize(int width, int height, int reduction, int minWidth, int maxWidth, int minHeight, int maxHeight,
                bool powerOfTwo, bool square, int& w, int& h)
{
    // A 640 x 480 image with reduction 2 comes out as 320 x 240. The division rounds down, so 1 /
    // 2 gives 0, which the last two lines raise back to 1.
    const unsigned divisor = reduction > 0 ? static_cast<unsigned>(reduction) : 1u;
    unsigned tw = static_cast<unsigned>(width) / divisor;
    unsigned th = static_cast<unsigned>(height) / divisor;
    // The order of the rules matters: powers of two first, then the square, then the limits. A
    // limit is therefore the last word, and one that is not itself a power of two gives a side
    // that is not one either.
    if (powerOfTwo) {
        tw = FloorPowerOfTwo(tw);
        th = FloorPowerOfTwo(th);
    }
    if (square && tw != th)
        tw = th = std::min(tw, th);
    // A limit of 0 or less is switched off. The maximum is tested after the minimum, so it wins
    // when the two contradict each other.
    if (minWidth > 0 && tw < static_cast<unsigned>(minWidth))
        tw = static_cast<unsigned>(minWidth);
    if (maxWidth > 0 && tw > static_cast<unsigned>(maxWidth))
        tw = static_cast<unsigned>(maxWidth);
    if (minHeight > 0 && th < static_cast<unsigned>(minHeight))
        th = static_cast<unsigned>(minHeight);
    if (maxHeight > 0 && th > static_cast<unsigned>(maxHeight))
        th = static_cast<unsigned>(maxHeight);
    w = static_cast<int>(std::max(tw, 1u));
    h = static_cast<int>(std::max(th, 1u));
}

// Brings the image to w x h: shrinks where it is larger, repeats pixels
// where a minimum asks for more than it has.
bool SizeImage(ConvertedImage& image, int w, int h, bool useKey, uint32_t key)
{
    if (image.mWidth == w && image.mHeight == h)
        return true;
    // Each side first goes to the smaller of the wanted and the present size, so one image can
    // shrink in one direction and grow in the other: 100 x 20 brought to 64 x 32 passes through 64
    // x 20.
    const int sw = std::min(w, image.mWidth);
    const int sh = std::min(h, image.mHeight);
    if ((sw != image.mWidth || sh != image.mHeight) && !image.Shrink(sw, sh, useKey, key))
        return false;
    // The image's size is read again here because Shrink changes it; Grow runs only if a side
    // still differs.
    if (w != image.mWidth || h != image.mHeight)
        return image.Grow(w, h);
    return true;
}

// Null when there is no texture manager or it has no current format. Load and CreateTextureSurface
// both test for that and fail.
const DDSURFACEDESC* CurrentTextureFormat()
{
    return gRenderer.mTextureManager != nullptr ? gRenderer.mTextureManager->mCurrentFormat : nullptr;
}

// The ".CVB" name of a source: "TGA" before a Targa's base name, the
// extension "CVB".
PathName CvbPathFor(const PathName& source)
{
    // The prefix keeps two sources of one name apart in the cache: wall.bmp maps to wall.CVB and
    // wall.tga to TGAwall.CVB. A path that already ends in CVB maps to its own name.
    PathName cvb(source);
    String extension = source.GetExtension();
    if (static_cast<const char*>(extension) != nullptr && String(extension.ToLower()) == "tga")
        cvb.SetBaseName(String("TGA") + source.GetBaseName());
    cvb.SetExtension("CVB");
    return cvb;
}

String LowerExtension(const PathName& path)
{
    String extension = path.GetExtension();
    if (static_cast<const char*>(extension) == nullptr)
        return String("");
    extension.ToLower();
    return extension;
}

} // namespace

bool Surface::Reload()
{
    // With create false, the format, the capabilities and the mip count are not used to make
    // anything: the pixels go into the surface that exists. The image, limited to 640 x 480, must
    // then come out at exactly that surface's size, or LoadFromImage refuses it.
    return Load(mFileName, DDSCAPS_SYSTEMMEMORY, &gRenderer.mBackBuffer.mDesc, 0, 1, 0, 640, 0, 480, false, false, 0,
                false);
}

// The image comes from the cache file if ReadCVB accepts one, else from the source, which is then
// written to the cache. After that the file name is recorded, the format and colour key are
// settled, LoadFromImage fills the top level and the loop at the end fills the smaller ones. The
// steps share mSurface, mSurface3, mTransparent and mColorKey, so their order matters.
bool Surface::Load(const PathName& requested, DWORD caps, const DDSURFACEDESC* desc, int paletteMode, int reduction,
                   int minWidth, int maxWidth, int minHeight, int maxHeight, bool powerOfTwo, bool square,
                   int mipLevels, bool create)
{
    // The path may be this surface's own file name, which changes below.
    const PathName path(requested);
    // The old interfaces go before anything is read, so a failed load with create set leaves a
    // surface without a DirectDraw interface. With create clear, a file that cannot be read leaves
    // the old surface in place.
    if (create)
        Release();

    const String extension = LowerExtension(path);
    const bool isBmp = extension == "bmp";
    const bool isTga = extension == "tga";
    if (!isBmp && !isTga && extension != "cvb")
        return false;
    if (desc == nullptr)
        desc = CurrentTextureFormat();
    if (desc == nullptr)
        return false;

    ConvertedImage image;
    PathName loaded;
    bool haveImage = false;
    // On a cache hit the source is not decoded, so paletteMode has no effect: the image is used as
    // it was stored.
    if (gRenderer.mUseConvertedImageCache && ReadCVB(image, path, loaded)) {
        haveImage = true;
        if (isTga) {
            // Recorded as the Targa beside the cache file, so that a reload
            // finds the same image again.
            const String cvbBase = loaded.GetBaseName();
            // Drops the three letters CvbPathFor put in front: TGAwall.CVB becomes wall and, with
            // the next line, wall.tga. For a bitmap the path of the cache file itself is recorded,
            // and a later load of that name takes the "cvb" route.
            loaded.SetBaseName(cvbBase.Mid(3, cvbBase.Length() - 3));
            loaded.SetExtension("tga");
        }
    }
    if (!haveImage) {
        // Receives the place where the file was really found. It decides the folder of a cache
        // file written beside its source and becomes the recorded file name.
        String found;
        if (!FindRendererFile(found, path))
            return false;
        std::ifstream in;
        if (!OpenRendererFile(in, found))
            return false;
        if (isBmp) {
            BitmapImage bitmap;
            if (bitmap.Read(in) != BitmapImage::kOk || !image.FromBitmap(bitmap, paletteMode == 1))
                return false;
        } else if (isTga) {
            TargaImage targa;
            if (!targa.Read(in) || !image.FromTarga(targa, paletteMode == 1))
                return false;
        } else {
            // A cache file that could not be used: nothing else reads it.
            return false;
        }
        // The cache is written before the image is keyed or sized, because both steps work on the
        // image in place. The file thus holds the full-size image and serves later loads with
        // other size rules.
        if (gRenderer.mUseConvertedImageCache) {
            // Only the file name is kept from the cache path; the folder comes from the source
            // found or from the cache folder, depending on the setting.
            PathName target(CvbPathFor(path).GetFileName());
            if (gRenderer.mWriteCacheBesideSource) {
                const PathName source(found);
                target.SetDirectory(source.GetDirectory());
                target.SetDrive(source.GetDrive());
            } else {
                target.SetDirectory(gRenderer.mCacheFolder);
            }
            WriteCVB(target, image);
        }
        loaded = found;
    }

    // Recorded before the surface is filled, so it stays changed even if a later step fails.
    // Reload and SurfaceCache::RestoreAll read the image again from this name.
    mFileName = loaded;
    // Alpha is the top four bits of a pixel: 0xF123 is opaque, 0x7123 is not. One pixel below 0xF
    // is enough to switch formats, while an image with alpha bits that is opaque throughout keeps
    // the format asked for.
    if (mAlphaFormat != nullptr && image.mAlphaBits > 0 &&
        std::any_of(image.mPixels.begin(), image.mPixels.end(), [](uint16_t v) { return (v >> 12) != 0xF; }))
        desc = mAlphaFormat;
    mAlphaFormat = nullptr;
    // The key is known before sizing, so shrinking keeps it apart.
    uint32_t seeThroughKey = 0;
    const bool keyed = mKeySeeThrough && image.KeySeeThrough(seeThroughKey);
    mKeySeeThrough = false;
    // LoadFromImage hands these two members to SizeImage, so they must be set before the call.
    // When this load makes no key, whatever the members already held is used for the sizing
    // instead.
    if (keyed) {
        mTransparent = true;
        mColorKey.mValue = seeThroughKey;
    }
    if (!LoadFromImage(image, desc, caps, reduction, minWidth, maxWidth, minHeight, maxHeight, powerOfTwo, square,
                       mipLevels, create))
        return false;
    // Refreshes mDesc from the surface as it really is; the mip count below is read from it and
    // not from the number asked for.
    if (mSurface == nullptr || !GetSurfaceDesc())
        return false;
    // The key is packed as 0x00RRGGBB, so 0x00FF8040 is passed as red 255, green 128, blue 64. If
    // DirectDraw refuses it, the flag is cleared so that it does not announce a key the surface
    // lacks.
    if (keyed && !SetTransparentColor(static_cast<uint8_t>(seeThroughKey >> 16),
                                      static_cast<uint8_t>(seeThroughKey >> 8),
                                      static_cast<uint8_t>(seeThroughKey), 255))
        mTransparent = false;

    // Further mip levels: each gets the image shrunk by half again.
    const int levels = (mDesc.dwFlags & DDSD_MIPMAPCOUNT) ? static_cast<int>(mDesc.dwMipMapCount) : 0;
    if (levels > 1) {
        // LoadFromImage writes to whatever mSurface names, so the loop puts each level into the
        // members in turn. The top level is saved here and must be put back on every way out of
        // the loop.
        IDirectDrawSurface* const top = mSurface;
        IDirectDrawSurface3* const top3 = mSurface3;
        const DDSURFACEDESC topDesc = mDesc;
        IDirectDrawSurface* previous = top;
        bool ok = true;
        for (int level = 1; level < levels && ok; ++level) {
            DDSCAPS levelCaps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP};
            IDirectDrawSurface* next = nullptr;
            IDirectDrawSurface3* next3 = nullptr;
            // Each level hangs on the one above it, so the search starts from the previous level.
            // Both calls add a reference, which this loop has to give back.
            if (FAILED(previous->GetAttachedSurface(&levelCaps, &next)) || next == nullptr ||
                FAILED(next->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&next3)))) {
                if (next != nullptr)
                    next->Release();
                ok = false;
                break;
            }
            mSurface = next;
            mSurface3 = next3;
            // The image was left at the previous level's size, so a reduction of 2 takes 64 x 64
            // to 32 x 32, then 16 x 16. The level surfaces were made together with the top one,
            // hence create is false and no mip count is passed.
            ok = LoadFromImage(image, desc, caps, 2, minWidth, maxWidth, minHeight, maxHeight, powerOfTwo, square, 0,
                               false) &&
                 mSurface != nullptr;
            // A failed lock releases the level's interfaces itself.
            if (mSurface3 != nullptr)
                mSurface3->Release();
            // The previous level is kept until the next one has been fetched from it and filled.
            // The top is left out because its reference belongs to this object.
            if (previous != top)
                previous->Release();
            previous = mSurface;   // null when the level's interfaces went
        }
        if (previous != nullptr && previous != top)
            previous->Release();
        // Restored after success and failure alike: if a smaller level fails, Load returns false
        // but the object still holds its top surface.
        mSurface = top;
        mSurface3 = top3;
        mDesc = topDesc;
        if (!ok)
            return false;
    }
    return true;
}

bool Surface::ReadCVB(ConvertedImage& image, const PathName& sourcePath, PathName& loadedPath)
{
    const PathName cvbName = CvbPathFor(sourcePath);
    String found;
    // A cache file found under the source's own path comes first, then one of the same name in the
    // cache folder.
    if (!FindRendererFile(found, cvbName)) {
        PathName inCache(cvbName.GetFileName());
        inCache.SetDirectory(gRenderer.mCacheFolder);
        if (!FindRendererFile(found, inCache))
            return false;
    }
    const PathName cvb(found);

    // The image the cache file was made from.
    String source;
    bool haveSource = false;
    // When cache files are written beside their sources, only a source in the cache file's own
    // folder is compared. If no source is found in either mode, there is nothing to compare and
    // the cache file is accepted.
    if (gRenderer.mWriteCacheBesideSource) {
        PathName beside(cvb);
        beside.SetFileName(sourcePath.GetFileName());
        haveSource = beside.Exists();
        source = beside;
    } else {
        haveSource = FindRendererFile(source, sourcePath);
    }
    // Equal times count as fresh.
    if (haveSource && cvb.IsOlderThan(source))
        return false;

    std::ifstream in;
    // A file that cannot be opened or read is treated as a miss, and Load goes on to the source.
    // loadedPath is set only on success.
    if (!OpenRendererFile(in, cvb) || !image.Read(in))
        return false;
    loadedPath = cvb;
    return true;
}

bool Surface::WriteCVB(const PathName& path, const ConvertedImage& image)
{
    PathName target(path);
    target.SetExtension("CVB");
    std::ofstream out;
    // A folder that cannot be written is no error: the cache is only a cache.
    if (!CreateRendererFile(out, target))
        return false;
    bool ok = image.Write(out);
    // Closing writes out what is still buffered, so a full disk may show only now; the stream is
    // therefore tested after the close.
    out.close();
    ok = ok && !out.fail();
    // A half-written file would be newer than its source and so pass the age test in ReadCVB; it
    // is removed instead.
    if (!ok)
        RemoveRendererFile(target);
    return ok;
}

bool Surface::CreateTextureSurface(const DDSURFACEDESC* desc, DWORD caps, int width, int height, int mipLevels)
{
    if (desc == nullptr)
        desc = CurrentTextureFormat();
    if (desc == nullptr || width <= 0 || height <= 0) {
        RendererTrace("CreateSurface for texture failed (loadtex).", DDERR_INVALIDPARAMS);
        return false;
    }
    // Only the pixel format is really taken from the description. Size, flags and capabilities are
    // replaced, so a caller can pass the back buffer's description without asking for another back
    // buffer.
    DDSURFACEDESC request = *desc;
    request.dwSize = sizeof(DDSURFACEDESC);
    request.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    request.dwHeight = static_cast<DWORD>(height);
    request.dwWidth = static_cast<DWORD>(width);
    request.ddsCaps.dwCaps = caps | DDSCAPS_TEXTURE;
    if (mipLevels > 0) {
        // No more levels than the size allows (down to 1 x 1).
        int possible = 1;
        // Counts the halvings of the longer side: 64 x 16 goes through 64, 32, 16, 8, 4, 2 and 1,
        // which makes 7 levels, so a request for 10 is cut to 7.
        for (int side = std::max(width, height); side > 1; side /= 2)
            ++possible;
        request.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        request.dwFlags |= DDSD_MIPMAPCOUNT;
        request.dwMipMapCount = static_cast<DWORD>(std::min(mipLevels, possible));
    }
    const HRESULT hr = gRenderer.CreateSurface(&request, *this);
    if (FAILED(hr)) {
        RendererTrace("CreateSurface for texture failed (loadtex).", hr);
        return false;
    }
    return true;
}

bool Surface::AttachPalette(const uint32_t* palette, int count, DWORD paletteCaps)
{
    PALETTEENTRY entries[256];
    for (int i = 0; i < 256; ++i) {
        // An entry of 0x00FF8040 becomes red 255, green 128, blue 64. A null palette or a short
        // count still fills all 256 entries, so none is left uninitialised.
        if (palette != nullptr && i < count)
            entries[i] = PALETTEENTRY{static_cast<BYTE>((palette[i] >> 16) & 0xFF),
                                      static_cast<BYTE>((palette[i] >> 8) & 0xFF), static_cast<BYTE>(palette[i] & 0xFF),
                                      0};
        else
            entries[i] = PALETTEENTRY{0, 0, 0, D3DPAL_RESERVED};
    }
    IDirectDrawPalette* made = nullptr;
    HRESULT hr = gRenderer.mDirectDraw != nullptr
                     ? gRenderer.mDirectDraw->CreatePalette(paletteCaps | DDPCAPS_INITIALIZE, entries, &made, nullptr)
                     : DDERR_INVALIDOBJECT;
    if (FAILED(hr) || made == nullptr) {
        // Without its palette the indices already copied have no colours, so the whole surface is
        // given up, not just the palette.
        Release();
        RendererTrace("Create palette failed while loading surface (loadtex).", FAILED(hr) ? hr : DDERR_GENERIC);
        return false;
    }
    hr = mSurface != nullptr ? mSurface->SetPalette(made) : DDERR_INVALIDOBJECT;
    if (FAILED(hr)) {
        Release();
        made->Release();
        RendererTrace("SetPalette failed while loading surface (loadtex).", hr);
        return false;
    }
    // The surface holds its own reference.
    made->Release();
    return true;
}

// Sizes the image in place, so the caller's image has the surface's size afterwards; the mip loop
// in Load builds on that. On failure a lock error, an unsuitable format or a palette error
// releases the surface, while a size mismatch only unlocks it.
bool Surface::LoadFromImage(ConvertedImage& image, const DDSURFACEDESC* desc, DWORD caps, int reduction,
                            int minWidth, int maxWidth, int minHeight, int maxHeight, bool powerOfTwo, bool square,
                            int mipLevels, bool create)
{
    // The copy loops below trust width x height to be the number of pixels held, so an image that
    // breaks this is refused first.
    if (image.mWidth <= 0 || image.mHeight <= 0 ||
        image.mPixels.size() != static_cast<size_t>(image.mWidth) * image.mHeight)
        return false;
    int w = 0, h = 0;
    TargetSize(image.mWidth, image.mHeight, reduction, minWidth, maxWidth, minHeight, maxHeight, powerOfTwo, square, w,
               h);
    if (!SizeImage(image, w, h, mTransparent, mColorKey.mValue))
        return false;

    if (create) {
        if (!CreateTextureSurface(desc, caps, w, h, mipLevels))
            return false;
        GetSurfaceDesc();
    }
    if (mSurface == nullptr)
        return false;

    DDSURFACEDESC locked{};
    locked.dwSize = sizeof(DDSURFACEDESC);
    HRESULT hr = mSurface->Lock(nullptr, &locked, 0, nullptr);
    if (FAILED(hr) || locked.lpSurface == nullptr) {
        Release();
        RendererTrace("Lock failed while loading surface (loadtex).", FAILED(hr) ? hr : DDERR_GENERIC);
        return false;
    }
    uint8_t* const bits = static_cast<uint8_t*>(locked.lpSurface);
    // The loops write w pixels to each of h rows, so the locked surface must have exactly that
    // size. This matters most with create false, where the surface was made earlier, perhaps under
    // other rules.
    if (static_cast<int>(locked.dwWidth) != w || static_cast<int>(locked.dwHeight) != h) {
        mSurface->Unlock(bits);
        return false;
    }
    const DecodedPixelFormat format = DecodePixelFormat(locked);
    const size_t pitch = static_cast<size_t>(locked.lPitch);

    if (format.mPalettized) {
        // One index byte a pixel; a 4-bit surface cannot show a 256-colour palette.
        if (format.mPaletteEntries != 256 || format.mBitsPerPixel != 8 || pitch < static_cast<size_t>(w)) {
            mSurface->Unlock(bits);
            Release();
            gLogStream << "Unknown pixel format (loadtex).\n";
            gLogStream.Flush();
            return false;
        }
        // An image read without palette is quantised before its indices are copied.
        if (!image.mHasPalette && !image.QuantizePlane()) {
            mSurface->Unlock(bits);
            Release();
            return false;
        }
        // Surface rows are pitch bytes apart, image rows w bytes. With w 100 and a pitch of 128,
        // row 2 is read from offset 200 and written at 256.
        for (int y = 0; y < h; ++y)
            std::memcpy(bits + y * pitch, image.mIndices.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w));
        mSurface->Unlock(bits);
        return AttachPalette(image.mPalette, 256, format.mPaletteCaps);
    }

    if (format.mBitsPerPixel != 16 || pitch < static_cast<size_t>(w) * 2) {
        mSurface->Unlock(bits);
        Release();
        return false;
    }
    const uint16_t* src = image.mPixels.data();
    // Decides how the pixels are read: with four bits in each channel as 4-4-4-4, otherwise as
    // 5-6-5.
    const bool image4444 =
        image.mRedBits == 4 && image.mGreenBits == 4 && image.mBlueBits == 4 && image.mAlphaBits == 4;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bits + y * pitch;
        const uint16_t* in = src + static_cast<size_t>(y) * w;
        if (image4444) {
            // The surface has the image's own layout, so rows are copied whole and the alpha
            // survives. This is the only place here that sets mHasAlpha.
            if (format.mAlphaShift == 12 && format.mRedShift == 8 && format.mGreenShift == 4 &&
                format.mBlueShift == 0) {
                std::memcpy(row, in, static_cast<size_t>(w) * 2);
                mHasAlpha = true;
                continue;
            }
            // Four-bit channels are shifted up to five bits, and green to six when red starts at
            // bit 11. Pixel 0xF8C4 has red 8, green 12 and blue 4; in 5-6-5 these become 16, 48
            // and 8, giving 0x8608. The alpha is dropped.
            const int greenWiden = format.mRedShift == 11 ? 2 : 1;
            for (int x = 0; x < w; ++x) {
                const unsigned v = in[x];
                const unsigned out = ((((v >> 8) & 0xF) << 1) << format.mRedShift) |
                                     ((((v >> 4) & 0xF) << greenWiden) << format.mGreenShift) |
                                     (((v & 0xF) << 1) << format.mBlueShift);
                const uint16_t value = static_cast<uint16_t>(out);
                std::memcpy(row + 2 * x, &value, 2);
            }
        } else if (format.mRedShift == 10) {
            // 5-5-5: green loses its lowest bit.
            for (int x = 0; x < w; ++x) {
                // 0x8631 holds red 16, green 49, blue 17. The shift moves red and green down one
                // bit, the mask removes what green and blue left in the low five bits, and blue is
                // put back: 0x4311, with green 24.
                const unsigned v = in[x];
                const uint16_t value = static_cast<uint16_t>(((v >> 1) & 0x7FE0) | (v & 0x1F));
                std::memcpy(row + 2 * x, &value, 2);
            }
        } else {
            std::memcpy(row, in, static_cast<size_t>(w) * 2);
        }
    }
    mSurface->Unlock(bits);
    return true;
}

bool Surface::LoadFromPixels(const uint8_t* pixels, int bytesPerPixel, int width, int height,
                             const DDSURFACEDESC* desc, DWORD caps, int reduction, int minWidth, int maxWidth,
                             int minHeight, int maxHeight, bool powerOfTwo, bool square)
{
    if (pixels == nullptr || (bytesPerPixel != 3 && bytesPerPixel != 4) || width <= 0 || height <= 0)
        return false;
    int w = 0, h = 0;
    TargetSize(width, height, reduction, minWidth, maxWidth, minHeight, maxHeight, powerOfTwo, square, w, h);
    // Owns the resized pixels. The pixels pointer is moved into it below, so it must live until
    // the last row has been copied.
    std::vector<uint8_t> resized;
    if (w != width || h != height) {
        const int sw = std::min(w, width);
        const int sh = std::min(h, height);
        if (sw != width || sh != height) {
            resized = ShrinkPixels(pixels, bytesPerPixel, width, height, sw, sh);
            if (resized.empty())
                return false;
        } else {
            // The image only grows, so nothing was shrunk; the pixels are copied because the
            // growing step reads from this buffer.
            resized.assign(pixels, pixels + static_cast<size_t>(width) * height * bytesPerPixel);
        }
        if (sw != w || sh != h) {
            resized = GrowPixels(resized.data(), bytesPerPixel, sw, sh, w, h);
            if (resized.empty())
                return false;
        }
        pixels = resized.data();
    }

    if (!CreateTextureSurface(desc, caps, w, h, 0))
        return false;
    DDSURFACEDESC locked{};
    locked.dwSize = sizeof(DDSURFACEDESC);
    HRESULT hr = mSurface->Lock(nullptr, &locked, 0, nullptr);
    if (FAILED(hr) || locked.lpSurface == nullptr) {
        Release();
        RendererTrace("Lock failed while loading surface (loadtex).", FAILED(hr) ? hr : DDERR_GENERIC);
        return false;
    }
    uint8_t* const bits = static_cast<uint8_t*>(locked.lpSurface);
    const size_t pitch = static_cast<size_t>(locked.lPitch);
    const DecodedPixelFormat format = DecodePixelFormat(locked);
    // Unlike LoadFromImage, a surface of another size is not refused: only the part that fits is
    // written. Source rows are still stepped by w, not by this width.
    const int lw = std::min(w, static_cast<int>(locked.dwWidth));
    const int lh = std::min(h, static_cast<int>(locked.dwHeight));

    if (format.mPalettized) {
        ConvertedImage quantised;
        int colours = 0;
        if (!quantised.Quantize(pixels, bytesPerPixel, w, h, &colours)) {
            mSurface->Unlock(bits);
            Release();
            return false;
        }
        for (int y = 0; y < lh; ++y) {
            uint8_t* row = bits + y * pitch;
            const uint8_t* indices = quantised.mIndices.data() + static_cast<size_t>(y) * w;
            if (format.mPaletteEntries == 256) {
                std::memcpy(row, indices, static_cast<size_t>(lw));
            } else {
                // Two pixels a byte, the even column in the low nibble.
                for (int x = 0; x < lw; ++x) {
                    uint8_t& b = row[x / 2];
                    // Each write keeps the other half of the byte: indices 3 and 10 side by side
                    // give 0xA3. With an odd width the high half of the last byte stays as it was.
                    b = (x % 2 == 0) ? static_cast<uint8_t>((b & 0xF0) | (indices[x] & 0xF))
                                     : static_cast<uint8_t>((b & 0x0F) | ((indices[x] & 0xF) << 4));
                }
            }
        }
        mSurface->Unlock(bits);
        return AttachPalette(quantised.mPalette, colours, format.mPaletteCaps);
    }

    const int bpp = format.mBitsPerPixel;
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        mSurface->Unlock(bits);
        Release();
        gLogStream << "Unknown pixel format (loadtex).\n";
        gLogStream.Flush();
        return false;
    }
    // The scale is what an 8-bit value is divided by to fit its channel: 200 with scale 8 and
    // shift 11 gives 25, stored as 0xC800. A scale of 0 yields 0 and avoids a division by zero.
    auto channel = [](int value, int scale, int shift) -> uint32_t {
        return scale > 0 ? static_cast<uint32_t>(value / scale) << shift : 0u;
    };
    for (int y = 0; y < lh; ++y) {
        uint8_t* row = bits + y * pitch;
        const uint8_t* p = pixels + static_cast<size_t>(y) * w * bytesPerPixel;
        for (int x = 0; x < lw; ++x, p += bytesPerPixel) {
            const uint8_t* q = p;
            uint32_t alpha = 0;
            // The leading byte is the alpha, used only if the surface has an alpha scale. Stepping
            // past it either way leaves q on blue, so both pixel sizes share the code below.
            if (bytesPerPixel == 4) {
                if (format.mAlphaScale != 0)
                    alpha = static_cast<uint32_t>(q[0] / format.mAlphaScale);
                ++q;
            }
            const uint32_t value = channel(q[2], format.mRedScale, format.mRedShift) |
                                   channel(q[1], format.mGreenScale, format.mGreenShift) |
                                   channel(q[0], format.mBlueScale, format.mBlueShift) | (alpha << format.mAlphaShift);
            switch (bpp) {
            case 8:
                row[x] = static_cast<uint8_t>(value);
                break;
            case 16: {
                const uint16_t v16 = static_cast<uint16_t>(value);
                std::memcpy(row + 2 * x, &v16, 2);
                break;
            }
            case 24:
                // Written byte by byte, lowest first, since no integer type is three bytes wide;
                // the 16-bit and 32-bit cases get the same order from the processor.
                row[3 * x] = static_cast<uint8_t>(value & 0xFF);
                row[3 * x + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
                row[3 * x + 2] = static_cast<uint8_t>((value >> 16) & 0xFF);
                break;
            default:
                std::memcpy(row + 4 * x, &value, 4);
                break;
            }
        }
    }
    mSurface->Unlock(bits);
    return true;
}
