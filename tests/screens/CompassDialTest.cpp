// The heading dial: its hit circle, the arrow's heading with and without a
// followed platoon, and the angles it draws the dial and the arrow at.
#include <gtest/gtest.h>

#include <cmath>

#include "core/MathConstants.h"
#include "core/Vector2.h"
#include "game/FakeUnits.h"
#include "game/GameTestWorld.h"
#include "screens/CompassDial.h"
#include "world/Observer.h"

namespace {

// A width of 64 gives a radius of 32, and the edge counts as inside. Going 22 both ways gives 968,
// below 32 squared (1024), while 23 both ways gives 1058.
TEST(CompassDialTest, ContainsPointOnTheCircleOfItsWidth)
{
    CompassDial dial;
    dial.mWidth = 64.0f;
    dial.mCentreX = 100.0f;
    dial.mCentreY = 50.0f;
    struct Case
    {
        const char* name;
        float x, y;
        bool inside;
    };
    const Case cases[] = {
        {"centre", 100.0f, 50.0f, true},
        {"exactly half the width away", 132.0f, 50.0f, true},
        {"just beyond", 132.5f, 50.0f, false},
        {"diagonal inside", 122.0f, 72.0f, true},
        {"diagonal outside", 123.0f, 73.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dial.ContainsPoint(Vector2(c.x, c.y)), c.inside);
        // The overload taking a plain array has to agree with the one taking a Vector2.
        const float point[2] = {c.x, c.y};
        EXPECT_EQ(dial.ContainsPoint(point), c.inside);
    }
}

TEST(CompassDialTest, ArrowHeadingAddsTheOffsetToTheFollowedPlatoon)
{
    gametest::World world;
    gametest::VehiclePool vehicles;
    auto* platoon = new gametest::FakeUnit;
    platoon->mId = 300;
    platoon->mHeading = 1.0f;
    vehicles.Fill(*platoon, 1);
    world.Objects().RegisterObject(platoon);
    Observer camera;
    world.mApp.mObserver = &camera;

    CompassDial dial;
    dial.mHeadingOffset = 0.25f;
    camera.mFollowing = false;
    EXPECT_FLOAT_EQ(dial.GetArrowHeading(), 0.25f);
    camera.mFollowing = true;
    camera.mFollowUnitId = 300;
    // The platoon's heading 1.0 plus the offset 0.25 gives 1.25. Without a followed platoon the
    // offset stands alone.
    EXPECT_FLOAT_EQ(dial.GetArrowHeading(), 1.25f);
    camera.mFollowUnitId = 301; // gone: no platoon
    EXPECT_FLOAT_EQ(dial.GetArrowHeading(), 0.25f);
    // The camera is destroyed before the world, so the world's pointer to it is cleared first.
    world.mApp.mObserver = nullptr;
}

TEST(CompassDialTest, DrawingAngles)
{
    EXPECT_FLOAT_EQ(CompassDial::DialAngle(0.0f), kPi / 2);
    EXPECT_FLOAT_EQ(CompassDial::ArrowAngle(0.0f, 0.0f, 0.0f), kPi);
    // The second and third angles are both taken from the first before the half turn is added: 1.0
    // - (0.5 + 0.25) + pi.
    EXPECT_FLOAT_EQ(CompassDial::ArrowAngle(1.0f, 0.5f, 0.25f), 1.0f - 0.75f + kPi);
}

// While mHot is set, drawing keeps the offset; the first draw after it is cleared sets the offset
// back to 0.
TEST(CompassDialTest, DrawClearsTheOffsetOnceTheArrowIsLetGo)
{
    CompassDial dial;
    dial.mHeadingOffset = 0.5f;
    dial.mHot = true;
    dial.Draw(0.0f);
    EXPECT_FLOAT_EQ(dial.mHeadingOffset, 0.5f);
    dial.mHot = false;
    dial.Draw(0.0f);
    EXPECT_FLOAT_EQ(dial.mHeadingOffset, 0.0f);
}

} // namespace
