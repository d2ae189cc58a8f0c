/*
 * Turns a column of glyph cells into a stencil and draws text through two keyed blits. Init
 * measures the cells and reduces them to two pixel values, the key inside a glyph and the
 * background around it. A draw call fills a scratch surface with the text colour, blits the cells
 * over it so that only their background lands, and then blits the scratch to the target with the
 * background left out. Nothing is drawn until Init has succeeded. Fonts made by Share use the same
 * scratch surfaces, so each draw composes and blits within one call.
 */
#include "common/renderer/BitmapFont.h"

#include <algorithm>
#include <cstring>

#include "common/renderer/Font.h"
#include "common/renderer/FontManager.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"

namespace {

// Largest cell side accepted; the scratch surfaces are made from it.
constexpr int32_t kMaxCellSide = 4096;

// A COLORREF holds red in its lowest byte, then green, then blue: 0x00FF8000 gives red 0x00, green
// 0x80 and blue 0xFF.
BYTE Red(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
BYTE Green(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
BYTE Blue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// Builds the value lowest byte first, so the bytes 0x34 0x12 give 0x1234. Three-byte pixels work
// the same way without touching the next pixel. The count must be 1 to 4, which Init checks.
uint32_t ReadPixel(const uint8_t* row, int32_t x, int bytes)
{
    const uint8_t* p = row + static_cast<size_t>(x) * static_cast<size_t>(bytes);
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// Reverse of ReadPixel: stores only the low bytes of v, so the neighbouring pixel keeps its value.
void WritePixel(uint8_t* row, int32_t x, int bytes, uint32_t v)
{
    uint8_t* p = row + static_cast<size_t>(x) * static_cast<size_t>(bytes);
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Returns a new surface owned by the caller, or null when it cannot be created or described; the
// object is then already deleted.
Surface* MakePlainSurface(int32_t width, int32_t height)
{
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    Surface* surface = new Surface();
    if (FAILED(gRenderer.CreateSurface(&desc, *surface)) || !surface->GetSurfaceDesc()) {
        delete surface;
        return nullptr;
    }
    return surface;
}

} // namespace

// Runs when the last font holding the shared pointer goes. Deleting a null member does nothing, so
// a font whose Init failed halfway needs no special case.
BitmapFont::Surfaces::~Surfaces()
{
    delete copy;
    delete horizontal;
    delete vertical;
}

// An early return leaves mCopy null, which Init reports as failure, so a bad bitmap shows up there
// and not here.
BitmapFont::BitmapFont(Surface* bitmap) : mSurfaces(std::make_shared<Surfaces>())
{
    if (bitmap == nullptr || bitmap->mSurface == nullptr || !bitmap->GetSurfaceDesc() || bitmap->mWidth <= 0 ||
        bitmap->mHeight <= 0)
        return;
    mCopy = MakePlainSurface(bitmap->mWidth, bitmap->mHeight);
    if (mCopy == nullptr)
        return;
    if (!bitmap->BlitFastClip(mCopy, 0, 0, nullptr)) {
        delete mCopy;
        mCopy = nullptr;
        return;
    }
    // Ownership passes to mSurfaces only after the blit worked. The failure path above deletes the
    // surface itself, so recording it earlier would delete it twice.
    mSurfaces->copy = mCopy;
    mBitmapWidth = mCopy->mWidth;
    mBitmapHeight = mCopy->mHeight;
}

BitmapFont::~BitmapFont()
{
    // mSurfaces is released after this body, so the font is still whole while the manager is told.
    if (mManager != nullptr)
        mManager->FontDestroyed(this);
}

BitmapFont* BitmapFont::Share() const
{
    // Everything but the manager's slot, which stays with this font.
    auto* font = new BitmapFont(*this);
    // The copied shared pointer keeps the surfaces alive, but the copied manager must go, or the
    // destructor of the new font would report to it as well. The caller owns the result.
    font->mSlot = -1;
    font->mManager = nullptr;
    return font;
}

uint32_t BitmapFont::ToPixel(COLORREF color) const
{
    return mCopy != nullptr ? mCopy->ColorToValue(Red(color), Green(color), Blue(color), 0) : 0;
}

DWORD BitmapFont::BlitFlags() const
{
    // DDBLT_KEYSRC skips source pixels equal to the source surface's own colour key: the key pixel
    // in mCopy, the background pixel in the scratch surfaces.
    return DDBLT_WAIT | (mUseKey ? DDBLT_KEYSRC : 0);
}

// mReady is set as the very last step, so a failure at any point leaves a font that draws nothing.
// Slot and colours are stored even then.
bool BitmapFont::Init(int32_t cellWidth, int32_t cellHeight, int32_t first, int32_t last, COLORREF keyColor,
                      COLORREF backgroundColor, int32_t slot, bool useKey)
{
    mUseKey = useKey;
    mSlot = slot;
    mBackgroundColor = backgroundColor;
    mKeyColor = keyColor;
    if (mCopy == nullptr)
        return false;
    mSpacing = 0;
    mCellWidth = cellWidth;
    mCellHeight = cellHeight;
    mFirst = first;
    mLast = last;
    mReady = false;
    std::memset(mGlyphExtents, 0, sizeof(mGlyphExtents));
    mWidestGlyph = 0;
    if (cellWidth <= 0 || cellHeight <= 0 || cellWidth > kMaxCellSide || cellHeight > kMaxCellSide)
        return false;
    // The last character gets no cell: a range of 32 to 127 measures 95 cells, for 32 to 126, and
    // Extent answers 127 with a zeroed rectangle. A reversed range gives 0 cells, and a long one
    // is cut to the size of mGlyphExtents.
    const int32_t n = std::clamp(last - first, 0, kMaxGlyphs);

    mBackgroundPixel = ToPixel(backgroundColor);
    mKeyPixel = ToPixel(keyColor);

    void* bits = nullptr;
    DDSURFACEDESC desc;
    if (!mCopy->Lock(&bits, &desc) || bits == nullptr)
        return false;
    const int bytes = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount / 8);
    if (bytes < 1 || bytes > 4) {
        // A surface left locked could not be blitted from or locked again.
        mCopy->Unlock();
        return false;
    }
    auto* pixels = static_cast<uint8_t*>(bits);
    const int32_t columns = std::min(cellWidth, mBitmapWidth);
    for (int32_t i = 0; i < n; ++i) {
        const int64_t top = static_cast<int64_t>(i) * cellHeight;
        // A cell beyond the bitmap's end has no extent at all.
        if (top >= mBitmapHeight)
            break;
        const int32_t cellTop = static_cast<int32_t>(top);
        const int32_t cellBottom = std::min(cellTop + cellHeight, mBitmapHeight);
        int32_t left = -1;
        int32_t right = -1;
        // Columns form the outer loop, so the first hit fixes left and the latest one moves right:
        // hits in columns 3 to 7 end as 3 and 8, a width of 5. The height is not trimmed, which
        // keeps all glyphs on a common line.
        for (int32_t x = 0; x < columns; ++x) {
            for (int32_t y = cellTop; y < cellBottom; ++y) {
                // Rows are stepped by the pitch, which may be larger than the width times the
                // pixel size.
                uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * desc.lPitch;
                const uint32_t value = ReadPixel(row, x, bytes);
                if (value == mBackgroundPixel)
                    continue;
                if (left < 0)
                    left = x;
                right = x + 1;
                // A third colour counts toward the extent and is then erased, so it can widen a
                // glyph without ever being drawn.
                if (value != mKeyPixel)
                    WritePixel(row, x, bytes, mBackgroundPixel);
            }
        }
        // A blank cell, as a space would have, takes the full column width instead of 0.
        if (left < 0) {
            left = 0;
            right = columns;
        }
        mGlyphExtents[i] = RECT{left, cellTop, right, cellBottom};
        mWidestGlyph = std::max(mWidestGlyph, right - left);
    }
    if (!mCopy->Unlock())
        return false;
    // With the key pixel transparent, composing lays down the surroundings of a glyph and leaves
    // the text colour standing inside it.
    if (useKey && !mCopy->SetTransparentValue(mKeyPixel))
        return false;

    // Drops the surfaces of an earlier Init. The new ones belong to mSurfaces; the members only
    // point to them.
    delete mSurfaces->horizontal;
    delete mSurfaces->vertical;
    mHorizontalScratch = mSurfaces->horizontal = MakePlainSurface(kScratchWidth, cellHeight);
    mVerticalScratch = mSurfaces->vertical = MakePlainSurface(cellWidth, kScratchHeight);
    if (mHorizontalScratch == nullptr || mVerticalScratch == nullptr)
        return false;
    // mReady is still false here, so FillScratch uses the colour unaltered.
    if (!FillScratch(keyColor, kScratchWidth, kScratchHeight))
        return false;
    // The scratch surfaces use the opposite key: the background is dropped on the way to the
    // target and the text colour remains.
    if (useKey &&
        (!mHorizontalScratch->SetTransparentValue(mBackgroundPixel) ||
         !mVerticalScratch->SetTransparentValue(mBackgroundPixel)))
        return false;
    mReady = true;
    return true;
}

// A width or height of 0 leaves that surface alone, so a draw call fills just the one it uses. The
// result is true when at least one fill worked; with nothing to fill it is false, which ends the
// draw call.
bool BitmapFont::FillScratch(COLORREF color, int32_t width, int32_t height)
{
    if (mHorizontalScratch == nullptr || mVerticalScratch == nullptr)
        return false;
    uint32_t value = ToPixel(color);
    // Text in the scratch's transparent colour (black, as button label
    // shadows ask for) would vanish under the key: it is drawn one step off.
    if (mReady && mUseKey && value == mBackgroundPixel)
        value ^= 1u;
    bool filled = false;
    if (width > 0) {
        const RECT horizontal = {0, 0, std::min(width, kScratchWidth), mCellHeight};
        filled = mHorizontalScratch->Fill(&horizontal, value);
    }
    if (height > 0) {
        const RECT vertical = {0, 0, mCellWidth, std::min(height, kScratchHeight)};
        filled = mVerticalScratch->Fill(&vertical, value) || filled;
    }
    return filled;
}

const RECT* BitmapFont::Extent(char c) const
{
    // The cast keeps characters above 127 from turning negative where char is signed.
    const int32_t d = MapCharToGlyph(static_cast<unsigned char>(c));
    if (d < mFirst || d > mLast)
        return nullptr;
    // A range longer than 255 has characters inside it but beyond the array; they count as
    // missing.
    const int32_t index = d - mFirst;
    if (index < 0 || index >= kMaxGlyphs)
        return nullptr;
    return &mGlyphExtents[index];
}

int32_t BitmapFont::GetCharWidth(char c) const
{
    const RECT* e = Extent(c);
    if (e == nullptr)
        return 0;
    return e->right - e->left + mSpacing;
}

// The limit is tested before a character is added, so the sum can pass it by one advance.
int64_t BitmapFont::SumAdvances(const char* text, int32_t spacing, bool stopAtMissing, int64_t limit) const
{
    int64_t sum = 0;
    for (const char* p = text; *p != '\0' && sum < limit; ++p) {
        const RECT* e = Extent(*p);
        if (e == nullptr) {
            if (stopAtMissing)
                break;
            continue;
        }
        sum += (e->right - e->left) + spacing;
    }
    return sum;
}

int32_t BitmapFont::GetStringWidth(const char* text) const
{
    if (text == nullptr || *text == '\0')
        return 0;
    // Characters without an extent are skipped here, whereas DrawText ends at them. Widths 5 and 7
    // with spacing 1 give 6 + 8 = 14, less the trailing 1 makes 13.
    int64_t sum = SumAdvances(text, mSpacing, false, INT64_MAX);
    if (sum > 0)
        sum -= mSpacing;
    return static_cast<int32_t>(sum);
}

// Returns the advance, with 0 as the signal for DrawText to stop: no extent, no room or a failed
// blit.
int32_t BitmapFont::ComposeChar(char c, int32_t cursorX, int32_t cursorY, int32_t maxWidth, int32_t maxHeight)
{
    const RECT* e = Extent(c);
    if (e == nullptr)
        return 0;
    const int32_t w = e->right - e->left;
    const int32_t h = e->bottom - e->top;
    // A glyph is drawn whole or not at all; the sums are 64-bit so that a large cursor cannot
    // wrap.
    if (static_cast<int64_t>(cursorX) + w > maxWidth || static_cast<int64_t>(cursorY) + h > maxHeight)
        return 0;
    // A character without a measured glyph only advances by the spacing.
    if (w > 0 && h > 0) {
        RECT source = *e;
        RECT dest = {cursorX, cursorY, cursorX + w, cursorY + h};
        if (FAILED(mHorizontalScratch->mSurface->Blt(&dest, mCopy->mSurface, &source, BlitFlags(), nullptr)))
            return 0;
    }
    // The fill left the text colour in the gap, and without this step it would show as a bar
    // between the glyphs.
    if (mSpacing > 0) {
        const RECT gap = {cursorX + w, cursorY, cursorX + w + mSpacing, cursorY + mCellHeight};
        mHorizontalScratch->Fill(&gap, 0);
    }
    return w + mSpacing;
}

int32_t BitmapFont::DrawText(const char* text, int32_t x, int32_t y, int32_t maxWidth, int32_t maxHeight,
                             Surface* target, COLORREF color)
{
    if (text == nullptr || *text == '\0' || !mReady || target == nullptr || target->mSurface == nullptr)
        return 0;
    // Only the columns the glyphs can reach are filled: with a spacing
    // below 0 they reach less far.
    const int64_t reach = SumAdvances(text, std::max(mSpacing, 0), true, kScratchWidth);
    // A maxWidth of 0 or less leaves nothing to fill, so the call ends here.
    if (!FillScratch(color, static_cast<int32_t>(std::min<int64_t>({reach, maxWidth, kScratchWidth})), 0))
        return 0;
    int32_t cursorX = 0;
    int32_t total = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const int32_t advance = ComposeChar(*p, cursorX, 0, maxWidth, maxHeight);
        if (advance == 0)
            break;
        cursorX += advance;
        total += advance;
    }
    // The spacing after the last glyph is not part of the text, as in GetStringWidth: an advance
    // of 14 with spacing 1 draws 13 columns.
    if (total > 0)
        total -= mSpacing;
    const int32_t w = std::min({total, maxWidth, kScratchWidth});
    const int32_t h = std::min(mCellHeight, maxHeight);
    if (w <= 0 || h <= 0)
        return 0;
    RECT source = {0, 0, w, h};
    RECT dest = {x, y, x + w, y + h};
    const HRESULT hr = target->mSurface->Blt(&dest, mHorizontalScratch->mSurface, &source, BlitFlags(), nullptr);
    return SUCCEEDED(hr) ? w : 0;
}

void BitmapFont::ComposeCharVertical(char c, int32_t cursorX, int32_t cursorY, int32_t maxWidth, int32_t maxHeight)
{
    const RECT* e = Extent(c);
    if (e == nullptr)
        return;
    // The full cell width is copied rather than the measured extent, so a glyph keeps its
    // horizontal place within the column.
    const int32_t w = std::min(mCellWidth, mBitmapWidth);
    const int32_t h = e->bottom - e->top;
    if (static_cast<int64_t>(cursorX) + mCellWidth > maxWidth || static_cast<int64_t>(cursorY) + h > maxHeight)
        return;
    if (w <= 0 || h <= 0)
        return;
    RECT source = {0, e->top, w, e->bottom};
    RECT dest = {cursorX, cursorY, cursorX + w, cursorY + h};
    mVerticalScratch->mSurface->Blt(&dest, mCopy->mSurface, &source, BlitFlags(), nullptr);
}

int32_t BitmapFont::GetVerticalTextHeight(const char* text) const
{
    if (text == nullptr)
        return 0;
    // The extra row counts for the last character too: three characters of height 16 give 51.
    return static_cast<int32_t>(std::strlen(text)) * (mCellHeight + 1);
}

int32_t BitmapFont::DrawTextVertical(const char* text, int32_t x, int32_t y, int32_t maxWidth, int32_t maxHeight,
                                     Surface* target, COLORREF color, int32_t gap)
{
    if (text == nullptr || *text == '\0' || !mReady || target == nullptr || target->mSurface == nullptr)
        return 0;
    if (!FillScratch(color, 0, kScratchHeight))
        return 0;
    // With cells 16 high and a gap of 1 the cursor runs 0, 17, 34 and the height is 3 * 17 - 1 =
    // 50. Composing ends at row 480, but counting goes on and the height is cut afterwards.
    int64_t cursorY = 0;
    int64_t count = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (cursorY < kScratchHeight)
            ComposeCharVertical(*p, 0, static_cast<int32_t>(cursorY), maxWidth, maxHeight);
        cursorY += static_cast<int64_t>(mCellHeight) + gap;
        ++count;
    }
    int64_t h = count * (static_cast<int64_t>(mCellHeight) + gap) - gap;
    // A strongly negative gap can push the height below 0.
    if (h < 0)
        h = 0;
    const int32_t w = std::min(mCellWidth, maxWidth);
    h = std::min<int64_t>({h, maxHeight, kScratchHeight});
    if (w <= 0 || h <= 0)
        return 0;
    RECT source = {0, 0, w, static_cast<int32_t>(h)};
    RECT dest = {x, y, x + w, y + static_cast<int32_t>(h)};
    const HRESULT hr = target->mSurface->Blt(&dest, mVerticalScratch->mSurface, &source, BlitFlags(), nullptr);
    return SUCCEEDED(hr) ? static_cast<int32_t>(h) : 0;
}
