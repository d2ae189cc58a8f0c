/*
 * Draws GDI-style text into memory bitmaps with FreeType, behind Win32 handles. A handle is the
 * address of a heap object registered in gObjects, and the functions that take one hold gMutex and
 * look it up there before using the object. A device context holds one font and one bitmap;
 * SelectObject swaps them, and DeleteObject refuses those still selected. CreateFontIndirectA
 * picks a font file and sizes its face, then DrawTextA and TextOutA load glyphs one at a time and
 * write pixels into the selected bitmap. Callers read the result through the pointer from
 * CreateDIBSection or through GetDIBits. A new context starts with a faceless font and a 1x1
 * bitmap, so a real font and bitmap must be selected before any text appears.
 */
#include "platform/win32/Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/win32/DebugOutput.h"

namespace {

// ---- objects ---------------------------------------------------------------------

enum class Kind
{
    DC,
    Font,
    Bitmap
};

struct GdiDC;

// Pixels kept as DIB rows: 24 or 32 bits, blue-green-red order, each row
// padded to 4 bytes, bottom-up unless topDown.
struct GdiBitmap : HBITMAP__
{
    int width = 0;
    int height = 0;
    int bits = 32;
    bool topDown = true;
    // Bytes from one row to the next, padding included. The pixel order in a row does not depend
    // on topDown; only the order of the rows does.
    size_t stride = 0;
    std::unique_ptr<uint8_t[]> storage;
    // The context now drawing into this bitmap, null when free. A single pointer is enough because
    // SelectObject refuses a bitmap that another context holds.
    GdiDC* selectedInto = nullptr;
    GdiDC* stockOf = nullptr; // the context whose default bitmap this is

    // y counts from the top of the picture whatever the storage order: in a bottom-up bitmap of
    // height 10, y = 0 is stored row 9. There is no range check, so callers must keep x and y
    // inside the bitmap.
    uint8_t* Pixel(int x, int y)
    {
        const int row = topDown ? y : height - 1 - y;
        return storage.get() + static_cast<size_t>(row) * stride + static_cast<size_t>(x) * (bits / 8);
    }
    // color as 0x00BBGGRR (a COLORREF).
    void Put(int x, int y, COLORREF color)
    {
        uint8_t* p = Pixel(x, y);
        p[0] = GetBValue(color);
        p[1] = GetGValue(color);
        p[2] = GetRValue(color);
        if (bits == 32)
            p[3] = 0;
    }
};

// A font may be selected into several contexts at once, so it carries a count where a bitmap has
// an owner pointer. Ascent and descent are in pixels, and their sum is the line height used for
// layout.
struct GdiFont : HFONT__
{
    FT_Face face = nullptr;
    int ascent = 0;
    int descent = 0;
    int selectCount = 0;
    bool stock = false;
    // Closing the face here also covers the early returns in CreateFontIndirectA. The face is null
    // for the stock font and after a failed open.
    ~GdiFont()
    {
        if (face != nullptr)
            FT_Done_Face(face);
    }
};

// The bitmap and font pointers do not own what they point to; the stock bitmap is owned and dies
// with the context. Both pointers are set when the context is created and are only ever swapped
// for other live objects, so drawing code uses them without null checks.
struct GdiDC
{
    GdiBitmap* bitmap = nullptr;
    std::unique_ptr<GdiBitmap> stock;
    GdiFont* font = nullptr;
    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
};

// Every live object by address; a handle is valid only while it is here.
std::recursive_mutex gMutex;
// The stored kind tells which cast is valid for an address. Fonts and bitmaps are keyed by their
// HGDIOBJ__ base, contexts by the GdiDC itself.
std::unordered_map<const void*, Kind> gObjects;
FT_Library gLibrary = nullptr;
// Replaces the default folders when not empty; the two lists are never combined.
std::vector<std::string> gFolders;

// Bounds the storage of one bitmap: 16384 pixels of 4 bytes in 16384 rows is 1 GiB.
constexpr int kMaxBitmapSide = 16384;
constexpr int kMaxPixelSize = 1024;

void Log(const std::string& line)
{
    OutputDebugStringA((line + "\n").c_str());
}

// The address is looked up before anything is read through it, so a null handle or one of another
// kind gives null without being dereferenced. The caller must hold gMutex.
GdiDC* ToDC(HDC dc)
{
    auto it = gObjects.find(dc);
    return it != gObjects.end() && it->second == Kind::DC ? reinterpret_cast<GdiDC*>(dc) : nullptr;
}

// The cast from an untyped address is valid because Key registered exactly the HGDIOBJ__ base.
// From there it steps down through HFONT__ to the full object, so the compiler applies any base
// offset.
GdiFont* ToFont(const void* object)
{
    auto it = gObjects.find(object);
    return it != gObjects.end() && it->second == Kind::Font
               ? static_cast<GdiFont*>(static_cast<HFONT__*>(const_cast<HGDIOBJ__*>(
                     static_cast<const HGDIOBJ__*>(object))))
               : nullptr;
}

GdiBitmap* ToBitmap(const void* object)
{
    auto it = gObjects.find(object);
    return it != gObjects.end() && it->second == Kind::Bitmap
               ? static_cast<GdiBitmap*>(static_cast<HBITMAP__*>(const_cast<HGDIOBJ__*>(
                     static_cast<const HGDIOBJ__*>(object))))
               : nullptr;
}

// The handle of a font or bitmap: the address of its handle base, which is
// also the key it is registered under.
const void* Key(const GdiFont* f) { return static_cast<const HGDIOBJ__*>(f); }
const void* Key(const GdiBitmap* b) { return static_cast<const HGDIOBJ__*>(b); }

// The font of a new context: it has no face, so it measures and draws
// nothing, and it cannot be deleted.
GdiFont* StockFont()
{
    // Built on the first call and shared by all contexts from then on. It is registered like any
    // other font so that SelectObject accepts it when a caller puts the previous font back. The
    // first call writes gObjects, so gMutex must be held.
    static GdiFont* font = [] {
        auto* f = new GdiFont();
        f->stock = true;
        gObjects[Key(f)] = Kind::Font;
        return f;
    }();
    return font;
}

std::unique_ptr<GdiBitmap> MakeBitmap(int width, int height, int bits, bool topDown)
{
    // The limits are checked before any size arithmetic, and only the two depths that Pixel and
    // Put can address are let through.
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide || (bits != 24 && bits != 32))
        return nullptr;
    auto bitmap = std::make_unique<GdiBitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bits = bits;
    bitmap->topDown = topDown;
    // Rounds the row up to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes and get a
    // stride of 16.
    bitmap->stride = (static_cast<size_t>(width) * static_cast<size_t>(bits / 8) + 3) & ~static_cast<size_t>(3);
    // The trailing parentheses zero the pixels, so a new bitmap is black. With nothrow, a failed
    // allocation of the pixels becomes a null result instead of an exception.
    bitmap->storage.reset(new (std::nothrow) uint8_t[bitmap->stride * static_cast<size_t>(height)]());
    if (!bitmap->storage)
        return nullptr;
    return bitmap;
}

// ---- face files ------------------------------------------------------------------

struct Family
{
    // Must be lower case, because FindFile lowers the requested name before comparing. Unused
    // places are null and are skipped.
    const char* names[6];
    const char* liberation; // file name prefix of the Liberation family
    const char* fallback[4]; // Regular, Bold, Italic, BoldItalic of the DejaVu family
};

// The first entry doubles as the choice for unknown face names, so it has to stay the sans family.
// A face name should appear in one entry only, since a later match replaces an earlier one.
constexpr Family kFamilies[] = {
    {{"arial", "helvetica", "ms sans serif", "tahoma", "verdana", "system"},
     "LiberationSans",
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
    {{"arial narrow", nullptr, nullptr, nullptr, nullptr, nullptr},
     "LiberationSansNarrow",
     {"DejaVuSansCondensed.ttf", "DejaVuSansCondensed-Bold.ttf", "DejaVuSansCondensed-Oblique.ttf",
      "DejaVuSansCondensed-BoldOblique.ttf"}},
    {{"times new roman", "times", "ms serif", "georgia", nullptr, nullptr},
     "LiberationSerif",
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}},
    {{"courier new", "courier", "fixedsys", "lucida console", "terminal", nullptr},
     "LiberationMono",
     {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
      "DejaVuSansMono-BoldOblique.ttf"}},
};

const std::vector<std::string>& DefaultFolders()
{
    // Searched in this order, so an earlier folder wins when two hold the same file name.
    static const std::vector<std::string> folders = {
        "/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/liberation2",
        "/usr/share/fonts/liberation",          "/usr/share/fonts/truetype/dejavu",
        "/usr/share/fonts/dejavu",
    };
    return folders;
}

bool FileReadable(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    std::fclose(f);
    return true;
}

// Changes only A to Z, independent of the locale. Null gives an empty string, which FindFile then
// treats as an unknown face.
std::string Lower(const char* text)
{
    std::string s;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p)
        s += (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
    return s;
}

// Returns the path of the first readable file, or "" when neither the Liberation file nor its
// DejaVu fallback is found. It reads gFolders, so the caller must hold gMutex.
std::string FindFile(const char* faceName, LONG weight, bool italic)
{
    const std::string face = Lower(faceName);
    const Family* family = &kFamilies[0]; // unknown faces get the sans face
    for (const Family& f : kFamilies)
        for (const char* name : f.names)
            if (name != nullptr && face == name)
                family = &f;
    const bool bold = weight >= FW_SEMIBOLD;
    // Indexes both kStyles and the fallback names, which must keep the same order: weight 700 with
    // italic gives 1 + 2 = 3, BoldItalic.
    const int style = (bold ? 1 : 0) + (italic ? 2 : 0);
    static const char* kStyles[4] = {"Regular", "Bold", "Italic", "BoldItalic"};
    const std::vector<std::string>& folders = gFolders.empty() ? DefaultFolders() : gFolders;
    const std::string liberation = std::string(family->liberation) + "-" + kStyles[style] + ".ttf";
    // The name is the outer loop, so a Liberation file in the last folder still beats a DejaVu
    // file in the first.
    for (const std::string& name : {liberation, std::string(family->fallback[style])})
        for (const std::string& folder : folders) {
            const std::string path = folder + "/" + name;
            if (FileReadable(path))
                return path;
        }
    return "";
}

// ---- text ------------------------------------------------------------------------

// Code points of the bytes 0x80 to 0x9F in Windows-1252; the undefined ones
// stay C1 controls. Every other byte is its own code point.
constexpr uint16_t kHighCodes[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Byte 0x80 becomes 0x20AC, the euro sign, while 0xE9 lies outside the table and stays 0xE9.
FT_ULong CodePoint(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHighCodes[byte - 0x80] : byte;
}

// The text's lines after prefix processing.
std::vector<std::string> SplitText(const char* text, int count, UINT format)
{
    size_t n = 0;
    // A negative count means the text ends at its terminator; otherwise exactly count bytes are
    // read. Null text counts as empty.
    if (text != nullptr)
        n = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    // Starting with one line means the result is never empty: empty text still gives one line, and
    // "a\n" gives two, the second one blank.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        // A CR LF pair is one break, as is either character alone. With DT_SINGLELINE they are not
        // breaks and stay in the line as ordinary characters.
        if ((format & DT_SINGLELINE) == 0 && (c == '\n' || c == '\r')) {
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
            continue;
        }
        if ((format & DT_NOPREFIX) == 0 && c == '&') {
            // "&&" is one '&'; a single '&' only marks the next character.
            if (i + 1 < n && text[i + 1] == '&')
                ++i;
            else
                continue;
        }
        lines.back() += c;
    }
    return lines;
}

// The glyph goes into the face's single slot, so its bitmap and advance must be used before the
// next load. A character the font lacks has index 0 and loads the font's missing-character glyph.
// The mono target gives one bit per pixel, the format DrawLine expects.
bool LoadGlyph(GdiFont* font, unsigned char byte)
{
    const FT_UInt index = FT_Get_Char_Index(font->face, CodePoint(byte));
    return FT_Load_Glyph(font->face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0;
}

int Advance(GdiFont* font)
{
    // The advance is in 1/64 pixel, and adding 32 rounds to the nearest whole pixel: 480 (7.5
    // pixels) gives 512 >> 6 = 8.
    return static_cast<int>((font->face->glyph->advance.x + 32) >> 6);
}

// Skips glyphs that fail to load and rounds each advance just as DrawLine does, so the sum equals
// the distance the pen will move. Alignment and the opaque background rely on that match.
int LineWidth(GdiFont* font, const std::string& line)
{
    int width = 0;
    for (char c : line)
        if (LoadGlyph(font, static_cast<unsigned char>(c)))
            width += Advance(font);
    return width;
}

// Draws one line with its top-left at (x, y), within the clip rectangle.
void DrawLine(GdiDC* dc, const std::string& line, int x, int y, const RECT& clip)
{
    GdiBitmap* target = dc->bitmap;
    GdiFont* font = dc->font;
    // Cuts the clip rectangle down to the bitmap. Put does not check its coordinates, so these
    // four limits are what keeps both the background and the glyph pixels inside the storage.
    const int left = std::max<int>(clip.left, 0);
    const int top = std::max<int>(clip.top, 0);
    const int right = std::min<int>(clip.right, target->width);
    const int bottom = std::min<int>(clip.bottom, target->height);
    // The background is filled for the whole line before any glyph is drawn; filling it glyph by
    // glyph could erase parts of a neighbour that reach over the cell edge. The box spans the
    // summed advances and one line height.
    if (dc->bkMode == OPAQUE) {
        const int width = LineWidth(font, line);
        const int x1 = std::min(right, x + width);
        const int y1 = std::min(bottom, y + font->ascent + font->descent);
        for (int py = std::max(top, y); py < y1; ++py)
            for (int px = std::max(left, x); px < x1; ++px)
                target->Put(px, py, dc->bkColor);
    }
    const int baseline = y + font->ascent;
    int pen = x;
    for (char c : line) {
        // A glyph that fails to load neither draws nor moves the pen, in step with LineWidth.
        if (!LoadGlyph(font, static_cast<unsigned char>(c)))
            continue;
        const FT_GlyphSlot slot = font->face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        // A glyph without pixels, such as a space, may have no buffer; it skips the drawing but
        // still advances the pen below.
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO && bm.buffer != nullptr) {
            const int gx = pen + slot->bitmap_left;
            // bitmap_top is the distance from the baseline up to the glyph's first row: with the
            // baseline at 20 and a top of 9, drawing starts at row 11.
            const int gy = baseline - slot->bitmap_top;
            for (unsigned row = 0; row < bm.rows; ++row) {
                const int py = gy + static_cast<int>(row);
                if (py < top || py >= bottom)
                    continue;
                // The pitch is signed in FreeType, so the row is widened to a signed type before
                // multiplying.
                const unsigned char* bitsRow = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
                for (unsigned col = 0; col < bm.width; ++col) {
                    const int px = gx + static_cast<int>(col);
                    if (px < left || px >= right)
                        continue;
                    // Eight pixels share a byte, leftmost in the highest bit: column 10 is byte 1
                    // with mask 0x20. Clear bits leave the target untouched, which is how
                    // transparent mode keeps the picture behind the text.
                    if (bitsRow[col >> 3] & (0x80 >> (col & 7)))
                        target->Put(px, py, dc->textColor);
                }
            }
        }
        pen += Advance(font);
    }
}

// Starts FreeType at the first font request and keeps it for all later ones. After a failure the
// pointer is null again, so the next request retries.
bool EnsureLibrary()
{
    if (gLibrary == nullptr && FT_Init_FreeType(&gLibrary) != 0) {
        gLibrary = nullptr;
        Log("GDI: FreeType could not be started");
        return false;
    }
    return true;
}

} // namespace

// ---- arithmetic --------------------------------------------------------------------

int MulDiv(int a, int b, int c)
{
    // A zero divisor and a result outside the int range both return -1, which a caller cannot tell
    // from a true quotient of -1.
    if (c == 0)
        return -1;
    // Two 32-bit factors always fit in a 64-bit product, so only the final quotient needs a range
    // check.
    const int64_t product = static_cast<int64_t>(a) * static_cast<int64_t>(b);
    // Division truncates toward zero and the remainder then decides the rounding: 7 * 3 / 2 gives
    // 10 remainder 1, and 2 * 1 >= 2 makes it 11. With -7 the result is -11.
    int64_t quotient = product / c;
    const int64_t remainder = product % c;
    // Halves round away from zero.
    if (remainder != 0 && 2 * (remainder < 0 ? -remainder : remainder) >= (c < 0 ? -static_cast<int64_t>(c) : c))
        quotient += ((product < 0) != (c < 0)) ? -1 : 1;
    if (quotient > INT32_MAX || quotient < INT32_MIN)
        return -1;
    return static_cast<int>(quotient);
}

// ---- device contexts ---------------------------------------------------------------

HDC CreateCompatibleDC(HDC)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    auto dc = std::make_unique<GdiDC>();
    // The 1x1 bitmap gives the context a valid drawing target from the start, so DrawLine and
    // SelectObject need no case for a missing one.
    dc->stock = MakeBitmap(1, 1, 32, true);
    if (!dc->stock)
        return nullptr;
    dc->stock->stockOf = dc.get();
    dc->stock->selectedInto = dc.get();
    dc->bitmap = dc->stock.get();
    dc->font = StockFont();
    // Registered so that a caller can select the default bitmap back in, as is usual before
    // deleting its own.
    gObjects[Key(dc->stock.get())] = Kind::Bitmap;
    GdiDC* raw = dc.release();
    gObjects[raw] = Kind::DC;
    return reinterpret_cast<HDC>(raw);
}

BOOL DeleteDC(HDC handle)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    GdiDC* dc = ToDC(handle);
    if (dc == nullptr)
        return FALSE;
    // Frees the caller's bitmap so that it can be deleted or selected elsewhere afterwards; the
    // context does not delete it.
    if (dc->bitmap != nullptr)
        dc->bitmap->selectedInto = nullptr;
    if (dc->font != nullptr)
        --dc->font->selectCount;
    // Both registrations go before the delete, since the key is computed from the stock bitmap
    // that the delete frees.
    gObjects.erase(Key(dc->stock.get()));
    gObjects.erase(dc);
    delete dc;
    return TRUE;
}

int GetDeviceCaps(HDC handle, int index)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (ToDC(handle) == nullptr)
        return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        // A fixed resolution makes text layout the same on any display: a 10 point font is
        // MulDiv(10, 96, 72) = 13 pixels.
        return 96;
    case BITSPIXEL:
        // This is the reported colour depth; bitmaps from CreateCompatibleBitmap are stored with
        // 32 bits per pixel all the same.
        return 24;
    case PLANES:
        return 1;
    default:
        return 0;
    }
}

COLORREF SetTextColor(HDC handle, COLORREF color)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    GdiDC* dc = ToDC(handle);
    if (dc == nullptr)
        return CLR_INVALID;
    const COLORREF before = dc->textColor;
    // Dropping the top byte keeps CLR_INVALID from ever being stored, so a returned previous
    // colour cannot be mistaken for the error value.
    dc->textColor = color & 0xFFFFFF;
    return before;
}

COLORREF SetBkColor(HDC handle, COLORREF color)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    GdiDC* dc = ToDC(handle);
    if (dc == nullptr)
        return CLR_INVALID;
    const COLORREF before = dc->bkColor;
    dc->bkColor = color & 0xFFFFFF;
    return before;
}

int SetBkMode(HDC handle, int mode)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    GdiDC* dc = ToDC(handle);
    if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int before = dc->bkMode;
    dc->bkMode = mode;
    return before;
}

// Returns the object that was replaced, which callers keep to restore later, or null when nothing
// was changed. The type of object decides which of the two slots is swapped.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    GdiDC* dc = ToDC(handle);
    if (dc == nullptr || object == nullptr)
        return nullptr;
    if (GdiFont* font = ToFont(object)) {
        // The old font is released before the new one is counted, so selecting the same font again
        // leaves its count unchanged.
        GdiFont* before = dc->font;
        if (before != nullptr)
            --before->selectCount;
        ++font->selectCount;
        dc->font = font;
        return before;
    }
    if (GdiBitmap* bitmap = ToBitmap(object)) {
        if (bitmap->selectedInto == dc)
            return bitmap;
        // A bitmap can be in one context at a time. Another context's default bitmap is refused
        // even when it is not selected, because it would be freed with its own context and leave
        // this one with a dangling pointer.
        if (bitmap->selectedInto != nullptr || (bitmap->stockOf != nullptr && bitmap->stockOf != dc))
            return nullptr;
        GdiBitmap* before = dc->bitmap;
        before->selectedInto = nullptr;
        bitmap->selectedInto = dc;
        dc->bitmap = bitmap;
        return before;
    }
    return nullptr;
}

// Fails for an object still in use, so a context never points at freed memory. The caller has to
// select another object first or delete the context.
BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (GdiFont* font = ToFont(object)) {
        // Reports success but keeps the font, since all new contexts share it.
        if (font->stock)
            return TRUE;
        if (font->selectCount > 0)
            return FALSE;
        gObjects.erase(Key(font));
        delete font;
        return TRUE;
    }
    if (GdiBitmap* bitmap = ToBitmap(object)) {
        if (bitmap->stockOf != nullptr)
            return TRUE; // a context's own bitmap goes with the context
        if (bitmap->selectedInto != nullptr)
            return FALSE;
        gObjects.erase(Key(bitmap));
        delete bitmap;
        return TRUE;
    }
    return FALSE;
}

// ---- fonts -------------------------------------------------------------------------

std::string FindFontFile(const char* faceName, LONG weight, bool italic)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return FindFile(faceName, weight, italic);
}

void SetFontFolders(const std::vector<std::string>& folders)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    // Affects only fonts created later; existing ones keep their open face. An empty list brings
    // the default folders back.
    gFolders = folders;
}

// Height, width, weight, italic and the face name decide the result; the other request fields are
// not read. Returns null when FreeType, the file lookup, the opening or the sizing fails. The
// caller frees the font with DeleteObject.
HFONT CreateFontIndirectA(const LOGFONTA* request)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (request == nullptr || !EnsureLibrary())
        return nullptr;
    // The extra byte keeps the name terminated even when it fills all LF_FACESIZE characters.
    char faceName[LF_FACESIZE + 1] = {};
    std::memcpy(faceName, request->lfFaceName, LF_FACESIZE);
    const std::string path = FindFile(faceName, request->lfWeight, request->lfItalic != 0);
    if (path.empty()) {
        Log(std::string("GDI: no font file for face \"") + faceName + "\"");
        return nullptr;
    }
    auto font = std::make_unique<GdiFont>();
    if (FT_New_Face(gLibrary, path.c_str(), 0, &font->face) != 0) {
        font->face = nullptr;
        Log("GDI: cannot read font file " + path);
        return nullptr;
    }
    FT_Face face = font->face;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
    // These OS/2 values define the cell height. Without that table the general ascender and
    // descender stand in; FreeType gives the descender as negative below the baseline, hence the
    // sign change.
    const double winAscent = os2 != nullptr ? os2->usWinAscent : face->ascender;
    const double winDescent = os2 != nullptr ? os2->usWinDescent : -face->descender;
    // Negative heights give the character (em) height, positive ones the
    // cell height, ascent plus descent.
    int64_t pixels = 12;
    // A height of -16 asks for 16 pixels per em. A height of 16 with 2048 units per em and a cell
    // of 2288 units gives 16 * 2048 / 2288, rounded to 14. A height of 0 keeps the default of 12.
    if (request->lfHeight < 0)
        pixels = -static_cast<int64_t>(request->lfHeight);
    else if (request->lfHeight > 0 && winAscent + winDescent > 0)
        pixels = std::llround(request->lfHeight * unitsPerEm / (winAscent + winDescent));
    pixels = std::clamp<int64_t>(pixels, 1, kMaxPixelSize);
    // The same size in both directions keeps the natural proportions. A requested width is an
    // average character width: 8 with an average of 1024 units in an em of 2048 gives 16 pixels
    // per em.
    int64_t widthPixels = pixels;
    if (request->lfWidth > 0 && os2 != nullptr && os2->xAvgCharWidth > 0)
        widthPixels = std::clamp<int64_t>(std::llround(request->lfWidth * unitsPerEm / os2->xAvgCharWidth), 1,
                                          kMaxPixelSize);
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(widthPixels), static_cast<FT_UInt>(pixels)) != 0) {
        Log("GDI: font file " + path + " has no usable size");
        return nullptr;
    }
    // Scales the cell parts with the final size: at 14 pixels, 1854 and 434 units of 2048 become
    // 13 and 3, which add up to the requested cell of 16.
    font->ascent = static_cast<int>(std::lround(winAscent * pixels / unitsPerEm));
    font->descent = static_cast<int>(std::lround(winDescent * pixels / unitsPerEm));
    GdiFont* raw = font.release();
    gObjects[Key(raw)] = Kind::Font;
    return raw;
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName)
{
    LOGFONTA font = {};
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = weight;
    font.lfItalic = static_cast<BYTE>(italic);
    font.lfUnderline = static_cast<BYTE>(underline);
    font.lfStrikeOut = static_cast<BYTE>(strikeOut);
    font.lfCharSet = static_cast<BYTE>(charSet);
    font.lfOutPrecision = static_cast<BYTE>(outPrecision);
    font.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    font.lfQuality = static_cast<BYTE>(quality);
    font.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // Copies at most LF_FACESIZE - 1 characters into a zeroed field, so the terminator survives. A
    // null name stays empty and leads to the sans face.
    if (faceName != nullptr)
        std::strncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&font);
}

// ---- text --------------------------------------------------------------------------

int DrawTextA(HDC handle, LPCSTR text, int count, LPRECT rect, UINT format)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    GdiDC* dc = ToDC(handle);
    // Also ends here when the stock font is still selected, since it has no face to measure or
    // draw with.
    if (dc == nullptr || rect == nullptr || dc->font->face == nullptr)
        return 0;
    GdiFont* font = dc->font;
    const std::vector<std::string> lines = SplitText(text, count, format);
    const int lineHeight = font->ascent + font->descent;
    const int height = lineHeight * static_cast<int>(lines.size());
    // Measures only: right and bottom are set from the widest line and the line count, left and
    // top stay, and no pixel changes.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const std::string& line : lines)
            widest = std::max(widest, LineWidth(font, line));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    RECT clip = *rect;
    // Lifts the limit of the rectangle but not that of the bitmap, which DrawLine still applies.
    if (format & DT_NOCLIP)
        clip = RECT{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    int y = rect->top;
    // Vertical alignment applies to single-line text only. In a rectangle from 0 to 40 with a line
    // height of 16, DT_VCENTER starts at 12 and DT_BOTTOM at 24; bottom wins when both are set.
    if (format & DT_SINGLELINE) {
        if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
        else if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    }
    for (const std::string& line : lines) {
        int x = rect->left;
        if (format & (DT_CENTER | DT_RIGHT)) {
            const int width = LineWidth(font, line);
            x = (format & DT_RIGHT) ? rect->right - width : rect->left + (rect->right - rect->left - width) / 2;
        }
        DrawLine(dc, line, x, y, clip);
        y += lineHeight;
    }
    return height;
}

// Draws the bytes as a single line without SplitText, so '&' and line breaks are ordinary
// characters. The count must be the real length; a negative one fails here, unlike in DrawTextA.
BOOL TextOutA(HDC handle, int x, int y, LPCSTR text, int count)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    GdiDC* dc = ToDC(handle);
    if (dc == nullptr || dc->font->face == nullptr || text == nullptr || count < 0)
        return FALSE;
    const RECT clip = {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    DrawLine(dc, std::string(text, static_cast<size_t>(count)), x, y, clip);
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC handle, LPCSTR text, int count, SIZE* size)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    GdiDC* dc = ToDC(handle);
    if (dc == nullptr || dc->font->face == nullptr || size == nullptr || count < 0 ||
        (text == nullptr && count > 0))
        return FALSE;
    // Null text is allowed with a count of 0, which gives width 0 but still the full line height.
    size->cx = count > 0 ? LineWidth(dc->font, std::string(text, static_cast<size_t>(count))) : 0;
    size->cy = dc->font->ascent + dc->font->descent;
    return TRUE;
}

// ---- bitmaps -----------------------------------------------------------------------

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    // Cleared first so that a failure leaves the caller with null instead of an old pointer.
    if (bits != nullptr)
        *bits = nullptr;
    // INT32_MIN is refused because the height is negated below, and that value has no positive
    // counterpart.
    if (info == nullptr || usage != DIB_RGB_COLORS || info->bmiHeader.biCompression != BI_RGB ||
        info->bmiHeader.biPlanes != 1 || info->bmiHeader.biHeight == INT32_MIN)
        return nullptr;
    const LONG height = info->bmiHeader.biHeight;
    // The sign of the height carries the row order: -480 makes a top-down bitmap of 480 rows, 480
    // a bottom-up one.
    std::unique_ptr<GdiBitmap> bitmap =
        MakeBitmap(info->bmiHeader.biWidth, height < 0 ? -height : height, info->bmiHeader.biBitCount, height < 0);
    if (!bitmap)
        return nullptr;
    // Points straight into the bitmap's storage, so text drawn later shows up there without a
    // copy. It is valid until DeleteObject frees the bitmap.
    if (bits != nullptr)
        *bits = bitmap->storage.get();
    GdiBitmap* raw = bitmap.release();
    gObjects[Key(raw)] = Kind::Bitmap;
    return raw;
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (ToDC(handle) == nullptr)
        return nullptr;
    std::unique_ptr<GdiBitmap> bitmap = MakeBitmap(width, height, 32, true);
    if (!bitmap)
        return nullptr;
    GdiBitmap* raw = bitmap.release();
    gObjects[Key(raw)] = Kind::Bitmap;
    return raw;
}

int GetDIBits(HDC handle, HBITMAP object, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    GdiBitmap* bitmap = ToBitmap(object);
    if (ToDC(handle) == nullptr || bitmap == nullptr || info == nullptr || usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER& header = info->bmiHeader;
    // Without a buffer this is a size query: the header is filled in from the bitmap and no pixels
    // are copied. The height is reported as positive whichever way the rows are stored.
    if (bits == nullptr) {
        header.biWidth = bitmap->width;
        header.biHeight = bitmap->height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(bitmap->bits);
        header.biCompression = BI_RGB;
        header.biSizeImage = static_cast<DWORD>(bitmap->stride * static_cast<size_t>(bitmap->height));
        return bitmap->height;
    }
    const int bytes = header.biBitCount / 8;
    if (header.biCompression != BI_RGB || (header.biBitCount != 24 && header.biBitCount != 32) ||
        header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN)
        return 0;
    const bool topDown = header.biHeight < 0;
    const int64_t outHeight = topDown ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
    if (start >= static_cast<UINT>(bitmap->height))
        return 0;
    // Limited by the lines asked for, the rows left after start and the height in the caller's
    // header: with 100 lines asked from start 90 of a 96-row bitmap, at most 6 are copied.
    const int64_t count = std::min<int64_t>({static_cast<int64_t>(lines), bitmap->height - static_cast<int64_t>(start),
                                             outHeight});
    const size_t stride = (static_cast<size_t>(header.biWidth) * static_cast<size_t>(bytes) + 3) & ~size_t(3);
    const int width = std::min<int>(header.biWidth, bitmap->width);
    auto* out = static_cast<uint8_t*>(bits);
    for (int64_t i = 0; i < count; ++i) {
        const int sourceRow = static_cast<int>(start + i);
        // For bottom-up output the rows are reversed within the copied block: with 10 rows, the
        // first one read lands in row 9.
        const int64_t outRow = topDown ? i : count - 1 - i;
        uint8_t* row = out + static_cast<size_t>(outRow) * stride;
        // Clears the padding, the fourth byte of 32-bit pixels and any columns beyond the bitmap's
        // width, none of which the copy below writes.
        std::memset(row, 0, stride);
        for (int x = 0; x < width; ++x) {
            // Both depths begin with blue, green and red, so copying three bytes converts between
            // 24 and 32 bits in either direction.
            std::memcpy(row + static_cast<size_t>(x) * static_cast<size_t>(bytes), bitmap->Pixel(x, sourceRow), 3);
        }
    }
    return static_cast<int>(count);
}
