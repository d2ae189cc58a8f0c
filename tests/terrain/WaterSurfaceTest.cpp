/*
 * Checks the animated water: how grids or plain quads are built for the three tile sizes, how
 * noise moves and shades them, and how switching the option rebuilds them. TerrainWater owns one
 * surface per size and passes materials, texture step and scroll on when it creates them, so those
 * have to be set first. Each surface keeps a mesh and a set of lit vertices, and the tests read
 * both to see that an update reaches the two alike.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/renderer/LitTriangleListPart.h"
#include "common/renderer/Material.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Vertex.h"
#include "fixtures/LogCapture.h"
#include "terrain/PerlinNoise.h"
#include "terrain/WaterSurface.h"

namespace {

// Owns the materials and offers the raw pointers the water takes, in the same order. It has to
// outlive the surfaces built from them.
struct Materials
{
    explicit Materials(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            owned.push_back(std::make_unique<Material>());
            pointers.push_back(owned.back().get());
        }
    }
    std::vector<std::unique_ptr<Material>> owned;
    std::vector<Material*> pointers;
};

Vertex& Lit(WaterSurface& surface, int i)
{
    // A mesh position has a list of lit vertices; the first one stands for it here, so the list
    // must not be empty.
    return *surface.mPart->mPositionVertices[static_cast<size_t>(i)].front();
}

} // namespace

// Grids with the option on, one oversized quad per tile with it off.
TEST(WaterSurfaceTest, Surfaces)
{
    Materials materials(2);
    const struct
    {
        const char* mName;
        bool mWaterOn;
        int32_t mKind, mColumns;
        float mSide, mStep;
    } cases[] = {
        {"128 grid", true, 0, 9, 128, 0.25f},  {"64 grid", true, 1, 5, 64, 0.25f},
        {"32 grid", true, 2, 3, 32, 0.25f},    {"128 quad", false, 0, 2, 132, 1.0f},
        {"64 quad", false, 1, 2, 68, 0.5f},    {"32 quad", false, 2, 2, 36, 0.25f},
    };
    for (const auto& c : cases)
    {
        TerrainWater water;
        water.mMaterials = {materials.pointers[0], materials.pointers[1], nullptr};
        water.mMaterialCount = 2;
        water.SetWaterTextureParameters(0.25f, 0.1f, 0.2f);
        water.CreateWaterSurfaces(c.mWaterOn);
        WaterSurface* s = water.GetSurface(c.mKind);
        ASSERT_NE(s, nullptr) << c.mName;
        EXPECT_EQ(s->mColumns, c.mColumns) << c.mName;
        EXPECT_EQ(s->mRows, c.mColumns) << c.mName;
        // The far corner of the square grid, whose position gives the full side length.
        const int last = c.mColumns * c.mColumns - 1;
        EXPECT_EQ(s->mMesh->GetVertexPosition(last), Vector3(c.mSide, c.mSide, 0)) << c.mName;
        EXPECT_FLOAT_EQ(s->mMesh->GetVertexRecord(1).u, c.mStep) << c.mName;
        EXPECT_EQ(s->mScrollV, 0.2f) << c.mName;
        // Two triangles per cell: nine columns make 8 * 8 cells and 128 faces.
        EXPECT_EQ(s->mMesh->mFaces.mCount, 2 * (c.mColumns - 1) * (c.mColumns - 1)) << c.mName;
        EXPECT_EQ(s->mMesh->GetFace(0).mMaterialIndex, 0) << c.mName;
    }
    TerrainWater water;
    // No surface exists before the first creation, and index 3 lies past the three sizes; both
    // answer null.
    EXPECT_EQ(water.GetSurface(0), nullptr);
    water.CreateWaterSurfaces(true);
    EXPECT_EQ(water.GetSurface(3), nullptr);
}

// The quad's faces: (1, 0, 2) and (3, 1, 2), the shared diagonal from the
// south-east to the north-west corner.
TEST(WaterSurfaceTest, Faces)
{
    WaterSurface s;
    ASSERT_TRUE(s.Build(2, 2, 10, 10, 0, nullptr, 0, 0));
    const Face& a = s.mMesh->GetFace(0);
    const Face& b = s.mMesh->GetFace(1);
    // Both faces run clockwise seen from above, so they face the same way. Changing the order of
    // one would turn it over.
    EXPECT_EQ((std::vector<int>{a.GetVertexIndex(0), a.GetVertexIndex(1), a.GetVertexIndex(2)}),
              (std::vector<int>{1, 0, 2}));
    EXPECT_EQ((std::vector<int>{b.GetVertexIndex(0), b.GetVertexIndex(1), b.GetVertexIndex(2)}),
              (std::vector<int>{3, 1, 2}));
    // A single column encloses no cell, so Build refuses it.
    EXPECT_FALSE(s.Build(1, 5, 10, 10, 0, nullptr, 0, 0));
}

TEST(WaterSurfaceTest, AtMostThreeMaterials)
{
    Materials materials(4);
    CapturedLog log;
    WaterSurface s;
    // A fourth material is reported and left out, but the build still succeeds with the first
    // three.
    ASSERT_TRUE(s.Build(3, 3, 16, 16, 4, materials.pointers.data(), 0, 0));
    EXPECT_TRUE(log.Contains("hey! i can only handle 3 water materials..."));
    EXPECT_EQ(s.mMaterialCount, 3);
    EXPECT_EQ(s.mMaterials[2], materials.pointers[2]);
}

TEST(WaterSurfaceTest, NoiseIsZeroAtLatticePoints)
{
    // At whole coordinates the offset from the nearest lattice corner is zero and the other
    // corners have no weight, so the sum is exactly 0. Negative and large coordinates must behave
    // the same.
    const float points[][3] = {{0, 0, 0}, {3, 5, 7}, {-2, 1, 4}, {255, 256, 1000}};
    for (const auto& p : points)
        EXPECT_EQ(PerlinNoise3(p[0], p[1], p[2]), 0.0f) << p[0] << " " << p[1] << " " << p[2];
    EXPECT_NE(PerlinNoise3(0.3f, 0.6f, 0.2f), 0.0f);
    // Reseeding gives the same field again.
    PerlinInit(7);
    const float first = PerlinNoise3(1.3f, 2.6f, 0.2f);
    PerlinInit(7);
    EXPECT_EQ(PerlinNoise3(1.3f, 2.6f, 0.2f), first);
}

// On hardware the interior moves within -1 .. 1, the border stays at 0, and
// a vertex's shade comes from its height over the range 63 .. 255.
TEST(WaterSurfaceTest, HardwareAnimation)
{
    // An identity gamma table, so that the colours read at the end are the plain shades.
    for (int i = 0; i < 256; ++i)
        gRenderer.mGammaTable[i] = static_cast<uint8_t>(i);
    WaterSurface s;
    ASSERT_TRUE(s.Build(9, 9, 16, 16, 0, nullptr, 0, 0));
    s.SetShadeRange(63, 255);
    // Marks two corners with the extreme heights. The animation must not write to the border, so
    // they should still be there after 20 frames and give the ends of the shade range.
    s.mMesh->GetVertexPosition(0).z = 1.0f;  // border vertices keep their height
    s.mMesh->GetVertexPosition(8).z = -1.0f;
    for (int frame = 0; frame < 20; ++frame)
    {
        s.Update(0.37f, true);
        for (int i = 0; i < 81; ++i)
        {
            const int c = i % 9, r = i / 9;
            const float z = s.mMesh->GetVertexPosition(i).z;
            EXPECT_EQ(Lit(s, i).z, z) << i;
            if (c == 0 || c == 8 || r == 0 || r == 8)
            {
                EXPECT_EQ(z, i == 0 ? 1.0f : i == 8 ? -1.0f : 0.0f) << i;
            }
            else
            {
                EXPECT_GE(z, -1.0f) << i;
                EXPECT_LE(z, 1.0f) << i;
            }
        }
    }
    EXPECT_EQ(Lit(s, 0).GetColorValue().Red(), 255);
    EXPECT_EQ(Lit(s, 8).GetColorValue().Red(), 63);
    // This border vertex stays at height 0, the middle of -1 to 1, so its shade is 63 + 192 / 2 =
    // 159.
    EXPECT_EQ(Lit(s, 1).GetColorValue().Red(), 159);
    EXPECT_EQ(Lit(s, 1).GetColorValue().Alpha(), 255);
}

// The software rasteriser only scrolls the texture.
TEST(WaterSurfaceTest, SoftwareScrollsOnly)
{
    WaterSurface s;
    ASSERT_TRUE(s.Build(3, 3, 16, 16, 0, nullptr, 1, 2));
    s.SetScroll(0.5f, -0.25f);
    s.Update(2.0f, false);
    EXPECT_FLOAT_EQ(s.mTime, 2.0f);
    EXPECT_EQ(s.mMesh->GetVertexPosition(4).z, 0.0f);
    // Start offset 1, plus 0.5 for lying one column in, plus a scroll of 0.5 over 2 units of time.
    // For v the scroll is -0.25 * 2 = -0.5.
    EXPECT_FLOAT_EQ(Lit(s, 4).u, 1 + 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(Lit(s, 4).v, 2 + 0.5f - 0.5f);
}

// The first call records the option; a change rebuilds on the next frame.
TEST(WaterSurfaceTest, OptionSwitchRebuilds)
{
    TerrainWater water;
    water.CreateWaterSurfaces(true);
    water.GetSurface(0)->mTime = 5.0f; // a rebuild starts the time again
    // The surfaces were created with the option on, yet this first call with it off only stores
    // the value. The marker of 5 therefore survives it and the identical second call.
    water.UpdateWaterOption(0.1f, false);
    water.UpdateWaterOption(0.1f, false);
    EXPECT_EQ(water.GetSurface(0)->mTime, 5.0f);
    water.UpdateWaterOption(0.1f, true);
    // The time is 0 although 0.1 was passed in: the option call keeps the step, and UpdateWater
    // applies it later.
    EXPECT_EQ(water.GetSurface(0)->mTime, 0.0f);
    EXPECT_EQ(water.GetSurface(0)->mColumns, 9);
    water.UpdateWaterOption(0.25f, false);
    EXPECT_EQ(water.GetSurface(0)->mColumns, 2);
    water.UpdateWater();
    EXPECT_EQ(water.GetSurface(1)->mShadeMin, 63);
    // The step of 0.25 came from the last option call. Reading the second surface shows that
    // UpdateWater does not stop at the first.
    EXPECT_FLOAT_EQ(water.GetSurface(1)->mTime, 0.25f);
}
