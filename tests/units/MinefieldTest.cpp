/*
 * Tests the minefield from making and checking to drawing, saving and cloning. Most battle tests
 * build a small world holding one field of force 2, move the clock past the field's next check
 * time, call Update and then read the messages that a hit sent. The state tests write a field to a
 * string in binary or text and read it into another field built unarmed, so that a value taken
 * from the stream shows. The log, the random sequence and the mine layout are shared by the whole
 * process, so the tests reseed, rebuild or recapture them where the result depends on them.
 */
#include "core/DirectionTable.h"
#include "units/Minefield.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MathConstants.h"
#include "core/Quat.h"
#include "core/SimpleRandom.h"
#include "fixtures/LogCapture.h"
#include "fixtures/SupportRecords.h"
#include "units/SupportTestWorld.h"
#include "world/ObjectClassRegistry.h"

namespace {

using supporttest::Log;
using supporttest::LoggedNumbers;


// World with one field of force 2 at (1000, 1000). Tests place their vehicles on force 1 to make
// them enemies of the field.
struct MinefieldWorld : supporttest::World
{
    MinefieldWorld()
    {
        // The field needs this template to send a shell. Without it a check still sets the next
        // time but sends nothing, as MissingShellTemplateSkipsHitsButAdvancesTheCheck shows.
        AddMunitionTemplate("Projectile");
        field = &Add<Minefield>(Vector3(1000.0f, 1000.0f, 0.0f));
        field->mForce = 2;
    }

    // Runs one check: the clock passes the next check time and the field
    // updates.
    void Check()
    {
        // The longest pause between checks is 1.5 s, so a step of 1.6 s makes a check due at each
        // call, whatever pause was drawn last.
        AdvanceClock(1.6f);
        field->Update(0.01f);
    }

    // Set by the constructor to the object Add made; this struct does not delete it.
    Minefield* field;
};

TEST(MinefieldTest, ClassTableMakesArmedFields)
{
    GameObject* object = CreateObjectByClassName("minefield");
    ASSERT_NE(object, nullptr);
    auto* field = dynamic_cast<Minefield*>(object);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->mArmed);
    EXPECT_FALSE(field->mCleared);
    EXPECT_EQ(field->mDamage, 900u);
    EXPECT_TRUE(field->mAttached);
    // Half the diagonal of the square, whose half side is 120: sqrt(120 * 120 + 120 * 120) =
    // 169.70563. The circle of this radius just holds the corners.
    EXPECT_NEAR(field->mRadius, 169.70563f, 1e-4f);
    EXPECT_EQ(field->mFlags & (kFlagMinefield | kFlagVisibleObject), kFlagMinefield | kFlagVisibleObject);
    delete object;
}

// A moving enemy at the centre is hit in about four checks of five, each
// hit a local shell sent 22, 0, 2, 38, 21.
TEST(MinefieldTest, MovingEnemyIsHitAboutFourChecksInFive)
{
    MinefieldWorld w;
    auto& tank = w.AddVehicle(Vector3(1000.0f, 1000.0f, 0.0f), 1);
    // At four hits in five, 200 checks give about 160. The bounds below work out to 140 and 180,
    // both excluded, some three and a half standard deviations either side, so a change of seed
    // should not upset the test.
    constexpr int kChecks = 200;
    for (int i = 0; i < kChecks; ++i)
        w.Check();
    const std::vector<int> numbers = LoggedNumbers();
    // A hit sends five messages, so a remainder would mean that one was sent in part or that
    // something else got into the log.
    ASSERT_EQ(numbers.size() % 5, 0u);
    const size_t hits = numbers.size() / 5;
    EXPECT_GT(hits, kChecks * 7 / 10);
    EXPECT_LT(hits, kChecks * 9 / 10);
    for (size_t h = 0; h < hits; ++h) {
        const std::vector<int> one(numbers.begin() + static_cast<long>(5 * h),
                                   numbers.begin() + static_cast<long>(5 * h + 5));
        ASSERT_EQ(one, (std::vector<int>{22, 0, 2, 38, 21})) << "hit " << h;
    }

    const auto& log = Log();
    ASSERT_GE(log.size(), 5u);
    // The entries of the first hit follow in the order sent: log[0] is message 22, log[1] is 0,
    // log[2] is 2, log[3] is 38 and log[4] is 21.
    EXPECT_NE(log[0].mObject & kLocalObjectIdBit, 0u);
    EXPECT_EQ(log[0].mA1.GetType(), kArgUnsigned);
    EXPECT_EQ(log[0].mA1.GetUnsigned(), w.field->mId);
    ASSERT_NE(log[1].mA1.GetVector3(), nullptr);
    const Vector3 at = *log[1].mA1.GetVector3();
    // The shell is placed near the vehicle, not on it: up to 10 units off along each axis.
    EXPECT_LE(std::fabs(at.x - 1000.0f), 10.0f);
    EXPECT_LE(std::fabs(at.y - 1000.0f), 10.0f);
    EXPECT_EQ(at.z, 0.0f);
    ASSERT_NE(log[2].mA1.GetQuat(), nullptr);
    // A half turn about z: z = sin(90 degrees) = 1 and w = cos(90 degrees) = 0. The compare is
    // exact, so a w worked out with a float cosine of half pi, about -4e-8, would fail here.
    EXPECT_EQ(log[2].mA1.GetQuat()->z, 1.0f);
    EXPECT_EQ(log[2].mA1.GetQuat()->w, 0.0f);
    EXPECT_EQ(log[3].mA1.GetUnsigned(), tank.mId);
    ASSERT_NE(log[3].mA2.GetVector3(), nullptr);
    EXPECT_EQ(log[3].mA2.GetVector3()->x, 0.0f);
    EXPECT_EQ(log[4].mA1.GetType(), kArgUnsigned);
    EXPECT_EQ(log[4].mA1.GetUnsigned(), 1u);
    // The last message carries the field's own damage, here the 900 it was made with.
    EXPECT_EQ(log[4].mA2.GetUnsigned(), 900u);
}

// With the same seed two runs give the same hits at the same places.
TEST(MinefieldTest, FixedSeedRepeatsExactly)
{
    // Each run builds its own world. The lists match only if a new world starts both the message
    // log and the random sequence afresh; a log carried over would make the second list longer.
    auto run = [] {
        MinefieldWorld w;
        w.AddVehicle(Vector3(1050.0f, 980.0f, 0.0f), 1);
        for (int i = 0; i < 30; ++i)
            w.Check();
        std::vector<float> places;
        // Message 0 carries the shell's position. Both coordinates are folded into one number, so
        // (1050, 980) becomes 1050980; a float of that size moves in steps of about a tenth, which
        // is how finely y is compared.
        for (const auto& r : Log())
            if (r.mNumber == 0 && r.mA1.GetVector3() != nullptr)
                places.push_back(r.mA1.GetVector3()->x * 1000.0f + r.mA1.GetVector3()->y);
        // The last check time depends on the draws made before it, so it also shows a sequence
        // that has slipped without moving a hit.
        places.push_back(w.field->mNextCheckTime);
        return places;
    };
    EXPECT_EQ(run(), run());
}

TEST(MinefieldTest, ChecksComeHalfASecondToOneAndAHalfApart)
{
    MinefieldWorld w;
    for (int i = 0; i < 50; ++i) {
        w.AdvanceClock(2.0f);
        // Read before Update, since the field counts the new pause from the clock as it stands at
        // the check.
        const float now = w.mApp.mClock->mGameTime;
        w.field->Update(0.01f);
        EXPECT_GE(w.field->mNextCheckTime, now + 0.5f);
        EXPECT_LE(w.field->mNextCheckTime, now + 1.5f);
    }
    // Not yet past the time: no check, no draw.
    const float next = w.field->mNextCheckTime;
    // The clock stands exactly on the check time. The field waits until the clock is past it, so
    // equal is not yet due; a check made here would have moved the time on by at least 0.5 s.
    w.mApp.mClock->mGameTime = next;
    w.field->Update(0.01f);
    EXPECT_EQ(w.field->mNextCheckTime, next);
}

// Vehicles the field never hurts.
TEST(MinefieldTest, ImmuneVehiclesAreNeverHit)
{
    // Each row differs in one trait from a moving tracked vehicle of force 1 and category 0, so an
    // empty log can be put down to that trait alone.
    struct Case
    {
        const char* name;
        uint32_t classFlags;
        int force;
        MotionState motion;
        int32_t category;
        bool destroyed;
    };
    const Case cases[] = {
        {"standing", kFlagTracked, 1, kMotionIdle, 0, false},
        {"helicopter", kFlagRotaryWing, 1, kMotionMoving, 0, false},
        {"aircraft", kFlagFixedWing, 1, kMotionMoving, 0, false},
        {"engineer tank", kFlagTracked, 1, kMotionMoving, 5, false},
        {"same team", kFlagTracked, 2, kMotionMoving, 0, false},
        {"wreck", kFlagTracked, 1, kMotionMoving, 0, true},
    };
    for (const Case& c : cases) {
        MinefieldWorld w;
        auto& vehicle = w.AddVehicle(Vector3(1000.0f, 1000.0f, 0.0f), c.force, c.classFlags);
        vehicle.mMotionState = c.motion;
        // The previous state is set as well, so that the vehicle does not look as if it had just
        // started or just stopped.
        vehicle.mPreviousMotionState = c.motion;
        if (c.motion == kMotionIdle)
            vehicle.mDriveVector = Vector3(0.0f, 0.0f, 0.0f);
        vehicle.mCategory = c.category;
        if (c.destroyed)
            vehicle.mDamageState = PhysicalObject::kDestroyed;
        // With four hits in five, twenty checks would all miss a vulnerable vehicle about once in
        // 10^14 runs, so silence means immunity, not luck.
        for (int i = 0; i < 20; ++i)
            w.Check();
        EXPECT_TRUE(Log().empty()) << c.name;
    }
}

// The field only checks where the battle runs, and not once cleared.
TEST(MinefieldTest, NoChecksOnClientsOrWhenCleared)
{
    {
        MinefieldWorld w;
        w.AddVehicle(Vector3(1000.0f, 1000.0f, 0.0f), 1);
        // Turns this side into a client. The vehicle is one the field would otherwise hit, so the
        // empty log comes from the session mode.
        w.Rules().SetSessionMode(kSessionNetworked, false);
        for (int i = 0; i < 20; ++i)
            w.Check();
        EXPECT_TRUE(Log().empty());
    }
    {
        MinefieldWorld w;
        w.AddVehicle(Vector3(1000.0f, 1000.0f, 0.0f), 1);
        EXPECT_EQ(w.field->HandleMessage(kMsgClearMinefield, nullptr, nullptr), 1);
        for (int i = 0; i < 20; ++i)
            w.Check();
        EXPECT_TRUE(Log().empty());
        // Still in the minefield table.
        EXPECT_EQ(w.Objects().mMinefields.Find(w.field->mId), w.field);
    }
}

// A field is written to the log at its first tick of the battle, once,
// where the battle runs and on a client alike; placing it (a mission's
// field is placed while the briefing is up) writes nothing.
TEST(MinefieldTest, TheLogHasTheFieldOnceFromItsFirstBattleTick)
{
    for (const bool client : {false, true}) {
        SCOPED_TRACE(client ? "client" : "single player");
        // Capturing starts before the world is built, so a line written while the field is placed
        // would be caught by the first count.
        CapturedLog log;
        MinefieldWorld w;
        if (client)
            w.Rules().SetSessionMode(kSessionNetworked, false);
        EXPECT_EQ(log.Count("Minefield: "), 0);
        // The time stands in the expected line, which ties the line to the first tick at 12.5 s.
        w.AdvanceClock(12.5f);
        for (int tick = 0; tick < 5; ++tick)
            w.field->Update(0.1f);
        // Two counts are needed: this one shows that five ticks write a single line, the next that
        // this line has the exact text.
        EXPECT_EQ(log.Count("Minefield: "), 1) << log.Joined();
        EXPECT_EQ(log.Count("Minefield: force 2's field " + std::to_string(w.field->mId) + " at (1000, 1000) after 12.5 s"),
                  1)
            << log.Joined();
    }
}

TEST(MinefieldTest, MissingShellTemplateSkipsHitsButAdvancesTheCheck)
{
    // The plain world is used instead of MinefieldWorld because that one adds the shell template.
    supporttest::World w;
    auto& field = w.Add<Minefield>(Vector3(500.0f, 500.0f, 0.0f));
    field.mForce = 2;
    w.AddVehicle(Vector3(500.0f, 500.0f, 0.0f), 1);
    w.AdvanceClock(2.0f);
    field.Update(0.01f);
    EXPECT_TRUE(Log().empty());
    // The clock stands at 2.0, so a later time shows that the check ran and drew a new pause. If
    // it did not, the field would try again at each update.
    EXPECT_GT(field.mNextCheckTime, 2.0f);
}

TEST(MinefieldTest, SquareTestInTheFieldsOwnFrame)
{
    // The points are given in the field's frame and turned into the world below. The edge itself
    // counts as inside: 120 is in, 120.01 is out. The turned rows keep at least 0.1 clear of the
    // edge, where rounding in the rotation could decide the answer.
    struct Case
    {
        float headingDegrees;
        float x; // in the field's frame
        float y;
        bool inside;
    };
    const Case cases[] = {
        {0.0f, 120.0f, 0.0f, true},      {0.0f, 120.01f, 0.0f, false}, {0.0f, -120.0f, -120.0f, true},
        {0.0f, 0.0f, -120.01f, false},   {30.0f, 119.0f, -119.0f, true}, {30.0f, 121.0f, 0.0f, false},
        {30.0f, 0.0f, 119.9f, true},     {90.0f, 119.9f, 0.0f, true},
    };
    for (const Case& c : cases) {
        Minefield field;
        field.mPosition = Vector3(2000.0f, 3000.0f, 7.0f);
        field.mHeading = c.headingDegrees * kDegreesToRadians;
        // Turns the point by the heading and then adds the position; Contains has to undo both, in
        // the opposite order.
        const Vector3 world =
            field.mPosition + Quat(Vector3::kZAxis, field.mHeading).Rotate(Vector3(c.x, c.y, 0.0f));
        EXPECT_EQ(field.Contains(world), c.inside) << c.headingDegrees << " " << c.x << " " << c.y;
    }
    // A corner of the unturned square lies outside the turned one.
    Minefield turned;
    // With a 30 degree turn undone, one coordinate of (119, 119) becomes 119 * (cos 30 + sin 30),
    // about 162.6, which is past the half side of 120.
    turned.mHeading = 30.0f * kDegreesToRadians;
    EXPECT_TRUE(Minefield().Contains(Vector3(119.0f, 119.0f, 0.0f)));
    EXPECT_FALSE(turned.Contains(Vector3(119.0f, 119.0f, 0.0f)));
}

TEST(MinefieldTest, MineLayoutCoversTheSquareInDrawOrder)
{
    // Built from a sequence of its own, which leaves the shared one alone.
    gSimpleRandom.Seed(7);
    // The first number after seed 7 is noted, then the seed is set again. If building the layout
    // drew from the shared sequence, or left it reseeded, the next number would differ.
    const int next = RandomNext();
    gSimpleRandom.Seed(7);
    Minefield::BuildMineLayout();
    EXPECT_EQ(RandomNext(), next);
    const Vector3* layout = Minefield::GetMineLayout();
    // Replays the layout's own seed on the shared generator, so the expected points come from the
    // same numbers in the same order.
    gSimpleRandom.Seed(Minefield::kMineLayoutSeed);
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 10; ++column) {
            // The order of the draws is part of the layout: z, then y, then x for each mine, with
            // the columns running inside the rows. Swapping two of these lines would give each a
            // different number and fail the exact compares.
            const float z = -RandomSpread(0.0f, 1.5f);
            const float y = static_cast<float>(column) * 24.0f - 120.0f + RandomSpread(0.0f, 12.0f);
            const float x = static_cast<float>(row) * 24.0f - 120.0f + RandomSpread(0.0f, 12.0f);
            // Rows step along x and columns along y, 24 apart from -120 to 96. Row 3, column 4 is
            // entry 34, spread around (-48, -24).
            const Vector3& mine = layout[row * 10 + column];
            ASSERT_EQ(mine.x, x);
            ASSERT_EQ(mine.y, y);
            ASSERT_EQ(mine.z, z);
            EXPECT_LE(std::fabs(mine.x), 120.0f + 12.0f + 96.0f);
            EXPECT_LE(std::fabs(mine.z), 1.5f);
        }
    }
    EXPECT_TRUE(Minefield::IsMineLayoutBuilt());
}

TEST(MinefieldTest, SpottedBytesPerForce)
{
    Minefield field;
    field.SetSpotted(2, Minefield::kSpottedOnMap | Minefield::kSpottedInView);
    // Forces 0 and 5 have no spotted state: after these writes the field still answers no for
    // both, and force 2 keeps its value of 3.
    field.SetSpotted(0, 0xFF);
    field.SetSpotted(5, 0xFF);
    EXPECT_TRUE(field.IsSpottedBy(2));
    EXPECT_FALSE(field.IsSpottedBy(1));
    EXPECT_FALSE(field.IsSpottedBy(0));
    EXPECT_FALSE(field.IsSpottedBy(5));
    EXPECT_EQ(field.GetSpotted(2), 3);
    // A clone starts unspotted.
    std::unique_ptr<GameObject> copy(field.Clone());
    EXPECT_EQ(static_cast<Minefield*>(copy.get())->GetSpotted(2), 0);
}

TEST(MinefieldTest, OtherMessagesReachTheBasePlusOne)
{
    MinefieldWorld w;
    MessageArg position(Vector3(10.0f, 20.0f, 0.0f));
    // The qualified call goes past the override to get the base's own answer. Setting the same
    // position twice changes nothing more, so the two results can be compared.
    const int base = w.field->VisibleObject::HandleMessage(kMsgSetPosition, &position, nullptr);
    EXPECT_EQ(w.field->HandleMessage(kMsgSetPosition, &position, nullptr), base + 1);
    // A number that nobody handles gets 0 from the base, so the field answers 1. A result of 1
    // therefore does not tell whether a message was acted on.
    EXPECT_EQ(w.field->HandleMessage(9999, nullptr, nullptr), 1);
}

// ---- stored forms ----

std::string SaveBinary(Minefield& field)
{
    std::ostringstream out;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and so cannot
    // be used in a function that returns a string.
    EXPECT_TRUE(field.SaveState(out));
    return out.str();
}

TEST(MinefieldTest, BinaryStateAddsTenBytesAndRoundTrips)
{
    MinefieldWorld w;
    w.field->mDamage = 1234;
    w.field->mNextCheckTime = 2.5f;
    const std::string bytes = SaveBinary(*w.field);
    // A bare base object gives the length of the base part, which leaves the field's own bytes as
    // the tail.
    VisibleObject plain;
    std::ostringstream base;
    plain.SaveState(base);
    ASSERT_EQ(bytes.size(), base.str().size() + Minefield::kStateSize);
    const std::string tail = bytes.substr(bytes.size() - Minefield::kStateSize);
    // Two flag bytes, both 1, then the check time 2.5 as the float 0x40200000 and the damage 1234
    // as 0x4D2, each with the low byte first. The length is passed because the zeros would
    // otherwise end the string early.
    EXPECT_EQ(tail, std::string("\x01\x01\x00\x00\x20\x40\xD2\x04\x00\x00", 10));

    // Built unarmed, so that mArmed can only become true by being read.
    Minefield restored(false);
    std::istringstream in(bytes);
    ASSERT_TRUE(restored.LoadState(in));
    EXPECT_TRUE(restored.mArmed);
    EXPECT_EQ(restored.mDamage, 1234u);
    EXPECT_EQ(restored.mNextCheckTime, 2.5f);
    // Saving the copy again compares the base part too, which the single checks above leave out.
    EXPECT_EQ(SaveBinary(restored), bytes);
}

// A cleared field is saved unarmed, so a journal keeps it harmless.
TEST(MinefieldTest, ClearedFieldStaysHarmlessAfterAJournal)
{
    MinefieldWorld w;
    w.field->HandleMessage(kMsgClearMinefield, nullptr, nullptr);
    std::istringstream in(SaveBinary(*w.field));
    Minefield restored;
    ASSERT_TRUE(restored.LoadState(in));
    EXPECT_FALSE(restored.IsLive());

    // The text form has its own writer and reader, so it has to keep the same rule separately.
    std::ostringstream text;
    ASSERT_TRUE(w.field->DumpState(text));
    Minefield fromText;
    std::istringstream textIn(text.str());
    ASSERT_TRUE(fromText.ReadState(textIn));
    EXPECT_FALSE(fromText.IsLive());
}

TEST(MinefieldTest, TextStateRoundTrips)
{
    MinefieldWorld w;
    w.field->mDamage = 77;
    // 12.25 is exact in binary and short in decimal, so the text can give back the same float. The
    // other values differ from those of a new field, so one that was not read would show.
    w.field->mNextCheckTime = 12.25f;
    w.field->mAttached = false;
    std::ostringstream text;
    ASSERT_TRUE(w.field->DumpState(text));
    Minefield restored(false);
    std::istringstream in(text.str());
    ASSERT_TRUE(restored.ReadState(in));
    EXPECT_TRUE(restored.mArmed);
    EXPECT_FALSE(restored.mAttached);
    EXPECT_EQ(restored.mDamage, 77u);
    EXPECT_EQ(restored.mNextCheckTime, 12.25f);
}

// A next check time no battle holds is refused by both state readers, with
// a line, and the field keeps its own. One that lies far ahead is a time
// some battle holds: the readers take it, and only the battle's clock can
// tell it apart (CheckTimesFarAheadOfTheClockAreRefused).
TEST(MinefieldTest, StateReadersRefuseCheckTimesNoBattleHolds)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // One time to save and the words the readers should log for it.
    struct Case
    {
        const char* name;
        float time;
        const char* fault; // null: taken
    };
    const Case cases[] = {
        {"not a number", kNaN, "is not a finite number"},
        {"for ever", kInf, "is not a finite number"},
        {"a second before the start", -1.0f, "lies before the battle's start"},
        {"1e30 s before the start", -1e30f, "lies before the battle's start"},
        {"at the start", 0.0f, nullptr},
        {"1e30 s on", 1e30f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MinefieldWorld w;
        w.field->mNextCheckTime = c.time;
        std::ostringstream text;
        ASSERT_TRUE(w.field->DumpState(text));
        const std::string binary = SaveBinary(*w.field);
        const std::string line = "Saved state: object " + std::to_string(w.field->mId) +
                                 "'s next check time " + (c.fault != nullptr ? c.fault : "");

        // Started after both saves, so only lines from the two readers are counted.
        CapturedLog log;
        Minefield fromBinary(false);
        // The log line names the object by its id, so this field takes the saved one's id to match
        // the line counted below.
        fromBinary.mId = w.field->mId;
        // 7.0 is not the time of any case, so a kept value can be told from one that was read.
        fromBinary.mNextCheckTime = 7.0f;
        std::istringstream in(binary);
        EXPECT_EQ(fromBinary.LoadState(in), c.fault == nullptr);
        // The text form writes no number that is not finite, and its
        // reader, which reads none, keeps what it has.
        const bool written = std::isfinite(c.time);
        Minefield fromText(false);
        fromText.mNextCheckTime = 7.0f;
        std::istringstream textIn(text.str());
        // For NaN and infinity the text holds no number to refuse, so reading succeeds; only the
        // finite times before the start make the text reader fail.
        EXPECT_EQ(fromText.ReadState(textIn), c.fault == nullptr || !written);
        if (c.fault != nullptr) {
            // For -1 both readers refuse and log, giving 2. For NaN only the binary reader meets
            // the value, giving 1.
            EXPECT_EQ(log.Count(line), written ? 2 : 1) << log.Joined();
            EXPECT_EQ(fromBinary.mNextCheckTime, 7.0f);
            EXPECT_FALSE(fromBinary.mArmed);
            EXPECT_EQ(fromText.mNextCheckTime, 7.0f);
            // The saved field was armed, yet this one stays unarmed, even for NaN and infinity
            // where the text reader reports success. A bad time must not let the other values
            // through.
            EXPECT_FALSE(fromText.mArmed);
        } else {
            EXPECT_EQ(log.Joined(), "");
            EXPECT_EQ(fromBinary.mNextCheckTime, c.time);
            // The exact compare at 1e30 needs the text to hold enough digits to give back the same
            // float.
            EXPECT_EQ(fromText.mNextCheckTime, c.time);
        }
    }
}

// A field sets its next check at most 1.5 s past the clock, and every check
// time it sets passes the check against the clock it was set at, however
// late in the battle; a time further ahead would keep the field from
// blasting for as long as the battle goes on.
TEST(MinefieldTest, CheckTimesFarAheadOfTheClockAreRefused)
{
    struct Case
    {
        const char* name;
        float time;
        float clock;
        bool held;
    };
    const Case cases[] = {
        {"at the start", 0.0f, 0.0f, true},
        {"past", 12.0f, 300.0f, true},
        {"the longest pause ahead", 301.5f, 300.0f, true},
        {"a tenth more", 301.6f, 300.0f, false},
        {"an hour ahead", 3900.0f, 300.0f, false},
        {"1e30 s on", 1e30f, 300.0f, false},
        {"before the start", -0.5f, 300.0f, false},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 300.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Minefield::CheckTimeFault(c.time, c.clock) == nullptr, c.held) << c.name;

    // Floats get coarser as the clock grows, to steps of 1/128 s near 100000. Each start is
    // followed for 500 checks, about 800 s, to see that no time the field sets is refused after
    // rounding.
    for (float start : {0.0f, 300.0f, 7200.0f, 100000.0f}) {
        MinefieldWorld w;
        w.mApp.mClock->mGameTime = start;
        for (int i = 0; i < 500; ++i) {
            w.AdvanceClock(1.6f);
            w.field->Update(0.01f);
            const float now = w.mApp.mClock->mGameTime;
            ASSERT_EQ(Minefield::CheckTimeFault(w.field->mNextCheckTime, now), nullptr)
                << w.field->mNextCheckTime << " set at " << now;
        }
    }
}

TEST(MinefieldTest, ShortBinaryStateFailsAndChangesNothing)
{
    MinefieldWorld w;
    w.field->mDamage = 4321;
    const std::string bytes = SaveBinary(*w.field);
    // Cuts of 1 to 10 bytes all fall within the field's own part; the base part stays whole. A
    // reader that stored values as it went would fail here at the cuts that leave the flags or the
    // time intact.
    for (size_t cut = 1; cut <= Minefield::kStateSize; ++cut) {
        Minefield restored(false);
        // 5 is neither the saved 4321 nor the 900 of a new field, so any write to the damage
        // shows.
        restored.mDamage = 5;
        std::istringstream in(bytes.substr(0, bytes.size() - cut));
        EXPECT_FALSE(restored.LoadState(in)) << cut;
        EXPECT_EQ(restored.mDamage, 5u) << cut;
        EXPECT_FALSE(restored.mArmed) << cut;
    }
}

TEST(MinefieldTest, TemplateRecordEndsWithTheDamage)
{
    fixtures::MissionWriter writer;
    fixtures::WriteMinefieldData(writer, fixtures::GameObjectRecord{}, fixtures::VisibleObjectRecord{}, 2500);
    std::vector<uint8_t> bytes = writer.Data();
    // The stream reads straight from the vector's memory, so the vector has to stay alive and
    // unresized until fclose.
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    Minefield field;
    EXPECT_TRUE(field.ReadTemplate(file));
    EXPECT_EQ(field.mDamage, 2500u);
    std::fclose(file);

    // Cut inside the damage.
    FILE* shortFile = fmemopen(bytes.data(), bytes.size() - 2, "rb");
    Minefield cut;
    EXPECT_FALSE(cut.ReadTemplate(shortFile));
    // The record loses its last two bytes, so the damage cannot be read in full and the field
    // keeps its starting 900 rather than half a number.
    EXPECT_EQ(cut.mDamage, 900u);
    std::fclose(shortFile);
}

TEST(MinefieldTest, CloneKeepsFieldsButNotTheKit)
{
    Minefield field;
    field.mCleared = true;
    field.mDamage = 42;
    field.mNextCheckTime = 3.0f;
    field.mAttached = false;
    // The caller owns the object that Clone returns; the unique_ptr deletes it.
    std::unique_ptr<GameObject> copy(field.Clone());
    auto* clone = dynamic_cast<Minefield*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->mCleared);
    EXPECT_EQ(clone->mDamage, 42u);
    EXPECT_EQ(clone->mNextCheckTime, 3.0f);
    EXPECT_FALSE(clone->mAttached);
    EXPECT_EQ(clone->mMineKit, nullptr);
}

} // namespace

namespace {

// The mines are drawn only while the field is live and the local force has
// spotted it in the 3-D view, each on the ground under its layout point.
TEST(MinefieldTest, DrawsTheHundredMinesOnlyWhenSpottedInView)
{
    MinefieldWorld w;
    physicaltest::BoxKit kit(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    // Unlike the field's own height of 0, so the z compare at the end shows that the mines follow
    // the ground.
    w.mTerrain.mGroundHeight = 12.0f;
    // The field only borrows the kit, whose part records where each draw took place.
    w.field->mMineKit = &kit.mKit;
    // The layout is shared by all fields and may already have been built by another test, or not
    // if this one runs alone.
    if (!Minefield::IsMineLayoutBuilt())
        Minefield::BuildMineLayout();
    const int local = w.Rules().mLocalForce;

    struct Case
    {
        const char* name;
        uint8_t spotted;
        bool cleared;
        size_t draws;
    };
    const Case cases[] = {
        {"not spotted", 0, false, 0},
        {"spotted on the map only", Minefield::kSpottedOnMap, false, 0},
        {"spotted in view", Minefield::kSpottedInView, false, 100},
        {"cleared", Minefield::kSpottedInView, true, 0},
    };
    for (const Case& c : cases) {
        // The part adds each draw to its list, so the draws of the case before have to be dropped
        // first.
        kit.mPart.mDrawnAt.clear();
        w.field->SetSpotted(local, c.spotted);
        w.field->mCleared = c.cleared;
        w.field->Draw(VisibleObject::kPassModels);
        EXPECT_EQ(kit.mPart.mDrawnAt.size(), c.draws) << c.name;
    }
    w.field->mCleared = false;
    w.field->SetSpotted(local, Minefield::kSpottedInView);
    kit.mPart.mDrawnAt.clear();
    w.field->Draw(VisibleObject::kPassModels);
    ASSERT_EQ(kit.mPart.mDrawnAt.size(), 100u);
    const Vector3& first = Minefield::GetMineLayout()[0];
    EXPECT_NEAR(kit.mPart.mDrawnAt[0].x, 1000.0f + first.x, 0.01f);
    // The mine stands at the ground height plus its layout z, which lies within 1.5 of zero.
    EXPECT_NEAR(kit.mPart.mDrawnAt[0].z, 12.0f + first.z, 0.01f);
    // The kit was declared after the world and is destroyed before it, so the field must let go of
    // it while both still exist.
    w.field->mMineKit = nullptr;
}

} // namespace
