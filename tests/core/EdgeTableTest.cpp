/*
 * Checks EdgeTable, a growing list of polygon edges that stores for each one its slope, its x at
 * the centre of a given pixel row and a caller's key. Add computes these values and appends,
 * Remove takes an edge out by key, and SortByX orders the list by x. The keys serve as labels
 * here: after a removal or a sort, their sequence shows whether order was kept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/EdgeTable.h"

namespace {

std::vector<int> Keys(const EdgeTable& table)
{
    std::vector<int> keys;
    for (int i = 0; i < table.mCount; ++i)
        keys.push_back(table.mEdges[i].mKey);
    return keys;
}

TEST(EdgeTableTest, AddStoresCrossingAtRowCentre)
{
    EdgeTable table(4);
    ASSERT_TRUE(table.mValid);
    EXPECT_TRUE(table.Add({0, 0}, {4, 4}, 7, 0));
    EXPECT_TRUE(table.Add({4, 4}, {0, 0}, 7, 0));
    ASSERT_EQ(table.mCount, 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(table.mEdges[i].mSlope, 1.0f);
        EXPECT_EQ(table.mEdges[i].mX, 0.5f);
        EXPECT_EQ(table.mEdges[i].mKey, 7);
    }
    // Row 4 has its centre at 4.5, so x = 10 - 0.5 * (4.5 - 2) = 8.75.
    EXPECT_TRUE(table.Add({10, 2}, {6, 10}, 3, 4));  // slope -0.5, crossing y = 4.5
    EXPECT_EQ(table.mEdges[2].mSlope, -0.5f);
    EXPECT_EQ(table.mEdges[2].mX, 8.75f);
}

TEST(EdgeTableTest, RemoveKeepsOrder)
{
    EdgeTable table(3);
    table.Add({0, 0}, {1, 5}, 1, 0);
    table.Add({0, 0}, {2, 5}, 2, 0);
    table.Add({0, 0}, {3, 5}, 3, 0);
    table.Remove(2);
    EXPECT_EQ(Keys(table), (std::vector<int>{1, 3}));
    // An unknown key leaves the table as it is, and so does removing from an empty table below.
    table.Remove(42);
    EXPECT_EQ(Keys(table), (std::vector<int>{1, 3}));
    table.Remove(1);
    table.Remove(3);
    EXPECT_EQ(table.mCount, 0);
    table.Remove(3);
    EXPECT_EQ(table.mCount, 0);
}

TEST(EdgeTableTest, SortByXIsStable)
{
    EdgeTable table(8);
    // x at row 0 = a.x + slope * 0.5 with a at y = 0, b at y = 1: a.x + 0.5 (b.x - a.x).
    const float xs[] = {3, 1, 2, 1, 3, 1};
    for (int i = 0; i < 6; ++i)
        table.Add({xs[i], 0}, {xs[i], 1}, i, 0);
    table.SortByX();
    // The three edges at x = 1 keep their insertion order 1, 3, 5, then comes key 2, then 0 and 4
    // at x = 3.
    EXPECT_EQ(Keys(table), (std::vector<int>{1, 3, 5, 2, 0, 4}));
}

TEST(EdgeTableTest, SortSurvivesManyEqualAndNanKeys)
{
    EdgeTable table(64);
    for (int i = 0; i < 64; ++i)
    {
        // The infinite slope times (0.5 - 2) gives minus infinity, so these edges sort to the
        // front; the NaN edges must end up last.
        if (i % 7 == 0)
            table.Add({0, 2}, {5, 2}, i, 0);  // horizontal: x is infinite
        else if (i % 11 == 0)
            table.Add({1, 0.5f}, {1, 0.5f}, i, 0);  // a point: x is NaN
        else
            table.Add({static_cast<float>(i % 3), 0}, {static_cast<float>(i % 3), 1}, i, 0);
    }
    table.SortByX();
    ASSERT_EQ(table.mCount, 64);
    // The first sorted edge has x equal to the starting lastX, minus infinity, so the stability
    // check runs on it at once; -1 lies below its key 0.
    int lastKey = -1;
    float lastX = -std::numeric_limits<float>::infinity();
    bool sawNan = false;
    for (int i = 0; i < table.mCount; ++i)
    {
        const float x = table.mEdges[i].mX;
        if (std::isnan(x))
        {
            sawNan = true;
            continue;
        }
        EXPECT_FALSE(sawNan) << "numbers after NaN at " << i;
        EXPECT_LE(lastX, x);
        if (lastX == x)
        {
            EXPECT_LT(lastKey, table.mEdges[i].mKey);  // stable
        }
        lastX = x;
        lastKey = table.mEdges[i].mKey;
    }
    EXPECT_TRUE(sawNan);
}

TEST(EdgeTableTest, FullTableGrowsInsteadOfOverrunning)
{
    EdgeTable table(2);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(table.Add({static_cast<float>(i), 0}, {static_cast<float>(i), 4}, i, 1));
    EXPECT_EQ(table.mCount, 20);
    EXPECT_GE(table.GetCapacity(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(table.mEdges[i].mKey, i);

    // A capacity of 0 is valid and grows on the first Add, whereas the negative one in the next
    // test makes the table invalid.
    EdgeTable empty(0);
    EXPECT_TRUE(empty.mValid);
    EXPECT_TRUE(empty.Add({0, 0}, {1, 1}, 5, 0));
    EXPECT_EQ(empty.mCount, 1);
}

TEST(EdgeTableTest, InvalidTableRefusesEverything)
{
    EdgeTable table(-5);
    EXPECT_FALSE(table.mValid);
    EXPECT_FALSE(table.Add({0, 0}, {1, 1}, 1, 0));
    table.Remove(1);
    table.SortByX();
    EXPECT_EQ(table.mCount, 0);
}

}  // namespace
