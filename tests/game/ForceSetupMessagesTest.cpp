/*
 * Drives Force mostly through its messages, in two test worlds. The first is a networked game in
 * set-up: messages buy and remove vehicles, trade support levels against a points budget, place
 * platoons inside a radius, and lock or reset the set-up, while SetupPlatoon stores what reaches a
 * platoon. The second is a single player game with one force, used for sensor range, selection,
 * artillery and support queries, watched objects and the announcer. In both, a platoon is
 * registered with the object manager before kMsgAddPlatoon, because that message carries only its
 * id.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "game/FakeUnits.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "orders/Order.h"
#include "orders/PlatoonOrderController.h"
#include "terrain/Terrain.h"
#include "units/CAS.h"
#include "world/MultiplayerPlacementRadius.h"

namespace {

using gametest::FakeUnit;

// A platoon that answers the set-up messages as platoons do: 98 appends a
// template name (five at most), 99 removes the first equal one, 102 is
// recorded.
class SetupPlatoon : public FakeUnit
{
public:
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        // The name travels in the second argument. Without one, an add stores an empty String and
        // a remove matches nothing.
        const String* name = a2 != nullptr ? a2->GetString() : nullptr;
        switch (number) {
        case kMsgSetupAddVehicle:
            // A sixth name is dropped silently and the answer is still 0, so the sender cannot
            // learn from the result that the platoon was full.
            if (mVehicleNames.size() < 5)
                mVehicleNames.push_back(name != nullptr ? *name : String());
            return 0;
        case kMsgSetupRemoveVehicle:
            for (auto it = mVehicleNames.begin(); it != mVehicleNames.end(); ++it) {
                if (name != nullptr && *it == *name) {
                    // Leaving the loop at once takes out one of several equal names and avoids
                    // stepping an iterator that erase has made invalid.
                    mVehicleNames.erase(it);
                    break;
                }
            }
            return 0;
        case kMsgSetupLock:
            // -1 marks a lock message that came without an argument, apart from the 0 and 1 that
            // the tests expect.
            mLockFlags.push_back(a1 != nullptr ? a1->GetInt() : -1);
            return 0;
        default:
            return FakeUnit::HandleMessage(number, a1, a2);
        }
    }
    std::vector<int> mLockFlags;
};

// A vehicle template: side, price and whether it is a helicopter.
class VehicleTemplate : public gametest::FakeVehicle
{
public:
    VehicleTemplate(const char* name, int32_t side, int32_t cost, bool helicopter)
    {
        mTemplateName = name;
        mSide = side;
        mPointCost = cost;
        // The rotary wing flag is what sets Gunship apart in the mixed platoon cases; the ground
        // vehicles go without it.
        mFlags |= kFlagActor | (helicopter ? kFlagRotaryWing : 0u);
    }
};

// Force 1 (side 1) of a networked game in set-up: budget 100, a placement
// radius of 100 about (500, 500), platoons 100 (slot 0) and 101 (slot 1),
// and a platoon 200 of force 2. Messages are delivered at once.
class ForceSetupMessagesTest : public ::testing::Test
{
protected:
    ForceSetupMessagesTest()
    {
        mWorld.Rules().SetSessionMode(kSessionNetworked, true);
        mWorld.MakeForces({4, 0, 1});
        F(1).mSide = 1;
        F(2).mSide = 2;
        F(1).mBudgetPercent = 100;
        mWorld.Arb().mRouter = new gametest::SpyRouter(true);
        auto* radius = new MultiplayerPlacementRadius;
        radius->mId = 50;
        radius->mForce = 1;
        radius->mPosition = Vector3(500.0f, 500.0f, 0.0f);
        radius->mRadius = 100.0f;
        // Kept by hand in step with mRadius, 100 * 100; change both together.
        radius->mRadiusSquared = 10000.0f;
        mWorld.Objects().RegisterObject(radius);
        // Writing at index mCount puts the radius behind the entries already in the table. The
        // force finds its placement area through it.
        mWorld.Objects().mPlacementRadii.At(mWorld.Objects().mPlacementRadii.mCount) = radius;
        // The prices are chosen against the budget of 100: Dear cannot fit even with nothing
        // spent, while EnemyTank costs the same as Tank, so only its side can get it refused.
        for (auto* t : {new VehicleTemplate("Tank", 1, 20, false), new VehicleTemplate("Truck", 1, 5, false),
                        new VehicleTemplate("Gunship", 1, 30, true), new VehicleTemplate("EnemyTank", 2, 20, false),
                        new VehicleTemplate("Dear", 1, 500, false)})
            mWorld.Objects().AddTemplate(t);
        auto* crate = new RecordingObject;
        crate->mTemplateName = "Crate";
        mWorld.Objects().AddTemplate(crate);
        AddPlatoon(100, 1);
        AddPlatoon(101, 1);
        AddPlatoon(200, 2);
        // Unlocking comes after the platoons are added, so each platoon of force 1 receives the
        // message and records a first 0 in mLockFlags.
        F(1).SetSetupLocked(false);
    }

    SetupPlatoon& AddPlatoon(uint32_t id, int force)
    {
        auto* platoon = new SetupPlatoon;
        platoon->mId = id;
        platoon->mForce = force;
        platoon->mActive = true;
        mWorld.Objects().RegisterObject(platoon);
        MessageArg arg(id);
        F(force).HandleMessage(kMsgAddPlatoon, &arg, nullptr);
        return *platoon;
    }

    // The force does not know the new object until BuildSupportList runs, so every test calls that
    // after its last AddSupport.
    CAS& AddSupport(uint32_t id, int32_t uses, int32_t cost)
    {
        auto* support = new CAS;
        support->mId = id;
        support->mForce = 1;
        support->mUsesLeft = uses;
        support->mCostPerLevel = cost;
        mWorld.Objects().RegisterObject(support);
        return *support;
    }

    // The cast holds because this fixture creates its platoons as SetupPlatoon. The result is
    // dereferenced unchecked, so pass only ids that were registered: 100, 101 or 200.
    SetupPlatoon& P(uint32_t id) { return static_cast<SetupPlatoon&>(*mWorld.Objects().FindUnit(id)); }
    Force& F(int slot) { return *mWorld.Rules().GetForce(slot); }

    // Force 1 is the receiver in every case, also when the message names platoon 200; that is how
    // the tests reach the refusal for another force's platoon.
    void Send(int number, MessageArg* a1 = nullptr, MessageArg* a2 = nullptr) { F(1).HandleMessage(number, a1, a2); }
    void AddVehicle(uint32_t platoon, const char* name, int number = kMsgSetupAddVehicle)
    {
        // The first argument names the platoon and the second the template. The same pair serves
        // for removal when kMsgSetupRemoveVehicle is passed as the number.
        MessageArg id(platoon);
        MessageArg text = gametest::Text(name);
        Send(number, &id, &text);
    }

    gametest::World mWorld;
};

TEST_F(ForceSetupMessagesTest, PlacementIsActiveOnlyInANetworkedSetUpWithABudget)
{
    EXPECT_TRUE(F(1).IsPlacementActive());
    EXPECT_FALSE(F(1).IsSetupLocked());
    EXPECT_FALSE(F(2).IsPlacementActive()); // no radius of its own
    EXPECT_TRUE(F(2).IsSetupLocked());
    // Turning set-up off for the whole game makes the force read as locked, although nobody called
    // SetSetupLocked on it.
    mWorld.Rules().mForceSetupOn = false;
    EXPECT_FALSE(F(1).IsPlacementActive());
    EXPECT_TRUE(F(1).IsSetupLocked());
    mWorld.Rules().mForceSetupOn = true;
    // Set-up is on again here, so the negative budget is the one thing left that can end the
    // placement.
    F(1).mBudgetPercent = -1;
    EXPECT_FALSE(F(1).IsPlacementActive());
}

TEST_F(ForceSetupMessagesTest, VehiclesAreBoughtAndEveryRefusalKeepsThePoints)
{
    AddVehicle(100, "Tank");
    EXPECT_EQ(F(1).mPointsSpent, 20);
    ASSERT_EQ(P(100).mVehicleNames.size(), 1u);

    struct Case
    {
        const char* what;
        uint32_t platoon;
        const char* name;
    };
    // Each case breaks one condition and leaves the 20 points and the single vehicle of the first
    // purchase as they were. "Dear" would need 20 + 500 points out of 100.
    for (const Case c : {Case{"unknown template", 100, "Hovercraft"}, Case{"not a vehicle", 100, "Crate"},
                         Case{"other side", 100, "EnemyTank"}, Case{"over budget", 100, "Dear"},
                         Case{"other force's platoon", 200, "Tank"}, Case{"unknown platoon", 555, "Tank"},
                         Case{"helicopter among tanks", 100, "Gunship"}}) {
        SCOPED_TRACE(c.what);
        AddVehicle(c.platoon, c.name);
        EXPECT_EQ(F(1).mPointsSpent, 20);
        EXPECT_EQ(P(100).mVehicleNames.size(), 1u);
        EXPECT_TRUE(P(200).mVehicleNames.empty());
    }
    // Ground vehicles never join a helicopter platoon either.
    AddVehicle(101, "Gunship");
    AddVehicle(101, "Truck");
    // The Gunship brings 20 to 50 points; the Truck is refused by the helicopter platoon and adds
    // nothing.
    EXPECT_EQ(F(1).mPointsSpent, 50);
    EXPECT_EQ(P(101).mVehicleNames.size(), 1u);

    // Four vehicles take a fifth; five take no sixth.
    for (int i = 0; i < 4; ++i)
        AddVehicle(100, "Truck");
    // One Tank and four Trucks fill the platoon: 50 + 4 * 5 = 70 points.
    EXPECT_EQ(P(100).mVehicleNames.size(), 5u);
    EXPECT_EQ(F(1).mPointsSpent, 70);
    AddVehicle(100, "Truck");
    EXPECT_EQ(P(100).mVehicleNames.size(), 5u);
    // SetupPlatoon would ignore a sixth name by itself, so the unchanged points are what show that
    // the force refuses before it charges.
    EXPECT_EQ(F(1).mPointsSpent, 70);

    // Locked: nothing is bought.
    F(1).SetSetupLocked(true);
    // This Gunship would fit otherwise: 70 + 30 is exactly the budget, and platoon 101 holds one
    // helicopter and has room. Only the lock stands in the way.
    AddVehicle(101, "Gunship");
    EXPECT_EQ(F(1).mPointsSpent, 70);
    EXPECT_EQ(P(101).mVehicleNames.size(), 1u);
}

TEST_F(ForceSetupMessagesTest, RemovingRefundsNeverBelowZero)
{
    AddVehicle(100, "Tank");
    AddVehicle(100, "Truck");
    // 20 + 5 are spent, and giving back the Truck returns its 5.
    AddVehicle(100, "Truck", kMsgSetupRemoveVehicle);
    EXPECT_EQ(F(1).mPointsSpent, 20);
    // A template the platoon does not hold is refused.
    AddVehicle(100, "Truck", kMsgSetupRemoveVehicle);
    EXPECT_EQ(F(1).mPointsSpent, 20);
    // Fewer points than the Tank's price: 5 - 20 would be -15, and the refund stops at 0 while the
    // vehicle still leaves the platoon.
    F(1).mPointsSpent = 5;
    AddVehicle(100, "Tank", kMsgSetupRemoveVehicle);
    EXPECT_EQ(F(1).mPointsSpent, 0);
    EXPECT_TRUE(P(100).mVehicleNames.empty());
}

TEST_F(ForceSetupMessagesTest, SupportLevelTable)
{
    CAS& first = AddSupport(60, 2, 10);
    CAS& second = AddSupport(61, 1, 15);
    F(1).BuildSupportList();
    // One level costs the prices of all support objects together, 10 + 15, and the charges are the
    // sum of their uses, 2 + 1.
    ASSERT_EQ(F(1).GetSupportLevelCost(), 25);
    EXPECT_EQ(F(1).GetSupportCharges(), 3);

    struct Case
    {
        const char* what;
        int number;
        int32_t spent, level;
        int32_t spentAfter, levelAfter;
    };
    // With a level at 25 points, buying at 80 would reach 105 and is refused, while 75 reaches
    // exactly 100 and passes. Selling at 10 spent would give -15 and ends at 0.
    for (const Case c : {Case{"buy refused over the budget", kMsgSetupBuySupport, 80, 0, 80, 0},
                         Case{"buy", kMsgSetupBuySupport, 75, 0, 100, 1},
                         Case{"buy a second level", kMsgSetupBuySupport, 50, 1, 75, 2},
                         Case{"sell at level 0", kMsgSetupSellSupport, 30, 0, 30, 0},
                         Case{"sell", kMsgSetupSellSupport, 60, 2, 35, 1},
                         Case{"sell never below 0", kMsgSetupSellSupport, 10, 1, 0, 0}}) {
        SCOPED_TRACE(c.what);
        F(1).mPointsSpent = c.spent;
        F(1).mSupportLevel = c.level;
        // 9 is a mark that no level in the table produces, so it survives only if the message
        // leaves the uses alone.
        first.mUsesLeft = second.mUsesLeft = 9;
        Send(c.number);
        EXPECT_EQ(F(1).mPointsSpent, c.spentAfter);
        EXPECT_EQ(F(1).GetSupportLevel(), c.levelAfter);
        // A change of level writes the new level into every support object, whatever uses it had.
        // Buying the second level gives both objects 2; a refused trade leaves the 9.
        const int32_t uses = c.level == c.levelAfter ? 9 : c.levelAfter;
        EXPECT_EQ(first.mUsesLeft, uses);
        EXPECT_EQ(second.mUsesLeft, uses);
    }
}

TEST_F(ForceSetupMessagesTest, LockTellsThePlatoonsAndRestoresTheLoadedUses)
{
    CAS& support = AddSupport(60, 3, 10);
    F(1).BuildSupportList();
    // Set directly, without a purchase, so the uses are still the loaded 3 when the lock arrives.
    F(1).mSupportLevel = 1;
    MessageArg on(1);
    Send(kMsgSetupLock, &on);
    EXPECT_TRUE(F(1).IsSetupLocked());
    EXPECT_EQ(support.mUsesLeft, 3);
    EXPECT_EQ(P(100).mLockFlags, std::vector<int>({0, 1})); // unlocked by the fixture, then locked
    // Locked, the set-up messages change nothing...
    MessageArg off(0);
    // Zero is also the unlock value, so a handler that mistook either message for the lock toggle
    // would show up below.
    for (int number : {kMsgSetupBuySupport, kMsgSetupReset})
        Send(number, &off);
    EXPECT_TRUE(F(1).IsSetupLocked());
    EXPECT_EQ(F(1).GetSupportLevel(), 1);
    // ...but the unlock, which the force screen's toggle sends; the uses
    // are the bought level.
    Send(kMsgSetupLock, &off);
    EXPECT_FALSE(F(1).IsSetupLocked());
    EXPECT_EQ(support.mUsesLeft, 1);
    Send(kMsgSetupLock, &off); // no change: nothing sent
    // The three flags are 0 from the fixture, 1 from the lock and 0 from the first unlock.
    EXPECT_EQ(P(100).mLockFlags.size(), 3u);
}

TEST_F(ForceSetupMessagesTest, ResetEmptiesPointsSupportAndPlatoons)
{
    CAS& support = AddSupport(60, 3, 10);
    F(1).BuildSupportList();
    AddVehicle(100, "Tank");
    Send(kMsgSetupBuySupport);
    // A spot inside the radius and away from the origin, so that the move back to zero is visible
    // after the reset.
    P(100).mPosition = Vector3(520.0f, 480.0f, 0.0f);
    // The Tank costs 20 and one support level 10.
    ASSERT_EQ(F(1).mPointsSpent, 30);
    Send(kMsgSetupReset);
    EXPECT_EQ(F(1).mPointsSpent, 0);
    EXPECT_EQ(F(1).GetSupportLevel(), 0);
    EXPECT_EQ(support.mUsesLeft, 0);
    EXPECT_TRUE(P(100).mVehicleNames.empty());
    EXPECT_EQ(P(100).mPosition, Vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(ForceSetupMessagesTest, PlacementInsideTheRadiusOnly)
{
    MessageArg id(100u);
    MessageArg inside;
    // 60 units from the middle (500, 500) of a radius of 100; the next point is 101 away and
    // leaves the platoon where it was.
    inside.SetVector2(Vector2(560.0f, 500.0f));
    Send(kMsgSetupPlacePlatoon, &id, &inside);
    EXPECT_EQ(P(100).mPosition, Vector3(560.0f, 500.0f, 0.0f));
    MessageArg outside;
    outside.SetVector2(Vector2(601.0f, 500.0f));
    Send(kMsgSetupPlacePlatoon, &id, &outside);
    EXPECT_EQ(P(100).mPosition, Vector3(560.0f, 500.0f, 0.0f));
    // The edge itself is inside.
    const Vector2 edge(600.0f, 500.0f);
    EXPECT_TRUE(F(1).IsPointInPlacementArea(&edge));

    // Placed: every platoon with vehicles stands in a radius.
    EXPECT_FALSE(F(1).ArePlatoonsPlaced()); // no vehicles yet
    AddVehicle(100, "Tank");
    // Platoon 101 has no vehicles yet and is passed over. Once it gets a Tank below, it counts,
    // and it was never placed.
    EXPECT_TRUE(F(1).ArePlatoonsPlaced());
    AddVehicle(101, "Tank");
    EXPECT_FALSE(F(1).ArePlatoonsPlaced());
    F(1).SetSetupLocked(true);
    // A locked force answers true without regard to where its platoons stand: 101 has not moved.
    EXPECT_TRUE(F(1).ArePlatoonsPlaced());
}

TEST_F(ForceSetupMessagesTest, APlacedPlatoonFacesTheMiddleOfTheMap)
{
    // A flat 3 x 3 quadrant map: 3072 units square.
    fixtures::QuadrantWriter map(3, 3);
    map.SetWorldHeights([](int32_t, int32_t) { return uint8_t{0}; });
    map.tiles.assign(9, {});
    TempFolder folder;
    map.Write(folder.Path() / "map.tgf");
    Terrain terrain;
    ASSERT_EQ(terrain.Load(folder.Win("map.tgf").c_str(), nullptr, 0, 0), 0);
    // The terrain is a local of this test, so the app's pointer to it is cleared again right after
    // the message and before the fixture is torn down.
    mWorld.mApp.mTerrain = &terrain;
    MessageArg id(100u);
    MessageArg at;
    at.SetVector2(Vector2(560.0f, 500.0f));
    Send(kMsgSetupPlacePlatoon, &id, &at);
    mWorld.mApp.mTerrain = nullptr;
    // The middle of the map is 3072 / 2 = 1536 on both axes. From (560, 500) the offsets are 976
    // and 1036, so the heading is a little over 45 degrees, held in radians.
    EXPECT_FLOAT_EQ(P(100).mHeading, std::atan2(1536.0f - 500.0f, 1536.0f - 560.0f));
}

TEST_F(ForceSetupMessagesTest, SupportRequestGoesToTheFirstFreeObject)
{
    CAS& busy = AddSupport(60, 2, 10);
    CAS& spent = AddSupport(61, 0, 10);
    CAS& ready = AddSupport(62, 1, 10);
    // The first object has uses but is busy, the second is free but has none left. The request has
    // to pass over both to reach the third.
    busy.mBusy = true;
    F(1).BuildSupportList();
    auto& spy = static_cast<gametest::SpyRouter&>(*mWorld.Arb().mRouter);
    // Drops what was routed during set-up, so that the count below covers the request alone.
    spy.mRouted.clear();
    MessageArg point;
    point.SetVector3(Vector3(1.0f, 2.0f, 3.0f));
    Send(kMsgRequestCAS, &point);
    ASSERT_EQ(spy.mRouted.size(), 1u);
    EXPECT_EQ(spy.mRouted[0].mNumber, kMsgRequestCAS);
    EXPECT_EQ(spy.mRouted[0].mTarget.GetObject(), &ready);
    EXPECT_EQ(*spy.mRouted[0].mA1.GetVector3(), Vector3(1.0f, 2.0f, 3.0f));
    (void)spent;
}

TEST_F(ForceSetupMessagesTest, MinefieldWithoutATemplateIsLogged)
{
    // The capture has to exist before the message is sent. No template called "Minefield" was
    // added, so the creation fails and leaves this log line.
    CapturedLog log;
    MessageArg at;
    at.SetVector2(Vector2(10.0f, 20.0f));
    MessageArg heading = gametest::Flt(1.0f);
    Send(kMsgCreateMinefield, &at, &heading);
    EXPECT_TRUE(log.Contains("[ERROR] Unable to create minefield at (10, 20) for Force 1")) << log.Joined();
}

TEST_F(ForceSetupMessagesTest, MinefieldIsCreatedTurnedAndMarked)
{
    mWorld.AddTemplate("Minefield");
    MessageArg at;
    at.SetVector2(Vector2(10.0f, 20.0f));
    MessageArg heading = gametest::Flt(0.5f);
    Send(kMsgCreateMinefield, &at, &heading);
    RecordingObject* minefield = nullptr;
    // The message hands back no pointer, so the new object is searched for by its game name.
    for (GameObject* object : mWorld.Objects().GetAllObjects())
        if (object->mGameName == "Minefield")
            minefield = static_cast<RecordingObject*>(object);
    ASSERT_NE(minefield, nullptr);
    EXPECT_EQ(minefield->mForce, 1);
    EXPECT_EQ(minefield->mPosition, Vector3(10.0f, 20.0f, 0.0f));
    ASSERT_FALSE(minefield->mReceived.empty());
    // The turn is the last message the minefield receives, after it has been given its force and
    // position.
    const ReceivedMessage& turn = minefield->mReceived.back();
    EXPECT_EQ(turn.mNumber, kMsgSetOrientation);
    ASSERT_NE(turn.mA1.GetQuat(), nullptr);
    const Quat expected(Vector3(0.0f, 0.0f, 1.0f), 0.5f);
    // A turn about the z axis leaves x and y of the quaternion at zero, so z and w carry the whole
    // heading.
    EXPECT_FLOAT_EQ(turn.mA1.GetQuat()->z, expected.z);
    EXPECT_FLOAT_EQ(turn.mA1.GetQuat()->w, expected.w);
}

TEST_F(ForceSetupMessagesTest, CommanderEffectsFlag)
{
    // The argument is the new value of the flag, whatever the message name suggests: 0 switches
    // the effects off and 1 switches them on.
    MessageArg off(0);
    Send(kMsgCommanderEffectsOff, &off);
    EXPECT_FALSE(F(1).mCommanderEffects);
    MessageArg on(1);
    Send(kMsgCommanderEffectsOff, &on);
    EXPECT_TRUE(F(1).mCommanderEffects);
}

} // namespace

namespace {

// An announcer that answers from a fixed sighting and records what it gets.
class FakeAnnouncer : public EnemySpottedAnnouncer
{
public:
    void SetForce(int force) override
    {
        mForce = force;
        mEnabled = true;
    }
    void Update(float dt) override { mUpdated += dt; }
    int HandleMessage(int number, MessageArg*, MessageArg*) override
    {
        mNumbers.push_back(number);
        // A value distinct from the 0 that the force answers without an announcer, so a test can
        // see that the result was passed through.
        return 7;
    }
    bool IsKnown(uint32_t id) const override { return id == 5; }
    bool GetEntry(uint32_t id, uint32_t& bits) const override
    {
        // An unknown id clears the bits as well as answering false; id 5 is the one sighting.
        bits = id == 5 ? 0x6u : 0u;
        return id == 5;
    }
    int mForce = -1;
    float mUpdated = 0.0f;
    std::vector<int> mNumbers;
};

class ForceSensorTest : public ::testing::Test
{
protected:
    ForceSensorTest()
    {
        mWorld.Rules().SetSessionMode(kSessionSinglePlayer, false);
        mWorld.MakeForces({4, 0});
    }
    Force& F() { return *mWorld.Rules().GetForce(1); }

    // A registered platoon of force 1 with live vehicles, in its next slot.
    FakeUnit& AddPlatoon(uint32_t id, int live)
    {
        auto* platoon = new FakeUnit;
        platoon->mId = id;
        platoon->mForce = 1;
        // The pool owns these vehicles and they are not registered with the object manager, unlike
        // the platoon that points to them.
        mVehicles.Fill(*platoon, live);
        mWorld.Objects().RegisterObject(platoon);
        MessageArg arg(id);
        F().HandleMessage(kMsgAddPlatoon, &arg, nullptr);
        return *platoon;
    }

    gametest::World mWorld;
    gametest::VehiclePool mVehicles;
};

TEST_F(ForceSensorTest, SensorRangeTable)
{
    FakeUnit* platoon = &AddPlatoon(100, 2);
    // The second vehicle carries the radar, so the range must not depend on the first slot alone.
    Actor& radar = *platoon->mVehicles[1];

    struct Case
    {
        const char* what;
        bool electronicWarfare, jamming;
        float x;
        bool inside;
    };
    // The range is 880, or 1500 with a working radar, and a point exactly on the radius is
    // outside. Jamming takes the longer range away: 881 fails and 879 passes.
    for (const Case c : {Case{"plain, inside", false, false, 879.0f, true},
                         Case{"plain, on the radius", false, false, 880.0f, false},
                         Case{"radar on", true, false, 1499.0f, true}, Case{"radar on, edge", true, false, 1500.0f, false},
                         Case{"jamming", true, true, 881.0f, false}, Case{"jamming, inside", true, true, 879.0f, true}}) {
        SCOPED_TRACE(c.what);
        radar.mAbilities = c.electronicWarfare ? kAbilityElectronicWarfare : 0u;
        radar.mJamming = c.jamming;
        // The height is left out of the distance: 879 across and 50 up would be about 880.4 in
        // space, beyond 880, yet the point counts as inside.
        const Vector3 point(c.x, 0.0f, 50.0f);
        EXPECT_EQ(F().IsPointInSensorRange(&point), c.inside);
    }
    // A platoon without live vehicles senses nothing.
    for (Actor* vehicle : platoon->mVehicles)
        if (vehicle != nullptr)
            vehicle->mDamageState = PhysicalObject::kDestroyed;
    // One unit away, so the range cannot be the reason for the refusal, only the dead vehicles.
    const Vector3 near(1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(F().IsPointInSensorRange(&near));
}

TEST_F(ForceSensorTest, SelectionRunsThePlatoonsHooksAndSounds)
{
    FakeUnit& a = AddPlatoon(100, 1);
    FakeUnit& b = AddPlatoon(101, 1);
    F().SelectPlatoon(&a);
    EXPECT_TRUE(a.mControllerSelected);
    EXPECT_EQ(a.mEngineSounds, std::vector<bool>({true}));
    F().SelectPlatoon(&b);
    // Selecting b first undoes a: its controller mark, the mark on its vehicles and its engine
    // sounds.
    EXPECT_FALSE(a.mControllerSelected);
    EXPECT_FALSE(a.mVehicles[0]->mSelected);
    EXPECT_EQ(a.mEngineSounds, std::vector<bool>({true, false}));
    EXPECT_TRUE(b.mControllerSelected);
    // Another force's selection is not the local player's.
    mWorld.Rules().mLocalForce = 2;
    F().SelectPlatoon(&a);
    EXPECT_EQ(a.mEngineSounds.back(), false);
    // With another local force, b is still told to drop its sounds as it loses the selection, but
    // a is not told to start its own.
    EXPECT_EQ(b.mEngineSounds, std::vector<bool>({true, false}));

    // mCan starts at -1, which matches no query. After it is set, the answer also needs a live
    // vehicle, so destroying the only one ends it.
    EXPECT_FALSE(F().HasPlatoonWithCapability());
    b.mCan = kMsgVehicleQuery;
    EXPECT_TRUE(F().HasPlatoonWithCapability());
    b.mVehicles[0]->mDamageState = PhysicalObject::kDestroyed;
    EXPECT_FALSE(F().HasPlatoonWithCapability());
}

// The artillery button stays lit while a platoon's front order is an
// artillery request that has not finished; a finished request waiting to be
// retired, or one queued behind another order, does not count.
TEST_F(ForceSensorTest, PendingArtilleryRequestTable)
{
    struct QueuedOrder
    {
        int type;
        bool done;
        bool valid;
    };
    struct Case
    {
        const char* what;
        bool controller;
        std::vector<QueuedOrder> orders;
        bool pending;
    };
    // The answer rests on the front order alone: its type must be the artillery request and mDone
    // must be false. A cancelled request, with mValid false, therefore still counts until it is
    // retired.
    const Case cases[] = {
        {"no controller", false, {}, false},
        {"empty queue", true, {}, false},
        {"a running request", true, {{kOrderArtilleryRequest, false, true}}, true},
        {"a completed request not yet retired", true, {{kOrderArtilleryRequest, true, true}}, false},
        {"a cancelled request not yet retired", true, {{kOrderArtilleryRequest, false, false}}, true},
        {"a request with a move behind it", true,
         {{kOrderArtilleryRequest, false, true}, {kOrderMove, false, true}}, true},
        {"a completed request with a move behind it", true,
         {{kOrderArtilleryRequest, true, true}, {kOrderMove, false, true}}, false},
        {"a request waiting behind a move", true, {{kOrderMove, false, true}, {kOrderArtilleryRequest, false, true}},
         false},
        {"a patrol", true, {{kOrderPatrol, false, true}}, false},
    };
    FakeUnit& idle = AddPlatoon(100, 1);
    FakeUnit& gunner = AddPlatoon(101, 1);
    // This platoon comes first and has an empty queue, so the search has to go on to the second
    // one.
    idle.mOrderController = std::make_unique<PlatoonOrderController>();
    for (const Case& c : cases) {
        // A fresh controller for each case keeps the orders of the case before out of the queue.
        gunner.mOrderController.reset();
        if (c.controller) {
            gunner.mOrderController = std::make_unique<PlatoonOrderController>();
            for (const QueuedOrder& o : c.orders) {
                auto order = std::make_unique<Order>();
                order->mType = o.type;
                order->mDone = o.done;
                order->mValid = o.valid;
                gunner.mOrderController->PushBack(std::move(order));
            }
        }
        EXPECT_EQ(F().HasPendingArtilleryRequest(), c.pending) << c.what;
        // Both queries must give the same answer in every case.
        EXPECT_EQ(F().HasPlatoonWithOpenType6Order(), c.pending) << c.what;
    }
}

TEST_F(ForceSensorTest, SupportIsReadyWithLiveVehiclesAndAFreeObjectWithUses)
{
    auto* support = new CAS;
    support->mId = 60;
    support->mForce = 1;
    support->mUsesLeft = 1;
    support->mBusy = true;
    mWorld.Objects().RegisterObject(support);
    F().BuildSupportList();
    FakeUnit* platoon = &AddPlatoon(100, 1);
    EXPECT_FALSE(F().HasSupportReady()); // busy
    support->mBusy = false;
    EXPECT_TRUE(F().HasSupportReady());
    support->mUsesLeft = 0;
    EXPECT_FALSE(F().HasSupportReady());
    // Uses are restored before the vehicle is destroyed, so each refusal in this test has a single
    // cause: busy, no uses, or no live vehicles.
    support->mUsesLeft = 1;
    platoon->mVehicles[0]->mDamageState = PhysicalObject::kDestroyed;
    EXPECT_FALSE(F().HasSupportReady());
}

TEST_F(ForceSensorTest, WatchedObjectsStrictlyInsideTheSphere)
{
    auto watch = [&](uint32_t id, const Vector3& at, bool active, uint32_t flags) {
        RecordingObject& object = mWorld.AddObject(id);
        object.mPosition = at;
        object.mActive = active;
        object.mFlags |= flags;
        F().mWatchedObjects.Insert(id, &object);
    };
    watch(1, Vector3(3.0f, 4.0f, 0.0f), true, 0);    // distance 5
    watch(2, Vector3(0.0f, 0.0f, 10.0f), true, 0);   // on the sphere
    watch(3, Vector3(1.0f, 0.0f, 0.0f), false, 0);   // inactive
    // Inactive like object 3 and also well within the radius; the bridge flag alone gets it into
    // the result.
    watch(4, Vector3(1.0f, 1.0f, 0.0f), false, kFlagBridge);
    RBTree<uint32_t, float> found;
    const Vector3 centre(0.0f, 0.0f, 0.0f);
    F().GetWatchedObjectsInRadius(found, &centre, 10.0f);
    EXPECT_EQ(found.Count(), 2);
    EXPECT_NE(found.Find(1), nullptr);
    EXPECT_NE(found.Find(4), nullptr);
}

TEST_F(ForceSensorTest, AnnouncerIsBoundPassedItsMessagesAndAsked)
{
    // Starts non-zero so that the failed lookup below can be seen to clear it.
    uint32_t bits = 0xFFu;
    // Without an announcer: nothing known, the messages answer 0.
    F().mAnnouncer.reset();
    EXPECT_FALSE(F().AnnouncerQuery(5));
    EXPECT_FALSE(F().AnnouncerLookup(5, bits));
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(F().HandleMessage(kMsgEnemySpotted, nullptr, nullptr), 0);

    auto* announcer = new FakeAnnouncer;
    // The force takes ownership here; the raw pointer is kept to read the records and stays valid
    // while the force holds the announcer.
    F().mAnnouncer.reset(announcer);
    EXPECT_EQ(F().HandleMessage(kMsgEnemySpotted, nullptr, nullptr), 0); // not active yet
    // SetIndex binds the announcer to the slot and makes it active. Until then its messages are
    // held back and answered with 0.
    F().SetIndex(1);
    EXPECT_EQ(announcer->mForce, 1);
    EXPECT_TRUE(F().mAnnouncerActive);
    for (int number : {kMsgForcesLoaded, kMsgEnemySpotted, kMsgEnemyLost})
        EXPECT_EQ(F().HandleMessage(number, nullptr, nullptr), 7);
    // Three numbers and not four: the message sent before the binding never reached the announcer.
    EXPECT_EQ(announcer->mNumbers, std::vector<int>({kMsgForcesLoaded, kMsgEnemySpotted, kMsgEnemyLost}));
    F().Update(0.5f);
    EXPECT_FLOAT_EQ(announcer->mUpdated, 0.5f);
    EXPECT_TRUE(F().AnnouncerQuery(5));
    EXPECT_FALSE(F().AnnouncerQuery(6));
    EXPECT_TRUE(F().AnnouncerLookup(5, bits));
    EXPECT_EQ(bits, 0x6u);
}

} // namespace
