/*
 * Pins the exact numbers that RandomGenerator and SimpleRandom give for known seeds, then checks
 * the range helpers built on them. RandomGenerator keeps its own state, so two instances with the
 * same seed run in step, and its raw draws stay below 2^30. SimpleRandom instances and the free
 * functions draw from one shared sequence with raw values up to 32767, while PrivateSimpleRandom
 * has a state of its own. The tests that expect exact SimpleRandom values therefore seed first,
 * and a seeding or draw added in between would shift what follows.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <vector>

#include "core/MathConstants.h"
#include "core/RandomGenerator.h"
#include "core/SimpleRandom.h"

namespace {

// Takes the generator by reference, so the caller's state moves on by n draws and a second call
// continues the sequence.
std::vector<uint32_t> Draw(RandomGenerator& g, int n)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(g.Next());
    return out;
}

// Golden sequences computed once from the generator's definition by an
// independent script.
TEST(RandomGeneratorTest, SeedZeroSequence)
{
    RandomGenerator g(0);
    // The first draw is word 54 + word 23 of the x*31+1 chain:
    // 524192608 + 928342689 mod 2^30.
    EXPECT_EQ(Draw(g, 5), (std::vector<uint32_t>{378793473, 166387585, 24256002, 986886050, 763646467}));
    EXPECT_EQ(g.GetSeed(), 0u);
}

TEST(RandomGeneratorTest, ForestSeedSequence)
{
    RandomGenerator g(120266);
    const std::vector<uint32_t> values = Draw(g, 200);
    EXPECT_EQ(std::vector<uint32_t>(values.begin(), values.begin() + 10),
              (std::vector<uint32_t>{659066689, 634329227, 941209730, 790828908, 423990723, 863167053, 518989572,
                                     586905902, 544828485, 314170383}));
    // Far enough to go round the 55-word table several times.
    EXPECT_EQ(values[99], 478160524u);
    EXPECT_EQ(values[199], 546442839u);
    for (uint32_t v : values)
        EXPECT_LT(v, 1u << 30);
}

TEST(RandomGeneratorTest, LargeSeedIsKeptUnmaskedButNeverRead)
{
    RandomGenerator g(0xC0000005u);
    // The seed lies above 2^30, so masking it to the width of a draw would make GetSeed return 5.
    EXPECT_EQ(g.GetSeed(), 0xC0000005u);
    EXPECT_EQ(Draw(g, 3), (std::vector<uint32_t>{289497761, 428463398, 441430850}));
}

TEST(RandomGeneratorTest, ReseedingRestartsAndSameSeedsAgree)
{
    RandomGenerator a(120266);
    RandomGenerator b(120266);
    const std::vector<uint32_t> first = Draw(a, 100);
    EXPECT_EQ(Draw(b, 100), first);
    // a is 100 draws into its sequence here, so matching the first run needs Seed to rebuild the
    // whole state and not just part of it.
    a.Seed(120266);
    EXPECT_EQ(Draw(a, 100), first);
}

TEST(RandomGeneratorTest, UniformIntGoldenAndBounds)
{
    RandomGenerator g(120266);
    std::vector<int> values;
    for (int i = 0; i < 8; ++i)
        values.push_back(g.UniformInt(0, 50));
    // The results fit scaling a draw by the number of values, not a modulo: the first draw
    // 659066689 / 2^30 is about 0.614, times 51 gives 31.3, hence 31, while 659066689 % 51 would
    // be 13.
    EXPECT_EQ(values, (std::vector<int>{31, 30, 44, 37, 20, 40, 24, 27}));

    g.Seed(120266);
    values.clear();
    for (int i = 0; i < 8; ++i)
        values.push_back(g.UniformInt(3, -3));  // bounds in either order
    // The lower bound is added after scaling: 0.614 * 7 values is about 4.3, and -3 + 4 gives 1.
    EXPECT_EQ(values, (std::vector<int>{1, 1, 3, 2, -1, 2, 0, 0}));

    EXPECT_EQ(g.UniformInt(5, 5), 5);
    std::set<int> seen;
    // The seed is fixed, so these 300 draws are the same on each run and the check that all three
    // values turn up cannot fail by chance.
    for (int i = 0; i < 300; ++i)
    {
        const int v = g.UniformInt(3, 1);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 3u);
    // The whole int range: no overflow, any value will do.
    for (int i = 0; i < 100; ++i)
        g.UniformInt(INT_MIN, INT_MAX);
}

TEST(RandomGeneratorTest, FloatOperationsStayInRange)
{
    RandomGenerator g(7);
    // The twin follows draw for draw. Each helper called on g must use up exactly one raw draw, so
    // the twin discards one after each; a helper that took none or two would break the comparisons
    // of NextFloat and RandomBool.
    RandomGenerator twin(7);
    for (int i = 0; i < 2000; ++i)
    {
        const float u = g.NextFloat();
        EXPECT_FLOAT_EQ(u, static_cast<float>(twin.Next()) / 1073741824.0f);
        ASSERT_GE(u, 0.0f);
        // The upper bound is inclusive because a float holds 24 significant bits and a 30-bit draw
        // can round up: 1073741823 becomes 1073741824.0f, and dividing by 2^30 gives exactly 1.
        ASSERT_LE(u, 1.0f);

        const float f = g.UniformFloat(2.0f, 1.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
        twin.Next();

        const float angle = g.RandomAngle();
        ASSERT_GE(angle, -kPi);
        ASSERT_LE(angle, kPi);
        twin.Next();

        const float spread = g.Spread(10.0f, 2.0f);
        ASSERT_GE(spread, 8.0f);
        ASSERT_LE(spread, 12.0f);
        twin.Next();

        // True means the draw fell in the upper half of its range, at 2^29 or above.
        EXPECT_EQ(g.RandomBool(), twin.Next() >= (1u << 29));
    }
    EXPECT_EQ(g.UniformFloat(3.5f, 3.5f), 3.5f);
    EXPECT_EQ(g.Spread(10.0f, 0.0f), 10.0f);
}

TEST(RandomGeneratorTest, DefaultConstructionIsUsable)
{
    RandomGenerator g;
    for (int i = 0; i < 100; ++i)
        EXPECT_LT(g.Next(), 1u << 30);
}

std::vector<int> DrawRaw(SimpleRandom& r, int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(r.RandomNext());
    return out;
}

TEST(SimpleRandomTest, GoldenSequences)
{
    SimpleRandom r(1);
    EXPECT_EQ(DrawRaw(r, 10), (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));
    r.Seed(120266);
    EXPECT_EQ(r.GetSeed(), 120266u);
    EXPECT_EQ(DrawRaw(r, 5), (std::vector<int>{32328, 10730, 6995, 29470, 3286}));
    r.Seed(31415);
    EXPECT_EQ(DrawRaw(r, 5), (std::vector<int>{4322, 27434, 6648, 26446, 31226}));
}

TEST(SimpleRandomTest, InstancesShareOneSequence)
{
    SimpleRandom a(1);
    SimpleRandom b(99);  // re-seeds the shared state
    // Seeding through a rewinds the state that b draws from as well, so b gets the first value and
    // a the second.
    a.Seed(1);
    EXPECT_EQ(b.RandomNext(), 41);
    EXPECT_EQ(a.RandomNext(), 18467);
    EXPECT_EQ(b.GetSeed(), 99u);  // each keeps its own last seed
}

TEST(SimpleRandomTest, APrivateStateGivesTheSameSequenceAndLeavesTheSharedOneAlone)
{
    SimpleRandom shared(1);
    EXPECT_EQ(shared.RandomNext(), 41);
    PrivateSimpleRandom own(120266);
    std::vector<int> drawn;
    for (int i = 0; i < 5; ++i)
        drawn.push_back(own.RandomNext());
    EXPECT_EQ(drawn, (std::vector<int>{32328, 10730, 6995, 29470, 3286}));
    // The shared sequence goes on where it was.
    EXPECT_EQ(shared.RandomNext(), 18467);
    own.Seed(30091);
    EXPECT_EQ(own.RandomUniformInt(3, 1), 2); // 1 + 32767 % 3
    // An empty range below zero: bounds (0, -1) give -1 or 0.
    own.Seed(1);
    EXPECT_EQ(own.RandomUniformInt(0, -1), 0); // -1 + 41 % 2
}

TEST(SimpleRandomTest, RangeOperations)
{
    SimpleRandom r;
    // Seed 30091 makes the first raw value 32767, the largest.
    r.Seed(30091);
    EXPECT_EQ(r.RandomUniformInt(1, 3), 2);  // 1 + 32767 % 3
    r.Seed(30091);
    EXPECT_NEAR(r.RandomUnitFloat(), 1.0f, 1e-6f);
    r.Seed(30091);
    // The largest raw value maps to the top of the spread, 5 + 2 = 7.
    EXPECT_NEAR(r.RandomSpread(5.0f, 2.0f), 7.0f, 1e-5f);
    r.Seed(30091);
    EXPECT_TRUE(r.RandomCoin());  // 32767 is odd
    r.Seed(1);
    EXPECT_TRUE(r.RandomCoin());   // 41
    EXPECT_TRUE(r.RandomCoin());   // 18467
    EXPECT_FALSE(r.RandomCoin());  // 6334
}

TEST(SimpleRandomTest, BoundsInEitherOrderAndFullRange)
{
    SimpleRandom r(5);
    std::set<int> seen;
    for (int i = 0; i < 500; ++i)
    {
        const int v = r.RandomUniformInt(4, -2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 4);
        seen.insert(v);

        const float f = r.RandomUniformFloat(1.0f, -1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    // Both bounds are included, so -2 to 4 makes seven values.
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(r.RandomUniformInt(9, 9), 9);
    // Width 2^32 must neither overflow nor divide by zero.
    for (int i = 0; i < 100; ++i)
        EXPECT_GE(r.RandomUniformInt(INT_MIN, INT_MAX), INT_MIN);
}

}  // namespace

namespace {

TEST(SimpleRandomTest, FreeFunctionsDrawFromTheSharedSequence)
{
    gSimpleRandom.Seed(1);
    EXPECT_EQ(RandomNext(), 41);
    // Constructing an instance seeds the shared state, so the free function below gives 41 again
    // instead of 18467.
    SimpleRandom other(1);
    EXPECT_EQ(RandomUniformInt(0, 32767), 41);  // 41 % 32768
    EXPECT_TRUE(RandomCoin());                   // 18467
    // From here each check uses the next raw value of seed 1: 6334, 26500, then 19169. An extra
    // draw in a helper would shift the later ones.
    EXPECT_NEAR(RandomUnitFloat(), 6334.0f / 32767.0f, 1e-6f);
    const float f = RandomUniformFloat(-1.0f, 1.0f);
    EXPECT_NEAR(f, -1.0f + 2.0f * 26500.0f / 32767.0f, 1e-5f);
    EXPECT_NEAR(RandomSpread(0.0f, 12.0f), 24.0f * 19169.0f / 32767.0f - 12.0f, 1e-4f);
}

TEST(RandomGeneratorTest, StaticGeneratorIsReady)
{
    // Only the bound is checked, as the exact values of a global generator can depend on earlier
    // draws.
    for (int i = 0; i < 10; ++i)
        EXPECT_LT(gStaticRandom.Next(), 1u << 30);
}

}  // namespace
