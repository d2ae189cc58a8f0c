// The vehicle's template record, stored forms, copies, registration and
// queries.
#include "units/Actor.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/ActorRecords.h"
#include "fixtures/LogCapture.h"
#include "orders/VehicleOrderController.h"
#include "world/ObjectClassRegistry.h"
#include "world/PhysicalTestWorld.h"

namespace {

using physicaltest::PhysicalWorld;

// The PhysicalObject part goes first and the vehicle's record last, so the final kTemplateSize
// bytes are the vehicle's own. ShortTemplatesFail measures its cuts from that boundary.
fixtures::MissionWriter TemplateBytes(const fixtures::ActorTemplateRecord& record)
{
    fixtures::MissionWriter w;
    w.PhysicalObjectClassData({}, {}, {});
    fixtures::WriteActorTemplate(w, record);
    return w;
}

// Returns false both when the file cannot be opened and when the read fails. The file is closed
// before returning in either outcome of the read.
bool ReadTemplate(Actor& vehicle, const fixtures::MissionWriter& w)
{
    FILE* file = w.OpenForReading();
    if (file == nullptr)
        return false;
    const bool ok = vehicle.ReadTemplate(file);
    std::fclose(file);
    return ok;
}

// Uses EXPECT because a gtest ASSERT returns without a value and so cannot stand in a function
// that returns a string.
std::string Saved(Actor& vehicle)
{
    std::ostringstream out;
    EXPECT_TRUE(vehicle.SaveState(out));
    return out.str();
}

TEST(ActorTest, ClassTableMakesVehicles)
{
    std::unique_ptr<GameObject> made(CreateObjectByClassName("Actor"));
    ASSERT_NE(made, nullptr);
    // The class table hands back a GameObject, so the cast is what proves that the name produced
    // an Actor.
    auto* vehicle = dynamic_cast<Actor*>(made.get());
    ASSERT_NE(vehicle, nullptr);
    EXPECT_NE(vehicle->mFlags & kFlagActor, 0u);
    EXPECT_NE(vehicle->mMotionFlags & kMotionMover, 0u);
    EXPECT_TRUE(vehicle->mAtRest);
    // Creation and registration are separate steps: an object fresh from the table is in no list
    // until it is registered.
    EXPECT_FALSE(vehicle->mRegistered);
    EXPECT_FLOAT_EQ(vehicle->mMaxTurnRate, 1.71f);
    EXPECT_FLOAT_EQ(vehicle->mEngineVolume, 100.0f);
    EXPECT_EQ(vehicle->GetTargetId(), kNoObjectId);
}

TEST(ActorTest, TemplateScalesSpeedAccelerationAndTurnRate)
{
    fixtures::ActorTemplateRecord record;
    record.weapons = {"''", "", "120mm_Gun", "''MG"};
    record.abilities = 0x15;
    record.pointCost = 250;
    record.side = 2;
    record.sensorScale = 1.5f;
    record.spareFactor = 0.25f;
    Actor vehicle;
    ASSERT_TRUE(ReadTemplate(vehicle, TemplateBytes(record)));
    EXPECT_FLOAT_EQ(vehicle.mMaxSpeed, 30.0f);
    EXPECT_FLOAT_EQ(vehicle.mSpeedLimit, 30.0f);
    EXPECT_FLOAT_EQ(vehicle.mMaxAcceleration, 6.0f);
    // The tolerance of 1e-5 is wider than that of EXPECT_FLOAT_EQ, whose four ULPs come to about
    // 5e-7 at this size.
    EXPECT_NEAR(vehicle.mMaxTurnRate, 1.71f, 1e-5f);
    EXPECT_FLOAT_EQ(vehicle.mSlopeLimit, 0.349f);
    EXPECT_FLOAT_EQ(vehicle.GetSensorRangeScale(), 1.5f);
    EXPECT_FLOAT_EQ(vehicle.mSpareFactor, 0.25f);
    EXPECT_EQ(vehicle.mAbilities, 0x15u);
    EXPECT_EQ(vehicle.mPointCost, 250);
    EXPECT_EQ(vehicle.mSide, 2);
    // Reading a template only stores the weapon names. There are no weapons and no controller yet;
    // the clone test below gets its controller by sending kMsgCreateWeapons.
    EXPECT_EQ(vehicle.mWeaponCount, 0u);
    EXPECT_EQ(vehicle.mController, nullptr);
    // Expected results for the four names above, in slot order. An empty name means no weapon, and
    // so does a name that begins with two apostrophes, even with text after them as in the last
    // slot.
    const bool none[4] = {true, true, false, true};
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(Actor::IsNoWeaponName(vehicle.mWeaponTemplates[slot]), none[slot]) << slot;
    EXPECT_STREQ(static_cast<const char*>(vehicle.mWeaponTemplates[2]), "120mm_Gun");
}

// A name of 32 characters without a NUL stays within its field.
TEST(ActorTest, TemplateNamesAreBoundedToTheirField)
{
    fixtures::ActorTemplateRecord record;
    record.weapons = {std::string(40, 'W'), "", "", ""};
    Actor vehicle;
    ASSERT_TRUE(ReadTemplate(vehicle, TemplateBytes(record)));
    EXPECT_EQ(std::string(static_cast<const char*>(vehicle.mWeaponTemplates[0])), std::string(32, 'W'));
    // The speed is stored after the names, so its usual value shows that the overlong name did not
    // shift the fields behind it.
    EXPECT_FLOAT_EQ(vehicle.mMaxSpeed, 30.0f);
}

// Every cut fails; a cut inside weapon name i names it in the log, cuts in
// the values log nothing of their own.
TEST(ActorTest, ShortTemplatesFail)
{
    const fixtures::MissionWriter whole = TemplateBytes({});
    // Offset of the first byte of the vehicle's own part, which is also the start of weapon name
    // 0.
    const size_t start = whole.Size() - Actor::kTemplateSize;
    struct Case
    {
        size_t cut;
        const char* line;
    };
    // Each name takes 32 bytes, so a cut at start + n falls in name n / 32: 31 still hits name 0,
    // 32 leaves name 0 whole and fails on name 1, and 100 falls in name 3. The four names end at
    // 128, where the values begin.
    const Case cases[] = {
        {start, "Error reading Weapon 0"},       {start + 31, "Error reading Weapon 0"},
        {start + 32, "Error reading Weapon 1"},  {start + 100, "Error reading Weapon 3"},
        {start + 128, nullptr},                  {start + 130, nullptr},
        {start + 150, nullptr},                  {whole.Size() - 1, nullptr},
    };
    for (const Case& c : cases) {
        // CutAt changes the writer, so each case cuts its own copy; the log is also new per case,
        // which keeps an earlier case's error line from satisfying this one.
        fixtures::MissionWriter cut = whole;
        cut.CutAt(c.cut);
        CapturedLog log;
        Actor vehicle;
        EXPECT_FALSE(ReadTemplate(vehicle, cut)) << c.cut;
        if (c.line != nullptr)
            EXPECT_TRUE(log.Contains(c.line)) << c.cut << ": " << log.Joined();
        else
            EXPECT_FALSE(log.Contains("Error reading Weapon")) << c.cut;
    }
}

TEST(ActorTest, Categories)
{
    struct Case
    {
        uint32_t kind;
        uint32_t abilities;
        int32_t category;
    };
    // The result depends on the combination of bits and on the kind of vehicle. Tracked 0x20 gives
    // 7, but adding 0x1 gives 0; wheeled 0x2 gives 1, but adding 0x4 gives 2 and adding 0x20 gives
    // 7. Fixed wing, or no kind at all, gives -1 even with 0x1 set.
    const Case cases[] = {
        {kFlagTracked, 0x9, 5},  {kFlagTracked, 0x21, 0}, {kFlagTracked, 0x20, 7},  {kFlagTracked, 0x40, 3},
        {kFlagTracked, 0x4, 1},  {kFlagWheeled, 0x2, 1},  {kFlagWheeled, 0x6, 2},   {kFlagWheeled, 0x0, 6},
        {kFlagWheeled, 0x22, 7}, {kFlagRotaryWing, 0, 4}, {kFlagFixedWing, 0x1, -1}, {0, 0x1, -1},
    };
    for (const Case& c : cases) {
        Actor vehicle;
        // The kind is added with OR so that the flags set at construction, such as kFlagActor,
        // stay in place.
        vehicle.mFlags |= c.kind;
        vehicle.mAbilities = c.abilities;
        EXPECT_EQ(vehicle.GetCategory(), c.category) << std::hex << c.kind << "/" << c.abilities;
    }
}

// The name is built as prefix, hyphen, type and extension. Side 0 gets the same prefix as side 2.
TEST(ActorTest, SideIconNames)
{
    EXPECT_STREQ(static_cast<const char*>(Actor::SideIconName(1, String("M1A2"))), "US-M1A2.bmp");
    EXPECT_STREQ(static_cast<const char*>(Actor::SideIconName(2, String("T-80"))), "China-T-80.bmp");
    EXPECT_STREQ(static_cast<const char*>(Actor::SideIconName(0, String("T-80"))), "China-T-80.bmp");
}

// A copy keeps the template's values and none of the source's resources.
TEST(ActorTest, CloneCopiesValuesButNoControllerTargetOrSounds)
{
    PhysicalWorld world;
    Actor& source = world.Add<Actor>(Vector3(10, 20, 0));
    source.mFlags |= kFlagTracked;
    source.mMaxSpeed = 30.0f;
    source.mSpeedLimit = 22.5f;
    source.mAbilities = kAbilityCamouflage;
    source.mCamouflaged = true;
    source.mConcealmentDelay = 2.0f;
    source.mWeaponTemplates[1] = "Gun";
    source.mEngineSoundNames[0] = "vm_sti.wav";
    source.mHullRadius = 4.0f;
    source.mHullFront = Vector3(5, 0, 0);
    source.mGround = kGroundRoad;
    MessageArg none;
    // This message gives the source a controller and the next one a valid target. Both are
    // asserted before cloning, since their absence in the copy would prove nothing if the source
    // had none.
    source.HandleMessage(kMsgCreateWeapons, &none, &none);
    ASSERT_NE(source.mController, nullptr);
    MessageArg point;
    point.SetVector3(Vector3(1, 2, 3));
    source.HandleMessage(kMsgSetTargetPoint, &point, &none);
    ASSERT_TRUE(source.mTarget.mValid);

    std::unique_ptr<GameObject> made(source.Clone());
    auto* copy = dynamic_cast<Actor*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mController, nullptr);
    EXPECT_FALSE(copy->mTarget.mValid);
    EXPECT_FLOAT_EQ(copy->mMaxSpeed, 30.0f);
    EXPECT_FLOAT_EQ(copy->mSpeedLimit, 22.5f);
    EXPECT_EQ(copy->mAbilities, kAbilityCamouflage);
    EXPECT_TRUE(copy->mCamouflaged);
    EXPECT_FLOAT_EQ(copy->mConcealmentDelay, 2.0f);
    EXPECT_STREQ(static_cast<const char*>(copy->mWeaponTemplates[1]), "Gun");
    // Not every plain value is carried over: the engine sound name comes back empty and mHullFront
    // is zero, while mHullRadius keeps its 4.
    EXPECT_EQ(copy->mEngineSoundNames[0].Length(), 0);
    EXPECT_FLOAT_EQ(copy->mHullRadius, 4.0f);
    EXPECT_FLOAT_EQ(copy->mHullFront.x, 0.0f);
    EXPECT_EQ(copy->mGround, kGroundRoad);
    EXPECT_EQ(copy->mWeaponCount, 0u);
    // 100 is the value a newly made vehicle has, as in ClassTableMakesVehicles.
    EXPECT_FLOAT_EQ(copy->mEngineVolume, 100.0f);
}

// The binary form is the fixture's layout byte for byte, and reads back.
TEST(ActorTest, BinaryStateMatchesTheRecordAndRoundTrips)
{
    PhysicalWorld world;
    Actor& vehicle = world.Add<Actor>(Vector3(0, 0, 0));
    std::ostringstream base;
    // The qualified call bypasses the vehicle's override and yields the base part alone. It
    // becomes the front of the expected bytes, so the same vehicle must be saved at the end for
    // the two to match.
    ASSERT_TRUE(vehicle.PhysicalObject::SaveState(base));

    fixtures::ActorStateRecord record;
    // The comparison at the end needs this to be the id that a fresh controller writes.
    record.controller.vehicleId = 0xFFFFFFFFu;
    record.speedLimit = 22.5f;
    record.previousMotion = 1;
    record.motion = 3;
    record.pointCost = 120;
    record.side = 2;
    record.jamming = true;
    record.fortified = true;
    record.concealmentDelay = 4.5f;
    record.target.valid = true;
    record.target.isPosition = true;
    record.target.point = {5.0f, 6.0f, 7.0f};
    const std::vector<uint8_t> bytes = fixtures::ActorStateBytes(base.str(), record);

    Actor loaded;
    // Building the string from iterators keeps zero bytes inside the data; a C string would end at
    // the first one.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(loaded.LoadState(in));
    // The object had no controller before, so loading has to create one to hold the stored
    // controller part.
    ASSERT_NE(loaded.mController, nullptr);
    EXPECT_FLOAT_EQ(loaded.mSpeedLimit, 22.5f);
    EXPECT_EQ(loaded.mPreviousMotionState, 1);
    EXPECT_EQ(loaded.mMotionState, 3);
    EXPECT_EQ(loaded.mPointCost, 120);
    EXPECT_EQ(loaded.mSide, 2);
    EXPECT_TRUE(loaded.mJamming);
    // The one flag left unset in the record; with its neighbours true, a mix-up between the flags
    // would show.
    EXPECT_FALSE(loaded.mCamouflaged);
    EXPECT_TRUE(loaded.mFortified);
    EXPECT_FLOAT_EQ(loaded.mConcealmentDelay, 4.5f);
    EXPECT_TRUE(loaded.mTarget.mValid);
    EXPECT_TRUE(loaded.mTarget.mIsPosition);
    EXPECT_FLOAT_EQ(loaded.mTarget.mPoint.z, 7.0f);

    // A vehicle without a controller writes a fresh controller's form; the
    // same values give the same bytes.
    vehicle.mSpeedLimit = 22.5f;
    // The record holds these two states as the numbers 1 and 3, so the byte comparison also pins
    // the values of the enumerators. Renumbering them would break stored states.
    vehicle.mPreviousMotionState = kMotionStarting;
    vehicle.mMotionState = kMotionMoving;
    vehicle.mPointCost = 120;
    vehicle.mSide = 2;
    vehicle.mJamming = true;
    vehicle.mFortified = true;
    vehicle.mConcealmentDelay = 4.5f;
    // Taking the loaded target copies its validity, its position flag and its point together, as
    // the record set them.
    vehicle.mTarget = loaded.mTarget;
    const std::string saved = Saved(vehicle);
    EXPECT_EQ(saved, std::string(bytes.begin(), bytes.end()));
}

// Every cut of the vehicle's part fails without reading past the stream.
TEST(ActorTest, CutBinaryStatesFail)
{
    PhysicalWorld world;
    Actor& vehicle = world.Add<Actor>(Vector3(0, 0, 0));
    vehicle.mSpeedLimit = 15.0f;
    const std::string whole = Saved(vehicle);
    std::ostringstream base;
    ASSERT_TRUE(vehicle.PhysicalObject::SaveState(base));
    // The first cut leaves just the base part and the last one drops a single byte. The speed
    // limit stays 0 even then, so a failed load must not leave that value half applied.
    for (size_t cut = base.str().size(); cut < whole.size(); ++cut) {
        Actor loaded;
        std::istringstream in(whole.substr(0, cut));
        CapturedLog log;
        EXPECT_FALSE(loaded.LoadState(in)) << cut;
        EXPECT_FLOAT_EQ(loaded.mSpeedLimit, 0.0f) << cut;
    }
    Actor loaded;
    std::istringstream in(whole);
    // The uncut stream loads and gives 15, which shows that the zeros above come from the cuts.
    EXPECT_TRUE(loaded.LoadState(in));
    EXPECT_FLOAT_EQ(loaded.mSpeedLimit, 15.0f);
}

TEST(ActorTest, TextStateRoundTrips)
{
    PhysicalWorld world;
    Actor& vehicle = world.Add<Actor>(Vector3(0, 0, 0));
    MessageArg none;
    vehicle.HandleMessage(kMsgCreateWeapons, &none, &none);
    vehicle.mSpeedLimit = 7.5f;
    vehicle.mPreviousMotionState = kMotionStopping;
    vehicle.mMotionState = kMotionIdle;
    // A negative number checks that the sign survives the text form.
    vehicle.mPointCost = -3;
    vehicle.mCamouflaged = true;
    vehicle.mConcealmentDelay = 0.25f;
    std::ostringstream out;
    ASSERT_TRUE(vehicle.DumpState(out));

    Actor read;
    std::istringstream in(out.str());
    ASSERT_TRUE(read.ReadState(in));
    EXPECT_NE(read.mController, nullptr);
    EXPECT_FLOAT_EQ(read.mSpeedLimit, 7.5f);
    // The text holds the number of the state: kMotionStopping is 2.
    EXPECT_EQ(read.mPreviousMotionState, 2);
    EXPECT_EQ(read.mPointCost, -3);
    EXPECT_TRUE(read.mCamouflaged);
    EXPECT_FALSE(read.mJamming);
    EXPECT_FLOAT_EQ(read.mConcealmentDelay, 0.25f);
    std::ostringstream again;
    ASSERT_TRUE(read.DumpState(again));
    // The controller's check time restarts at 0; the vehicle's lines match.
    const std::string mark = "\n\n7.5\n";
    ASSERT_NE(out.str().find(mark), std::string::npos);
    EXPECT_EQ(again.str().substr(again.str().find(mark)), out.str().substr(out.str().find(mark)));

    // Cut anywhere in the vehicle's own lines, the read fails.
    const std::string text = out.str();
    // Starts halfway through the text and steps by 7 to sample the cuts. At least three characters
    // are missing each time, since a text value can still be read when only its line end is gone.
    for (size_t cut = text.size() / 2; cut + 2 < text.size(); cut += 7) {
        Actor cutRead;
        std::istringstream cutIn(text.substr(0, cut));
        CapturedLog log;
        cutRead.ReadState(cutIn);
        // The full text gives 0.25 here, so 0 shows that the delay was not taken from a cut text.
        EXPECT_FLOAT_EQ(cutRead.mConcealmentDelay, 0.0f) << cut;
    }
}

// Registration lists the vehicle once and enters it in the tables of the
// enemy forces this machine decides for; destruction takes it out.
TEST(ActorTest, RegisterFillsVehicleListAndEnemyTables)
{
    PhysicalWorld world;
    // Makes this machine decide for both forces: force 1 as the local one and force 2 as a
    // computer force. Each then watches the other's vehicles.
    world.Rules().mLocalForce = 1;
    world.Rules().GetForce(2)->mComputer = true;
    auto* vehicle = new Actor;
    // The id and force are set before registering because the tables are searched by id, and the
    // force settles whose table the vehicle enters.
    vehicle->mId = 7;
    vehicle->mForce = 2;
    world.Objects().RegisterObject(vehicle);
    // Registers a second time on purpose. RegisterObject alone is enough, as the enemy below
    // shows, and the count must still be 1.
    vehicle->Register();
    ASSERT_EQ(world.Objects().mVehicles.mCount, 1);
    EXPECT_EQ(world.Objects().mVehicles.mData[0], vehicle);
    EXPECT_TRUE(world.Rules().GetForce(1)->mWatchedObjects.Find(7u) != nullptr);
    // A force does not watch its own vehicles.
    EXPECT_FALSE(world.Rules().GetForce(2)->mWatchedObjects.Find(7u) != nullptr);

    auto* enemy = new Actor;
    enemy->mId = 8;
    enemy->mForce = 1;
    world.Objects().RegisterObject(enemy);
    EXPECT_TRUE(world.Rules().GetForce(2)->mWatchedObjects.Find(8u) != nullptr);
    EXPECT_EQ(world.Objects().mVehicles.mCount, 2);

    enemy->mAbilities = kAbilityElectronicWarfare;
    MessageArg zero(0);
    enemy->HandleMessage(kMsgOrderSetJamming, &zero, &zero);
    // Taken after the order with argument 0. Deleting the enemy must leave this count unchanged
    // and no pointer to the enemy in the list.
    const int32_t jammers = world.Objects().mJammers.mCount;
    // Deleting the first entry rather than the last checks that the list closes the gap, with the
    // enemy moving to index 0.
    delete vehicle;
    ASSERT_EQ(world.Objects().mVehicles.mCount, 1);
    EXPECT_EQ(world.Objects().mVehicles.mData[0], enemy);
    delete enemy;
    EXPECT_EQ(world.Objects().mVehicles.mCount, 0);
    EXPECT_EQ(world.Objects().mJammers.mCount, jammers);
    for (const Actor* jammer : world.Objects().mJammers)
        EXPECT_NE(jammer, enemy);
}

} // namespace
