/*
 * Drives one platoon through messages, direct calls and Update, and checks its slots, contacts,
 * targets, setup, loss and saved state. The fixture puts a spy in place of the arbiter's router
 * and reads the world's recorded sounds, so a test can count what the platoon sent out and what it
 * said. Both records grow for the whole of a test, which makes the expected counts running totals.
 * The platoon starts without vehicles and without an order controller: tests add the first with
 * Join and make the second themselves, and must do so before they touch targets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/MathConstants.h"
#include "game/CommanderList.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "orders/PlatoonOrderController.h"
#include "units/Unit.h"
#include "world/PhysicalTestWorld.h"

namespace {

using gametest::SpyRouter;
using gametest::Text;
using physicaltest::FakeActor;
using physicaltest::PhysicalWorld;

// Each test gets a new world with an empty platoon of force 1 at (100, 200).
class UnitTest : public ::testing::Test
{
protected:
    UnitTest()
    {
        // The old router is deleted here because its pointer is about to be overwritten. mRouter
        // is a second pointer to the spy, kept for reading what was routed.
        delete mWorld.Arb().mRouter;
        mRouter = new SpyRouter(true);
        mWorld.Arb().mRouter = mRouter;
        mPlatoon = &mWorld.Add<Unit>(Vector3(100.0f, 200.0f, 0.0f));
        mPlatoon->mForce = 1;
    }

    // Makes a vehicle in the world without joining it to the platoon, for enemies, refused
    // candidates and replacements.
    FakeActor& Vehicle(uint32_t classFlags = kFlagTracked, const Vector3& at = Vector3(0, 0, 0), int force = 1)
    {
        FakeActor& vehicle = mWorld.Add<FakeActor>(at, classFlags);
        vehicle.mForce = force;
        return vehicle;
    }
    // The vehicle stands at (0, 0, 0), and the first to join moves the platoon there. Tests that
    // measure from (100, 200) have to set mPosition again after the first Join.
    FakeActor& Join(uint32_t classFlags = kFlagTracked)
    {
        FakeActor& vehicle = Vehicle(classFlags);
        EXPECT_TRUE(mPlatoon->AddVehicle(vehicle.mId));
        return vehicle;
    }
    // Counts from the start of the test, so a later expectation includes the messages of earlier
    // steps.
    int Routed(int number) const
    {
        return static_cast<int>(std::count_if(mRouter->mRouted.begin(), mRouter->mRouted.end(),
                                               [number](const gametest::SeenMessage& m) { return m.mNumber == number; }));
    }
    // The arguments are taken by value so that the handler can be given their addresses; those
    // left out arrive as default MessageArgs. The handler's result is passed back.
    int Send(int number, MessageArg a1 = MessageArg(), MessageArg a2 = MessageArg())
    {
        return mPlatoon->HandleMessage(number, &a1, &a2);
    }
    std::vector<std::string> Voices() const
    {
        std::vector<std::string> names;
        for (const auto& played : mWorld.mSounds->mPlayed)
            names.push_back(played.mName);
        return names;
    }

    PhysicalWorld mWorld;
    SpyRouter* mRouter;
    Unit* mPlatoon;
};

// The arbiter outlives the mission; its selection never names a platoon
// that has gone, and a platoon going leaves another's selection alone.
TEST_F(UnitTest, AGonePlatoonIsNoLongerSelected)
{
    Unit& other = mWorld.Add<Unit>(Vector3(0.0f, 0.0f, 0.0f));
    mWorld.Arb().mSelectedPlatoon = mPlatoon;
    mWorld.Arb().RemoveObject(mPlatoon);
    mWorld.Objects().Update(0.0f);
    EXPECT_EQ(mWorld.Arb().mSelectedPlatoon, nullptr);

    mWorld.Arb().mSelectedPlatoon = &other;
    // Removing a platoon that is not selected shows that the arbiter compares platoons before it
    // clears the selection.
    Unit& third = mWorld.Add<Unit>(Vector3(0.0f, 0.0f, 0.0f));
    mWorld.Arb().RemoveObject(&third);
    mWorld.Objects().Update(0.0f);
    EXPECT_EQ(mWorld.Arb().mSelectedPlatoon, &other);

    // The mission is unloaded.
    delete mWorld.mApp.mObjectManager;
    // Cleared so that nothing later reaches the deleted manager. The selected platoon went with
    // it, which must have emptied the selection.
    mWorld.mApp.mObjectManager = nullptr;
    EXPECT_EQ(mWorld.Arb().mSelectedPlatoon, nullptr);
}

TEST_F(UnitTest, FormationPointsFollowTheRankRule)
{
    struct Case
    {
        int formation;
        int slot;
        bool rotary;
        float dx;
        float dy;
    };
    // The column, formation 2, puts slot n at n times 52.5 behind: slot 3 gives -157.5. The others
    // fit a rank times 37.5, with slots 1 and 2 in rank 1 and slots 3 and 4 in rank 2, so slot 4
    // of formation 3 is at -75, -75. A helicopter doubles the spacing, from 37.5 to 75. Slot 0 and
    // the unknown formations 0 and 9 give the platoon's own position.
    const Case cases[] = {
        {2, 3, false, -157.5f, 0.0f}, {2, 1, false, -52.5f, 0.0f}, {1, 1, false, 0.0f, 37.5f},
        {1, 2, false, 0.0f, -37.5f},  {3, 4, false, -75.0f, -75.0f}, {4, 3, false, 75.0f, 75.0f},
        {1, 1, true, 0.0f, 75.0f},    {3, 0, false, 0.0f, 0.0f},   {0, 3, false, 0.0f, 0.0f},
        {9, 2, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Written straight into the slot, because AddVehicle would choose the slot itself and move
        // the platoon. A null slot must work too and uses the ground spacing.
        mPlatoon->mVehicles[c.slot] = c.rotary ? &Vehicle(kFlagRotaryWing) : nullptr;
        Vector2 point;
        mPlatoon->GetFormationPosition(c.slot, 1.0f, 0.0f, c.formation, point);
        EXPECT_FLOAT_EQ(point.x - 100.0f, c.dx) << c.formation << "/" << c.slot;
        EXPECT_FLOAT_EQ(point.y - 200.0f, c.dy) << c.formation << "/" << c.slot;
        // Emptied again so that a helicopter does not stay behind for the next case.
        mPlatoon->mVehicles[c.slot] = nullptr;
    }
    // Turned by the heading: a quarter turn puts the column's slot 3 below.
    Vector2 point;
    // The direction is given as cosine and sine, so 0 and 1 are a quarter turn: the offset
    // (-157.5, 0) becomes (0, -157.5). The rotation is compared with a tolerance.
    mPlatoon->GetFormationPosition(3, 0.0f, 1.0f, 2, point);
    EXPECT_NEAR(point.x, 100.0f, 1e-3f);
    EXPECT_NEAR(point.y, 200.0f - 157.5f, 1e-3f);
}

TEST_F(UnitTest, SensorRadiusDependsOnTheElectronicWarfareVehicle)
{
    FakeActor& ew = Join();
    ew.mAbilities = kAbilityElectronicWarfare;
    ew.mJamming = true;
    // Join moved the platoon to the vehicle at the origin, and the distances below are measured
    // from here.
    mPlatoon->mPosition = Vector3(100.0f, 200.0f, 0.0f);
    // While the vehicle is jamming the radius is 880, otherwise 1500. The bound itself is outside:
    // 879 is seen and 880 is not.
    EXPECT_TRUE(mPlatoon->IsPointInSensorRange(Vector3(100.0f + 879.0f, 200.0f, 0.0f)));
    EXPECT_FALSE(mPlatoon->IsPointInSensorRange(Vector3(100.0f + 880.0f, 200.0f, 0.0f)));
    ew.mJamming = false;
    EXPECT_TRUE(mPlatoon->IsPointInSensorRange(Vector3(100.0f + 1499.0f, 200.0f, 50.0f)));
    EXPECT_FALSE(mPlatoon->IsPointInSensorRange(Vector3(100.0f, 200.0f + 1500.0f, 0.0f)));
    EXPECT_TRUE(mPlatoon->IsJamming() == false);
}

TEST_F(UnitTest, SightNeedsTheSensorRadiusAndAVehicleWithAClearLine)
{
    // A wall 100 wide and 60 high at x 300 stands between slot 0 and the
    // point; slot 1, further north, looks past its end.
    mWorld.AddBlock(Vector3(300.0f, 200.0f, 0.0f), Vector3(-5.0f, -50.0f, 0.0f), Vector3(5.0f, 50.0f, 60.0f), 80.0f);
    const Vector3 behindWall(500.0f, 200.0f, 1.0f);
    EXPECT_FALSE(mPlatoon->CanSeePoint(behindWall, false)); // no vehicle yet

    FakeActor& blocked = Join();
    blocked.mPosition = Vector3(100.0f, 200.0f, 1.0f);
    // The first vehicle to join put the platoon where it stood.
    mPlatoon->mPosition = Vector3(100.0f, 200.0f, 0.0f);
    EXPECT_FALSE(mPlatoon->CanSeePoint(behindWall, false));
    EXPECT_TRUE(mPlatoon->CanSeePoint(Vector3(100.0f, 600.0f, 1.0f), false));

    FakeActor& clear = Join();
    // From here the line to (500, 200) crosses x = 300 at y = 300, beyond the wall's end at y =
    // 250. The line from the first vehicle runs along y = 200, straight into it.
    clear.mPosition = Vector3(100.0f, 400.0f, 1.0f);
    struct Case
    {
        const char* name;
        Vector3 point;
        bool firstOnly;
        bool seen;
    };
    // The radius is measured from the platoon and the clear line from a vehicle. (990, 200) is 890
    // away and fails on distance; (300, 1000) is about 825 away, and the line from slot 0 is
    // already near y = 980 when it reaches the wall's x.
    const Case cases[] = {
        {"second vehicle sees past the wall", behindWall, false, true},
        {"first only asks the blocked one", behindWall, true, false},
        {"outside the 880 radius", Vector3(990.0f, 200.0f, 1.0f), false, false},
        {"inside the radius, clear of the wall", Vector3(300.0f, 1000.0f, 1.0f), true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mPlatoon->CanSeePoint(c.point, c.firstOnly), c.seen) << c.name;
}

TEST_F(UnitTest, OrderControllerOnlyWhereThePlatoonIsRun)
{
    struct Case
    {
        const char* name;
        int force;
        bool computer;
        int32_t session;
        bool server;
        bool made;
    };
    // The local force gets a controller even on a client. A computer force gets one in single
    // player and on the server, so that in a networked game a client does not run it as well.
    // Forces that cannot be looked up get none.
    const Case cases[] = {
        {"the local force", 1, false, kSessionSinglePlayer, false, true},
        {"the local force on a client", 1, false, kSessionNetworked, false, true},
        {"computer force, single player", 2, true, kSessionSinglePlayer, false, true},
        {"computer force on the server", 2, true, kSessionNetworked, true, true},
        {"computer force on a client", 2, true, kSessionNetworked, false, false},
        {"another player's force", 2, false, kSessionSinglePlayer, false, false},
        {"a force that does not exist", 3, true, kSessionSinglePlayer, false, false},
        {"a force outside 0..4", 7, true, kSessionSinglePlayer, false, false},
    };
    RulesEngine& rules = mWorld.Rules();
    for (const Case& c : cases) {
        Unit& platoon = mWorld.Add<Unit>(Vector3(0, 0, 0));
        platoon.mForce = c.force;
        // Set on force 2 whatever force the row uses, so the flag has no bearing on the rows for
        // forces 1, 3 and 7.
        rules.GetForce(2)->mComputer = c.computer;
        rules.mSessionMode = c.session;
        rules.mIsServer = c.server;
        MessageArg none;
        platoon.HandleMessage(kMsgWorldLoaded, &none, &none);
        ASSERT_EQ(platoon.mOrderController != nullptr, c.made) << c.name;
        if (!c.made)
            continue;
        // At most one, bound to the platoon.
        const PlatoonOrderController* first = platoon.mOrderController.get();
        EXPECT_EQ(first->mUnitId, platoon.mId) << c.name;
        // A second message must keep the existing controller; comparing the addresses shows that
        // it was not replaced.
        platoon.HandleMessage(kMsgWorldLoaded, &none, &none);
        EXPECT_EQ(platoon.mOrderController.get(), first) << c.name;
    }
    rules.mSessionMode = kSessionSinglePlayer;
    rules.mIsServer = false;
}

TEST_F(UnitTest, HelicoptersJoinOnlyOnceTheGroundVehiclesAreWrecks)
{
    FakeActor& tank = Join();
    EXPECT_EQ(tank.mOwnerUnitId, mPlatoon->mId);
    FakeActor& helicopter = Vehicle(kFlagRotaryWing, Vector3(500.0f, 600.0f, 80.0f));
    EXPECT_FALSE(mPlatoon->AddVehicle(helicopter.mId));
    tank.mDamageState = PhysicalObject::kDestroyed;
    EXPECT_TRUE(mPlatoon->AddVehicle(helicopter.mId));
    // With no live vehicle left, the platoon moves to the newcomer, but on the ground: the height
    // of 80 is dropped.
    EXPECT_EQ(mPlatoon->mPosition, Vector3(500.0f, 600.0f, 0.0f));
    // The helicopter took over the wreck's slot 0, so the count is still 1.
    EXPECT_EQ(mPlatoon->GetVehicleCount(), 1u);
    EXPECT_EQ(mPlatoon->GetVehicle(0), &helicopter);
    EXPECT_EQ(mPlatoon->GetVehicle(1), nullptr);
    // Now the platoon flies: a tank is refused.
    EXPECT_FALSE(mPlatoon->AddVehicle(Vehicle().mId));
}

TEST_F(UnitTest, SlotsFillUpToFiveAndWrecksAreReplacedInPlace)
{
    std::vector<FakeActor*> vehicles;
    for (int i = 0; i < Unit::kVehicleSlots; ++i)
        vehicles.push_back(&Join());
    EXPECT_EQ(mPlatoon->GetVehicleCount(), 5u);
    EXPECT_FALSE(mPlatoon->AddVehicle(Vehicle().mId));
    vehicles[2]->mDamageState = PhysicalObject::kDestroyed;
    FakeActor& replacement = Vehicle();
    EXPECT_TRUE(mPlatoon->AddVehicle(replacement.mId));
    EXPECT_EQ(mPlatoon->GetVehicle(2), &replacement);
    EXPECT_EQ(mPlatoon->GetVehicleCount(), 5u);
    // Another force's vehicle is never adopted, nor an unknown id.
    mPlatoon->RemoveVehicle(vehicles[4]->mId);
    EXPECT_FALSE(mPlatoon->AddVehicle(Vehicle(kFlagTracked, Vector3(0, 0, 0), 2).mId));
    EXPECT_FALSE(mPlatoon->AddVehicle(987654));
    EXPECT_EQ(Send(kMsgAddVehicle, MessageArg(Vehicle(kFlagTracked, Vector3(0, 0, 0), 2).mId)), 0);
}

TEST_F(UnitTest, RemovingTheLastVehicleMarksTheLossHandledWithoutReportingIt)
{
    FakeActor& tank = Join();
    EXPECT_TRUE(mPlatoon->RemoveVehicle(tank.mId));
    EXPECT_FALSE(mPlatoon->RemoveVehicle(tank.mId));
    // With this flag set, a later Update does not run the loss.
    EXPECT_TRUE(mPlatoon->mDestroyedHandled);
    EXPECT_EQ(mPlatoon->GetVehicleCount(), 0u);
    // Slots run from 0 to 4; a swap with an index on either side of that is refused.
    EXPECT_FALSE(mPlatoon->SwapVehicleSlots(0, 5));
    EXPECT_FALSE(mPlatoon->SwapVehicleSlots(-1, 0));
}

TEST_F(UnitTest, ContactsNeedEveryReporterToLoseThemAndDropTheirTarget)
{
    FakeActor& a = Join();
    FakeActor& b = Join();
    mPlatoon->CreateOrderController();
    ASSERT_NE(mPlatoon->mOrderController, nullptr);
    FakeActor& enemy = Vehicle(kFlagTracked, Vector3(0, 0, 0), 2);
    // The target is registered before the sighting, so that its removal can be seen once the
    // contact is lost.
    auto target = std::make_unique<OrderTarget>(enemy.mId);
    ASSERT_TRUE(mPlatoon->mOrderController->mTargets.Add(target));

    EXPECT_EQ(Send(kMsgEnemySpotted, MessageArg(enemy.mId), MessageArg(a.mId)), 2); // controller + own
    Send(kMsgEnemySpotted, MessageArg(enemy.mId), MessageArg(b.mId));
    EXPECT_EQ(Routed(kMsgEnemySpotted), 1); // the first sighting only, to force 1's team
    int16_t mask = 0;
    ASSERT_TRUE(mPlatoon->LookupContact(enemy.mId, mask));
    // Each reporter sets the bit of its slot: slot 0 gives 0x1 and slot 1 gives 0x2, together 0x3.
    EXPECT_EQ(mask, 0x3);

    // Swapping the slots swaps the bits.
    mPlatoon->SwapVehicleSlots(0, 3);
    mPlatoon->LookupContact(enemy.mId, mask);
    // The first vehicle's bit moved from 0 to 3 and the second kept bit 1, which is binary 1010.
    EXPECT_EQ(mask, 0xA);
    mPlatoon->SwapVehicleSlots(3, 0);

    Send(kMsgEnemyLost, MessageArg(enemy.mId), MessageArg(a.mId));
    // One reporter still holds the contact, so nothing is sent yet; the second loss clears the
    // last bit and is routed.
    EXPECT_EQ(Routed(kMsgEnemyLost), 0);
    Send(kMsgEnemyLost, MessageArg(enemy.mId), MessageArg(b.mId));
    EXPECT_EQ(Routed(kMsgEnemyLost), 1);
    EXPECT_FALSE(mPlatoon->LookupContact(enemy.mId, mask));
    EXPECT_EQ(mPlatoon->mOrderController->mTargets.Find(enemy.mId), nullptr);
    // Wrong argument kinds are ignored.
    EXPECT_EQ(Send(kMsgEnemySpotted, Text("x"), MessageArg(a.mId)), 0);
    EXPECT_TRUE(mPlatoon->mContacts.empty());
}

TEST_F(UnitTest, TargetMessagesReachTheController)
{
    Join();
    mPlatoon->CreateOrderController();
    FakeActor& enemy = Vehicle(kFlagTracked, Vector3(0, 0, 0), 2);
    MessageArg behaviorDistance;
    // The distance has to be a float argument, while the behaviour is an integer one.
    behaviorDistance.SetFloat(300.0f);
    Send(kMsgSetBehavior, MessageArg(2), behaviorDistance);
    EXPECT_EQ(mPlatoon->GetBehavior(), 2);
    TargetRegistry& targets = mPlatoon->mOrderController->mTargets;

    Send(kMsgOrderAttack, MessageArg(), MessageArg(enemy.mId));
    ASSERT_NE(targets.Find(enemy.mId), nullptr);
    EXPECT_TRUE(targets.Find(enemy.mId)->mDesignated);
    // Takes away the designation but leaves the target registered.
    Send(kMsgResetTarget, MessageArg(enemy.mId));
    EXPECT_FALSE(targets.Find(enemy.mId)->mDesignated);
    Send(kMsgOrderAttack, MessageArg(), MessageArg(enemy.mId)); // again: withdrawn
    EXPECT_EQ(targets.Find(enemy.mId), nullptr);

    Send(kMsgSetROE, MessageArg(3));
    // Under rules of engagement 3 the target is not taken; under 1 the same message adds it.
    Send(kMsgAddTarget, MessageArg(), MessageArg(enemy.mId));
    EXPECT_EQ(targets.GetCount(), 0);
    Send(kMsgSetROE, MessageArg(1));
    Send(kMsgAddTarget, MessageArg(), MessageArg(enemy.mId));
    EXPECT_EQ(targets.GetCount(), 1);
    Send(kMsgRemoveTarget, MessageArg(), MessageArg(enemy.mId));
    EXPECT_EQ(targets.GetCount(), 0);

    // Fired on by a vehicle: targets worth nothing (a position, or a
    // designated one worth 0) are dropped, the enemy vehicle stays.
    auto point = std::make_unique<OrderTarget>(Vector3(5, 5, 0));
    // Read before Add, which is given the unique_ptr itself and may empty it.
    const uint32_t pointId = point->mObjectId;
    targets.Add(point);
    Send(kMsgAddTarget, MessageArg(), MessageArg(enemy.mId));
    EXPECT_EQ(Send(kMsgEnemySpotted, MessageArg(enemy.mId), MessageArg(kNoObjectId)), 2);
    EXPECT_EQ(targets.Find(pointId), nullptr);
    EXPECT_NE(targets.Find(enemy.mId), nullptr);
}

TEST_F(UnitTest, RulesOfEngagementTwoReportsEveryContactLost)
{
    Join();
    // These sightings name no reporter, so there is no vehicle whose report could end them.
    mPlatoon->OnContactSpotted(11, kNoObjectId);
    mPlatoon->OnContactSpotted(12, kNoObjectId);
    Send(kMsgSetROE, MessageArg(3));
    EXPECT_EQ(mPlatoon->mContacts.size(), 2u);
    Send(kMsgSetROE, MessageArg(2));
    EXPECT_TRUE(mPlatoon->mContacts.empty());
    // One message for each of the two contacts.
    EXPECT_EQ(Routed(kMsgEnemyLost), 2);
}

TEST_F(UnitTest, OutOfRangeArgumentsAreIgnored)
{
    Join();
    Join();
    struct Case
    {
        int number;
        int value;
    };
    // Each value is just outside its range: formations run from 1 to 4, rules of engagement from 1
    // to 3 and commanders from 0 to 21.
    const Case cases[] = {{kMsgSetFormation, 0}, {kMsgSetFormation, 5}, {kMsgSetROE, 0}, {kMsgSetROE, 4},
                          {kMsgSetupCommander, 22}, {kMsgSetCommander, -1}};
    for (const Case& c : cases)
        Send(c.number, MessageArg(c.value));
    EXPECT_EQ(mPlatoon->mFormation, 3);
    EXPECT_EQ(mPlatoon->mRulesOfEngagement, 1);
    EXPECT_EQ(mPlatoon->mCommander, 0);
    EXPECT_EQ(Send(kMsgSwapVehicles, MessageArg(0), MessageArg(5)), 0);
    // Valid values get through, so the refusals above were due to the range. 21 is the last
    // commander.
    Send(kMsgSetFormation, MessageArg(2));
    Send(kMsgSetCommander, MessageArg(21));
    EXPECT_EQ(mPlatoon->mFormation, 2);
    EXPECT_EQ(mPlatoon->mCommander, 21);
}

TEST_F(UnitTest, SetupNamesAndSwitch)
{
    // Six names for five places: A, B, A, C and D are kept and E is dropped.
    for (const char* name : {"A", "B", "A", "C", "D", "E"})
        Send(kMsgSetupAddVehicle, MessageArg(mPlatoon->mId), Text(name));
    Send(kMsgSetupAddVehicle, MessageArg(mPlatoon->mId), MessageArg(3)); // not a name
    ASSERT_EQ(mPlatoon->mVehicleNames.size(), 5u);
    // Removes the first match only, leaving B, A, C, D.
    Send(kMsgSetupRemoveVehicle, MessageArg(mPlatoon->mId), Text("A"));
    ASSERT_EQ(mPlatoon->mVehicleNames.size(), 4u);
    EXPECT_EQ(mPlatoon->mVehicleNames[0], String("B"));
    EXPECT_EQ(mPlatoon->mVehicleNames[1], String("A"));

    mPlatoon->mHeading = 1.0f;
    // Locking puts the position at the origin and empties the names; unlocking brings back the
    // position, heading and four names held before.
    Send(kMsgSetupLock, MessageArg(1));
    EXPECT_EQ(mPlatoon->mPosition, Vector3(0, 0, 0));
    EXPECT_TRUE(mPlatoon->mVehicleNames.empty());
    Send(kMsgSetupLock, MessageArg(0));
    EXPECT_EQ(mPlatoon->mPosition, Vector3(100.0f, 200.0f, 0.0f));
    EXPECT_FLOAT_EQ(mPlatoon->mHeading, 1.0f);
    EXPECT_EQ(mPlatoon->mVehicleNames.size(), 4u);
}

TEST_F(UnitTest, TheLossRunsOnceAndOnlyTheLocalForceTouchesItsCommanders)
{
    FakeActor& tank = Join();
    mPlatoon->mCommander = 3;
    mPlatoon->Update(0.1f);
    EXPECT_FALSE(mPlatoon->mDestroyedHandled);
    tank.mDamageState = PhysicalObject::kDestroyed;
    mPlatoon->Update(0.1f);
    mPlatoon->Update(0.1f);
    EXPECT_TRUE(mPlatoon->mDestroyedHandled);
    EXPECT_EQ(mPlatoon->mCommander, 0);
    // The profile is marked under the platoon's commander number, 3, although the platoon's own
    // commander has been set back to 0 by now.
    EXPECT_TRUE(mWorld.Rules().GetCommanderList(1)->GetProfile(3).mLost);
    const std::vector<std::string> voices = Voices();
    // Two updates after the loss, but one voice.
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_TRUE(voices[0].ends_with("\\va_pd.wav")) << voices[0];

    // An enemy platoon's loss leaves the local commanders alone.
    Unit& enemy = mWorld.Add<Unit>(Vector3(0, 0, 0));
    enemy.mForce = 2;
    FakeActor& enemyTank = Vehicle(kFlagTracked, Vector3(0, 0, 0), 2);
    ASSERT_TRUE(enemy.AddVehicle(enemyTank.mId));
    enemyTank.mDamageState = PhysicalObject::kDestroyed;
    enemy.Update(0.1f);
    EXPECT_TRUE(enemy.mDestroyedHandled);
    // The enemy platoon's commander is 0, so this is the profile a mistaken loss would have
    // marked.
    EXPECT_FALSE(mWorld.Rules().GetCommanderList(1)->GetProfile(0).mLost);
    EXPECT_EQ(Voices().size(), 1u);
}

TEST_F(UnitTest, HeightOrderTogglesAndVoicesOnlyForTheLocalForce)
{
    FakeActor& helicopter = Join(kFlagRotaryWing);
    Send(kMsgOrderSetHeight);
    EXPECT_TRUE(mPlatoon->mHighAltitude);
    EXPECT_FALSE(mPlatoon->mHeightReached);
    EXPECT_EQ(Voices().size(), 1u);
    // Update takes the helicopter's height for the "reached" check from this field.
    helicopter.mSpareFloat = 120.0f;
    mPlatoon->Update(0.1f);
    EXPECT_TRUE(mPlatoon->mHeightReached);
    EXPECT_EQ(Voices().size(), 2u);
    Send(kMsgOrderSetHeight);
    EXPECT_FALSE(mPlatoon->mHighAltitude);
    mPlatoon->mForce = 2;
    Send(kMsgOrderSetHeight);
    // The first order, the height reached and the second order make three voices; the last order,
    // given as force 2, adds none.
    EXPECT_EQ(Voices().size(), 3u);
}

TEST_F(UnitTest, OrderCheckRowsWithoutTerrain)
{
    Join();
    const Vector2 p(0.0f, 0.0f);
    // These orders are accepted even with the second argument false, and the next group is refused
    // even with it true, so neither depends on that argument here.
    for (int number : {64, 65, 66, 67, 68, 69})
        EXPECT_TRUE(mPlatoon->IsOrderValid(number, false, p, false, nullptr)) << number;
    for (int number : {57, 58, 59, 60, 61, 63, 71, 0})
        EXPECT_FALSE(mPlatoon->IsOrderValid(number, true, p, false, nullptr)) << number;
    EXPECT_FALSE(mPlatoon->IsOrderValid(kMsgRequestArtillery, false, p, false, nullptr));
    EXPECT_FALSE(mPlatoon->IsOrderValid(kMsgOrderPlaceMines, false, p, false, nullptr));
}

// Binary state with a controller, a contact and a wreck.
TEST_F(UnitTest, StatesRoundTripInBothForms)
{
    FakeActor& a = Join();
    FakeActor& b = Join();
    mPlatoon->CreateOrderController();
    mPlatoon->mOrderController->mBehavior = 2;
    mPlatoon->OnContactSpotted(77, b.mId);
    // The contacts go in with the higher id first, and one has no reporter, so both the ids and
    // the masks have to survive.
    mPlatoon->OnContactSpotted(40, kNoObjectId);
    mPlatoon->mCommander = 5;
    mPlatoon->mFortified = true;
    mPlatoon->mPlatoonIndex = 7;
    b.mDamageState = PhysicalObject::kDestroyed;
    for (bool text : {false, true}) {
        std::stringstream stream;
        text ? mPlatoon->DumpState(stream) : mPlatoon->SaveState(stream);
        // Not part of the world, yet it must find the same vehicle objects again from the saved
        // state, the wreck included.
        Unit back;
        ASSERT_TRUE(text ? back.ReadState(stream) : back.LoadState(stream)) << text;
        EXPECT_EQ(back.mVehicles[0], &a);
        EXPECT_EQ(back.mVehicles[1], &b);
        EXPECT_EQ(back.GetVehicleCount(), 2u);
        EXPECT_EQ(back.mContacts, mPlatoon->mContacts);
        EXPECT_EQ(back.mCommander, 5);
        EXPECT_EQ(back.mPlatoonIndex, 7);
        EXPECT_TRUE(back.mFortified);
        ASSERT_NE(back.mOrderController, nullptr);
        EXPECT_EQ(back.GetBehavior(), 2);
        std::stringstream again;
        text ? back.DumpState(again) : back.SaveState(again);
        // str() returns the whole buffer even after it has been read, so this compares the
        // complete first and second saves.
        EXPECT_EQ(again.str(), stream.str());
    }
}

TEST_F(UnitTest, BinaryStateLayoutAndBadStates)
{
    mPlatoon->OnContactSpotted(0x01020304u, kNoObjectId);
    std::ostringstream out;
    mPlatoon->SaveState(out);
    const std::string bytes = out.str();
    const size_t base = GameObject::kStateSize;
    // After the base state come 55 bytes: the fixed fields take 37, then a four-byte contact
    // count, six bytes for the one contact and eight more. A new field shifts the offsets used
    // below.
    ASSERT_EQ(bytes.size(), base + 4 + 1 + 20 + 12 + 4 + 6 + 4 + 4);
    EXPECT_EQ(bytes.substr(base, 5), std::string("\x03\x00\x00\x00\x00", 5));
    // An empty vehicle slot is written as four FF bytes.
    EXPECT_EQ(bytes.substr(base + 5, 4), std::string("\xFF\xFF\xFF\xFF", 4));
    // The count 1, then the id 0x01020304 with its low byte first, then the mask 0x8000, which
    // stands for a sighting without a reporter and lies clear of the five slot bits.
    EXPECT_EQ(bytes.substr(base + 37, 10), std::string("\x01\x00\x00\x00\x04\x03\x02\x01\x00\x80", 10));

    // Every truncation fails and leaves the platoon as it was.
    for (size_t length = 0; length < bytes.size(); length += 3) {
        Unit back;
        // A position the saved state does not contain, so a load that failed after changing
        // something would show.
        back.mPosition = Vector3(9, 9, 9);
        std::istringstream in(bytes.substr(0, length));
        EXPECT_FALSE(back.LoadState(in)) << length;
        EXPECT_EQ(back.mPosition, Vector3(9, 9, 9));
        EXPECT_TRUE(back.mContacts.empty());
    }
    // Six vehicles are refused.
    std::string six = bytes;
    // The last four bytes hold the vehicle count, low byte first.
    six[six.size() - 4] = 6;
    Unit back;
    std::istringstream in(six);
    EXPECT_FALSE(back.LoadState(in));
    EXPECT_EQ(back.GetVehicleCount(), 0u);
    // So is a commander outside the 22 profiles (the screens index tables
    // with it).
    for (const std::string& commander :
         {std::string("\x16\x00\x00\x00", 4), std::string("\xFF\xFF\xFF\xFF", 4)}) {
        std::string bad = bytes;
        // The commander is at offset 29. 0x16 is 22, the first number past the end, and four FF
        // bytes are -1.
        bad.replace(base + 29, 4, commander);
        Unit refused;
        std::istringstream badIn(bad);
        EXPECT_FALSE(refused.LoadState(badIn));
        EXPECT_EQ(refused.mCommander, 0);
    }
}

TEST_F(UnitTest, TemplateNamesBecomeUnderscoredAndOnlyKnownOnesStay)
{
    for (const char* name : {"M1_Tank", "Scout"}) {
        auto* known = new FakeActor;
        known->mTemplateName = name;
        mWorld.Objects().AddTemplate(known);
    }
    std::string record(GameObject::kTemplateSize, '\0');
    // Pads a name with zero bytes to the fixed field width. The text must not be longer than the
    // field.
    auto name = [](const char* text) {
        std::string field(Unit::kTemplateNameSize, '\0');
        field.replace(0, std::strlen(text), text);
        return field;
    };
    // The space becomes an underscore, which makes the first and last names match "M1_Tank". The
    // empty and the unknown name are dropped. "scout" matches "Scout" regardless of case but keeps
    // its own spelling, so three names remain, duplicates included.
    record += name("M1 Tank") + name("") + name("Unknown") + name("scout") + name("M1 Tank");
    // Two four-byte numbers, low byte first: formation 2 and rules of engagement 3.
    record += std::string("\x02\x00\x00\x00\x03\x00\x00\x00", 8);
    // The whole record, one missing its last byte, and one that ends 40 bytes after the base part.
    for (size_t length : {record.size(), record.size() - 1, size_t{GameObject::kTemplateSize + 40}}) {
        FILE* file = std::tmpfile();
        std::fwrite(record.data(), 1, length, file);
        // Needed between writing and reading the same file, and it puts the position back at the
        // start.
        std::rewind(file);
        Unit platoon;
        const bool read = platoon.ReadTemplate(file);
        std::fclose(file);
        if (length != record.size()) {
            EXPECT_FALSE(read);
            // A record cut short leaves no names behind, even those that were complete.
            EXPECT_TRUE(platoon.mVehicleNames.empty());
            continue;
        }
        ASSERT_TRUE(read);
        ASSERT_EQ(platoon.mVehicleNames.size(), 3u);
        EXPECT_EQ(platoon.mVehicleNames[0], String("M1_Tank"));
        EXPECT_EQ(platoon.mVehicleNames[1], String("scout"));
        EXPECT_EQ(platoon.mFormation, 2);
        EXPECT_EQ(platoon.mRulesOfEngagement, 3);
    }
}

} // namespace
