/*
 * Keeps the renderer's textures, filed in mTextures by the base name of their picture, and the
 * format they are made in. A full load runs through LoadTextureSurface: LoadSurface reads the
 * picture into system memory, CreateTextureFromSurface makes the device texture and copies the
 * picture across, and GetHandle then makes it drawable. The formats must be enumerated first,
 * since the loaders use mCurrentFormat and the table behind it. On hardware, LoadAllTextures
 * starts again at half the size until each texture lands in video memory. Texture objects outlive
 * their device resources, so pointers to them survive a format change.
 */
#include "common/renderer/TextureManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/renderer/AnimatedTexture.h"
#include "common/renderer/ImageStream.h"
#include "common/renderer/Material.h"
#include "common/renderer/MaterialFileReader.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/RendererError.h"
#include "common/renderer/RendererTrace.h"
#include "common/renderer/Surface.h"
#include "common/renderer/Texture.h"
#include "common/renderer/TextureDescription.h"
#include "core/LogStream.h"

namespace {

// The stand-in of a texture file that cannot be read: solid red.
constexpr const char* kUnreadableTexture = "Color_255_0_0";

// Names that spell a solid colour: "Color_r_g_b" or "Colorr_g_b".
bool IsColorName(const String& name)
{
    // Case counts and only the first five letters are compared: a name that begins this way is
    // taken as a colour, and no file is opened for it.
    const char* text = name;
    return text != nullptr && std::strncmp(text, "Color", 5) == 0;
}

void ParseColorName(const String& name, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    // The name must have passed IsColorName, which makes text[5] readable, if only as the
    // terminator. Numbers that are not found stay 0, and larger ones keep their low byte:
    // "Color_255_0_0" is pure red, while 300 becomes 44.
    const char* text = name;
    int r = 0, g = 0, b = 0;
    if (text[5] == '_')
        std::sscanf(text, "Color_%d_%d_%d", &r, &g, &b);
    else
        std::sscanf(text, "Color%d_%d_%d", &r, &g, &b);
    red = static_cast<uint8_t>(r & 0xFF);
    green = static_cast<uint8_t>(g & 0xFF);
    blue = static_cast<uint8_t>(b & 0xFF);
}

} // namespace

TextureManager::TextureManager(Renderer& renderer) : mAnimatedTextures(5), mRenderer(renderer) {}

TextureManager::~TextureManager()
{
    // An animated texture is listed here and in mTextures alike, so deletion goes through
    // mTextures alone. Materials are likewise deleted through their map and not through the
    // textures that point to them.
    mAnimatedTextures.Resize(0);
    for (MappingPair<String, Texture*>& entry : mTextures)
        delete entry.mValue;
    mTextures.RemoveAll();
    for (auto& [texture, material] : mTextureMaterials)
        delete material;
    mTextureMaterials.clear();
}

// ---- texture formats -------------------------------------------------------------------

bool TextureManager::EnumerateTextureFormats()
{
    mFormatCount = 0;
    IDirect3DDevice2* device = mRenderer.mDevice;
    // Preset to an error, so that a missing device takes the same way out as a failed enumeration.
    HRESULT hr = DDERR_INVALIDOBJECT;
    TextureFormatEnumContext context{mFormats, &mFormatCount, kMaxTextureFormats, -1};
    if (device != nullptr)
        hr = device->EnumTextureFormats(Renderer::TextureFormatEnumCallback, &context);
    if (FAILED(hr)) {
        mRenderer.mLastResult = hr;
        RendererTrace("Enumeration of texture formats failed.", hr);
        return false;
    }
    // A device without any format leaves no current format.
    mCurrentFormatIndex = context.preferred;
    // This points into mFormats and holds no copy, so the pointer and mCurrentFormatIndex have to
    // change together, as they do here and in ChangeTextureFormats.
    mCurrentFormat = context.preferred >= 0 ? &mFormats[context.preferred].mDesc : nullptr;
    return true;
}

// Takes the first entry of the format table that fits the kind and switches to it. The answer is
// that of the switch: if reloading the textures fails, later entries that fit are not tried. An
// unknown kind, or one the device does not offer, gives false and changes nothing.
bool TextureManager::ChooseTextureFormat(int kind)
{
    for (int i = 0; i < mFormatCount; ++i) {
        const TextureFormat& f = mFormats[i];
        bool match = false;
        switch (kind) {
        case kKindPalette4:
            match = f.mPalettized && f.mIndexBits == 4;
            break;
        case kKindPalette8:
            match = f.mPalettized && f.mIndexBits == 8;
            break;
        case kKind565:
            match = !f.mPalettized && f.mRedBits == 5 && f.mGreenBits == 6 && f.mBlueBits == 5;
            break;
        // Alpha bits are not looked at here, so an entry with 5, 5, 5 and one alpha bit also fits
        // if it comes first in the table.
        case kKind555:
            match = !f.mPalettized && f.mRedBits == 5 && f.mGreenBits == 5 && f.mBlueBits == 5;
            break;
        case kKind4444:
            match = !f.mPalettized && f.mRedBits == 4 && f.mGreenBits == 4 && f.mBlueBits == 4 && f.mAlphaBits == 4;
            break;
        case kKind1555:
            match = !f.mPalettized && f.mRedBits == 5 && f.mGreenBits == 5 && f.mBlueBits == 5 && f.mAlphaBits == 1;
            break;
        default:
            return false;
        }
        if (match)
            return ChangeTextureFormats(i);
    }
    return false;
}

bool TextureManager::ChangeTextureFormats(int index)
{
    if (index < 0 || index >= mFormatCount)
        return false;
    // The renderer is marked not ready before the first texture goes, and ready again only once
    // all are reloaded. After a failed reload it therefore stays not ready, with the textures
    // released. An index outside the table was turned away above, before anything changed.
    mRenderer.mReady = false;
    ReleaseAllTextures();
    mCurrentFormatIndex = index;
    mCurrentFormat = &mFormats[index].mDesc;
    try {
        LoadAllTextures();
    } catch (const RendererError& error) {
        LogRendererError("TextureManager::ChangeTextureFormats() failed during ", error);
        ReleaseAllTextures();
        return false;
    }
    mRenderer.mReady = true;
    return true;
}

// Finds the first entry whose five properties all match exactly; -1 means the device offers none.
int TextureManager::FindTextureFormat(bool palettized, int redBits, int greenBits, int blueBits, int alphaBits) const
{
    for (int i = 0; i < mFormatCount; ++i) {
        const TextureFormat& f = mFormats[i];
        if (f.mPalettized == palettized && f.mRedBits == redBits && f.mGreenBits == greenBits &&
            f.mBlueBits == blueBits && f.mAlphaBits == alphaBits)
            return i;
    }
    return -1;
}

// ---- device facts and descriptions --------------------------------------------------

bool TextureManager::DeviceHasTextures() const
{
    return mRenderer.mCurrentDevice != nullptr && mRenderer.mCurrentDevice->mHasTextures;
}

bool TextureManager::DeviceIsHardware() const
{
    return mRenderer.mCurrentDevice != nullptr && mRenderer.mCurrentDevice->mIsHardware;
}

bool TextureManager::FindTextureDescription(const String& name, TextureDescription& out) const
{
    // Without a library a texture counts as undescribed, and out keeps what the caller put in it.
    if (mRenderer.mMaterialLibrary == nullptr)
        return false;
    return mRenderer.mMaterialLibrary->FindTextureDescription(MaterialFileReader::DescriptionKey(name), out);
}

// ---- loading ---------------------------------------------------------------------------

bool TextureManager::LoadAllTextures()
{
    // Past this every texture is at its smallest size: halving further
    // changes nothing, so the textures do not fit at all.
    constexpr int kLastReduction = ImageStream::kMaxImageSide * 2;
    // Tries reductions 1, 2, 4 and so on until a pass succeeds. Giving up throws inside this try
    // block, so that case and a failed load share the handler below: it logs, releases the
    // textures and throws again with the same result code. The function therefore returns true or
    // throws, but does not return false.
    try {
        int reduction = 1;
        while (!TryLoadAllTextures(reduction)) {
            if (reduction >= kLastReduction) {
                gLogStream << "TextureManager::LoadAllTextures() : the textures do not fit into texture memory at "
                              "any size\n";
                gLogStream.Flush();
                THROW_RENDERER_ERROR("TryLoadAllTextures()", DDERR_OUTOFVIDEOMEMORY);
            }
            reduction *= 2;
        }
    } catch (const RendererError& error) {
        LogRendererError("TextureManager::LoadAllTextures() failed during ", error);
        for (MappingPair<String, Texture*>& entry : mTextures)
            entry.mValue->Release();
        THROW_RENDERER_ERROR("LoadAllTextures()", error.mResult);
    }
    return true;
}

bool TextureManager::TryLoadAllTextures(int reduction)
{
    // A device without textures keeps every texture as an unloaded object:
    // materials still point to them.
    if (!DeviceHasTextures()) {
        ReleaseAllTextures();
        return true;
    }
    for (MappingPair<String, Texture*>& entry : mTextures) {
        Texture* texture = entry.mValue;
        bool inVideoMemory = false;
        LoadTextureSurface(texture, &inVideoMemory, reduction);
        // One texture outside video memory fails the whole pass. Those already loaded are released
        // too, because they hold memory at the larger size and the next pass has to load them all
        // at the same reduction.
        if (!inVideoMemory && DeviceIsHardware()) {
            ReleaseAllTextures();
            return false;
        }
        // The handle comes after the load, which released the old one, and before the material,
        // which is given the new one.
        texture->GetHandle();
        MakeTextureMaterial(texture);
    }
    return true;
}

void TextureManager::MakeTextureMaterial(Texture* texture)
{
    // The map creates a null entry for a texture it has not seen, and the reference lets the new
    // material be stored in place. Later loads find that material again and only set it up afresh,
    // so pointers to it stay good.
    Material*& material = mTextureMaterials[texture];
    if (material == nullptr)
        material = new Material();
    material->Create();
    material->SetDiffuse(25, 25, 25, 255);
    material->SetPower(40.0f);
    material->SetTextureHandle(texture->mHandle);
    material->SetRampSize(256);
    material->Update();
    texture->mMaterial = material;
}

// Frees what the textures hold on the device but leaves the objects in mTextures with their file
// names, which is all that a later load needs.
void TextureManager::ReleaseAllTextures()
{
    for (MappingPair<String, Texture*>& entry : mTextures)
        entry.mValue->Release();
}

// Loads one texture from its file name, replacing whatever it held. The caller still has to fetch
// the handle, and on hardware should first look at inVideoMemory, which may be null if the answer
// is not wanted.
void TextureManager::LoadTextureSurface(Texture* texture, bool* inVideoMemory, int reduction)
{
    if (inVideoMemory != nullptr)
        *inVideoMemory = false;
    unsigned total = 0, before = 0, after = 0;
    mRenderer.GetAvailableTextureMemory(&total, &before, 0);
    texture->Release();

    TextureDescription description;
    const bool animated = FindTextureDescription(texture->mFileName, description) && description.mAnimated;
    Surface source;
    try {
        LoadSurface(source, texture->mFileName, reduction);
        // LoadSurface reports true even for an unreadable picture, so the surface itself is what
        // gets tested.
        if (source.mSurface == nullptr)
            THROW_RENDERER_ERROR("LoadSurface()", 0);
        texture->mFileName = source.mFileName;

        // A texture made before its description was read is a plain one.
        AnimatedTexture* animation = animated ? dynamic_cast<AnimatedTexture*>(texture) : nullptr;
        bool made = false;
        if (animation != nullptr) {
            made = LoadAnimatedTexture(animation, source, reduction);
        } else {
            made = CreateTextureFromSurface(texture, source);
            source.Release();
        }
        if (!made)
            THROW_RENDERER_ERROR("CreateTextureFromSurface()", 0);

        // The finished texture is asked where it lies, because CreateTextureFromSurface may have
        // settled for system memory after asking for video memory.
        DDSURFACEDESC desc{};
        const HRESULT hr = mRenderer.GetSurfaceDesc(&desc, *texture);
        if (FAILED(hr))
            THROW_RENDERER_ERROR("GetSurfaceDesc()", hr);
        if (inVideoMemory != nullptr)
            *inVideoMemory = (desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0;
    } catch (const RendererError& error) {
        // A failure at any step leaves the texture empty, not half made; callers get the original
        // result code under this function's name.
        source.Release();
        texture->Release();
        THROW_RENDERER_ERROR("TextureManager::LoadTextureSurface()", error.mResult);
    }
    mRenderer.GetAvailableTextureMemory(&total, &after, 0);
    // The unsigned difference is stored as signed, so a load that ends with more memory free
    // counts as negative: 1000 before and 1200 after give -200.
    texture->mTextureMemory = static_cast<int32_t>(before - after);
}

bool TextureManager::LoadColorSurface(Surface& surface, const String& name)
{
    uint8_t red = 0, green = 0, blue = 0;
    ParseColorName(name, red, green, blue);
    // A solid colour is a picture of one pixel, stored blue first: "Color_10_20_30" becomes the
    // bytes 30, 20, 10.
    const uint8_t pixel[3] = {blue, green, red};
    surface.LoadFromPixels(pixel, 3, 1, 1, mCurrentFormat, DDSCAPS_SYSTEMMEMORY, 1, 0, 0, 0, 0, false, false);
    surface.GetSurfaceDesc();
    return true;
}

// Picks a format with alpha for a Targa picture when the current format has none, and returns its
// index or -1 to stay with the current one. Four bits of alpha are preferred to a single bit: with
// 5-6-5 current, "tree.tga" gets the 4-4-4-4 entry, failing that 5-5-5-1, failing that -1. The
// software rasteriser gets no such format.
int TextureManager::AlphaFormatFor(const String& name) const
{
    if (mRenderer.mSoftwareRasterizer || mCurrentFormat == nullptr)
        return -1;
    if (mCurrentFormatIndex >= 0 && mCurrentFormatIndex < mFormatCount &&
        mFormats[mCurrentFormatIndex].mAlphaBits > 0)
        return -1;
    String extension = PathName(name).GetExtension();
    extension.ToLower();
    if (!(extension == "tga"))
        return -1;
    const int format = FindTextureFormat(false, 4, 4, 4, 4);
    return format >= 0 ? format : FindTextureFormat(false, 5, 5, 5, 1);
}

bool TextureManager::KeysSeeThrough(const String& name) const
{
    // Takes the place of AlphaFormatFor under the software rasteriser, where that function gives
    // -1: Targa pictures are loaded with mKeySeeThrough set instead.
    if (!mRenderer.mSoftwareRasterizer)
        return false;
    String extension = PathName(name).GetExtension();
    extension.ToLower();
    return extension == "tga";
}

void TextureManager::ReportUnreadable(const PathName& name)
{
    // The converted-image cache files are looked for on the chance that
    // they exist.
    String extension = name.GetExtension();
    extension.ToLower();
    if (extension == "cvb")
        return;
    // Names are compared in lower case, so one picture asked for in two spellings is reported
    // once. The detour through unsigned char is needed because tolower is undefined for negative
    // values.
    std::string key(static_cast<const char*>(name) != nullptr ? static_cast<const char*>(name) : "");
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The limit bounds both the list and the log: once it is reached, further names are neither
    // kept nor reported.
    if (std::find(mUnreadableLogged.begin(), mUnreadableLogged.end(), key) != mUnreadableLogged.end() ||
        mUnreadableLogged.size() >= kUnreadableLimit)
        return;
    mUnreadableLogged.push_back(key);
    gLogStream << "TextureManager: cannot read the picture " << static_cast<const char*>(name)
               << ": it shows red\n";
    gLogStream.Flush();
}

bool TextureManager::LoadSurface(Surface& surface, const PathName& requested, int reduction)
{
    PathName name(requested);
    surface.mFileName = name;
    if (IsColorName(name))
        return LoadColorSurface(surface, name);

    const DDSURFACEDESC* desc = mCurrentFormat;
    int mipLevels = 0;
    TextureDescription description;
    const bool described = FindTextureDescription(name, description);
    // A format named by the description wins; the alpha format is looked for only when none is
    // named.
    if (!described || description.mTextureFormat < 0) {
        const int alphaFormat = AlphaFormatFor(name);
        if (alphaFormat >= 0)
            surface.mAlphaFormat = &mFormats[alphaFormat].mDesc;
    }
    surface.mKeySeeThrough = !described && KeysSeeThrough(name);
    if (described) {
        // The software rasteriser draws texels only in the display's layout.
        if (description.mTextureFormat >= 0 && description.mTextureFormat < mFormatCount &&
            !mRenderer.mSoftwareRasterizer)
            desc = &mFormats[description.mTextureFormat].mDesc;
        mipLevels = description.mMipMapCount;
        // The key is known before loading, so shrinking keeps keyed pixels
        // apart from the colours around them.
        if (description.mColorKeyOn || description.mTransparent) {
            surface.mTransparent = true;
            // The key colour is packed as opaque alpha, red, green, blue: 255, 0, 255 gives
            // 0xFFFF00FF. A stated colour key goes before the black that plain transparency uses.
            surface.mColorKey = description.mColorKeyOn
                                    ? Color(0xFF000000u | (uint32_t(description.mKeyRed) << 16) |
                                            (uint32_t(description.mKeyGreen) << 8) | description.mKeyBlue)
                                    : Color(0xFF000000u);
        }
    }
    // Without a current device the limits stay zero and neither the power-of-two nor the square
    // rule is asked for.
    DWORD minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0, textureCaps = 0;
    if (mRenderer.mCurrentDevice != nullptr) {
        const D3DDEVICEDESC& device = mRenderer.mCurrentDevice->mDesc;
        minWidth = device.dwMinTextureWidth;
        maxWidth = device.dwMaxTextureWidth;
        minHeight = device.dwMinTextureHeight;
        maxHeight = device.dwMaxTextureHeight;
        textureCaps = device.dpcTriCaps.dwTextureCaps;
    }
    const bool loaded =
        surface.Load(name, DDSCAPS_SYSTEMMEMORY, desc, 1, reduction, static_cast<int>(minWidth),
                     static_cast<int>(maxWidth), static_cast<int>(minHeight), static_cast<int>(maxHeight),
                     (textureCaps & D3DPTEXTURECAPS_POW2) != 0, (textureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0,
                     mipLevels, true);
    // Both settings are meant for this one load. The alpha format points into mFormats, so it is
    // not left behind in the surface.
    surface.mAlphaFormat = nullptr;
    surface.mKeySeeThrough = false;
    if (!loaded) {
        // A texture that cannot be read shows as red.
        ReportUnreadable(name);
        surface.mTransparent = false;
        surface.mFileName = kUnreadableTexture;
        return LoadColorSurface(surface, surface.mFileName);
    }
    if (described) {
        // The flag set earlier served the load. It is cleared, and the key is now put on the
        // finished surface, again with the colour key ahead of black.
        surface.mTransparent = false;
        if (description.mColorKeyOn)
            surface.SetTransparentColor(description.mKeyRed, description.mKeyGreen, description.mKeyBlue, 255);
        else if (description.mTransparent)
            surface.SetTransparentColor(0, 0, 0, 255);
    }
    return true;
}

// Makes the device texture in the shape of a loaded source surface and copies the picture into it.
// Colour key and palette are attached before the copy. False means the blitter could not do the
// copy; other failures throw and may leave the texture partly made, which LoadTextureSurface
// cleans up. The two interface pointers start as null so that the handler releases just what was
// obtained.
bool TextureManager::CreateTextureFromSurface(Texture* texture, Surface& source)
{
    IDirect3DTexture2* sourceTexture = nullptr;
    IDirectDrawPalette* palette = nullptr;
    bool result = true;
    try {
        if (source.mSurface == nullptr)
            THROW_RENDERER_ERROR("QueryInterface()", DDERR_INVALIDOBJECT);
        HRESULT hr = source.mSurface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&sourceTexture));
        if (FAILED(hr) || sourceTexture == nullptr) {
            sourceTexture = nullptr;
            THROW_RENDERER_ERROR("QueryInterface()", hr);
        }
        DDSURFACEDESC desc{};
        hr = mRenderer.GetSurfaceDesc(&desc, source);
        if (FAILED(hr))
            THROW_RENDERER_ERROR("renderer.GetSurfaceDesc()", hr);

        // Size and pixel format are carried over from the source; the flags and capabilities are
        // written anew, as the source is a system memory surface and the texture is not meant to
        // be one on hardware.
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_ALLOCONLOAD;
        if (DeviceIsHardware())
            desc.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
        TextureDescription description;
        // Mip levels need both a description that asks for them and a source that was loaded with
        // them; otherwise the count is zeroed and the texture has a single level.
        if (FindTextureDescription(texture->mFileName, description) && description.mMipMapCount > 0 &&
            desc.dwMipMapCount > 0) {
            desc.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
            desc.dwFlags |= DDSD_MIPMAPCOUNT;
        } else {
            desc.dwMipMapCount = 0;
        }
        hr = mRenderer.CreateSurface(&desc, *texture);
        if (hr == DDERR_OUTOFVIDEOMEMORY && (desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY)) {
            // A full card: the texture lands in system memory, which tells
            // the fitting pass to make every texture smaller.
            desc.ddsCaps.dwCaps &= ~DDSCAPS_VIDEOMEMORY;
            hr = mRenderer.CreateSurface(&desc, *texture);
        }
        if (FAILED(hr))
            THROW_RENDERER_ERROR("renderer.CreateSurface()", hr);

        if (source.mTransparent) {
            // The key is read back from the source surface and not from the description, so the
            // texture gets exactly what the source carries.
            DDCOLORKEY key{};
            hr = source.mSurface3 != nullptr ? source.mSurface3->GetColorKey(DDCKEY_SRCBLT, &key)
                                             : DDERR_INVALIDOBJECT;
            if (SUCCEEDED(hr))
                hr = texture->mSurface3->SetColorKey(DDCKEY_SRCBLT, &key);
            if (FAILED(hr))
                THROW_RENDERER_ERROR("renderer.CreateSurface()", hr);
            texture->mTransparent = true;
        }

        // An indexed texture needs a palette of its own before the copy. It starts out all black,
        // with 256 entries for 8-bit indices; a 4-bit palette uses only the first 16 of the array.
        if (desc.ddpfPixelFormat.dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4)) {
            PALETTEENTRY empty[256] = {};
            const DWORD caps = (desc.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8)
                                   ? (DDPCAPS_8BIT | DDPCAPS_ALLOW256)
                                   : DDPCAPS_4BIT;
            hr = mRenderer.mDirectDraw != nullptr ? mRenderer.mDirectDraw->CreatePalette(caps, empty, &palette, nullptr)
                                                  : DDERR_INVALIDOBJECT;
            if (FAILED(hr) || palette == nullptr) {
                palette = nullptr;
                THROW_RENDERER_ERROR("mDirectDraw->CreatePalette()", hr);
            }
            hr = texture->mSurface->SetPalette(palette);
            if (FAILED(hr))
                THROW_RENDERER_ERROR("Surface->SetPalette()", hr);
            // The texture holds the palette now; the copy below fills it.
            palette->Release();
            // Cleared because the handler below would otherwise release the same reference a
            // second time if a later step throws.
            palette = nullptr;
        }

        hr = texture->mSurface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture->mTexture));
        if (FAILED(hr) || texture->mTexture == nullptr) {
            texture->mTexture = nullptr;
            THROW_RENDERER_ERROR("QueryInterface()", hr);
        }
        result = texture->Load(sourceTexture);
    } catch (const RendererError& error) {
        LogRendererError("TextureManager::CreateTextureFromSurface() failed during ", error);
        if (sourceTexture != nullptr)
            sourceTexture->Release();
        if (palette != nullptr)
            palette->Release();
        THROW_RENDERER_ERROR("TextureManager::CreateTextureFromSurface()", error.mResult);
    }
    // Reached only when nothing threw, so the source interface is released here once; the handler
    // does it on the other path.
    texture->mTransparent = source.mTransparent;
    texture->mHasAlpha = source.mHasAlpha;
    sourceTexture->Release();
    texture->GetSurfaceDesc();
    return result;
}

// Builds the texture from its own picture, which becomes frame 0, then loads the other frames by
// name. An unreadable frame comes back from LoadSurface as red and is added like the rest.
bool TextureManager::LoadAnimatedTexture(AnimatedTexture* texture, Surface& source, int reduction)
{
    const bool result = CreateTextureFromSurface(texture, source);
    if (!result)
        return false;
    TextureDescription description;
    FindTextureDescription(texture->mFileName, description);
    texture->SetFrameTime(description.mFrameTime);
    // Any number other than ping-pong means loop, so an odd value in a description still gives a
    // valid mode.
    texture->mMode = description.mAnimationMode == AnimatedTexture::kModePingPong ? AnimatedTexture::kModePingPong
                                                                                  : AnimatedTexture::kModeLoop;
    texture->AddFrame(&source);

    const PathName own(texture->mFileName);
    for (const String& frameName : description.mFrameNames) {
        // A name from a data file is taken as a plain file name in the
        // folder of the texture's own image.
        PathName path(PathName(frameName).GetFileName());
        path.SetDirectory(own.GetDirectory());
        path.SetDrive(own.GetDrive());
        Surface* frame = new Surface();
        LoadSurface(*frame, path, reduction);
        if (texture->AddFrame(frame))
            texture->Load(texture->mFrames.mData[texture->mFrames.mCount - 1]);
    }
    // The texture shows the frame the animation starts on.
    texture->mCurrentFrame = 0;
    texture->mTime = 0.0f;
    texture->mForward = true;
    // Each added frame was copied into the texture, which now shows the last one, so frame 0 is
    // copied back. With a single frame there is nothing to undo.
    if (texture->FrameCount() > 1)
        texture->Load(texture->mFrames.mData[0]);
    return result;
}

// Hands out the texture filed under the base name, loading it on first use. Folder and extension
// do not count, so "a/wall.tga" and "b/wall.bmp" share one texture. With alwaysNew the search is
// skipped and a further entry is added under the same key. The manager keeps ownership; null means
// that a new texture failed to load.
Texture* TextureManager::GetTexture(const PathName& name, bool alwaysNew)
{
    const String key = name.GetBaseName();
    if (!alwaysNew) {
        if (MappingPair<String, Texture*>* found = FindMapping(mTextures, key)) {
            // A file of this base name that could not be read (the battle
            // preloads ".CVB" names that may not exist) must not hide the
            // file asked for now: it is read afresh into the same texture.
            Texture* cached = found->mValue;
            if (cached == nullptr || cached->mFileName != kUnreadableTexture)
                return cached;
            cached->mFileName = name;
            try {
                if (DeviceHasTextures()) {
                    bool inVideoMemory = false;
                    LoadTextureSurface(cached, &inVideoMemory, mReduction);
                    if (inVideoMemory || !DeviceIsHardware())
                        cached->GetHandle();
                    else
                        cached->Release();
                }
            } catch (const RendererError& error) {
                LogRendererError("TextureManager::GetTexture() failed during ", error);
            }
            return cached;
        }
    }
    // Declared outside the try block so that the handler can delete a texture whose load failed;
    // deleting null does nothing.
    Texture* texture = nullptr;
    AnimatedTexture* animation = nullptr;
    try {
        TextureDescription description;
        if (FindTextureDescription(name, description) && description.mAnimated) {
            animation = new AnimatedTexture();
            texture = animation;
        } else {
            texture = new Texture();
        }
        texture->mFileName = name;
        if (DeviceHasTextures()) {
            bool inVideoMemory = false;
            LoadTextureSurface(texture, &inVideoMemory, mReduction);
            // On hardware a texture that missed video memory is emptied but still filed and
            // returned, so a caller may hold a texture without a handle until a later load
            // succeeds.
            if (inVideoMemory || !DeviceIsHardware())
                texture->GetHandle();
            else
                texture->Release();
        }
    } catch (const RendererError& error) {
        LogRendererError("TextureManager::GetTexture() failed during ", error);
        delete texture;
        return nullptr;
    }
    // Both lists are filled only after the load went through, so a texture deleted by the handler
    // above is in neither.
    if (animation != nullptr)
        mAnimatedTextures.At(mAnimatedTextures.mCount) = animation;
    mTextures.PushBack(MappingPair<String, Texture*>{key, texture});
    return texture;
}

bool TextureManager::ReloadTextureSurface(Texture* texture)
{
    if (texture == nullptr)
        return false;
    Surface loaded;
    if (IsColorName(texture->mFileName)) {
        LoadColorSurface(loaded, texture->mFileName);
    } else {
        TextureDescription description;
        const bool described = FindTextureDescription(texture->mFileName, description);
        // The short way reads in the current format and knows nothing of frames, alpha formats or
        // see-through Targa pixels. A texture that involves one of these is rebuilt in full, which
        // gives it a new handle.
        if ((described && (description.mTextureFormat != -1 || description.mAnimated)) ||
            AlphaFormatFor(texture->mFileName) >= 0 || (!described && KeysSeeThrough(texture->mFileName)))
            return ReloadTexture(texture);
        DWORD minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0, textureCaps = 0;
        if (mRenderer.mCurrentDevice != nullptr) {
            const D3DDEVICEDESC& device = mRenderer.mCurrentDevice->mDesc;
            minWidth = device.dwMinTextureWidth;
            maxWidth = device.dwMaxTextureWidth;
            minHeight = device.dwMinTextureHeight;
            maxHeight = device.dwMaxTextureHeight;
            textureCaps = device.dpcTriCaps.dwTextureCaps;
        }
        // The same reduction as in GetTexture is used, because the blit below does not scale.
        if (!loaded.Load(texture->mFileName, DDSCAPS_SYSTEMMEMORY, mCurrentFormat, 1, mReduction,
                         static_cast<int>(minWidth), static_cast<int>(maxWidth), static_cast<int>(minHeight),
                         static_cast<int>(maxHeight), (textureCaps & D3DPTEXTURECAPS_POW2) != 0,
                         (textureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0, described ? description.mMipMapCount : 0,
                         true))
            return false;
    }
    if (!loaded.BlitNoScaleNoClip(texture, 0, 0)) {
        RendererTrace("Could not load a source texture into a destination texture.", mRenderer.mLastResult);
        return false;
    }
    return true;
}

// Empties the texture and loads it again from its file. The pointer must not be null, which the
// caller has checked. True means that no error occurred, not that the texture can be drawn:
// without a device, or when it misses video memory on hardware, it is left empty and the answer is
// still true.
bool TextureManager::ReloadTexture(Texture* texture)
{
    texture->Release();
    if (mRenderer.mDevice == nullptr || !DeviceHasTextures())
        return true;
    try {
        bool inVideoMemory = false;
        LoadTextureSurface(texture, &inVideoMemory, mReduction);
        if (!inVideoMemory && DeviceIsHardware()) {
            texture->Release();
            return true;
        }
        texture->GetHandle();
    } catch (const RendererError& error) {
        LogRendererError("TextureManager::GetTexture() failed during ", error);
        return false;
    }
    return true;
}

void TextureManager::DumpInfo()
{
    gLogStream << "\n";
    gLogStream.Flush();
    gLogStream << "DumpInfo() report: \n";
    gLogStream.Flush();
    // This adds up the change in free memory noted at each load. The used figure below is total
    // less free, which also covers whatever else occupies texture memory, so the two need not
    // agree.
    int64_t sum = 0;
    for (MappingPair<String, Texture*>& entry : mTextures) {
        gLogStream << "     " << entry.mKey << " : " << entry.mValue->mTextureMemory << "\n";
        gLogStream.Flush();
        sum += entry.mValue->mTextureMemory;
    }
    unsigned total = 0, free = 0;
    mRenderer.GetAvailableTextureMemory(&total, &free, 0);
    gLogStream << "     Total texture memory     : " << total << "\n";
    gLogStream.Flush();
    gLogStream << "     Free texture memory      : " << free << "\n";
    gLogStream.Flush();
    gLogStream << "     Used texture memory      : " << (total - free) << "\n";
    gLogStream.Flush();
    gLogStream << "     Sum of texture sizes     : " << sum << "\n";
    gLogStream.Flush();
    gLogStream << "     Total number of textures : " << mTextures.mCount << "\n";
    gLogStream.Flush();
    gLogStream << "\n";
    gLogStream.Flush();
}
