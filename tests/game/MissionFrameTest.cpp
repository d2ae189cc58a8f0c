// The test writer's mission frame read back piece by piece with the
// program's own readers, in the file's order, to its last byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "fixtures/MissionWriter.h"
#include "fixtures/TempFolder.h"
#include "game/GameTestWorld.h"
#include "terrain/EnvironInfo.h"
#include "terrain/QVEFile.h"
#include "tools/ScriptAssembler/ScriptAssembler.h"

namespace {

// The two entry lines, 0 and 6, are what the check for two entries in the loaded script counts; a
// third entry here would need that number changed.
constexpr const char* kScript = R"(globals int float
entry 0
pushint 3000
call StartTimer
pop
block
entry 6
pushtext "Gone"
pop
)";

struct FileCloser
{
    // unique_ptr calls this only for a non-null file, so a failed fopen closes nothing, and an
    // ASSERT that leaves the test early still closes an open one.
    void operator()(FILE* file) const { std::fclose(file); }
};

int32_t ReadInt32(FILE* file)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    // A short read gives -12345, which is neither the time stamp nor the closing 0 compared below,
    // so a file that ends early fails the comparison instead of passing as 0.
    if (std::fread(bytes, 1, 4, file) != 4)
        return -12345;
    // The bytes are little-endian. The top one is widened to unsigned before the shift, because a
    // byte of 128 or more shifted by 24 would not fit in a signed int.
    return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

// The smallest map's elevation layer: one material over the whole map.
fixtures::ElevationLayerRecord SmallLayer()
{
    fixtures::ElevationLayerRecord layer;
    layer.terrainName = "Small.tgf";
    layer.first = QVEFile::kMinMapCells;
    layer.second = QVEFile::kMinMapCells;
    layer.materials = {{"Grass", 0, "grass"}};
    layer.materialMap.assign(QVEFile::kMinMapCells * QVEFile::kMinMapCells / 4, 1);
    return layer;
}

TEST(MissionFrameTest, EveryPieceReadsBackInTheFilesOrder)
{
    struct Case
    {
        const char* name;
        std::optional<fixtures::ElevationLayerRecord> elevation;
        int32_t scriptBlockIndex;
    };
    const Case cases[] = {
        {"empty elevation layer", std::nullopt, 0},
        {"a terrain's elevation layer", SmallLayer(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        gametest::World world;
        fixtures::MissionFrame frame;
        frame.timeStamp = 20261231;
        frame.scriptBlockIndex = c.scriptBlockIndex;
        frame.elevation = c.elevation;
        frame.forces.sides = {2, 1, 0, 0};
        frame.script = script_asm::AssembleOrThrow(kScript);
        fixtures::MissionWriter writer;
        writer.WriteMissionFrame(frame);
        ASSERT_TRUE(writer.WriteFile(folder.Path() / "frame.qve"));

        QVEFile reader;
        EXPECT_EQ(reader.ReadTimeStamp(folder.Win("frame.qve").c_str()), 20261231);

        std::unique_ptr<FILE, FileCloser> file(std::fopen(folder.Posix("frame.qve").c_str(), "rb"));
        ASSERT_NE(file, nullptr);
        // From here on each reader starts where the one before it stopped. The reader calls are
        // ASSERTs, since after a failed one the later values would come from the wrong place.
        ASSERT_TRUE(reader.CheckSignature(file.get()));
        EXPECT_EQ(ReadInt32(file.get()), QVEFile::kVersion);
        EXPECT_EQ(ReadInt32(file.get()), 20261231);
        EnvironInfo environment;
        // Starts at -2, which no case expects, so a reader that never sets the index is caught.
        int32_t scriptBlockIndex = -2;
        ASSERT_TRUE(reader.ReadEnvironment(file.get(), &scriptBlockIndex, environment));
        EXPECT_EQ(scriptBlockIndex, c.scriptBlockIndex);
        EXPECT_EQ(environment.Float(EnvironInfo::kFogFar), 1500.0f);
        EXPECT_EQ(environment.Name(EnvironInfo::kCloudTexture), "clouds");
        ASSERT_TRUE(world.Arb().ReadForceSetup(file.get()));
        EXPECT_EQ(world.Rules().GetForce(1)->mSide, 2);
        ASSERT_TRUE(reader.CheckSignature(file.get()));
        ASSERT_TRUE(reader.SkipElevationLayer(file.get(), world.Objects().mMapExtent));
        ASSERT_TRUE(world.Objects().ReadTemplates(file.get()));
        EXPECT_TRUE(world.Objects().GetTemplateCount() == 0);
        ASSERT_TRUE(reader.CheckSignature(file.get()));
        ScriptVM vm;
        ASSERT_TRUE(vm.Load(file.get(), scriptBlockIndex));
        EXPECT_EQ(vm.mEntries.size(), 2u);
        EXPECT_EQ(ReadInt32(file.get()), 0); // no layers
        // One leftover byte would make fgetc return it instead of EOF, so this proves the readers
        // together consumed the whole file.
        EXPECT_EQ(std::fgetc(file.get()), EOF);

        // The script tool finds the same script by walking the frame.
        ScriptVM listed;
        int32_t missionBlock = -2;
        std::string error;
        EXPECT_TRUE(script_asm::LoadMissionScript(folder.Posix("frame.qve").c_str(), listed, missionBlock, error))
            << error;
        EXPECT_EQ(missionBlock, c.scriptBlockIndex);
    }
}

} // namespace
