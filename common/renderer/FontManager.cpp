/*
 * Hands out reference-counted bitmap fonts from a fixed table of slots. The first Get on a slot
 * loads its bitmap and prepares a face; each Get then shares that face into a new font, records it
 * in mLiveFonts and raises the count. A dying font comes back through FontDestroyed, which
 * releases its slot, and the last release frees the bitmap and face. Fonts hold a back pointer to
 * the manager, so the destructor has to cut those links.
 */
#include "common/renderer/FontManager.h"

#include "common/renderer/BitmapFont.h"
#include "common/renderer/Renderer.h"
#include "core/LogStream.h"
#include "core/PathName.h"

namespace {

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// The row number is the slot number callers pass to Get. Slots 12 to 16 repeat slot 0, so a search
// for default.bmp returns 0.
const FontTableEntry FontManager::kFontTable[FontManager::kSlotCount] = {
    {"default.bmp", 11, 11, 32, 168, 1},  {"ocrb10.bmp", 11, 11, 32, 168, 1},   {"ocrb12.bmp", 12, 13, 32, 168, 1},
    {"ocrb16.bmp", 14, 17, 32, 168, 1},   {"ocrb18.bmp", 18, 19, 32, 168, 1},   {"ocra16.bmp", 17, 17, 32, 168, 1},
    {"ocra18.bmp", 16, 19, 32, 168, 1},   {"impact12.bmp", 12, 13, 32, 168, 1}, {"impact14.bmp", 14, 15, 32, 168, 1},
    {"impact16.bmp", 16, 17, 32, 168, 1}, {"impact18.bmp", 20, 19, 32, 168, 1}, {"impact24.bmp", 23, 25, 32, 168, 1},
    {"default.bmp", 11, 11, 32, 168, 1},  {"default.bmp", 11, 11, 32, 168, 1},  {"default.bmp", 11, 11, 32, 168, 1},
    {"default.bmp", 11, 11, 32, 168, 1},  {"default.bmp", 11, 11, 32, 168, 1},
};

FontManager::FontManager() = default;

FontManager::~FontManager()
{
    if (mInitialized) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (mSlots[slot].mCount == 0)
                continue;
            gLogStream << "FONTMANAGER: Reference count of " << mSlots[slot].mCount << " for font "
                       << kFontTable[slot].mFileName << "\n";
            gLogStream.Flush();
            // Forcing the count to 1 makes the single Release reach zero and free the slot,
            // however many fonts were outstanding. This must run while mInitialized is still true,
            // or Release returns at once.
            mSlots[slot].mCount = 1;
            Release(slot);
        }
        mInitialized = false;
    }
    // Surviving fonts must not call back into a destroyed manager.
    for (BitmapFont* font : mLiveFonts)
        font->mManager = nullptr;
    for (FontSlot& entry : mSlots) {
        delete entry.mFace;
        entry.mFace = nullptr;
    }
}

BitmapFont* FontManager::Get(int32_t slot)
{
    if (!mInitialized)
        return nullptr;
    if (slot < 0 || slot >= kSlotCount) {
        gLogStream << "FONTMANAGER: Get failed; font #" << slot << " out of range." << "\n";
        gLogStream.Flush();
        return nullptr;
    }
    FontSlot& entry = mSlots[slot];
    const FontTableEntry& row = kFontTable[slot];
    // A count of zero means nothing is cached. The face itself is neither counted nor tracked in
    // mLiveFonts.
    if (entry.mCount == 0) {
        PathName path;
        path.SetDirectory(mFontFolder);
        path.SetFileName(row.mFileName);
        entry.mSurface = gRenderer.LoadBitmapSurface(path, 0);
        delete entry.mFace;
        entry.mFace = new BitmapFont(entry.mSurface);
        entry.mFace->Init(row.mCellWidth, row.mCellHeight, row.mFirst, row.mLast, kKeyColor, 0, slot, true);
        entry.mFace->mSpacing = row.mSpacing;
    }
    BitmapFont* font = entry.mFace->Share();
    // FontDestroyed reads the slot from the font to know which count to lower.
    font->mSlot = slot;
    font->mManager = this;
    mLiveFonts.insert(font);
    ++entry.mCount;
    return font;
}

void FontManager::Release(int32_t slot)
{
    if (!mInitialized)
        return;
    if (slot < 0 || slot >= kSlotCount) {
        gLogStream << "FONTMANAGER: Release failed; font #" << slot << " out of range." << "\n";
        gLogStream.Flush();
        return;
    }
    FontSlot& entry = mSlots[slot];
    --entry.mCount;
    if (entry.mCount == 0) {
        if (entry.mSurface != nullptr)
            gRenderer.ReleaseBitmapSurface(entry.mSurface);
        entry.mSurface = nullptr;
        delete entry.mFace;
        entry.mFace = nullptr;
    }
    // Releasing an unused slot goes from 0 to -1, skips the freeing branch and is put back to 0.
    if (entry.mCount < 0)
        entry.mCount = 0;
}

void FontManager::ReleaseAll()
{
    for (FontSlot& entry : mSlots) {
        // Counts drop to zero even with fonts alive. When such a font dies later and the slot has
        // not been fetched again, the clamp in Release absorbs its call.
        entry.mCount = 0;
        if (entry.mSurface != nullptr)
            gRenderer.ReleaseBitmapSurface(entry.mSurface);
        entry.mSurface = nullptr;
        delete entry.mFace;
        entry.mFace = nullptr;
    }
}

int32_t FontManager::FindFont(const char* fileName) const
{
    if (fileName == nullptr)
        return -1;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const char* a = kFontTable[slot].mFileName;
        const char* b = fileName;
        while (*a != '\0' && *b != '\0' && AsciiLower(*a) == AsciiLower(*b)) {
            ++a;
            ++b;
        }
        // Both names must end together, so "default" does not match "default.bmp".
        if (*a == '\0' && *b == '\0')
            return slot;
    }
    return -1;
}

void FontManager::FontDestroyed(BitmapFont* font)
{
    mLiveFonts.erase(font);
    font->mManager = nullptr;
    if (font->mSlot != -1)
        Release(font->mSlot);
}
