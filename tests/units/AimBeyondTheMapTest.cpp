// Aim points, shell targets, work sites, marker points and limits beyond the
// map (NaN, +-inf, 1e30, 3e38) from messages, saves and mission files. Once a
// gun told to aim at (1e30, 1e30) fired at it for ever and no shell landed,
// one told NaN spun NaN and the battle could no longer be saved; a bridge or
// a minefield beyond the map was reported made; a patrol path point beyond
// it held its platoon still; a saved velocity limit of -8e30 loaded and the
// next save was refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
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
#include "orders/DeployBridgeOrder.h"
#include "orders/MineWorkOrder.h"
#include "orders/PlaceMinesOrder.h"
#include "orders/PlatoonOrderController.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TerrainSample.h"
#include "units/Actor.h"
#include "units/Bridgelayer.h"
#include "units/BundledBattle.h"
#include "units/Minefield.h"
#include "units/Projectile.h"
#include "units/Unit.h"
#include "world/Bridge.h"
#include "world/ObjectManager.h"

namespace aimbeyondtest {

using bundledtest::BundledBattle;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kAimValues[] = {kNaN, kInf, -kInf, 1e30f, 3e38f};
constexpr float kExtent = sampledata::kSampleExtent;
// Ten battle minutes of ticks of a tenth of a second.
constexpr int kBattleTicks = 6000;
// A shell fired on the map lands within the time it takes to fly from one
// corner to the other and as high as the map is wide, and a second more.
const float kLongestFlight = std::sqrt(3.0f) * kExtent * Projectile::kSecondsPerUnit + 1.0f;

std::string AimText(float value)
{
    return std::to_string(value);
}

std::string AimBytes(std::initializer_list<float> values)
{
    std::string bytes;
    for (float value : values) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(bits >> (8 * i)));
    }
    return bytes;
}

// Where the marker's bytes stand in the file, which must hold them once.
size_t FindMarkOnce(const std::string& bytes, const std::string& mark)
{
    const size_t at = bytes.find(mark);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) {
        EXPECT_EQ(bytes.find(mark, at + 1), std::string::npos);
    }
    return at;
}

std::string WithValueAt(std::string bytes, size_t at, float value)
{
    return bytes.replace(at, 4, AimBytes({value}));
}

bool FiniteVector(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The live shells of a battle and when each was first seen: the oldest
// shell's age, measured in game time.
class ShellWatch
{
public:
    void Look(BundledBattle& battle)
    {
        const float now = battle.mWorld.mApp.mClock->mGameTime;
        std::map<uint32_t, float> seen;
        for (Projectile* shell : battle.mWorld.All<Projectile>()) {
            if (!shell->mActive)
                continue;
            const auto known = mFirstSeen.find(shell->mId);
            seen[shell->mId] = known != mFirstSeen.end() ? known->second : now;
            if (known == mFirstSeen.end())
                ++mCount;
        }
        mFirstSeen = std::move(seen);
        for (const auto& [id, first] : mFirstSeen)
            mOldest = std::max(mOldest, now - first);
    }
    float mOldest = 0.0f;
    int mCount = 0; // shells seen

private:
    std::map<uint32_t, float> mFirstSeen;
};

// The first body of the battle whose motion is not a number; empty when
// there is none.
std::string FindNotANumber(BundledBattle& battle)
{
    for (const GameObject* object : battle.mWorld.Objects().GetAllObjects()) {
        const std::string name = "object " + std::to_string(object->mId);
        if (!FiniteVector(object->mPosition))
            return name + " stands nowhere";
        if (const auto* body = dynamic_cast<const PhysicalObject*>(object)) {
            if (!FiniteVector(body->mAngularVelocity))
                return name + " spins NaN";
            if (!FiniteVector(body->mVelocity))
                return name + " moves NaN";
        }
    }
    return "";
}

class AimBeyondTheMapTest : public ::testing::Test
{
protected:
    AimBeyondTheMapTest() : mCurrent(mFolder.Path())
    {
        EXPECT_TRUE(sampledata::WriteVehicles(mFolder.Path()));
        mGorge = bundledtest::WriteInstalled(mFolder, missions::kBundledMissions[3]);
    }

    // The two players' map with each side's gun, mine layer and
    // bridgelayer, a few ticks in, ready to be saved; the guns aim with
    // their turrets (the vehicles' kits).
    struct Battle
    {
        explicit Battle(AimBeyondTheMapTest& test) : battle(test.mGorge, new KitLibrary)
        {
            battle.UseInstallFolder(test.mFolder.Win());
            EXPECT_TRUE(battle.mWorld.Rules().SelectMission("gorge1.qve"));
            battle.Play(1);
            gun = FindVehicle(battle, kAbilityArtillery);
        }
        static Actor* FindVehicle(BundledBattle& battle, uint32_t ability)
        {
            for (Actor* vehicle : battle.mWorld.All<Actor>())
                if (vehicle->mForce == 1 && (vehicle->mAbilities & ability) != 0)
                    return vehicle;
            return nullptr;
        }
        BundledBattle battle;
        Actor* gun = nullptr;
    };

    // A shell of the gun's weapon, as the weapon fires one, told its target
    // point by message 39.
    static Projectile* FireShell(BundledBattle& battle, Actor& gun, const Vector3& target)
    {
        Arbiter& arbiter = battle.mWorld.Arb();
        GameObject* made = arbiter.CreateObjectFromTemplate("Projectile", 0, nullptr);
        auto* shell = dynamic_cast<Projectile*>(made);
        if (shell == nullptr)
            return nullptr;
        MessageArg launcher(gun.mWeapons[0] != nullptr ? gun.mWeapons[0]->mId : kNoObjectId);
        arbiter.SendToObject(shell, kMsgSetLauncher, &launcher, nullptr);
        MessageArg position(gun.mPosition + Vector3(0.0f, 0.0f, 3.0f));
        arbiter.SendToObject(shell, kMsgSetPosition, &position, nullptr);
        MessageArg point(target);
        MessageArg aimError(Vector3(0.0f, 0.0f, 0.0f));
        arbiter.SendToObject(shell, kMsgSetMunitionTargetPoint, &point, &aimError);
        return shell;
    }

    // Ten battle minutes: no shell lives longer than a flight over the map
    // takes, nothing moves or spins NaN, and a save made then loads back
    // and plays on. The shells seen.
    int ExpectTenMinutesPlayAndLoadBack(BundledBattle& battle)
    {
        ShellWatch shells;
        for (int tick = 0; tick < kBattleTicks; tick += 10) {
            battle.Play(10);
            shells.Look(battle);
        }
        EXPECT_LE(shells.mOldest, kLongestFlight);
        EXPECT_EQ(FindNotANumber(battle), "");
        const std::string journal = mFolder.Win("later.jnl");
        std::string failure;
        JournalManager manager;
        EXPECT_TRUE(manager.Save(journal.c_str(), &failure)) << failure;
        CapturedLog log;
        BundledBattle loaded(mGorge, mFolder.Win(), journal, new KitLibrary);
        EXPECT_TRUE(loaded.mLoaded) << log.Joined();
        EXPECT_EQ(log.Count("Saved state"), 0) << log.Joined();
        if (loaded.mLoaded) {
            loaded.Play(20);
            EXPECT_EQ(FindNotANumber(loaded), "");
        }
        return shells.mCount;
    }

    TempFolder mFolder{"brannoch-aim-"};
    CurrentFolderGuard mCurrent;
    std::string mGorge;
};

// Message 37 (a vehicle's aim point, also from a client for its own
// vehicles) and message 39 (a shell's target point): a point that is not a
// number is refused, one beyond the map is aimed at on its edge.
TEST_F(AimBeyondTheMapTest, AimPointMessagesLandOnTheMap)
{
    for (int number : {kMsgSetTargetPoint, kMsgSetMunitionTargetPoint}) {
        for (float value : kAimValues) {
            SCOPED_TRACE("message " + std::to_string(number) + " at " + AimText(value));
            Battle b(*this);
            ASSERT_NE(b.gun, nullptr);
            const Vector3 point(value, -value, value);
            CapturedLog log;
            if (number == kMsgSetTargetPoint) {
                MessageArg a1(point);
                MessageArg none;
                b.battle.mWorld.Arb().SendToObject(b.gun, number, &a1, &none);
                if (std::isfinite(value)) {
                    // Aimed at the map's edge, no higher than it is wide.
                    ASSERT_TRUE(b.gun->mTarget.mIsPosition);
                    EXPECT_EQ(b.gun->mTarget.mPoint.x, kExtent);
                    EXPECT_EQ(b.gun->mTarget.mPoint.y, 0.0f);
                    EXPECT_EQ(b.gun->mTarget.mPoint.z, kExtent);
                } else {
                    EXPECT_TRUE(!b.gun->mTarget.mIsPosition || FiniteVector(b.gun->mTarget.mPoint));
                }
            } else {
                Projectile* shell = FireShell(b.battle, *b.gun, point);
                ASSERT_NE(shell, nullptr);
                if (std::isfinite(value)) {
                    EXPECT_LE(shell->mTimeToImpact, kLongestFlight);
                } else {
                    // A dud: gone without a blast.
                    EXPECT_FALSE(shell->mActive);
                }
            }
            EXPECT_EQ(log.Count("Message " + std::to_string(number) + ": object "), 1) << log.Joined();
            const int shells = ExpectTenMinutesPlayAndLoadBack(b.battle);
            if (number == kMsgSetTargetPoint && std::isfinite(value)) {
                // The gun fires at the map's edge, and its shells land.
                EXPECT_GT(shells, 10);
            }
        }
    }
}

// A peer that sends the same bad aim point on every tick grows the log by a
// handful of lines, not one a message.
TEST_F(AimBeyondTheMapTest, AnAimPointSentOnEveryTickIsLoggedOnceThenCounted)
{
    for (float value : {std::numeric_limits<float>::quiet_NaN(), 1.0e30f}) {
        SCOPED_TRACE(AimText(value));
        Battle b(*this);
        ASSERT_NE(b.gun, nullptr);
        CapturedLog log;
        for (int tick = 0; tick < 1000; ++tick) {
            MessageArg a1(Vector3(value, value, 0.0f));
            MessageArg none;
            b.battle.mWorld.Arb().SendToObject(b.gun, kMsgSetTargetPoint, &a1, &none);
        }
        const int lines = log.Count("Message " + std::to_string(kMsgSetTargetPoint) + ": object ");
        EXPECT_GE(lines, 1) << log.Joined();
        EXPECT_LE(lines, 4) << log.Joined();
    }
}

// A save whose gun's target point, shell's target point, shell's time to
// impact or vehicle's velocity or speed limit is damaged: a place or a
// limit the shared checks refuse refuses the file with one line; a time
// longer than the shell's flight is cut to it and the battle plays on.
TEST_F(AimBeyondTheMapTest, SavedAimPointsFlightsAndLimitsAreChecked)
{
    const Vector3 kGunAimMark(1234.5f, 2345.25f, 34.75f);
    const Vector3 kShellAimMark(2222.75f, 1111.25f, 12.5f);
    constexpr float kFlightMark = 1.2345678f;
    constexpr float kVelocityLimitMark = 87.654321f;
    constexpr float kSpeedLimitMark = 23.456789f;
    const std::string journal = mFolder.Win("battle.jnl");
    uint32_t gunId = 0;
    uint32_t shellId = 0;
    {
        Battle b(*this);
        ASSERT_NE(b.gun, nullptr);
        b.gun->mTarget = OrderTarget(kGunAimMark);
        b.gun->mMaxVelocity.y = kVelocityLimitMark;
        b.gun->mSpeedLimit = kSpeedLimitMark;
        Projectile* shell = FireShell(b.battle, *b.gun, kShellAimMark);
        ASSERT_NE(shell, nullptr);
        ASSERT_GT(shell->mTimeToImpact, kFlightMark);
        shell->mTimeToImpact = kFlightMark;
        gunId = b.gun->mId;
        shellId = shell->mId;
        JournalManager manager;
        ASSERT_TRUE(manager.Save(journal.c_str()));
    }
    const std::string saved = mFolder.Read("battle.jnl");

    struct Field
    {
        const char* name;
        size_t at;
        uint32_t id;           // the object the line names; 0: a target line
        bool takesLargeValues; // a finite value is taken, cut to the flight
    };
    const Field fields[] = {
        {"gun's target point", FindMarkOnce(saved, AimBytes({kGunAimMark.x})), 0, false},
        {"shell's target point", FindMarkOnce(saved, AimBytes({kShellAimMark.y})), 0, false},
        {"time to impact", FindMarkOnce(saved, AimBytes({kFlightMark})), shellId, true},
        {"velocity limit", FindMarkOnce(saved, AimBytes({kVelocityLimitMark})), gunId, false},
        {"speed limit", FindMarkOnce(saved, AimBytes({kSpeedLimitMark})), gunId, false},
    };
    for (const Field& field : fields) {
        ASSERT_NE(field.at, std::string::npos) << field.name;
        for (float value : {kNaN, kInf, -kInf, 1e30f, 3e38f, -8e30f}) {
            SCOPED_TRACE(std::string(field.name) + " " + AimText(value));
            mFolder.Write("damaged.jnl", WithValueAt(saved, field.at, value));
            CapturedLog log;
            BundledBattle loaded(mGorge, mFolder.Win(), mFolder.Win("damaged.jnl"), new KitLibrary);
            if (field.takesLargeValues && std::isfinite(value) && value > 0.0f) {
                ASSERT_TRUE(loaded.mLoaded) << log.Joined();
                const auto* shell = dynamic_cast<const Projectile*>(loaded.mWorld.Objects().FindObject(shellId));
                ASSERT_NE(shell, nullptr);
                EXPECT_LE(shell->mTimeToImpact, kLongestFlight);
                ExpectTenMinutesPlayAndLoadBack(loaded);
                continue;
            }
            if (field.takesLargeValues && std::isfinite(value)) {
                // Below 0: the shell lands at the next tick.
                EXPECT_TRUE(loaded.mLoaded) << log.Joined();
                continue;
            }
            EXPECT_FALSE(loaded.mLoaded);
            const std::string line = field.id == 0 ? std::string("Saved state: a target point ")
                                                   : "Saved state: object " + std::to_string(field.id) + "'s " +
                                                         field.name + " ";
            EXPECT_EQ(log.Count(line), 1) << log.Joined();
        }
    }
}

// A saved bridge-laying or mine-laying order whose site lies beyond the
// map is refused with one line naming the platoon and the site.
TEST_F(AimBeyondTheMapTest, SavedWorkSitesBeyondTheMapAreRefused)
{
    const Vector2 kBridgeMark(3012.25f, 3890.75f);
    const Vector2 kMineMark(1044.5f, 2612.75f);
    const std::string journal = mFolder.Win("battle.jnl");
    uint32_t layers = 0;
    uint32_t sappers = 0;
    {
        Battle b(*this);
        Actor* layer = nullptr;
        for (Bridgelayer* candidate : b.battle.mWorld.All<Bridgelayer>())
            if (candidate->mForce == 1 && layer == nullptr)
                layer = candidate;
        Actor* sapper = Battle::FindVehicle(b.battle, kAbilityMines);
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(sapper, nullptr);
        Unit* layerPlatoon = dynamic_cast<Unit*>(b.battle.mWorld.Objects().FindObject(layer->mOwnerUnitId));
        Unit* sapperPlatoon = dynamic_cast<Unit*>(b.battle.mWorld.Objects().FindObject(sapper->mOwnerUnitId));
        ASSERT_NE(layerPlatoon, nullptr);
        ASSERT_NE(sapperPlatoon, nullptr);
        auto bridge = std::make_unique<DeployBridgeOrder>(layerPlatoon->mId, kBridgeMark);
        bridge->mBridgeStart = kBridgeMark;
        layerPlatoon->mOrderController->PushBack(std::move(bridge));
        const Vector2 given(kMineMark.x + 50.0f, kMineMark.y + 50.0f);
        auto mines = std::make_unique<PlaceMinesOrder>(sapperPlatoon->mId, given, 0.0f);
        mines->mSite = kMineMark;
        mines->mWanderPoint = Vector2(kMineMark.x + 1.0f, kMineMark.y);
        sapperPlatoon->mOrderController->PushBack(std::move(mines));
        layers = layerPlatoon->mId;
        sappers = sapperPlatoon->mId;
        JournalManager manager;
        ASSERT_TRUE(manager.Save(journal.c_str()));
    }
    const std::string saved = mFolder.Read("battle.jnl");
    struct Site
    {
        const char* name;
        uint32_t platoon;
        size_t at;
    };
    const Site sites[] = {
        {"bridge start", layers, FindMarkOnce(saved, AimBytes({kBridgeMark.x, kBridgeMark.y}))},
        {"mine site", sappers, FindMarkOnce(saved, AimBytes({kMineMark.x, kMineMark.y}))},
    };
    for (const Site& site : sites) {
        ASSERT_NE(site.at, std::string::npos) << site.name;
        for (float value : {kNaN, kInf, 1e30f, 3e38f, -1e30f}) {
            SCOPED_TRACE(std::string(site.name) + " " + AimText(value));
            mFolder.Write("damaged.jnl", WithValueAt(saved, site.at, value));
            CapturedLog log;
            BundledBattle loaded(mGorge, mFolder.Win(), mFolder.Win("damaged.jnl"), new KitLibrary);
            EXPECT_FALSE(loaded.mLoaded);
            if (std::isfinite(value)) {
                EXPECT_EQ(log.Count("Saved state: object " + std::to_string(site.platoon) + "'s " + site.name),
                          1)
                    << log.Joined();
            }
        }
    }
}

// A mission whose key path (the patrol path ridge2's script starts) has a
// point beyond the map is refused with one line naming the path.
TEST_F(AimBeyondTheMapTest, MissionPathPointsBeyondTheMapAreRefused)
{
    const std::string path = bundledtest::WriteInstalled(mFolder, missions::kBundledMissions[1]);
    const std::string mission = mFolder.Read("scenarios/ridge2.qve");
    const auto& point = missions::kPatrolPath[2];
    const size_t at = FindMarkOnce(mission, AimBytes({point[0], kExtent - point[1]}));
    ASSERT_NE(at, std::string::npos);
    {
        CapturedLog log;
        BundledBattle plain(path);
        EXPECT_TRUE(plain.mLoaded) << log.Joined();
    }
    for (size_t part : {size_t{0}, size_t{4}}) {
        for (float value : kAimValues) {
            SCOPED_TRACE((part == 0 ? "x " : "y ") + AimText(value));
            mFolder.Write("scenarios/ridge2.qve", WithValueAt(mission, at + part, value));
            CapturedLog log;
            BundledBattle damaged(path);
            EXPECT_FALSE(damaged.mLoaded);
            EXPECT_EQ(log.Count("Mission: object " + std::to_string(missions::kPatrolPathId) + "'s marker point"), 1)
                << log.Joined();
        }
    }
}

// Orders whose site went beyond the map by a way no check guards: the work
// cannot be done, so the order ends as failed, with one line and without
// the done voice; no bridge is laid nor counted as used, no minefield made.
class FailedWorkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path()));
        mRidge1 = bundledtest::WriteBundled(mFolder, missions::kBundledMissions[0]);
    }

    struct MappedBattle : BundledBattle
    {
        MappedBattle(const std::string& mission, const TempFolder& folder) : BundledBattle(mission, new KitLibrary)
        {
            mOpened = UseMap(folder.Path(), sampledata::SampleQuadrantWriter());
        }
        size_t SoundsNamed(std::initializer_list<const char*> parts, size_t from) const
        {
            size_t count = 0;
            const auto& played = mWorld.mSounds->mPlayed;
            for (size_t i = from; i < played.size(); ++i)
                for (const char* part : parts)
                    if (played[i].mName.find(part) != std::string::npos) {
                        ++count;
                        break;
                    }
            return count;
        }
        bool mOpened = false;
    };

    TempFolder mFolder{"brannoch-failedwork-"};
    CurrentFolderGuard mCurrent{mFolder.Path()};
    std::string mRidge1;
};

TEST_F(FailedWorkTest, ABridgeBeyondTheMapEndsTheOrderAsFailed)
{
    for (float value : {1e30f, 3e38f, -1e30f}) {
        SCOPED_TRACE(AimText(value));
        MappedBattle battle(mRidge1, mFolder);
        ASSERT_TRUE(battle.mLoaded && battle.mOpened);
        Unit* platoon = battle.mWorld.Rules().GetForce(1)->GetPlatoon(missions::kBridgelayerSlot);
        ASSERT_NE(platoon, nullptr);
        auto* layer = dynamic_cast<Bridgelayer*>(platoon->GetVehicle(0));
        ASSERT_NE(layer, nullptr);
        battle.Play(1);
        MessageArg click;
        click.SetVector2(Vector2(missions::kBridgeSiteAt[0], missions::kBridgeSiteAt[1]));
        MessageArg none;
        battle.mWorld.Arb().SendToObject(platoon, kMsgOrderDeployBridge, &click, &none);
        ASSERT_EQ(platoon->mOrderController->GetFrontOrderType(), kOrderDeployBridge);
        auto* order = static_cast<DeployBridgeOrder*>(platoon->mOrderController->Front());
        // At the start of the gap, the far end goes beyond the map.
        int ticks = 0;
        for (; ticks < 3000 && order->mWorkState == DeployBridgeOrder::kApproach; ++ticks)
            battle.Play(1);
        ASSERT_NE(order->mWorkState, DeployBridgeOrder::kApproach);
        order->mBridgeEnd = Vector2(value, value);
        const size_t sounds = battle.mWorld.mSounds->mPlayed.size();
        CapturedLog log;
        for (int seconds = 0; seconds < 300 && platoon->mOrderController->GetOrderCount() > 0; ++seconds)
            battle.Play(10);
        EXPECT_EQ(platoon->mOrderController->GetOrderCount(), 0);
        EXPECT_EQ(log.Count("DeployBridgeOrder: platoon " + std::to_string(platoon->mId) + "'s work failed"), 1)
            << log.Joined();
        EXPECT_FALSE(layer->mBridgeLaid);
        EXPECT_TRUE(battle.MadeFrom<Bridge>("WolverineBridge").empty());
        EXPECT_EQ(battle.SoundsNamed({"bdd1", "_gd"}, sounds), 0u);
        // The layer still carries its bridge, and lays it where it can.
        MessageArg again;
        again.SetVector2(Vector2(missions::kBridgeSiteAt[0], missions::kBridgeSiteAt[1]));
        battle.mWorld.Arb().SendToObject(platoon, kMsgOrderDeployBridge, &again, &none);
        for (int seconds = 0; seconds < 300 && platoon->mOrderController->GetOrderCount() > 0; ++seconds)
            battle.Play(10);
        EXPECT_TRUE(layer->mBridgeLaid);
        EXPECT_EQ(battle.MadeFrom<Bridge>("WolverineBridge").size(), 1u);
    }
}

TEST_F(FailedWorkTest, MinesBeyondTheMapEndTheOrderAsFailed)
{
    for (float value : {1e30f, 3e38f, -1e30f}) {
        SCOPED_TRACE(AimText(value));
        MappedBattle battle(mRidge1, mFolder);
        ASSERT_TRUE(battle.mLoaded && battle.mOpened);
        Unit* platoon = battle.mWorld.Rules().GetForce(1)->GetPlatoon(1);
        ASSERT_NE(platoon, nullptr);
        platoon->GetVehicle(2)->mAbilities |= kAbilityMines;
        battle.Play(1);
        const size_t fields = battle.mWorld.All<Minefield>().size();
        MessageArg site;
        site.SetVector2(Vector2(platoon->mPosition.x, platoon->mPosition.y - 400.0f));
        MessageArg none;
        battle.mWorld.Arb().SendToObject(platoon, kMsgOrderPlaceMines, &site, &none);
        ASSERT_EQ(platoon->mOrderController->GetFrontOrderType(), kOrderPlaceMines);
        auto* order = static_cast<MineWorkOrder*>(platoon->mOrderController->Front());
        for (int ticks = 0; ticks < 3000 && order->mWorkState != MineWorkOrder::kWorking; ++ticks)
            battle.Play(1);
        ASSERT_EQ(order->mWorkState, MineWorkOrder::kWorking);
        // At work, the site goes beyond the map.
        order->mSite = Vector2(value, -value);
        const size_t sounds = battle.mWorld.mSounds->mPlayed.size();
        CapturedLog log;
        for (int seconds = 0; seconds < 300 && platoon->mOrderController->GetOrderCount() > 0; ++seconds)
            battle.Play(10);
        EXPECT_EQ(platoon->mOrderController->GetOrderCount(), 0);
        EXPECT_EQ(log.Count("PlaceMinesOrder: platoon " + std::to_string(platoon->mId) + "'s work failed"), 1)
            << log.Joined();
        EXPECT_EQ(log.Count("Unable to create minefield"), 0) << log.Joined();
        EXPECT_EQ(battle.mWorld.All<Minefield>().size(), fields);
        EXPECT_EQ(battle.SoundsNamed({"va_mdd1", "va_gd"}, sounds), 0u);
    }
}

} // namespace aimbeyondtest
