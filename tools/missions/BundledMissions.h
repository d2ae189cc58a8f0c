// The bundled missions: their names, time stamps and script sources (the
// ".qvs" files beside this header), and the mission file each one becomes.
// The sample-data writer and the tests build the files with this same code.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/MissionWriter.h"
#include "tools/ScriptAssembler/ScriptAssembler.h"
#include "tools/missions/BundledFeatures.h"
#include "tools/missions/BundledForces.h"
#include "tools/missions/MissionStamps.h"
#include "tools/sample_data/TerrainSample.h"

namespace missions
{
struct BundledMission
{
    const char* mName; // the file's base name in the scenarios folder
    int32_t mTimeStamp;
    MissionForces mForces = MissionForces::kRoad;
    // The side of force 1, the force a single player commands (1 United
    // States, 2 China); force 2 is the other side.
    int32_t mForce1Side = kSideUS;
    // The script source's base name when it is another mission's.
    const char* mSource = nullptr;
    // A winter battle in falling snow.
    bool mSnow = false;
};

// The campaign's three missions, in their order, then gorge1, the networked
// map of two players.
inline constexpr BundledMission kBundledMissions[] = {
    {"ridge1", kRidge1TimeStamp, MissionForces::kFirst},
    {"ridge2", kRidge2TimeStamp, MissionForces::kRoad},
    {"ridge3", kRidge3TimeStamp, MissionForces::kLarge, kSideUS, nullptr, true},
    {"gorge1", kGorge1TimeStamp, MissionForces::kSupported},
};
inline constexpr int kCampaignMissions = 3;

// China's campaign: the same three battles on the same ground and scripts,
// played from China's side. China is force 1, the single player's force,
// where the United States campaign has its own force; the United States
// holds what China holds there.
inline constexpr BundledMission kChinaCampaignMissions[] = {
    {"ridge1cn", kRidge1ChinaTimeStamp, MissionForces::kFirst, kSideChina, "ridge1"},
    {"ridge2cn", kRidge2ChinaTimeStamp, MissionForces::kRoad, kSideChina, "ridge2"},
    {"ridge3cn", kRidge3ChinaTimeStamp, MissionForces::kLarge, kSideChina, "ridge3", true},
};
static_assert(std::size(kChinaCampaignMissions) == kCampaignMissions);

// The networked map for two to four players (tools/missions/BundledForces.h).
inline constexpr BundledMission kFourForceMission{"river4", kRiver4TimeStamp, MissionForces::kBanks};

// Every bundled script's block 0 holds the mission's own handlers.
inline constexpr int32_t kMissionBlock = 0;

// The script source: <sourceRoot>/tools/missions/<name>.qvs (or the
// source's name). False when the file cannot be read.
inline bool ReadMissionSource(const std::filesystem::path& sourceRoot, const BundledMission& mission,
                              std::string& source)
{
    const char* base = mission.mSource != nullptr ? mission.mSource : mission.mName;
    std::ifstream in(sourceRoot / "tools" / "missions" / (std::string(base) + ".qvs"), std::ios::binary);
    if (!in)
        return false;
    source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The elevation layer of the sample map that every bundled mission plays
// on (needs tools/sample_data/TerrainSample.cpp); with winter, the same
// ground under snow.
inline fixtures::ElevationLayerRecord SampleElevationLayer(bool winter = false)
{
    fixtures::ElevationLayerRecord layer;
    layer.terrainName = winter ? sampledata::kSampleWinterTerrainName : sampledata::kSampleTerrainName;
    layer.first = sampledata::kSampleCells;
    layer.second = sampledata::kSampleCells;
    for (const sampledata::SampleGroundMaterial& material :
         winter ? sampledata::kSampleWinterGroundMaterials : sampledata::kSampleGroundMaterials)
        layer.materials.push_back({material.name, 0, material.texture});
    for (const sampledata::SampleTransition& transition : sampledata::SampleTransitions(winter)) {
        fixtures::MissionWriter::ElevationTransition stored;
        stored.code = transition.code;
        stored.texture = transition.texture;
        layer.transitions.push_back(stored);
    }
    layer.materialMap = sampledata::SampleMaterialMap();
    return layer;
}

// The season of a snowing mission's map (tread marks and models take
// their winter looks), and where its snow object stands: it moves itself in
// front of the camera.
inline constexpr int32_t kWinterSeason = 1;
// The snowing mission's light: a grey sky's even light, much of it
// ambient, so that the snow lies bright rather than grey.
inline constexpr std::array<int32_t, 3> kWinterAmbient{200, 204, 216};
inline constexpr std::array<float, 2> kSnowAt{2500.0f, 2500.0f};

// The mission file: the mission's time stamp, the default environment
// (noon, fog 400 / 1500, clouds, three water textures; winter season and
// light when the mission snows), the force block
// given (by default force 1 United States, force 2 China, teams "1" and
// "2", budgets 100), the elevation layer (an empty one when none is given), the
// templates section given (none by default), the assembled script and the
// layers given (none by default). False with the assembler's "line N: ..."
// in error when the source does not assemble.
inline bool BuildMissionFile(const BundledMission& mission, std::string_view source,
                             const std::optional<fixtures::ElevationLayerRecord>& elevation,
                             std::vector<uint8_t>& bytes, std::string& error,
                             const std::vector<uint8_t>& layers = {}, const std::vector<uint8_t>& templates = {},
                             const fixtures::ForceSetupRecord& forces = fixtures::ForceSetupRecord{})
{
    fixtures::MissionFrame frame;
    frame.timeStamp = mission.mTimeStamp;
    if (mission.mSnow) {
        frame.environment.season = kWinterSeason;
        frame.environment.ambient = kWinterAmbient;
    }
    frame.forces = forces;
    frame.scriptBlockIndex = kMissionBlock;
    frame.elevation = elevation;
    frame.layers = layers;
    frame.templates = templates;
    if (!script_asm::Assemble(source, frame.script, error))
        return false;
    fixtures::MissionWriter writer;
    writer.WriteMissionFrame(frame);
    bytes = writer.Data();
    return true;
}

// The sample map's elevation layer, the templates of
// tools/missions/BundledForces.h and one layer of the scenery and the placed
// forces, with the two-force block (force 1 of the mission's side); with
// fourForces, forces 3 and 4 too and the four-force block.
inline bool BuildPlacedMissionFile(const BundledMission& mission, std::string_view source, std::vector<uint8_t>& bytes,
                                   std::string& error, bool fourForces)
{
    fixtures::MissionWriter body;
    int32_t count = 0;
    uint32_t nextId = kFirstPlacedId;
    AppendBundledScenery(body, count, nextId, mission.mSnow);
    AppendBundledForces(body, count, nextId, mission.mForces, mission.mForce1Side);
    if (fourForces)
        AppendFourForceExtras(body, count, nextId);
    if (mission.mSnow) {
        // Last, so that every other object keeps its id.
        fixtures::GameObjectRecord g = PlacedWithId(nextId, kSnowAt[0], kSnowAt[1], 0.0f);
        g.gameName = "Snow";
        fixtures::VisibleObjectRecord v;
        v.resourceName = "";
        v.groundClamp = 0;
        v.alignToGround = 0;
        body.InstanceHeader("Snow");
        body.GameObjectData(g).VisibleObjectData(v);
        ++count;
    }
    fixtures::ForceSetupRecord setup = fourForces ? FourForceSetup() : TwoForceSetup();
    if (!fourForces && mission.mForce1Side == kSideChina)
        setup.sides = {kSideChina, kSideUS, 0, 0};
    return BuildMissionFile(mission, source, SampleElevationLayer(mission.mSnow), bytes, error, OneLayer("Scenery", body, count),
                            BundledTemplates(mission.mForces == MissionForces::kSupported), setup);
}

// The whole bundled mission as make_sample_data writes it.
inline bool BuildBundledMissionFile(const BundledMission& mission, std::string_view source,
                                    std::vector<uint8_t>& bytes, std::string& error)
{
    return BuildPlacedMissionFile(mission, source, bytes, error, false);
}

// The four-force map as make_sample_data writes it.
inline bool BuildFourForceMissionFile(const BundledMission& mission, std::string_view source,
                                      std::vector<uint8_t>& bytes, std::string& error)
{
    return BuildPlacedMissionFile(mission, source, bytes, error, true);
}
} // namespace missions
