// The scenery's models: two tree kits and the forest resource file that
// names them, a bush and a house with their model lists. Every part is a
// flat-coloured box.
#include <string>

#include "fixtures/FeatureWriter.h"
#include "fixtures/KitWriter.h"
#include "tools/sample_data/SampleData.h"

namespace sampledata {
namespace {

// A trunk and a crown of boxes narrowing upwards; the crown colour is the
// tree's own.
fixtures::KitFile TreeKit(const std::array<int32_t, 3>& crown, float height)
{
    fixtures::KitFile kit;
    // The order matters: the boxes below refer to these materials by index, 0 for the trunk and 1
    // for the crown.
    kit.materials.push_back(fixtures::MakeFlatMaterial({96, 64, 36}));
    kit.materials.push_back(fixtures::MakeFlatMaterial(crown));
    // The "*" stands in the parent's place for the root part. Each name listed here has to match
    // the name of a box.
    kit.hierarchy = {{"Trunk", "*"}};
    const float trunk = 0.3f * height;
    // A box is given by its centre and its half sizes, so a centre at half the trunk's height puts
    // its foot at 0.
    kit.objects.push_back(fixtures::MakeBoxObject("Trunk", {0, 0, 0.5f * trunk}, {0.5f, 0.5f, 0.5f * trunk}, 0));
    const int layers = 3;
    // For a height of 18 the trunk takes 5.4 and each layer 4.2; the layers' centres are at 7.5,
    // 11.7 and 15.9, and the top box ends exactly at 18.
    const float layer = (height - trunk) / layers;
    for (int i = 0; i < layers; ++i) {
        const std::string name = "Crown" + std::to_string(i + 1);
        // Half widths shrink by 0.28 of the lowest one per layer: for a height of 18 they are
        // about 3.24, 2.33 and 1.43. More than four layers would make this negative.
        const float half = 0.18f * height * (1.0f - 0.28f * static_cast<float>(i));
        kit.hierarchy.push_back({name, "Trunk"});
        kit.objects.push_back(fixtures::MakeBoxObject(
            name, {0, 0, trunk + (static_cast<float>(i) + 0.5f) * layer}, {half, half, 0.5f * layer}, 1, crown));
    }
    return kit;
}

fixtures::KitFile BushKit()
{
    fixtures::KitFile kit;
    kit.materials.push_back(fixtures::MakeFlatMaterial({70, 120, 50}));
    kit.hierarchy = {{"Bush", "*"}};
    // Centre and half height are both 1.2, so the bush stands on the ground and is 2.4 high.
    kit.objects.push_back(fixtures::MakeBoxObject("Bush", {0, 0, 1.2f}, {1.8f, 1.5f, 1.2f}, 0, {70, 120, 50}));
    return kit;
}

// Walls 12 x 8 and 6 high under a darker roof.
fixtures::KitFile HouseKit()
{
    fixtures::KitFile kit;
    kit.materials.push_back(fixtures::MakeFlatMaterial({200, 190, 170}));
    kit.materials.push_back(fixtures::MakeFlatMaterial({130, 60, 50}));
    kit.hierarchy = {{"Walls", "*"}, {"Roof", "Walls"}};
    kit.objects.push_back(fixtures::MakeBoxObject("Walls", {0, 0, 3}, {6, 4, 3}, 0, {200, 190, 170}));
    // The roof spans heights 6 to 8, resting on the walls' top, and overhangs them by 0.5 on each
    // side.
    kit.objects.push_back(fixtures::MakeBoxObject("Roof", {0, 0, 7}, {6.5f, 4.5f, 1}, 1, {130, 60, 50}));
    return kit;
}

} // namespace

std::string ModelList(const char* kit)
{
    std::string list;
    for (int first = 0; first < 3; ++first) {
        for (int second = 0; second < 3; ++second)
            list += "model " + std::to_string(first) + " " + std::to_string(second) + " " + kit + "\r\n";
    }
    return list;
}

bool WriteScenery(const std::filesystem::path& root)
{
    const std::filesystem::path models = root / "Models";
    bool ok = WriteFile(models / "pine.kit", fixtures::BuildKit(TreeKit({40, 96, 48}, 18.0f)));
    ok = WriteFile(models / "fir.kit", fixtures::BuildKit(TreeKit({28, 80, 60}, 24.0f))) && ok;
    ok = WriteFile(models / "bush.kit", fixtures::BuildKit(BushKit())) && ok;
    ok = WriteFile(models / "house.kit", fixtures::BuildKit(HouseKit())) && ok;
    // The kit names must match the two files written above.
    ok = WriteText(root / "forest.rsc", fixtures::ForestResourceText({{0, "pine.kit"}, {1, "fir.kit"}})) && ok;
    ok = WriteText(root / "bush.rsc", ModelList("bush.kit")) && ok;
    ok = WriteText(root / "house.rsc", ModelList("house.kit")) && ok;
    return ok;
}

} // namespace sampledata
