// A bitmap font: a picture holding one column of fixed-size cells, one per
// character of a range, with the glyphs drawn in a marker colour on black.
// The extent of every glyph is measured once; a string is drawn in any
// colour by composing its glyphs into a scratch surface filled with that
// colour and blitting the result to the target with a colour key.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win32/WinTypes.h"

class FontManager;
class Surface;

class BitmapFont
{
public:
    static constexpr int kMaxGlyphs = 255;
    static constexpr int kScratchWidth = 640;
    static constexpr int kScratchHeight = 480;

    // Makes a private system-memory copy of the font bitmap (which may be
    // null or without a DirectDraw surface: the font then never gets ready).
    explicit BitmapFont(Surface* bitmap);
    // Releases the font's slot with the manager that made it, if any.
    ~BitmapFont();

    BitmapFont& operator=(const BitmapFont&) = delete;

    // A new font drawing from this one's picture copy and scratch surfaces
    // (kept alive while either font lives), with its measurements and
    // spacing copied; slot and manager are left unset. Init must not be
    // called on either font afterwards.
    BitmapFont* Share() const;

    bool Init(int32_t cellWidth, int32_t cellHeight, int32_t first, int32_t last, COLORREF keyColor,
              COLORREF backgroundColor, int32_t slot, bool useKey);

    // Advance of one character (glyph width plus spacing); 0 outside the range.
    int32_t GetCharWidth(char c) const;
    int32_t GetHeight() const { return mCellHeight; }
    // Sum of the advances less one spacing; 0 for a null or empty text.
    int32_t GetStringWidth(const char* text) const;
    // Draws into the target at (x, y), no wider and higher than the maxima;
    // stops at the first character that does not fit or is outside the
    // font. Returns the width drawn (0: nothing). A null text draws nothing.
    int32_t DrawText(const char* text, int32_t x, int32_t y, int32_t maxWidth, int32_t maxHeight, Surface* target,
                     COLORREF color);
    // length x (cell height + 1); 0 for a null text.
    int32_t GetVerticalTextHeight(const char* text) const;
    // Draws the characters one below the other, gap rows apart. Returns the
    // height drawn (0: nothing).
    int32_t DrawTextVertical(const char* text, int32_t x, int32_t y, int32_t maxWidth, int32_t maxHeight,
                             Surface* target, COLORREF color, int32_t gap);

    int32_t mSlot = -1;
    bool mReady = false;
    COLORREF mKeyColor = 0xFFFFFF;
    COLORREF mBackgroundColor = 0;
    bool mUseKey = true;
    Surface* mCopy = nullptr;
    Surface* mHorizontalScratch = nullptr;
    Surface* mVerticalScratch = nullptr;
    RECT mGlyphExtents[kMaxGlyphs] = {};
    int32_t mCellWidth = 0;
    int32_t mCellHeight = 0;
    int32_t mFirst = 0;
    int32_t mLast = 0;
    int32_t mWidestGlyph = 0;
    int32_t mSpacing = 0;
    // The manager whose slot this font holds (set by FontManager::Get).
    FontManager* mManager = nullptr;

private:
    // Only Share copies a font.
    BitmapFont(const BitmapFont&) = default;

    // The picture copy and scratch surfaces, owned together by every font
    // sharing them; the raw pointers above point into it.
    struct Surfaces
    {
        Surfaces() = default;
        Surfaces(const Surfaces&) = delete;
        Surfaces& operator=(const Surfaces&) = delete;
        ~Surfaces();
        Surface* copy = nullptr;
        Surface* horizontal = nullptr;
        Surface* vertical = nullptr;
    };

    // The scratch surfaces in the text colour: the horizontal one over its
    // first width columns, the vertical one over its first height rows.
    bool FillScratch(COLORREF color, int32_t width, int32_t height);
    int32_t ComposeChar(char c, int32_t cursorX, int32_t cursorY, int32_t maxWidth, int32_t maxHeight);
    void ComposeCharVertical(char c, int32_t cursorX, int32_t cursorY, int32_t maxWidth, int32_t maxHeight);
    // The extent of a character, or null when it has none in this font.
    const RECT* Extent(char c) const;
    // Glyph width plus spacing, summed over the text until the sum reaches
    // limit; a character the font lacks adds nothing, or ends the sum when
    // stopAtMissing.
    int64_t SumAdvances(const char* text, int32_t spacing, bool stopAtMissing, int64_t limit) const;
    DWORD BlitFlags() const;
    uint32_t ToPixel(COLORREF color) const;

    uint32_t mBackgroundPixel = 0;
    uint32_t mKeyPixel = 0;
    // Size of the copied bitmap: nothing outside it is ever read.
    int32_t mBitmapWidth = 0;
    int32_t mBitmapHeight = 0;
    std::shared_ptr<Surfaces> mSurfaces;
};
