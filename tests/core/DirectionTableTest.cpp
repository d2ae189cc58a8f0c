/*
 * Checks a table of unit vectors covering the upper half of a sphere. Entry 0 points straight up;
 * the others follow as 1 + 32 a + e, with azimuth step a and elevation step e, both of pi/64.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathTestSupport.h"
#include "core/DirectionTable.h"

namespace {

TEST(DirectionTableTest, ListedEntries)
{
    struct Case
    {
        int index;
        Vector3 expected;
    };
    // Entry 1024 is 1 + 32 * 31 + 31, so a and e are both 31. Entry 4096 has a = 127, one step
    // short of a full turn, hence its small negative y.
    const Case cases[] = {
        {0, {0, 0, 1}},
        {1, {1, 0, 0}},
        {2, {0.998795f, 0, 0.049068f}},
        {32, {0.049068f, 0, 0.998795f}},
        {33, {0.998795f, 0.049068f, 0}},
        {1024, {0.002408f, 0.049009f, 0.998795f}},
        {2048, {-0.049009f, 0.002408f, 0.998795f}},
        {4096, {0.049009f, -0.002408f, 0.998795f}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near3(DirectionTable[c.index], c.expected, 1e-7f)) << c.index;
}

TEST(DirectionTableTest, UpperHemisphereOfUnitVectors)
{
    for (int i = 0; i < kDirectionTableSize; ++i)
    {
        const Vector3& v = DirectionTable[i];
        EXPECT_GE(v.z, 0.0f) << i;
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 2e-6f) << i;
    }
    // Azimuth steps of pi/64 at the horizon: entry 1 + 32 a.
    const Vector3& quarter = DirectionTable[1 + 32 * 32];
    EXPECT_TRUE(Near3(quarter, {0, 1, 0}, 1e-7f));
}

TEST(DirectionTableTest, DegreesToRadians)
{
    EXPECT_FLOAT_EQ(kDegreesToRadians, 0.017453292f);
    EXPECT_FLOAT_EQ(180.0f * kDegreesToRadians, 3.14159265f);
}

}  // namespace
