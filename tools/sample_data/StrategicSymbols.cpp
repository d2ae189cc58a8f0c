// The strategic map's symbols: platoon letters, grid labels, waypoints,
// rally point, bridge, swamp, ford, minefield, vehicle and reticule, each a
// 16 x 16 picture on black (the transparent colour), and the two 32 x 32
// background tiles. Symbols the map tints are drawn in light grey.
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/win32/Fonts.h"
#include "screens/StrategicView.h"
#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TextMask.h"

namespace sampledata {
namespace {

constexpr int kSymbolSize = 16;
constexpr int kTileSize = 32;
constexpr Rgb kInk{230, 230, 230};
constexpr Rgb kLabelInk{153, 255, 153};
constexpr Rgb kRoute{204, 127, 76};
constexpr Rgb kWater{60, 110, 170};
constexpr Rgb kReed{90, 140, 60};
constexpr Rgb kSand{200, 180, 120};
constexpr Rgb kMineRed{220, 40, 30};
constexpr Rgb kBridgeBrown{150, 110, 70};

// Text centred on a symbol canvas.
void Stamp(Canvas& canvas, const char* text, int height, Rgb color)
{
    const TextMask mask(text, "Arial", height, FW_BOLD);
    mask.Draw(canvas, (canvas.Width() - mask.Width()) / 2, (canvas.Height() - mask.Height()) / 2, color);
}

Canvas Letter(const char* text, Rgb color)
{
    Canvas canvas(kSymbolSize, kSymbolSize);
    Stamp(canvas, text, 14, color);
    return canvas;
}

// The map tints the platoon symbols in the force's colour: they are white,
// so the tint comes out at full strength. Own platoons are a ring with the
// platoon's letter, every other platoon a solid vehicle, so the two read
// apart by shape as well as by colour.
Canvas Platoon(char letter)
{
    Canvas canvas(kSymbolSize, kSymbolSize);
    canvas.Ring(7.5, 7.5, 6.0, 8.0, kWhite);
    const char text[2] = {letter, '\0'};
    Stamp(canvas, text, 11, kWhite);
    return canvas;
}

Canvas Diamond(Rgb color, bool hollow)
{
    Canvas canvas(kSymbolSize, kSymbolSize);
    const Points outer = {{8, 1}, {15, 8}, {8, 15}, {1, 8}};
    canvas.FillPolygon(outer, color);
    if (hollow)
        canvas.FillPolygon({{8, 4}, {12, 8}, {8, 12}, {4, 8}}, kBlack);
    return canvas;
}

Canvas Flag()
{
    Canvas canvas(kSymbolSize, kSymbolSize);
    canvas.FillRect(3, 1, 5, 15, kInk);
    canvas.FillPolygon({{5, 1}, {14, 4.5}, {5, 8}}, kRoute);
    return canvas;
}

Canvas Bridge()
{
    Canvas canvas(kSymbolSize, kSymbolSize);
    canvas.FillRect(1, 6, 15, 10, kBridgeBrown);
    canvas.Line(1, 5, 14, 5, kInk);
    canvas.Line(1, 10, 14, 10, kInk);
    return canvas;
}

Canvas Marsh(Rgb ground)
{
    Canvas canvas(kSymbolSize, kSymbolSize);
    canvas.Ring(7.5, 7.5, 0.0, 7.0, ground);
    for (int y = 4; y < 13; y += 4)
        canvas.Line(3, y, 12, y, kWater);
    for (int x = 4; x < 13; x += 4)
        canvas.Line(x, 2, x, 6, kReed);
    return canvas;
}

Canvas Minefield()
{
    Canvas canvas(kSymbolSize, kSymbolSize);
    for (int i = 0; i < 4; ++i)
        canvas.Ring(4.0 + 7.0 * (i % 2), 4.0 + 7.0 * (i / 2), 0.0, 2.5, kMineRed);
    canvas.Line(0, 0, 15, 15, kInk);
    return canvas;
}

Canvas Vehicle()
{
    Canvas canvas(kSymbolSize, kSymbolSize);
    canvas.FillRect(0, 7, 16, 14, kWhite);
    canvas.FillRect(4, 3, 11, 8, kWhite);
    canvas.FillRect(10, 4, 16, 6, kWhite);
    return canvas;
}

Canvas Reticule()
{
    Canvas canvas(kSymbolSize, kSymbolSize);
    canvas.Ring(7.5, 7.5, 6.0, 7.6, kWhite);
    canvas.Line(7, 0, 7, 3, kWhite);
    canvas.Line(7, 12, 7, 15, kWhite);
    canvas.Line(0, 7, 3, 7, kWhite);
    canvas.Line(12, 7, 15, 7, kWhite);
    return canvas;
}

// A dark tile with a faint diagonal weave in the side's colour.
Canvas Background(Rgb base, Rgb weave)
{
    Canvas canvas(kTileSize, kTileSize, base);
    for (int i = 0; i < kTileSize; i += 8) {
        canvas.Line(i, 0, kTileSize - 1, kTileSize - 1 - i, weave);
        canvas.Line(0, i, kTileSize - 1 - i, kTileSize - 1, weave);
    }
    return canvas;
}

Canvas SymbolFor(const std::string& name)
{
    if (name.rfind("Platoon-", 0) == 0)
        return Platoon(name[8]);
    if (name.rfind("MapText-", 0) == 0) {
        const char text[2] = {name[8], '\0'};
        return Letter(text, kLabelInk);
    }
    if (name == "Vehicle.bmp")
        return Vehicle();
    if (name == "Swamp.bmp")
        return Marsh(kReed);
    if (name == "Ford.bmp")
        return Marsh(kSand);
    if (name == "Bridge.bmp")
        return Bridge();
    if (name == "RallyPoint.bmp")
        return Flag();
    if (name == "Waypoint.bmp")
        return Diamond(kRoute, false);
    if (name == "Patrolpoint.bmp")
        return Diamond(kRoute, true);
    if (name == "Minefield.bmp")
        return Minefield();
    return Reticule();
}

} // namespace

std::string StrategicSymbolMaterials()
{
    // Every symbol is keyed on its black ground, so only its shape is drawn.
    std::string text = "// The strategic map's symbols are keyed on black.\n";
    for (const char* name : StrategicSymbolBitmapNames())
        text += std::string("material ") + name + "\n    colorkey 0 0 0\nend\n";
    return text;
}

bool WriteStrategicSymbols(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "Bitmaps" / "StratView";
    bool ok = true;
    for (const char* name : StrategicSymbolBitmapNames())
        ok = WriteBmp(folder / name, SymbolFor(name)) && ok;
    ok = WriteBmp(folder / "stratback-us.bmp", Background(Rgb{12, 20, 36}, Rgb{24, 40, 70})) && ok;
    ok = WriteBmp(folder / "stratback-china.bmp", Background(Rgb{36, 14, 12}, Rgb{70, 28, 24})) && ok;
    return ok;
}

} // namespace sampledata
