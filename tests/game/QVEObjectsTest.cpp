// The mission file's object read: forces, templates, script and layers into
// the world, and the line each broken part logs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "fixtures/MissionWriter.h"
#include "fixtures/TempFolder.h"
#include "game/GameTestWorld.h"
#include "terrain/QVEFile.h"
#include "tools/ScriptAssembler/ScriptAssembler.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

constexpr const char* kObjectsScript = R"(globals int
entry 0
pushint 1
pop
block
entry 6
pushint 2
pop
)";

fixtures::GameObjectRecord Marker(uint32_t id)
{
    fixtures::GameObjectRecord r;
    r.id = id;
    r.position = {100.0f, 300.0f, 0.0f};
    r.gameName = "Marker";
    return r;
}

// Builds one layer: a 256-byte name, the instance count, the instances and a closing signature.
// Ids start at 20 in each layer, so of the two layers in Frame the first holds 20 and 21 and the
// second 20 again.
std::vector<uint8_t> Layer(const std::string& name, int32_t instances)
{
    fixtures::MissionWriter w;
    w.NameField(name, 256).Count(instances);
    for (int32_t i = 0; i < instances; ++i)
        w.InstanceHeader("GameObject").GameObjectData(Marker(static_cast<uint32_t>(20 + i)));
    w.Bytes({'Q', 'V', 'E', ' '});
    return w.Data();
}

fixtures::MissionFrame Frame()
{
    fixtures::MissionFrame frame;
    frame.timeStamp = 7;
    frame.scriptBlockIndex = 1;
    // The first number belongs to force 1, so a read world gives GetForce(1) side 2.
    frame.forces.sides = {2, 1, 0, 0};
    fixtures::MissionWriter templates;
    templates.Count(1).TemplateHeader("Marker", "GameObject").GameObjectData(Marker(kNoObjectId));
    frame.templates = templates.Data();
    frame.script = script_asm::AssembleOrThrow(kObjectsScript);
    fixtures::MissionWriter layers;
    layers.Count(2).Bytes(Layer("Ground", 2)).Bytes(Layer("Air", 1));
    frame.layers = layers.Data();
    return frame;
}

} // namespace

TEST(QVEObjectsTest, ReadsForcesTemplatesScriptAndLayers)
{
    TempFolder folder;
    gametest::World world;
    fixtures::MissionWriter writer;
    writer.WriteMissionFrame(Frame());
    ASSERT_TRUE(writer.WriteFile(folder.Path() / "m.qve"));
    CapturedLog log;
    // The reader is given no world: what it reads lands in the World created above, which
    // therefore has to exist before this call.
    ASSERT_TRUE(QVEFile().ReadObjects(folder.Win("m.qve").c_str(), true, true)) << log.Joined();
    EXPECT_EQ(world.Rules().GetForce(1)->mSide, 2);
    EXPECT_NE(world.Objects().FindTemplate(String("Marker")), nullptr);
    EXPECT_EQ(world.Arb().mScriptVM.mEntries.size(), 2u);
    for (uint32_t id : {20u, 21u})
        EXPECT_NE(world.Objects().FindObject(id), nullptr) << id;
    EXPECT_TRUE(log.Contains("Reading QVE templates..."));
    EXPECT_TRUE(log.Contains("Reading QVE layers..."));
}

// The elevation layer gives the world's map extent, which the instances'
// y (measured from the north edge) is mirrored against.
TEST(QVEObjectsTest, InstancesAreMirroredAgainstTheLayersExtent)
{
    struct Case
    {
        const char* name;
        std::optional<fixtures::ElevationLayerRecord> elevation;
        int32_t extent;
    };
    // A square of 256 cells gives 256 * 16 = 4096. A 256 by 128 layer is no map size and gives 0,
    // the same as no layer, yet the read still succeeds.
    const Case cases[] = {
        {"no map", std::nullopt, 0},
        {"256 cells, no terrain", fixtures::ElevationLayerRecord{"", 256, 256, {}, {}, {}}, 256 * 16},
        {"not a map's size", fixtures::ElevationLayerRecord{"", 256, 128, {}, {}, {}}, 0},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        gametest::World world;
        fixtures::MissionFrame frame = Frame();
        frame.elevation = c.elevation;
        fixtures::MissionWriter writer;
        writer.WriteMissionFrame(frame);
        ASSERT_TRUE(writer.WriteFile(folder.Path() / "m.qve")) << c.name;
        CapturedLog log;
        ASSERT_TRUE(QVEFile().ReadObjects(folder.Win("m.qve").c_str(), true, true)) << c.name << log.Joined();
        EXPECT_EQ(world.Objects().mMapExtent, c.extent) << c.name;
        EXPECT_EQ(WorldMapExtent(), c.extent) << c.name;
        const GameObject* marker = world.Objects().FindObject(20);
        ASSERT_NE(marker, nullptr) << c.name;
        // The markers are written with y 300, so an extent of 4096 puts them at 3796 and an extent
        // of 0 at -300.
        EXPECT_EQ(marker->mPosition.y, static_cast<float>(c.extent) - 300.0f) << c.name;
    }
}

TEST(QVEObjectsTest, BrokenPartsFailWithTheirLine)
{
    const fixtures::MissionFrame whole = Frame();
    fixtures::MissionWriter full;
    full.WriteMissionFrame(whole);
    // The layers are the last part of the frame, so taking their size from the whole gives the
    // offset where they begin.
    const size_t layersAt = full.Size() - whole.layers.size();
    struct Case
    {
        const char* name;
        size_t cut;
        const char* line;
    };
    // Each cut ends the file inside or just before a part, and the line of that part must be
    // logged. In the last row 4 bytes of layer count and 256 of name are whole; the 10 after them
    // cover the instance count and the first 6 bytes of an instance.
    const Case cases[] = {
        {"force block cut", 12 + 36 + 524 + 100, "*** couldn't read game data!"},
        {"templates cut", 12 + 36 + 524 + 460 + 4 + 264 + 10, "*** error reading templates"},
        {"no layer count", layersAt, "*** error reading numlayers from QVE file"},
        {"instances cut", layersAt + 4 + 256 + 10, "*** error reading instances"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        gametest::World world;
        // A copy, because CutAt shortens the writer and full serves the remaining cases.
        fixtures::MissionWriter writer = full;
        writer.CutAt(c.cut);
        ASSERT_TRUE(writer.WriteFile(folder.Path() / "m.qve"));
        CapturedLog log;
        EXPECT_FALSE(QVEFile().ReadObjects(folder.Win("m.qve").c_str(), true, true));
        EXPECT_TRUE(log.Contains(c.line)) << log.Joined();
    }
    // Without layers asked the cut layers do not matter.
    TempFolder folder;
    gametest::World world;
    fixtures::MissionWriter writer = full;
    // The same cut fails in the table above, where the last argument asks for the layers; here it
    // is false.
    writer.CutAt(layersAt);
    ASSERT_TRUE(writer.WriteFile(folder.Path() / "m.qve"));
    EXPECT_TRUE(QVEFile().ReadObjects(folder.Win("m.qve").c_str(), true, false));
}
