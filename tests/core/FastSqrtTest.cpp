/*
 * Tests the table-based FastSqrt and FastInvSqrt together with the two 1024-entry tables that
 * InitSqrtTables fills. The tables are checked first, by sample entries and by a hash over the
 * whole content, then the functions by exact result bits, by special inputs and by error bounds
 * over a sweep of floats. Comparing bits rather than values also pins the rounding and the sign of
 * zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "core/FastSqrt.h"
#include "fixtures/FloatBits.h"

namespace {

using fixtures::FloatBits;

// FNV-1a over the little-endian bytes of the words.
uint32_t Fnv1a(const uint32_t* words, int count)
{
    // Each byte is xored in before the multiplication; the other order would be FNV-1 and give
    // other hashes. Shifting the bytes out makes the result independent of the machine's byte
    // order.
    uint32_t h = 2166136261u;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k)
        {
            h ^= (words[i] >> (8 * k)) & 0xFF;
            h *= 16777619u;
        }
    return h;
}

class FastSqrtTest : public ::testing::Test
{
protected:
    // The tables must be filled before the tests read them; repeated calls are harmless, as
    // SecondInitChangesNothing shows.
    void SetUp() override { InitSqrtTables(); }
};

// Golden values computed once with exact rational arithmetic.
TEST_F(FastSqrtTest, TablesMatchExactRoots)
{
    struct Entry
    {
        int index;
        uint32_t inverse;
        uint32_t root;
    };
    const Entry entries[] = {
        {0, 0x350000, 0x350000},   {1, 0x34c000, 0x352000},   {255, 0x13e000, 0x5d8000},
        {511, 0x000000, 0x7fc000}, {512, 0x7fe000, 0x000000}, {513, 0x7fc000, 0x000000},
        {1023, 0x350000, 0x34e000},
    };
    for (const Entry& e : entries)
    {
        EXPECT_EQ(InvSqrtTable[e.index], e.inverse) << e.index;
        EXPECT_EQ(SqrtTable[e.index], e.root) << e.index;
    }
    EXPECT_EQ(Fnv1a(InvSqrtTable, 1024), 0x82f87218u);
    EXPECT_EQ(Fnv1a(SqrtTable, 1024), 0x4c542909u);
    for (int i = 0; i < 1024; ++i)
    {
        // The mask covers bits 13 to 22, so an entry may use just the ten highest of a float's 23
        // fraction bits.
        EXPECT_EQ(InvSqrtTable[i] & ~0x7FE000u, 0u);
        EXPECT_EQ(SqrtTable[i] & ~0x7FE000u, 0u);
    }
}

TEST_F(FastSqrtTest, SecondInitChangesNothing)
{
    EXPECT_TRUE(SqrtTablesBuilt);
    const std::vector<uint32_t> inverse(std::begin(InvSqrtTable), std::end(InvSqrtTable));
    const std::vector<uint32_t> root(std::begin(SqrtTable), std::end(SqrtTable));
    InitSqrtTables();
    EXPECT_TRUE(std::equal(inverse.begin(), inverse.end(), InvSqrtTable));
    EXPECT_TRUE(std::equal(root.begin(), root.end(), SqrtTable));
}

TEST_F(FastSqrtTest, GoldenResults)
{
    struct Case
    {
        float x;
        uint32_t root;
        uint32_t inverse;
    };
    // These are the functions' own results, not correctly rounded roots: for 3 the root expected
    // is 0x3fddb3d5, while the nearest float to the true root is 0x3fddb3d7.
    const Case cases[] = {
        {4.0f, 0x40000000, 0x3f000000},       {2.0f, 0x3fb504f3, 0x3f3504f3},
        {3.0f, 0x3fddb3d5, 0x3f13cd3a},       {100.0f, 0x41200000, 0x3dcccccd},
        {1.0f, 0x3f800000, 0x3f800000},       {256.9984f, 0x41803fa6, 0x3d7f8093},
        {1.5e-14f, 0x3403817b, 0x4af92ccc},   {1e30f, 0x58635fa3, 0x26901d7d},
        {12345.678f, 0x42de38df, 0x3c1374bd}, {7e-5f, 0x3c09140c, 0x42ef0bb4},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FloatBits(FastSqrt(c.x)), c.root) << c.x;
        EXPECT_EQ(FloatBits(FastInvSqrt(c.x)), c.inverse) << c.x;
    }
    // 256.9984 sits just below the end of a table step: the worst case.
    EXPECT_NEAR(FastSqrt(256.9984f), 16.03108f, 1e-5f);
    EXPECT_EQ(FastInvSqrt(1e-30f), 1e15f);
    EXPECT_EQ(FastInvSqrt(1e30f), 1e-15f);
}

TEST_F(FastSqrtTest, TinyNegativeAndNanGiveZeroRoot)
{
    // The cut lies at 2^-46, about 1.4210855e-14; the float just below it already gives 0.
    // Comparing bits demands +0, which an ordinary comparison could not tell from -0.
    for (float x : {1.0e-14f, 0.0f, -0.0f, -4.0f, -1e30f, std::numeric_limits<float>::quiet_NaN(),
                    -std::numeric_limits<float>::infinity(), std::nextafter(1.4210855e-14f, 0.0f)})
        EXPECT_EQ(FloatBits(FastSqrt(x)), 0u) << x;
    EXPECT_GT(FastSqrt(1.4210855e-14f), 0.0f);
}

TEST_F(FastSqrtTest, InverseOfZeroIsLargeAndFinite)
{
    const float big = FastInvSqrt(0.0f);
    EXPECT_TRUE(std::isfinite(big));
    EXPECT_NEAR(big, 2.93e19f, 0.01e19f);
    // An infinite inverse would make this product NaN.
    EXPECT_EQ(0.0f * big, 0.0f);
}

// Walks bit patterns across the whole positive range.
TEST_F(FastSqrtTest, ErrorBoundsOverTheRange)
{
    double worstRoot = 0.0;
    double worstInverseUlps = 0.0;
    // Starts at the bits of 2^-46, the smallest input with a nonzero root, and stops before
    // infinity at 0x7F800000. The odd stride varies the low bits too and gives about 1.46 million
    // samples.
    for (uint32_t bits = 0x28800000; bits < 0x7F800000; bits += 997)
    {
        const float x = std::bit_cast<float>(bits);
        const double exactRoot = std::sqrt(static_cast<double>(x));
        worstRoot = std::max(worstRoot, std::fabs(FastSqrt(x) - exactRoot) / exactRoot);

        const float exactInverse = static_cast<float>(1.0 / exactRoot);
        // The gap to the next float, so the inverse's error is counted in units of its last place.
        const double ulp = std::nextafter(exactInverse, INFINITY) - exactInverse;
        worstInverseUlps = std::max(worstInverseUlps, std::fabs(FastInvSqrt(x) - exactInverse) / ulp);
    }
    EXPECT_LT(worstRoot, 6e-6);
    EXPECT_LE(worstInverseUlps, 1.0);
}

}  // namespace
