/*
 * Lays out a small river map and asks Unit::IsOrderValid which orders a platoon may be given at a
 * point. MakeRiver fills one containment record for ground vehicles and one for aircraft, hands
 * both to the path finder and sets a matching height function. It has to run before an order is
 * checked, and may run again to change the river's width. The tests then make a platoon whose
 * vehicle decides what it can do, and compare the answers for moves, laying a bridge and taking
 * one up.
 */
#include <gtest/gtest.h>

#include "game/GameMessages.h"
#include "terrain/PathFixtures.h"
#include "units/Unit.h"
#include "units/Bridgelayer.h"
#include "world/Bridge.h"
#include "world/PhysicalTestWorld.h"

namespace {

using pathtest::AddArea;
using pathtest::Box;
using physicaltest::FakeActor;
using physicaltest::PhysicalWorld;

// Two banks of a river running north-south from x = 1000, a lake on the
// west bank; the air record spans both banks with the same lake.
class UnitOrderCheckTest : public ::testing::Test
{
protected:
    void MakeRiver(float gap)
    {
        // The records are emptied first because the tests call this once per case; otherwise the
        // banks of earlier rivers would pile up.
        mLand = ContainmentInfo();
        mAir = ContainmentInfo();
        AddArea(mLand, Box(0, 0, 1000, 1000), true);
        AddArea(mLand, Box(400, 400, 600, 600), false);
        // The gap is the width of the water: with 200 the river runs from x = 1000 to 1200 and the
        // east bank from 1200 to 2200.
        AddArea(mLand, Box(1000 + gap, 0, 2000 + gap, 1000), true);
        // ASSERT_TRUE returns from the function it stands in, so this one has to stay void.
        ASSERT_TRUE(mLand.ComputeLegal());
        AddArea(mAir, Box(0, 0, 3000, 1000), true);
        AddArea(mAir, Box(400, 400, 600, 600), false);
        ASSERT_TRUE(mAir.ComputeLegal());
        mWorld.mTerrain.mPathFinder.SetRecords(&mAir, &mLand);
        mWorld.mTerrain.mWaterLevel = 0.0f;
        // The lambda outlives this call, so it captures gap by value. The lake has the height of
        // dry land, 10, and so is known from the records alone.
        mWorld.mTerrain.mHeight = [gap](float x, float) { return x > 1000.0f && x < 1000.0f + gap ? -5.0f : 10.0f; };
    }
    // mLand and mAir are declared after mWorld and destroyed before it, so the path finder must
    // drop its pointers to them first.
    ~UnitOrderCheckTest() override { mWorld.mTerrain.mPathFinder.SetRecords(nullptr, nullptr); }

    Unit& Platoon(uint32_t classFlags)
    {
        Unit& platoon = mWorld.Add<Unit>(Vector3(100, 100, 0));
        platoon.mForce = 1;
        FakeActor& vehicle = mWorld.Add<FakeActor>(Vector3(100, 100, 0), classFlags);
        vehicle.mForce = 1;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(platoon.AddVehicle(vehicle.mId));
        return platoon;
    }

    PhysicalWorld mWorld;
    ContainmentInfo mLand;
    ContainmentInfo mAir;
};

TEST_F(UnitOrderCheckTest, MovesStayOnLandOrFlyHigh)
{
    MakeRiver(200.0f);
    Unit& tanks = Platoon(kFlagTracked);
    struct Case
    {
        Vector2 point;
        bool expected;
    };
    // In order: open land, the lake, the river between 1000 and 1200, and the far bank. The far
    // bank is accepted although no land joins it to the platoon, so the check concerns the point
    // and not the way there.
    const Case ground[] = {{{200, 200}, true}, {{500, 500}, false}, {{1100, 500}, false}, {{1500, 500}, true}};
    for (const Case& c : ground)
        EXPECT_EQ(tanks.IsOrderValid(kMsgOrderMove, true, c.point, false, nullptr), c.expected) << c.point.x;
    EXPECT_FALSE(tanks.IsOrderValid(kMsgOrderMove, false, Vector2(200, 200), false, nullptr));

    Unit& helicopters = Platoon(kFlagRotaryWing);
    EXPECT_FALSE(helicopters.IsOrderValid(kMsgOrderMove, true, Vector2(500, 500), false, nullptr));
    // The river is inside the air record's one large area, while the lake is cut out of it and
    // needs high altitude.
    EXPECT_TRUE(helicopters.IsOrderValid(kMsgOrderMove, true, Vector2(1100, 500), false, nullptr));
    helicopters.mHighAltitude = true;
    EXPECT_TRUE(helicopters.IsOrderValid(kMsgOrderPatrol, true, Vector2(500, 500), false, nullptr));
}

TEST_F(UnitOrderCheckTest, BridgesSpanNarrowWaterFromTheShore)
{
    struct Case
    {
        float gap;
        Vector2 point;
        bool expected;
    };
    // The first two rows differ in width alone: from 5 units inland, 200 can be spanned and 300
    // cannot. The limits lie somewhere between the tested values; the table does not fix them.
    const Case cases[] = {
        {200.0f, {995, 500}, true},
        {300.0f, {995, 500}, false},
        {200.0f, {920, 500}, false}, // 80 inland
        {200.0f, {1050, 500}, true}, // clicked on the water
    };
    for (const Case& c : cases) {
        MakeRiver(c.gap);
        Unit& layer = Platoon(kFlagTracked | kFlagBridgelayer);
        EXPECT_EQ(layer.IsOrderValid(kMsgOrderDeployBridge, true, c.point, false, nullptr), c.expected)
            << c.gap << " " << c.point.x;
        // The same points are refused to a platoon without the bridgelayer flag, including those
        // accepted above.
        EXPECT_FALSE(Platoon(kFlagTracked).IsOrderValid(kMsgOrderDeployBridge, true, c.point, false, nullptr));
    }
}

// A bridgelayer takes up a laid bridge nobody is crossing; a bridge the
// bombs destroyed is no longer its to take up, and the pointer says so.
TEST_F(UnitOrderCheckTest, OnlyALaidLiveFreeBridgeIsTakenUp)
{
    struct Case
    {
        const char* name;
        bool destroyed;
        // The id of the platoon on the bridge, or -1 for none.
        int32_t user;
        bool expected;
    };
    const Case cases[] = {
        {"laid and free", false, -1, true},
        {"destroyed", true, -1, false},
        {"a platoon on it", false, 7, false},
    };
    for (const Case& c : cases) {
        MakeRiver(200.0f);
        // Bridges of earlier cases stay in the world at the same place; the check is given the
        // pointer to this case's own.
        Bridge& bridge = mWorld.Add<Bridge>(Vector3(1000, 500, 10));
        bridge.mIsLaid = true;
        bridge.mUserId = c.user;
        if (c.destroyed)
            bridge.mDamageState = PhysicalObject::kDestroyed;
        // Its own bridge is out.
        Unit& platoon = mWorld.Add<Unit>(Vector3(900, 500, 0));
        platoon.mForce = 1;
        // A real Bridgelayer, since mBridgeLaid is its member; the Platoon helper would add a
        // FakeActor.
        Bridgelayer& layer = mWorld.Add<Bridgelayer>(Vector3(900, 500, 10));
        layer.mForce = 1;
        layer.mBridgeLaid = true;
        ASSERT_TRUE(platoon.AddVehicle(layer.mId));
        EXPECT_EQ(platoon.IsOrderValid(kMsgOrderRetrieveBridge, true, Vector2(1000, 500), true, &bridge), c.expected)
            << c.name;
    }
}

} // namespace
