// The table of the game's bitmap fonts: 17 slots, each a font bitmap of the
// font folder with its cell size and character range. Each slot's bitmap is
// loaded once, when its first font is made, and handed back when its last
// font is destroyed; every Get makes a new BitmapFont owned by the caller,
// sharing the slot's prepared picture and scratch surfaces with the slot's
// other fonts.
#pragma once

#include <cstdint>
#include <set>

#include "core/String.h"

class BitmapFont;
class Surface;

struct FontSlot
{
    int32_t mCount = 0;
    Surface* mSurface = nullptr;
    // The slot's prepared font that each Get shares; made with the bitmap
    // and deleted with it.
    BitmapFont* mFace = nullptr;
};

struct FontTableEntry
{
    const char* mFileName;
    int32_t mCellWidth;
    int32_t mCellHeight;
    int32_t mFirst;
    int32_t mLast;
    int32_t mSpacing;
};

class FontManager
{
public:
    static constexpr int kSlotCount = 17;
    static constexpr uint32_t kKeyColor = 0x8000FF;
    static const FontTableEntry kFontTable[kSlotCount];

    FontManager();
    // Logs every slot still in use and hands every cached bitmap back. Fonts
    // still alive stay usable and no longer report to this manager.
    virtual ~FontManager();

    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    BitmapFont* Get(int32_t slot);
    void Release(int32_t slot);
    void ReleaseAll();
    // First slot whose file name matches ignoring case; -1 when none.
    int32_t FindFont(const char* fileName) const;

    bool mInitialized = true;
    FontSlot mSlots[kSlotCount];
    String mFontFolder;

private:
    friend class BitmapFont;
    // A font made by Get is being destroyed: its slot is released.
    void FontDestroyed(BitmapFont* font);

    std::set<BitmapFont*> mLiveFonts;
};
