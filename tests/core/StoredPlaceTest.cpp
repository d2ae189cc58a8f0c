// The checks that missions and saves put positions, scales, orientations
// and headings through: what they refuse, and that what files hold today
// passes unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/StoredPlace.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(StoredPlace, PositionsMustBeFiniteAndNearTheMap)
{
    struct Case
    {
        const char* name;
        Vector3 position;
        int32_t extent;
        bool usable;
    };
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
    for (const Case& c : cases)
        EXPECT_EQ(StoredPositionFault(c.position, c.extent) == nullptr, c.usable) << c.name;
}

TEST(StoredPlace, ScalesAndOrientationsMustBeFiniteAndOfReasonableSize)
{
    const float scales[] = {0.0f, 1.5f, -2.0f, kLargestScale};
    for (float s : scales)
        EXPECT_EQ(StoredScaleFault(Vector3(s, s, s)), nullptr) << s;
    const float badScales[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 1001.0f};
    for (float s : badScales)
        EXPECT_NE(StoredScaleFault(Vector3(1.0f, s, 1.0f)), nullptr) << s;

    EXPECT_EQ(StoredOrientationFault(Quat(0.0f, 0.0f, 0.6f, 0.8f)), nullptr);
    // Off unit length, as turns left unnormalised leave it.
    EXPECT_EQ(StoredOrientationFault(Quat(0.0f, 0.0f, 0.61f, 0.81f)), nullptr);
    const float badParts[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 2.0f};
    for (float p : badParts)
        EXPECT_NE(StoredOrientationFault(Quat(0.0f, p, 0.0f, 1.0f)), nullptr) << p;
}

TEST(StoredPlace, HeadingsOfManyTurnsComeInsideOneAndOthersStayAsStored)
{
    struct Case
    {
        float heading;
        float turn;
        bool kept; // as stored
    };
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
            EXPECT_LT(std::fabs(heading), c.turn) << c.heading;
        }
    }
    for (float bad : {kNaN, kInf, -kInf}) {
        float heading = bad;
        EXPECT_FALSE(ReduceStoredHeading(heading, 360.0f)) << bad;
    }
}

} // namespace
