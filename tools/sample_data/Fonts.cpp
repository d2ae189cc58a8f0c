// The bitmap fonts of the font manager's table, drawn from the platform's
// GDI faces.
#include <algorithm>
#include <cstring>

#include "common/renderer/Font.h"
#include "common/renderer/FontManager.h"
#include "platform/win32/Fonts.h"
#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TextMask.h"

namespace sampledata {
namespace {

struct FontLook
{
    const char* fileName;
    const char* face;
    int weight;
};

// The face each font file of the font manager's table is drawn from.
constexpr FontLook kFontLooks[] = {
    {"default.bmp", "Arial", FW_NORMAL},    {"ocrb10.bmp", "Courier New", FW_NORMAL},
    {"ocrb12.bmp", "Courier New", FW_NORMAL}, {"ocrb16.bmp", "Courier New", FW_NORMAL},
    {"ocrb18.bmp", "Courier New", FW_NORMAL}, {"ocra16.bmp", "Courier New", FW_BOLD},
    {"ocra18.bmp", "Courier New", FW_BOLD},   {"impact12.bmp", "Arial Narrow", FW_BOLD},
    {"impact14.bmp", "Arial Narrow", FW_BOLD}, {"impact16.bmp", "Arial Narrow", FW_BOLD},
    {"impact18.bmp", "Arial Narrow", FW_BOLD}, {"impact24.bmp", "Arial Narrow", FW_BOLD},
};

// The font measures a glyph from every pixel that is not black but keeps
// only the marker colour as ink: a row of this colour gives a cell without
// ink (the space) its width, which would otherwise be the whole cell.
constexpr Rgb kWidthMark{64, 64, 64};

// One column of cells, cell i holding the glyph of slot first + i in the
// font manager's marker colour on black; the glyphs sit at the cell's
// left edge, so the font measures their widths from the ink.
Canvas DrawFontBitmap(const FontTableEntry& row, const FontLook& look)
{
    const int cells = std::max(row.mLast - row.mFirst, 0);
    Canvas canvas(row.mCellWidth, row.mCellHeight * cells, kBlack);
    const Rgb marker{static_cast<uint8_t>(FontManager::kKeyColor & 0xFF),
                     static_cast<uint8_t>((FontManager::kKeyColor >> 8) & 0xFF),
                     static_cast<uint8_t>((FontManager::kKeyColor >> 16) & 0xFF)};
    const int pixelHeight = std::max(row.mCellHeight - 2, 6);
    for (int i = 0; i < cells; ++i) {
        const unsigned char code = Font::GlyphSourceChar(row.mFirst + i);
        const char text[2] = {static_cast<char>(code), '\0'};
        const TextMask glyph(text, look.face, pixelHeight, look.weight);
        if (glyph.Empty())
            continue;
        const int top = i * row.mCellHeight;
        bool inked = false;
        for (int y = 0; y < std::min(glyph.Height(), row.mCellHeight); ++y)
            for (int x = 0; x < std::min(glyph.Width(), row.mCellWidth); ++x)
                if (glyph.Ink(x, y)) {
                    canvas.Set(x, top + y, marker);
                    inked = true;
                }
        // The face's own advance, less the spacing the font adds.
        if (!inked)
            canvas.FillRect(0, top, std::clamp(glyph.Width() - row.mSpacing, 1, row.mCellWidth), top + 1, kWidthMark);
    }
    return canvas;
}

} // namespace

bool WriteFonts(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "text" / "font";
    bool ok = true;
    for (const FontLook& look : kFontLooks) {
        for (int slot = 0; slot < FontManager::kSlotCount; ++slot) {
            const FontTableEntry& row = FontManager::kFontTable[slot];
            if (std::strcmp(row.mFileName, look.fileName) != 0)
                continue;
            ok &= WriteBmp(folder / look.fileName, DrawFontBitmap(row, look));
            break;
        }
    }
    return ok;
}

} // namespace sampledata
