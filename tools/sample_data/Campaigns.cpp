// The index files of the bundled missions and the four-force map, with
// their briefing and strategic pictures: a contour map of the sample
// terrain's shapes, under snow for a snowing mission. The texts of the campaigns (scenario lists, briefings, commanders)
// are plain files in data/ and are not written here.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "fixtures/MissionIndexWriter.h"
#include "tools/missions/BundledForces.h"
#include "tools/missions/BundledMissions.h"
#include "tools/missions/MissionStamps.h"
#include "tools/sample_data/TerrainSample.h"
#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"

namespace sampledata {
namespace {

struct BundledIndex
{
    const char* base;      // mission file base name
    int32_t stamp;         // the mission file's time stamp
    const char* nameKey;
    const char* descriptionKey;
    bool networked;        // offered for networked games
    double sunAngle;       // turns the shading so the maps differ
    int32_t forceCount;    // 2, or 4 for the map of two to four players
    bool chinaFirst = false; // force 1 China, force 2 the United States
};

constexpr BundledIndex kIndexes[] = {
    {"ridge1", missions::kRidge1TimeStamp, "MISSION_RIDGE1_NAME", "MISSION_RIDGE1_DESC", false, 0.0, 2},
    {"ridge2", missions::kRidge2TimeStamp, "MISSION_RIDGE2_NAME", "MISSION_RIDGE2_DESC", false, 1.2, 2},
    {"ridge3", missions::kRidge3TimeStamp, "MISSION_RIDGE3_NAME", "MISSION_RIDGE3_DESC", false, 0.6,
     2},
    {"gorge1", missions::kGorge1TimeStamp, "MISSION_GORGE1_NAME", "MISSION_GORGE1_DESC", true, 2.4, 2},
    {"river4", missions::kRiver4TimeStamp, "MISSION_RIVER4_NAME", "MISSION_RIVER4_DESC", true, 3.6,
     4},
    // China's campaign: the same battles, China as force 1.
    {"ridge1cn", missions::kRidge1ChinaTimeStamp, "MISSION_RIDGE1_NAME", "MISSION_RIDGE1CN_DESC", false,
     0.0, 2, true},
    {"ridge2cn", missions::kRidge2ChinaTimeStamp, "MISSION_RIDGE2_NAME", "MISSION_RIDGE2CN_DESC", false,
     1.2, 2, true},
    {"ridge3cn", missions::kRidge3ChinaTimeStamp, "MISSION_RIDGE3_NAME", "MISSION_RIDGE3CN_DESC",
     false, 0.6, 2, true},
};

// The sample map: 320 cells of 16 units each way.
constexpr int kMapCells = 320;
constexpr double kWorldSize = kMapCells * 16.0;
// The battle's small map and the strategic map show the world inside a band
// of 1024 units on every side (MapPanel::kBorder): the pictures show that
// part, so that markers and clicks meet the ground the picture shows there.
constexpr double kMapBorder = 1024.0;
constexpr double kMappedSize = kWorldSize - 2.0 * kMapBorder;

bool IsWinter(const BundledIndex& index);

fixtures::MissionIndexRecord IndexRecord(const BundledIndex& index)
{
    fixtures::MissionIndexRecord record;
    record.missionFile = std::string(index.base) + ".qve";
    record.dateStamp = index.stamp;
    record.terrainFile = IsWinter(index) ? kSampleWinterTerrainName : kSampleTerrainName;
    record.nameKey = index.nameKey;
    record.descriptionKey = index.descriptionKey;
    record.mapWidth = kMapCells;
    record.mapHeight = kMapCells;
    record.forceCount = index.forceCount;
    // No force is played by the computer: in a networked game all are
    // players' forces. Forces 1 and 2 must be taken; 3 and 4 (United States
    // and China again, on their partners' teams) are optional, so two to
    // four players can play the four-force map.
    record.forces[0] = {"FORCE_UNITED_STATES", 1, missions::kForcePoints, 0, 0};
    record.forces[1] = {"FORCE_CHINA", 2, missions::kForcePoints, 0, 0};
    if (index.chinaFirst)
        std::swap(record.forces[0], record.forces[1]);
    record.teamLists[0] = "1";
    record.teamLists[1] = "2";
    if (index.forceCount == 4) {
        record.forces[2] = {"FORCE_UNITED_STATES", 1, missions::kForcePoints, 1, 0};
        record.forces[3] = {"FORCE_CHINA", 2, missions::kForcePoints, 1, 0};
        record.teamLists[0] = "1,3";
        record.teamLists[1] = "2,4";
    }
    record.playableFlagsGiven = index.networked ? 1 : 0;
    return record;
}

// Ground height in world units at a world point (y north): the eastern
// ridge, the river valley (its ford drawn as shallows), the lake basin and
// some rolling ground.
double Height(double x, double y)
{
    auto bump = [](double dx, double dy, double r) { return std::exp(-(dx * dx + dy * dy) / (r * r)); };
    // The ridge runs from (3800, 900) to (4700, 4300).
    const double t = std::clamp(((x - 3800) * 900 + (y - 900) * 3400) / (900.0 * 900 + 3400.0 * 3400), 0.0, 1.0);
    const double ridge = 260.0 * bump(x - (3800 + 900 * t), y - (900 + 3400 * t), 520.0);
    const double river = -70.0 * bump(x - 3275, 0.0, 260.0);
    const double lake = -60.0 * bump(x - 1600, y - 3440, 420.0);
    const double rolling = 25.0 * std::sin(x / 610.0) * std::cos(y / 530.0) + 15.0 * std::sin((x + y) / 900.0);
    return 120.0 + ridge + river + lake + rolling;
}

// The mission of the index snows: its pictures show the ground under snow.
bool IsWinter(const BundledIndex& index)
{
    for (const missions::BundledMission& mission : missions::kBundledMissions)
        if (std::string(mission.mName) == index.base)
            return mission.mSnow;
    for (const missions::BundledMission& mission : missions::kChinaCampaignMissions)
        if (std::string(mission.mName) == index.base)
            return mission.mSnow;
    return false;
}

// The map's colours: summer's green lowland and tan heights, or the same
// ground under snow, the water iced grey-blue.
struct MapColours
{
    Rgb low, high, water, shallows, line, wall, track;
};
constexpr MapColours kSummerMap{{70, 104, 62},   {176, 160, 118}, {56, 92, 150}, {96, 136, 176},
                                {60, 48, 36},    {40, 36, 34},    {150, 120, 80}};
constexpr MapColours kWinterMap{{232, 236, 242}, {176, 182, 192}, {64, 96, 140},  {130, 160, 190},
                                {112, 120, 136}, {70, 70, 76},    {150, 140, 128}};

// A shaded contour map of the terrain's mapped part, north up. No title: the
// map panel, the strategic map and the briefing draw their markers over all of it.
Canvas DrawMap(const BundledIndex& index, int size)
{
    Canvas canvas(size, size);
    const double step = 20.0;   // units between contour lines
    const MapColours& colours = IsWinter(index) ? kWinterMap : kSummerMap;
    const Rgb low = colours.low;
    const Rgb high = colours.high;
    const Rgb water = colours.water;
    const Rgb shallows = colours.shallows;
    const Rgb line = colours.line;
    const double lx = std::cos(index.sunAngle);
    const double ly = std::sin(index.sunAngle);
    // Pixel centres to world points.
    const auto worldX = [&](int px) { return kMapBorder + (px + 0.5) * kMappedSize / size; };
    const auto worldY = [&](int py) { return kWorldSize - kMapBorder - (py + 0.5) * kMappedSize / size; };
    auto heightAt = [&](int px, int py) { return Height(worldX(px), worldY(py)); };
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            const double h = heightAt(px, py);
            const double wx = worldX(px);
            const double wy = worldY(py);
            const bool inRiver = wx > 3200 && wx < 3350;
            const bool inLake = std::hypot(wx - 1600, wy - 3440) < 330 ||
                                std::hypot(wx - kSampleBayX, wy - kSampleBayY) < 140;
            if (inRiver || inLake) {
                const bool ford = inRiver && wy > sampledata::kSampleFordSouth && wy < sampledata::kSampleFordNorth;
                canvas.Set(px, py, ford ? shallows : water);
                continue;
            }
            const double dx = heightAt(std::min(px + 1, size - 1), py) - heightAt(std::max(px - 1, 0), py);
            const double dy = heightAt(px, std::max(py - 1, 0)) - heightAt(px, std::min(py + 1, size - 1));
            const double shade = std::clamp(0.5 - (dx * lx + dy * ly) / 60.0, 0.0, 1.0);
            Rgb colour = Mix(low, high, std::clamp((h - 60.0) / 300.0, 0.0, 1.0));
            colour = Mix(Mix(colour, kBlack, 0.35), Mix(colour, kWhite, 0.25), shade);
            const bool contour = std::floor(h / step) != std::floor(heightAt(std::min(px + 1, size - 1), py) / step) ||
                                 std::floor(h / step) != std::floor(heightAt(px, std::min(py + 1, size - 1)) / step);
            canvas.Set(px, py, contour ? Mix(colour, line, 0.7) : colour);
        }
    }
    // The walled compound and the dirt track, as the sample map has them.
    const auto toPixel = [&](double world) { return static_cast<int>((world - kMapBorder) * size / kMappedSize); };
    const Rgb wall = colours.wall;
    const int cx0 = toPixel(1868), cx1 = toPixel(2268), cy0 = size - toPixel(1762), cy1 = size - toPixel(1412);
    canvas.Line(cx0, cy0, cx1, cy0, wall);
    canvas.Line(cx0, cy0, cx0, cy1, wall);
    canvas.Line(cx1, cy0, cx1, cy1, wall);
    const Rgb track = colours.track;
    canvas.Line(toPixel(1050), size - toPixel(2200), toPixel(3000), size - toPixel(2200), track);
    return canvas;
}

} // namespace

bool WriteCampaigns(const std::filesystem::path& root)
{
    bool ok = true;
    const std::filesystem::path folder = root / "scenarios";
    for (const BundledIndex& index : kIndexes) {
        const std::string base = index.base;
        ok = WriteFile(folder / (base + ".IDX"), fixtures::BuildMissionIndex(IndexRecord(index))) && ok;
        // The battle map panel shows the high-resolution picture at its own size.
        ok = WriteBmp(folder / (base + "hires.bmp"), DrawMap(index, 176)) && ok;
        ok = WriteBmp(folder / (base + "strat.bmp"), DrawMap(index, 512)) && ok;
    }
    return ok;
}

} // namespace sampledata
