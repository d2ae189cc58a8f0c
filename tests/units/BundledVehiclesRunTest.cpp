// The bundled vehicle templates at work in the bundled mission, played
// headless with fixed seeds: a tank's motion states and speed limits by
// ground, a helicopter's flight height, a bridgelayer laying its bridge, an
// aeroplane in its band, a close-air-support strike and the minefield.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "common/renderer/KitModel.h"
#include "common/renderer/ModelKit.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "game/Sides.h"
#include "terrain/TerrainAtlas.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TerrainSample.h"
#include "units/Bomb.h"
#include "units/BundledBattle.h"
#include "units/Bridgelayer.h"
#include "units/CAS.h"
#include "units/FixedWing.h"
#include "units/Minefield.h"
#include "units/Projectile.h"
#include "units/RotaryWing.h"
#include "units/Tracked.h"
#include "units/Unit.h"
#include "world/Bridge.h"
#include "world/ObjectManager.h"

namespace {

using bundledtest::BundledBattle;
using bundledtest::WriteBundled;

class BundledVehiclesRunTest : public ::testing::Test
{
protected:
    std::string Ridge1() { return WriteBundled(mFolder, missions::kBundledMissions[0]); }

    // A vehicle of the bundled template for the force, placed and bound as
    // its resource file would bind it (this run has none).
    template <typename T>
    static T* Place(BundledBattle& battle, const char* templateName, int force, const Vector3& at)
    {
        GameObject* made = battle.mWorld.Arb().CreateObjectFromTemplate(templateName, force, &at);
        auto* vehicle = dynamic_cast<T*>(made);
        EXPECT_NE(vehicle, nullptr) << templateName;
        if (vehicle != nullptr)
            vehicle->BindResources(nullptr);
        return vehicle;
    }

    static void Send(GameObject& object, int number, MessageArg a1 = MessageArg(), MessageArg a2 = MessageArg())
    {
        object.HandleMessage(number, &a1, &a2);
    }


    TempFolder mFolder{"brannoch-vehicles-"};
};

// The tank template's top speed is 10 (30 once read); the ground scales it:
// road 1.0, open 0.75, swamp 0.5 (a tank of no platoon has no commander
// factor). Driven by 46 the states run starting, starting, moving ...
// stopping, stopping, idle.
TEST_F(BundledVehiclesRunTest, TankReportsMotionStatesAndSpeedLimitsByGround)
{
    BundledBattle battle(Ridge1());
    ASSERT_TRUE(battle.mLoaded);
    const auto* tankTemplate = dynamic_cast<const Actor*>(
        battle.mWorld.Objects().FindTemplate(String(missions::kTankTemplate)));
    ASSERT_NE(tankTemplate, nullptr);
    ASSERT_FLOAT_EQ(tankTemplate->mMaxSpeed, 30.0f);

    struct Case
    {
        const char* ground;
        Vector3 at;
        float limit;
    };
    const Case cases[] = {
        {"road", Vector3(1300.0f, missions::kRoadY, 0.0f), 30.0f},
        {"open", Vector3(1300.0f, missions::kRoadY + 300.0f, 0.0f), 22.5f},
        {"swamp", Vector3(2075.0f, 3450.0f, 0.0f), 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground);
        Tracked* tank = Place<Tracked>(battle, missions::kTankTemplate, 0, c.at);
        ASSERT_NE(tank, nullptr);
        std::vector<int32_t> states;
        bundledtest::DriveVehicle(*tank, 1.0f, 0.0f);
        for (int tick = 0; tick < 5; ++tick) {
            battle.Play(1);
            states.push_back(tank->mMotionState);
        }
        EXPECT_FLOAT_EQ(tank->mSpeedLimit, c.limit);
        bundledtest::DriveVehicle(*tank, 0.0f, 0.0f);
        for (int tick = 0; tick < 4; ++tick) {
            battle.Play(1);
            states.push_back(tank->mMotionState);
        }
        EXPECT_EQ(states, (std::vector<int32_t>{1, 1, 3, 3, 3, 2, 2, 0, 0}));
        battle.mWorld.Objects().DeleteObject(tank);
        battle.Play(1);
    }
}

// A helicopter joins a platoon of its force; the platoon's 69 sends it to
// the high flight height, where it settles near 120 above the ground.
TEST_F(BundledVehiclesRunTest, HelicopterSettlesAtTheHighFlightHeight)
{
    BundledBattle battle(Ridge1());
    ASSERT_TRUE(battle.mLoaded);
    // The first slot past the bridgelayers: a platoon without vehicles.
    Unit* platoon = battle.mWorld.Rules().GetForce(1)->GetPlatoon(missions::kBridgelayerSlot + 1);
    ASSERT_NE(platoon, nullptr);
    ASSERT_EQ(platoon->CountLiveVehicles(), 0);
    RotaryWing* helicopter = Place<RotaryWing>(battle, "Helicopter", 1, Vector3(800.0f, 1600.0f, 0.0f));
    ASSERT_NE(helicopter, nullptr);
    // Bound on the ground, it is put into the air 30 above it.
    EXPECT_NEAR(helicopter->GetBottom(), 30.0f, 0.5f);
    Send(*platoon, kMsgAddVehicle, MessageArg(helicopter->mId));
    ASSERT_EQ(platoon->GetVehicle(0), helicopter);
    ASSERT_FALSE(platoon->mHighAltitude);
    Send(*platoon, kMsgOrderSetHeight);
    ASSERT_TRUE(platoon->mHighAltitude);
    battle.Play(400);
    const float ground = battle.mWorld.mTerrain.GetSurfaceHeight(helicopter->mPosition);
    EXPECT_NEAR(helicopter->GetBottom() - ground, 120.0f, 3.0f);
}

// A kit whose root carries the bridgelayer's named parts as children.
struct LayerKit
{
    LayerKit()
    {
        auto* root = new KitModel(String("Hull"));
        for (const char* name : {"Bridge1", "Bridge2", "Jack", "Scoop Front", "Back Jack"})
            root->AddChild(new KitModel(String(name)));
        mKit.AddModel(root, 0, 0);
    }
    ModelKit mKit;
};

// Message 78 lays a "WolverineBridge" (the United States' layer is no
// MTU-72); the animation ends after five seconds with the vehicle's bridge
// parts hidden.
TEST_F(BundledVehiclesRunTest, BridgelayerLaysAWolverineBridge)
{
    BundledBattle battle(Ridge1());
    ASSERT_TRUE(battle.mLoaded);
    Bridgelayer* layer = Place<Bridgelayer>(battle, "BridgeTank", 1, Vector3(700.0f, 1200.0f, 0.0f));
    ASSERT_NE(layer, nullptr);
    LayerKit kit;
    layer->mModelKit = &kit.mKit;
    MessageArg start;
    start.SetVector2(Vector2(700.0f, 1200.0f));
    MessageArg end;
    end.SetVector2(Vector2(830.0f, 1200.0f));
    layer->HandleMessage(kMsgLayBridgeAt, &start, &end);
    ASSERT_TRUE(layer->mBridgeAnimating);

    battle.Play(49);
    EXPECT_TRUE(layer->mBridgeAnimating);
    battle.Play(3);
    EXPECT_FALSE(layer->mBridgeAnimating);
    EXPECT_GT(layer->mBridgeClock, 5.0f);
    EXPECT_TRUE(layer->mBridgeLaid);
    for (const char* part : {"Bridge1", "Bridge2"})
        EXPECT_FALSE(kit.mKit.FindPart(String(part))->mVisible) << part;
    const std::vector<Bridge*> laid = battle.MadeFrom<Bridge>("WolverineBridge");
    ASSERT_EQ(laid.size(), 1u);
    EXPECT_EQ(laid[0]->mForce, 1);
    layer->mModelKit = nullptr;
}

// Every bridgelayer the bundled missions place is its side's own: China's
// the "MTU-72" (by its game name, which picks the bridge it lays), the
// United States' the "BridgeTank"; China has one in its own campaign and on
// the two players' map.
TEST_F(BundledVehiclesRunTest, EverySidesBridgelayerIsItsOwn)
{
    std::vector<missions::BundledMission> all(std::begin(missions::kBundledMissions),
                                              std::end(missions::kBundledMissions));
    all.insert(all.end(), std::begin(missions::kChinaCampaignMissions), std::end(missions::kChinaCampaignMissions));
    all.push_back(missions::kFourForceMission);
    int ofChina = 0;
    int ofUS = 0;
    for (const missions::BundledMission& mission : all) {
        SCOPED_TRACE(mission.mName);
        BundledBattle battle(WriteBundled(mFolder, mission));
        ASSERT_TRUE(battle.mLoaded);
        for (const Bridgelayer* layer : battle.mWorld.All<Bridgelayer>()) {
            const bool china = layer->mSide == kSideChina;
            EXPECT_EQ(layer->mGameName, String(china ? "MTU-72" : "BridgeTank"));
            EXPECT_EQ(std::string(layer->mResourceName), china ? "mtu72.rsc" : "bridgelayer.rsc");
            (china ? ofChina : ofUS) += 1;
        }
    }
    EXPECT_GE(ofChina, 3);
    EXPECT_GE(ofUS, 3);
}

// China's bridgelayer in its first mission, with its bundled kit: laying
// unfolds the two end spans over the hull (half a turn each), pushes the
// span out 150 and lowers it 25, and leaves an "MTU72Bridge" of China's
// force across the gap, the carried span hidden.
TEST_F(BundledVehiclesRunTest, ChinasBridgelayerLaysTheMtu72Bridge)
{
    ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path()));
    CurrentFolderGuard inFolder(mFolder.Path());
    BundledBattle battle(WriteBundled(mFolder, missions::kChinaCampaignMissions[0]), new KitLibrary);
    ASSERT_TRUE(battle.mLoaded);
    Unit* layers = battle.mWorld.Rules().GetForce(1)->GetPlatoon(missions::kBridgelayerSlot);
    ASSERT_NE(layers, nullptr);
    auto* layer = dynamic_cast<Bridgelayer*>(layers->GetVehicle(0));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->mSide, kSideChina);
    ASSERT_NE(layer->mModelKit, nullptr) << "the MTU-72's kit did not bind";
    KitModel* parts[4] = {};
    const char* names[4] = {"Bridge1", "Bridge2 Back", "Bridge2 Front", "Jack"};
    for (int i = 0; i < 4; ++i) {
        parts[i] = layer->mModelKit->FindPart(String(names[i]));
        ASSERT_NE(parts[i], nullptr) << names[i];
    }
    KitModel* span = parts[0];
    const Vector3 spanAt = span->mOffset;
    const Vector2 start(layer->mPosition.x, layer->mPosition.y);
    MessageArg from;
    from.SetVector2(start);
    MessageArg to;
    to.SetVector2(start + Vector2(130.0f, 0.0f));
    layer->HandleMessage(kMsgLayBridgeAt, &from, &to);
    ASSERT_TRUE(layer->mBridgeAnimating);

    battle.Play(13);
    // Each end span has swung about half a turn: its length axis reversed.
    for (KitModel* end : {parts[1], parts[2]}) {
        const Vector3 along = end->mOrientation.Rotate(Vector3(1.0f, 0.0f, 0.0f));
        EXPECT_LT(along.x, -0.95f);
    }
    battle.Play(40);
    EXPECT_FALSE(layer->mBridgeAnimating);
    EXPECT_TRUE(layer->mBridgeLaid);
    // Within one tick's move of the phase's distance.
    EXPECT_NEAR(span->mOffset.x - spanAt.x, 150.0f, 8.6f);
    EXPECT_NEAR(span->mOffset.z - spanAt.z, -25.0f, 2.0f);
    EXPECT_FALSE(span->mVisible);
    const std::vector<Bridge*> laid = battle.MadeFrom<Bridge>("MTU72Bridge");
    ASSERT_EQ(laid.size(), 1u);
    EXPECT_EQ(laid[0]->mForce, 1);
    EXPECT_TRUE(battle.MadeFrom<Bridge>("WolverineBridge").empty());
}

// Driven ahead, the bundled aeroplane flies at 200, 50 to 100 above the
// ground.
TEST_F(BundledVehiclesRunTest, AeroplaneFliesAtItsSpeedInsideItsBand)
{
    BundledBattle battle(Ridge1());
    ASSERT_TRUE(battle.mLoaded);
    FixedWing* plane = Place<FixedWing>(battle, missions::kAircraftTemplate, 1, Vector3(300.0f, 3000.0f, 80.0f));
    ASSERT_NE(plane, nullptr);
    bundledtest::DriveVehicle(*plane, 1.0f, 0.0f);
    for (int tick = 0; tick < 300; ++tick) {
        battle.Play(1);
        const float ground = battle.mWorld.mTerrain.GetSurfaceHeight(plane->mPosition);
        ASSERT_GE(plane->GetBottom(), ground + 50.0f - 1e-2f) << tick;
        ASSERT_LE(plane->GetBottom(), ground + 100.0f + 1e-2f) << tick;
    }
    // The body speed the drive restates each tick, less one tenth-second
    // step of damping; ten seconds cover about 2000.
    EXPECT_NEAR(plane->GetWorldVelocity().Length(), 200.0f, 2.5f);
    const float from = plane->mPosition.x;
    battle.Play(100);
    EXPECT_NEAR(plane->mPosition.x - from, 2000.0f, 25.0f);
    EXPECT_NEAR(plane->mPosition.y, 3000.0f, 1.0f);
}

// Force 1's strike: the bundled aeroplane enters at the edge nearest the
// support (x = 0), drops "Bomb" pairs while closing on the point, turns
// once for the exit and ends at the edge with 72 and 1 (the end voice).
std::string StrikeRun(const std::string& path, const TempFolder& folder)
{
    BundledBattle battle(path);
    EXPECT_TRUE(battle.mLoaded);
    if (!battle.mLoaded)
        return {};
    // The strike needs the map's size: the sample map's quadrants.
    fixtures::QuadrantWriter(sampledata::kSampleQuadrants, sampledata::kSampleQuadrants)
        .Write(folder.Path() / "map.tgf");
    battle.mWorld.mTerrain.mAtlas = std::make_unique<TerrainAtlas>();
    EXPECT_EQ(battle.mWorld.mTerrain.mAtlas->Open(folder.Win("map.tgf").c_str(), nullptr, 0), 0);
    EXPECT_NE(battle.mWorld.Objects().FindTemplate(String("Bomb")), nullptr);

    CAS* support = battle.mWorld.All<CAS>().at(0);
    const Vector3 strikePoint(2600.0f, missions::kSupportAt[1], 0.0f);
    MessageArg request(strikePoint);
    EXPECT_EQ(support->HandleMessage(kMsgRequestCAS, &request, nullptr), 1);
    EXPECT_TRUE(support->mBusy);
    Actor* aircraft = support->mAircraft;
    EXPECT_NE(dynamic_cast<FixedWing*>(aircraft), nullptr);
    if (aircraft == nullptr) {
        battle.mWorld.mTerrain.mAtlas.reset();
        return {};
    }
    EXPECT_EQ(aircraft->mTemplateName, String(missions::kAircraftTemplate));
    EXPECT_FLOAT_EQ(aircraft->mPosition.x, 0.0f);
    EXPECT_FLOAT_EQ(aircraft->mPosition.y, missions::kSupportAt[1]);
    EXPECT_FLOAT_EQ(aircraft->mPosition.z, 100.0f);
    const uint32_t aircraftId = aircraft->mId;

    std::set<uint32_t> bombs;
    std::vector<size_t> dropped; // per tick that dropped any
    bool turned = false;
    battle.mWorld.mSounds->mPlayed.clear();
    for (int tick = 0; tick < 600 && support->mBusy; ++tick) {
        battle.Play(1);
        size_t fresh = 0;
        for (Bomb* bomb : battle.mWorld.All<Bomb>())
            fresh += bombs.insert(bomb->mId).second ? 1 : 0;
        if (fresh > 0)
            dropped.push_back(fresh);
        turned = turned || support->mTurnedForExit;
    }
    EXPECT_FALSE(support->mBusy);
    EXPECT_FALSE(dropped.empty());
    for (size_t pair : dropped)
        EXPECT_EQ(pair, 2u);
    EXPECT_TRUE(turned);
    GameObject* left = battle.mWorld.Objects().FindObject(aircraftId);
    EXPECT_TRUE(left == nullptr || !left->mActive);
    EXPECT_EQ(support->mUsesLeft, missions::kSupportUses - 1);
    // 72 with 1 plays the end voice; with 0 (shot down) it stays silent.
    bool endVoice = false;
    for (const auto& played : battle.mWorld.mSounds->mPlayed)
        endVoice = endVoice || std::regex_search(played.mName, std::regex(R"(va_(asd[1-3]|gd[12])\.wav$)"));
    EXPECT_TRUE(endVoice);
    const std::string digest = battle.Digest();
    battle.mWorld.mTerrain.mAtlas.reset();
    return digest;
}

TEST_F(BundledVehiclesRunTest, CloseAirSupportStrikeRunsFromEdgeToEdge)
{
    const std::string path = Ridge1();
    const std::string first = StrikeRun(path, mFolder);
    ASSERT_FALSE(first.empty());
    // Two runs end in the same world.
    EXPECT_TRUE(StrikeRun(path, mFolder) == first);
}

// A force-1 tank driving in force 2's field is hit in about four checks of
// five: one shell per hit, at the tank within the spread of 10.
TEST_F(BundledVehiclesRunTest, MovingEnemyInTheMinefieldIsHitFourChecksInFive)
{
    BundledBattle battle(Ridge1());
    ASSERT_TRUE(battle.mLoaded);
    Minefield* field = battle.mWorld.All<Minefield>().at(0);
    const Vector3 centre(missions::kMinefieldAt[0], missions::kMinefieldAt[1], 0.0f);
    Tracked* tank = Place<Tracked>(battle, missions::kTankTemplate, 1, centre);
    ASSERT_NE(tank, nullptr);
    // Driving, held at the field's centre and kept alive so that every
    // check counts.
    tank->mHitPoints = tank->mMaxHitPoints = 100000000;
    bundledtest::DriveVehicle(*tank, 0.0f, 1.0f);

    int checks = 0;
    std::set<uint32_t> shells;
    float lastCheck = field->mNextCheckTime;
    for (int tick = 0; tick < 1200; ++tick) {
        tank->mPosition = centre;
        battle.Play(1);
        if (field->mNextCheckTime != lastCheck) {
            lastCheck = field->mNextCheckTime;
            ++checks;
        }
        for (Projectile* shell : battle.mWorld.All<Projectile>()) {
            if (shell->mLauncherId != field->mId || !shells.insert(shell->mId).second)
                continue;
            EXPECT_LE(std::fabs(shell->mPosition.x - centre.x), 10.5f);
            EXPECT_LE(std::fabs(shell->mPosition.y - centre.y), 10.5f);
        }
    }
    ASSERT_GT(checks, 80);
    const double ratio = static_cast<double>(shells.size()) / checks;
    EXPECT_GT(ratio, 0.7) << shells.size() << " of " << checks;
    EXPECT_LT(ratio, 0.9) << shells.size() << " of " << checks;
}

} // namespace
