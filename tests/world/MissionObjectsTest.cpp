/*
 * Checks how an ObjectManager loads the template and instance sections of a mission from bytes
 * that a MissionWriter composes. A writer goes through ReadSection, which may cut its bytes short,
 * and the test then looks at the return value, the objects that stayed and the captured log. Whole
 * sections show the loaded fields and the id counters; the tables of broken sections show that a
 * failure keeps the records read before it. A table case reads into a fresh world but shares the
 * fixture's log, so the log has to be cleared before the read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "fixtures/MissionWriter.h"
#include "game/GameTestWorld.h"
#include "terrain/QVEFile.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/PhysicalObject.h"

namespace {

using fixtures::GameObjectRecord;
using fixtures::MissionWriter;
using fixtures::PhysicalObjectRecord;
using fixtures::VisibleObjectRecord;

// The y given here is the one stored in the file. Loading mirrors it against the map extent, so a
// loaded object is compared with extent minus y.
GameObjectRecord At(uint32_t id, float x, float y)
{
    GameObjectRecord r;
    r.id = id;
    r.position = {x, y, 0.0f};
    r.gameName = "Crate";
    return r;
}

// Two templates: a plain object and a physical one.
MissionWriter Templates()
{
    MissionWriter w;
    w.Count(2);
    w.TemplateHeader("Marker", "GameObject").GameObjectData(At(kNoObjectId, 0.0f, 0.0f));
    w.TemplateHeader("Crate", "PhysicalObject")
        .PhysicalObjectClassData(At(kNoObjectId, 0.0f, 0.0f), VisibleObjectRecord{}, PhysicalObjectRecord{});
    return w;
}

// Three instances of one layer.
MissionWriter Instances()
{
    MissionWriter w;
    w.Count(3);
    // The ids come from both ranges: 5 and 9 are shared, 0x80000007 has its top bit set and is
    // local. The y values 100, 0 and 4096 lie inside and on both edges of an extent of 4096.
    w.InstanceHeader("PhysicalObject")
        .PhysicalObjectClassData(At(5, 10.0f, 100.0f), VisibleObjectRecord{}, PhysicalObjectRecord{});
    w.InstanceHeader("GameObject").GameObjectData(At(0x80000007u, 20.0f, 0.0f));
    w.InstanceHeader("physicalobject")
        .PhysicalObjectClassData(At(9, 30.0f, 4096.0f), VisibleObjectRecord{}, PhysicalObjectRecord{});
    return w;
}

class MissionObjectsTest : public ::testing::Test
{
protected:
    // The extent must be set before instances are read, since their y depends on it: 100 in the
    // file becomes 4096 - 100 = 3996.
    MissionObjectsTest() { mWorld.Objects().mMapExtent = 4096; }

    // One section read from the writer's bytes, cut at the given size.
    static bool ReadSection(ObjectManager& objects, const MissionWriter& w, bool templates,
                            size_t cut = SIZE_MAX)
    {
        // Cut a copy, because table cases share one writer and a later case may need the bytes
        // dropped here.
        MissionWriter bytes = w;
        bytes.CutAt(cut);
        FILE* file = bytes.OpenForReading();
        const bool ok = templates ? objects.ReadTemplates(file) : objects.ReadInstances(file);
        std::fclose(file);
        return ok;
    }
    bool ReadTemplates(const MissionWriter& w) { return ReadSection(mWorld.Objects(), w, true); }
    bool ReadInstances(const MissionWriter& w) { return ReadSection(mWorld.Objects(), w, false); }

    // The one line a failed read logs (none for a null line); a record cut
    // in its game name also logs the object's own line.
    void ExpectFailureLine(const char* line) const
    {
        // Silence is expected of a section that ends inside its count, and of a negative count,
        // which succeeds.
        if (line == nullptr) {
            EXPECT_TRUE(mLog.Get().empty()) << mLog.Joined();
            return;
        }
        // The object's own line is counted rather than demanded. With none the log must hold
        // exactly 1 line, with one exactly 2, so a further message of another kind fails the test.
        const size_t own = mLog.Count("Error reading game name");
        EXPECT_EQ(mLog.Get().size(), 1u + own) << mLog.Joined();
        EXPECT_EQ(mLog.Count(line), 1) << mLog.Joined();
    }

    gametest::World mWorld;
    CapturedLog mLog;
};

} // namespace

TEST_F(MissionObjectsTest, TemplatesAndAnInstanceLayerLoad)
{
    ASSERT_TRUE(ReadTemplates(Templates()));
    ASSERT_TRUE(ReadInstances(Instances()));
    ObjectManager& objects = mWorld.Objects();

    ASSERT_EQ(objects.GetTemplateCount(), 2);
    EXPECT_STREQ(objects.GetTemplate(0)->mTemplateName, "Marker");
    EXPECT_STREQ(objects.GetTemplate(1)->mClassName, "PhysicalObject");
    EXPECT_NE(objects.GetTemplate(1)->mFlags & kFlagPhysicalObject, 0u);
    EXPECT_FALSE(objects.GetTemplate(1)->mRegistered); // templates are only prototypes

    ASSERT_EQ(objects.GetAllObjects().size(), 3u);
    GameObject* first = objects.FindObject(5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mPosition.y, 3996.0f); // mirrored against the extent
    // An instance's header names just a class, and that name serves as the template name too.
    EXPECT_STREQ(first->mTemplateName, "PhysicalObject");
    EXPECT_STREQ(first->mClassName, "PhysicalObject");
    EXPECT_EQ(objects.FindObject(9)->mPosition.y, 0.0f);
    EXPECT_STREQ(objects.FindObject(9)->mClassName, "physicalobject"); // as the file spells it
    EXPECT_EQ(objects.FindObject(0x80000007u)->mPosition.y, 4096.0f);
    // Objects 5 and 9; the lower-case class name still gives a physical object.
    EXPECT_EQ(objects.mPhysicalObjects.mCount, 2);
    // New ids start above the ids read.
    EXPECT_EQ(objects.NextObjectId(false), 10u);
    EXPECT_EQ(objects.NextObjectId(true), 0x80000008u);
    EXPECT_TRUE(mLog.Get().empty());
}

TEST_F(MissionObjectsTest, ACutTemplatesSectionFailsKeepingEarlierTemplates)
{
    // A physical template (224 bytes) before a plain one (136): two records
    // need at least 272 bytes after the count.
    MissionWriter two;
    two.Count(2);
    two.TemplateHeader("Crate", "PhysicalObject")
        .PhysicalObjectClassData(At(kNoObjectId, 0.0f, 0.0f), VisibleObjectRecord{}, PhysicalObjectRecord{});
    two.TemplateHeader("Marker", "GameObject").GameObjectData(At(kNoObjectId, 0.0f, 0.0f));
    // One record needs 136 bytes to pass the count check. The cuts leave 141 and 190 bytes after
    // the count, so these cases fail in the record's own data.
    MissionWriter one;
    one.Count(1).TemplateHeader("Crate", "PhysicalObject");
    one.PhysicalObjectClassData(At(kNoObjectId, 0.0f, 0.0f), VisibleObjectRecord{}, PhysicalObjectRecord{});
    struct Case
    {
        const char* name;
        // A reference, so the writers must outlive the table.
        const MissionWriter& writer;
        size_t cut;
        int kept;
        const char* line;
    };
    const char* const countLine = "Template count 2 larger than the rest of the file";
    const char* const markerLine = "Class template failed to find parent class: GameObject. Class: Marker";
    // The cuts add up as 4 bytes of count, 64 for the two names, 72 of plain data and 44 of
    // visible data. At 4 + 272 the count passes, but the first record takes 224 bytes; the 48 left
    // hold the second template's name and half of its class name.
    const Case cases[] = {
        {"no count", two, 2, 0, nullptr},
        {"far too short for the count", two, 4 + 100, 0, countLine},
        {"one byte short of the count", two, 4 + 271, 0, countLine},
        {"second without class name", two, 4 + 272, 1, "Error reading parent name"},
        {"second cut in its data", two, 4 + 224 + 64 + 10, 1, markerLine},
        {"second one byte short", two, two.Size() - 1, 1, markerLine},
        {"physical data cut", one, 4 + 64 + 72 + 44 + 10, 0,
         "Class template failed to find parent class: PhysicalObject. Class: Crate"},
        {"visible data cut", one, 4 + 64 + 72 + 5, 0,
         "Class template failed to find parent class: PhysicalObject. Class: Crate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::World world;
        // Clear after the world is built, so that neither its construction nor the previous case
        // adds to the lines counted.
        mLog.Clear();
        EXPECT_FALSE(ReadSection(world.Objects(), c.writer, true, c.cut));
        EXPECT_EQ(world.Objects().GetTemplateCount(), c.kept);
        ExpectFailureLine(c.line);
    }
}

// Here the content is wrong rather than cut. No case may leave a template behind, and the negative
// count is the one that still succeeds.
TEST_F(MissionObjectsTest, HostileTemplateSectionsFailWithOneLine)
{
    struct Case
    {
        const char* name;
        MissionWriter writer;
        bool ok;
        const char* line;
    };
    MissionWriter unknown;
    unknown.Count(1).TemplateHeader("Tank", "Hovercraft").GameObjectData(At(1, 0.0f, 0.0f));
    MissionWriter unterminated;
    // Both names fill their 32 bytes without a NUL, so reading must stop at the field's end. The
    // class name has exactly 32 characters, and the logged line must show those and nothing of the
    // data behind them.
    unterminated.Count(1)
        .Name32(std::string(40, 'T'), false)
        .Name32("GameObjectGameObjectGameObjectGa", false)
        .GameObjectData(At(1, 0.0f, 0.0f));
    MissionWriter negative;
    // A negative count means no records: the 200 bytes after it must not be taken for a template.
    negative.Count(-1).Bytes(std::vector<uint8_t>(200, 0xAB));
    MissionWriter huge;
    // 2147483647 records of 136 bytes do not fit a 32-bit product, yet the count must still be
    // found too large.
    huge.Count(0x7FFFFFFF).TemplateHeader("Marker", "GameObject").GameObjectData(At(1, 0.0f, 0.0f));
    MissionWriter oneTooMany;
    // Two records need 272 bytes and 136 are there, so the one complete template is not loaded
    // either.
    oneTooMany.Count(2).TemplateHeader("Marker", "GameObject").GameObjectData(At(1, 0.0f, 0.0f));
    const Case cases[] = {
        {"unknown class", unknown, false, "Template class name : Hovercraft not recognized!"},
        {"names without NUL", unterminated, false,
         "Template class name : GameObjectGameObjectGameObjectGa not recognized!"},
        {"negative count", negative, true, nullptr},
        {"count of 2^31-1", huge, false, "Template count 2147483647 larger than the rest of the file"},
        {"count one too many", oneTooMany, false, "Template count 2 larger than the rest of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::World world;
        mLog.Clear();
        EXPECT_EQ(ReadSection(world.Objects(), c.writer, true), c.ok);
        EXPECT_EQ(world.Objects().GetTemplateCount(), 0);
        ExpectFailureLine(c.line);
    }
}

TEST_F(MissionObjectsTest, AFailedInstanceStopsTheLayerAndKeepsTheObjectsBefore)
{
    // Three records (196, 108 and 196 bytes) need at least 324 bytes.
    const MissionWriter three = Instances();
    MissionWriter one;
    // The cut at 4 + 150 passes the count check, which asks 108 bytes for one record, but ends
    // inside the record's 196.
    one.Count(1).InstanceHeader("PhysicalObject");
    one.PhysicalObjectClassData(At(3, 0.0f, 0.0f), VisibleObjectRecord{}, PhysicalObjectRecord{});
    struct Case
    {
        const char* name;
        const MissionWriter& writer;
        size_t cut;
        size_t kept;
        int32_t keptPhysical;
        const char* line;
    };
    const char* const instanceLine = "Error reading instance information. Aborting with load incomplete! ";
    // At 4 + 324 the count just passes, as 3 * 108 = 324. The first two records take 196 + 108 =
    // 304 bytes, so the third stops 20 bytes in. Objects 5 and 0x80000007 stay, and just the first
    // of them is physical.
    const Case cases[] = {
        {"no count", three, 3, 0, 0, nullptr},
        {"too short for the count", three, 4 + 323, 0, 0, "Instance count 3 larger than the rest of the file"},
        {"third without class name", three, 4 + 324, 2, 1, instanceLine},
        {"third one byte short", three, three.Size() - 1, 2, 1, instanceLine},
        {"physical data cut", one, 4 + 150, 0, 0, instanceLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::World world;
        mLog.Clear();
        EXPECT_FALSE(ReadSection(world.Objects(), c.writer, false, c.cut));
        EXPECT_EQ(world.Objects().GetAllObjects().size(), c.kept);
        EXPECT_EQ(world.Objects().mPhysicalObjects.mCount, c.keptPhysical);
        ExpectFailureLine(c.line);
    }

    // The remaining reads share the fixture's world, so the empty object list checked at the end
    // covers the three of them together.
    MissionWriter unknown;
    unknown.Count(1).InstanceHeader("Hovercraft").GameObjectData(At(1, 0.0f, 0.0f));
    mLog.Clear();
    EXPECT_FALSE(ReadInstances(unknown));
    EXPECT_EQ(mLog.Count(instanceLine), 1);
    MissionWriter huge;
    huge.Count(0x7FFFFFFF).InstanceHeader("GameObject").GameObjectData(At(1, 0.0f, 0.0f));
    mLog.Clear();
    EXPECT_FALSE(ReadInstances(huge));
    EXPECT_EQ(mLog.Count("Instance count 2147483647 larger than the rest of the file"), 1);
    MissionWriter negative;
    negative.Count(-1);
    EXPECT_TRUE(ReadInstances(negative));
    EXPECT_TRUE(mWorld.Objects().GetAllObjects().empty());
}
