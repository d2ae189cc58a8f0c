// Follow orders in the bundled gorge1 battle. With every platoon of each
// side sent to follow the other side's first platoon, ten battle minutes
// on the sample map (its river and gorge) search for paths far fewer times
// than they have ticks: a leader that stands, lost or alive, is not planned
// to again each tick. And a follow whose plan found no path, saved while it
// waits to try again, plays on after the load as the unsaved battle does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/JournalManager.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "game/WorldChecksum.h"
#include "orders/FollowOrder.h"
#include "orders/PlatoonOrderController.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TerrainSample.h"
#include "units/BundledBattle.h"
#include "units/Unit.h"
#include "world/WorldAccess.h"

namespace followsearchruntest {

using bundledtest::BundledBattle;

const missions::BundledMission& Gorge1()
{
    return missions::kBundledMissions[3];
}

Unit* PlatoonOf(BundledBattle& battle, int force, int slot)
{
    Force* side = battle.mWorld.Rules().GetForce(force);
    return side != nullptr ? side->GetPlatoon(slot) : nullptr;
}

bool Follow(BundledBattle& battle, Unit* follower, const Unit* leader)
{
    if (follower == nullptr || leader == nullptr)
        return false;
    MessageArg id(leader->mId);
    MessageArg none;
    battle.mWorld.Arb().SendToObject(follower, kMsgMoveFollow, &id, &none);
    return true;
}

FollowOrder* FrontFollow(Unit* platoon)
{
    if (platoon == nullptr || platoon->mOrderController == nullptr)
        return nullptr;
    return dynamic_cast<FollowOrder*>(platoon->mOrderController->Front());
}

class FollowSearchRunTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path())); }

    TempFolder mFolder{"brannoch-follow-"};
    CurrentFolderGuard mCurrent{mFolder.Path()};
};

TEST_F(FollowSearchRunTest, TenMinutesOfFollowersSearchFarFewerTimesThanTicks)
{
    constexpr int kTicks = 6000; // ten minutes
    BundledBattle battle(bundledtest::WriteBundled(mFolder, Gorge1()), new KitLibrary);
    ASSERT_TRUE(battle.mLoaded);
    ASSERT_TRUE(battle.UseMap(mFolder.Path(), sampledata::SampleQuadrantWriter()));
    battle.mWorld.mTerrain.PreparePathfinding();
    battle.Play(1);
    std::vector<Unit*> followers;
    for (int force : {1, 2})
        for (int slot = 0; slot < battle.mWorld.Rules().GetForce(force)->GetPlatoonCount(); ++slot) {
            followers.push_back(PlatoonOf(battle, force, slot));
            ASSERT_TRUE(Follow(battle, followers.back(), PlatoonOf(battle, 3 - force, 0)));
        }
    const PathFinder& finder = battle.mWorld.mTerrain.mPathFinder;
    const uint64_t before = finder.GetSearchCount();
    battle.Play(kTicks);
    const uint64_t searches = finder.GetSearchCount() - before;
    // A single follower planning every tick would search this often alone.
    EXPECT_LT(searches, static_cast<uint64_t>(kTicks));
    // Followers stand behind their leaders to the end: the battle had
    // something to search for.
    int following = 0;
    for (Unit* platoon : followers)
        following += FrontFollow(platoon) != nullptr && FrontFollow(platoon)->HasPathPoint() ? 1 : 0;
    EXPECT_GT(following, 0);
}

// Force 1's platoon B (slot 1) follows its platoon A, which drives east
// along the road and stops there; no path leads to the ground behind the
// place A stops at, so the follower's plans fail and it waits, trying
// again each pause. Saved while it waits, the battle resumes tick for tick.
// (Without the vehicles' kits nobody fires.)
TEST_F(FollowSearchRunTest, AFollowSavedWhileItWaitsPlaysOnAsTheUnsavedOne)
{
    constexpr int kCompareTicks = 300;
    const std::string path = bundledtest::WriteInstalled(mFolder, Gorge1());
    const Vector2 stand(missions::kForce1PlatoonsAt[1][0] + 550.0f, missions::kRoadY);
    const Vector2 behind(stand.x - FollowOrder::kFollowDistance, stand.y);
    const auto noPath = [behind](const Vector2& goal, int32_t) {
        return DistanceSquared(goal, behind) < 40.0f * 40.0f;
    };
    const auto useMap = [&](BundledBattle& b) {
        if (!b.UseMap(mFolder.Path(), BundledBattle::FlatMap()))
            return false;
        b.mWorld.mTerrain.mNoPath = noPath;
        return true;
    };
    const auto start = [&](BundledBattle& b) {
        b.UseInstallFolder(mFolder.Win());
        if (!b.mLoaded || !b.mWorld.Rules().SelectMission((std::string(Gorge1().mName) + ".qve").c_str()) ||
            !useMap(b))
            return false;
        b.Play(1);
        Unit* leader = PlatoonOf(b, 1, 0);
        MessageArg goal(Vector3(stand.x, stand.y, 0.0f));
        MessageArg none;
        b.mWorld.Arb().SendToObject(leader, kMsgOrderMove, &goal, &none);
        return Follow(b, PlatoonOf(b, 1, 1), leader);
    };
    // Waiting: no path, and the next try some ticks ahead.
    const auto waiting = [](BundledBattle& b) {
        const FollowOrder* follow = FrontFollow(PlatoonOf(b, 1, 1));
        return follow != nullptr && !follow->HasPathPoint() && follow->mRetryAt - WorldTime() > 1.0f;
    };

    std::vector<uint64_t> sums;
    int savedAt = 0;
    int tries = 0;
    {
        BundledBattle battle(path);
        ASSERT_TRUE(start(battle));
        ASSERT_TRUE(FrontFollow(PlatoonOf(battle, 1, 1)) != nullptr);
        for (int tick = 2; tick < 3000 && savedAt == 0; ++tick) {
            battle.Play(1);
            if (waiting(battle))
                savedAt = tick;
        }
        ASSERT_NE(savedAt, 0) << "the follower never waited";
        JournalManager manager;
        ASSERT_TRUE(manager.Save(mFolder.Win("waiting.jnl").c_str()));
        float lastTry = FrontFollow(PlatoonOf(battle, 1, 1))->mRetryAt;
        for (int tick = 0; tick < kCompareTicks; ++tick) {
            battle.Play(1);
            sums.push_back(WorldChecksum::OfBattle());
            const FollowOrder* follow = FrontFollow(PlatoonOf(battle, 1, 1));
            if (follow != nullptr && follow->mRetryAt != lastTry) {
                lastTry = follow->mRetryAt;
                ++tries;
            }
        }
    }
    // It kept waiting and trying, a pause apart, while it was compared.
    EXPECT_GE(tries, 2);
    EXPECT_LE(tries, static_cast<int>(kCompareTicks * 0.1f / FollowOrder::kRetryPause) + 1);

    CapturedLog log;
    BundledBattle resumed(path, mFolder.Win(), mFolder.Win("waiting.jnl"), nullptr, BundledBattle::kSeed, useMap);
    ASSERT_TRUE(resumed.mLoaded) << log.Joined();
    ASSERT_TRUE(waiting(resumed));
    int differs = 0;
    for (int tick = 0; tick < kCompareTicks && differs == 0; ++tick) {
        resumed.Play(1);
        differs = WorldChecksum::OfBattle() != sums[static_cast<size_t>(tick)] ? tick + 1 : 0;
    }
    EXPECT_EQ(differs, 0) << "the resumed battle left the unsaved one " << differs << " ticks after the load (saved at tick "
                          << savedAt << ")";
}

} // namespace followsearchruntest
