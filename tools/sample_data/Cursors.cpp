// The mouse cursors: the pointer, the edge arrows, the order reticles and the
// animated strips of eight frames, drawn on the cursors' key colour.
#include <cmath>
#include <functional>
#include <utility>

#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"

namespace sampledata {
namespace {

constexpr Rgb kKey{255, 0, 255};   // the cursors' transparent colour

// The pointer: tip at the top-left pixel.
Canvas DrawPointer()
{
    Canvas canvas(20, 26, kKey);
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
    const double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    // An arrow pointing along +x whose tip reaches the cell's edge in the
    // direction it points.
    const double reach = (dx != 0 && dy != 0) ? 12.0 * std::sqrt(2.0) : 12.0;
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
    Canvas canvas(17, 17, kKey);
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
            canvas.FillRect(static_cast<int>(8 + 6 * std::cos(a)) - 1, static_cast<int>(8 + 6 * std::sin(a)) - 1,
                            static_cast<int>(8 + 6 * std::cos(a)) + 1, static_cast<int>(8 + 6 * std::sin(a)) + 1,
                            color);
        }
        canvas.Set(8, 8, color);
    }
    canvas.Outline(color, kKey, kBlack);
    return canvas;
}

// Eight frames of 25 x 25, one below the other: the frame function draws
// frame f (0..7) into a 25 x 25 canvas.
Canvas DrawAnimated(const std::function<void(Canvas&, int)>& frame)
{
    Canvas strip(25, 25 * 8, kKey);
    for (int f = 0; f < 8; ++f) {
        Canvas cell(25, 25, kKey);
        frame(cell, f);
        strip.Blit(cell, 0, 25 * f);
    }
    return strip;
}

// A rotating bracket reticle with a symbol in the middle.
Canvas DrawOrderCursor(Rgb color, const std::function<void(Canvas&)>& symbol)
{
    return DrawAnimated([&](Canvas& cell, int f) {
        const double turn = f * kPi / 16.0;
        for (int q = 0; q < 4; ++q) {
            const double a = turn + q * kPi / 2.0;
            Points bracket = {{12.5 + 10.5, 12.5 - 3.0}, {12.5 + 12.0, 12.5 - 3.0}, {12.5 + 12.0, 12.5 + 3.0},
                              {12.5 + 10.5, 12.5 + 3.0}};
            cell.FillPolygon(Rotated(bracket, 12.5, 12.5, a), color);
        }
        cell.Ring(12.5, 12.5, 8.0, 9.0 + (f % 4 == 0 ? 0.6 : 0.0), color);
        symbol(cell);
        cell.Outline(color, kKey, kBlack);
    });
}

Canvas DrawPulse(Rgb color)
{
    return DrawAnimated([&](Canvas& cell, int f) {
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
        cell.FillPolygon(Rotated(bar, 12.5, 12.5, kPi / 4.0 + (f % 2) * 0.08), red);
        cell.Outline(red, kKey, kBlack);
    });
}

Canvas DrawGrab(Rgb color)
{
    Canvas canvas(16, 16, kKey);
    canvas.FillPolygon({{2, 5}, {5, 2}, {13, 2}, {13, 13}, {5, 13}, {2, 10}}, color);
    canvas.FillRect(6, 5, 11, 6, kBlack);
    canvas.FillRect(6, 8, 11, 9, kBlack);
    canvas.FillRect(6, 11, 11, 12, kBlack);
    canvas.Outline(color, kKey, kBlack);
    return canvas;
}

} // namespace

bool WriteCursors(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "Bitmaps" / "Interface";
    const Rgb amber{255, 200, 40};
    const Rgb green{80, 230, 90};
    const Rgb white{240, 240, 240};
    // File name and picture, as the cursor table names them.
    const std::pair<const char*, Canvas> cursors[] = {
        {"CursorDefault.bmp", DrawPointer()},
        {"Cursor-LeftBump.BMP", DrawBump(-1, 0)},
        {"Cursor-RightBump.BMP", DrawBump(1, 0)},
        {"Cursor-UpBump.BMP", DrawBump(0, -1)},
        {"Cursor-DownBump.BMP", DrawBump(0, 1)},
        {"Cursor-UpperLeftBump.BMP", DrawBump(-1, -1)},
        {"Cursor-UpperRightBump.BMP", DrawBump(1, -1)},
        {"Cursor-LowerLeftBump.BMP", DrawBump(-1, 1)},
        {"Cursor-LowerRightBump.BMP", DrawBump(1, 1)},
        {"CursorTarget.bmp", DrawReticle(Rgb{240, 60, 50}, 0)},
        {"CursorMove.bmp", DrawReticle(green, 1)},
        {"CursorPatrol.bmp", DrawReticle(white, 2)},
        {"CursorArtillery.BMP", DrawOrderCursor(amber, [&](Canvas& c) {
             c.Ring(12.5, 12.5, 0.0, 2.5, amber);
         })},
        {"CursorBridge.BMP", DrawOrderCursor(amber, [&](Canvas& c) {
             c.FillRect(6, 11, 19, 14, amber);
             c.FillRect(7, 9, 9, 16, amber);
             c.FillRect(16, 9, 18, 16, amber);
         })},
        {"CursorMine.BMP", DrawOrderCursor(amber, [&](Canvas& c) {
             c.Ring(12.5, 12.5, 0.0, 3.5, amber);
             c.Line(12, 6, 12, 18, amber);
             c.Line(6, 12, 18, 12, amber);
         })},
        {"CursorAirStrike.BMP", DrawOrderCursor(amber, [&](Canvas& c) {
             c.FillPolygon({{12.5, 5.0}, {15.0, 12.0}, {20.0, 14.0}, {12.5, 14.0}, {5.0, 14.0},
                           {10.0, 12.0}},
                          amber);
             c.FillRect(11, 14, 14, 19, amber);
         })},
        {"Pointer-IconGrab.bmp", DrawGrab(white)},
        {"Pointer-IconGrab-Y.bmp", DrawGrab(Rgb{255, 230, 60})},
        {"TacticleCursor-A.BMP", DrawPulse(Rgb{240, 50, 40})},
        {"TacticleCursorFriendly-A.BMP", DrawPulse(green)},
        {"IllegalCursor-A.BMP", DrawIllegal()},
    };
    bool ok = true;
    for (const auto& [name, picture] : cursors)
        ok &= WriteBmp(folder / name, picture);
    return ok;
}

} // namespace sampledata
