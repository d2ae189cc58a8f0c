/*
 * Checks that an ObjectManager's journal, the saved list of its objects, reads back into a world
 * and that damage stops the read in a controlled way. Record builds the bytes of one object,
 * Sections wraps records in the section names, the count and the two id counters, and WithCounters
 * swaps those counters. ReadJournal looks templates up by name, so a world needs AddTemplates
 * before it reads. The tests then compare the objects left, the stream's state, the counters and
 * the logged line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "game/GameTestWorld.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/PhysicalObject.h"

namespace {

// The mission's templates: a plain object and a physical one.
void AddTemplates(ObjectManager& objects)
{
    auto* marker = new GameObject;
    marker->mTemplateName = "Marker";
    marker->mClassName = "GameObject";
    objects.AddTemplate(marker);
    auto* crate = new PhysicalObject;
    crate->mTemplateName = "Crate";
    crate->mClassName = "PhysicalObject";
    objects.AddTemplate(crate);
}

std::string Journal(ObjectManager& objects)
{
    std::ostringstream out;
    objects.WriteJournal(out);
    return out.str();
}

void AppendUInt32(std::string& bytes, uint32_t value)
{
    // Low byte first, as the journal stores numbers: 100 becomes 64 00 00 00 in hex.
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

// One object record: name, id, force and a GameObject's state.
std::string Record(const std::string& name, uint32_t id, int32_t force, uint32_t stateId, bool goodMarker = true)
{
    // The state comes from SaveState itself, so the helper follows changes in its layout. Its id
    // is passed separately from the record's id, which lets a test build a record whose two ids
    // disagree.
    GameObject object;
    object.mId = stateId;
    object.mForce = force;
    std::ostringstream state;
    object.SaveState(state);
    std::string bytes = name + std::string(1, '\0');
    AppendUInt32(bytes, id);
    AppendUInt32(bytes, static_cast<uint32_t>(force));
    std::string stored = state.str();
    if (!goodMarker)
        stored[0] = 'X';
    return bytes + stored;
}

// Wraps records into a journal without the optional [Object Form] section. The count is taken as
// given and need not match the records. The counters that close it are 100 for shared ids and
// 0x80000100 for local ones.
std::string Sections(uint32_t count, const std::string& records, const char* first = "[Number Of Objects]",
                     const char* second = "[Objects]")
{
    std::string bytes = first + std::string(1, '\0');
    AppendUInt32(bytes, count);
    bytes += second + std::string(1, '\0');
    bytes += records;
    AppendUInt32(bytes, 100);
    AppendUInt32(bytes, 0x80000100u);
    return bytes;
}

// The bytes with the two id counters at their end replaced.
std::string WithCounters(std::string bytes, uint32_t shared, uint32_t local)
{
    // The counters are the last two 4-byte values, so the bytes must be a complete journal for
    // this to drop the right 8.
    bytes.resize(bytes.size() - 8);
    AppendUInt32(bytes, shared);
    AppendUInt32(bytes, local);
    return bytes;
}

class ObjectJournalTest : public ::testing::Test
{
protected:
    ObjectJournalTest() { AddTemplates(mWorld.Objects()); }

    // Reads into the fixture's world and hands the stream back, so that a test can check whether
    // the read left it good.
    std::istringstream Read(const std::string& bytes)
    {
        std::istringstream in(bytes);
        mWorld.Objects().ReadJournal(in);
        return in;
    }

    gametest::World mWorld;
    CapturedLog mLog;
};

} // namespace

// A full round trip. The objects take the shared ids 1 and 2 and a local one between them, which
// is deleted again. Writing the restored world must give identical bytes, so the order of the
// objects has to survive the read as well as their fields.
TEST_F(ObjectJournalTest, AJournalWrittenAfterADeletionReadsBackAndWritesTheSameBytes)
{
    ObjectManager& objects = mWorld.Objects();
    const Vector3 where(10.0f, 20.0f, 0.0f);
    GameObject* first = objects.CreateFromTemplate(objects.FindTemplate("Crate"), 1, &where, objects.NextObjectId(false));
    GameObject* gone = objects.CreateFromTemplate(objects.FindTemplate("Marker"), 2, nullptr, objects.NextObjectId(true));
    GameObject* last = objects.CreateFromTemplate(objects.FindTemplate("marker"), 3, &where, objects.NextObjectId(false));
    ASSERT_TRUE(first && gone && last);
    last->mHeading = 1.25f;
    last->mLifetime = 30.0f;
    objects.DeleteObject(gone);
    // DeleteObject leaves the object pending; the update takes it out, so the journal counts 2
    // objects.
    objects.Update(0.0f);
    const std::string written = Journal(objects);

    // The stored form: the section names with their NULs, the states' form
    // before the objects, then the newest object first.
    const std::string head = std::string("[Number Of Objects]\0", 20) + std::string("\x02\0\0\0", 4) +
                             std::string("[Object Form]\0", 14) + std::string("\x03\0\0\0", 4) +
                             std::string("[Objects]\0", 10) + std::string("Marker\0", 7) +
                             std::string("\x02\0\0\0\x03\0\0\0\xF1\xF1\xF1\xF1", 12);
    EXPECT_EQ(written.substr(0, head.size()), head);

    gametest::World fresh;
    // The journal holds template names but not the templates.
    AddTemplates(fresh.Objects());
    std::istringstream in(written);
    fresh.Objects().ReadJournal(in);
    EXPECT_TRUE(in.good());
    ASSERT_EQ(fresh.Objects().GetAllObjects().size(), 2u);
    GameObject* restored = fresh.Objects().FindObject(2);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->mHeading, 1.25f);
    EXPECT_EQ(restored->mForce, 3);
    EXPECT_STREQ(restored->mTemplateName, "Marker");
    // The crate must be back among the collidable objects too, not just in the object list.
    EXPECT_NE(fresh.Objects().FindCollidable(1), nullptr);
    // The local counter is stored in its own right: the object that used the last local id is gone
    // from the journal.
    EXPECT_EQ(fresh.Objects().mNextLocalId, objects.mNextLocalId);
    EXPECT_EQ(Journal(fresh.Objects()), written);
}

// An object whose id the world already knows is updated in place: the old pointer stays valid, its
// force goes from 0 to 4 and the world still holds one object.
TEST_F(ObjectJournalTest, ARegisteredObjectTakesTheStateInsteadOfACopy)
{
    GameObject* object = mWorld.Objects().CreateFromTemplate(mWorld.Objects().FindTemplate("Marker"), 0, nullptr, 7);
    ASSERT_NE(object, nullptr);
    std::istringstream in = Read(Sections(1, Record("Marker", 7, 4, 7)));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(mWorld.Objects().GetAllObjects().size(), 1u);
    EXPECT_EQ(object->mForce, 4);
    EXPECT_EQ(mWorld.Objects().mNextSharedId, 100u);
}

// The mission load makes every object of the mission; those the journal
// does not hold were gone when the battle was saved and go again, unless
// their ids are local (given out afresh by each load) or the read stopped.
TEST_F(ObjectJournalTest, ObjectsTheJournalDoesNotHoldAreDeleted)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<uint32_t> left;
    };
    // Object 8 is missing from both journals. The first is complete, so 8 is deleted; the second
    // stops at the unknown template "Ghost", so 8 stays. The local object 0x80000002 stays in
    // both.
    const Case cases[] = {
        {"a whole journal", Sections(1, Record("Marker", 7, 4, 7)), {0x80000002u, 7}},
        {"a journal that stopped", Sections(2, Record("Marker", 7, 4, 7) + Record("Ghost", 9, 1, 9)),
         {0x80000002u, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::World world;
        AddTemplates(world.Objects());
        const GameObject* marker = world.Objects().FindTemplate("Marker");
        for (uint32_t id : {7u, 8u, 0x80000002u})
            ASSERT_NE(world.Objects().CreateFromTemplate(marker, 0, nullptr, id), nullptr);
        std::istringstream in(c.bytes);
        world.Objects().ReadJournal(in);
        std::vector<uint32_t> left;
        for (const GameObject* object : world.Objects().GetAllObjects())
            left.push_back(object->mId);
        // Flipping the top bit sorts local ids before shared ones: 0x80000002 compares as 2 and 7
        // as 0x80000007. The order of the object list thus does not matter here.
        std::sort(left.begin(), left.end(), [](uint32_t a, uint32_t b) { return (a ^ 0x80000000u) < (b ^ 0x80000000u); });
        EXPECT_EQ(left, c.left);
        // The read completes its deletions itself, without waiting for an update.
        EXPECT_TRUE(world.Objects().mPendingDeletion.empty());
    }
}

// Damage in the bytes fails the stream, while an unknown template leaves it good; both end the
// read. Damage found before the first object restores nothing, and later damage keeps the objects
// already read.
TEST_F(ObjectJournalTest, DamagedJournalsStopWithOneLineAndKeepWhatCameBefore)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        size_t restored;
        bool streamGood;
        const char* line;
    };
    const std::string good = Record("Marker", 3, 1, 3);
    // The name's NUL comes after 40 characters, one later than the longest name the journal
    // writes.
    std::string longName = std::string(40, 'N') + std::string(1, '\0');
    longName += std::string(80, '\0'); // enough bytes for the count
    // In the record with "another id" the header says 4 and the state 9. The first section's name
    // takes 20 bytes and the count 4, so a cut at 22 splits the count, and an insert at 24 puts
    // the form section right before [Objects]. Dropping the last 2 bytes leaves the shared counter
    // whole and the local one half there.
    const Case cases[] = {
        {"unknown template", Sections(3, good + Record("Ghost", 4, 1, 4) + Record("Marker", 5, 1, 5)), 1, true,
         "Unknown parent name: Ghost"},
        {"wrong marker", Sections(2, good + Record("Marker", 4, 1, 4, false)), 1, false,
         "Journal section [Objects] is damaged: the state of object Marker #4 is bad"},
        {"state of another id", Sections(2, good + Record("Marker", 4, 1, 9)), 1, false,
         "Journal section [Objects] is damaged: the state of object Marker #4 is bad"},
        {"name without its NUL", Sections(2, good + longName), 1, false, "Journal section [Objects] is damaged: an object's record is cut short"},
        {"first section misnamed", Sections(1, good, "[Number Of Things]"), 0, false,
         "Journal section [Number Of Objects] expected: another name stands there"},
        {"second section misnamed", Sections(1, good, "[Number Of Objects]", "[Object]"), 0, false,
         "Journal section [Objects] expected: another name stands there"},
        {"count of 2^32-1", Sections(0xFFFFFFFFu, good), 0, false,
         "Journal section [Number Of Objects] is damaged: the object count 4294967295 is larger than the rest of "
         "the journal"},
        {"count one too many", Sections(3, good + Record("Marker", 4, 1, 4)), 0, false,
         "Journal section [Number Of Objects] is damaged: the object count 3 is larger than the rest of the "
         "journal"},
        {"cut inside the count", Sections(1, good).substr(0, 22), 0, false,
         "Journal section [Number Of Objects] is damaged: the object count is cut short"},
        {"counters cut short", Sections(1, good).substr(0, Sections(1, good).size() - 2), 1, false,
         "Journal section [Objects] is damaged: the id counters after the objects are cut short"},
        {"shared counter among the local ids", WithCounters(Sections(1, good), 0x80000001u, 0x80000100u), 1, false,
         "Journal section [Objects] is damaged: the shared id counter 2147483649 lies outside the shared ids"},
        {"local counter among the effects' ids", WithCounters(Sections(1, good), 100, 0xC0000001u), 1, false,
         "Journal section [Objects] is damaged: the local id counter 3221225473 lies outside the local ids"},
        {"states of an unknown form", Sections(1, good).insert(24, std::string("[Object Form]\0\x09\0\0\0", 18)), 0,
         false, "Journal section [Object Form] is damaged: the form is cut short or unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::World world;
        AddTemplates(world.Objects());
        mLog.Clear();
        std::istringstream in(c.bytes);
        world.Objects().ReadJournal(in);
        EXPECT_EQ(world.Objects().GetAllObjects().size(), c.restored);
        EXPECT_EQ(in.good(), c.streamGood);
        ASSERT_EQ(mLog.Get().size(), 1u);
        EXPECT_NE(mLog.Get()[0].find(c.line), std::string::npos) << mLog.Get()[0];
        // The counters are read only after every object.
        EXPECT_NE(world.Objects().mNextSharedId, 100u);
    }
}

// A counter below an id the journal holds would give the next new object
// (a shell, a bomb) the id of a restored one: it is raised to that id, with
// a line, and the battle goes on from there.
TEST_F(ObjectJournalTest, ACounterBelowTheIdsReadIsRaisedToThem)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool local;
        uint32_t next; // the next id of the kind
        const char* line;
    };
    // A counter holds the last id given out, so the next id is one more. In the first case 2 is
    // raised to 40 and 41 follows; in the second 0x80000100 is raised to 0x80000200. In the last
    // case 100 already lies above 40, so it stands, 101 follows and nothing is logged.
    const Case cases[] = {
        {"shared", WithCounters(Sections(1, Record("Marker", 40, 1, 40)), 2, 0x80000100u), false, 41,
         "Object journal: the shared id counter 2 lies below object Marker #40; new ids follow it"},
        {"local", WithCounters(Sections(1, Record("Marker", 0x80000200u, 1, 0x80000200u)), 100, 0x80000100u), true,
         0x80000201u, "Object journal: the local id counter 2147483904 lies below object Marker #2147484160"},
        {"none", Sections(1, Record("Marker", 40, 1, 40)), false, 101, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::World world;
        AddTemplates(world.Objects());
        mLog.Clear();
        std::istringstream in(c.bytes);
        world.Objects().ReadJournal(in);
        EXPECT_TRUE(in.good());
        EXPECT_EQ(world.Objects().GetAllObjects().size(), 1u);
        EXPECT_EQ(world.Objects().NextObjectId(c.local), c.next);
        if (c.line == nullptr) {
            EXPECT_TRUE(mLog.Get().empty()) << mLog.Joined();
            continue;
        }
        ASSERT_EQ(mLog.Get().size(), 1u) << mLog.Joined();
        EXPECT_NE(mLog.Get()[0].find(c.line), std::string::npos) << mLog.Get()[0];
    }
}

// Tries each length short of the whole. Wherever the cut falls, an object in the world must carry
// one of the two recorded ids, so one left over from a broken record would be noticed by its id.
TEST_F(ObjectJournalTest, ACutJournalNeverRestoresAHalfReadObject)
{
    const std::string whole = Sections(2, Record("Marker", 3, 1, 3) + Record("Crate", 4, 2, 4));
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        gametest::World world;
        AddTemplates(world.Objects());
        std::istringstream in(whole.substr(0, cut));
        world.Objects().ReadJournal(in);
        for (GameObject* object : world.Objects().GetAllObjects())
            EXPECT_TRUE(object->mId == 3 || object->mId == 4);
        EXPECT_LE(world.Objects().GetAllObjects().size(), 2u);
    }
}

// With its NUL a name takes at most 40 bytes. The first search shows that the NUL follows 39
// characters, the second that no longer run was written. Without this limit the reader would
// refuse the manager's own journal.
TEST_F(ObjectJournalTest, LongTemplateNamesAreWrittenCutToThirtyNineCharacters)
{
    ObjectManager& objects = mWorld.Objects();
    auto* named = new GameObject;
    named->mTemplateName = std::string(50, 'L').c_str();
    named->mId = 8;
    objects.RegisterObject(named);
    const std::string written = Journal(objects);
    EXPECT_NE(written.find(std::string(39, 'L') + std::string(1, '\0')), std::string::npos);
    EXPECT_EQ(written.find(std::string(40, 'L')), std::string::npos);
}
