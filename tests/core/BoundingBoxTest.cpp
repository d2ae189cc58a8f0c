/*
 * Checks how a bounding box starts empty, grows by points, merges, moves to the origin and is
 * stored in a stream. An empty box is marked by its corners alone, the minimum at the largest
 * float and the maximum at its negative, and that marker runs through all of these operations.
 * Growing by a point is the virtual step that Merge relies on.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "MathTestSupport.h"
#include "core/BoundingBox.h"

namespace {

constexpr float kBig = std::numeric_limits<float>::max();

// The corners are deliberately the wrong way round: any ordinary point is below the minimum and
// above the maximum, so the first one added becomes both corners.
bool IsEmpty(const BoundingBox& box)
{
    return box.mMin == Vector3(kBig, kBig, kBig) && box.mMax == Vector3(-kBig, -kBig, -kBig);
}

TEST(BoundingBoxTest, EmptyBoxAndExtension)
{
    BoundingBox box;
    EXPECT_TRUE(IsEmpty(box));
    box.ExtendByPoint({1, 2, 3});
    EXPECT_EQ(box.mMin, Vector3(1, 2, 3));
    EXPECT_EQ(box.mMax, Vector3(1, 2, 3));
    box.ExtendByPoint({-1, 5, 3});
    EXPECT_EQ(box.mMin, Vector3(-1, 2, 3));
    EXPECT_EQ(box.mMax, Vector3(1, 5, 3));
    box.Reset();
    EXPECT_TRUE(IsEmpty(box));
}

// The corners are sorted for each axis separately: y arrives as 5 and -1 and is swapped, x and z
// stay. Points on the faces count as inside.
TEST(BoundingBoxTest, CornersInAnyOrder)
{
    const BoundingBox box({1, 5, 0}, {2, -1, 3});
    Vector3 lo, hi;
    box.GetCorners(lo, hi);
    EXPECT_EQ(lo, Vector3(1, -1, 0));
    EXPECT_EQ(hi, Vector3(2, 5, 3));
    EXPECT_TRUE(box.Contains({1, -1, 0}));
    EXPECT_TRUE(box.Contains({2, 5, 3}));
    EXPECT_TRUE(box.Contains({1.5f, 0, 1}));
    EXPECT_FALSE(box.Contains({2.001f, 0, 1}));
    EXPECT_FALSE(box.Contains({1.5f, 0, -0.001f}));
}

// The box measures 2 by 4 by 6, so centred it reaches 1, 2 and 3 each way. Grow moves both sides
// by the amount, and a negative one shrinks: z goes from 3 to 2.
TEST(BoundingBoxTest, GrowAndCentre)
{
    BoundingBox box({2, 2, 2}, {4, 6, 8});
    box.CenterOnOrigin();
    EXPECT_EQ(box.mMin, Vector3(-1, -2, -3));
    EXPECT_EQ(box.mMax, Vector3(1, 2, 3));
    box.Grow({1, 0.5f, -1});
    EXPECT_EQ(box.mMin, Vector3(-2, -2.5f, -2));
    EXPECT_EQ(box.mMax, Vector3(2, 2.5f, 2));

    // An empty box has no middle, and its marker must survive unchanged.
    BoundingBox empty;
    empty.CenterOnOrigin();
    EXPECT_TRUE(IsEmpty(empty));
}

TEST(BoundingBoxTest, Merge)
{
    BoundingBox box({0, 0, 0}, {1, 1, 1});
    BoundingBox empty;
    empty.Merge(box);
    EXPECT_EQ(empty.mMin, box.mMin);
    EXPECT_EQ(empty.mMax, box.mMax);

    // An empty box carries the extreme corners: the result spans all space.
    box.Merge(BoundingBox());
    EXPECT_EQ(box.mMin, Vector3(-kBig, -kBig, -kBig));
    EXPECT_EQ(box.mMax, Vector3(kBig, kBig, kBig));

    // The box is both source and target here, so its corners are read while it may be changing.
    BoundingBox self({0, 0, 0}, {1, 2, 3});
    self.Merge(self);
    EXPECT_EQ(self.mMax, Vector3(1, 2, 3));
}

// Merge goes through the virtual ExtendByPoint.
class CountingBox : public BoundingBox
{
public:
    void ExtendByPoint(const Vector3& p) override
    {
        ++mCalls;
        BoundingBox::ExtendByPoint(p);
    }
    int mCalls = 0;
};

// One call for each corner of the other box makes two. An override of ExtendByPoint therefore also
// sees merged boxes.
TEST(BoundingBoxTest, MergeUsesOverriddenExtension)
{
    CountingBox box;
    box.Merge(BoundingBox({0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(box.mCalls, 2);
    std::unique_ptr<BoundingBox> owned = std::make_unique<CountingBox>();
    owned.reset();  // deleting through the base
}

// Six 4-byte floats, the minimum corner first, low byte first: 1.0f is 00 00 80 3F. The second box
// starts at byte 24 and its maximum at 36. The strings take an explicit length because a zero byte
// would otherwise end them.
TEST(BoundingBoxTest, StoredFormIs24Bytes)
{
    std::stringstream s;
    WriteBoundingBox(s, BoundingBox({1, 2, 3}, {4, 5, 6}));
    WriteBoundingBox(s, BoundingBox());
    ASSERT_EQ(s.str().size(), 48u);
    EXPECT_EQ(s.str().substr(0, 4), std::string("\x00\x00\x80\x3F", 4));
    EXPECT_EQ(s.str().substr(24, 4), std::string("\xFF\xFF\x7F\x7F", 4));
    EXPECT_EQ(s.str().substr(36, 4), std::string("\xFF\xFF\x7F\xFF", 4));

    // The nines in b show that reading replaces old contents, even with an empty box. After two
    // reads all 48 bytes are used, so the third fails the stream.
    BoundingBox a, b({9, 9, 9}, {9, 9, 9});
    ReadBoundingBox(s, a);
    ReadBoundingBox(s, b);
    EXPECT_TRUE(s);
    EXPECT_EQ(a.mMin, Vector3(1, 2, 3));
    EXPECT_EQ(a.mMax, Vector3(4, 5, 6));
    EXPECT_TRUE(IsEmpty(b));
    ReadBoundingBox(s, a);
    EXPECT_FALSE(s);
}

}  // namespace
