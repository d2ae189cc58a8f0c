// Bundled battles saved at several ticks (with shells, bombs and effects in
// flight, the sides in contact, orders half done) and loaded into a fresh
// world play on as the unsaved fight: every tick's battle checksum is the
// unsaved one's, and the kills and the result are the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/JournalManager.h"
#include "game/RulesEngine.h"
#include "game/WorldChecksum.h"
#include "orders/PlatoonOrderController.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "units/Actor.h"
#include "units/Bomb.h"
#include "units/BundledBattle.h"
#include "units/CAS.h"
#include "units/Projectile.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"

namespace {

using bundledtest::BundledBattle;

// Ticks a resumed battle is followed for.
constexpr int kFollow = 1500;

// Where a case saves: the first tick at or after `from` where the world
// shows what `when` asks for.
enum class SaveWhen
{
    kAtOnce,  // the tick itself
    kFlying,  // a shell or a bomb in flight
    kEffects, // an effect alive
    kContact, // a vehicle with a target
};

struct SavePoint
{
    int from;
    SaveWhen when;
};

struct ResumeCase
{
    const char* name;
    int mission;  // index into missions::kBundledMissions
    bool sample;  // the sample's map (its river); otherwise a flat one
    bool armed;   // the vehicles' kits: without them no gun aims
    // Orders given after the first tick; false when the battle cannot give them.
    std::function<bool(BundledBattle&)> orders;
    std::vector<SavePoint> saves;
};

Unit* Placed(BundledBattle& battle, int force, int slot)
{
    Force* side = battle.mWorld.Rules().GetForce(force);
    return side != nullptr ? side->GetPlatoon(slot) : nullptr;
}

bool Send(BundledBattle& battle, GameObject* to, int number, MessageArg a1)
{
    if (to == nullptr)
        return false;
    MessageArg none;
    battle.mWorld.Arb().SendToObject(to, number, &a1, &none);
    return true;
}

// Force 1's two tank platoons sent east along the road into force 2's
// range, as BundledBattle::StartTheFight sends them (after its first tick).
bool Advance(BundledBattle& battle)
{
    for (int slot : {0, 1})
        for (int twice = 0; twice < 2; ++twice)
            if (!Send(battle, Placed(battle, 1, slot), kMsgOrderMove,
                      MessageArg(Vector3(BundledBattle::kAdvanceToX,
                                         missions::kRoadY - 60.0f * static_cast<float>(slot), 0.0f))))
                return false;
    return true;
}

CAS* Support(BundledBattle& battle, int force)
{
    for (CAS* support : battle.mWorld.All<CAS>())
        if (support->mForce == force)
            return support;
    return nullptr;
}

// The force's air strike on the point.
bool Strike(BundledBattle& battle, int force, const Vector3& point)
{
    return Send(battle, Support(battle, force), kMsgRequestCAS, MessageArg(point));
}

bool Shell(BundledBattle& battle)
{
    Unit* guns = battle.GunPlatoon(1);
    return guns != nullptr && Send(battle, guns, kMsgRequestArtillery,
                                   MessageArg(Vector3(guns->mPosition.x + 450.0f, guns->mPosition.y, 0.0f)));
}

bool Shows(BundledBattle& battle, SaveWhen when)
{
    switch (when) {
    case SaveWhen::kAtOnce: return true;
    case SaveWhen::kFlying: return !battle.mWorld.All<Projectile>().empty() || !battle.mWorld.All<Bomb>().empty();
    case SaveWhen::kEffects:
        for (const GameObject* object : battle.mWorld.Objects().GetAllObjects())
            if (ObjectManager::IsEffect(*object))
                return true;
        return false;
    case SaveWhen::kContact:
        for (const Actor* vehicle : battle.mWorld.All<Actor>())
            if (vehicle->mTarget.IsEngageable())
                return true;
        return false;
    }
    return false;
}

// What the end of a stretch of play is judged by: both forces' kills and
// losses, and force 1's result.
std::string Outcome(BundledBattle& battle)
{
    std::ostringstream out;
    for (int force : {1, 2}) {
        const Force* side = battle.mWorld.Rules().GetForce(force);
        if (side == nullptr)
            continue;
        out << "force " << force << " kills";
        for (int32_t i = 0; i < side->mKills.mCount; ++i)
            out << ' ' << side->mKills.mData[i]->mVictim << '/' << side->mKills.mData[i]->mKiller;
        out << " losses " << side->mLosses.mCount << "; ";
    }
    out << "result " << battle.Result();
    return out.str();
}

class ResumeTableTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path())); }

    // The case's battle from its start: the mission selected from the
    // installation (the journal names it), the map under it, one tick, the
    // orders.
    bool Start(BundledBattle& battle, const ResumeCase& c, const std::string& name)
    {
        battle.UseInstallFolder(mFolder.Win());
        return battle.mLoaded && battle.mWorld.Rules().SelectMission((name + ".qve").c_str()) && UseMap(battle, c) &&
               (battle.Play(1), c.orders(battle));
    }

    // The map under the battle, its paths prepared as a mission's load
    // prepares them (message 13): bridges find their banks on it.
    bool UseMap(BundledBattle& battle, const ResumeCase& c)
    {
        if (!battle.UseMap(mFolder.Path(), c.sample ? sampledata::SampleQuadrantWriter() : BundledBattle::FlatMap()))
            return false;
        battle.mWorld.mTerrain.PreparePathfinding();
        return true;
    }

    TempFolder mFolder{"brannoch-resume-"};
    CurrentFolderGuard mCurrent{mFolder.Path()};
};

TEST_F(ResumeTableTest, EverySavedBattlePlaysOnAsTheUnsavedOne)
{
    const ResumeCase cases[] = {
        {"ridge1's tank fight", 0, false, true, Advance,
         {{150, SaveWhen::kAtOnce}, {300, SaveWhen::kContact}, {300, SaveWhen::kFlying}}},
        {"ridge1's tank fight and its air strike", 0, false, true,
         [](BundledBattle& b) {
             return Advance(b) && Strike(b, 1, Vector3(missions::kForce2PlatoonX[1], missions::kRoadY, 0.0f));
         },
         {{100, SaveWhen::kFlying}, {150, SaveWhen::kEffects}}},
        {"gorge1's shelling", 3, false, true, Shell,
         {{60, SaveWhen::kFlying}, {80, SaveWhen::kEffects}, {100, SaveWhen::kAtOnce}}},
        {"gorge1's air strike", 3, false, true,
         [](BundledBattle& b) {
             Unit* enemy = Placed(b, 2, 0);
             return enemy != nullptr && Strike(b, 1, enemy->mPosition);
         },
         {{60, SaveWhen::kAtOnce}, {100, SaveWhen::kFlying}}},
        // The script's orders: force 1's platoon into the compound, force
        // 2's patrolling the river; without the kits nobody fires.
        {"gorge1's moves and patrol", 3, false, false, [](BundledBattle&) { return true; },
         {{200, SaveWhen::kAtOnce}, {600, SaveWhen::kAtOnce}, {300, SaveWhen::kContact}}},
        {"ridge1's bridge laid", 0, true, true,
         [](BundledBattle& b) {
             Vector2 site(missions::kBridgeSiteAt[0], missions::kBridgeSiteAt[1]);
             MessageArg click;
             click.SetVector2(site);
             return Send(b, Placed(b, 1, missions::kBridgelayerSlot), kMsgOrderDeployBridge, click);
         },
         {{300, SaveWhen::kAtOnce}, {600, SaveWhen::kAtOnce}, {900, SaveWhen::kAtOnce}, {1200, SaveWhen::kAtOnce}}},
        {"ridge1's mines laid", 0, true, true,
         [](BundledBattle& b) {
             Unit* platoon = Placed(b, 1, 1);
             if (platoon == nullptr || platoon->GetVehicle(2) == nullptr)
                 return false;
             platoon->GetVehicle(2)->mAbilities |= kAbilityMines;
             MessageArg site;
             site.SetVector2(Vector2(platoon->mPosition.x, platoon->mPosition.y - 400.0f));
             return Send(b, platoon, kMsgOrderPlaceMines, site);
         },
         {{300, SaveWhen::kAtOnce}, {700, SaveWhen::kAtOnce}}},
    };

    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const missions::BundledMission& mission = missions::kBundledMissions[c.mission];
        const std::string path = bundledtest::WriteInstalled(mFolder, mission);
        const auto kits = [&c] { return c.armed ? new KitLibrary : nullptr; };

        // The unsaved fight, saving as it goes: the tick of each save and
        // the checksum after every tick.
        std::vector<int> savedAt;
        std::vector<uint64_t> sums{0};
        std::vector<std::string> outcomes;
        {
            BundledBattle battle(path, kits());
            ASSERT_TRUE(Start(battle, c, mission.mName));
            int tick = 1;
            sums.push_back(WorldChecksum::OfBattle());
            for (const SavePoint& save : c.saves) {
                const int from = std::max(save.from, savedAt.empty() ? 0 : savedAt.back() + 1);
                for (; tick < from || !Shows(battle, save.when); ++tick) {
                    ASSERT_LT(tick, from + kFollow) << "nothing to save after tick " << save.from;
                    battle.Play(1);
                    sums.push_back(WorldChecksum::OfBattle());
                }
                JournalManager manager;
                ASSERT_TRUE(manager.Save(mFolder.Win("resume" + std::to_string(savedAt.size()) + ".jnl").c_str()));
                savedAt.push_back(tick);
            }
            for (size_t s = 0; s < savedAt.size(); ++s) {
                for (; tick < savedAt[s] + kFollow; ++tick) {
                    battle.Play(1);
                    sums.push_back(WorldChecksum::OfBattle());
                }
                // The outcome when the resumed fight of that save ends.
                outcomes.push_back(Outcome(battle));
            }
        }

        // Saving leaves the fight as it was: the same fight unsaved gives
        // the same checksums.
        {
            BundledBattle battle(path, kits());
            ASSERT_TRUE(Start(battle, c, mission.mName));
            int differs = 0;
            for (size_t tick = 2; tick < sums.size() && differs == 0; ++tick) {
                battle.Play(1);
                differs = WorldChecksum::OfBattle() != sums[tick] ? static_cast<int>(tick) : 0;
            }
            EXPECT_EQ(differs, 0) << "the saves changed the fight at tick " << differs;
        }

        for (size_t s = 0; s < savedAt.size(); ++s) {
            SCOPED_TRACE("saved at tick " + std::to_string(savedAt[s]));
            CapturedLog log;
            // The map is there before the journal's objects are read, as a
            // game loads it: a bridge finds its banks' areas on it.
            BundledBattle resumed(path, mFolder.Win(), mFolder.Win("resume" + std::to_string(s) + ".jnl"), kits(),
                                  BundledBattle::kSeed, [&](BundledBattle& b) { return UseMap(b, c); });
            ASSERT_TRUE(resumed.mLoaded) << log.Joined();
            EXPECT_EQ(log.Count("Journal"), 0) << log.Joined();
            int differs = 0;
            for (int tick = savedAt[s] + 1; tick <= savedAt[s] + kFollow; ++tick) {
                resumed.Play(1);
                if (differs == 0 && WorldChecksum::OfBattle() != sums[static_cast<size_t>(tick)])
                    differs = tick;
            }
            EXPECT_EQ(differs, 0) << "the resumed battle left the unsaved one at tick " << differs;
            EXPECT_EQ(Outcome(resumed), outcomes[s]);
        }
    }
}

} // namespace
