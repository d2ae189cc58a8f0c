// The texture manager: every texture of the program, keyed by the base name
// of its file (case kept), and the table of texture formats of the current
// device. It loads a texture on first request, shrinks all textures by a
// common factor until they fit into a hardware device's memory, unloads and
// reloads them around display and format changes, restores them after a
// surface loss and makes 1 x 1 textures for names that spell a colour
// ("Color_r_g_b" or "Colorr_g_b").
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/renderer/TextureFormat.h"
#include "core/DynamicArray.h"
#include "core/PathName.h"
#include "core/SinglyLinkedList.h"
#include "core/String.h"
#include "platform/win32/WinTypes.h"

class AnimatedTexture;
class Material;
class Renderer;
class Surface;
class Texture;
class TextureDescription;

class TextureManager
{
public:
    static constexpr int kMaxTextureFormats = 50;

    // Kinds of ChooseTextureFormat.
    static constexpr int kKindPalette4 = 0;
    static constexpr int kKindPalette8 = 1;
    static constexpr int kKind565 = 2;
    static constexpr int kKind555 = 3;
    static constexpr int kKind4444 = 4;
    static constexpr int kKind1555 = 5;

    explicit TextureManager(Renderer& renderer);
    virtual ~TextureManager();

    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // Empties the table and fills it from the renderer's device; the
    // preferred entry (the last palettised format, else the first) becomes
    // the current format. The device's formats beyond the table's 50 are
    // ignored. False (and the trace text) when the device refuses.
    bool EnumerateTextureFormats();
    // The first format of the kind becomes current and every texture is
    // loaded again in it; false when the device has no such format.
    bool ChooseTextureFormat(int kind);
    bool ChangeTextureFormats(int index);
    // Index of the first format with exactly these bit counts, or -1.
    int FindTextureFormat(bool palettized, int redBits, int greenBits, int blueBits, int alphaBits) const;

    // The texture of the name's base name, loaded on first request (always
    // a new one with alwaysNew). Null when it could not be made.
    Texture* GetTexture(const PathName& name, bool alwaysNew);
    // Loads every texture, halving their sizes until a hardware device holds
    // them all in video memory. Throws RendererError, also when even the
    // smallest sizes do not fit.
    bool LoadAllTextures();
    void ReleaseAllTextures();
    // Brings back a texture whose surface was lost and restored.
    bool ReloadTextureSurface(Texture* texture);

    // Loads the texture's image into texture memory; throws RendererError.
    void LoadTextureSurface(Texture* texture, bool* inVideoMemory, int reduction);
    // Copies a loaded system-memory surface into a new texture surface;
    // false when the device's blitter cannot copy it. Throws RendererError.
    bool CreateTextureFromSurface(Texture* texture, Surface& source);
    // Loads a texture's image (or its colour) into a system-memory surface;
    // a file that cannot be read shows as red.
    bool LoadSurface(Surface& surface, const PathName& name, int reduction);
    // Writes every texture's memory and the totals to the log.
    void DumpInfo();

    // The description a materials file gave the base name of `name`.
    bool FindTextureDescription(const String& name, TextureDescription& out) const;
    // Whether the current device draws textures / is a hardware device.
    bool DeviceHasTextures() const;
    bool DeviceIsHardware() const;

    // Textures in order of creation, keyed by base name (owned).
    SinglyLinkedList<MappingPair<String, Texture*>> mTextures;
    int mFormatCount = 0;
    TextureFormat mFormats[kMaxTextureFormats];
    int mCurrentFormatIndex = 0;
    DDSURFACEDESC* mCurrentFormat = nullptr;
    int mReduction = 1;
    // Every animated texture GetTexture made (not owned: they are in mTextures).
    DynamicArray<AnimatedTexture*> mAnimatedTextures;

private:
    bool TryLoadAllTextures(int reduction);
    bool LoadAnimatedTexture(AnimatedTexture* texture, Surface& source, int reduction);
    bool ReloadTexture(Texture* texture);
    // The table entry a texture without a format of its own goes into
    // instead of the current format when its image has see-through pixels,
    // or -1: for a Targa (read with its alpha) the first 4-4-4-4 format,
    // else the first 1-5-5-5, while the current format has no alpha. Not on
    // the software rasteriser, which copies texels as they are into the
    // display's layout.
    int AlphaFormatFor(const String& name) const;
    // Whether a Targa without a description of its own has its see-through
    // pixels keyed out: on the software rasteriser, which blends no alpha.
    bool KeysSeeThrough(const String& name) const;
    // The 1 x 1 image of a colour name into a system-memory surface.
    bool LoadColorSurface(Surface& surface, const String& name);
    // The material each loaded texture gets, owned here and kept across
    // passes and device changes.
    void MakeTextureMaterial(Texture* texture);
    // Logs once per name that a picture file could not be read.
    void ReportUnreadable(const PathName& name);
    static constexpr size_t kUnreadableLimit = 256;
    std::vector<std::string> mUnreadableLogged;

    Renderer& mRenderer;
    std::map<Texture*, Material*> mTextureMaterials;
};
