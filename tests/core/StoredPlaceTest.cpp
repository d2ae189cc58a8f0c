// The checks that missions, saves and peers put positions, scales,
// orientations, headings and motion through: what they refuse, and that
// what files hold today passes unchanged; and how an order's target is
// brought onto the map.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/StoredPlace.h"

namespace {

// Comparisons with a NaN are false, so a check that merely rejects values above a limit would let
// it through. That is why it appears in each group of bad values beside the infinities.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(StoredPlace, PositionsMustBeFiniteAndNearTheMap)
{
    struct Case
    {
        const char* name;
        Vector3 position;
        // Edge length of the map; 0 stands for no known map.
        int32_t extent;
        bool usable;
    };
    // With an extent of 4096, x and y may run from -4096 to 8192, one map width beyond each edge.
    // Height is not tied to the extent, and without a map only the general reach limits the
    // position.
    const Case cases[] = {
        {"inside", Vector3(100.0f, 200.0f, 30.0f), 4096, true},
        {"one extent off each edge", Vector3(-4096.0f, 8192.0f, 0.0f), 4096, true},
        {"just beyond one extent west", Vector3(-4097.0f, 0.0f, 0.0f), 4096, false},
        {"just beyond one extent north", Vector3(0.0f, 8193.0f, 0.0f), 4096, false},
        {"high but over the map", Vector3(10.0f, 10.0f, 5e5f), 4096, true},
        {"no map known, far but within reach", Vector3(9e5f, -9e5f, 0.0f), 0, true},
        {"no map known, beyond reach", Vector3(2e6f, 0.0f, 0.0f), 0, false},
        {"z beyond reach", Vector3(0.0f, 0.0f, -1e30f), 4096, false},
        {"not a number", Vector3(kNaN, 0.0f, 0.0f), 4096, false},
        {"infinite", Vector3(0.0f, kInf, 0.0f), 0, false},
        {"minus infinite", Vector3(0.0f, 0.0f, -kInf), 0, false},
    };
    // The fault functions return null for a usable value and a non-null result for a refused one.
    for (const Case& c : cases)
        EXPECT_EQ(StoredPositionFault(c.position, c.extent) == nullptr, c.usable) << c.name;
}

TEST(StoredPlace, ScalesAndOrientationsMustBeFiniteAndOfReasonableSize)
{
    // Zero and negative scales pass, and the limit itself is still allowed.
    const float scales[] = {0.0f, 1.5f, -2.0f, kLargestScale};
    for (float s : scales)
        EXPECT_EQ(StoredScaleFault(Vector3(s, s, s)), nullptr) << s;
    const float badScales[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 1001.0f};
    // The bad value sits in one component between two good ones, so checking x alone would not be
    // enough.
    for (float s : badScales)
        EXPECT_NE(StoredScaleFault(Vector3(1.0f, s, 1.0f)), nullptr) << s;

    EXPECT_EQ(StoredOrientationFault(Quat(0.0f, 0.0f, 0.6f, 0.8f)), nullptr);
    // Off unit length, as turns left unnormalised leave it.
    EXPECT_EQ(StoredOrientationFault(Quat(0.0f, 0.0f, 0.61f, 0.81f)), nullptr);
    const float badParts[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 2.0f};
    for (float p : badParts)
        EXPECT_NE(StoredOrientationFault(Quat(0.0f, p, 0.0f, 1.0f)), nullptr) << p;
}

TEST(StoredPlace, SpeedsAndSpinsMustBeFiniteAndBelowAnyBodysLimit)
{
    // The limit holds for each component, not for the length: with all three at kFastestSpeed the
    // vector is about 1.73 times as long and still passes.
    for (float v : {0.0f, 200.0f, -1000.0f, kFastestSpeed})
        EXPECT_EQ(StoredSpeedFault(Vector3(v, -v, v)), nullptr) << v;
    // 3e38 is finite, but its square overflows a float, so being finite is not enough.
    for (float v : {kNaN, kInf, -kInf, 1e30f, 3e38f, 1.001f * kFastestSpeed})
        EXPECT_NE(StoredSpeedFault(Vector3(0.0f, 0.0f, v)), nullptr) << v;
    for (float w : {0.0f, 6.3f, -kFastestSpin})
        EXPECT_EQ(StoredSpinFault(Vector3(w, 0.0f, w)), nullptr) << w;
    for (float w : {kNaN, kInf, -kInf, 1e30f, 1.001f * kFastestSpin})
        EXPECT_NE(StoredSpinFault(Vector3(w, 0.0f, 0.0f)), nullptr) << w;
}

TEST(StoredPlace, OrderTargetsAreBroughtOntoTheMap)
{
    struct Case
    {
        const char* name;
        Vector3 target;
        int32_t extent;
        Vector3 taken;
    };
    // On a known map x and y are clamped to 0 and the extent, while z is held only to
    // kFarthestCoordinate. With extent 0 all three use that wide limit; clamping to 0 and 0 would
    // send each target to the origin.
    const Case cases[] = {
        {"on the map", Vector3(100.5f, 4000.25f, 12.0f), 4096, Vector3(100.5f, 4000.25f, 12.0f)},
        {"on its edges", Vector3(0.0f, 4096.0f, 0.0f), 4096, Vector3(0.0f, 4096.0f, 0.0f)},
        {"just off two edges", Vector3(-0.5f, 4097.0f, 0.0f), 4096, Vector3(0.0f, 4096.0f, 0.0f)},
        {"far off", Vector3(1e30f, -3e38f, 3e38f), 4096, Vector3(4096.0f, 0.0f, kFarthestCoordinate)},
        {"no map known", Vector3(-3e38f, 5e5f, 0.0f), 0, Vector3(-kFarthestCoordinate, 5e5f, 0.0f)},
    };
    for (const Case& c : cases) {
        Vector3 target = c.target;
        ASSERT_TRUE(ClampTargetToMap(target, c.extent)) << c.name;
        EXPECT_EQ(target.x, c.taken.x) << c.name;
        EXPECT_EQ(target.y, c.taken.y) << c.name;
        EXPECT_EQ(target.z, c.taken.z) << c.name;
        // The two-component overload must agree with the other on x and y.
        Vector2 flat(c.target.x, c.target.y);
        ASSERT_TRUE(ClampTargetToMap(flat, c.extent)) << c.name;
        EXPECT_EQ(flat.x, c.taken.x) << c.name;
        EXPECT_EQ(flat.y, c.taken.y) << c.name;
    }
    for (float bad : {kNaN, kInf, -kInf}) {
        Vector3 target(10.0f, bad, 0.0f);
        EXPECT_FALSE(ClampTargetToMap(target, 4096)) << bad;
        // A refused target keeps its good component.
        EXPECT_EQ(target.x, 10.0f);
        Vector2 flat(bad, 10.0f);
        EXPECT_FALSE(ClampTargetToMap(flat, 4096)) << bad;
        EXPECT_EQ(flat.y, 10.0f);
    }
}

TEST(StoredPlace, HeadingsOfManyTurnsComeInsideOneAndOthersStayAsStored)
{
    struct Case
    {
        float heading;
        // One full turn in the unit of the heading, 360 for degrees or about 6.2831855 for
        // radians.
        float turn;
        bool kept; // as stored
    };
    // Headings up to 16 turns are kept as they are: 16 * 360 = 5760 stays and 5761 is reduced. In
    // radians 16 turns are about 100.5, so -100 stays, and so does 7 although it is more than one
    // turn.
    const Case cases[] = {
        {0.0f, 360.0f, true},         {359.0f, 360.0f, true},      {-90.0f, 360.0f, true},
        {720.0f, 360.0f, true},       {5760.0f, 360.0f, true},     {5761.0f, 360.0f, false},
        {1e30f, 360.0f, false},       {-1e30f, 360.0f, false},     {7.0f, 6.2831855f, true},
        {-100.0f, 6.2831855f, true},  {1e30f, 6.2831855f, false},  {-3.4e38f, 6.2831855f, false},
    };
    for (const Case& c : cases) {
        float heading = c.heading;
        ASSERT_TRUE(ReduceStoredHeading(heading, c.turn)) << c.heading;
        if (c.kept) {
            EXPECT_EQ(heading, c.heading);
        } else {
            // Only the size is checked, since the sign of a reduced heading may go either way.
            EXPECT_LT(std::fabs(heading), c.turn) << c.heading;
        }
    }
    for (float bad : {kNaN, kInf, -kInf}) {
        float heading = bad;
        EXPECT_FALSE(ReduceStoredHeading(heading, 360.0f)) << bad;
    }
}

// A gun's or a shell's aim point comes onto the map and no higher or lower
// than the map is wide, so every shell lands within a flight over the map.
TEST(StoredPlace, AimPointsComeOntoTheMapAndWithinItsWidthInHeight)
{
    struct Case
    {
        Vector3 point;
        int32_t extent;
        Vector3 taken;
    };
    // Unlike an order's target, the height is clamped to the extent in both directions, so 1e30
    // becomes 4096 and -3e38 becomes -4096. Without a map the wide coordinate limit applies to all
    // three.
    const Case cases[] = {
        {Vector3(100.5f, 4000.25f, 12.0f), 4096, Vector3(100.5f, 4000.25f, 12.0f)},
        {Vector3(1e30f, 1e30f, 1e30f), 4096, Vector3(4096.0f, 4096.0f, 4096.0f)},
        {Vector3(-3e38f, 5000.0f, -3e38f), 4096, Vector3(0.0f, 4096.0f, -4096.0f)},
        {Vector3(1e30f, 1e30f, 1e30f), 0,
         Vector3(kFarthestCoordinate, kFarthestCoordinate, kFarthestCoordinate)},
    };
    for (const Case& c : cases) {
        Vector3 point = c.point;
        ASSERT_TRUE(ClampAimPointToMap(point, c.extent));
        EXPECT_EQ(point.x, c.taken.x);
        EXPECT_EQ(point.y, c.taken.y);
        EXPECT_EQ(point.z, c.taken.z);
    }
    Vector3 notANumber(kNaN, 10.0f, 0.0f);
    EXPECT_FALSE(ClampAimPointToMap(notANumber, 4096));
}

// A limit feeds a clamp of the motion: a negative one, or one far beyond any
// speed, would hand a body the speed it was meant to cap.
TEST(StoredPlace, LimitsMustBeFiniteNotNegativeAndNotVast)
{
    struct Case
    {
        float limit;
        bool usable;
    };
    // Zero is a valid limit and so is kFastestSpeed itself, but even a small negative such as -0.5
    // is refused.
    const Case cases[] = {
        {0.0f, true},   {90.0f, true},   {kFastestSpeed, true}, {-0.5f, false}, {-8e30f, false},
        {1e30f, false}, {3e38f, false},  {kNaN, false},         {kInf, false},  {-kInf, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoredLimitFault(c.limit, kFastestSpeed) == nullptr, c.usable) << c.limit;
        // The vector overload must refuse the whole when a single component is bad, here y between
        // two good values.
        EXPECT_EQ(StoredLimitFault(Vector3(30.0f, c.limit, 30.0f), kFastestSpeed) == nullptr, c.usable) << c.limit;
    }
}

} // namespace
