// Two small world objects with their model kits, textures and model lists:
// a wooden crate and a water tower. The lists name one kit for every pair of
// level of detail and damage state, so the objects look the same in all.
#include <array>
#include <string>

#include "fixtures/KitWriter.h"
#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"

namespace sampledata {
namespace {

constexpr int kTextureSize = 64;

// Boards with dark seams and a darker cross brace, in wood colours.
Canvas DrawCrateTexture()
{
    const Rgb light{176, 132, 80};
    const Rgb dark{112, 78, 44};
    Canvas canvas(kTextureSize, kTextureSize, light);
    for (int y = 0; y < kTextureSize; ++y) {
        // A faint grain: every board is a little lighter in its middle.
        const int row = y % 16;
        const double shade = 1.0 - (row < 8 ? 8 - row : row - 8) * 0.012;
        for (int x = 0; x < kTextureSize; ++x)
            canvas.Set(x, y, Mix(dark, light, shade));
    }
    for (int y = 0; y < kTextureSize; y += 16)
        canvas.FillRect(0, y, kTextureSize, y + 1, dark);
    canvas.FillRect(0, 0, kTextureSize, 4, dark);
    canvas.FillRect(0, kTextureSize - 4, kTextureSize, kTextureSize, dark);
    canvas.FillRect(0, 0, 4, kTextureSize, dark);
    canvas.FillRect(kTextureSize - 4, 0, kTextureSize, kTextureSize, dark);
    for (int i = 0; i < 3; ++i) {
        canvas.Line(4, 4 + i, kTextureSize - 5, kTextureSize - 5 + i - 2, dark);
        canvas.Line(4, kTextureSize - 5 - i, kTextureSize - 5, 4 - i + 2, dark);
    }
    return canvas;
}

// Grey painted steel: vertical panels with rivet rows and a rust streak.
Canvas DrawTowerTexture()
{
    const Rgb steel{150, 156, 160};
    const Rgb seam{96, 100, 104};
    const Rgb rivet{200, 204, 208};
    const Rgb rust{140, 84, 52};
    Canvas canvas(kTextureSize, kTextureSize, steel);
    for (int x = 0; x < kTextureSize; x += 16) {
        canvas.FillRect(x, 0, x + 1, kTextureSize, seam);
        for (int y = 4; y < kTextureSize; y += 8)
            canvas.Set(x + 3, y, rivet);
    }
    canvas.FillRect(0, 20, kTextureSize, 21, seam);
    for (int y = 21; y < kTextureSize; ++y)
        canvas.Set(40 + (y % 3 == 0 ? 1 : 0), y, Mix(steel, rust, 0.3 + 0.6 * (y - 21) / 43.0));
    return canvas;
}

fixtures::KitMaterialRecord TexturedMaterial(const char* texture)
{
    fixtures::KitMaterialRecord material = fixtures::MakeFlatMaterial({255, 255, 255});
    material.texture = texture;
    return material;
}

// A crate of 3 units a side standing on the origin.
fixtures::KitFile CrateKit()
{
    fixtures::KitFile kit;
    kit.materials.push_back(TexturedMaterial("crate.bmp"));
    kit.hierarchy = {{"Crate", "*"}};
    kit.objects.push_back(fixtures::MakeBoxObject("Crate", {0, 0, 1.5f}, {1.5f, 1.5f, 1.5f}, 0));
    return kit;
}

// A tank 8 units wide on four legs, 17 units tall in all.
fixtures::KitFile WaterTowerKit()
{
    fixtures::KitFile kit;
    kit.materials.push_back(TexturedMaterial("watertower.bmp"));
    kit.materials.push_back(fixtures::MakeFlatMaterial({90, 92, 96}));
    kit.hierarchy = {{"Tank", "*"}};
    kit.objects.push_back(fixtures::MakeBoxObject("Tank", {0, 0, 14}, {4, 4, 3}, 0));
    const std::array<std::array<float, 2>, 4> corners{{{3, 3}, {-3, 3}, {-3, -3}, {3, -3}}};
    for (size_t i = 0; i < corners.size(); ++i) {
        const std::string leg = "Leg" + std::to_string(i + 1);
        kit.hierarchy.push_back({leg, "Tank"});
        kit.objects.push_back(
            fixtures::MakeBoxObject(leg, {corners[i][0], corners[i][1], 5.5f}, {0.4f, 0.4f, 5.5f}, 1));
    }
    return kit;
}

} // namespace

bool WriteModels(const std::filesystem::path& root)
{
    const std::filesystem::path models = root / "Models";
    bool ok = WriteBmp(models / "Structures" / "crate.bmp", DrawCrateTexture());
    ok = WriteBmp(models / "Structures" / "watertower.bmp", DrawTowerTexture()) && ok;
    ok = WriteFile(models / "crate.kit", fixtures::BuildKit(CrateKit())) && ok;
    ok = WriteFile(models / "watertower.kit", fixtures::BuildKit(WaterTowerKit())) && ok;
    ok = WriteText(root / "crate.rsc", ModelList("crate.kit")) && ok;
    ok = WriteText(root / "watertower.rsc", ModelList("watertower.kit")) && ok;
    return ok;
}

} // namespace sampledata
