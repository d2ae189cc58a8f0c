// Tread marks behind the ground vehicles: when a pair starts, a point every
// 8 units, finished after 64 units or on a bridge.
#include "units/TreadMarkTrail.h"

#include <gtest/gtest.h>

#include "app/Options.h"
#include "game/OptionsScope.h"
#include "terrain/Polygon.h"
#include "units/TreadMark.h"
#include "units/Tracked.h"
#include "units/Wheeled.h"
#include "world/PhysicalTestWorld.h"

namespace {

using physicaltest::PhysicalWorld;

// Tread marks are switched on and the template is registered here, so the tests can go straight to
// motion, ground and position. The base class is built before the members, which is why options
// can be made from mApp.
struct TrailWorld : PhysicalWorld
{
    TrailWorld() : options(mApp)
    {
        options.Get().mTreadMarks = 1;
        auto* mark = new TreadMark;
        mark->mTemplateName = "TreadMark";
        Objects().AddTemplate(mark);
        tank = &Add<Tracked>(Vector3(100, 100, 0));
    }
    OptionsScope options;
    Tracked* tank;
};

TEST(TreadMarkTrailTest, WhenAPairStarts)
{
    struct Case
    {
        const char* name;
        bool option;
        bool minimized;
        MotionState previousMotion;
        MotionState motion;
        int32_t previousGround;
        int32_t ground;
        bool starts;
    };
    // A pair starts on a change, not on a state: idle to starting, or soft ground to road. The
    // last two rows repeat the first row's motion with the option off or the window minimised, so
    // the false there comes from that switch alone.
    const Case cases[] = {
        {"just started", true, false, kMotionIdle, kMotionStarting, kGroundOpen, kGroundOpen, true},
        {"driving on", true, false, kMotionMoving, kMotionMoving, kGroundOpen, kGroundOpen, false},
        {"left a swamp", true, false, kMotionMoving, kMotionMoving, kGroundSoft, kGroundRoad, true},
        {"still in the swamp", true, false, kMotionMoving, kMotionMoving, kGroundSoft, kGroundSoft, false},
        {"option off", false, false, kMotionIdle, kMotionStarting, kGroundOpen, kGroundOpen, false},
        {"minimised", true, true, kMotionIdle, kMotionStarting, kGroundOpen, kGroundOpen, false},
    };
    for (const Case& c : cases) {
        TrailWorld world;
        world.options.Get().mTreadMarks = c.option ? 1 : 0;
        world.mApp.mMinimized = c.minimized;
        world.tank->mPreviousMotionState = c.previousMotion;
        world.tank->mMotionState = c.motion;
        world.tank->mPreviousGround = c.previousGround;
        world.tank->mGround = c.ground;
        EXPECT_EQ(treadmarks::ShouldStartPair(*world.tank), c.starts) << c.name;
    }
}

// A gap of exactly 8 is not yet enough for a point, so points fall at steps 0, 9, 18 and so on.
// Eight points span 63 units, which does not pass 64; the ninth, at step 72, brings the length to
// 72 and finishes the mark.
TEST(TreadMarkTrailTest, PointEveryEightUnitsFinishedAfterSixtyFour)
{
    TrailWorld world;
    TreadMark* mark = treadmarks::StartMark(*world.tank);
    ASSERT_NE(mark, nullptr);
    const Vector3 treadPoint(-4.0f, 2.0f, 0.0f);
    int points = 0;
    float x = 100.0f;
    // One unit a step along x: a point at the first step, then one every 9.
    for (int step = 0; step < 200 && mark != nullptr; ++step) {
        world.tank->mPosition.x = x;
        // ExtendMark sets the caller's pointer to null when it finishes a mark, so the old pointer
        // is kept for reading the count, length and lifetime.
        TreadMark* before = mark;
        treadmarks::ExtendMark(*world.tank, mark, treadPoint);
        points = before->GetCentreLine().mPoints.mCount;
        if (mark == nullptr) {
            EXPECT_GT(before->GetCentreLine().mLength, 64.0f);
            EXPECT_FLOAT_EQ(before->mLifetime, 60.0f);
        }
        x += 1.0f;
    }
    EXPECT_EQ(mark, nullptr);
    EXPECT_EQ(points, 9);
}

TEST(TreadMarkTrailTest, FinishedOnABridge)
{
    TrailWorld world;
    physicaltest::FakeBridge& bridge = world.Add<physicaltest::FakeBridge>(Vector3(200, 100, 0));
    // This is what makes the trail treat the tank as being on a bridge; the tank itself stays at
    // (100, 100).
    world.mTerrain.mBridge = &bridge;
    TreadMark* mark = treadmarks::StartMark(*world.tank);
    ASSERT_NE(mark, nullptr);
    TreadMark* laid = mark;
    treadmarks::ExtendMark(*world.tank, mark, Vector3(0, 0, 0));
    EXPECT_EQ(mark, nullptr);
    // One point has length 0, far below 64, so it is the bridge that ended the mark.
    EXPECT_EQ(laid->GetCentreLine().mPoints.mCount, 1);
    EXPECT_FLOAT_EQ(laid->mLifetime, 60.0f);
}

// Without the template no mark is laid.
TEST(TreadMarkTrailTest, NoTemplateNoMark)
{
    // A plain PhysicalWorld, because TrailWorld would register the template.
    PhysicalWorld world;
    Tracked& tank = world.Add<Tracked>(Vector3(0, 0, 0));
    EXPECT_EQ(treadmarks::StartMark(tank), nullptr);
    TreadMark* none = nullptr;
    // A null mark stays null, so the result of StartMark can be passed on without a check.
    treadmarks::ExtendMark(tank, none, Vector3(0, 0, 0));
    EXPECT_EQ(none, nullptr);
}

// A wheeled vehicle lays its two marks from its front wheels.
TEST(TreadMarkTrailTest, WheeledLaysTwoMarks)
{
    TrailWorld world;
    Wheeled& scout = world.Add<Wheeled>(Vector3(300, 300, 0));
    scout.mWheelPoints[0] = Vector3(2, 1.5f, 0);
    scout.mWheelPoints[1] = Vector3(2, -1.5f, 0);
    // Idle to starting is the change that begins a pair; the one Move call then both starts the
    // marks and lays their first points.
    scout.mPreviousMotionState = kMotionIdle;
    scout.mMotionState = kMotionStarting;
    scout.Move(0.0f);
    ASSERT_NE(scout.mTreadMarks[0], nullptr);
    ASSERT_NE(scout.mTreadMarks[1], nullptr);
    EXPECT_EQ(scout.mTreadMarks[2], nullptr);
    EXPECT_EQ(scout.mTreadMarks[3], nullptr);
    const Vector2 left = scout.mTreadMarks[0]->GetCentreLine().mPoints.mData[0];
    const Vector2 right = scout.mTreadMarks[1]->GetCentreLine().mPoints.mData[0];
    // The wheel offsets of 1.5 and -1.5 are added to the vehicle's y of 300.
    EXPECT_FLOAT_EQ(left.y, 301.5f);
    EXPECT_FLOAT_EQ(right.y, 298.5f);
}

} // namespace
