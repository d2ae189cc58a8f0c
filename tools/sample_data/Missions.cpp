// The bundled missions: data/scenarios/ridge1.qve, ridge2.qve, ridge3.qve,
// gorge1.qve, China's ridge1cn.qve, ridge2cn.qve, ridge3cn.qve and the
// four-force river4.qve, each the sample map's elevation layer with the
// mission's script, which is assembled from its source in tools/missions/,
// the templates and placed forces of tools/missions/BundledForces.h and the
// scenery layer of tools/missions/BundledFeatures.h; with the placed
// bridge's model.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/KitWriter.h"
#include "tools/missions/BundledFeatures.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"

namespace sampledata {
namespace {

// A grey deck across the river (along its y axis) on two darker piers.
fixtures::KitFile BridgeKit()
{
    const float half = 0.5f * missions::kBridgeLength;
    fixtures::KitFile kit;
    kit.materials.push_back(fixtures::MakeFlatMaterial({150, 150, 145}));
    kit.materials.push_back(fixtures::MakeFlatMaterial({90, 85, 80}));
    kit.hierarchy = {{"Body", "*"}, {"Piers", "Body"}};
    kit.objects.push_back(fixtures::MakeBoxObject("Body", {0, 0, -0.5f}, {12, half, 1}, 0, {150, 150, 145}));
    kit.objects.push_back(fixtures::MakeBoxObject("Piers", {0, 0, -12}, {4, 0.3f * half, 11}, 1, {90, 85, 80}));
    return kit;
}

// Packed gravel with darker wheel ruts, for the road and its junctions.
Canvas RoadTexture()
{
    Canvas canvas(32, 32, Rgb{128, 112, 88});
    canvas.FillRect(0, 8, 31, 10, Rgb{104, 90, 70});
    canvas.FillRect(0, 21, 31, 23, Rgb{104, 90, 70});
    return canvas;
}

// The snowing mission's road: packed grey-white snow, the ruts slush.
Canvas WinterRoadTexture()
{
    Canvas canvas(32, 32, Rgb{182, 184, 190});
    canvas.FillRect(0, 8, 31, 10, Rgb{132, 128, 122});
    canvas.FillRect(0, 21, 31, 23, Rgb{132, 128, 122});
    return canvas;
}

using BuildFunction = bool (*)(const missions::BundledMission&, std::string_view, std::vector<uint8_t>&,
                               std::string&);

// Assembles the mission's script source and writes scenarios/<name>.qve.
bool WriteMission(const std::filesystem::path& root, const missions::BundledMission& mission, BuildFunction build)
{
    std::string source;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!missions::ReadMissionSource(BRANNOCH_SOURCE_DIR, mission, source)) {
        std::fprintf(stderr, "make_sample_data: cannot read the script source of %s\n", mission.mName);
        return false;
    }
    if (!build(mission, source, bytes, error)) {
        std::fprintf(stderr, "make_sample_data: %s.qvs %s\n", mission.mName, error.c_str());
        return false;
    }
    return WriteFile(root / "scenarios" / (std::string(mission.mName) + ".qve"), bytes);
}

} // namespace

bool WriteMissions(const std::filesystem::path& root)
{
    bool ok = WriteFile(root / "Models" / "bridge.kit", fixtures::BuildKit(BridgeKit()));
    ok = WriteText(root / "bridge.rsc", ModelList("bridge.kit")) && ok;
    for (const char* texture : missions::kRoadTextures)
        ok = WriteBmp(root / "Bitmaps" / texture, RoadTexture()) && ok;
    for (const char* texture : missions::kWinterRoadTextures)
        ok = WriteBmp(root / "Bitmaps" / texture, WinterRoadTexture()) && ok;
    for (const missions::BundledMission& mission : missions::kBundledMissions)
        ok = WriteMission(root, mission, missions::BuildBundledMissionFile) && ok;
    for (const missions::BundledMission& mission : missions::kChinaCampaignMissions)
        ok = WriteMission(root, mission, missions::BuildBundledMissionFile) && ok;
    return WriteMission(root, missions::kFourForceMission, missions::BuildFourForceMissionFile) && ok;
}

} // namespace sampledata
