// A bitmap font built at run time from an installed TrueType face: every
// character code is drawn once into a small system-memory glyph surface, and
// text is drawn by blitting those glyphs. The renderer keeps a list of them
// by name; the "Default" one draws the debug overlay and the text panel.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "platform/win32/WinTypes.h"

class Surface;

// The glyph slot that both font kinds look a character up in: codes below
// 128 are themselves; the accented letters and a few signs of the Windows
// character set go to the code page 437 positions 128 to 168; 223 and 156
// fall back to 's' and 'o'; every other code from 128 up is a space.
unsigned char MapCharToGlyph(unsigned char c);

class Font
{
public:
    static constexpr int kGlyphCount = 255;

    explicit Font(const char* faceName);
    ~Font();

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Renders the 255 glyphs at the point size in the text colour on the
    // background colour (COLORREFs); a transparent font keys out the
    // background. False only when no device context can be had.
    bool Create(int32_t pointSize, COLORREF textColor, COLORREF backgroundColor, bool transparent);

    // Widths go through MapCharToGlyph; the height takes the code as is.
    int32_t GetCharWidth(char c) const;
    int32_t GetCharHeight(char c) const;
    int32_t GetStringWidth(const char* text) const;

    // Each returns the width drawn.
    int32_t DrawChar(char c, Surface* target, int32_t x, int32_t y);
    int32_t DrawString(const char* text, int32_t x, int32_t y, Surface* target);

    // The character drawn into glyph slot i: the one that MapCharToGlyph
    // sends there (slot 130 holds 233, e-acute), else code i itself.
    static unsigned char GlyphSourceChar(int slot);

    String mFaceName;
    bool mBuilt = false;
    COLORREF mTextColor = 0;
    COLORREF mBackgroundColor = 0;
    bool mTransparent = false;
    Surface* mGlyphs[kGlyphCount] = {};

private:
    void DeleteGlyphs();
};
