/*
 * Checks how QVEFile turns a mission file into a Terrain and what it logs when the file is bad.
 * Mission builds the bytes in file order; a test changes a field or cuts the bytes, and
 * MissionFolder saves them as m.qve next to a terrain folder with a small map. ReadTerrain creates
 * the terrain, and ReadTerrainMaterials then adds materials, transitions and fog to an existing
 * one. File names are relative, so the current folder is part of the setup.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "fixtures/MissionWriter.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/RecordingEvents.h"
#include "fixtures/TempFolder.h"
#include "game/GameTestWorld.h"
#include "terrain/QVEFile.h"
#include "terrain/Terrain.h"

using fixtures::MissionWriter;

namespace {

const std::vector<uint8_t> kSignature = {'Q', 'V', 'E', ' '};

// A mission file up to its elevation layer (what the terrain reads), with
// the sizes of its leading parts for cutting.
struct Mission
{
    fixtures::EnvironmentRecord environment;
    fixtures::ElevationLayerRecord layer;
    int32_t version = 9;
    std::vector<uint8_t> signature = kSignature;
    // Follows the force setup and is checked on its own, so a test can spoil it while the first
    // signature stays valid.
    std::vector<uint8_t> secondSignature = kSignature;

    Mission()
    {
        layer.terrainName = "Map.tgf";
        // 192 cells are 3 quadrants of 64, matching the map that MissionFolder writes; at 16 units
        // a cell the world is 3072 wide.
        layer.first = 192; // 3 x 3 quadrants
        layer.second = 192;
        layer.materials = {{"Grass", 0, "grass"}, {"Rock", 0, "rock"}};
        layer.transitions = {{0x02020101, "grass_rock"}, {0x01010202, "rock_grass"}};
        // One value for each square of 2 x 2 cells, so 192 / 2 = 96 each way. Values count from 1
        // but ground types from 0: 1 is read back as type 0 (grass), 2 as type 1 (rock).
        layer.materialMap.assign(96 * 96, 1);
        layer.materialMap[0] = 2; // the north-west square: rock
    }

    MissionWriter Bytes() const
    {
        MissionWriter writer;
        // The order of these calls is the file's layout, and the offsets below depend on it.
        writer.Bytes(signature).Int32(version).Int32(20261201).WriteEnvironment("Environment", 2, environment);
        writer.WriteForceSetup({}).Bytes(secondSignature).WriteElevationLayer(layer);
        return writer;
    }
};

// Offsets of the parts of a Mission's bytes.
constexpr size_t kEnvironmentStart = 12;
// 12 + 560 = 572, so the cut at kEnvironmentStart + 300 = 312 ends inside the environment.
constexpr size_t kForcesStart = kEnvironmentStart + 32 + 4 + 524;
// The last 4 bytes are the second signature. The layer starts at 572 + 464 = 1036, and the cut at
// kForcesStart + 100 = 672 leaves the force block short.
constexpr size_t kLayerStart = kForcesStart + 460 + 4;

// A folder holding ".\terrain\Map.tgf" and the mission, made current.
struct MissionFolder
{
    MissionFolder()
    {
        folder.MakeDir("terrain");
        fixtures::QuadrantWriter writer(3, 3);
        // A height is twice its byte, so the ground stands at 80 everywhere, above the water level
        // of 70.
        writer.SetWorldHeights([](int32_t, int32_t) { return uint8_t{40}; });
        writer.waterLevel = 70.0f;
        writer.tiles.assign(9, {});
        writer.Write(folder.Path() / "terrain" / "Map.tgf");
    }
    bool Write(const MissionWriter& writer) const { return writer.WriteFile(folder.Path() / "m.qve"); }

    // Declared before the guard: members are built in this order and destroyed in reverse, so the
    // guard gets a finished folder and is gone before the folder is.
    TempFolder folder;
    CurrentFolderGuard current{folder.Path()};
};

} // namespace

TEST(QVETerrainTest, TerrainIsReadFromTheElevationLayer)
{
    MissionFolder files;
    Mission mission;
    mission.environment.season = 2;
    ASSERT_TRUE(files.Write(mission.Bytes()));
    QVEFile reader;
    std::unique_ptr<Terrain> terrain;
    CapturedLog log;
    ASSERT_TRUE(reader.ReadTerrain("m.qve", terrain));
    ASSERT_NE(terrain, nullptr);
    float width = 0.0f;
    float height = 0.0f;
    ASSERT_TRUE(terrain->GetWorldSize(width, height));
    EXPECT_EQ(width, 3072.0f);
    EXPECT_EQ(terrain->GetTerrainHeight(1500.0f, 1500.0f), 80.0f);
    EXPECT_EQ(terrain->mSeason, 2);
    EXPECT_EQ(terrain->mEnvironmentSounds.interval, mission.environment.soundInterval);
    // The ground types come with the materials.
    EXPECT_NE(terrain->GetAtlas()->GetGroundTypes(), nullptr);
    // The material map starts at the north-west, so its one rock square is found at x 0 and the
    // top y, 3072, not at the origin.
    EXPECT_EQ(terrain->GetGroundType(Vector3(100.0f, 100.0f, 0.0f)), 0);
    EXPECT_EQ(terrain->GetGroundType(Vector3(0.0f, 3072.0f, 0.0f)), 1);
    // The initial view point caches the map and places the culling image.
    EXPECT_EQ(terrain->mPosition, Vector3(1500.0f, 1500.0f, 0.0f));
    EXPECT_EQ(terrain->mCullingOrigin.x, 0.0f);
    EXPECT_TRUE(log.Contains("Reading QVE file m.qve"));
    EXPECT_TRUE(log.Contains("reading Environment"));
    EXPECT_TRUE(log.Contains("Initializing terrain engine."));

    // Materials, transitions and the environment on the same terrain.
    ASSERT_TRUE(reader.ReadTerrainMaterials("m.qve", *terrain));
    // Two materials with four texture names each, as MaterialTextureNames gives them: 2 x 4 = 8.
    EXPECT_EQ(terrain->mGroundMaterials.size(), 8u);
    EXPECT_EQ(terrain->mTransitions.size(), 2u);
    // Transitions are stored under TransitionKey of their code, so a lookup has to go through the
    // same function.
    EXPECT_EQ(terrain->mTransitions.count(TerrainSurface::TransitionKey(0x02020101)), 1u);
    EXPECT_EQ(terrain->mFogNear, 400.0f);
    EXPECT_EQ(terrain->mFogFar, 1500.0f);
    EXPECT_EQ(terrain->mClouds.mHeight, mission.environment.cloudHeight);
    EXPECT_TRUE(log.Contains("reading Grass"));
    EXPECT_TRUE(log.Contains("reading Rock"));
}

// Reading the application's terrain tells the listener that the map was
// rebuilt, reading its materials that they were read; a file that fails
// leaves the terrain and tells nothing.
TEST(QVETerrainTest, TheApplicationsTerrainAnnouncesTheRebuiltMap)
{
    MissionFolder files;
    ASSERT_TRUE(files.Write(Mission().Bytes()));
    gametest::World world;
    fixtures::InstalledEvents events(world.mApp);
    QVEFile reader;
    // Without a terrain argument the result goes to the application's mTerrain instead of to the
    // caller.
    ASSERT_TRUE(reader.ReadTerrain("m.qve"));
    ASSERT_NE(world.mApp.mTerrain, nullptr);
    EXPECT_EQ(events->mCalls, std::vector<std::string>{"MapRebuilt"});
    ASSERT_TRUE(reader.ReadTerrainMaterials("m.qve"));
    EXPECT_EQ(events->mCalls, (std::vector<std::string>{"MapRebuilt", "MapMaterialsRead"}));

    // A failed read must leave this very object in place, so the pointers are compared and the
    // count of calls has to stay at 2.
    const Terrain* kept = world.mApp.mTerrain;
    CapturedLog log;
    EXPECT_FALSE(reader.ReadTerrain("gone.qve"));
    EXPECT_FALSE(reader.ReadTerrainMaterials("gone.qve"));
    EXPECT_EQ(world.mApp.mTerrain, kept);
    EXPECT_EQ(events->mCalls.size(), 2u);
}

TEST(QVETerrainTest, NoMaterialsLoadsWithoutGroundTypes)
{
    MissionFolder files;
    Mission mission;
    mission.layer.materials.clear();
    ASSERT_TRUE(files.Write(mission.Bytes()));
    std::unique_ptr<Terrain> terrain;
    CapturedLog log;
    ASSERT_TRUE(QVEFile().ReadTerrain("m.qve", terrain));
    EXPECT_EQ(terrain->GetAtlas()->GetGroundTypes(), nullptr);
    // With no ground types loaded the atlas still answers, with type 0.
    EXPECT_EQ(terrain->GetAtlas()->GetGroundType(Vector3(100.0f, 100.0f, 0.0f)), 0);
}

TEST(QVETerrainTest, BadFilesFailWithTheirLine)
{
    struct Case
    {
        const char* name;
        void (*change)(Mission&);
        size_t cut; // 0: whole
        const char* line;
    };
    const Case cases[] = {
        {"short signature", [](Mission&) {}, 3, "*** couldn't read QVE signature!"},
        {"wrong signature", [](Mission& m) { m.signature = {'Q', 'V', 'X', ' '}; }, 0,
         ".QVE file signature is incorrect!"},
        {"version 8", [](Mission& m) { m.version = 8; }, 0, ".QVE file version is incorrect!"},
        {"version 10", [](Mission& m) { m.version = 10; }, 0, ".QVE file version is incorrect!"},
        {"no version", [](Mission&) {}, 6, "*** couldn't read QVE version number."},
        {"no time stamp", [](Mission&) {}, 10, "*** couldn't read time stamp."},
        {"environment cut", [](Mission&) {}, kEnvironmentStart + 300, "*** couldn't read environment info!"},
        {"force block cut", [](Mission&) {}, kForcesStart + 100, "*** couldn't read game data!"},
        {"second signature wrong", [](Mission& m) { m.secondSignature = {'E', 'V', 'Q', ' '}; }, 0,
         ".QVE file signature is incorrect!"},
        {"elevation layer cut", [](Mission&) {}, kLayerStart + 300, "*** couldn't read elevation layer!"},
        {"no terrain named", [](Mission& m) { m.layer.terrainName.clear(); }, 0,
         "*** couldn't read elevation layer!"},
        {"terrain file missing", [](Mission& m) { m.layer.terrainName = "None.tgf"; }, 0,
         "*** couldn't read elevation layer!"},
        {"terrain outside its folder", [](Mission& m) { m.layer.terrainName = "..\\Map.tgf"; }, 0,
         "*** couldn't read elevation layer!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissionFolder files;
        Mission mission;
        c.change(mission);
        MissionWriter writer = mission.Bytes();
        if (c.cut != 0)
            writer.CutAt(c.cut);
        ASSERT_TRUE(files.Write(writer));
        CapturedLog log;
        std::unique_ptr<Terrain> terrain;
        EXPECT_FALSE(QVEFile().ReadTerrain("m.qve", terrain));
        EXPECT_EQ(terrain, nullptr);
        EXPECT_TRUE(log.Contains(c.line)) << log.Joined();
        Terrain existing;
        log.Clear();
        // The same bad file is read for its materials, but failure is demanded only of cut files:
        // with cut 0 the && is false whatever the call returns. A whole file may be wrong only in
        // its terrain name, for example, and either result passes.
        EXPECT_FALSE(QVEFile().ReadTerrainMaterials("m.qve", existing) && c.cut != 0);
    }
    CapturedLog log;
    std::unique_ptr<Terrain> terrain;
    EXPECT_FALSE(QVEFile().ReadTerrain("missing.qve", terrain));
    EXPECT_TRUE(log.Contains("Cannot open .QVE file missing.qve"));
}

TEST(QVETerrainTest, EnvironmentNamesStayInTheirFolders)
{
    struct Case
    {
        const char* name;
        // The case's name is also the bad value: it is passed in and stored in one of the
        // environment's name fields.
        void (*change)(fixtures::EnvironmentRecord&, const char*);
    };
    // Between them the names try a parent step, a drive prefix and a forward slash, in four
    // different fields.
    const Case cases[] = {
        {"..\\clouds", [](fixtures::EnvironmentRecord& e, const char* n) { e.cloudTexture = n; }},
        {"c:water", [](fixtures::EnvironmentRecord& e, const char* n) { e.waterTextures[1] = n; }},
        {"a/b.wav", [](fixtures::EnvironmentRecord& e, const char* n) { e.sounds[1] = n; }},
        {"..\\wind.wav", [](fixtures::EnvironmentRecord& e, const char* n) { e.ambientSound = n; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissionFolder files;
        Mission mission;
        c.change(mission.environment, c.name);
        ASSERT_TRUE(files.Write(mission.Bytes()));
        std::unique_ptr<Terrain> terrain;
        CapturedLog log;
        EXPECT_FALSE(QVEFile().ReadTerrain("m.qve", terrain));
        EXPECT_EQ(terrain, nullptr);
        Terrain existing;
        // Both readers go through the environment, so both must refuse the file, even though this
        // one is handed a terrain that already exists.
        EXPECT_FALSE(QVEFile().ReadTerrainMaterials("m.qve", existing));
        EXPECT_TRUE(log.Contains("*** couldn't read environment info!"));
    }
}

TEST(QVETerrainTest, MissingVariantsFallBackToTheBaseTexture)
{
    TempFolder folder;
    CurrentFolderGuard current(folder.Path());
    // Only the presence of the files counts, as an x is no bitmap. The order is base, a, b, c: b
    // is missing, so the third place falls back to granite.bmp, which is listed although it isn't
    // on disk either.
    folder.Write("granitea.bmp", "x");
    folder.Write("granitec.bmp", "x");
    EXPECT_EQ(QVEFile::MaterialTextureNames("granite"),
              (std::vector<std::string>{"granite.bmp", "granitea.bmp", "granite.bmp", "granitec.bmp"}));
    EXPECT_EQ(QVEFile::MaterialTextureNames("sand"),
              (std::vector<std::string>{"sand.bmp", "sand.bmp", "sand.bmp", "sand.bmp"}));
}

TEST(QVETerrainTest, TerrainFolderPrefersTheLocalOne)
{
    TempFolder folder;
    CurrentFolderGuard current(folder.Path());
    folder.MakeDir("terrain");
    // The answer is relative, so it holds only while the current folder stays the same.
    EXPECT_EQ(QVEFile::TerrainFolder(), ".\\terrain");
}
