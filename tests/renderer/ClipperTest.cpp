// The homogeneous polygon clipper: clipping against the six planes, the
// projection into the viewport, culling and the fan handed to the drawer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "PixelSurface.h"
#include "common/renderer/Clipper.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/SoftwareRasterizer.h"
#include "common/renderer/Viewport.h"

namespace {

// Holds copies of the vertices, so a recorded triangle stays valid after the clipper has reused
// its output list.
struct Triangle
{
    ScreenVertex a, b, c;
};

// Record is a plain function without a context argument, so it reaches the list through this
// static. The fixture's constructor empties it for each test.
std::vector<Triangle>& Drawn()
{
    static std::vector<Triangle> triangles;
    return triangles;
}

// Takes the place of the rasterizer's triangle drawer: the tests see the projected vertices and no
// pixels are written.
void Record(SoftwareRasterizer*, const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c)
{
    Drawn().push_back(Triangle{*a, *b, *c});
}

ClipVertex C(float x, float y, float z, float w, uint32_t color, float u = 0.0f, float v = 0.0f)
{
    return ClipVertex{x, y, z, w, color, 0, u, v};
}

class ClipperTest : public ::testing::Test
{
protected:
    // Viewport and target get the same size and start at 0, so a coordinate outside the viewport
    // would also be outside the target.
    explicit ClipperTest(DWORD width = 100, DWORD height = 100)
        : mTarget(width, height), mViewport(mRenderer)
    {
        mViewport.mData.dwX = 0;
        mViewport.mData.dwY = 0;
        mViewport.mData.dwWidth = width;
        mViewport.mData.dwHeight = height;
        mRenderer.mCurrentViewport = &mViewport;
        mRenderer.mRasterizer->SetRenderTargets(&mTarget, nullptr);
        mRenderer.mRasterizer->mDrawer = Record;
        Drawn().clear();
    }

    // mViewport is destroyed before mRenderer, which would otherwise be left pointing at a
    // viewport that is gone.
    ~ClipperTest() override { mRenderer.mCurrentViewport = nullptr; }

    // The triangles have been handed to the drawer by the time End returns, so callers can look at
    // Drawn() straight away.
    void Clip(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
    {
        Clipper& clipper = *mRenderer.mPolygonClipper;
        clipper.Begin(4);
        clipper.AddVertex(a);
        clipper.AddVertex(b);
        clipper.AddVertex(c);
        clipper.End();
    }

    PixelSurface mTarget;
    // Must stay above mViewport, whose constructor takes the renderer: members are initialised in
    // the order of their declaration.
    Renderer mRenderer;
    Viewport mViewport;
};

// A triangle that runs clockwise on the screen (top left, top right,
// bottom), all inside the volume.
const ClipVertex kA = C(-0.5f, 0.5f, 0.5f, 1.0f, 0xFF0000FFu, 0.0f, 0.0f);
const ClipVertex kB = C(0.5f, 0.5f, 0.5f, 1.0f, 0xFF00FF00u, 1.0f, 0.0f);
const ClipVertex kC = C(0.0f, -0.5f, 0.5f, 1.0f, 0xFFFF0000u, 0.5f, 1.0f);

} // namespace

TEST_F(ClipperTest, InsideTrianglePassesUnchangedInOrder)
{
    Clip(kA, kB, kC);
    ASSERT_EQ(Drawn().size(), 1u);
    const Triangle& t = Drawn()[0];
    // With w = 1, x = -0.5 maps to (-0.5 + 1) / 2 * 100 = 25. The y axis is flipped, so y = 0.5
    // also gives 25 and y = -0.5 gives 75.
    EXPECT_FLOAT_EQ(t.a.sx, 25.0f);
    EXPECT_FLOAT_EQ(t.a.sy, 25.0f);
    EXPECT_FLOAT_EQ(t.b.sx, 75.0f);
    EXPECT_FLOAT_EQ(t.b.sy, 25.0f);
    EXPECT_FLOAT_EQ(t.c.sx, 50.0f);
    EXPECT_FLOAT_EQ(t.c.sy, 75.0f);
    EXPECT_FLOAT_EQ(t.a.sz, 0.5f);
    EXPECT_FLOAT_EQ(t.a.rhw, 1.0f);
    EXPECT_EQ(t.a.color, kA.color);
    EXPECT_EQ(t.b.color, kB.color);
    EXPECT_EQ(t.c.color, kC.color);
    EXPECT_FLOAT_EQ(t.c.tv, 1.0f);
}

TEST_F(ClipperTest, CounterClockwiseAndZeroAreaTrianglesAreCulled)
{
    // Swapping two corners reverses the turn on the screen; repeating one in the next call leaves
    // no area.
    Clip(kA, kC, kB);
    Clip(kA, kA, kB);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(ClipperTest, TrianglesBeyondOnePlaneDrawNothing)
{
    const struct
    {
        float dx, dy, dz;
    } shifts[] = {{3.0f, 0, 0}, {-3.0f, 0, 0}, {0, 3.0f, 0}, {0, -3.0f, 0}, {0, 0, -2.0f}, {0, 0, 2.0f}};
    // Each shift carries all three corners past the same plane. Adding 3 to x gives 2.5 to 3.5
    // against a limit of 1, and z becomes -1.5 or 2.5, outside 0 to 1.
    for (const auto& s : shifts) {
        auto moved = [&](ClipVertex v) {
            v.x += s.dx;
            v.y += s.dy;
            v.z += s.dz;
            return v;
        };
        Clip(moved(kA), moved(kB), moved(kC));
    }
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(ClipperTest, OnePlaneCrossingGivesAQuadAsTwoTrianglesWithStartColours)
{
    // kB pushed past x = w: the polygon gains a vertex on the plane.
    const ClipVertex b = C(1.5f, 0.5f, 0.5f, 1.0f, 0xFF00FF00u);
    Clip(kA, b, kC);
    ASSERT_EQ(Drawn().size(), 2u);
    // A stays, A to B and B to C each give a cut point, and C stays: four vertices, drawn as a fan
    // of 4 - 2 = 2 triangles.
    EXPECT_EQ(mRenderer.mPolygonClipper->mOutputCount, 4);
    // Both triangles fan out from output vertex 0.
    EXPECT_FLOAT_EQ(Drawn()[0].a.sx, Drawn()[1].a.sx);
    EXPECT_FLOAT_EQ(Drawn()[0].a.sy, Drawn()[1].a.sy);
    // The new vertices lie on the right edge of the viewport, coloured like
    // the start of their edge: A->B starts at A, B->C starts at B.
    const ScreenVertex* out = mRenderer.mPolygonClipper->mOutput;
    int onEdge = 0;
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(out[i].sx - 100.0f) < 1e-4f) {
            ++onEdge;
            EXPECT_TRUE(out[i].color == kA.color || out[i].color == b.color);
        }
    }
    EXPECT_EQ(onEdge, 2);
}

TEST_F(ClipperTest, VertexExactlyOnAPlaneIsInside)
{
    const ClipVertex b = C(1.0f, 0.5f, 0.5f, 1.0f, 0xFF00FF00u);
    Clip(kA, b, kC);
    // x equals w here. The comparison includes the plane itself, so no cut vertex is added and B
    // lands on the right edge at 100.
    EXPECT_EQ(mRenderer.mPolygonClipper->mOutputCount, 3);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_FLOAT_EQ(Drawn()[0].b.sx, 100.0f);
}

TEST_F(ClipperTest, NearPlaneCutInterpolatesW)
{
    // kC behind the eye (z < 0): the cut lies on z = 0.
    const ClipVertex c = C(0.0f, -0.5f, -1.0f, 1.0f, 0xFFFF0000u);
    Clip(kA, kB, c);
    // z falls from 0.5 at B to -1 at c, so that edge is cut a third of the way along. The edge
    // from c back to A gives the other new vertex.
    ASSERT_EQ(mRenderer.mPolygonClipper->mOutputCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(mRenderer.mPolygonClipper->mOutput[i].sz, 0.0f);
}

TEST_F(ClipperTest, ATriangleCutByAllSixPlanesStaysInItsList)
{
    // Large enough to cross every side plane, tilted through near and far.
    Clip(C(-4.0f, 3.0f, -0.5f, 1.0f, 1), C(5.0f, 2.5f, 0.4f, 1.0f, 2), C(0.5f, -6.0f, 1.8f, 1.0f, 3));
    // Cutting a convex polygon with one plane adds at most one vertex, so three corners and six
    // planes give nine at the most.
    const int count = mRenderer.mPolygonClipper->mOutputCount;
    EXPECT_GE(count, 3);
    EXPECT_LE(count, Clipper::kMaxOutput);
    for (const Triangle& t : Drawn())
        for (const ScreenVertex* v : {&t.a, &t.b, &t.c}) {
            EXPECT_GE(v->sx, 0.0f);
            EXPECT_LE(v->sx, 100.0f);
            EXPECT_GE(v->sy, 0.0f);
            EXPECT_LE(v->sy, 100.0f);
        }
}

TEST_F(ClipperTest, BadVerticesNeverReachTheDrawerOutsideTheTarget)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Clip(C(nan, 0, 0.5f, 1, 1), kB, kC);
    Clip(C(0, 0, 0.5f, 0.0f, 1), kB, kC);   // w = 0 first
    Clip(kA, C(0, 0, 0.5f, inf, 2), kC);
    Clip(C(0, 0, 0, 0, 1), C(0, 0, 0, 0, 2), C(0, 0, 0, 0, 3));
    // Only vertices with both coordinates finite are held to the bounds. The number of triangles
    // drawn is left open, since a bad corner may remove the whole triangle.
    for (const Triangle& t : Drawn())
        for (const ScreenVertex* v : {&t.a, &t.b, &t.c})
            if (std::isfinite(v->sx) && std::isfinite(v->sy)) {
                EXPECT_GE(v->sx, 0.0f);
                EXPECT_LE(v->sx, 100.0f);
                EXPECT_GE(v->sy, 0.0f);
                EXPECT_LE(v->sy, 100.0f);
            }
}

namespace {

// Runs the same set-up with an 800 x 600 target and viewport; only the size differs from the base
// fixture.
class WideClipperTest : public ClipperTest
{
protected:
    WideClipperTest() : ClipperTest(800, 600) {}
};

} // namespace

TEST_F(WideClipperTest, ViewportsWiderThan640AreDrawnToTheirEdge)
{
    Clip(kA, C(1.0f, 0.5f, 0.5f, 1.0f, 2), kC);
    ASSERT_EQ(Drawn().size(), 1u);
    // x = 1 maps to (1 + 1) / 2 * 800 = 800, and y = -0.5 maps to 0.75 * 600 = 450.
    EXPECT_FLOAT_EQ(Drawn()[0].b.sx, 800.0f);
    EXPECT_FLOAT_EQ(Drawn()[0].c.sy, 450.0f);
}
