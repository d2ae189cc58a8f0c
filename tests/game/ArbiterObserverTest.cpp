// The arbiter's camera at mission load: limits from the terrain, heights,
// start, a local id, and following the local force's first platoon.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "game/Arbiter.h"
#include "game/FakeUnits.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/RulesEngine.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainAtlas.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"

namespace {

using gametest::FakeUnit;

// The position in the MakeForces list is the force's slot and the value its team, so slots 1 and 2
// are on different teams and slot 1 is the local one.
class ArbiterObserverTest : public ::testing::Test
{
protected:
    ArbiterObserverTest()
    {
        mWorld.MakeForces({4, 1, 2});
        mWorld.Rules().mLocalForce = 1;
    }

    // The message carries just the id, so the platoon is registered first and the id can already
    // be looked up when the force handles it.
    FakeUnit& AddPlatoon(uint32_t id, int force, float heading)
    {
        auto* platoon = new FakeUnit;
        platoon->mId = id;
        platoon->mForce = force;
        platoon->mHeading = heading;
        mWorld.Objects().RegisterObject(platoon);
        MessageArg arg(id);
        mWorld.Rules().GetForce(force)->HandleMessage(kMsgAddPlatoon, &arg, nullptr);
        return *platoon;
    }

    gametest::World mWorld;
};

} // namespace

TEST_F(ArbiterObserverTest, CameraFollowsTheLocalForcesFirstPlatoon)
{
    // The other force's platoon goes in first, so picking the first platoon of any force would
    // give 200. The two local ones differ in heading, so the offset shows which was used.
    AddPlatoon(200, 2, 0.0f);
    AddPlatoon(101, 1, 0.5f);
    AddPlatoon(102, 1, 1.5f);

    Observer* camera = mWorld.Arb().CreateObserver();

    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(mWorld.Objects().FindObject(camera->mId), camera);
    EXPECT_TRUE(IsLocalObjectId(camera->mId));
    EXPECT_EQ(camera->mPosition, Vector3(1000.0f, 1000.0f, 50.0f));
    EXPECT_EQ(camera->mMinHeight, 5.0f);
    EXPECT_EQ(camera->mMaxHeight, 200.0f);
    EXPECT_EQ(camera->mForce, 1);
    EXPECT_STREQ(camera->mGameName, "Observer");
    EXPECT_TRUE(camera->mFollowing);
    EXPECT_EQ(camera->mFollowUnitId, 101u);
    EXPECT_EQ(camera->mFollowTimer, 0.0f);
    // The offset lies 75 behind the platoon along its heading: for 0.5 radians about (-65.8,
    // -36.0), and 30 up.
    EXPECT_NEAR(camera->mFollowOffset.x, -75.0f * std::cos(0.5f), 1e-4f);
    EXPECT_NEAR(camera->mFollowOffset.y, -75.0f * std::sin(0.5f), 1e-4f);
    EXPECT_EQ(camera->mFollowOffset.z, 30.0f);
}

TEST_F(ArbiterObserverTest, WithoutAPlatoonTheCameraFliesFree)
{
    AddPlatoon(200, 2, 0.0f);
    Observer* camera = mWorld.Arb().CreateObserver();
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->mFollowing);
    // With no platoon to follow, the offset is the one for heading 0.
    EXPECT_EQ(camera->mFollowOffset, Vector3(-75.0f, 0.0f, 30.0f));
}

TEST_F(ArbiterObserverTest, LimitsAreTheTerrainsFocusBounds)
{
    fixtures::QuadrantWriter writer(3, 3);
    writer.tiles.assign(9, {});
    TempFolder folder;
    writer.Write(folder.Path() / "map.tgf");
    Terrain terrain;
    ASSERT_EQ(terrain.Load(folder.Win("map.tgf").c_str(), nullptr, 0, 0), 0);
    mWorld.mApp.mTerrain = &terrain;

    Observer* camera = mWorld.Arb().CreateObserver();
    // The terrain is a local that dies before the fixture's world, so the pointer is cleared at
    // once, ahead of the assertion that could return early.
    mWorld.mApp.mTerrain = nullptr;

    ASSERT_NE(camera, nullptr);
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    // The expected limits are asked of the atlas itself, so the test holds whatever margin it
    // applies.
    terrain.GetAtlas()->GetFocusBounds(minX, minY, maxX, maxY);
    EXPECT_EQ(camera->mMapMin, Vector2(minX, minY));
    EXPECT_EQ(camera->mMapMax, Vector2(maxX, maxY));
}
