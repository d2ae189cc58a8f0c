/*
 * Exercises DynamicArray, a template that holds its elements in one block whose capacity is a
 * multiple of a step chosen at construction. The tests read mData, mCount, mCapacity and mStep
 * directly, so they pin the layout as well as the values. At both reads and extends: an index past
 * the end raises the count and, when needed, the block. Resize sets the count and may also give
 * memory back, and copying takes over step and capacity. Comparing mData before and after a call
 * shows whether the block was replaced.
 */
#include "core/DynamicArray.h"

#include "core/String.h"

#include <gtest/gtest.h>

TEST(DynamicArray, NewArrayHasOneStep)
{
    DynamicArray<int> a(5);
    EXPECT_EQ(a.mCapacity, 5);
    EXPECT_EQ(a.mCount, 0);
    EXPECT_EQ(a.mStep, 5);
    EXPECT_NE(a.mData, nullptr);
    // A step of 0 is raised to 1, since growing by steps of 0 would add no room.
    DynamicArray<int> bad(0);
    EXPECT_EQ(bad.mStep, 1);
    EXPECT_EQ(bad.mCapacity, 1);
}

TEST(DynamicArray, AtGrowthTable)
{
    struct Case
    {
        int step, fill, index, capacity, count;
    };
    // Capacity is the smallest multiple of the step that holds the index: step 80 and index 511
    // give (511 / 80 + 1) * 80 = 560. Count becomes the larger of its old value and index + 1.
    const Case cases[] = {
        {5, 0, 12, 15, 13},   // two whole steps past the first
        {80, 0, 511, 560, 512},
        {4, 4, 4, 8, 5},      // appending to a full array adds one step
        {4, 4, 12, 16, 13},   // capacity + 2 steps adds three
        {4, 2, 1, 4, 2},      // below the count: count unchanged
        {4, 1, 3, 4, 4},      // between count and capacity: count raised
        {1, 0, 0, 1, 1},
        {1, 1, 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "step " << c.step << " index " << c.index);
        DynamicArray<int> a(c.step);
        for (int i = 0; i < c.fill; ++i)
            a.At(i) = i + 100;
        int* block = a.mData;
        a.At(c.index) = 7;
        EXPECT_EQ(a.mCapacity, c.capacity);
        EXPECT_EQ(a.mCount, c.count);
        EXPECT_EQ(a.mData[c.index], 7);
        // Such an index fits the first block, so At must not reallocate and pointers into the
        // array stay good.
        if (c.index < c.step) {
            EXPECT_EQ(a.mData, block);
        }
        for (int i = 0; i < c.fill; ++i) {
            if (i != c.index) {
                EXPECT_EQ(a.mData[i], i + 100);
            }
        }
    }
}

TEST(DynamicArray, NegativeAndHugeIndexAreRefused)
{
    DynamicArray<int> a(4);
    a.At(0) = 1;
    a.At(1) = 2;
    int* block = a.mData;
    // A refused index yields a scratch element, so the write of 99 must not reach the block.
    // INT32_MAX is refused too: its count, index + 1, does not fit an int.
    for (int index : {-1, -4, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(index);
        int& scratch = a.At(index);
        scratch = 99;
        EXPECT_EQ(a.mCount, 2);
        EXPECT_EQ(a.mCapacity, 4);
        EXPECT_EQ(a.mData, block);
        EXPECT_EQ(a.mData[0], 1);
        EXPECT_EQ(a.mData[1], 2);
    }
    // The scratch element comes back clean each time.
    EXPECT_EQ(a.At(-1), 0);
}

TEST(DynamicArray, ResizeTable)
{
    struct Case
    {
        int step, before, n, capacity, count;
    };
    // Resize(0) and negative sizes still keep one step. A smaller size releases whole steps: 100
    // elements at step 80 occupy 160, and Resize(3) returns to 80.
    const Case cases[] = {
        {80, 100, 0, 80, 0},   {80, 100, -4, 80, 0}, {80, 0, 80, 80, 80},
        {80, 0, 81, 160, 81},  {80, 100, 3, 80, 3},  {3, 0, 7, 9, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "step " << c.step << " n " << c.n);
        DynamicArray<int> a(c.step);
        for (int i = 0; i < c.before; ++i)
            a.At(i) = i;
        ASSERT_TRUE(a.Resize(c.n));
        EXPECT_EQ(a.mCapacity, c.capacity);
        EXPECT_EQ(a.mCount, c.count);
        const int kept = c.before < c.count ? c.before : c.count;
        for (int i = 0; i < kept; ++i)
            EXPECT_EQ(a.mData[i], i);
    }
}

TEST(DynamicArray, ResizeWithinBlockKeepsTail)
{
    DynamicArray<int> a(10);
    for (int i = 0; i < 8; ++i)
        a.At(i) = i * 3;
    int* block = a.mData;
    // Capacity stays at one step of 10, so elements 2 to 7 remain in the block and reappear when
    // the count returns to 8.
    ASSERT_TRUE(a.Resize(2));
    EXPECT_EQ(a.mData, block);
    ASSERT_TRUE(a.Resize(8));
    EXPECT_EQ(a.mData, block);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a.mData[i], i * 3);
}

TEST(DynamicArray, ResizeTooLargeFailsUnchanged)
{
    DynamicArray<int> a(1000);
    a.At(0) = 5;
    // Rounded up to the step this would be 2147484000, more than an int can hold.
    EXPECT_FALSE(a.Resize(INT32_MAX));
    EXPECT_EQ(a.mCount, 1);
    EXPECT_EQ(a.mCapacity, 1000);
    EXPECT_EQ(a.mData[0], 5);
}

TEST(DynamicArray, CopyAndAssignTakeCapacity)
{
    DynamicArray<int> a(4);
    for (int i = 0; i < 6; ++i)
        a.At(i) = i;
    DynamicArray<int> copy(a);
    EXPECT_EQ(copy.mCapacity, 8);
    EXPECT_EQ(copy.mCount, 6);
    EXPECT_EQ(copy.mStep, 4);
    EXPECT_NE(copy.mData, a.mData);
    DynamicArray<int> b(50);
    b = a;
    EXPECT_EQ(b.mCapacity, 8);
    EXPECT_EQ(b.mStep, 4);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b.mData[i], i);
    int* block = b.mData;
    DynamicArray<int>& self = b;
    // Self-assignment must keep the block; freeing it before copying would lose the elements.
    b = self;
    EXPECT_EQ(b.mData, block);
    EXPECT_EQ(b.mCount, 6);
}

TEST(DynamicArray, StringElements)
{
    DynamicArray<String> lines(1);
    EXPECT_EQ(static_cast<const char*>(lines.mData[0]), nullptr);
    lines.At(0) = "first";
    // mCount is one past the last element, so this appends, and with step 1 each append here adds
    // one slot.
    lines.At(lines.mCount) = "second";
    lines.At(lines.mCount) = "third";
    EXPECT_EQ(lines.mCapacity, 3);
    DynamicArray<String> copy(lines);
    copy.At(0) = "changed";
    EXPECT_EQ(lines.mData[0], "first");
    EXPECT_EQ(copy.mData[2], "third");
    ASSERT_TRUE(lines.Resize(0));
    EXPECT_EQ(lines.mCapacity, 1);
    // A fresh block holds default-constructed Strings.
    ASSERT_TRUE(lines.Resize(2));
    EXPECT_EQ(static_cast<const char*>(lines.mData[1]), nullptr);
    int n = 0;
    for (const String& s : copy) {
        (void)s;
        ++n;
    }
    EXPECT_EQ(n, 3);
}
