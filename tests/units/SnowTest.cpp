// Snow: flakes kept ahead of the camera, their recycling rules, the fade and
// the respawn after the camera is put down somewhere else.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "units/EffectRandom.h"
#include "units/Snow.h"
#include "world/PhysicalTestWorld.h"

namespace {

// Runs snow objects in a test world where the eye, the view direction and the terrain are set by
// hand, then checks where flakes lie and how old they are. The first Update fills the flake array;
// later ones age flakes, let them fall and place afresh those that are too old, under the ground
// or out of view. Tests reach into that array and swap the terrain's height and visibility hooks
// to force one rule at a time. Placement draws on a shared random generator, seeded before each
// test.
class SnowTest : public ::testing::Test
{
protected:
    SnowTest()
    {
        SeedEffectRandom(11);
        mWorld.mCamera.mPosition = Vector3(1000, 1000, 50);
        mWorld.mCamera.mForward = Vector3(1, 0, 0);
        mWorld.mTerrain.mGroundHeight = -1000.0f;
    }

    // The default is the name RespawnAllSnow picks out; pass another to get snow that a respawn
    // leaves alone.
    Snow& AddSnow(const char* gameName = "Snow")
    {
        Snow& snow = mWorld.Add<Snow>(Vector3(0, 0, 0));
        snow.mGameName = gameName;
        return snow;
    }

    physicaltest::PhysicalWorld mWorld;
};

} // namespace

TEST_F(SnowTest, FirstUpdateScattersFlakesAheadOfTheCamera)
{
    Snow& snow = AddSnow();
    EXPECT_FALSE(snow.IsRunning());
    snow.Draw(VisibleObject::kPassEffects); // nothing yet, and no crash
    snow.Update(0.1f);
    ASSERT_TRUE(snow.IsRunning());
    ASSERT_EQ(snow.mFlakeCount, 250);
    // The object itself sits 50 ahead of the eye, while the flakes centre on 100 ahead.
    EXPECT_EQ(snow.mPosition, Vector3(1050, 1000, 50));
    for (int i = 0; i < snow.mFlakeCount; ++i) {
        const SnowFlake& f = snow.mFlakes[i];
        EXPECT_GE(f.x, 1000.0f) << i;
        EXPECT_LT(f.x, 1200.0f) << i;
        EXPECT_GE(f.y, 900.0f) << i;
        EXPECT_LT(f.y, 1100.0f) << i;
        // Placed within +-40 of the eye's height, then fell 8 x 0.1.
        EXPECT_GE(f.z, 10.0f - 0.8f - 1e-3f) << i;
        EXPECT_LT(f.z, 90.0f - 0.8f + 1e-3f) << i;
        // The first Update fills the array and then ages it, so a new flake already carries the
        // full step.
        EXPECT_NEAR(f.mAge, 0.1f, 1e-6f) << i;
    }
}

TEST_F(SnowTest, FlakesAreRecycledByAgeGroundAndView)
{
    struct Case
    {
        const char* name;
        float ageBefore;
        bool underGround;
        bool outOfView;
        bool recycled;
    };
    // Halves and quarters are exact in binary, so 2.5 + 0.5 is exactly 3.0 and the ages can be
    // compared with EXPECT_EQ.
    const float dt = 0.5f;
    const Case cases[] = {
        {"young flake falls on", 1.0f, false, false, false},
        {"age exactly 3.0 survives one more tick", 2.5f, false, false, false},
        {"age past 3.0 is placed anew", 2.75f, false, false, true},
        {"below the ground", 1.0f, true, false, true},
        {"out of the view's cells", 1.0f, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Snow& snow = AddSnow();
        // A zero step creates the flakes without ageing or dropping them, so flake 0 exists to be
        // overwritten.
        snow.Update(0.0f);
        SnowFlake& flake = snow.mFlakes[0];
        // Far outside the scatter range of x 1000 to 1200, so a changed x proves the flake was
        // placed anew.
        const Vector3 marked(5, 5, 500);
        flake.x = marked.x;
        flake.y = marked.y;
        flake.z = marked.z;
        flake.mAge = c.ageBefore;
        // The ground rises to 600 at the marked column alone; a replacement lands elsewhere, over
        // ground at -1000.
        mWorld.mTerrain.mHeight = [&](float x, float y) {
            return c.underGround && x == marked.x && y == marked.y ? 600.0f : -1000.0f;
        };
        mWorld.mTerrain.mVisible = [&](const Vector3& p) { return !(c.outOfView && p.x == marked.x); };
        snow.Update(dt);
        if (c.recycled) {
            EXPECT_NE(flake.x, marked.x);
            // Recycling comes after ageing, so the new flake stays at zero although the tick
            // lasted 0.5.
            EXPECT_EQ(flake.mAge, 0.0f);
            EXPECT_GE(flake.x, 1000.0f);
        } else {
            EXPECT_EQ(flake.x, marked.x);
            EXPECT_EQ(flake.mAge, c.ageBefore + dt);
        }
        // A flake just placed falls in the same tick too.
        if (c.recycled)
            EXPECT_LT(flake.z, 50.0f + 40.0f - 8.0f * dt + 1e-3f);
        else
            EXPECT_EQ(flake.z, marked.z - 8.0f * dt);
        // Both hooks capture this iteration's locals by reference and must be gone before those go
        // out of scope.
        mWorld.mTerrain.mHeight = nullptr;
        mWorld.mTerrain.mVisible = nullptr;
    }
}

TEST_F(SnowTest, TurningTheCameraAwayBringsEveryFlakeInFrontAgain)
{
    Snow& snow = AddSnow();
    snow.Update(0.1f);
    // The camera turns round; only points west of it are in view now.
    mWorld.mCamera.mForward = Vector3(-1, 0, 0);
    mWorld.mTerrain.mVisible = [](const Vector3& p) { return p.x < 1000.0f; };
    snow.Update(0.1f);
    for (int i = 0; i < snow.mFlakeCount; ++i) {
        EXPECT_LT(snow.mFlakes[i].x, 1000.0f) << i;
        EXPECT_EQ(snow.mFlakes[i].mAge, 0.0f) << i;
    }
    EXPECT_EQ(snow.mPosition, Vector3(950, 1000, 50));
}

TEST_F(SnowTest, RespawnAllSnowMatchesTheGameNameExactly)
{
    Snow& snow = AddSnow("Snow");
    Snow& other = AddSnow("snow");
    // One second of age tells flakes left alone (1.0) from flakes placed anew (0).
    snow.Update(1.0f);
    other.Update(1.0f);
    mWorld.mCamera.mPosition = Vector3(5000, 5000, 50);
    RespawnAllSnow();
    for (int i = 0; i < snow.mFlakeCount; ++i) {
        EXPECT_GE(snow.mFlakes[i].x, 5000.0f);
        EXPECT_EQ(snow.mFlakes[i].mAge, 0.0f);
        EXPECT_LT(other.mFlakes[i].x, 1300.0f);
        EXPECT_EQ(other.mFlakes[i].mAge, 1.0f);
    }
}

TEST_F(SnowTest, CloneStartsEmpty)
{
    Snow& snow = AddSnow();
    snow.Update(0.1f);
    std::unique_ptr<GameObject> copy(snow.Clone());
    auto* clone = dynamic_cast<Snow*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->IsRunning());
    EXPECT_EQ(clone->mFlakeCount, 0);
    EXPECT_NE(clone->mFlags & kFlagSpecialFX, 0u);
}

TEST_F(SnowTest, FlakesFadeInAndOut)
{
    struct Case
    {
        float age;
        int32_t alpha;
    };
    // Alpha climbs for 1.2 s, holds until 1.8 and falls to zero at 3.0: age 0.6 gives 255 * 0.6 /
    // 1.2 = 127.5, hence the tolerance of 1.
    const Case cases[] = {{0.0f, 0},    {0.6f, 127},  {1.2f, 255}, {1.5f, 255}, {1.8f, 255},
                          {2.4f, 127}, {3.0f, 0},    {3.2f, 0},   {-1.0f, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(Snow::FlakeAlpha(c.age), c.alpha, 1) << c.age;
}

TEST_F(SnowTest, FixedSeedRepeatsTheFlakes)
{
    auto run = [this] {
        SeedEffectRandom(99);
        Snow& snow = AddSnow();
        // Four seconds outlast the 3 s flake life, so the comparison covers recycled flakes as
        // well as the first scatter.
        for (int i = 0; i < 40; ++i)
            snow.Update(0.1f);
        std::vector<float> values;
        for (int i = 0; i < snow.mFlakeCount; ++i)
            values.insert(values.end(), {snow.mFlakes[i].x, snow.mFlakes[i].y, snow.mFlakes[i].z});
        return values;
    };
    EXPECT_EQ(run(), run());
}

TEST_F(SnowTest, PuttingTheCameraDownScattersTheSnowAroundTheNewView)
{
    Snow& snow = AddSnow();
    snow.Update(1.0f);
    mWorld.mCamera.PlaceAt(Vector3(300, 200, 80), Quat(Vector3::kZAxis, 1.5707964f));
    const Vector3 eye = mWorld.mCamera.mPosition;
    // The bounds below assume a view along +y, which the quarter turn about z must have produced.
    ASSERT_NEAR(mWorld.mCamera.mForward.y, 1.0f, 1e-5f);
    for (int i = 0; i < snow.mFlakeCount; ++i) {
        // 100 ahead along +y, spread +-100 across.
        EXPECT_GE(snow.mFlakes[i].y, eye.y - 1e-3f) << i;
        EXPECT_NEAR(snow.mFlakes[i].x, eye.x, 100.0f) << i;
        EXPECT_EQ(snow.mFlakes[i].mAge, 0.0f) << i;
    }
}
