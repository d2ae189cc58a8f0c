// What is in flight when a battle is saved flies on after the load: bundled
// battles saved with an air strike under way, a shell about to land or a
// wreck burning resume tick for tick as the unsaved fight goes on (the same
// battle checksum every tick); a journal of the older form, which kept none
// of it, still loads and its strike still flies; and a journal whose shell
// times or id counters were patched is cut back to a real flight or refused
// with its line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/JournalManager.h"
#include "game/RulesEngine.h"
#include "game/WorldChecksum.h"
#include "orders/EnemySpottedAnnouncer.h"
#include "orders/PlatoonOrderController.h"
#include "orders/VehicleOrderController.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "units/Actor.h"
#include "units/Bomb.h"
#include "units/BundledBattle.h"
#include "units/CAS.h"
#include "units/Projectile.h"
#include "units/SmokeStack.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"

namespace inflightsavetest {

using bundledtest::BundledBattle;

// Ticks compared after the load.
constexpr int kCompareTicks = 300;
// Longest the scenes below wait for what they save.
constexpr int kSceneWithin = 1500;

const missions::BundledMission& Ridge1()
{
    return missions::kBundledMissions[0];
}

const missions::BundledMission& Gorge1()
{
    return missions::kBundledMissions[3];
}

Unit* Platoon(BundledBattle& battle, int force, int slot)
{
    const Force* f = battle.mWorld.Rules().GetForce(force);
    return f != nullptr ? f->GetPlatoon(slot) : nullptr;
}

// Force 1's air strike on force 2's first platoon where it stands.
bool CallTheStrike(BundledBattle& battle)
{
    const Unit* enemy = Platoon(battle, 2, 0);
    const std::vector<CAS*> support = battle.mWorld.All<CAS>();
    if (enemy == nullptr || support.empty())
        return false;
    MessageArg point(Vector3(enemy->mPosition.x, enemy->mPosition.y, 0.0f));
    MessageArg none;
    battle.mWorld.Arb().SendToObject(support[0], kMsgRequestCAS, &point, &none);
    return support[0]->mBusy;
}

// The mission selected from the folder's installation, as a saved battle
// has it.
bool SelectFrom(BundledBattle& battle, const TempFolder& folder, const missions::BundledMission& mission)
{
    battle.UseInstallFolder(folder.Win());
    return battle.mWorld.Rules().SelectMission((std::string(mission.mName) + ".qve").c_str());
}

// A battle to save: its mission, how it starts (false when it cannot), and
// the tick to save at, found from the unsaved fight's ticks (0 while not
// yet; `tick` counts from the start).
struct Scene
{
    const char* name;
    const missions::BundledMission& mission;
    std::function<bool(BundledBattle&, const TempFolder&)> start;
    std::function<bool(BundledBattle&, int tick)> saveNow;
};

// Gorge1 on a flat map: force 1's air strike called at the first tick.
bool StartTheGorgeStrike(BundledBattle& battle, const TempFolder& folder)
{
    if (!SelectFrom(battle, folder, Gorge1()) || !battle.UseMap(folder.Path(), BundledBattle::FlatMap()))
        return false;
    battle.Play(1);
    return CallTheStrike(battle);
}

// Gorge1 on a flat map: force 1's gun shells the spot where force 2's
// first vehicle stands.
bool StartTheGorgeShelling(BundledBattle& battle, const TempFolder& folder)
{
    if (!SelectFrom(battle, folder, Gorge1()) || !battle.UseMap(folder.Path(), BundledBattle::FlatMap()))
        return false;
    battle.Play(1);
    Unit* guns = battle.GunPlatoon(1);
    Unit* enemy = Platoon(battle, 2, 0);
    const Actor* vehicle = enemy != nullptr ? enemy->GetVehicle(0) : nullptr;
    if (guns == nullptr || vehicle == nullptr)
        return false;
    MessageArg point(Vector3(vehicle->mPosition.x, vehicle->mPosition.y, 0.0f));
    MessageArg none;
    battle.mWorld.Arb().SendToObject(guns, kMsgRequestArtillery, &point, &none);
    return true;
}

// Ridge1's tank fight; the air strike is called once the first shell flies.
bool StartTheRidgeFight(BundledBattle& battle, const TempFolder& folder)
{
    return SelectFrom(battle, folder, Ridge1()) && battle.StartTheFight(folder.Path());
}

bool StrikeCalled(BundledBattle& battle)
{
    const std::vector<CAS*> support = battle.mWorld.All<CAS>();
    return !support.empty() && (support[0]->mBusy || support[0]->mUsesLeft < missions::kSupportUses);
}

// One tick of the ridge fight: the strike is called at the first shell.
void PlayRidgeFight(BundledBattle& battle)
{
    battle.Play(1);
    if (!StrikeCalled(battle) && !battle.mWorld.All<Projectile>().empty())
        CallTheStrike(battle);
}

size_t Bombs(BundledBattle& battle)
{
    return battle.mWorld.All<Bomb>().size();
}

// The smallest time to impact of the shells in flight, or -1 without one.
float NextLanding(BundledBattle& battle)
{
    float next = -1.0f;
    for (const Projectile* shell : battle.mWorld.All<Projectile>())
        if (next < 0.0f || shell->mTimeToImpact < next)
            next = shell->mTimeToImpact;
    return next;
}

// The spotting state the objects' states leave out: each vehicle's spotting
// check time, each platoon's acquisition time, by id, and each force's
// announced sightings. A load without them starts both cycles afresh and
// voices the sightings again (with draws of their own), which makes sides
// in contact pick other targets: the comparisons below put the saved ones
// back, so that they see what was in flight alone.
struct CycleTimes
{
    std::map<uint32_t, float> vehicles;
    std::map<uint32_t, float> platoons;
    std::map<int, std::map<uint32_t, uint32_t>> sightings;
    std::map<int, float> purges;

    void Take(BundledBattle& battle)
    {
        for (const Actor* vehicle : battle.mWorld.All<Actor>())
            if (vehicle->mController != nullptr)
                vehicles[vehicle->mId] = vehicle->mController->mNextCheckTime;
        for (const Unit* platoon : battle.mWorld.All<Unit>())
            if (platoon->mOrderController != nullptr)
                platoons[platoon->mId] = platoon->mOrderController->mLastAcquisitionTime;
        for (int force = 0; force < RulesEngine::kForceSlots; ++force)
            if (const Force* f = battle.mWorld.Rules().GetForce(force); f != nullptr && f->mAnnouncer != nullptr) {
                sightings[force] = f->mAnnouncer->mSpotted;
                purges[force] = f->mAnnouncer->mLastPurge;
            }
    }
    void PutBack(BundledBattle& battle) const
    {
        for (Actor* vehicle : battle.mWorld.All<Actor>())
            if (const auto found = vehicles.find(vehicle->mId); found != vehicles.end() && vehicle->mController)
                vehicle->mController->mNextCheckTime = found->second;
        for (Unit* platoon : battle.mWorld.All<Unit>())
            if (const auto found = platoons.find(platoon->mId); found != platoons.end() && platoon->mOrderController)
                platoon->mOrderController->mLastAcquisitionTime = found->second;
        for (const auto& [force, spotted] : sightings)
            if (Force* f = battle.mWorld.Rules().GetForce(force); f != nullptr && f->mAnnouncer != nullptr) {
                f->mAnnouncer->mSpotted = spotted;
                f->mAnnouncer->mLastPurge = purges.at(force);
            }
    }
};

// What one run of a scene gives: the battle checksum after each tick from
// the start, and the save tick found.
struct FightRun
{
    std::vector<uint64_t> sums;
    int saveTick = 0;
};

class InFlightSaveTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path())); }

    std::string Install(const missions::BundledMission& mission)
    {
        return bundledtest::WriteInstalled(mFolder, mission);
    }

    // The unsaved fight: played until the scene's save tick, then
    // kCompareTicks more; the checksums of every tick.
    FightRun Unsaved(const std::string& path, const Scene& scene, bool ridgeFight)
    {
        FightRun run;
        BundledBattle battle(path, new KitLibrary);
        EXPECT_TRUE(battle.mLoaded && scene.start(battle, mFolder)) << scene.name;
        for (int tick = 1; tick <= kSceneWithin && run.saveTick == 0; ++tick) {
            ridgeFight ? PlayRidgeFight(battle) : battle.Play(1);
            run.sums.push_back(WorldChecksum::OfBattle());
            if (scene.saveNow(battle, tick))
                run.saveTick = tick;
        }
        EXPECT_NE(run.saveTick, 0) << scene.name << ": nothing to save came";
        for (int tick = 0; tick < kCompareTicks && run.saveTick != 0; ++tick) {
            ridgeFight ? PlayRidgeFight(battle) : battle.Play(1);
            run.sums.push_back(WorldChecksum::OfBattle());
        }
        return run;
    }

    // The same fight again, saved into the journal after the tick; the
    // battle stays for the caller to look at.
    void SaveAt(BundledBattle& battle, const Scene& scene, bool ridgeFight, int saveTick, const std::string& journal,
                uint32_t form = ObjectManager::kStateForm, CycleTimes* times = nullptr)
    {
        ASSERT_TRUE(battle.mLoaded && scene.start(battle, mFolder)) << scene.name;
        for (int tick = 1; tick <= saveTick; ++tick)
            ridgeFight ? PlayRidgeFight(battle) : battle.Play(1);
        battle.mWorld.Objects().mStateForm = form;
        JournalManager manager;
        ASSERT_TRUE(manager.Save(journal.c_str()));
        battle.mWorld.Objects().mStateForm = ObjectManager::kStateForm;
        if (times != nullptr)
            times->Take(battle);
    }

    // The first tick after the save whose checksum differs from the unsaved
    // fight's (1 = the first tick after the load), 0 when none of
    // kCompareTicks does; the resumed battle is played for them.
    int FirstDifference(BundledBattle& resumed, const FightRun& unsaved, bool ridgeFight)
    {
        for (int tick = 1; tick <= kCompareTicks; ++tick) {
            ridgeFight ? PlayRidgeFight(resumed) : resumed.Play(1);
            const size_t at = static_cast<size_t>(unsaved.saveTick + tick - 1);
            if (at >= unsaved.sums.size() || WorldChecksum::OfBattle() != unsaved.sums[at])
                return tick;
        }
        return 0;
    }

    TempFolder mFolder{"brannoch-inflight-"};
    CurrentFolderGuard mCurrent{mFolder.Path()};
};

// Saved 30 ticks before the strike's first bomb (gorge1), between two bomb
// pairs of the ridge fight, 0.2 s before a 155 mm shell lands on a vehicle
// (gorge1), and while a wreck burns (ridge1): every tick after the load
// has the unsaved fight's checksum, and what was in flight does what it
// would have done.
TEST_F(InFlightSaveTest, ABattleSavedWithSomethingInFlightResumesAsTheUnsavedOne)
{
    int firstBomb = 0;
    int pairs = 0;
    size_t bombsBefore = 0;
    const Scene scenes[] = {
        {"gorge1, an air strike 30 ticks before its first bomb", Gorge1(), StartTheGorgeStrike,
         [&](BundledBattle&, int tick) {
             // Found in a first pass: the tick of the first bomb.
             return firstBomb != 0 ? tick == firstBomb - 30 : false;
         }},
        {"gorge1, a 155 mm shell 0.2 s from a vehicle", Gorge1(), StartTheGorgeShelling,
         [](BundledBattle& battle, int) {
             const float next = NextLanding(battle);
             return next > 0.15f && next <= 0.25f;
         }},
        {"ridge1, the tank fight between two bomb pairs", Ridge1(), StartTheRidgeFight,
         [&](BundledBattle& battle, int) {
             const size_t now = Bombs(battle);
             if (now > bombsBefore)
                 ++pairs;
             bombsBefore = now;
             return pairs == 1 && now > 0;
         }},
        {"ridge1, the tank fight with a wreck burning", Ridge1(), StartTheRidgeFight,
         [](BundledBattle& battle, int) { return !battle.mWorld.All<SmokeStack>().empty(); }},
    };

    // The first bomb of the gorge strike.
    {
        const std::string path = Install(Gorge1());
        BundledBattle battle(path, new KitLibrary);
        ASSERT_TRUE(battle.mLoaded && StartTheGorgeStrike(battle, mFolder));
        for (int tick = 1; tick <= kSceneWithin && firstBomb == 0; ++tick) {
            battle.Play(1);
            if (Bombs(battle) > 0)
                firstBomb = tick;
        }
        ASSERT_GT(firstBomb, 30) << "the strike dropped no bomb";
    }

    for (size_t i = 0; i < std::size(scenes); ++i) {
        const Scene& scene = scenes[i];
        SCOPED_TRACE(scene.name);
        const bool ridgeFight = &scene.mission == &Ridge1();
        const std::string path = Install(scene.mission);
        pairs = 0;
        bombsBefore = 0;
        const FightRun unsaved = Unsaved(path, scene, ridgeFight);
        ASSERT_NE(unsaved.saveTick, 0);
        RecordProperty(std::string("save tick of ") + scene.name, unsaved.saveTick);
        pairs = 0;
        bombsBefore = 0;

        const std::string journal = mFolder.Win("inflight.jnl");
        uint64_t saved = 0;
        int32_t smokeKind = -1;
        uint32_t smokeId = kNoObjectId;
        std::map<uint32_t, std::pair<int32_t, int32_t>> shellDamage; // by id: kind and strength
        CycleTimes times;
        {
            BundledBattle battle(path, new KitLibrary);
            SaveAt(battle, scene, ridgeFight, unsaved.saveTick, journal, ObjectManager::kStateForm, &times);
            if (HasFatalFailure())
                return;
            saved = WorldChecksum::OfJournal();
            EXPECT_EQ(WorldChecksum::OfBattle(), unsaved.sums[static_cast<size_t>(unsaved.saveTick - 1)]);
            for (const Projectile* shell : battle.mWorld.All<Projectile>())
                shellDamage[shell->mId] = {shell->mDamageKind, shell->mDamage};
            if (const std::vector<SmokeStack*> smoke = battle.mWorld.All<SmokeStack>(); !smoke.empty()) {
                smokeKind = smoke[0]->mKind;
                smokeId = smoke[0]->mId;
            }
        }

        CapturedLog log;
        BundledBattle resumed(path, mFolder.Win(), journal, new KitLibrary);
        ASSERT_TRUE(resumed.mLoaded) << log.Joined();
        ASSERT_TRUE(resumed.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
        EXPECT_EQ(WorldChecksum::OfJournal(), saved);
        EXPECT_EQ(log.Count("Journal"), 0) << log.Joined();
        times.PutBack(resumed);

        // Every shell in flight keeps the damage its gun gave it.
        for (const auto& [id, damage] : shellDamage) {
            const auto* shell = dynamic_cast<const Projectile*>(resumed.mWorld.Objects().FindObject(id));
            ASSERT_NE(shell, nullptr) << "shell " << id;
            EXPECT_EQ(std::make_pair(shell->mDamageKind, shell->mDamage), damage) << "shell " << id;
        }
        // The burning wreck burns on, with the fire and smoke of its kind.
        if (smokeId != kNoObjectId) {
            const auto* smoke = dynamic_cast<const SmokeStack*>(resumed.mWorld.Objects().FindObject(smokeId));
            ASSERT_NE(smoke, nullptr);
            EXPECT_EQ(smoke->mKind, smokeKind);
            EXPECT_NE(smoke->mSmoke, nullptr);
            EXPECT_NE(smoke->mFire, nullptr);
            EXPECT_NE(smoke->mEmitter, nullptr);
        }

        log.Clear();
        const int differs = FirstDifference(resumed, unsaved, ridgeFight);
        EXPECT_EQ(differs, 0) << "saved after tick " << unsaved.saveTick << ", the checksums part " << differs
                              << " ticks after the load";
        EXPECT_EQ(log.Count("shot down"), 0) << log.Joined();
    }
}

// The gorge strike and a shell in flight saved in the older form (no
// strike point, steering time nor shell damage kept): the journal loads, the
// strike finds its aircraft and point (from the aircraft's course) and drops
// its bombs, and the shell lands.
TEST_F(InFlightSaveTest, AJournalOfTheOlderFormStillLoadsAndItsStrikeFlies)
{
    const std::string path = Install(Gorge1());
    const Scene strike{"strike", Gorge1(), StartTheGorgeStrike, [](BundledBattle&, int) { return false; }};
    const std::string journal = mFolder.Win("older.jnl");
    Vector3 strikePoint;
    {
        BundledBattle battle(path, new KitLibrary);
        SaveAt(battle, strike, false, 20, journal, ObjectManager::kFirstStateForm);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Bombs(battle), 0u);
        strikePoint = battle.mWorld.All<CAS>().at(0)->mStrikePoint;
    }
    const std::string bytes = mFolder.Read("older.jnl");
    EXPECT_EQ(bytes.find("[Object Form]"), std::string::npos) << "the older form has no form section";

    CapturedLog log;
    BundledBattle resumed(path, mFolder.Win(), journal, new KitLibrary);
    ASSERT_TRUE(resumed.mLoaded) << log.Joined();
    ASSERT_TRUE(resumed.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
    EXPECT_EQ(log.Count("Journal"), 0) << log.Joined();
    const CAS* support = resumed.mWorld.All<CAS>().at(0);
    ASSERT_TRUE(support->mBusy);
    ASSERT_NE(support->mAircraft, nullptr) << "the strike lost its aircraft";
    EXPECT_NEAR(support->mStrikePoint.x, strikePoint.x, 0.01f);
    EXPECT_NEAR(support->mStrikePoint.y, strikePoint.y, 0.01f);
    size_t bombs = 0;
    for (int tick = 0; tick < kSceneWithin && support->mBusy; ++tick) {
        resumed.Play(1);
        bombs = std::max(bombs, Bombs(resumed));
    }
    EXPECT_GT(bombs, 0u) << log.Joined();
    EXPECT_EQ(log.Count("shot down"), 0) << log.Joined();
}

// The bytes of one object's record in the journal: where its state begins.
size_t StateAt(const std::string& journal, GameObject& object)
{
    std::ostringstream state;
    object.SaveState(state);
    return journal.find(state.str());
}

void PutUInt32(std::string& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutFloat(std::string& bytes, size_t at, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutUInt32(bytes, at, bits);
}

// A shell in flight and an air strike under way on gorge1, saved; then the
// journal patched field by field: a shell's time to impact beyond any
// flight is cut back to the longest one (and the shell lands), an id
// counter outside its range is refused and one below the ids read is raised
// to them (new objects take ids of their own), a strike point that is not a
// number is refused.
TEST_F(InFlightSaveTest, APatchedJournalIsCutBackToARealFlightOrRefused)
{
    const std::string path = Install(Gorge1());
    const std::string journal = mFolder.Win("patched.jnl");
    // Offsets in the saved journal.
    size_t shellTime = 0;   // the shell's time to impact
    size_t shellTarget = 0; // its target's first byte (the valid flag)
    size_t strikePoint = 0; // the air support's strike point
    size_t counters = 0;    // the shared and then the local id counter
    uint32_t highestShared = 0;
    uint32_t highestLocal = 0;
    uint32_t shellId = kNoObjectId;
    {
        BundledBattle battle(path, new KitLibrary);
        ASSERT_TRUE(battle.mLoaded && StartTheGorgeShelling(battle, mFolder));
        Unit* enemy = Platoon(battle, 2, 0);
        ASSERT_NE(enemy, nullptr);
        ASSERT_TRUE(CallTheStrike(battle));
        for (int tick = 0; tick < kSceneWithin && NextLanding(battle) < 2.0f; ++tick)
            battle.Play(1);
        std::vector<Projectile*> shells = battle.mWorld.All<Projectile>();
        ASSERT_FALSE(shells.empty());
        Projectile* shell = shells[0];
        shellId = shell->mId;
        // Aimed at the vehicle rather than its spot.
        MessageArg vehicle(enemy->GetVehicle(0)->mId);
        MessageArg noError(Vector3(0.0f, 0.0f, 0.0f));
        shell->HandleMessage(kMsgSetMunitionTarget, &vehicle, &noError);
        ASSERT_FALSE(shell->mTarget.mIsPosition);
        for (GameObject* object : battle.mWorld.Objects().GetAllObjects()) {
            const uint32_t id = object->mId;
            if ((id & ObjectManager::kEffectIdBits) == ObjectManager::kEffectIdBits)
                continue;
            (IsLocalObjectId(id) ? highestLocal : highestShared) = std::max(IsLocalObjectId(id) ? highestLocal : highestShared, id);
        }
        JournalManager manager;
        ASSERT_TRUE(manager.Save(journal.c_str()));
        const std::string bytes = mFolder.Read("patched.jnl");
        const size_t shellState = StateAt(bytes, *shell);
        ASSERT_NE(shellState, std::string::npos);
        std::ostringstream target;
        shell->mTarget.Save(target);
        shellTarget = shellState + GameObject::kStateSize;
        shellTime = shellTarget + target.str().size();
        CAS* support = battle.mWorld.All<CAS>().at(0);
        const size_t supportState = StateAt(bytes, *support);
        ASSERT_NE(supportState, std::string::npos);
        strikePoint = supportState + GameObject::kStateSize + CAS::kStateSize;
        const size_t battleState = bytes.find(std::string(JournalManager::kBattleStateSection) + '\0');
        ASSERT_NE(battleState, std::string::npos);
        counters = battleState - 8;
    }
    ASSERT_NE(highestLocal, 0u) << "no local object to check the local counter against";
    const std::string saved = mFolder.Read("patched.jnl");
    constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        std::function<void(std::string&)> patch;
        const char* logged; // the line the load logs
        bool loads;
    };
    const Case cases[] = {
        {"a shell at a vehicle 5,894 s from landing",
         [&](std::string& b) { PutFloat(b, shellTime, 5894.0f); }, "is longer than any flight", true},
        {"a shell without a target 1e30 s from landing",
         [&](std::string& b) {
             b.at(shellTarget) = 0;
             PutFloat(b, shellTime, 1e30f);
         },
         "is longer than any flight", true},
        {"a shell's time that is not a number", [&](std::string& b) { PutFloat(b, shellTime, kNotANumber); },
         "time to impact is not a finite number", false},
        {"the shared id counter below the shared ids",
         [&](std::string& b) { PutUInt32(b, counters, highestShared - 1); },
         "Object journal: the shared id counter", true},
        {"the shared id counter among the local ids",
         [&](std::string& b) { PutUInt32(b, counters, 0x80000005u); },
         "lies outside the shared ids", false},
        {"the local id counter below the local ids",
         [&](std::string& b) { PutUInt32(b, counters + 4, highestLocal - 1); },
         "Object journal: the local id counter", true},
        {"the local id counter among the effects' ids",
         [&](std::string& b) { PutUInt32(b, counters + 4, 0xC0000005u); },
         "lies outside the local ids", false},
        {"a strike point that is not a number",
         [&](std::string& b) { PutFloat(b, strikePoint, kNotANumber); }, "strike point is not a finite number",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = saved;
        c.patch(bytes);
        mFolder.Write("case.jnl", bytes);
        CapturedLog log;
        BundledBattle resumed(path, mFolder.Win(), mFolder.Win("case.jnl"), new KitLibrary);
        EXPECT_EQ(log.Count(c.logged), 1) << log.Joined();
        EXPECT_EQ(mFolder.Read("case.jnl"), bytes) << "the journal file changed";
        if (!c.loads) {
            EXPECT_FALSE(resumed.mLoaded);
            continue;
        }
        ASSERT_TRUE(resumed.mLoaded) << log.Joined();
        ASSERT_TRUE(resumed.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
        const auto* shell = dynamic_cast<const Projectile*>(resumed.mWorld.Objects().FindObject(shellId));
        ASSERT_NE(shell, nullptr);
        // Across the gorge1 map and back up to an aircraft at most.
        EXPECT_LT(shell->mTimeToImpact, 30.0f);
        int ticks = 0;
        for (; ticks < 400 && resumed.mWorld.Objects().FindObject(shellId) != nullptr; ++ticks)
            resumed.Play(1);
        EXPECT_EQ(resumed.mWorld.Objects().FindObject(shellId), nullptr) << "the shell never landed";
        // What was made after the load (shells, bombs, the strike's) took
        // ids of its own.
        std::set<uint32_t> ids;
        for (const GameObject* object : resumed.mWorld.Objects().GetAllObjects())
            EXPECT_TRUE(ids.insert(object->mId).second) << "two objects share id " << object->mId;
    }
}

} // namespace inflightsavetest

namespace inflightsavetest {

// Gorge1's strike, with a helicopter of force 1 standing by behind its
// first platoon, in no platoon of its own.
bool StartTheGorgeStrikeBesideAHelicopter(BundledBattle& battle, const TempFolder& folder)
{
    if (!StartTheGorgeStrike(battle, folder) || Platoon(battle, 1, 0) == nullptr)
        return false;
    const Vector3 own = Platoon(battle, 1, 0)->mPosition;
    const Vector3 at(own.x - 150.0f, own.y, own.z);
    const GameObject* helicopter = battle.mWorld.Arb().CreateSharedObject("Helicopter", 1, &at);
    return helicopter != nullptr && (helicopter->mFlags & kFlagRotaryWing) != 0;
}

// An air strike under way on gorge1, saved before its first bomb, with the
// id of its aircraft in the journal changed to name what cannot fly it: a
// helicopter or a tank of its own force, a tank of the enemy's, or the air
// support itself; or to name nothing. The load takes the battle but not
// that link, with its line for a named object; the strike ends at the
// first tick as for a lost aircraft, drops nothing, and the real aeroplane
// leaves the battle as at a strike's end instead of flying on with no
// strike. The object named stays in the battle. A later save of that
// battle loads without a word.
TEST_F(InFlightSaveTest, AStrikeWhoseSavedAircraftIsNoAircraftEnds)
{
    const std::string path = Install(Gorge1());
    const Scene strike{"strike", Gorge1(), StartTheGorgeStrikeBesideAHelicopter,
                       [](BundledBattle&, int) { return false; }};
    const std::string journal = mFolder.Win("strike.jnl");
    uint32_t supportId = kNoObjectId;
    uint32_t aircraftId = kNoObjectId;
    uint32_t ownTank = kNoObjectId;
    uint32_t enemyTank = kNoObjectId;
    uint32_t helicopter = kNoObjectId;
    int32_t usesLeft = 0;
    size_t aircraftAt = 0; // the saved aircraft id in the journal
    {
        BundledBattle battle(path, new KitLibrary);
        SaveAt(battle, strike, false, 20, journal);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Bombs(battle), 0u);
        CAS* support = battle.mWorld.All<CAS>().at(0);
        ASSERT_TRUE(support->mBusy);
        ASSERT_NE(support->mAircraft, nullptr);
        supportId = support->mId;
        aircraftId = support->mAircraft->mId;
        usesLeft = support->mUsesLeft;
        ASSERT_NE(Platoon(battle, 1, 0), nullptr);
        ASSERT_NE(Platoon(battle, 2, 0), nullptr);
        ownTank = Platoon(battle, 1, 0)->GetVehicle(0)->mId;
        enemyTank = Platoon(battle, 2, 0)->GetVehicle(0)->mId;
        for (const Actor* vehicle : battle.mWorld.All<Actor>())
            if ((vehicle->mFlags & kFlagRotaryWing) != 0 && vehicle->mForce == 1)
                helicopter = vehicle->mId;
        ASSERT_NE(helicopter, kNoObjectId);
        const size_t supportState = StateAt(mFolder.Read("strike.jnl"), *support);
        ASSERT_NE(supportState, std::string::npos);
        aircraftAt = supportState + GameObject::kStateSize + 9;
    }
    const std::string saved = mFolder.Read("strike.jnl");

    struct Case
    {
        const char* name;
        uint32_t named;
        bool exists; // the id names an object
    };
    const Case cases[] = {
        {"a helicopter of its own force", helicopter, true},
        {"a tank of its own force", ownTank, true},
        {"an enemy tank", enemyTank, true},
        {"the air support itself", supportId, true},
        {"an id that names nothing", 0x7FFFFFF0u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = saved;
        PutUInt32(bytes, aircraftAt, c.named);
        mFolder.Write("case.jnl", bytes);
        CapturedLog log;
        BundledBattle resumed(path, mFolder.Win(), mFolder.Win("case.jnl"), new KitLibrary);
        ASSERT_TRUE(resumed.mLoaded) << log.Joined();
        ASSERT_TRUE(resumed.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
        EXPECT_EQ(log.Count("Saved state: air support " + std::to_string(supportId) + "'s aircraft " +
                            std::to_string(c.named) + " is not an aeroplane of its force"),
                  c.exists ? 1 : 0)
            << log.Joined();
        const CAS* support = resumed.mWorld.All<CAS>().at(0);
        EXPECT_EQ(support->mAircraft, nullptr);
        // The real aircraft leaves with the strike.
        const GameObject* aircraft = resumed.mWorld.Objects().FindObject(aircraftId);
        ASSERT_NE(aircraft, nullptr);
        EXPECT_FALSE(aircraft->mActive);
        EXPECT_EQ(log.Count("Saved state: aircraft " + std::to_string(aircraftId) + " of air support " +
                            std::to_string(supportId) + "'s force, flown by no strike, leaves the battle"),
                  1)
            << log.Joined();
        // The named object is left as it was.
        const auto namedActive = [&resumed, &c] {
            const GameObject* named = resumed.mWorld.Objects().FindObject(c.named);
            return named != nullptr && named->mActive;
        };
        EXPECT_EQ(namedActive(), c.exists);

        log.Clear();
        resumed.Play(1);
        EXPECT_FALSE(support->mBusy);
        EXPECT_EQ(log.Count("CAS: force 1's air strike ends, the aircraft shot down"), 1) << log.Joined();
        resumed.Play(kSceneWithin);
        EXPECT_EQ(Bombs(resumed), 0u);
        EXPECT_EQ(support->mUsesLeft, usesLeft);
        EXPECT_EQ(log.Count("CAS: "), 1) << log.Joined();
        // The helicopter, out of the fight, stays in the battle after the
        // strike's end.
        if (c.named == helicopter) {
            EXPECT_TRUE(namedActive());
        }

        JournalManager manager;
        ASSERT_TRUE(manager.Save(mFolder.Win("again.jnl").c_str()));
        log.Clear();
        BundledBattle again(path, mFolder.Win(), mFolder.Win("again.jnl"), new KitLibrary);
        EXPECT_TRUE(again.mLoaded) << log.Joined();
        EXPECT_EQ(log.Count("Saved state"), 0) << log.Joined();
        EXPECT_FALSE(again.mWorld.All<CAS>().at(0)->mBusy);
    }
}

} // namespace inflightsavetest
