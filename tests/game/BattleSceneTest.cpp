// A headless battle: two forces of platoons, the single-player router, a
// camera and a control panel that record what they are asked, and the
// application's battle frame driving the arbiter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fixtures/FakeCamera.h"
#include "game/FakeUnits.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "screens/ControlPanel.h"

namespace {

using gametest::FakeUnit;

class RecordingPanel : public ControlPanel
{
public:
    void RefreshSelection() override { ++mRefreshes; }
    int mRefreshes = 0;
};

// Forces 1 (local) and 2 with four platoons each, each with one live
// vehicle. Frames are 0.25 s long.
class BattleSceneTest : public ::testing::Test
{
protected:
    static constexpr float kFrame = 0.25f;

    BattleSceneTest()
    {
        mWorld.Arb().SetSessionMode(kSessionSinglePlayer, false);
        mWorld.MakeForces({4, 1, 2});
        mWorld.mApp.mObserver = &mCamera;
        mWorld.mApp.mControlPanel = &mPanel;
        mWorld.mApp.mState = kStateBattle;
        for (int force = 1; force <= 2; ++force) {
            for (int slot = 0; slot < 4; ++slot) {
                auto* platoon = new FakeUnit;
                platoon->mId = static_cast<uint32_t>(force * 100 + slot);
                platoon->mForce = force;
                platoon->mActive = true;
                mVehicles.Fill(*platoon, 1);
                mWorld.Objects().RegisterObject(platoon);
            }
            mWorld.Rules().GetForce(force)->BuildPlatoonList();
        }
    }
    ~BattleSceneTest() override
    {
        mWorld.mApp.mObserver = nullptr;
        mWorld.mApp.mControlPanel = nullptr;
    }

    // The id of a force's platoon slot.
    uint32_t Id(int force, int slot) { return F(force).GetPlatoon(slot)->mId; }
    int EndCalls() const
    {
        const auto& calls = mWorld.mApp.mCalls;
        return static_cast<int>(std::count(calls.begin(), calls.end(), std::string("EndSinglePlayerGame")));
    }
    Force& F(int slot) { return *mWorld.Rules().GetForce(slot); }

    gametest::World mWorld;
    gametest::VehiclePool mVehicles;
    fixtures::FakeCamera mCamera;
    RecordingPanel mPanel;
};

TEST_F(BattleSceneTest, AWinnerDecidesTheMissionAndTheGameEndsOnceAfterTheCountdown)
{
    gametest::RecordingApp& app = mWorld.mApp;
    ASSERT_EQ(F(1).mSelectedPlatoon, Id(1, 0));
    EXPECT_TRUE(app.UpdateBattle(kFrame));
    EXPECT_FALSE(mWorld.Rules().mMissionDecided);

    mWorld.Arb().DeclareVictory(2);
    EXPECT_EQ(F(2).mResult, Force::kWon);
    EXPECT_EQ(F(1).mResult, Force::kUndecided);
    EXPECT_TRUE(app.UpdateBattle(kFrame));
    EXPECT_EQ(F(1).mResult, Force::kLost);
    EXPECT_TRUE(mWorld.Rules().mMissionDecided);
    EXPECT_EQ(app.mEndDelay, 0.0f);

    // The countdown starts with the next frame and runs 4.5 s of game time.
    EXPECT_TRUE(app.UpdateBattle(kFrame));
    EXPECT_EQ(app.mEndDelay, 4.5f);
    float elapsed = 0.0f;
    while (elapsed + kFrame < 4.5f) {
        EXPECT_TRUE(app.UpdateBattle(kFrame));
        elapsed += kFrame;
    }
    EXPECT_EQ(EndCalls(), 0);
    EXPECT_FALSE(app.UpdateBattle(kFrame));
    EXPECT_EQ(EndCalls(), 1);
    for (int frame = 0; frame < 20; ++frame)
        app.UpdateBattle(kFrame);
    EXPECT_EQ(EndCalls(), 1);
    // A decided result stays.
    mWorld.Arb().DeclareVictory(1);
    EXPECT_EQ(F(1).mResult, Force::kLost);
}

TEST_F(BattleSceneTest, TheCameraMovesOnFiveSecondsAfterTheSelectedPlatoonDies)
{
    gametest::RecordingApp& app = mWorld.mApp;
    Unit* first = F(1).GetPlatoon(0);
    ASSERT_NE(first, nullptr);
    first->mVehicles[0]->mDamageState = PhysicalObject::kDestroyed;
    // One frame starts the 5 s, twenty more use them up.
    for (int frame = 0; frame < 20; ++frame)
        EXPECT_TRUE(app.UpdateBattle(kFrame));
    EXPECT_EQ(F(1).mSelectedPlatoon, Id(1, 0));
    EXPECT_TRUE(mCamera.mFocused.empty());
    EXPECT_TRUE(app.UpdateBattle(kFrame));
    EXPECT_EQ(F(1).mSelectedPlatoon, Id(1, 1));
    EXPECT_EQ(mWorld.Arb().mSelectedPlatoon, F(1).GetPlatoon(1));
    EXPECT_EQ(mCamera.mFocused, std::vector<uint32_t>({Id(1, 1)}));
    EXPECT_TRUE(mCamera.mFollowing);
    EXPECT_EQ(mCamera.mFollowUnitId, Id(1, 1));
    EXPECT_EQ(mPanel.mRefreshes, 1);

    // With every local platoon gone the camera follows an enemy platoon and
    // the local selection is cleared.
    for (int slot = 1; slot < 4; ++slot)
        F(1).GetPlatoon(slot)->mVehicles[0]->mDamageState = PhysicalObject::kDestroyed;
    for (int frame = 0; frame < 21; ++frame)
        app.UpdateBattle(kFrame);
    EXPECT_EQ(F(1).mSelectedPlatoon, kNoObjectId);
    EXPECT_EQ(mCamera.mFollowUnitId, Id(2, 0));
    EXPECT_EQ(mWorld.Arb().mSelectedPlatoon, F(2).GetPlatoon(0));
    EXPECT_EQ(mPanel.mRefreshes, 2);
}

} // namespace
