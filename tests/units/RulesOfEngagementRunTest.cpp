// The engagement list of the battle's control panel at work in the bundled
// mission: each side's platoons are given the rules of the row that
// carries a label, as choosing that row sends them (message 75 with the row
// number + 1), and the tanks on the road, 500 apart, either open fire or
// hold it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "fixtures/BattleLayout.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "units/Actor.h"
#include "units/BundledBattle.h"
#include "units/Unit.h"
#include "units/Weapon.h"

namespace rulesofengagementruntest {

using bundledtest::BundledBattle;

constexpr int kTicks = 300; // 30 s of game time in ticks of a tenth of a second

// The rules of engagement that the engagement list's row with the label
// sets; 0 when no row carries it.
int32_t RulesLabelled(const std::string& label)
{
    const std::vector<std::string> rows = {"Roe1", "Roe2", "Roe3"};
    for (const auto& [key, text] : fixtures::BattlePanelLabels())
        for (size_t row = 0; row < rows.size(); ++row)
            if (key == rows[row] && text == label)
                return static_cast<int32_t>(row) + 1;
    return 0;
}

// Shots fired so far by the force's vehicles: each weapon's fire time
// moves on with every shot.
class ShotCounter
{
public:
    ShotCounter(BundledBattle& battle, int force)
    {
        for (Actor* vehicle : battle.mWorld.All<Actor>())
            if (vehicle->mForce == force)
                for (Weapon* weapon : vehicle->mWeapons)
                    if (weapon != nullptr)
                        mWeapons.push_back({weapon, weapon->mLastFireTime});
    }

    void Tick()
    {
        for (Watched& w : mWeapons)
            if (w.weapon->mLastFireTime != w.lastFire) {
                w.lastFire = w.weapon->mLastFireTime;
                ++mShots;
            }
    }

    int mShots = 0;

private:
    struct Watched
    {
        Weapon* weapon;
        float lastFire;
    };
    std::vector<Watched> mWeapons;
};

class RulesOfEngagementRunTest : public ::testing::Test
{
protected:
    // The vehicles' kits in the folder the battle runs in: the guns aim
    // with their turrets.
    void SetUp() override
    {
        ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path()));
        mRidge1 = bundledtest::WriteBundled(mFolder, missions::kBundledMissions[0]);
    }

    TempFolder mFolder{"brannoch-roe-"};
    CurrentFolderGuard mCurrent{mFolder.Path()};
    std::string mRidge1;
};

TEST_F(RulesOfEngagementRunTest, TheListedRulesDecideWhoOpensFire)
{
    struct Case
    {
        const char* name;
        const char* labels[2]; // force 1's, force 2's
        bool fires[2];
    };
    const Case cases[] = {
        {"both fire at will", {"Fire at will", "Fire at will"}, {true, true}},
        {"both hold fire", {"Hold fire", "Hold fire"}, {false, false}},
        {"one holds, one fires at will", {"Hold fire", "Fire at will"}, {false, true}},
        // Nobody fires first: neither side is fired on.
        {"both return fire", {"Return fire", "Return fire"}, {false, false}},
        {"fired on, the other side returns fire", {"Fire at will", "Return fire"}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BundledBattle battle(mRidge1, new KitLibrary);
        battle.PlaceFacing();
        ASSERT_TRUE(battle.mLoaded);
        ASSERT_TRUE(battle.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
        for (int force = 1; force <= 2; ++force) {
            const int32_t rules = RulesLabelled(c.labels[force - 1]);
            ASSERT_NE(rules, 0) << "no row reads " << c.labels[force - 1];
            for (Unit* platoon : battle.PlacedPlatoons(force)) {
                MessageArg a1(static_cast<uint32_t>(rules)); // as the panel sends it
                MessageArg a2;
                battle.mWorld.Arb().SendToObject(platoon, kMsgSetROE, &a1, &a2);
                ASSERT_EQ(platoon->mRulesOfEngagement, rules);
            }
        }
        // Force 1's human player has its second platoon selected, so the
        // platoon on the road acts by itself.
        Force* local = battle.mWorld.Rules().GetForce(1);
        local->SelectPlatoon(local->GetPlatoon(1));
        ShotCounter shots[2] = {{battle, 1}, {battle, 2}};
        for (int tick = 0; tick < kTicks; ++tick) {
            battle.Play(1);
            for (ShotCounter& counter : shots)
                counter.Tick();
        }
        for (int side = 0; side < 2; ++side) {
            if (c.fires[side])
                EXPECT_GT(shots[side].mShots, 0) << "force " << side + 1 << " never fired";
            else
                EXPECT_EQ(shots[side].mShots, 0) << "force " << side + 1 << " fired";
        }
    }
}

} // namespace rulesofengagementruntest
