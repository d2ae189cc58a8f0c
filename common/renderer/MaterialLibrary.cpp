/*
 * Hands out shared materials by name and owns them until RemoveMaterial or its own destruction.
 * GetMaterial searches the list first and otherwise builds a material from a texture file, or
 * passes "color" names on to GetColorMaterial. Descriptions from materials files sit in a second
 * list and are consulted just once, when a textured material is built, so those files have to be
 * read before the materials they describe are requested. Deletion goes through DeleteMaterial,
 * which first clears the renderer's pointers to what is about to vanish.
 */
#include "common/renderer/MaterialLibrary.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "common/renderer/Material.h"
#include "common/renderer/MaterialFileReader.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/RendererError.h"
#include "common/renderer/SoftwareRasterizer.h"
#include "common/renderer/Texture.h"
#include "common/renderer/TextureManager.h"
#include "core/LogStream.h"

namespace {

using Entry = MappingPair<String, Material*>;

// Reads one decimal number from text up to the next '_' or the end, as
// atoi would (sign, then digits; anything else ends it), saturating.
int ReadColorPart(const char*& text)
{
    // Moves text past the separator, so successive calls read successive parts: "255_128_0" gives
    // 255, 128 and 0. Once the text is used up, each further call gives 0.
    long long value = 0;
    bool negative = false;
    const char* p = text;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    while (*p >= '0' && *p <= '9') {
        // Growth stops once INT_MAX is reached, so the long long cannot overflow however many
        // digits follow; the remaining digits are still consumed.
        if (value < INT_MAX)
            value = value * 10 + (*p - '0');
        ++p;
    }
    // Skips whatever follows the digits, so "12ab_7" gives 12 and then 7.
    while (*p != '\0' && *p != '_')
        ++p;
    if (*p == '_')
        ++p;
    text = p;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(negative ? -value : value);
}

// A texture about to be deleted must not stay selected for drawing.
void ForgetTexture(Texture* texture)
{
    if (texture == nullptr)
        return;
    if (gRenderer.mCurrentTexture == texture)
        gRenderer.mCurrentTexture = nullptr;
    // The rasterizer remembers a surface, not a texture, so surfaces are compared. The null test
    // stops a texture without a surface from matching a rasterizer that has none selected.
    if (gRenderer.mRasterizer != nullptr && texture->mSurface3 != nullptr &&
        gRenderer.mRasterizer->mTextureSurface == texture->mSurface3)
        gRenderer.mRasterizer->ClearTexture();
}

void DeleteMaterial(Material* material)
{
    if (material == nullptr)
        return;
    // An owned texture is deleted by the material's destructor, so it must be deselected
    // beforehand. A texture that is not owned lives on and may stay selected.
    if (material->mOwnsTexture)
        ForgetTexture(material->mTexture);
    if (gRenderer.mCurrentMaterial == material)
        gRenderer.mCurrentMaterial = nullptr;
    delete material;
}

} // namespace

MaterialLibrary::~MaterialLibrary()
{
    for (Entry& entry : mMaterials)
        DeleteMaterial(entry.mValue);
    mMaterials.RemoveAll();
    mSerialCounter = 0;
    mDescriptions.RemoveAll();
}

Material* MaterialLibrary::GetMaterial(const char* name, bool loadTexture)
{
    if (name == nullptr) {
        gLogStream << "MaterialLibrary::GetMaterial() - no name\n";
        gLogStream.Flush();
        return nullptr;
    }
    String key(name);
    key.ToLower();
    // A name already listed returns its material as it is, whatever loadTexture says; the flag
    // counts only on the first request.
    for (Entry& entry : mMaterials)
        if (entry.mKey == key)
            return entry.mValue;

    // "color255_128_0" becomes red 255, green 128, blue 0. GetColorMaterial then does its own
    // search, under the name it spells itself.
    if (std::strncmp(name, "color", 5) == 0) {
        const char* text = name + 5;
        const int red = ReadColorPart(text);
        const int green = ReadColorPart(text);
        const int blue = ReadColorPart(text);
        Color color;
        color.Set(red, green, blue, 255);
        return GetColorMaterial(color);
    }

    auto* material = new Material();
    // Has to come before the colours are set, since Create clears the record.
    material->Create();
    Texture* texture = nullptr;
    if (loadTexture && gRenderer.mTextureManager != nullptr) {
        try {
            texture = gRenderer.mTextureManager->GetTexture(PathName(key), false);
        } catch (const RendererError& error) {
            // A texture that fails to load is logged and the material is made without it, so the
            // caller still gets something to draw with.
            LogRendererError("MaterialLibrary::GetMaterial() failed during ", error);
            texture = nullptr;
        }
        if (texture != nullptr) {
            material->mTexture = texture;
            texture->mMaterial = material;
            // Either sign is enough: a mipmap count in the surface description or the mipmap
            // capability bit.
            material->mMipMapped = texture->mDesc.dwMipMapCount > 0 ||
                                   (texture->mDesc.ddsCaps.dwCaps & DDSCAPS_MIPMAP) != 0;
            TextureDescription description;
            // The key is already lower-case, so its base name matches the form DescriptionKey
            // gives; the comparison in FindTextureDescription is exact.
            String baseName = PathName(key).GetBaseName();
            if (FindTextureDescription(baseName, description)) {
                material->mLightColor.Set(description.mLightRed, description.mLightGreen, description.mLightBlue,
                                          255);
                material->mIllumination = description.mIllumination;
            }
        }
    }
    material->mName = key;
    material->SetDiffuse(255, 255, 255, 255);
    material->SetPower(40.0f);
    material->SetRampSize(8);
    // Handle 0 means no texture to Direct3D, so an untextured material shows its plain white
    // diffuse colour.
    material->SetTextureHandle(texture != nullptr ? texture->mHandle : 0);
    material->Update();
    // Listed even when the texture failed, so later requests for the name return this material and
    // do not try the load again.
    mMaterials.PushBack(Entry{key, material});
    return material;
}

Material* MaterialLibrary::GetColorMaterial(const Color& color)
{
    char text[48];
    // Alpha is left out of the name, so colours differing in alpha alone share one opaque
    // material.
    std::snprintf(text, sizeof(text), "Color%d_%d_%d", color.Red(), color.Green(), color.Blue());
    const String name(text);
    for (Entry& entry : mMaterials)
        if (entry.mKey == name)
            return entry.mValue;

    auto* material = new Material();
    material->Create();
    material->SetDiffuse(static_cast<uint8_t>(color.Red()), static_cast<uint8_t>(color.Green()),
                         static_cast<uint8_t>(color.Blue()), 255);
    String lower(name);
    lower.ToLower();
    material->mName = lower;
    material->Update();
    mMaterials.PushBack(Entry{name, material});

    // The software drawers always texture, so a flat colour needs a texture
    // of its colour; the library owns it with the material.
    if (!gRenderer.CurrentDeviceIsHardware() && gRenderer.mTextureManager != nullptr) {
        // A small scratch surface, filled with the flat colour and released once the texture has
        // been made from it.
        Surface source;
        if (source.Init(8, 8)) {
            RECT all{0, 0, 8, 8};
            source.Fill(&all, gRenderer.mBackBuffer.ColorToValue(static_cast<uint8_t>(color.Red()),
                                                                 static_cast<uint8_t>(color.Green()),
                                                                 static_cast<uint8_t>(color.Blue()), 255));
            auto* texture = new Texture();
            texture->mFileName = name;
            bool made = false;
            try {
                made = gRenderer.mTextureManager->CreateTextureFromSurface(texture, source);
            } catch (const RendererError& error) {
                LogRendererError("MaterialLibrary::GetColorMaterial() failed during ", error);
                made = false;
            }
            source.Release();
            // Ownership is settled here: on success the material takes the texture and deletes it
            // in its destructor, otherwise it is deleted at once and the material is returned
            // without one.
            if (made && texture->mSurface != nullptr) {
                material->mTexture = texture;
                material->mOwnsTexture = true;
                texture->mMaterial = material;
            } else {
                delete texture;
            }
        }
    }
    return material;
}

bool MaterialLibrary::RemoveMaterial(Material* material)
{
    if (material == nullptr)
        return false;
    // A material that is not in the list gives false and is not deleted. Others that hold the
    // pointer, such as mesh faces, must let go of it before this call.
    for (auto it = mMaterials.begin(); it != mMaterials.end(); ++it) {
        if (it->mValue != material)
            continue;
        // The iterator is not used after the removal; the rest works on the material pointer, and
        // the loop is left by the return.
        mMaterials.Remove(it);
        // The texture outlives the material: it must not point back to it.
        if (!material->mOwnsTexture && material->mTexture != nullptr && material->mTexture->mMaterial == material)
            material->mTexture->mMaterial = nullptr;
        DeleteMaterial(material);
        return true;
    }
    return false;
}

bool MaterialLibrary::FindTextureDescription(const char* name, TextureDescription& out) const
{
    if (name == nullptr)
        return false;
    // The first match wins, so when two descriptions share a key, the one read earlier applies.
    for (auto it = mDescriptions.begin(); it != mDescriptions.end(); ++it) {
        const char* key = it->mKey;
        if (key != nullptr && std::strcmp(key, name) == 0) {
            out = it->mValue;
            return true;
        }
    }
    return false;
}

void MaterialLibrary::ReadMaterialFile(const PathName& path)
{
    // The lambda captures this and is called while ReadFile runs. Without a texture manager, a
    // "textureformat" line leaves the format at -1.
    MaterialFileReader::ReadFile(
        path, [this](const String& name, const TextureDescription& description) { AddTextureDescription(name, description); },
        gRenderer.mTextureManager, gRenderer.CurrentDeviceIsHardware());
}

void MaterialLibrary::AddTextureDescription(const String& name, const TextureDescription& description)
{
    // Appends without looking for an equal key, so a repeated block does not replace the earlier
    // one.
    mDescriptions.PushBack(MappingPair<String, TextureDescription>{name, description});
}
