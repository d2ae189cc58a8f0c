/*
 * Drives GameObject from the outside and compares its fields, return values and saved bytes with
 * worked-out results. The tests follow an object through its life: filled from a mission record,
 * changed by messages, aged by time until it queues its own deletion, saved and loaded, cloned,
 * and given its resource file. Tests that touch the object manager, forces or terrain first build
 * a gametest::World, while the others use a bare object. Small helpers in the anonymous namespace
 * build the record, the rotation argument and the saved bytes that several tests share.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "core/MathConstants.h"
#include "fixtures/LogCapture.h"
#include "fixtures/MissionWriter.h"
#include "fixtures/TempFolder.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/MessageArg.h"
#include "world/FakeTerrain.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/WorldTestObjects.h"

namespace {

// Each number differs from the others bar the two 2s, so a field read into the wrong place shows
// up in the checks. The '$' in the name is there because the reader must turn it into a space.
fixtures::GameObjectRecord SampleRecord()
{
    fixtures::GameObjectRecord r;
    r.id = 42;
    r.force = 2;
    r.tag = 7;
    r.position = {1.0f, 2.0f, 3.0f};
    r.scale = 2.0f;
    r.headingDegrees = 90.0f;
    r.ownerUnit = 9;
    r.lifetime = 5.0f;
    r.gameName = "Red$Tank";
    return r;
}

// Closes the file before the result is checked, so a failing assertion in the caller cannot leave
// it open.
bool ReadRecord(GameObject& object, const fixtures::MissionWriter& writer)
{
    FILE* file = writer.OpenForReading();
    const bool ok = object.ReadTemplate(file);
    std::fclose(file);
    return ok;
}

MessageArg QuatArg(const Quat& q)
{
    MessageArg arg;
    arg.SetQuat(q);
    return arg;
}

// Uses EXPECT because an ASSERT macro cannot return from a function with a result. On a failed
// save the test is marked failed, but the bytes written so far still come back.
std::string SavedState(GameObject& object)
{
    std::ostringstream out;
    EXPECT_TRUE(object.SaveState(out));
    return out.str();
}

// Decimal commas, to prove the text state ignores the stream's locale.
struct CommaDecimals : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

} // namespace

// A whole record is read and then worked on: the scale is enlarged, the heading goes from degrees
// to radians and also turns the orientation, and the name is cleaned up.
TEST(GameObjectTest, TemplateRecordScalesTurnsAndNamesTheObject)
{
    gametest::World world;
    GameObject object;
    fixtures::MissionWriter writer;
    writer.GameObjectData(SampleRecord());
    // Three 4-byte numbers, 12 bytes of position, four more 4-byte values and a 32-byte name make
    // 72. The cut points in the next test rest on this layout.
    ASSERT_EQ(writer.Size(), 72u);
    ASSERT_TRUE(ReadRecord(object, writer));

    EXPECT_EQ(object.mId, 42u);
    EXPECT_EQ(object.mForce, 2);
    EXPECT_EQ(object.mFileTag, 7);
    EXPECT_EQ(object.mPosition, Vector3(1.0f, 2.0f, 3.0f));
    // The stored scale of 2 ends up as 3 on all three axes. The short-record test sees the plain
    // 2, so the enlargement is a separate step after reading.
    EXPECT_EQ(object.mScale, Vector3(3.0f, 3.0f, 3.0f));
    // An exact comparison, so the factors must be multiplied as floats in this order to round the
    // same way. The looser check below ties the result to a quarter turn.
    EXPECT_EQ(object.mHeading, 90.0f * 3.14159265f * 0.0055555557f);
    EXPECT_NEAR(object.mHeading, 1.5707964f, 1e-6f);
    // A quarter turn about z carries the x axis onto the y axis, which shows that the orientation
    // was built from the heading.
    const Vector3 x = object.mOrientation.Rotate(Vector3::kXAxis);
    EXPECT_NEAR(x.x, 0.0f, 1e-5f);
    EXPECT_NEAR(x.y, 1.0f, 1e-5f);
    EXPECT_EQ(object.mOwnerUnitId, 9u);
    EXPECT_EQ(object.mLifetime, 5.0f);
    EXPECT_STREQ(object.mGameName, "Red Tank");
    // The id read keeps the manager's counter above it.
    EXPECT_EQ(world.Objects().NextObjectId(false), 43u);
}

// Cuts the record at field borders and inside fields. Reading must fail each time, yet fields
// completed before the cut keep their values.
TEST(GameObjectTest, ShortTemplateRecordFailsKeepingWhatWasRead)
{
    struct Case
    {
        const char* name;
        // Number of bytes kept from the start of the 72-byte record; 71 loses just the last byte
        // of the name.
        size_t cut;
        // The name error is logged only if the read gets as far as the name, which starts at byte
        // 40. Earlier cuts fail without that message.
        bool logsName;
        bool scaleRead;
    };
    const Case cases[] = {
        {"empty", 0, false, false},       {"after id", 4, false, false},     {"after force", 8, false, false},
        {"after tag", 12, false, false},  {"mid position", 18, false, false}, {"after scale", 28, false, true},
        {"after heading", 32, false, true}, {"after owner", 36, false, true}, {"before name", 40, true, true},
        {"mid name", 71, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::World world;
        CapturedLog log;
        GameObject object;
        fixtures::MissionWriter writer;
        writer.GameObjectData(SampleRecord()).CutAt(c.cut);
        EXPECT_FALSE(ReadRecord(object, writer));
        EXPECT_EQ(log.Contains("Error reading game name"), c.logsName);
        // Scaling and turning happen only after a whole record.
        EXPECT_EQ(object.mScale.x, c.scaleRead ? 2.0f : 1.0f);
        // The cut at 32 has already delivered the heading, but the orientation must still be the
        // identity, whose w is 1.
        EXPECT_EQ(object.mOrientation.w, 1.0f);
    }
}

// A name of 32 characters leaves no room for a terminator in the record, so the object has to add
// its own after the copy.
TEST(GameObjectTest, GameNameFillingItsFieldKeepsAll32Characters)
{
    gametest::World world;
    GameObject object;
    fixtures::GameObjectRecord record = SampleRecord();
    record.gameName = std::string(32, 'N');
    fixtures::MissionWriter writer;
    // Nonzero bytes directly behind the name would show up as extra characters if the read ran
    // past the field.
    writer.GameObjectData(record).Int32(0x41414141); // bytes after the field
    ASSERT_TRUE(ReadRecord(object, writer));
    EXPECT_EQ(std::string(object.mGameName), std::string(32, 'N'));
}

// Wrapping leaves a heading between 0 and 2 pi with both ends allowed: 7 becomes about 0.717, -1
// about 5.283, and 100 loses 15 turns to give about 5.752, while exactly 2 pi stays. Values that
// are not finite return 0 and leave the starting 0.5 alone.
TEST(GameObjectTest, HeadingMessageWrapsFiniteValuesAndRefusesOthers)
{
    struct Case
    {
        const char* name;
        float value;
        bool handled;
        float expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"above 2 pi", 7.0f, true, 7.0f - kTwoPi},
        {"negative", -1.0f, true, -1.0f + kTwoPi},
        {"exactly 2 pi", kTwoPi, true, kTwoPi},
        {"zero", 0.0f, true, 0.0f},
        {"many turns", 100.0f, true, 100.0f - 15 * kTwoPi},
        {"infinite", inf, false, 0.5f},
        {"minus infinite", -inf, false, 0.5f},
        {"not a number", std::nanf(""), false, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject object;
        object.mHeading = 0.5f;
        MessageArg value = gametest::Flt(c.value);
        EXPECT_EQ(object.HandleMessage(kMsgSetHeading, &value, nullptr), c.handled ? 1 : 0);
        EXPECT_NEAR(object.mHeading, c.expected, 1e-4f);
    }
}

TEST(GameObjectTest, HugeHeadingsWrapWithoutLooping)
{
    // At 3.0e38 one turn is far smaller than the gap between neighbouring floats, so subtracting 2
    // pi changes nothing and a loop doing so would never end. The wrapped angle has little meaning
    // at that size, hence only its range is checked.
    for (const float value : {1.0e6f, -1.0e6f, 3.0e38f, -3.0e38f, 1000.5f}) {
        SCOPED_TRACE(value);
        GameObject object;
        MessageArg arg = gametest::Flt(value);
        EXPECT_EQ(object.HandleMessage(kMsgSetHeading, &arg, nullptr), 1);
        EXPECT_GE(object.mHeading, 0.0f);
        EXPECT_LE(object.mHeading, kTwoPi);
    }
}

// A message whose argument has the wrong kind or a value that is not finite must return 0 and be
// refused as a whole. One bad component is enough: the position case has a NaN only in y, and
// neither x nor z may be stored.
TEST(GameObjectTest, MessagesOfTheWrongKindChangeNothing)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        int number;
        MessageArg arg;
    };
    const Case cases[] = {
        {"position from an integer", kMsgSetPosition, MessageArg(5)},
        {"position without argument", kMsgUpdatePosition, MessageArg()},
        {"position not finite", kMsgSetPosition, MessageArg(Vector3(1.0f, nan, 2.0f))},
        {"scale from a rotation", kMsgSetScale, QuatArg(Quat())},
        {"scale infinite", kMsgSetScale, MessageArg(Vector3(std::numeric_limits<float>::infinity(), 1.0f, 1.0f))},
        {"orientation from a vector", kMsgSetOrientation, MessageArg(Vector3(0.0f, 0.0f, 1.0f))},
        {"orientation not finite", kMsgSetOrientation, QuatArg(Quat(nan, 0.0f, 0.0f, 1.0f))},
        {"heading from a vector", kMsgSetHeading, MessageArg(Vector3(1.0f, 1.0f, 1.0f))},
        {"heading from a text", kMsgSetHeading, gametest::Text("3")},
        {"owner from a vector", kMsgSetOwnerUnit, MessageArg(Vector3(1.0f, 1.0f, 1.0f))},
        {"time from an object", kMsgAdvanceTime, MessageArg(static_cast<GameObject*>(nullptr))},
        {"time not finite", kMsgAdvanceTime, gametest::Flt(nan)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject object;
        // Starting values differ from those in the messages, so even a partly applied message is
        // noticed.
        object.mPosition = Vector3(1.0f, 2.0f, 3.0f);
        object.mHeading = 0.25f;
        object.mLifetime = 10.0f;
        MessageArg arg = c.arg;
        EXPECT_EQ(object.HandleMessage(c.number, &arg, nullptr), 0);
        EXPECT_EQ(object.mPosition, Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(object.mScale, Vector3(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(object.mHeading, 0.25f);
        EXPECT_EQ(object.mOrientation.w, 1.0f);
        EXPECT_EQ(object.mOwnerUnitId, kNoObjectId);
        EXPECT_EQ(object.mLifetime, 10.0f);
    }
}

// Setting the orientation also recomputes the heading from the rotation, so the two stay in step
// on this path.
TEST(GameObjectTest, BaseMessagesSetTheirFields)
{
    GameObject object;
    MessageArg position(Vector3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(object.HandleMessage(kMsgUpdatePosition, &position, nullptr), 1);
    EXPECT_EQ(object.mPosition, Vector3(4.0f, 5.0f, 6.0f));

    // A quarter turn about z: the heading follows the rotation.
    MessageArg turn = QuatArg(Quat(Vector3::kZAxis, 1.5707964f));
    EXPECT_EQ(object.HandleMessage(kMsgSetOrientation, &turn, nullptr), 1);
    EXPECT_NEAR(object.mHeading, 1.5707964f, 1e-5f);
    // Three quarters: atan2 gives -pi/2, wrapped to 3 pi/2.
    MessageArg back = QuatArg(Quat(Vector3::kZAxis, -1.5707964f));
    EXPECT_EQ(object.HandleMessage(kMsgSetOrientation, &back, nullptr), 1);
    EXPECT_NEAR(object.mHeading, 3.0f * 1.5707964f, 1e-5f);

    MessageArg owner(uint32_t{77});
    EXPECT_EQ(object.HandleMessage(kMsgSetOwnerUnit, &owner, nullptr), 1);
    EXPECT_EQ(object.mOwnerUnitId, 77u);

    // The argument would suit the owner message, so the 0 here comes from the unknown message
    // number alone.
    EXPECT_EQ(object.HandleMessage(99, &owner, nullptr), 0);
}

// Time messages are still accepted while the object is inactive, but they must not use up its
// lifetime.
TEST(GameObjectTest, InactiveObjectIgnoresItsLifetimeEvenWhenTimeAdvances)
{
    gametest::World world;
    auto* object = new GameObject;
    object->mId = 0x80000010u;
    object->mLifetime = 1.0f;
    world.Objects().RegisterObject(object);

    MessageArg off(0);
    // The message returns 0 although it does take effect, as the next check shows, so 0 alone does
    // not mean that nothing changed.
    EXPECT_EQ(object->HandleMessage(kMsgSetActive, &off, nullptr), 0);
    EXPECT_FALSE(object->mActive);
    // Five seconds against a lifetime of one would be enough to expire an active object. Both
    // routes are tried, the manager's update and the direct message.
    world.Objects().Update(5.0f);
    MessageArg time = gametest::Flt(5.0f);
    EXPECT_EQ(object->HandleMessage(kMsgAdvanceTime, &time, nullptr), 1);
    EXPECT_EQ(object->mLifetime, 1.0f);
    EXPECT_EQ(world.Objects().FindObject(0x80000010u), object);
}

// An expired object queues itself for deletion with the manager instead of vanishing at once. A
// negative lifetime means it never expires.
TEST(GameObjectTest, RunningOutOfLifetimeDeletesTheObject)
{
    struct Case
    {
        const char* name;
        uint32_t id;
        float lifetime;
        // With steps of 0.4 a lifetime of 1.0 goes to 0.6, 0.2 and then -0.2, so the third update
        // is the first to queue the object.
        int updatesUntilQueued; // 0: never
    };
    const Case cases[] = {
        {"local", 0x80000005u, 1.0f, 3},
        {"shared through the router", 5, 1.0f, 3},
        {"unlimited", 0x80000006u, -1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::World world;
        world.Arb().SetSessionMode(1, false);
        auto* object = new GameObject;
        object->mId = c.id;
        object->mLifetime = c.lifetime;
        world.Objects().RegisterObject(object);
        for (int update = 1; update <= 4; ++update) {
            // Updates the object directly, so the manager's own update does not run between the
            // step and the look at its queue.
            object->Update(0.4f);
            const bool queued = world.Objects().FindPendingDeletion(c.id);
            EXPECT_EQ(queued, c.updatesUntilQueued != 0 && update >= c.updatesUntilQueued) << "update " << update;
            if (queued)
                break;
        }
    }
}

// Pins the byte layout of the binary state, since saved data depends on it: four marker bytes,
// then the fields at fixed offsets, 70 bytes in all.
TEST(GameObjectTest, BinaryStateHasItsStoredLayoutAndRoundTrips)
{
    GameObject object;
    object.mPosition = Vector3(1.5f, -2.0f, 3.25f);
    object.mHeading = 0.75f;
    // Not of unit length, and not in line with the heading. Loading must restore stored values as
    // they are, because normalizing or recomputing them would change the bytes saved again below.
    object.mOrientation = Quat(0.0f, 0.0f, 0.5f, 0.5f);
    object.mScale = Vector3(1.5f, 1.5f, 1.5f);
    object.mId = 0x01020304u;
    object.mOwnerUnitId = 12;
    object.mActive = false;
    object.mLifetime = 9.5f;
    object.mReserved = 0xAABBCCDDu;
    object.mForce = -3;
    const std::string bytes = SavedState(object);
    ASSERT_EQ(bytes.size(), 70u);
    EXPECT_EQ(bytes.substr(0, 4), std::string(4, '\xF1'));
    // Position, heading, orientation and scale take 44 bytes after the marker, which puts the id
    // at 48. Numbers are stored lowest byte first, so 0x01020304 appears as 04 03 02 01.
    EXPECT_EQ(bytes.substr(48, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(bytes[56], 0);
    EXPECT_EQ(bytes[57], 0);
    EXPECT_EQ(bytes.substr(62, 4), std::string("\xDD\xCC\xBB\xAA", 4));
    // The force is signed: -3 is stored in two's complement as FD FF FF FF.
    EXPECT_EQ(bytes.substr(66, 4), std::string("\xFD\xFF\xFF\xFF", 4));

    GameObject copy;
    std::istringstream in(bytes);
    ASSERT_TRUE(copy.LoadState(in));
    // Comparing a second save covers every stored byte at once, without a check for each field.
    EXPECT_EQ(SavedState(copy), bytes);
}

TEST(GameObjectTest, BinaryStateRefusesAWrongMarkerAndAShortState)
{
    GameObject object;
    std::string bytes = SavedState(object);

    std::string wrong = bytes;
    // Changes only the last marker byte, so all four have to be compared.
    wrong[3] = '\xF0';
    GameObject target;
    target.mId = 5;
    std::istringstream wrongIn(wrong);
    EXPECT_FALSE(target.LoadState(wrongIn));
    EXPECT_EQ(wrongIn.tellg(), 4); // nothing read past the marker
    EXPECT_EQ(target.mId, 5u);

    // One byte short of the full 70, which cuts into the force, the last field.
    std::istringstream shortIn(bytes.substr(0, 69));
    EXPECT_FALSE(target.LoadState(shortIn));

    // The stream operator clears the failure it met.
    std::istringstream viaOperator(wrong);
    viaOperator >> target;
    EXPECT_TRUE(viaOperator.good());
}

TEST(GameObjectTest, TextStateRoundTripsInTheCLocale)
{
    GameObject object;
    object.mPosition = Vector3(1.5f, -2.0f, 3.25f);
    object.mHeading = 0.75f;
    object.mScale = Vector3(2.0f, 2.0f, 2.0f);
    // Above 2147483647, the largest signed 32-bit value, so the id must be written and read as
    // unsigned.
    object.mId = 4000000000u;
    object.mOwnerUnitId = 12;
    object.mIsClone = true;
    object.mLifetime = 9.5f;
    object.mReserved = 3;
    object.mForce = 4;

    std::ostringstream out;
    // The locale takes over the facet and deletes it, so the bare new does not leak.
    out.imbue(std::locale(std::locale::classic(), new CommaDecimals));
    ASSERT_TRUE(object.DumpState(out));
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
    EXPECT_NE(text.find("9.5\n"), std::string::npos);
    // A decimal comma ahead of the first separator would make the two positions differ.
    EXPECT_EQ(text.find(','), text.find(", ")); // only the vectors' separators

    GameObject copy;
    std::istringstream in(text);
    // The reading stream gets decimal commas as well. The second dump goes to a plain stream, so
    // equal texts show that neither direction follows the locale.
    in.imbue(std::locale(std::locale::classic(), new CommaDecimals));
    ASSERT_TRUE(copy.ReadState(in));
    std::ostringstream again;
    ASSERT_TRUE(copy.DumpState(again));
    EXPECT_EQ(again.str(), text);

    // A cut text is a failed read.
    GameObject cut;
    std::istringstream shortIn(text.substr(0, text.size() / 2));
    EXPECT_FALSE(cut.ReadState(shortIn));
}

// Variables exist only after InitScriptVariables. Before that, reads give -1 and writes are
// dropped without creating them; calling it again resets them to -1.
TEST(GameObjectTest, ScriptVariablesReadMinusOneUntilSet)
{
    GameObject object;
    EXPECT_EQ(object.GetScriptVariable(3), -1);
    object.SetScriptVariable(3, 8); // no variables yet: nothing
    EXPECT_FALSE(object.HasScriptVariables());
    object.InitScriptVariables();
    for (int i = 0; i < GameObject::kScriptVariableCount; ++i)
        EXPECT_EQ(object.GetScriptVariable(i), -1);
    object.SetScriptVariable(3, 8);
    // Indexes 12 and -1 lie outside the valid range: writing to them must do nothing, and reading
    // 12 gives -1.
    object.SetScriptVariable(12, 9);
    object.SetScriptVariable(-1, 9);
    EXPECT_EQ(object.GetScriptVariable(3), 8);
    EXPECT_EQ(object.GetScriptVariable(12), -1);
    object.InitScriptVariables();
    EXPECT_EQ(object.GetScriptVariable(3), -1);
}

// A clone shares the id but is marked as a clone, has no owner and counts as unregistered even if
// the source was registered. The caller owns the returned object.
TEST(GameObjectTest, CloneKeepsTheIdAndDropsTheOwner)
{
    GameObject object;
    object.mId = 31;
    object.mOwnerUnitId = 4;
    object.mFileTag = 6;
    object.mRegistered = true;
    object.SetResourceName("crate", 5);
    object.InitScriptVariables();
    object.SetScriptVariable(5, 2);
    std::unique_ptr<GameObject> clone(object.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->mId, 31u);
    EXPECT_EQ(clone->mOwnerUnitId, kNoObjectId);
    EXPECT_EQ(clone->mFileTag, 6);
    EXPECT_TRUE(clone->mIsClone);
    EXPECT_FALSE(clone->mRegistered);
    EXPECT_STREQ(clone->mResourceName, "crate");
    EXPECT_EQ(clone->GetScriptVariable(5), 2);
    // Writing to the clone must not reach the source, so the variables have to be copied and not
    // shared.
    clone->SetScriptVariable(5, 3); // a copy of its own
    EXPECT_EQ(object.GetScriptVariable(5), 2);
}

// AlignUp changes only the orientation. Unlike the orientation message, it leaves the heading as
// it was, so the two may differ afterwards.
TEST(GameObjectTest, AlignUpTurnsTheUpAxisAndKeepsTheHeading)
{
    GameObject object;
    object.mHeading = 1.0f;
    Vector3 up(0.0f, 1.0f, 1.0f);
    up.Normalize();
    object.AlignUp(up);
    const Vector3 turned = object.mOrientation.Rotate(Vector3::kZAxis);
    EXPECT_NEAR(turned.y, up.y, 1e-3f);
    EXPECT_NEAR(turned.z, up.z, 1e-3f);
    EXPECT_EQ(object.mHeading, 1.0f);
}

// The list gives a team for each force, counted from 0: force 1 is in team 0 and force 2 in team
// 1. Hostility compares teams with the local force, and an object without a force is not hostile.
TEST(GameObjectTest, TeamsComeFromTheForce)
{
    gametest::World world;
    world.MakeForces({4, 0, 1});
    world.Rules().mLocalForce = 1;
    GameObject neutral;
    GameObject friendly;
    friendly.mForce = 1;
    GameObject enemy;
    enemy.mForce = 2;
    EXPECT_TRUE(neutral.HasNoForce());
    EXPECT_FALSE(neutral.IsHostileToLocalForce());
    EXPECT_EQ(enemy.GetTeam(), 1);
    EXPECT_FALSE(friendly.IsHostileToLocalForce());
    EXPECT_TRUE(enemy.IsHostileToLocalForce());
}

// For a plain name the season's file is tried first, then the name with .rsc, then the bare name.
// Winter and unknown seasons use the Winter file, summer and desert the Fall file. A name already
// ending in .rsc is tried bare first, then with a second .rsc.
TEST(GameObjectTest, ResourceFilesAreTriedSeasonFirstAndNeverOutsideTheFolder)
{
    struct Case
    {
        const char* name;
        int32_t season;
        const char* resource;
        // Because each file contains its own name, the content that was bound tells which one was
        // opened.
        std::vector<const char*> files; // each holds its own name
        // There are three outcomes: a file was bound, "(none)" was bound with no file, which still
        // counts as one binding, or nothing was bound at all.
        const char* bound;              // nullptr: BindResources not called
    };
    const Case cases[] = {
        {"winter takes the winter file", Terrain::kSeasonWinter, "crate", {"crate-Winter.rsc", "crate.rsc", "crate"},
         "crate-Winter.rsc"},
        {"winter without it takes .rsc", Terrain::kSeasonWinter, "crate", {"crate-Fall.rsc", "crate.rsc", "crate"},
         "crate.rsc"},
        {"winter, then the bare name", Terrain::kSeasonWinter, "crate", {"crate-Fall.rsc", "crate"}, "crate"},
        {"summer takes the fall file", Terrain::kSeasonSummer, "crate", {"crate-Winter.rsc", "crate-Fall.rsc"},
         "crate-Fall.rsc"},
        {"desert takes the fall file", Terrain::kSeasonDesert, "crate", {"crate-Winter.rsc", "crate-Fall.rsc"},
         "crate-Fall.rsc"},
        {"any other season is winter", 5, "crate", {"crate-Winter.rsc", "crate-Fall.rsc"}, "crate-Winter.rsc"},
        {"a .rsc name is tried bare first", Terrain::kSeasonWinter, "tower.rsc", {"tower.rsc", "tower.rsc.rsc"},
         "tower.rsc"},
        {"then with .rsc again", Terrain::kSeasonWinter, "tower.rsc", {"tower.rsc.rsc", "tower.rsc-Winter.rsc"},
         "tower.rsc.rsc"},
        {"no file at all", Terrain::kSeasonWinter, "crate", {}, nullptr},
        {"no resource", Terrain::kSeasonWinter, "failhere", {"failhere", "failhere.rsc"}, "(none)"},
        {"an empty name", Terrain::kSeasonWinter, "", {".rsc"}, "(none)"},
        {"a parent folder", Terrain::kSeasonSummer, "..\\crate", {"crate-Fall.rsc"}, nullptr},
        {"an absolute path", Terrain::kSeasonSummer, "/tmp/crate", {"crate-Fall.rsc"}, nullptr},
        {"a drive letter", Terrain::kSeasonSummer, "C:crate", {"crate-Fall.rsc"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder top;
        top.Write("crate-Fall.rsc", "outside"); // what a parent-folder name would reach
        top.MakeDir("game");
        for (const char* file : c.files)
            top.Write(std::string("game/") + file, file);
        // Resource names are looked up relative to the current folder, so the game folder has to
        // be current before the files are opened.
        CurrentFolderGuard inGame(top.Path() / "game");
        gametest::World world;
        FakeTerrain terrain;
        terrain.mSeason = c.season;
        world.mApp.mTerrain = &terrain;
        ResourceRecorder object;
        object.SetResourceName(c.resource, std::strlen(c.resource));
        object.OpenResourceFiles();
        // The terrain is declared after the world and is destroyed before it, so the world must
        // not keep a pointer to it.
        world.mApp.mTerrain = nullptr;
        EXPECT_EQ(object.mBindings, c.bound != nullptr ? 1 : 0);
        if (c.bound != nullptr) {
            EXPECT_EQ(object.mContent, c.bound);
        }
    }
}
