// The bitmap-surface cache: every surface loaded from a bitmap file for
// two-dimensional drawing (interface images, panels, cursors, font bitmaps),
// read once and shared by all who ask for the same base name. The renderer
// owns it and forwards LoadBitmapSurface and ReleaseBitmapSurface to it.
#pragma once

#include <map>

#include "core/PathName.h"
#include "platform/ddraw/DDraw.h"
#include "core/SinglyLinkedList.h"
#include "core/String.h"

class Surface;

class SurfaceCache
{
public:
    SurfaceCache() = default;
    ~SurfaceCache();

    SurfaceCache(const SurfaceCache&) = delete;
    SurfaceCache& operator=(const SurfaceCache&) = delete;

    // The surface of the path's base name (case kept), loaded in the back
    // buffer's pixel format on first request. A file that cannot be read
    // still gives a surface, one without a DirectDraw interface.
    Surface* Load(const PathName& path, bool inVideoMemory);
    // Deletes the entry whose key equals the surface's recorded file name.
    void Release(Surface* surface);
    // Loads every entry again (in system memory) and puts back the colour
    // keys callers had set; always true.
    bool RestoreAll();
    // Gives up the DirectDraw side of every entry; the entries stay.
    void ReleaseAll();

    SinglyLinkedList<MappingPair<String, Surface*>> mEntries;

private:
    // A surface's source colour key as it was when ReleaseAll gave the
    // surface up, with the pixel format it was a value of.
    struct SavedKey
    {
        DDCOLORKEY mKey;
        DDPIXELFORMAT mFormat;
    };
    std::map<Surface*, SavedKey> mSavedKeys;
};
