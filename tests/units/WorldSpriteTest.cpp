// Billboards: atlas animation, cell coordinates, corners, the facing matrix
// and the missing-material path. Drawing is checked in EffectsDrawTest.
#include <gtest/gtest.h>

#include <cmath>

#include "common/renderer/Renderer.h"
#include "fixtures/LogCapture.h"
#include "units/GroundSprite.h"
#include "units/WorldSprite.h"

namespace {

constexpr float kSpriteEps = 1e-5f;

} // namespace

TEST(WorldSpriteTest, AtlasCellFollowsTheClock)
{
    struct Case
    {
        const char* name;
        bool loop;
        float time;
        int32_t frame;
    };
    // 3 x 3 cells over 1.0 s: 9 frames a second.
    const Case cases[] = {
        {"start", false, 0.0f, 0},
        {"second cell", false, 0.12f, 1},
        {"cell 7 just before 0.889", false, 0.888f, 7},
        {"cell 8 from 0.889", false, 0.889f, 8},
        {"held after the end", false, 1.0f, 8},
        {"held long after", false, 7.5f, 8},
        {"looping back to 0 at 1.0", true, 1.0f, 0},
        {"looping cell 2 in the second round", true, 1.25f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldSprite sprite;
        sprite.SetAnimation(1.0f, 3, 3, c.loop);
        EXPECT_EQ(sprite.mFrameCount, 9);
        EXPECT_FLOAT_EQ(sprite.mFramesPerSecond, 9.0f);
        sprite.Advance(c.time);
        EXPECT_EQ(sprite.mFrame, c.frame);
    }
}

TEST(WorldSpriteTest, CellAtRefusesTimesOutsideAOnceOnlyAnimation)
{
    WorldSprite once;
    once.SetAnimation(1.0f, 3, 3, false);
    EXPECT_EQ(once.CellAt(0.5f), 4);
    EXPECT_EQ(once.CellAt(1.2f), -1);
    EXPECT_EQ(once.CellAt(-0.05f), 0); // int() truncates towards zero
    EXPECT_EQ(once.CellAt(-0.2f), -1);
    EXPECT_EQ(once.CellAt(std::nanf("")), -1);
    WorldSprite looping;
    looping.SetAnimation(1.0f, 3, 3, true);
    EXPECT_EQ(looping.CellAt(1e12f), 0);
    EXPECT_EQ(looping.CellAt(-0.5f), 5); // -4 wraps to 5
}

TEST(WorldSpriteTest, CellCoordinatesCoverOneAtlasCell)
{
    WorldSprite sprite;
    sprite.SetAnimation(1.0f, 4, 2, false);
    sprite.ApplyCell(6); // column 2, row 1
    const Vertex* v = sprite.GetVertices();
    EXPECT_FLOAT_EQ(v[0].u, 0.75f);
    EXPECT_FLOAT_EQ(v[0].v, 1.0f);
    EXPECT_FLOAT_EQ(v[1].u, 0.5f);
    EXPECT_FLOAT_EQ(v[1].v, 1.0f);
    EXPECT_FLOAT_EQ(v[2].u, 0.75f);
    EXPECT_FLOAT_EQ(v[2].v, 0.5f);
    EXPECT_FLOAT_EQ(v[3].u, 0.5f);
    EXPECT_FLOAT_EQ(v[3].v, 0.5f);
}

TEST(WorldSpriteTest, ZeroCellsAreKeptAsOne)
{
    WorldSprite sprite;
    sprite.SetAnimation(1.0f, 0, -3, false);
    EXPECT_EQ(sprite.mFrameCount, 1);
    sprite.Advance(0.5f);
    sprite.ApplyCell(sprite.mFrame);
    EXPECT_FLOAT_EQ(sprite.GetVertices()[0].u, 1.0f);
}

TEST(WorldSpriteTest, QuadLiesInItsXZPlane)
{
    WorldSprite sprite;
    sprite.SetSize(Vector3(20.0f, 10.0f, 24.0f));
    const Vertex* v = sprite.GetVertices();
    const float expected[4][3] = {{10, 0, -5}, {-10, 0, -5}, {10, 0, 5}, {-10, 0, 5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].z, expected[i][2]) << i;
        EXPECT_EQ(v[i].color.Alpha(), 255);
    }
}

TEST(WorldSpriteTest, BillboardTurnsTheQuadAcrossTheFacing)
{
    struct Case
    {
        const char* name;
        Vector3 facing;
        uint8_t mode;
    };
    const Case cases[] = {
        {"along x, upright", Vector3(1, 0, 0), 0},
        {"along y, upright", Vector3(0, 1, 0), 0},
        {"diagonal, upright", Vector3(-3, 4, 0), 0},
        {"looking down, spherical", Vector3(1, 0, -1), 1},
        {"straight up, spherical", Vector3(0, 0, 1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldSprite sprite;
        sprite.mMode = c.mode;
        const Vector3 at(5.0f, 6.0f, 7.0f);
        const Transform m = sprite.BillboardMatrix(c.facing, at, 0.0f);
        Vector3 f = c.facing;
        f.Normalize();
        // The quad's plane holds its X and Z axes: both lie across the facing.
        const Vector3 x = m.RotateVector(Vector3::kXAxis);
        EXPECT_NEAR(x.Dot(f), 0.0f, kSpriteEps);
        if (c.mode == 1) {
            EXPECT_NEAR(m.RotateVector(Vector3::kZAxis).Dot(f), 0.0f, kSpriteEps);
        } else {
            EXPECT_NEAR(m.RotateVector(Vector3::kZAxis).z, 1.0f, kSpriteEps); // stays upright
        }
        EXPECT_EQ(m.mT, at);
    }
}

TEST(WorldSpriteTest, MissingMaterialIsReportedAndLeavesTheSpriteEmpty)
{
    // No material library: no material (a missing image with a running
    // device is in EffectsDrawTest).
    MaterialLibrary* library = gRenderer.mMaterialLibrary;
    gRenderer.mMaterialLibrary = nullptr;
    CapturedLog log;
    WorldSprite sprite;
    EXPECT_FALSE(sprite.Initialize("nothere.tga", Vector3(1, 1, 1), false, 0, 0));
    EXPECT_EQ(sprite.GetMaterial(), nullptr);
    EXPECT_TRUE(log.Contains("WorldSprite::Initialize. Material: nothere.tga was not found!"));
    // Drawing without a material does nothing (and needs no renderer).
    sprite.Draw(Vector3(1, 0, 0), Vector3(0, 0, 0));
    GroundSprite decal;
    EXPECT_FALSE(decal.Initialize("nothere.tga", 25.0f, 25.0f, false, 0));
    EXPECT_FALSE(decal.BuildFan(Vector3(0, 0, 0), Quat(), 1.0f, 1.0f));
    gRenderer.mMaterialLibrary = library;
}
