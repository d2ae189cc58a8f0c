#include "common/renderer/SurfaceCache.h"

#include <cstring>

#include "common/renderer/Renderer.h"
#include "common/renderer/RendererError.h"
#include "common/renderer/Surface.h"

SurfaceCache::~SurfaceCache()
{
    for (MappingPair<String, Surface*>& entry : mEntries)
        delete entry.mValue;
    mEntries.RemoveAll();
}

Surface* SurfaceCache::Load(const PathName& path, bool inVideoMemory)
{
    const String key = path.GetBaseName();
    if (MappingPair<String, Surface*>* found = FindMapping(mEntries, key))
        return found->mValue;

    Surface* surface = new Surface();
    try {
        // The image keeps its own size and takes the back buffer's format.
        surface->Load(path, inVideoMemory ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY, &gRenderer.mBackBuffer.mDesc,
                      0, 1, 0, 0, 0, 0, false, false, 0, true);
    } catch (const RendererError&) {
        delete surface;
        return nullptr;
    }
    mEntries.PushBack(MappingPair<String, Surface*>{key, surface});
    return surface;
}

void SurfaceCache::Release(Surface* surface)
{
    if (surface == nullptr)
        return;
    mSavedKeys.erase(surface);
    // Keys are base names and surfaces record full paths, so a loaded
    // surface is never matched: it stays valid for all its users.
    for (auto it = mEntries.Begin(); !it.IsEnd(); ++it) {
        if (it->mKey == surface->mFileName) {
            delete it->mValue;
            mEntries.Remove(it);
            return;
        }
    }
}

bool SurfaceCache::RestoreAll()
{
    for (MappingPair<String, Surface*>& entry : mEntries) {
        Surface* surface = entry.mValue;
        const bool keyed = surface->mTransparent;
        const Color key = surface->mColorKey;
        const PathName path(surface->mFileName);
        surface->Load(path, DDSCAPS_SYSTEMMEMORY, &gRenderer.mBackBuffer.mDesc, 0, 1, 0, 0, 0, 0, false, false, 0,
                      true);
        // The new DirectDraw surface has no key yet: set the caller's again,
        // as the same pixel value when the format is the same, else as the
        // colour it was set from.
        if (keyed && surface->mSurface != nullptr && surface->GetSurfaceDesc()) {
            const auto saved = mSavedKeys.find(surface);
            if (saved != mSavedKeys.end() &&
                std::memcmp(&saved->second.mFormat, &surface->mDesc.ddpfPixelFormat, sizeof(DDPIXELFORMAT)) == 0)
                surface->SetTransparentValue(saved->second.mKey.dwColorSpaceLowValue);
            else
                surface->SetTransparentColor(static_cast<uint8_t>(key.Red()), static_cast<uint8_t>(key.Green()),
                                             static_cast<uint8_t>(key.Blue()), static_cast<uint8_t>(key.Alpha()));
        }
    }
    mSavedKeys.clear();
    return true;
}

void SurfaceCache::ReleaseAll()
{
    for (MappingPair<String, Surface*>& entry : mEntries) {
        Surface* surface = entry.mValue;
        DDCOLORKEY key{};
        if (surface->mTransparent && surface->mSurface3 != nullptr && surface->GetSurfaceDesc() &&
            SUCCEEDED(surface->mSurface3->GetColorKey(DDCKEY_SRCBLT, &key)))
            mSavedKeys[surface] = SavedKey{key, surface->mDesc.ddpfPixelFormat};
        surface->Release();
    }
}
