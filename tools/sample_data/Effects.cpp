// The effects' data: every sprite, atlas and decal texture the flashes,
// explosions, debris, smoke, impacts, snow, shadows and tread marks draw
// with (32-bit Targa with alpha, drawn here), the drive-to marker and tread
// bitmaps, and the thirteen debris kits.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/ImageWriter.h"
#include "fixtures/KitWriter.h"
#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"

namespace sampledata {
namespace {

using fixtures::Rgba;
// One pixel from its position in a cell: u, v in [0, 1), the cell's index.
using Painter = std::function<Rgba(double u, double v, int cell)>;

uint8_t Byte(double value)
{
    return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
}

Rgba Tinted(Rgba colour, double alpha)
{
    colour.a = Byte(alpha * 255.0);
    return colour;
}

double Radius(double u, double v)
{
    return std::hypot(u - 0.5, v - 0.5) * 2.0;
}

// An atlas of columns x rows cells of size x size pixels in all.
std::vector<uint8_t> Atlas(int size, int columns, int rows, const Painter& paint)
{
    std::vector<Rgba> pixels;
    pixels.reserve(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double cx = (x + 0.5) * columns / size;
            const double cy = (y + 0.5) * rows / size;
            const int cell = static_cast<int>(cy) * columns + static_cast<int>(cx);
            pixels.push_back(paint(cx - std::floor(cx), cy - std::floor(cy), cell));
        }
    }
    fixtures::TargaLayout layout;
    layout.width = size;
    layout.height = size;
    return fixtures::BuildTarga(layout, pixels);
}

// A fireball that swells and fades over the cells.
Painter Fireball(int cells, Rgba core, Rgba rim)
{
    return [=](double u, double v, int cell) {
        const double t = (cell + 0.5) / cells;
        const double r = Radius(u, v) / (0.35 + 0.6 * t);
        if (r >= 1.0)
            return Rgba{0, 0, 0, 0};
        return Tinted(Mix(core, rim, r), (1.0 - r) * (1.0 - 0.8 * t));
    };
}

// A soft puff that grows and thins over the cells.
Painter Puff(int cells, Rgba colour)
{
    return [=](double u, double v, int cell) {
        const double t = (cell + 0.5) / cells;
        const double r = Radius(u, v) / (0.4 + 0.55 * t);
        if (r >= 1.0)
            return Rgba{0, 0, 0, 0};
        return Tinted(colour, (1.0 - r * r) * (0.8 - 0.6 * t));
    };
}

// A star of `points` rays, turned by `turn` radians.
Painter Star(int points, double turn, Rgba colour)
{
    return [=](double u, double v, int) {
        const double r = Radius(u, v);
        const double a = std::atan2(v - 0.5, u - 0.5) + turn;
        const double ray = std::pow(std::fabs(std::cos(a * points / 2.0)), 12.0);
        const double glow = std::max(0.0, 1.0 - r * 2.0) + ray * std::max(0.0, 1.0 - r);
        return Tinted(colour, std::min(1.0, glow));
    };
}

// A ring of light with a soft edge.
Painter Ring(double radius, Rgba colour)
{
    return [=](double u, double v, int) {
        const double d = std::fabs(Radius(u, v) - radius);
        return Tinted(colour, std::max(0.0, 1.0 - d * 8.0));
    };
}

// A dark scorch with a ragged edge.
Painter Scorch(int lobes, double phase)
{
    return [=](double u, double v, int) {
        const double a = std::atan2(v - 0.5, u - 0.5);
        const double edge = 0.8 + 0.15 * std::sin(a * lobes + phase);
        const double r = Radius(u, v) / edge;
        if (r >= 1.0)
            return Rgba{0, 0, 0, 0};
        return Tinted(Mix(Rgb{20, 16, 12}, Rgb{70, 56, 40}, r), 1.0 - r * r * 0.7);
    };
}

// The drive-to marker: a yellow chevron pointing down on black (keyed).
Canvas DriveToMarker()
{
    Canvas canvas(32, 32);
    canvas.FillPolygon({{4, 6}, {16, 26}, {28, 6}, {22, 6}, {16, 17}, {10, 6}}, Rgb{240, 210, 40});
    canvas.Outline(Rgb{240, 210, 40}, kBlack, Rgb{90, 70, 10});
    return canvas;
}

// The camera's corner marker on a platoon's target: the bottom-right corner
// of the square round it (the camera turns it for the others). Screen
// sprites show their picture turned half round, so it is drawn top-left.
Canvas SelectionCorner()
{
    const Rgb yellow{250, 220, 60};
    Canvas canvas(16, 16);
    canvas.FillRect(1, 1, 4, 10, yellow);
    canvas.FillRect(1, 1, 10, 4, yellow);
    canvas.Outline(yellow, kBlack, Rgb{70, 50, 10});
    return canvas;
}

// The marker on what a vehicle fires at: a wedge at the middle of the
// square's bottom side pointing in at the target (turned for the others),
// drawn turned half round like the corner.
Canvas TargetAcquired()
{
    const Rgb red{255, 60, 40};
    Canvas canvas(16, 16);
    canvas.FillPolygon({{4, 1}, {8, 8}, {12, 1}}, red);
    canvas.Outline(red, kBlack, Rgb{90, 10, 5});
    return canvas;
}

// A tread mark: cross bars of the season's ground, darker than the ground.
Canvas TreadBitmap(Rgb dark, Rgb light)
{
    Canvas canvas(16, 16, light);
    for (int y = 0; y < 16; y += 4)
        canvas.FillRect(0, y, 16, y + 2, dark);
    return canvas;
}

// A lump of debris: a few boxes in the colour.
fixtures::KitFile DebrisKit(int seed, float size, const std::array<int32_t, 3>& colour)
{
    fixtures::KitFile kit;
    kit.materials.push_back(fixtures::MakeFlatMaterial(colour));
    kit.hierarchy = {{"Gib", "*"}};
    const float s = size;
    kit.objects.push_back(fixtures::MakeBoxObject("Gib", {0, 0, 0}, {s, s * 0.6f, s * 0.4f}, 0, colour));
    for (int i = 0; i < 1 + seed % 3; ++i) {
        const std::string name = "Shard" + std::to_string(i);
        const float o = s * (0.4f + 0.2f * static_cast<float>(i));
        kit.hierarchy.push_back({name, "Gib"});
        kit.objects.push_back(fixtures::MakeBoxObject(name, {o, (i % 2 ? -o : o) * 0.5f, s * 0.3f},
                                                      {s * 0.3f, s * 0.25f, s * 0.2f}, 0, colour));
    }
    return kit;
}

// The fireball sphere: an orange ball of radius 14, as big on screen as the
// 20-unit box it replaced (drawn half transparent; the burst draws it with a
// low vertex alpha, scaled up to half size).
fixtures::KitFile SphereKit()
{
    fixtures::KitFile kit;
    kit.materials.push_back(fixtures::MakeFlatMaterial({255, 170, 60}, 0.5f));
    kit.hierarchy = {{"Sphere", "*"}};
    kit.objects.push_back(fixtures::MakeBallObject("Sphere", {0, 0, 0}, 14.0f, 0, {255, 170, 60}));
    return kit;
}

struct Texture
{
    const char* name;
    int size;
    int columns;
    int rows;
    Painter paint;
};

std::vector<Texture> EffectTextures()
{
    const Rgba hot{255, 250, 210, 255};
    const Rgba orange{255, 140, 30, 255};
    const Rgba smoke{90, 90, 92, 255};
    std::vector<Texture> textures = {
        {"tankmuzzleflash-group1.tga", 96, 3, 3, Fireball(9, hot, orange)},
        {"explosion.tga", 96, 3, 3, Fireball(9, Rgba{255, 230, 150, 255}, Rgba{200, 60, 10, 255})},
        {"smoke1-group.tga", 128, 4, 4, Puff(16, smoke)},
        {"mgimpactgroup1.tga", 32, 2, 2, Puff(4, Rgba{170, 150, 120, 255})},
        {"fire1.tga", 32, 1, 1, Fireball(2, hot, Rgba{230, 80, 10, 255})},
        {"mgflash1.tga", 32, 1, 1, Star(2, 0.0, hot)},
        {"mgflash2.tga", 32, 1, 1, Star(2, 0.3, hot)},
        {"mgflash3.tga", 32, 1, 1, Star(6, 0.0, hot)},
        {"light_star.tga", 32, 1, 1, Star(4, 0.0, Rgba{255, 255, 230, 255})},
        {"light_star_rot.tga", 32, 1, 1, Star(4, 0.785, Rgba{255, 255, 230, 255})},
        {"snowflake.tga", 8, 1, 1, Puff(2, Rgba{250, 250, 255, 255})},
        // Dark grey where the shadow is, black (the key colour of its
        // materials entry) where it has faded out.
        {"tankshadow.tga", 32, 1, 1, [](double u, double v, int) {
             const double d = std::max(std::fabs(u - 0.5), std::fabs(v - 0.5)) * 2.0;
             const double alpha = d >= 1.0 ? 0.0 : 0.55 * (1.0 - d * d);
             return alpha < 0.15 ? Rgba{0, 0, 0, 0} : Tinted(Rgba{24, 24, 24, 255}, alpha);
         }},
    };
    const char* const scorches[] = {"scorchmark.tga", "scorchmark2.tga", "scorchmark3.tga", "scorchmark4.tga",
                                    "scorchmark5.tga"};
    for (int i = 0; i < 5; ++i)
        textures.push_back({scorches[i], 32, 1, 1, Scorch(5 + i, i * 1.3)});
    const Rgba styles[4] = {{255, 240, 190, 255}, {255, 200, 120, 255}, {220, 230, 255, 255}, {255, 180, 90, 255}};
    const char* const flashNames[4] = {"explodeflash1.tga", "explodeflash2.tga", "explodeflash3.tga",
                                       "explodeflash4.tga"};
    const char* const ringNames[4] = {"explodering1.tga", "explodering2.tga", "explodering3.tga",
                                      "explodering4.tga"};
    for (int style = 0; style < 4; ++style) {
        textures.push_back({flashNames[style], 32, 1, 1, Fireball(3, styles[style], orange)});
        textures.push_back({ringNames[style], 64, 1, 1, Ring(0.75, styles[style])});
    }
    return textures;
}

} // namespace

bool WriteEffects(const std::filesystem::path& root)
{
    bool ok = true;
    const std::filesystem::path effects = root / "Bitmaps" / "SpecialFX";
    for (const Texture& t : EffectTextures())
        ok = WriteFile(effects / t.name, Atlas(t.size, t.columns, t.rows, t.paint)) && ok;
    ok = WriteBmp(effects / "driveto.bmp", DriveToMarker()) && ok;
    ok = WriteBmp(effects / "selectioncorner.bmp", SelectionCorner()) && ok;
    ok = WriteBmp(effects / "targetacquired.bmp", TargetAcquired()) && ok;
    ok = WriteBmp(effects / "tread-summer.bmp", TreadBitmap(Rgb{70, 56, 36}, Rgb{112, 94, 66})) && ok;
    ok = WriteBmp(effects / "tread-winter.bmp", TreadBitmap(Rgb{150, 156, 166}, Rgb{196, 202, 210})) && ok;
    ok = WriteBmp(effects / "tread-desert.bmp", TreadBitmap(Rgb{150, 120, 80}, Rgb{196, 170, 120})) && ok;

    const std::filesystem::path debris = root / "Models" / "Structures" / "Debris";
    const std::array<int32_t, 3> metal = {84, 82, 74};
    const std::array<int32_t, 3> burnt = {40, 36, 32};
    for (int i = 1; i <= 9; ++i) {
        const auto& colour = i % 2 ? metal : burnt;
        ok = WriteFile(debris / ("biggib" + std::to_string(i) + ".kit"),
                       fixtures::BuildKit(DebrisKit(i, 6.0f + static_cast<float>(i % 4), colour))) && ok;
    }
    for (int i = 1; i <= 3; ++i)
        ok = WriteFile(debris / ("lilgib" + std::to_string(i) + ".kit"),
                       fixtures::BuildKit(DebrisKit(i, 2.5f + static_cast<float>(i) * 0.5f, burnt))) && ok;
    ok = WriteFile(debris / "explodesphere1.kit", fixtures::BuildKit(SphereKit())) && ok;
    return ok;
}

} // namespace sampledata
