/*
 * Unit tests that drive a TerrainSurface directly, reading and setting its members, through
 * culling, lighting, choice of cell materials, drawing and the software horizon. The first fixture
 * sets a projection and origin, then looks at which cells a view marks in the culling image. The
 * material fixture feeds ground height, normal and type through replaceable functions, so a test
 * shapes its ground first, then calls Light(), and only then reads cells or draws. The horizon
 * fixture builds on that one with a ridge and an eastward view. Drawing tests catch their output
 * through the hook and device pointer of the shared gRenderer, which they put back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <set>
#include <vector>

#include "common/renderer/Material.h"
#include "common/renderer/Renderer.h"
#include "core/SimpleRandom.h"
#include "fixtures/StubDevice.h"
#include "terrain/TerrainSurface.h"

namespace {

// Cells per side of the culling image. A cell is 32 units wide, so with the origin at 0 the image
// covers 0 up to, but not including, 4096 both ways.
constexpr int32_t kSize = TerrainSurface::kCullingSize;

// World to camera for a camera with axes right, up and back at position.
Matrix4 ViewFrom(const Vector3& right, const Vector3& up, const Vector3& back, const Vector3& position)
{
    // The rows are the camera's axes and then its position, which makes this camera to world.
    // InvertRigid turns it round, and that needs axes of unit length at right angles to one
    // another.
    Matrix4 pose(right.x, right.y, right.z, 0.0f, up.x, up.y, up.z, 0.0f, back.x, back.y, back.z, 0.0f,
                 position.x, position.y, position.z, 1.0f);
    pose.InvertRigid();
    return pose;
}

Matrix4 LookingDown(const Vector3& position)
{
    // The third axis points backwards, out of the back of the camera, so back = +z gives a view
    // along -z, with north (+y) at the top of the picture.
    return ViewFrom({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, position);
}

Matrix4 LookingNorth(const Vector3& position)
{
    // Back is -y, so the view runs along +y, level, with +z up.
    return ViewFrom({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, position);
}

// Fixture for the culling tests: an origin at 0 and a 60 degree square view reaching from 1 to
// 1000. No materials are set, as these tests read only the marks and the footprint.
class TerrainSurfaceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // An identity table: each level maps to itself, so gamma leaves colours as they were
        // computed.
        std::iota(mGamma.begin(), mGamma.end(), uint8_t{0});
        mSurface.mGammaTable = mGamma.data();
        mSurface.SetProjection(60.0f, 1.0f, 1.0f, 1000.0f);
        mSurface.SetCullingOrigin(0.0f, 0.0f);
    }

    void Look(const Vector3& position, const Matrix4& view) { mSurface.SetView(position, view); }

    // Counts marked cells by "not zero" rather than by the mark's value, so 0 means that the whole
    // image is empty.
    int32_t MarkedCells() const
    {
        int32_t marked = 0;
        for (uint8_t cell : mSurface.mCullingImage)
            marked += cell != 0 ? 1 : 0;
        return marked;
    }

    // Asks about a point at height 0; the tests vary only its x and y.
    bool Visible(float x, float y) const { return mSurface.IsPointInCullingImage(Vector3(x, y, 0.0f)); }

    // Declared ahead of mSurface, which holds a bare pointer to this table: members are destroyed
    // in reverse order, so the table outlives its user.
    std::array<uint8_t, 256> mGamma{};
    TerrainSurface mSurface;
};

TEST(TerrainSurfaceFillTest, SpanGetsOneExtraCellEachSide)
{
    constexpr int32_t size = 8;
    std::vector<uint8_t> image(size * size, 0);
    const Vector2 square[4] = {{2.0f, 2.0f}, {5.0f, 2.0f}, {5.0f, 4.0f}, {2.0f, 4.0f}};
    TerrainSurface::FillPolygon(image.data(), size, square, 4, 9);
    for (int32_t row = 0; row < size; ++row)
        for (int32_t column = 0; column < size; ++column) {
            // From x = 2 to 5 the square covers columns 2 to 4, and one more on each side makes 1
            // to 5. Rows are not widened: y = 2 to 4 gives rows 2, 3 and 4.
            const bool inside = row >= 2 && row <= 4 && column >= 1 && column <= 5;
            EXPECT_EQ(image[row * size + column], inside ? 9 : 0) << row << "," << column;
        }
}

TEST(TerrainSurfaceFillTest, SpansAreClampedToTheImage)
{
    constexpr int32_t size = 8;
    struct Case
    {
        const char* name;
        std::array<Vector2, 3> triangle;
        int32_t marked;
    };
    // The wide triangle starts at y = 2.6, so its first row is 3, and rows 3 to 7 are filled
    // across: 5 x 8 = 40 cells. The last one begins just outside at 8.2; its extra western cell
    // falls in column 7, once in each of two rows. Triangles further out must leave nothing behind
    // in the border columns.
    const Case cases[] = {
        {"wider than the image", {{{-30.0f, 2.6f}, {40.0f, 2.6f}, {5.0f, 40.0f}}}, 5 * size},
        {"east of the image", {{{12.0f, 1.0f}, {20.0f, 1.0f}, {15.0f, 6.0f}}}, 0},
        {"west of the image", {{{-20.0f, 1.0f}, {-12.0f, 1.0f}, {-15.0f, 6.0f}}}, 0},
        {"touching the east edge", {{{8.2f, 3.0f}, {12.0f, 3.0f}, {8.2f, 3.9f}}}, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image(size * size, 0);
        TerrainSurface::FillPolygon(image.data(), size, c.triangle.data(), 3, 1);
        EXPECT_EQ(std::count(image.begin(), image.end(), 1), c.marked) << c.name;
    }
}

TEST(TerrainSurfaceFillTest, OrientationIsMadeCounterClockwise)
{
    Vector2 clockwise[3] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}};
    // The corners run (0,0), (0,1), (1,0), which is clockwise, so the order is reversed in place:
    // (1,0) comes first and (0,0) last. A list that already runs the other way keeps its order, as
    // the second half checks.
    TerrainSurface::OrientCounterClockwise(clockwise, 3);
    EXPECT_EQ(clockwise[0].x, 1.0f);
    EXPECT_EQ(clockwise[2].x, 0.0f);
    EXPECT_EQ(clockwise[2].y, 0.0f);

    Vector2 counter[3] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    TerrainSurface::OrientCounterClockwise(counter, 3);
    EXPECT_EQ(counter[1].x, 1.0f);
}

TEST_F(TerrainSurfaceTest, FootprintsMarkTheCellsUnderTheView)
{
    // 30 degrees below the horizon.
    const float s = 0.5f;
    // Cosine and sine of 30 degrees. With up = (0, s, c) and back = (0, -c, s) the view direction
    // is (0, c, -s), north and downwards.
    const float c = 0.8660254f;
    struct Case
    {
        const char* name;
        Vector3 eye;
        Matrix4 view;
        int32_t footprintCount;
        std::vector<Vector2> seen;
        std::vector<Vector2> unseen;
    };
    const Vector3 above(2048.0f, 2048.0f, 500.0f);
    const Vector3 level(2048.0f, 1000.0f, 50.0f);
    const Vector3 tilted(2048.0f, 1000.0f, 300.0f);
    // The footprint is the outline, seen from above, of the eye and the four far corners. Straight
    // down, the eye lies inside the far corners and drops out, leaving 4 points. Level, the upper
    // and lower corners coincide, leaving the eye and 2. Tilted, all 5 stay: the upper far corners
    // lie near y = 1000 + 866 + 300, about 2160, so 1800 is seen and 2400 is not.
    const Case cases[] = {
        // Half width tan(30) x 1000 x 1.05 = 606 around the camera.
        {"straight down: the far corners",
         above,
         LookingDown(above),
         4,
         {{2048.0f, 2048.0f}, {2600.0f, 1500.0f}},
         {{2048.0f, 2800.0f}, {1300.0f, 2048.0f}}},
        // Looking level the far corners fall pairwise on one another.
        {"level: a wedge",
         level,
         LookingNorth(level),
         3,
         {{2048.0f, 1010.0f}, {2048.0f, 1900.0f}, {2500.0f, 1900.0f}},
         {{2048.0f, 800.0f}, {2500.0f, 1050.0f}, {2048.0f, 2300.0f}}},
        {"down and north: five points",
         tilted,
         ViewFrom({1.0f, 0.0f, 0.0f}, {0.0f, s, c}, {0.0f, -c, s}, tilted),
         5,
         {{2048.0f, 1010.0f}, {2048.0f, 1800.0f}},
         {{2048.0f, 800.0f}, {2048.0f, 2400.0f}}},
    };
    for (const Case& k : cases) {
        // Each view replaces the marks of the one before, so the unseen points also show that
        // nothing is left over from the previous case.
        Look(k.eye, k.view);
        EXPECT_EQ(mSurface.mFootprintCount, k.footprintCount) << k.name;
        for (const Vector2& p : k.seen)
            EXPECT_TRUE(Visible(p.x, p.y)) << k.name << " " << p.x << "," << p.y;
        for (const Vector2& p : k.unseen)
            EXPECT_FALSE(Visible(p.x, p.y)) << k.name << " " << p.x << "," << p.y;
    }
}

TEST_F(TerrainSurfaceTest, CullingImageEdges)
{
    // The view reaches about 606 to each side, so its east side would be at 4506, past the image.
    // Marks must stop at the last column, which holds x = 4095, and 4096 counts as outside rather
    // than wrapping into the next row.
    Look({3900.0f, 2048.0f, 500.0f}, LookingDown({3900.0f, 2048.0f, 500.0f}));
    EXPECT_TRUE(Visible(4095.0f, 2048.0f));
    EXPECT_FALSE(Visible(4096.0f, 2048.0f));

    // A footprint wholly off the image marks nothing, north or east.
    for (const Vector3& eye : {Vector3(2048.0f, 9000.0f, 500.0f), Vector3(9000.0f, 2048.0f, 500.0f),
                               Vector3(-5000.0f, -5000.0f, 500.0f)}) {
        // At a distance of thousands of units the 606 of half width comes nowhere near the image.
        // The third eye tries negative coordinates, where both row and column lie below 0.
        Look(eye, LookingDown(eye));
        EXPECT_EQ(MarkedCells(), 0) << eye.x << "," << eye.y;
    }

    // Without an origin (its quadrant not cached) the image stays empty.
    TerrainSurface uncached;
    uncached.SetProjection(60.0f, 1.0f, 1.0f, 1000.0f);
    uncached.SetView({2048.0f, 2048.0f, 500.0f}, LookingDown({2048.0f, 2048.0f, 500.0f}));
    EXPECT_FALSE(uncached.IsPointInCullingImage({2048.0f, 2048.0f, 0.0f}));
}

TEST_F(TerrainSurfaceTest, FrozenImageKeepsItsCells)
{
    const Vector3 eye(2048.0f, 2048.0f, 50.0f);
    Look(eye, LookingNorth(eye));
    // A copy, not a reference, since the later views write into the same image.
    const std::vector<uint8_t> north = mSurface.mCullingImage;
    EXPECT_TRUE(mSurface.ToggleFreeze());
    // Right and back are both turned round, which keeps the axes right-handed: the same eye now
    // looks along -y.
    const Matrix4 south = ViewFrom({-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, eye);
    Look(eye, south);
    EXPECT_EQ(mSurface.mCullingImage, north);
    // ToggleFreeze returns the new state. Thawing alone is not relied on to refresh the marks; the
    // view is set once more before they are compared.
    EXPECT_FALSE(mSurface.ToggleFreeze());
    Look(eye, south);
    EXPECT_NE(mSurface.mCullingImage, north);
    // The point lies 548 south of the eye, so the frozen northward view could not have marked it.
    EXPECT_TRUE(Visible(2048.0f, 1500.0f));
}

TEST_F(TerrainSurfaceTest, SquareIsSeenByAnyOfItsFourCornerCells)
{
    // Looking from far outside empties the image, so that the single cell set by hand, row 10 and
    // column 20, is the only one that can answer.
    Look({9000.0f, 9000.0f, 500.0f}, LookingDown({9000.0f, 9000.0f, 500.0f}));
    ASSERT_EQ(MarkedCells(), 0);
    mSurface.mCullingImage[10 * kSize + 20] = TerrainSurface::kCullingMark;
    struct Case
    {
        float x, y;
        bool seen;
    };
    // Column = trunc(x / 32 + 0.5); the corners add 3.
    const Case cases[] = {
        {20 * 32.0f, 10 * 32.0f, true},  {17 * 32.0f, 7 * 32.0f, true},
        {17 * 32.0f, 10 * 32.0f, true},  {20 * 32.0f + 20.0f, 10 * 32.0f, false},
        {16 * 32.0f, 10 * 32.0f, false}, {18 * 32.0f, 10 * 32.0f, false},
        {-1e30f, 10 * 32.0f, false},     {1e30f, 1e30f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mSurface.IsSquareInCullingImage(c.x, c.y), c.seen) << c.x << "," << c.y;
}

TEST_F(TerrainSurfaceTest, RectangleInView)
{
    const Vector3 eye(2048.0f, 1000.0f, 300.0f);
    // A level view from 300 up reaches tan(30) x 400 = 231 below the eye at 400 ahead, which is
    // short of height 0. A rectangle at height 200 is only 100 below the eye and falls within it.
    // The second rectangle is behind the camera.
    Look(eye, LookingNorth(eye));
    EXPECT_TRUE(mSurface.IsRectangleInView({2000.0f, 1400.0f}, {2100.0f, 1500.0f}));
    EXPECT_FALSE(mSurface.IsRectangleInView({2000.0f, 500.0f}, {2100.0f, 600.0f}));

    const Vector3 above(2048.0f, 2048.0f, 500.0f);
    Look(above, LookingDown(above));
    EXPECT_TRUE(mSurface.IsRectangleInView({2000.0f, 2000.0f}, {2100.0f, 2100.0f}));
}

// A camera 40 above the ground, 20 degrees down: ground ahead is seen
// whether or not the rectangle at height 200 would be; ground behind it and
// far to its side is not.
TEST_F(TerrainSurfaceTest, GroundUnderARectangleIsSeenByALowCameraLookingDown)
{
    struct Case
    {
        const char* name;
        Vector2 min, max;
        bool seen;
    };
    // The view spans 50 degrees down to 10 degrees up, so its steepest ray meets the ground 40 /
    // tan(50) = 34 ahead. The rectangle under the camera ends 10 ahead, short of that, and still
    // has to count as seen: near the eye the answer leans towards drawing.
    const Case cases[] = {
        {"30 ahead", {2030.0f, 1020.0f}, {2070.0f, 1060.0f}, true},
        {"120 ahead", {2030.0f, 1100.0f}, {2070.0f, 1140.0f}, true},
        {"under the camera", {2040.0f, 990.0f}, {2060.0f, 1010.0f}, true},
        {"behind", {2030.0f, 900.0f}, {2070.0f, 940.0f}, false},
        {"far to the side", {2500.0f, 1020.0f}, {2540.0f, 1060.0f}, false},
    };
    const Vector3 eye(2048.0f, 1000.0f, 40.0f);
    // 20 degrees in radians. Ahead and up are built from the same angle so that they stay at right
    // angles; the view takes the reverse of ahead as its back axis.
    const float down = 0.34906584f;
    const Vector3 ahead(0.0f, std::cos(down), -std::sin(down));
    const Vector3 up(0.0f, std::sin(down), std::cos(down));
    Look(eye, ViewFrom({1.0f, 0.0f, 0.0f}, up, -ahead, eye));
    for (const Case& c : cases)
        EXPECT_EQ(mSurface.IsRectangleInView(c.min, c.max), c.seen) << c.name;
}

TEST_F(TerrainSurfaceTest, SmallAspectChangeKeepsTheProjection)
{
    // Cleared by hand because the set-up has already given a projection. The aspect in force is
    // 1.0: a step of 0.05 is ignored, one of 0.25 is taken up and flags the view as changed.
    mSurface.mViewChanged = false;
    mSurface.SetProjection(60.0f, 1.05f, 1.0f, 1000.0f);
    EXPECT_FALSE(mSurface.mViewChanged);
    mSurface.SetProjection(60.0f, 1.25f, 1.0f, 1000.0f);
    EXPECT_TRUE(mSurface.mViewChanged);
}

TEST(TerrainLightingTest, VertexColours)
{
    std::array<uint8_t, 256> gamma{};
    std::iota(gamma.begin(), gamma.end(), uint8_t{0});
    TerrainSurface surface;
    const Vector3 up(0.0f, 0.0f, 1.0f);
    // Sun overhead: 300 + 180 saturates; facing away: ambient only.
    EXPECT_EQ(surface.LightColor(up, gamma.data()), 0xFFFFFFFFu);
    // With the sun behind the surface the directional part is cut off at 0 instead of being
    // subtracted, leaving the ambient 180 = 0xB4 in each channel.
    EXPECT_EQ(surface.LightColor({0.0f, 0.0f, -1.0f}, gamma.data()), 0xFFB4B4B4u);

    // An azimuth of 90 lays the sun along +x: a normal pointing east now gets the full light, and
    // one pointing up gets none.
    surface.SetSunAzimuth(90.0f);
    EXPECT_EQ(surface.LightColor({1.0f, 0.0f, 0.0f}, gamma.data()), 0xFFFFFFFFu);
    EXPECT_EQ(surface.LightColor(up, gamma.data()), 0xFFB4B4B4u);

    // Channels are lit separately and go through the table.
    surface.SetSunAzimuth(0.0f);
    surface.SetAmbient(10.0f, 20.0f, 30.0f);
    surface.SetDirectional(100.0f, 0.0f, 500.0f);
    // Red is 10 + 100 = 110, which the table turns into 7. Green is 20 + 0 = 0x14. Blue is 30 +
    // 500, cut to 255 before the lookup, as the table has 256 entries. Packed as alpha, red,
    // green, blue this is FF 07 14 FF.
    gamma[110] = 7;
    EXPECT_EQ(surface.LightColor(up, gamma.data()), 0xFF0714FFu);
}

TEST(TerrainLightingTest, StoredTransitionCodeMatchesTheCellCode)
{
    // Bytes 02 03 03 02 in file order: type 1 at the west corners, 2 at the east.
    const int32_t stored = 0x02030302;
    EXPECT_EQ(TerrainSurface::TransitionKey(stored), TerrainSurface::CellCode(1, 2, 2, 1));
    EXPECT_EQ(TerrainSurface::TransitionKey(stored), 0x01020201u);
    // Only the low nibbles count.
    EXPECT_EQ(TerrainSurface::TransitionKey(0x72F3A312), 0x01020201u);
}

// Fixture for materials and drawing. The ground is flat at 10 unless a test replaces mHeight or
// mType, and a cell's material is told by its index: 4 x type + variant.
class TerrainMaterialTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::iota(mGamma.begin(), mGamma.end(), uint8_t{0});
        mSurface.mGammaTable = mGamma.data();
        // The callbacks capture the fixture and look up mHeight and mType at each call, so a test
        // can assign new functions later without setting the surface up again.
        mSurface.mGround.height = [this](float x, float y) { return mHeight(x, y); };
        mSurface.mGround.normal = [](float, float) { return Vector3(0.0f, 0.0f, 1.0f); };
        mSurface.mGround.groundType = [this](float x, float y) { return mType(x, y); };
        mSurface.SetCullingOrigin(0.0f, 0.0f);
        mSurface.BuildCullingImage();
    }

    // Hands over the twelve materials in order, and with them the surface works out its grid and
    // cell materials. Height, type, water level and transitions therefore have to be set before
    // this call.
    void Light()
    {
        std::vector<Material*> table;
        for (Material& m : mMaterials)
            table.push_back(&m);
        mSurface.SetGroundMaterialTable(table);
    }

    Material* Cell(int32_t column, int32_t row) const
    {
        // Cells are stored row by row from the south-west, so column follows x and row follows y.
        return mSurface.mCellMaterials[static_cast<size_t>(row) * kSize + static_cast<size_t>(column)];
    }

    // Index into mMaterials, or -1 for none / another material.
    int32_t Index(const Material* m) const
    {
        for (size_t i = 0; i < mMaterials.size(); ++i)
            if (&mMaterials[i] == m)
                return static_cast<int32_t>(i);
        return -1;
    }

    std::array<uint8_t, 256> mGamma{};
    // Ground types 0 .. 2, four materials each.
    std::array<Material, 12> mMaterials;
    Material mTransition;
    std::function<float(float, float)> mHeight = [](float, float) { return 10.0f; };
    // Type 1 west of x = 2048, 2 from there on.
    std::function<int32_t(float, float)> mType = [](float x, float) { return x < 2048.0f ? 1 : 2; };
    // Declared last, so it is destroyed first, while the materials and functions it refers to
    // still exist.
    TerrainSurface mSurface;
};

TEST_F(TerrainMaterialTest, GridIsLitAtItsWorldPoints)
{
    mHeight = [](float x, float y) { return x / 100.0f + y; };
    mSurface.SetCullingOrigin(1024.0f, 2048.0f);
    mSurface.mGround.waterLevel = -1.0f;
    mSurface.BuildCullingImage();
    // Grid row 3, column 5, so x = 1024 + 160 = 1184 and y = 2048 + 96 = 2144. The grid has one
    // more vertex than cells along each side, so its row stride is kGridSize, not kSize.
    const Vertex& corner = mSurface.mVertexGrid[3 * TerrainSurface::kGridSize + 5];
    EXPECT_EQ(corner.x, 1024.0f + 5 * 32.0f);
    EXPECT_EQ(corner.y, 2048.0f + 3 * 32.0f);
    EXPECT_FLOAT_EQ(corner.z, corner.x / 100.0f + corner.y);
    EXPECT_EQ(corner.color.mValue, 0xFFFFFFFFu);
    EXPECT_EQ(corner.specular.mValue, 0xFFFFFFFFu);
}

TEST_F(TerrainMaterialTest, TransitionsAndVariants)
{
    EXPECT_TRUE(mSurface.AddTransition(0x02030302, &mTransition));
    // A second entry for the same corner pattern is refused and the first one stays, as the cells
    // of column 63 show below.
    EXPECT_FALSE(mSurface.AddTransition(0x02030302, &mMaterials[0]));
    Light();
    // Column 63 spans x 2016 .. 2048: type 1 west, 2 east.
    for (int32_t row : {0, 64, 127})
        EXPECT_EQ(Cell(63, row), &mTransition);
    std::set<int32_t> west;
    std::set<int32_t> east;
    for (int32_t row = 0; row < kSize; ++row) {
        west.insert(Index(Cell(10, row)));
        east.insert(Index(Cell(100, row)));
    }
    // Over 128 rows each of the four variants of the type must turn up, and nothing from another
    // type: 4 x 1 + 0..3 in the west, 4 x 2 + 0..3 in the east.
    EXPECT_EQ(west, (std::set<int32_t>{4, 5, 6, 7}));
    EXPECT_EQ(east, (std::set<int32_t>{8, 9, 10, 11}));

    // The same pattern every time: the sequence is seeded. It is its own:
    // lighting again (as the view crosses quadrants) leaves the shared
    // sequence that the battle draws from where it was.
    const std::vector<Material*> first = mSurface.mCellMaterials;
    // Moves the shared sequence to a known place away from its start, so that lighting would be
    // caught both if it drew from it and if it seeded it again.
    gSimpleRandom.Seed(77);
    gSimpleRandom.RandomNext();
    const uint32_t shared = SimpleRandom::SharedState();
    mSurface.ComputeLighting();
    EXPECT_EQ(mSurface.mCellMaterials, first);
    EXPECT_EQ(SimpleRandom::SharedState(), shared);

    mSurface.mRandomVariation = false;
    mSurface.ComputeLighting();
    // Without variation the first of a type's four materials is taken, index 4 x type.
    EXPECT_EQ(Cell(10, 5), &mMaterials[4]);
    EXPECT_EQ(Cell(100, 5), &mMaterials[8]);
}

TEST_F(TerrainMaterialTest, CellWithoutTransitionTakesItsCentreType)
{
    mSurface.mRandomVariation = false;
    Light();
    // Column 63 has mixed corners but no transition to match. Its centre at x = 2032 is type 1;
    // the centre of column 64, at 2064, is type 2.
    EXPECT_EQ(Cell(63, 3), &mMaterials[4]);
    EXPECT_EQ(Cell(64, 3), &mMaterials[8]);
}

TEST_F(TerrainMaterialTest, EqualLowBitsCountAsUniform)
{
    mSurface.mRandomVariation = false;
    // Only the grid line x = 2048 has type 17, whose low four bits are 1, so both cells beside it
    // have corners that agree in those bits while their centres are plainly type 1. Such cells
    // skip the transitions altogether.
    mType = [](float x, float) { return x == 2048.0f ? 17 : 1; };
    // A transition that would match were the high bits read.
    mSurface.AddTransition(0x02020202, &mTransition);
    Light();
    EXPECT_EQ(Cell(63, 3), &mMaterials[4]);
    EXPECT_EQ(Cell(64, 3), &mMaterials[4]);
}

TEST_F(TerrainMaterialTest, UnknownGroundTypesGetNoMaterial)
{
    // 255 (no type), beyond the three materials, negative.
    mType = [](float x, float) { return x < 1000.0f ? 255 : x < 2000.0f ? 3 : x < 3000.0f ? -1 : 0; };
    Light();
    // Column 10 is at x = 320 (type 255), 40 at 1280 (type 3), 70 at 2240 (type -1) and 110 at
    // 3520 (type 0, materials 0 to 3).
    EXPECT_EQ(Cell(10, 10), nullptr);
    EXPECT_EQ(Cell(40, 10), nullptr);
    EXPECT_EQ(Cell(70, 10), nullptr);
    EXPECT_GE(Index(Cell(110, 10)), 0);
    EXPECT_LT(Index(Cell(110, 10)), 4);
}

TEST_F(TerrainMaterialTest, CellsUnderWaterAreLeftToIt)
{
    // Dry land only north-east of (3008, 3008).
    mHeight = [](float x, float y) { return x >= 3008.0f && y >= 3008.0f ? 10.0f : 0.0f; };
    mSurface.mGround.waterLevel = 5.0f;
    Light();
    // 3008 is 94 x 32. Cell 92 ends at 2976 and is wholly under water; cell 93 touches 3008 with
    // its north-east corner alone, and one dry corner is enough to keep a material.
    EXPECT_EQ(Cell(92, 92), nullptr);
    EXPECT_NE(Cell(93, 93), nullptr);
    EXPECT_NE(Cell(100, 100), nullptr);
    EXPECT_EQ(Cell(10, 100), nullptr);
}

TEST_F(TerrainMaterialTest, NoGroundMaterialsNoCells)
{
    mSurface.ComputeLighting();
    EXPECT_EQ(std::count(mSurface.mCellMaterials.begin(), mSurface.mCellMaterials.end(), nullptr),
              kSize * kSize);
}

// Hilly ground with every kind of cell: transitions, variants, types with
// equal low bits, unknown types and cells under water. The grid and the
// materials must match what every vertex and every cell's own four corner
// queries give, for two origins in turn.
TEST_F(TerrainMaterialTest, LightingMatchesPerCellQueries)
{
    mHeight = [](float x, float y) { return 40.0f + 30.0f * std::sin(x * 0.004f) * std::cos(y * 0.003f); };
    mSurface.mGround.normal = [](float x, float y) {
        // The slopes of mHeight with the sign changed: 30 x 0.004 = 0.12 along x and 30 x 0.003 =
        // 0.09 along y. The result is scaled to unit length for the lighting.
        const Vector3 n(-0.12f * std::cos(x * 0.004f) * std::cos(y * 0.003f),
                        0.09f * std::sin(x * 0.004f) * std::sin(y * 0.003f), 1.0f);
        return n * (1.0f / n.Length());
    };
    mType = [](float x, float y) {
        const int32_t band = static_cast<int32_t>(x / 200.0f + y / 310.0f) % 7;
        static constexpr int32_t kTypes[7] = {0, 1, 2, 17, 255, 3, 1};
        return kTypes[band];
    };
    mSurface.mGround.waterLevel = 25.0f;
    mSurface.SetSunAzimuth(35.0f);
    mSurface.SetSunEquatorial(120.0f);
    // Transitions for type 0 west of type 1, and for type 1 west of type 0. The bands meet in both
    // ways, since the last entry of kTypes is 1 and is followed by the 0 of the next round.
    mSurface.AddTransition(0x01020201, &mTransition);
    mSurface.AddTransition(0x02010102, &mMaterials[3]);
    Light();

    for (const Vector2& origin : {Vector2(1024.0f, 2048.0f), Vector2(0.0f, 0.0f)}) {
        SCOPED_TRACE(origin.x);
        mSurface.SetCullingOrigin(origin.x, origin.y);
        mSurface.BuildCullingImage();
        const int32_t grid = TerrainSurface::kGridSize;
        int32_t vertexDifferences = 0;
        for (int32_t r = 0; r < grid; ++r)
            for (int32_t c = 0; c < grid; ++c) {
                const float x = origin.x + 32.0f * static_cast<float>(c);
                const float y = origin.y + 32.0f * static_cast<float>(r);
                const Vertex& v = mSurface.mVertexGrid[static_cast<size_t>(r * grid + c)];
                // Exact comparison is meant: the grid has to come from the same world points and
                // the same light function, not from values carried over from a neighbour or the
                // previous origin.
                const uint32_t color = mSurface.LightColor(mSurface.mGround.normal(x, y), mGamma.data());
                vertexDifferences += v.x != x || v.y != y || v.z != mHeight(x, y) || v.color.mValue != color ? 1 : 0;
            }
        EXPECT_EQ(vertexDifferences, 0);

        // Starts the shared sequence where the surface's own one starts, and does so for each
        // origin because lighting begins its pattern afresh each time.
        gSimpleRandom.Seed(31415);
        int32_t cellDifferences = 0;
        std::set<Material*> used;
        // Columns on the outside, rows on the inside: variants are drawn in this order, so
        // swapping the loops would give cells other numbers from the sequence.
        for (int32_t j = 0; j < kSize; ++j)
            for (int32_t i = 0; i < kSize; ++i) {
                const Vertex& sw = mSurface.mVertexGrid[static_cast<size_t>(i * grid + j)];
                const Vertex& ne = mSurface.mVertexGrid[static_cast<size_t>((i + 1) * grid + j + 1)];
                const int32_t t[4] = {mType(sw.x, sw.y), mType(ne.x, sw.y), mType(ne.x, ne.y), mType(sw.x, ne.y)};
                // Corners go round from south-west through south-east and north-east to
                // north-west. A uniform cell gets code 0, and codes that are not positive as
                // signed numbers are not looked up.
                uint32_t code = TerrainSurface::CellCode(t[0], t[1], t[2], t[3]);
                if ((t[0] & 15) == (t[1] & 15) && (t[0] & 15) == (t[2] & 15) && (t[0] & 15) == (t[3] & 15))
                    code = 0;
                Material* expected = nullptr;
                const auto found =
                    static_cast<int32_t>(code) > 0 ? mSurface.mTransitions.find(code) : mSurface.mTransitions.end();
                if (found != mSurface.mTransitions.end()) {
                    expected = found->second;
                } else {
                    const int32_t centre = mType(0.5f * (sw.x + ne.x), 0.5f * (sw.y + ne.y));
                    // Drawn before the type is checked, and also for cells that turn out to be
                    // under water. Skipping a draw for those would shift the variant of the cells
                    // that follow.
                    const int32_t variant = RandomUniformInt(0, 3);
                    if (centre >= 0 && centre < 3)
                        expected = &mMaterials[static_cast<size_t>(4 * centre + variant)];
                }
                // Water comes last and overrides even a transition, but only when all four corners
                // are below the level.
                const float heights[4] = {sw.z, mHeight(ne.x, sw.y), ne.z, mHeight(sw.x, ne.y)};
                if (std::all_of(std::begin(heights), std::end(heights), [](float z) { return z < 25.0f; }))
                    expected = nullptr;
                cellDifferences += Cell(j, i) != expected ? 1 : 0;
                used.insert(expected);
            }
        EXPECT_EQ(cellDifferences, 0);
        // The fixture reaches transitions, variants and empty cells.
        EXPECT_TRUE(used.count(&mTransition) == 1 && used.count(nullptr) == 1);
        EXPECT_GT(used.size(), 8u);
    }
}

// Quads caught by RecordQuad. The hook passes only a vertex pointer and a count, so they are
// gathered here, and a test clears the list before it draws.
std::vector<std::array<Vertex, 4>> gDrawnQuads;

// Copies the four vertices, as the pointer is only relied on during the call. A fan of another
// size fails the test.
void RecordQuad(void* vertices, int count)
{
    ASSERT_EQ(count, 4);
    const Vertex* v = static_cast<const Vertex*>(vertices);
    gDrawnQuads.push_back({v[0], v[1], v[2], v[3]});
}

TEST_F(TerrainMaterialTest, DrawSendsEveryMarkedCellWithAMaterialAsOneFan)
{
    mHeight = [](float x, float y) { return x < 2048.0f && y < 2048.0f ? 0.0f : 10.0f; };
    mSurface.mGround.waterLevel = 5.0f;
    mSurface.SetProjection(60.0f, gRenderer.mAspectRatio, 1.0f, 1000.0f);
    Light();
    const Vector3 eye(2048.0f, 2048.0f, 500.0f);
    mSurface.SetView(eye, LookingDown(eye));

    int32_t expected = 0;
    for (size_t cell = 0; cell < mSurface.mCullingImage.size(); ++cell)
        expected += mSurface.mCullingImage[cell] != 0 && mSurface.mCellMaterials[cell] != nullptr ? 1 : 0;
    ASSERT_GT(expected, 100);

    gDrawnQuads.clear();
    // The renderer's count runs on across draws, so only the difference says what this one added.
    const int32_t trianglesBefore = gRenderer.mTrianglesDrawn;
    gRenderer.mBeforeLitDraw = RecordQuad;
    const int32_t triangles = mSurface.Draw(TerrainSurface::DrawSettings{});
    // The hook is taken off before the checks, so that an ASSERT that returns early does not leave
    // it in place for later tests.
    gRenderer.mBeforeLitDraw = nullptr;

    EXPECT_EQ(triangles, 2 * expected);
    EXPECT_EQ(gRenderer.mTrianglesDrawn - trianglesBefore, 2 * expected);
    ASSERT_EQ(static_cast<int32_t>(gDrawnQuads.size()), expected);
    float lastY = -1.0f;
    for (const auto& quad : gDrawnQuads) {
        // North-west, north-east, south-east, south-west.
        EXPECT_EQ(quad[0].x, quad[3].x);
        EXPECT_EQ(quad[0].y, quad[3].y + 32.0f);
        EXPECT_EQ(quad[1].x, quad[0].x + 32.0f);
        EXPECT_EQ(quad[2].y, quad[3].y);
        EXPECT_EQ(quad[0].u, 0.0f);
        EXPECT_EQ(quad[1].u, 1.0f);
        EXPECT_EQ(quad[2].v, 1.0f);
        EXPECT_EQ(quad[3].v, 1.0f);
        // No cell wholly under the water (south-west quarter).
        EXPECT_FALSE(quad[1].x < 2048.0f && quad[0].y < 2048.0f);
        // Rows from the south.
        EXPECT_GE(quad[3].y, lastY);
        lastY = quad[3].y;
    }
}

// A device that keeps the index lists of the line strips drawn on it.
class LineStripRecorder final : public StubDevice
{
public:
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE, LPVOID, DWORD count, WORD* indices,
                                 DWORD indexCount, DWORD) override
    {
        // Copies the indices, which belong to the caller. Other primitives are accepted and
        // ignored, and count is the number of vertices, not of indices.
        if (type == D3DPT_LINESTRIP && count == 4)
            strips.emplace_back(indices, indices + indexCount);
        return D3D_OK;
    }
    std::vector<std::vector<uint16_t>> strips;
};

// The console's "Grid": every cell that would be a filled fan becomes two
// line strips along its edges and diagonal; switched off, fans again.
TEST_F(TerrainMaterialTest, GridDrawsEachCellAsTwoLineStrips)
{
    mSurface.SetProjection(60.0f, gRenderer.mAspectRatio, 1.0f, 1000.0f);
    Light();
    const Vector3 eye(2048.0f, 2048.0f, 500.0f);
    mSurface.SetView(eye, LookingDown(eye));
    int32_t cells = 0;
    for (size_t cell = 0; cell < mSurface.mCullingImage.size(); ++cell)
        cells += mSurface.mCullingImage[cell] != 0 && mSurface.mCellMaterials[cell] != nullptr ? 1 : 0;
    ASSERT_GT(cells, 100);

    LineStripRecorder device;
    // The recorder lives on the stack, so the saved device has to be back in the renderer before
    // this test ends. Software rasterizing is off so that the strips reach the device.
    IDirect3DDevice2* savedDevice = gRenderer.mDevice;
    const bool savedSoftware = gRenderer.mSoftwareRasterizer;
    gRenderer.mDevice = &device;
    gRenderer.mSoftwareRasterizer = false;
    gRenderer.mBeforeLitDraw = RecordQuad;
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid);
        gDrawnQuads.clear();
        device.strips.clear();
        mSurface.mWireframe = grid;
        mSurface.Draw(TerrainSurface::DrawSettings{});
        if (grid) {
            EXPECT_TRUE(gDrawnQuads.empty());
            ASSERT_EQ(static_cast<int32_t>(device.strips.size()), 2 * cells);
            for (size_t i = 0; i < device.strips.size(); i += 2) {
                // Each strip closes one triangle of the cell by returning to vertex 0; the
                // diagonal from 0 to 2 is in both.
                EXPECT_EQ(device.strips[i], (std::vector<uint16_t>{0, 1, 2, 0}));
                EXPECT_EQ(device.strips[i + 1], (std::vector<uint16_t>{0, 2, 3, 0}));
            }
        } else {
            EXPECT_EQ(static_cast<int32_t>(gDrawnQuads.size()), cells);
            EXPECT_TRUE(device.strips.empty());
        }
    }
    gRenderer.mBeforeLitDraw = nullptr;
    gRenderer.mDevice = savedDevice;
    gRenderer.mSoftwareRasterizer = savedSoftware;
}

TEST_F(TerrainMaterialTest, SoftwareAt640DrawsNearestFirst)
{
    Light();
    mSurface.SetProjection(60.0f, gRenderer.mAspectRatio, 1.0f, 1000.0f);
    const Vector3 eye(1500.0f, 2500.0f, 300.0f);
    mSurface.SetView(eye, LookingDown(eye));
    TerrainSurface::DrawSettings settings;
    settings.software = true;
    settings.displayWidth = 640;
    const std::vector<int32_t> cells = mSurface.CellsToDraw(settings);
    ASSERT_GT(cells.size(), 100u);
    int32_t last = 0;
    for (int32_t cell : cells) {
        // A cell number is row x kSize + column, so remainder and quotient give its south-west
        // corner, the point from which distance is measured here.
        const float x = 32.0f * static_cast<float>(cell % kSize) - eye.x;
        const float y = 32.0f * static_cast<float>(cell / kSize) - eye.y;
        const float z = 10.0f - eye.z;
        // Whole units, give or take the rounding of the length.
        const int32_t distance = static_cast<int32_t>(std::sqrt(x * x + y * y + z * z));
        EXPECT_GE(distance + 1, last);
        last = distance;
    }
    settings.displayWidth = 800;
    const std::vector<int32_t> rows = mSurface.CellsToDraw(settings);
    // At another width the cells come in rising cell number, that is row by row from the south.
    // The set must have the same size: the mode changes the order, not which cells are marked.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    EXPECT_EQ(rows.size(), cells.size());
}

TEST(TerrainDebugTest, SlotsRunOutAfterAThousand)
{
    TerrainSurface surface;
    for (int32_t i = 0; i < TerrainSurface::kMaxDebugPolylines; ++i)
        ASSERT_EQ(surface.NextDebugPolylineSlot(), i);
    // Slots are handed out in order from 0, and a full list answers -1 without wrapping; clearing
    // starts again at 0.
    EXPECT_EQ(surface.NextDebugPolylineSlot(), -1);
    surface.ClearDebugPolylines();
    EXPECT_EQ(surface.NextDebugPolylineSlot(), 0);
}

// The software path at 640: a ridge across the view hides the flat ground
// behind it up to where the ground rises back over the ridge's top.
class TerrainHorizonTest : public TerrainMaterialTest
{
  protected:
    static constexpr float kEyeX = 1000.0f;
    static constexpr float kEyeHeight = 60.0f;

    // Can be called again within a test: it replaces the ground, lights it and sets projection and
    // view anew. The height is captured by value because the function is used after this call has
    // returned.
    void SetUpView(float ridgeHeight)
    {
        // Ridge from x = 1312 to 1408 (three cells), flat ground elsewhere.
        mHeight = [ridgeHeight](float x, float) { return x >= 1312.0f && x <= 1408.0f ? ridgeHeight : 0.0f; };
        mSurface.mGround.waterLevel = -10.0f;
        Light();
        // A renderer projection reaching past the ground looked at.
        const float far = gRenderer.mFarClip;
        gRenderer.mFarClip = 2000.0f;
        // An aspect that no real one is near, so that SetProjection does not take the call for a
        // small change and keep the old projection along with its old far distance.
        mSurface.mAspect = -1.0f;
        mSurface.SetProjection(60.0f, gRenderer.mAspectRatio, 1.0f, 1200.0f);
        gRenderer.mFarClip = far;
        mSurface.mScreenClipper.SetBox(0.0f, 640.0f, 0.0f, 480.0f, 0.0f, 1.0f);
        // Looking east, level.
        const Vector3 eye(kEyeX, 2048.0f, kEyeHeight);
        mSurface.SetView(eye, ViewFrom({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}, eye));
    }

    static TerrainSurface::DrawSettings Software(int32_t width)
    {
        TerrainSurface::DrawSettings settings;
        settings.software = true;
        settings.displayWidth = width;
        return settings;
    }
};

TEST_F(TerrainHorizonTest, RidgeHidesTheGroundBehindIt)
{
    struct Case
    {
        float ridgeHeight;
        float x;
        bool drawn;
    };
    // Cells on the view's centre line (row 64); the eye is at x = 1000,
    // height 60.
    const Case cases[] = {
        // Flat ground: every cell rises above the nearer ones.
        {0.0f, 1100.0f, true},
        {0.0f, 1500.0f, true},
        {0.0f, 1900.0f, true},
        // A ridge above the eye hides everything behind it.
        {200.0f, 1100.0f, true},
        {200.0f, 1216.0f, true},
        // Its face towards the eye shows, its top (above the eye) does not.
        {200.0f, 1290.0f, true},
        {200.0f, 1344.0f, false},
        {200.0f, 1500.0f, false},
        {200.0f, 1900.0f, false},
        // A ridge of 20 below the eye: its shadow ends about x = 1600.
        {20.0f, 1100.0f, true},
        {20.0f, 1344.0f, true},
        {20.0f, 1472.0f, false},
        {20.0f, 1536.0f, false},
        {20.0f, 1800.0f, true},
        {20.0f, 1900.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ridge " << c.ridgeHeight << ", x " << c.x);
        SetUpView(c.ridgeHeight);
        const int32_t cell = 64 * kSize + static_cast<int32_t>(c.x / 32.0f);
        const std::vector<int32_t> marked = mSurface.CellsToDraw(Software(640));
        // The cell must be in the list before the horizon is applied; otherwise its absence
        // afterwards could come from culling instead.
        ASSERT_NE(std::find(marked.begin(), marked.end(), cell), marked.end());
        const std::vector<int32_t> visible = mSurface.VisibleCells(Software(640));
        EXPECT_EQ(std::find(visible.begin(), visible.end(), cell) != visible.end(), c.drawn);
    }
}

TEST_F(TerrainHorizonTest, OnlyTheSoftwarePathAt640TestsTheHorizon)
{
    SetUpView(200.0f);
    const size_t visible = mSurface.VisibleCells(Software(640)).size();
    // Some cells must really be lost to the ridge, or the equalities below would hold without
    // showing anything.
    EXPECT_LT(visible, mSurface.CellsToDraw(Software(640)).size());
    for (const TerrainSurface::DrawSettings& settings : {Software(800), TerrainSurface::DrawSettings{}})
        EXPECT_EQ(mSurface.VisibleCells(settings), mSurface.CellsToDraw(settings));

    // Draw sends only the cells left visible.
    gDrawnQuads.clear();
    gRenderer.mBeforeLitDraw = RecordQuad;
    const int32_t triangles = mSurface.Draw(Software(640));
    gRenderer.mBeforeLitDraw = nullptr;
    EXPECT_EQ(gDrawnQuads.size(), visible);
    EXPECT_EQ(triangles, 2 * static_cast<int32_t>(visible));
}

TEST(TerrainHorizonCellTest, CellsAgainstTheHorizon)
{
    TerrainSurface surface;
    surface.mScreenClipper.SetBox(0.0f, 640.0f, 0.0f, 480.0f, 0.0f, 1.0f);
    // Outlines in clip coordinates (x, y, z, w) from device x and y.
    auto quad = [](float x0, float x1, float y0, float y1, float w) {
        // Multiplying by w here is undone by the later division, so the arguments are device
        // coordinates from -1 to 1 whatever w is. Depth 0.5 stays inside the clip box's 0 to 1.
        return std::array<ViewClipper::Point, 4>{ViewClipper::Point{x0 * w, y1 * w, 0.5f * w, w},
                                                 ViewClipper::Point{x1 * w, y1 * w, 0.5f * w, w},
                                                 ViewClipper::Point{x1 * w, y0 * w, 0.5f * w, w},
                                                 ViewClipper::Point{x0 * w, y0 * w, 0.5f * w, w}};
    };
    // Asking also raises the horizon when the cell shows, so the order of the calls below matters.
    // The corners are copied, which leaves the caller's outline as it was for a second try.
    auto hidden = [&surface](const std::array<ViewClipper::Point, 4>& points) {
        ViewClipper::Point corners[4] = {points[0], points[1], points[2], points[3]};
        return surface.IsCellHidden(corners);
    };
    surface.ResetHorizon();
    // Screen rows 336 .. 360 from the top: 120 .. 144 up from the bottom,
    // columns 288 .. 352.
    const auto middle = quad(-0.1f, 0.1f, -0.5f, -0.4f, 1.0f);
    EXPECT_FALSE(hidden(middle));
    // Height up the screen is (y + 1) / 2 x 480, so -0.4 gives 144. Column 200 is left of the
    // cell's 288 to 352 and keeps its reset value.
    EXPECT_NEAR(surface.mHorizon[320], 144.0f, 0.01f);
    EXPECT_EQ(surface.mHorizon[200], TerrainSurface::kHorizonReset);
    // The same cell again, and one lower down, raise nothing.
    EXPECT_TRUE(hidden(middle));
    EXPECT_TRUE(hidden(quad(-0.05f, 0.05f, -0.7f, -0.6f, 2.0f)));
    // Higher up it shows.
    EXPECT_FALSE(hidden(quad(-0.05f, 0.05f, -0.4f, -0.3f, 2.0f)));
    // Behind the eye (w < 0) or off the screen: nothing is left.
    EXPECT_TRUE(hidden(quad(-0.1f, 0.1f, -0.5f, -0.4f, -1.0f)));
    EXPECT_TRUE(hidden(quad(1.5f, 1.7f, 0.0f, 0.1f, 1.0f)));
    // Under a horizon over the whole screen a cell is hidden unless it
    // reaches a screen side.
    surface.mHorizon.fill(1000.0f);
    EXPECT_TRUE(hidden(quad(-0.5f, 0.5f, 0.0f, 0.9f, 1.0f)));
    // Spans columns 608 to 672, so it is cut at the right side of the screen at 640, and that
    // makes it count as visible; the next one is cut at the left side.
    EXPECT_FALSE(hidden(quad(0.9f, 1.2f, 0.0f, 0.1f, 1.0f)));
    EXPECT_FALSE(hidden(quad(-1.3f, -0.9f, 0.0f, 0.1f, 1.0f)));
}

} // namespace
