#include "terrain/Polygon.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "terrain/ByteReader.h"

namespace {

Polygon Make(std::initializer_list<Vector2> points)
{
    Polygon polygon;
    for (const Vector2& p : points)
        polygon.mPoints.At(polygon.mPoints.mCount) = p;
    polygon.UpdateDerived();
    return polygon;
}

bool ReadBack(const std::string& bytes, Polygon& polygon)
{
    ByteReader in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return ReadPolygonBinary(in, polygon);
}

} // namespace

TEST(PolygonTest, DerivedValues)
{
    const Polygon empty;
    EXPECT_EQ(empty.mMaxX, 0.0f);
    EXPECT_EQ(empty.mHull.mCount, 0);
    EXPECT_EQ(empty.mLength, 0.0f);
    EXPECT_FALSE(empty.Contains(Vector2(0, 0)));

    // An L shape: the hull skips the inner corner (index 3).
    const Polygon l = Make({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}});
    EXPECT_EQ(l.mMaxX, 20.0f);
    EXPECT_EQ(l.mMinY, 0.0f);
    EXPECT_FLOAT_EQ(l.mLength, 80.0f);
    ASSERT_EQ(l.mHull.mCount, 6);
    EXPECT_EQ(l.mHull.mData[0], 0);
    EXPECT_EQ(l.mHull.mData[5], 0);
    for (int32_t i = 0; i < l.mHull.mCount; ++i)
        EXPECT_NE(l.mHull.mData[i], 3);
    struct Case
    {
        Vector2 p;
        bool inside;
    };
    for (const Case& c : {Case{{5, 5}, true}, Case{{15, 15}, false}, Case{{15, 5}, true}, Case{{25, 5}, false}})
        EXPECT_EQ(l.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    // A convex square answers from its hull: an edge point is inside.
    const Polygon square = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_TRUE(square.Contains(Vector2(10, 5)));
    // An outline that repeats its start corner before closing (a swamp
    // whose first corner restates its position) still has its area.
    const Polygon repeated = Make({{1950, 3500}, {1975, 3630}, {2000, 3760}, {2100, 3730}, {2200, 3700}, {2175, 3590},
                                   {2150, 3480}, {2050, 3490}, {1950, 3500}, {1950, 3500}});
    EXPECT_TRUE(repeated.Contains(Vector2(2075, 3610)));
    EXPECT_FALSE(repeated.Contains(Vector2(2300, 3610)));
}

TEST(PolygonTest, BinaryFormRoundTrip)
{
    Polygon outer = Make({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    outer.mIsOuter = 1;
    std::ostringstream out;
    WritePolygonBinary(out, outer);
    const std::string bytes = out.str();
    // Outer with no inner areas stores -1.
    EXPECT_EQ(bytes.substr(4 + 32, 4), std::string("\xFF\xFF\xFF\xFF", 4));
    Polygon read;
    ASSERT_TRUE(ReadBack(bytes, read));
    EXPECT_EQ(read.mIsOuter, 1);
    EXPECT_EQ(read.mPoints.mCount, 4);
    EXPECT_EQ(read.mMaxY, 10.0f);

    // Cut anywhere, the read fails and leaves the polygon empty.
    for (size_t keep = 0; keep < bytes.size(); ++keep) {
        EXPECT_FALSE(ReadBack(bytes.substr(0, keep), read)) << keep;
        EXPECT_EQ(read.mPoints.mCount, 0);
    }
}
