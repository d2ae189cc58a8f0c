/*
 * Builds a set of glyph surfaces with GDI and draws text by blitting them. Create measures each
 * slot's character, renders it into a bitmap, copies the pixels out and loads them into a Surface
 * that the font owns. Drawing and width lookups turn a character into a slot through one shared
 * pair of tables, whose reverse half told Create what to draw there. Slots left null count as zero
 * width, so text before a successful Create draws nothing.
 */
#include "common/renderer/Font.h"

#include <cstring>
#include <memory>

#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "platform/win32/Fonts.h"

namespace {

// Windows-1252 codes from 128 up and their glyph slots.
struct GlyphMapping
{
    unsigned char code;
    unsigned char slot;
};

constexpr GlyphMapping kHighMappings[] = {
    {131, 159}, {161, 158}, {162, 155}, {163, 156}, {165, 157}, {170, 166}, {186, 167}, {191, 168},
    {196, 142}, {197, 143}, {198, 146}, {199, 128}, {201, 144}, {209, 165}, {214, 153}, {220, 154},
    {224, 133}, {225, 160}, {226, 131}, {228, 132}, {229, 134}, {230, 145}, {231, 135}, {232, 138},
    {233, 130}, {234, 136}, {235, 137}, {236, 141}, {237, 161}, {238, 140}, {239, 139}, {241, 164},
    {242, 149}, {243, 162}, {244, 147}, {246, 148}, {249, 151}, {250, 163}, {251, 150}, {252, 129},
    {255, 152}, {223, 's'}, {156, 'o'},
};

struct GlyphTables
{
    unsigned char map[256];
    unsigned char source[256];
    GlyphTables()
    {
        // Defaults come first and the listed codes then overwrite them. For 228 the pair becomes
        // map[228] = 132 and source[132] = 228, so the glyph built in slot 132 is the one that
        // looking up 228 finds.
        for (int c = 0; c < 256; ++c) {
            map[c] = static_cast<unsigned char>(c < 128 ? c : ' ');
            source[c] = static_cast<unsigned char>(c);
        }
        for (const GlyphMapping& m : kHighMappings) {
            map[m.code] = m.slot;
            // Slots below 128 keep their own character ('s', 'o').
            if (m.slot >= 128)
                source[m.slot] = m.code;
        }
    }
};

const GlyphTables& Tables()
{
    // Built on the first lookup, which also serves callers running during static initialisation.
    static const GlyphTables tables;
    return tables;
}

} // namespace

unsigned char MapCharToGlyph(unsigned char c)
{
    return Tables().map[c];
}

unsigned char Font::GlyphSourceChar(int slot)
{
    if (slot < 0 || slot > 255)
        return 0;
    return Tables().source[slot];
}

Font::Font(const char* faceName) : mFaceName(faceName) {}

Font::~Font()
{
    DeleteGlyphs();
}

void Font::DeleteGlyphs()
{
    for (Surface*& glyph : mGlyphs) {
        delete glyph;
        // Nulled so that a rebuild which skips a slot does not leave a dangling pointer there.
        glyph = nullptr;
    }
}

bool Font::Create(int32_t pointSize, COLORREF textColor, COLORREF backgroundColor, bool transparent)
{
    HDC dc = gRenderer.mBackBuffer.CreateCompatibleDC();
    if (dc == nullptr)
        return false;
    // A second Create replaces the glyphs instead of losing the first set.
    DeleteGlyphs();
    mTextColor = textColor;
    mBackgroundColor = backgroundColor;
    mTransparent = transparent;
    SetBkColor(dc, backgroundColor);
    SetTextColor(dc, textColor);

    LOGFONTA request;
    std::memset(&request, 0, sizeof(request));
    // A negative height asks for character height rather than cell height, in pixels: 12 points at
    // 96 dpi gives -16.
    request.lfHeight = -MulDiv(pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
    request.lfWeight = FW_MEDIUM;
    // The cleared structure and the one-short copy keep a long face name terminated. An empty name
    // leaves the choice of face to GDI.
    if (mFaceName.Length() > 0)
        std::strncpy(request.lfFaceName, mFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectA(&request);
    HGDIOBJ previousFont = SelectObject(dc, font);

    for (int i = 0; i < kGlyphCount; ++i) {
        char text[2] = {static_cast<char>(GlyphSourceChar(i)), '\0'};
        if (i == 0)
            text[0] = '\0';
        RECT rect = {0, 0, 0, 0};
        DrawTextA(dc, text, -1, &rect, DT_CALCRECT | DT_SINGLELINE);
        const int w = rect.right - rect.left;
        const int h = rect.bottom - rect.top;
        // A character without extent gets no surface; its slot stays null.
        if (w <= 0 || h <= 0)
            continue;
        // Rounds the width up to a multiple of 4, so 5 becomes 8. At three bytes per pixel a row
        // is then 24 bytes, already DWORD aligned, and the buffer needs no row padding.
        const int p = (w + 3) & ~3;

        BITMAPINFO info;
        std::memset(&info, 0, sizeof(info));
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = p;
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        info.bmiHeader.biSizeImage = static_cast<DWORD>(h * p * 3);
        void* sectionBits = nullptr;
        // The section is selected only to set the format: CreateCompatibleBitmap follows the
        // bitmap held by a memory context, and a new one holds a monochrome bitmap.
        HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
        HGDIOBJ keptBitmap = SelectObject(dc, section);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, p, h);
        SelectObject(dc, bitmap);
        DrawTextA(dc, text, -1, &rect, DT_SINGLELINE);
        // GetDIBits requires that the bitmap is not selected into a context, and neither bitmap
        // could be deleted while selected.
        SelectObject(dc, keptBitmap);

        const size_t bytes = static_cast<size_t>(h) * static_cast<size_t>(p) * 3;
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[bytes]());
        // A negative height makes GDI return the rows top-down; the positive one above described a
        // bottom-up section.
        info.bmiHeader.biHeight = -h;
        GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), pixels.get(), &info, DIB_RGB_COLORS);
        DeleteObject(bitmap);
        DeleteObject(section);

        Surface* glyph = new Surface();
        glyph->LoadFromPixels(pixels.get(), 3, p, h, &gRenderer.mBackBuffer.mDesc, DDSCAPS_SYSTEMMEMORY, 1, 0, 0, 0,
                              0, false, false);
        if (transparent)
            glyph->SetTransparentColor(GetRValue(backgroundColor), GetGValue(backgroundColor),
                                       GetBValue(backgroundColor), 255);
        // The surface was loaded at the padded width p. Storing the measured size keeps the
        // padding columns out of the advance and the destination rectangle.
        glyph->mWidth = w;
        glyph->mHeight = h;
        mGlyphs[i] = glyph;
    }

    // The font must leave the context before it can be deleted.
    SelectObject(dc, previousFont);
    DeleteObject(font);
    DeleteDC(dc);
    mBuilt = true;
    return true;
}

int32_t Font::GetCharWidth(char c) const
{
    // Mapped slots end at 168, so the modulo changes nothing and merely bounds the index.
    const Surface* glyph = mGlyphs[MapCharToGlyph(static_cast<unsigned char>(c)) % kGlyphCount];
    return glyph != nullptr ? glyph->mWidth : 0;
}

int32_t Font::GetCharHeight(char c) const
{
    const unsigned char code = static_cast<unsigned char>(c);
    // The array has 255 slots, so code 255 is the one value refused.
    if (code >= kGlyphCount)
        return 0;
    const Surface* glyph = mGlyphs[code];
    return glyph != nullptr ? glyph->mHeight : 0;
}

int32_t Font::GetStringWidth(const char* text) const
{
    int32_t width = 0;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p)
        width += GetCharWidth(*p);
    return width;
}

int32_t Font::DrawChar(char c, Surface* target, int32_t x, int32_t y)
{
    Surface* glyph = mGlyphs[MapCharToGlyph(static_cast<unsigned char>(c)) % kGlyphCount];
    if (glyph == nullptr)
        return 0;
    const RECT rect = {x, y, x + glyph->mWidth, y + glyph->mHeight};
    glyph->BlitToRect(target, &rect, 0);
    return glyph->mWidth;
}

int32_t Font::DrawString(const char* text, int32_t x, int32_t y, Surface* target)
{
    if (text == nullptr || *text == '\0')
        return 0;
    int32_t total = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const int32_t w = DrawChar(*p, target, x, y);
        x += w;
        total += w;
    }
    return total;
}
