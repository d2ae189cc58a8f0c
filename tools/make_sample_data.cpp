// Writes the bundled sample data of data/ from code: the loading picture,
// the cursor bitmaps, the bitmap fonts of the font manager, the materials
// file, the front end's layout with its string table and pop-up texts, and
// the splash movie (MPEG-1, encoded through libavcodec). Every picture is
// drawn here; nothing is copied from anywhere.
//
//   make_sample_data [data folder]      (default: "data")
//
// Exit code 0 when every file was written, 1 otherwise.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/renderer/Font.h"
#include "common/renderer/FontManager.h"
#include "platform/win32/Fonts.h"

namespace fs = std::filesystem;

namespace {

// Draws and writes a complete set of sample files below one root folder. Pictures are painted on a
// Canvas in memory and saved as BMP files; text on them comes from TextMask, which has GDI render
// a string and keeps only which pixels have ink. The movie uses the same two classes for its
// frames, converts each to YUV and sends it with a generated tone through the video and audio
// encoders into one muxer. Each writer returns a flag, and main combines them, so one failed file
// does not keep the others from being attempted.
constexpr double kPi = 3.14159265358979323846;

struct Rgb
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// It is also the colour Outline treats as background, so no cursor shape may be drawn in it. The
// materials text names the same three numbers and has to change with it.
constexpr Rgb kKey{255, 0, 255};        // the cursors' transparent colour
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

bool SameColor(Rgb a, Rgb b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The clamp lets callers pass a factor outside 0 to 1 and get the nearer end colour instead of a
// wrapped byte. Going from 18 to 196 at 0.5 gives 107; a falling channel works too because the
// difference is a signed int.
Rgb Mix(Rgb a, Rgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto lerp = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return Rgb{lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)};
}

// A picture of 24-bit pixels, top row first.
class Canvas
{
public:
    Canvas(int width, int height, Rgb fill = kBlack) : mWidth(width), mHeight(height), mPixels(width * height, fill) {}

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    // Pixels outside the picture are dropped silently. The shape functions rely on this and may be
    // given coordinates that partly leave the canvas.
    void Set(int x, int y, Rgb c)
    {
        if (x >= 0 && y >= 0 && x < mWidth && y < mHeight)
            mPixels[static_cast<size_t>(y) * mWidth + x] = c;
    }
    // Has no range check, unlike Set: the caller must stay inside the picture.
    Rgb Get(int x, int y) const { return mPixels[static_cast<size_t>(y) * mWidth + x]; }

    // The right and bottom bounds are excluded: (6, 5, 11, 6) paints five pixels in a single row.
    // An empty or reversed rectangle paints nothing.
    void FillRect(int x0, int y0, int x1, int y1, Rgb c)
    {
        for (int y = std::max(y0, 0); y < std::min(y1, mHeight); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, mWidth); ++x)
                Set(x, y, c);
    }

    // Even-odd fill of a polygon, sampled at pixel centres.
    void FillPolygon(const std::vector<std::pair<double, double>>& points, Rgb c)
    {
        const size_t n = points.size();
        if (n < 3)
            return;
        for (int y = 0; y < mHeight; ++y) {
            // The row is tested along the line through its pixel centres.
            const double cy = y + 0.5;
            std::vector<double> crossings;
            for (size_t i = 0; i < n; ++i) {
                const auto& [ax, ay] = points[i];
                const auto& [bx, by] = points[(i + 1) % n];
                // One end of the edge counts and the other does not, so a corner lying exactly on
                // the line is not counted twice where an edge runs on through it. A horizontal
                // edge passes neither test, which also keeps the division below from having a zero
                // divisor.
                if ((ay <= cy && by > cy) || (by <= cy && ay > cy))
                    crossings.push_back(ax + (cy - ay) * (bx - ax) / (by - ay));
            }
            // Edges come in outline order, so the crossings must be sorted before they can be
            // taken in pairs as the start and end of an inside stretch.
            std::sort(crossings.begin(), crossings.end());
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                // A pixel belongs to the stretch when its centre does. Crossings at 2.2 and 5.7
                // give ceil(1.7) = 2 and floor(5.2) = 5, so pixels 2 to 5 are set.
                const int from = static_cast<int>(std::ceil(crossings[i] - 0.5));
                const int to = static_cast<int>(std::floor(crossings[i + 1] - 0.5));
                for (int x = from; x <= to; ++x)
                    Set(x, y, c);
            }
        }
    }

    // Bresenham's line in integers, with both end points included. Equal end points give one
    // pixel.
    void Line(int x0, int y0, int x1, int y1, Rgb c)
    {
        const int dx = std::abs(x1 - x0);
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        // dy is held negative, so the sum balances the two directions. From (0, 0) to (4, 2) it
        // starts at 4 - 2 = 2, and the pixels are (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
        int error = dx + dy;
        for (;;) {
            Set(x0, y0, c);
            if (x0 == x1 && y0 == y1)
                break;
            // Taken once before both tests, so that the x step does not influence the decision
            // about the y step; both may happen in one round, giving a diagonal move.
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }

    // The pixels whose centres lie between the two radii.
    void Ring(double cx, double cy, double inner, double outer, Rgb c)
    {
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x) {
                // Measured from the pixel's centre, so a ring around pixel (8, 8) is centred on
                // 8.5. An inner radius of 0 makes a filled disc.
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d >= inner && d <= outer)
                    Set(x, y, c);
            }
    }

    // Outlines every pixel of colour `shape` that touches the background
    // colour `outside` with the colour `edge`.
    void Outline(Rgb shape, Rgb outside, Rgb edge)
    {
        // Neighbours are looked up in this copy, so pixels already painted as edge cannot affect
        // later ones, even if the edge had the shape's colour.
        std::vector<Rgb> copy = mPixels;
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x) {
                // The pixels painted are those of the background, so the shape keeps its size and
                // the edge lies one pixel outside it. Colours other than these two are left alone.
                if (!SameColor(copy[static_cast<size_t>(y) * mWidth + x], outside))
                    continue;
                bool touches = false;
                // All eight neighbours count, so the edge also closes around diagonal corners. The
                // flag in both conditions ends the search at the first hit.
                for (int dy = -1; dy <= 1 && !touches; ++dy)
                    for (int dx = -1; dx <= 1 && !touches; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < mWidth && ny < mHeight &&
                            SameColor(copy[static_cast<size_t>(ny) * mWidth + nx], shape))
                            touches = true;
                    }
                if (touches)
                    Set(x, y, edge);
            }
    }

    // Copies every pixel, the transparent colour included; what falls outside this canvas is
    // clipped by Set.
    void Blit(const Canvas& source, int x, int y)
    {
        for (int sy = 0; sy < source.Height(); ++sy)
            for (int sx = 0; sx < source.Width(); ++sx)
                Set(x + sx, y + sy, source.Get(sx, sy));
    }

    const std::vector<Rgb>& Pixels() const { return mPixels; }

private:
    int mWidth;
    int mHeight;
    std::vector<Rgb> mPixels;
};

// Low byte first, as BMP files want it: 0x4D42 is stored as 0x42, 0x4D, the letters "BM".
void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// Replaces an existing file and makes the folders above it first. A failure is reported here with
// the path, so callers only pass the flag on.
bool WriteBytes(const fs::path& path, const void* data, size_t size)
{
    // With an error code the call does not throw. The code is not looked at, because a missing
    // folder makes the open below fail anyway.
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so testing the stream afterwards also catches a disk that filled
    // up at the end. A failed open shows in the same test.
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_sample_data: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// Goes through the binary writer, so line ends stay single newline characters on Windows too.
bool WriteText(const fs::path& path, const std::string& text)
{
    return WriteBytes(path, text.data(), text.size());
}

// A 24-bit Windows BMP, bottom row first, rows padded to four bytes.
bool WriteBmp(const fs::path& path, const Canvas& canvas)
{
    const uint32_t rowBytes = static_cast<uint32_t>(canvas.Width()) * 3;
    // Rounds up to a multiple of four: a picture 25 wide has 75 bytes in a row and a stride of 76,
    // one 17 wide has 51 and 52.
    const uint32_t stride = (rowBytes + 3) & ~3u;
    const uint32_t imageSize = stride * static_cast<uint32_t>(canvas.Height());
    std::vector<uint8_t> out;
    out.reserve(54 + imageSize);
    // The file header of 14 bytes and the info header of 40 follow, field by field in the order
    // the format fixes. Together they make the 54 that appears in the file size and as the offset
    // of the pixels.
    PutU16(out, 0x4D42);
    PutU32(out, 54 + imageSize);
    PutU32(out, 0);
    PutU32(out, 54);
    PutU32(out, 40);
    PutU32(out, static_cast<uint32_t>(canvas.Width()));
    // A positive height declares the rows to run from the bottom up, which is why the loop below
    // starts at the last row.
    PutU32(out, static_cast<uint32_t>(canvas.Height()));
    PutU16(out, 1);
    PutU16(out, 24);
    PutU32(out, 0);
    PutU32(out, imageSize);
    PutU32(out, 2835);
    PutU32(out, 2835);
    PutU32(out, 0);
    PutU32(out, 0);
    for (int y = canvas.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            const Rgb c = canvas.Get(x, y);
            // BMP stores blue first, then green and red.
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (uint32_t pad = rowBytes; pad < stride; ++pad)
            out.push_back(0);
    }
    return WriteBytes(path, out.data(), out.size());
}

// ---- text through the platform's GDI --------------------------------------------

// Renders text without antialiasing and returns its pixel mask (width x
// height, true where the text has ink), top-left corner at the origin.
class TextMask
{
public:
    TextMask(const char* text, const char* face, int pixelHeight, int weight)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        // The negative height asks for the height of the characters without the internal leading.
        // With antialiasing off, a pixel either belongs to a stroke or does not, which suits a
        // mask of yes and no.
        HFONT font = CreateFontA(-pixelHeight, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, face);
        // After this return the sizes are 0 and the mask is empty, so Draw does nothing and Empty
        // is true.
        if (dc == nullptr || font == nullptr) {
            if (dc != nullptr)
                DeleteDC(dc);
            return;
        }
        // The previous font is kept because a font must not be deleted while it is still selected
        // into a device context.
        HGDIOBJ oldFont = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
        // At least one pixel each way, since a bitmap with a zero side cannot be created.
        mWidth = std::max<int>(size.cx, 1);
        mHeight = std::max<int>(size.cy, 1);

        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = mWidth;
        // A negative height makes the bitmap top-down, so its first row is the top of the text. At
        // 32 bits per pixel rows need no padding, and pixel i of the memory is entry i of the
        // mask.
        info.bmiHeader.biHeight = -mHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap != nullptr && bits != nullptr) {
            // Starts from black. As the background mode is transparent, the text call changes only
            // the pixels of the strokes, and anything not black afterwards is ink.
            std::memset(bits, 0, static_cast<size_t>(mWidth) * mHeight * 4);
            HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(255, 255, 255));
            TextOutA(dc, 0, 0, text, static_cast<int>(std::strlen(text)));
            // The mask gets its size only here, so it stays empty when no bitmap could be made. A
            // space is different: its mask has a size but no ink.
            mInk.resize(static_cast<size_t>(mWidth) * mHeight);
            const auto* pixels = static_cast<const uint8_t*>(bits);
            for (size_t i = 0; i < mInk.size(); ++i)
                mInk[i] = pixels[i * 4] != 0 || pixels[i * 4 + 1] != 0 || pixels[i * 4 + 2] != 0;
            // The bitmap is taken out of the device context before it is deleted below, for the
            // same reason as the font.
            SelectObject(dc, oldBitmap);
        }
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        SelectObject(dc, oldFont);
        DeleteObject(font);
        DeleteDC(dc);
    }

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Any position may be asked for; outside the mask, or when rendering failed, there is no ink.
    bool Ink(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < mWidth && y < mHeight && !mInk.empty() &&
               mInk[static_cast<size_t>(y) * mWidth + x];
    }
    bool Empty() const { return mInk.empty(); }

    // The position is the top-left corner of the text, and pixels without ink leave the canvas as
    // it was. Without a shadow colour the first pass draws nothing.
    void Draw(Canvas& canvas, int x, int y, Rgb color, const Rgb* shadow = nullptr) const
    {
        // The whole shadow goes down before any ink. In a single pass the shadow of one stroke,
        // two pixels right and down, could cover ink already drawn beside it.
        for (int ty = 0; ty < mHeight; ++ty)
            for (int tx = 0; tx < mWidth; ++tx) {
                if (!Ink(tx, ty))
                    continue;
                if (shadow != nullptr)
                    canvas.Set(x + tx + 2, y + ty + 2, *shadow);
            }
        for (int ty = 0; ty < mHeight; ++ty)
            for (int tx = 0; tx < mWidth; ++tx)
                if (Ink(tx, ty))
                    canvas.Set(x + tx, y + ty, color);
    }

private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<bool> mInk;
};

// ---- the loading picture -----------------------------------------------------------

// A dusk sky over rolling hills, a column of vehicle silhouettes on the
// ridge and the title.
Canvas DrawLoadingPicture(int width, int height)
{
    Canvas canvas(width, height);
    const Rgb skyTop{18, 24, 48};
    const Rgb skyLow{196, 120, 64};
    for (int y = 0; y < height; ++y) {
        // The exponent keeps the upper sky dark for longer. In a picture 480 high the factor
        // reaches about 0.71 at row 240 and 1 near row 298; below that Mix holds the lower colour.
        const Rgb row = Mix(skyTop, skyLow, std::pow(static_cast<double>(y) / (height * 0.62), 1.6));
        for (int x = 0; x < width; ++x)
            canvas.Set(x, y, row);
    }
    // A low sun behind the hills.
    const double sunX = width * 0.72;
    // Close to the base line of the farthest hills at 0.58 of the height, so the hills painted
    // next can cover the lower part of the disc.
    const double sunY = height * 0.56;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Up to 34 pixels the disc is solid. From there the glow falls from a share of 0.4,
            // (90 - 34) / 140, to nothing at 90, so it ends without a visible rim.
            const double d = std::hypot(x - sunX, y - sunY);
            if (d < 34.0)
                canvas.Set(x, y, Rgb{255, 214, 140});
            else if (d < 90.0)
                canvas.Set(x, y, Mix(canvas.Get(x, y), Rgb{255, 190, 110}, (90.0 - d) / 140.0));
        }
    // Three ranges of hills, far to near.
    const Rgb ranges[3] = {Rgb{70, 62, 78}, Rgb{44, 46, 50}, Rgb{22, 28, 24}};
    // Each range is filled down to the bottom of the picture and the next one paints over it, so
    // the order from far to near matters.
    for (int layer = 0; layer < 3; ++layer) {
        // For a height of 480 the base lines are at about 278, 322 and 365.
        const double base = height * (0.58 + 0.09 * layer);
        for (int x = 0; x < width; ++x) {
            const double t = static_cast<double>(x) / width;
            // Three waves of different length make the ridge uneven; together they move it by less
            // than 28 + 11 + 4 = 43 pixels from the base. They are subtracted because y grows
            // downwards, so a positive wave is a rise.
            const double ridge = base - 28.0 * std::sin(t * kPi * (2.0 + layer) + layer * 1.7) -
                                 11.0 * std::sin(t * kPi * (7.0 + 2 * layer) + 0.4 * layer) -
                                 4.0 * std::sin(t * kPi * 23.0 + layer);
            for (int y = std::max(0, static_cast<int>(ridge)); y < height; ++y)
                canvas.Set(x, y, ranges[layer]);
        }
    }
    // Vehicles on the middle ridge: hull, turret and gun.
    for (int i = 0; i < 5; ++i) {
        // With a width of 640 the first stands at 76.8 and the rest follow 46 pixels apart. A gun
        // ends 22 pixels to the right and a hull begins 16 to the left, so neighbours stay clear
        // of each other.
        const double x = width * 0.12 + i * 46.0;
        // The top of the middle range under the vehicle.
        int top = 0;
        // Finds the ridge by its exact colour, so the hills have to be painted before this, and
        // without blending. If the column has no such pixel the search ends at the last row.
        while (top < height - 1 && !SameColor(canvas.Get(static_cast<int>(x), top), ranges[1]))
            ++top;
        // Two pixels below the ridge line, so the hull sits in the slope instead of floating where
        // the ground falls away.
        const double ground = top + 2.0;
        const Rgb hull{14, 16, 14};
        canvas.FillPolygon({{x - 16, ground}, {x - 13, ground - 7}, {x + 14, ground - 7}, {x + 17, ground}}, hull);
        canvas.FillPolygon({{x - 7, ground - 7}, {x - 5, ground - 12}, {x + 6, ground - 12}, {x + 8, ground - 7}},
                           hull);
        canvas.FillRect(static_cast<int>(x + 6), static_cast<int>(ground - 11), static_cast<int>(x + 22),
                        static_cast<int>(ground - 9), hull);
    }
    // A frame line around the picture.
    const Rgb frame{150, 130, 90};
    // The bottom line at height - 9 leaves eight rows outside it, just as the top line at row 8
    // does; the side lines follow the same rule.
    for (int x = 8; x < width - 8; ++x) {
        canvas.Set(x, 8, frame);
        canvas.Set(x, height - 9, frame);
    }
    for (int y = 8; y < height - 8; ++y) {
        canvas.Set(8, y, frame);
        canvas.Set(width - 9, y, frame);
    }

    const Rgb shadow{10, 10, 16};
    // The texts come last so that nothing covers them. Their measured sizes place them: the titles
    // are centred, the second one hangs below the first, and the last is kept clear of the lower
    // right corner.
    const TextMask title("BRANNOCH", "Arial", 72, FW_BOLD);
    title.Draw(canvas, (width - title.Width()) / 2, height / 6, Rgb{236, 226, 196}, &shadow);
    const TextMask subtitle("Tactical Command", "Arial", 22, FW_NORMAL);
    subtitle.Draw(canvas, (width - subtitle.Width()) / 2, height / 6 + title.Height() + 4, Rgb{210, 190, 150},
                  &shadow);
    const TextMask loading("Loading...", "Arial", 18, FW_BOLD);
    loading.Draw(canvas, width - loading.Width() - 28, height - loading.Height() - 26, Rgb{230, 230, 220},
                 &shadow);
    return canvas;
}

// ---- cursors ------------------------------------------------------------------------

using Points = std::vector<std::pair<double, double>>;

// Since y grows downwards, a positive angle turns clockwise on the screen: around (12.5, 12.5), a
// quarter turn takes (22, 12.5) to (12.5, 22). The points keep their order, so the result can be
// filled directly.
Points Rotated(const Points& points, double cx, double cy, double angle)
{
    Points out;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (const auto& [x, y] : points)
        out.emplace_back(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c);
    return out;
}

// The pointer: tip at the top-left pixel.
Canvas DrawPointer()
{
    Canvas canvas(20, 26, kKey);
    // The first corner lies just inside the top-left pixel, so the centre of that pixel is covered
    // and the tip really lands there.
    canvas.FillPolygon({{0.2, 0.2}, {0.2, 19.5}, {5.0, 15.0}, {8.5, 22.8}, {11.8, 21.3}, {8.4, 13.8}, {14.6, 13.6}},
                       kWhite);
    canvas.Outline(kWhite, kKey, kBlack);
    return canvas;
}

// An edge arrow of 25 x 25 pointing from the centre towards (dx, dy); the
// hot spots of the table put its tip at the border.
Canvas DrawBump(int dx, int dy)
{
    Canvas canvas(25, 25, kKey);
    // With y pointing down, (0, -1) gives minus a quarter turn, which is up on the screen.
    const double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    // An arrow pointing along +x whose tip reaches the cell's edge in the
    // direction it points.
    const double reach = (dx != 0 && dy != 0) ? 12.0 * std::sqrt(2.0) : 12.0;
    // The tip is half a pixel short of the reach: x = 24 for a straight arrow, inside the last
    // column. A diagonal one is built longer and comes back to about 24.15 both ways after the
    // turn by 45 degrees.
    Points arrow = {{12.5 + reach - 0.5, 12.5}, {12.5 + reach - 10.0, 12.5 - 8.0}, {12.5 + reach - 10.0, 12.5 - 3.0},
                    {12.5 - 8.0, 12.5 - 3.0},   {12.5 - 8.0, 12.5 + 3.0},          {12.5 + reach - 10.0, 12.5 + 3.0},
                    {12.5 + reach - 10.0, 12.5 + 8.0}};
    canvas.FillPolygon(Rotated(arrow, 12.5, 12.5, angle), Rgb{255, 220, 40});
    canvas.Outline(Rgb{255, 220, 40}, kKey, kBlack);
    return canvas;
}

// A reticle of 17 x 17 centred on (8, 8).
Canvas DrawReticle(Rgb color, int style)
{
    // The side is odd, so there is a middle pixel. Filled shapes use its centre, 8.5, while lines
    // and single pixels use its index, 8.
    Canvas canvas(17, 17, kKey);
    // Style 0 is the target, 1 the move reticle, and any other value gives the patrol one.
    if (style == 0) {   // target: ring and cross
        canvas.Ring(8.5, 8.5, 5.0, 6.4, color);
        canvas.Line(8, 0, 8, 4, color);
        canvas.Line(8, 12, 8, 16, color);
        canvas.Line(0, 8, 4, 8, color);
        canvas.Line(12, 8, 16, 8, color);
    } else if (style == 1) {   // move: four inward arrows
        canvas.FillPolygon({{8.5, 7.0}, {5.5, 2.0}, {11.5, 2.0}}, color);
        canvas.FillPolygon({{8.5, 10.0}, {5.5, 15.0}, {11.5, 15.0}}, color);
        canvas.FillPolygon({{7.0, 8.5}, {2.0, 5.5}, {2.0, 11.5}}, color);
        canvas.FillPolygon({{10.0, 8.5}, {15.0, 5.5}, {15.0, 11.5}}, color);
    } else {   // patrol: a diamond of dots
        for (int i = 0; i < 8; ++i) {
            const double a = i * kPi / 4.0;
            // The right and bottom bounds are excluded, so each dot is two by two pixels. The
            // first, at angle 0, has its corner at 14 and covers columns 13 and 14.
            canvas.FillRect(static_cast<int>(8 + 6 * std::cos(a)) - 1, static_cast<int>(8 + 6 * std::sin(a)) - 1,
                            static_cast<int>(8 + 6 * std::cos(a)) + 1, static_cast<int>(8 + 6 * std::sin(a)) + 1,
                            color);
        }
        canvas.Set(8, 8, color);
    }
    // Done after the shape is complete, because it looks for every background pixel beside the
    // colour.
    canvas.Outline(color, kKey, kBlack);
    return canvas;
}

// Eight frames of 25 x 25, one below the other: the frame function draws
// frame f (0..7) into a 25 x 25 canvas.
Canvas DrawAnimated(const std::function<void(Canvas&, int)>& frame)
{
    Canvas strip(25, 25 * 8, kKey);
    for (int f = 0; f < 8; ++f) {
        // Each frame gets a fresh cell, so what it draws is clipped at its own border and cannot
        // run into the frame above or below.
        Canvas cell(25, 25, kKey);
        frame(cell, f);
        // Frame f begins at row 25 * f, which puts the last one at rows 175 to 199.
        strip.Blit(cell, 0, 25 * f);
    }
    return strip;
}

// A rotating bracket reticle with a symbol in the middle.
Canvas DrawOrderCursor(Rgb color, const std::function<void(Canvas&)>& symbol)
{
    return DrawAnimated([&](Canvas& cell, int f) {
        // Eight steps of 11.25 degrees make a quarter turn. The four brackets are a quarter turn
        // apart, so the step from the last frame back to the first looks like any other.
        const double turn = f * kPi / 16.0;
        for (int q = 0; q < 4; ++q) {
            const double a = turn + q * kPi / 2.0;
            Points bracket = {{12.5 + 10.5, 12.5 - 3.0}, {12.5 + 12.0, 12.5 - 3.0}, {12.5 + 12.0, 12.5 + 3.0},
                              {12.5 + 10.5, 12.5 + 3.0}};
            cell.FillPolygon(Rotated(bracket, 12.5, 12.5, a), color);
        }
        // The ring is slightly thicker in frames 0 and 4, a beat twice in each round.
        cell.Ring(12.5, 12.5, 8.0, 9.0 + (f % 4 == 0 ? 0.6 : 0.0), color);
        // The symbol is drawn before the outline so that it gets a black edge as well. It must use
        // the same colour as the brackets, since Outline looks for that one only.
        symbol(cell);
        cell.Outline(color, kKey, kBlack);
    });
}

Canvas DrawPulse(Rgb color)
{
    return DrawAnimated([&](Canvas& cell, int f) {
        // The ring grows from 4 to 11 pixels over the frames; in the last one its outer radius is
        // 12.5, which just reaches the border of the cell.
        const double r = 4.0 + f;
        cell.Ring(12.5, 12.5, r, r + 1.5, color);
        cell.Ring(12.5, 12.5, 0.0, 2.0, color);
        cell.Outline(color, kKey, kBlack);
    });
}

Canvas DrawIllegal()
{
    const Rgb red{230, 30, 30};
    return DrawAnimated([&](Canvas& cell, int f) {
        cell.Ring(12.5, 12.5, 8.0, 10.5, red);
        Points bar = {{5.0, 11.0}, {20.0, 11.0}, {20.0, 14.0}, {5.0, 14.0}};
        // The bar is tilted by 45 degrees, and by another 0.08 radians in odd frames, so it
        // trembles while the ring stands still.
        cell.FillPolygon(Rotated(bar, 12.5, 12.5, kPi / 4.0 + (f % 2) * 0.08), red);
        cell.Outline(red, kKey, kBlack);
    });
}

Canvas DrawGrab(Rgb color)
{
    Canvas canvas(16, 16, kKey);
    canvas.FillPolygon({{2, 5}, {5, 2}, {13, 2}, {13, 13}, {5, 13}, {2, 10}}, color);
    // These strokes are black, neither the shape's colour nor the background, so the outline step
    // leaves them as they are.
    canvas.FillRect(6, 5, 11, 6, kBlack);
    canvas.FillRect(6, 8, 11, 9, kBlack);
    canvas.FillRect(6, 11, 11, 12, kBlack);
    canvas.Outline(color, kKey, kBlack);
    return canvas;
}

bool WriteCursors(const fs::path& folder)
{
    const Rgb amber{255, 200, 40};
    const Rgb green{80, 230, 90};
    const Rgb white{240, 240, 240};
    // The combined assignment evaluates its right side even when the flag is already false, so
    // every cursor is attempted and each failure prints its own message.
    bool ok = true;
    ok &= WriteBmp(folder / "CursorDefault.bmp", DrawPointer());
    ok &= WriteBmp(folder / "Cursor-LeftBump.BMP", DrawBump(-1, 0));
    ok &= WriteBmp(folder / "Cursor-RightBump.BMP", DrawBump(1, 0));
    ok &= WriteBmp(folder / "Cursor-UpBump.BMP", DrawBump(0, -1));
    ok &= WriteBmp(folder / "Cursor-DownBump.BMP", DrawBump(0, 1));
    ok &= WriteBmp(folder / "Cursor-UpperLeftBump.BMP", DrawBump(-1, -1));
    ok &= WriteBmp(folder / "Cursor-UpperRightBump.BMP", DrawBump(1, -1));
    ok &= WriteBmp(folder / "Cursor-LowerLeftBump.BMP", DrawBump(-1, 1));
    ok &= WriteBmp(folder / "Cursor-LowerRightBump.BMP", DrawBump(1, 1));
    // The last argument picks the reticle's style, and the file names rely on that numbering.
    ok &= WriteBmp(folder / "CursorTarget.bmp", DrawReticle(Rgb{240, 60, 50}, 0));
    ok &= WriteBmp(folder / "CursorMove.bmp", DrawReticle(green, 1));
    ok &= WriteBmp(folder / "CursorPatrol.bmp", DrawReticle(white, 2));
    // The symbol functions hold the colour by reference. That is enough because they are called
    // only while the cursor is being drawn, before this function returns.
    ok &= WriteBmp(folder / "CursorArtillery.BMP", DrawOrderCursor(amber, [&](Canvas& c) {
                       c.Ring(12.5, 12.5, 0.0, 2.5, amber);
                   }));
    ok &= WriteBmp(folder / "CursorBridge.BMP", DrawOrderCursor(amber, [&](Canvas& c) {
                       c.FillRect(6, 11, 19, 14, amber);
                       c.FillRect(7, 9, 9, 16, amber);
                       c.FillRect(16, 9, 18, 16, amber);
                   }));
    ok &= WriteBmp(folder / "CursorMine.BMP", DrawOrderCursor(amber, [&](Canvas& c) {
                       c.Ring(12.5, 12.5, 0.0, 3.5, amber);
                       c.Line(12, 6, 12, 18, amber);
                       c.Line(6, 12, 18, 12, amber);
                   }));
    ok &= WriteBmp(folder / "CursorAirStrike.BMP", DrawOrderCursor(amber, [&](Canvas& c) {
                       c.FillPolygon({{12.5, 5.0}, {15.0, 12.0}, {20.0, 14.0}, {12.5, 14.0}, {5.0, 14.0},
                                      {10.0, 12.0}},
                                     amber);
                       c.FillRect(11, 14, 14, 19, amber);
                   }));
    ok &= WriteBmp(folder / "Pointer-IconGrab.bmp", DrawGrab(white));
    ok &= WriteBmp(folder / "Pointer-IconGrab-Y.bmp", DrawGrab(Rgb{255, 230, 60}));
    // The order cursors and these three are strips of eight frames, 25 by 200 pixels, unlike the
    // single pictures above.
    ok &= WriteBmp(folder / "TacticleCursor-A.BMP", DrawPulse(Rgb{240, 50, 40}));
    ok &= WriteBmp(folder / "TacticleCursorFriendly-A.BMP", DrawPulse(green));
    ok &= WriteBmp(folder / "IllegalCursor-A.BMP", DrawIllegal());
    return ok;
}

// ---- bitmap fonts ---------------------------------------------------------------------

struct FontLook
{
    // Compared exactly, case included, with the file names in the font manager's table; a name
    // that differs produces no file.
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

// One column of cells, cell i holding the glyph of slot first + i in the
// font manager's marker colour on black; the glyphs sit at the cell's
// left edge, so the font measures their widths from the ink.
Canvas DrawFontBitmap(const FontTableEntry& row, const FontLook& look)
{
    // The last slot is excluded, so first 32 and last 128 would give 96 cells. A range that runs
    // backwards gives none.
    const int cells = std::max(row.mLast - row.mFirst, 0);
    Canvas canvas(row.mCellWidth, row.mCellHeight * cells, kBlack);
    // The key colour is packed with red in the low byte, then green and blue.
    const Rgb marker{static_cast<uint8_t>(FontManager::kKeyColor & 0xFF),
                     static_cast<uint8_t>((FontManager::kKeyColor >> 8) & 0xFF),
                     static_cast<uint8_t>((FontManager::kKeyColor >> 16) & 0xFF)};
    // Two pixels less than the cell leave room for parts of a glyph beyond the character height,
    // with 6 as the floor: a cell of 16 gives 14, one of 7 gives 6.
    const int pixelHeight = std::max(row.mCellHeight - 2, 6);
    for (int i = 0; i < cells; ++i) {
        // The character to draw is asked from the font class, not taken from the slot number, so
        // the bitmap follows the same mapping as that class.
        const unsigned char code = Font::GlyphSourceChar(row.mFirst + i);
        const char text[2] = {static_cast<char>(code), '\0'};
        const TextMask glyph(text, look.face, pixelHeight, look.weight);
        // A glyph that could not be rendered leaves its cell black; the cells after it keep their
        // places.
        if (glyph.Empty())
            continue;
        const int top = i * row.mCellHeight;
        // Cut off at the cell's size. A taller glyph would otherwise write into the cell below and
        // add ink to another character.
        for (int y = 0; y < std::min(glyph.Height(), row.mCellHeight); ++y)
            for (int x = 0; x < std::min(glyph.Width(), row.mCellWidth); ++x)
                if (glyph.Ink(x, y))
                    canvas.Set(x, top + y, marker);
    }
    return canvas;
}

// Looks up the cell sizes for each file in the font manager's table. A file without a row there is
// passed over and does not count as a failure.
bool WriteFonts(const fs::path& folder)
{
    bool ok = true;
    for (const FontLook& look : kFontLooks) {
        for (int slot = 0; slot < FontManager::kSlotCount; ++slot) {
            const FontTableEntry& row = FontManager::kFontTable[slot];
            if (std::strcmp(row.mFileName, look.fileName) != 0)
                continue;
            ok &= WriteBmp(folder / look.fileName, DrawFontBitmap(row, look));
            // The first matching slot decides the layout; further slots with the same file name
            // would only write the file again.
            break;
        }
    }
    return ok;
}

// ---- the splash movie ----------------------------------------------------------------

struct Encoder
{
    AVCodecContext* context = nullptr;
    // Belongs to the format context and is released with it, so the destructor leaves it alone.
    AVStream* stream = nullptr;
    // Also right when no context was allocated: the call accepts a pointer to null.
    ~Encoder() { avcodec_free_context(&context); }
};

// Gives one frame to the encoder and writes out whatever packets are ready, which may be none. A
// null frame tells the encoder that the input has ended, and the same loop then collects what it
// still held back.
bool Send(AVFormatContext* out, Encoder& encoder, AVFrame* frame)
{
    if (avcodec_send_frame(encoder.context, frame) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = packet != nullptr;
    // Ends when the encoder wants more input or is drained; both come back as a negative code.
    while (ok && avcodec_receive_packet(encoder.context, packet) == 0) {
        // The encoder counts in its own units and the stream in those the muxer settled on. With a
        // stream clock of 90000 per second, frame 1 at 25 frames a second becomes 3600.
        av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        // The call takes over the packet's data and leaves the packet blank, so the same one can
        // be used for the next round.
        if (av_interleaved_write_frame(out, packet) < 0)
            ok = false;
    }
    av_packet_free(&packet);
    return ok;
}

// Frame f of the splash: the title grows out of the dark while a compass
// rose turns behind it; the last second fades out.
Canvas DrawSplashFrame(int width, int height, int f, int frames, const TextMask& title, const TextMask& caption)
{
    Canvas canvas(width, height, Rgb{6, 8, 14});
    // Runs from 0 to just below 1, as the last frame is frames - 1.
    const double t = static_cast<double>(f) / frames;
    // With 75 frames the picture is fully lit from frame 25 and starts to fade at frame 50, one
    // second each at 25 frames a second. Frame 74 still has a light of 0.04.
    const double fadeIn = std::clamp(t * 3.0, 0.0, 1.0);
    const double fadeOut = std::clamp((1.0 - t) * 3.0, 0.0, 1.0);
    const double light = fadeIn * fadeOut;
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double radius = height * 0.42;
    // Each colour is mixed starting from the background, so at light 0 the drawing cannot be told
    // from the empty canvas.
    const Rgb rose = Mix(Rgb{6, 8, 14}, Rgb{70, 90, 120}, light);
    const Rgb roseBright = Mix(Rgb{6, 8, 14}, Rgb{150, 170, 200}, light);
    canvas.Ring(cx, cy, radius - 2.0, radius, rose);
    // A quarter turn over the whole movie.
    const double turn = t * kPi * 0.5;
    for (int i = 0; i < 8; ++i) {
        const double a = turn + i * kPi / 4.0;
        // Every second point is shorter and darker, as on a compass rose.
        const double length = (i % 2 == 0) ? radius : radius * 0.6;
        const double side = 0.16;
        // A narrow kite: the tip far out, two corners near the middle at 0.18 of the radius, and
        // the centre.
        canvas.FillPolygon({{cx + std::cos(a) * length, cy + std::sin(a) * length},
                            {cx + std::cos(a + side) * radius * 0.18, cy + std::sin(a + side) * radius * 0.18},
                            {cx, cy},
                            {cx + std::cos(a - side) * radius * 0.18, cy + std::sin(a - side) * radius * 0.18}},
                           i % 2 == 0 ? roseBright : rose);
    }
    const Rgb ink = Mix(Rgb{6, 8, 14}, Rgb{240, 228, 196}, light);
    const Rgb shadow = Mix(Rgb{6, 8, 14}, Rgb{0, 0, 0}, light);
    title.Draw(canvas, (width - title.Width()) / 2, (height - title.Height()) / 2 - 8, ink, &shadow);
    // The caption comes in later than the title: its own ramp starts at a quarter of the movie and
    // would be full at three quarters, but the common fade-out is already pulling it down by then.
    const Rgb captionInk = Mix(Rgb{6, 8, 14}, Rgb{200, 170, 120}, std::clamp(t * 2.0 - 0.5, 0.0, 1.0) * fadeOut);
    caption.Draw(canvas, (width - caption.Width()) / 2, (height + title.Height()) / 2, captionInk);
    return canvas;
}

// One flag carries success through the stages: once it is false the later stages are skipped, yet
// control still reaches the clean-up at the end. Codecs are opened before the header is written,
// and the trailer comes after both encoders are drained.
bool WriteSplashMovie(const fs::path& path)
{
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    constexpr int kRate = 25;
    constexpr int kFrames = 75;
    constexpr int kSampleRate = 44100;

    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* out = nullptr;
    // The format is named outright, so it does not depend on the extension of the path.
    if (avformat_alloc_output_context2(&out, nullptr, "mpeg", path.string().c_str()) < 0 || out == nullptr) {
        std::fprintf(stderr, "make_sample_data: no MPEG program stream muxer\n");
        return false;
    }
    // These are destroyed on return, after the format context has been freed. That order works
    // because their destructor touches only the codec contexts.
    Encoder video;
    Encoder audio;
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    bool ok = videoCodec != nullptr && audioCodec != nullptr;
    if (ok) {
        video.stream = avformat_new_stream(out, nullptr);
        video.context = avcodec_alloc_context3(videoCodec);
        ok = video.stream != nullptr && video.context != nullptr;
    }
    if (ok) {
        video.context->width = kWidth;
        video.context->height = kHeight;
        // One tick per picture, which lets the frame number serve as the time stamp below.
        video.context->time_base = AVRational{1, kRate};
        video.context->framerate = AVRational{kRate, 1};
        video.context->pix_fmt = AV_PIX_FMT_YUV420P;
        video.context->gop_size = 12;
        // Without B-frames no picture has to wait for a later one, so packets come out in display
        // order.
        video.context->max_b_frames = 0;
        video.context->bit_rate = 900000;
        // The stream's parameters are copied only after the codec is open, because opening fills
        // some of them in.
        ok = avcodec_open2(video.context, videoCodec, nullptr) >= 0 &&
             avcodec_parameters_from_context(video.stream->codecpar, video.context) >= 0;
        // Only a wish: the muxer may choose another unit when the header is written, which is why
        // Send converts the time stamps.
        video.stream->time_base = video.context->time_base;
    }
    if (ok) {
        audio.stream = avformat_new_stream(out, nullptr);
        audio.context = avcodec_alloc_context3(audioCodec);
        ok = audio.stream != nullptr && audio.context != nullptr;
    }
    if (ok) {
        audio.context->sample_fmt = AV_SAMPLE_FMT_S16;
        audio.context->sample_rate = kSampleRate;
        av_channel_layout_default(&audio.context->ch_layout, 2);
        audio.context->bit_rate = 128000;
        // One tick per sample, matching the running sample count used as the sound's time stamp.
        audio.context->time_base = AVRational{1, kSampleRate};
        ok = avcodec_open2(audio.context, audioCodec, nullptr) >= 0 &&
             avcodec_parameters_from_context(audio.stream->codecpar, audio.context) >= 0;
        audio.stream->time_base = audio.context->time_base;
    }
    // The header describes the streams, so both must be set up by now. The order of the two calls
    // matters as well, since the header is written through the file just opened.
    ok = ok && avio_open(&out->pb, path.string().c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;

    AVFrame* picture = av_frame_alloc();
    AVFrame* sound = av_frame_alloc();
    ok = ok && picture != nullptr && sound != nullptr;
    if (ok) {
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = kWidth;
        picture->height = kHeight;
        // The buffer's size follows from format, width and height, so those have to be set first.
        ok = av_frame_get_buffer(picture, 0) >= 0;
    }
    if (ok) {
        sound->format = AV_SAMPLE_FMT_S16;
        sound->sample_rate = kSampleRate;
        // The encoder takes sound in blocks of a fixed size, known only once it is open; for MP2
        // it is 1152 samples per channel.
        sound->nb_samples = audio.context->frame_size;
        av_channel_layout_default(&sound->ch_layout, 2);
        ok = av_frame_get_buffer(sound, 0) >= 0;
    }

    // Rendered once before the loop, since only the colours of the texts change from frame to
    // frame.
    const TextMask title("BRANNOCH", "Arial", 40, FW_BOLD);
    const TextMask caption("a tactical war game", "Arial", 14, FW_NORMAL);
    int64_t samplesDone = 0;
    for (int f = 0; ok && f < kFrames; ++f) {
        // The encoder may still hold the buffer of the previous picture. This gives the frame a
        // buffer of its own in that case, so the new pixels do not change one in use.
        ok = av_frame_make_writable(picture) >= 0;
        if (!ok)
            break;
        const Canvas frame = DrawSplashFrame(kWidth, kHeight, f, kFrames, title, caption);
        // RGB to BT.601 limited-range YUV 4:2:0.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgb c = frame.Get(x, y);
                // Maps black to 16 and white to 235, because the three weights add up to about 219
                // over the full range.
                const double luma = 16.0 + (65.738 * c.r + 129.057 * c.g + 25.064 * c.b) / 256.0;
                // Rows are addressed through the line size, which may be larger than the width
                // because of alignment.
                picture->data[0][y * picture->linesize[0] + x] = static_cast<uint8_t>(std::lround(luma));
            }
        for (int y = 0; y < kHeight / 2; ++y)
            for (int x = 0; x < kWidth / 2; ++x) {
                // The two colour planes have half the size each way, so one value stands for the
                // average of a block of two by two pixels.
                double r = 0, g = 0, b = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const Rgb c = frame.Get(2 * x + dx, 2 * y + dy);
                        r += c.r / 4.0;
                        g += c.g / 4.0;
                        b += c.b / 4.0;
                    }
                // The weights add up to zero here and in the next line, so any grey gives exactly
                // 128, the neutral value.
                const double u = 128.0 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256.0;
                const double v = 128.0 + (112.439 * r - 94.154 * g - 18.285 * b) / 256.0;
                picture->data[1][y * picture->linesize[1] + x] = static_cast<uint8_t>(std::lround(u));
                picture->data[2][y * picture->linesize[2] + x] = static_cast<uint8_t>(std::lround(v));
            }
        picture->pts = f;
        ok = Send(out, video, picture);
        // A low swell under the title, fading with the picture.
        while (ok && samplesDone < static_cast<int64_t>(f + 1) * kSampleRate / kRate) {
            // Sound is added until it reaches the end of the current picture, which keeps the two
            // streams close together in the file. A picture lasts 1764 samples, so with blocks of
            // 1152 the first gets two blocks, the second two and the third one.
            ok = av_frame_make_writable(sound) >= 0;
            auto* samples = reinterpret_cast<int16_t*>(sound->data[0]);
            for (int s = 0; ok && s < sound->nb_samples; ++s) {
                // Computed from the running sample count, so the waves go on across block borders
                // without a jump.
                const double seconds = static_cast<double>(samplesDone + s) / kSampleRate;
                const double total = static_cast<double>(kFrames) / kRate;
                // Rises over the first 0.8 seconds and falls over the last 0.8 of the three. The
                // last block may reach past the end; the clamp makes those samples silent.
                const double envelope =
                    std::clamp(seconds / 0.8, 0.0, 1.0) * std::clamp((total - seconds) / 0.8, 0.0, 1.0);
                // Two tones a fifth apart. Their sum stays below 1.5, so the loudest sample is
                // under 7500 and fits into 16 bits.
                const double wave = std::sin(2.0 * kPi * 110.0 * seconds) + 0.5 * std::sin(2.0 * kPi * 165.0 * seconds);
                const auto value = static_cast<int16_t>(5000.0 * envelope * wave);
                // The sample format is interleaved: left and right alternate, and both get the
                // same value.
                samples[2 * s] = value;
                samples[2 * s + 1] = value;
            }
            sound->pts = samplesDone;
            samplesDone += sound->nb_samples;
            ok = ok && Send(out, audio, sound);
        }
    }
    // Each encoder is told that its input has ended and gives up what it still holds; without that
    // the last packets would be missing. The trailer closes the file's structure, so it has to
    // come after them.
    if (ok)
        ok = Send(out, video, nullptr) && Send(out, audio, nullptr) && av_write_trailer(out) >= 0;
    // Reached after failures too, when some of these may not exist; the calls accept a pointer to
    // null.
    av_frame_free(&picture);
    av_frame_free(&sound);
    // The file has to be closed by hand before the context goes, because freeing the context does
    // not do it.
    if (out->pb != nullptr)
        avio_closep(&out->pb);
    avformat_free_context(out);
    if (!ok)
        std::fprintf(stderr, "make_sample_data: cannot encode %s\n", path.string().c_str());
    return ok;
}

// ---- text files ---------------------------------------------------------------------

const char kLayout[] =
    "// The front end's layout of the sample data: the loading picture as the\n"
    "// screen's picture with a caption.\n"
    "Stringtable FrontEndText.txt\n"
    "VContainer FrontEnd 0 0 640 480\n"
    ".set_surface BRNLoading.Bmp\n"
    "VStaticText Caption 24 446 420 16\n"
    ".set_no_background\n"
    ".set_font default.bmp\n"
    ".set_text_color 230 220 190\n"
    ".set_text CaptionText\n"
    "}\n"
    "}\n";

// The key has to match the one the layout gives its caption, and the layout loads this table by
// its file name, so these names change together.
const char kLayoutStrings[] =
    "// Texts of the front end's layout: key, then text.\n"
    "CaptionText \"Print Screen saves a screenshot\"\n";

// The texts have no keys; their position tells them apart. One added or removed in the middle
// would shift all that follow.
const char kDialogTexts[] =
    "// The ten texts of the in-game pop-up, in order.\n"
    "\"Abort the battle? It will count as a defeat.\"\n"
    "\"The battle has been saved.\"\n"
    "\"The mission could not be started.\"\n"
    "\"This scenario has a saved game. Load it?\"\n"
    "\"Leave the network game?\"\n"
    "\"The network game has ended.\"\n"
    "\"Delete this campaign?\"\n"
    "\"A campaign of that name exists already.\"\n"
    "\"\"\n"
    "\"The new renderer setting takes effect at the next start.\"\n";

// The colour key repeats the transparent colour the cursors are drawn with, and the first name is
// the picture the layout uses as its surface.
const char kMaterials[] =
    "// Materials of the sample data: how the interface pictures load.\n"
    "material BRNLoading.Bmp\n"
    "    noflip\n"
    "    noblow\n"
    "end\n"
    "material CursorDefault.bmp\n"
    "    colorkey 255 0 255\n"
    "    noflip\n"
    "end\n";

} // namespace

int main(int argc, char** argv)
{
    const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path("data");
    const fs::path text = root / "text";
    const fs::path language = text / "english";
    bool ok = true;
    // The picture has the size of the layout's container, 640 by 480.
    ok &= WriteBmp(root / "Bitmaps" / "Shell" / "BRNLoading.Bmp", DrawLoadingPicture(640, 480));
    ok &= WriteCursors(root / "Bitmaps" / "Interface");
    ok &= WriteFonts(text / "font");
    ok &= WriteText(root / "Brannoch.CXP", kMaterials);
    ok &= WriteText(root / "zemvara.rsf", kLayout);
    ok &= WriteText(language / "FrontEndText.txt", kLayoutStrings);
    ok &= WriteText(language / "DialogText.txt", kDialogTexts);
    ok &= WriteSplashMovie(root / "Videos" / "splash.mpg");
    // Reached after every writer has run, so a failure leaves the files that did succeed in place.
    if (!ok)
        return 1;
    std::printf("make_sample_data: wrote the sample data into %s\n", root.string().c_str());
    return 0;
}
