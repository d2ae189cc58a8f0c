// Vehicles of the bundled templates run into each other and into the
// bundled houses in the first mission's world, played headless with the
// vehicles' and the scenery's kits: what the player sees is that they stop
// or part instead of passing through, and that a bump leaves no damage.
// A shot-down aeroplane of the bundled template ends where it comes down.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "core/MathConstants.h"
#include "core/Quat.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "orders/Order.h"
#include "orders/PlatoonOrderController.h"
#include "tools/missions/BundledForces.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TerrainSample.h"
#include "units/BundledBattle.h"
#include "units/FixedWing.h"
#include "units/Tracked.h"
#include "units/Unit.h"
#include "units/Wheeled.h"
#include "world/FakeTerrain.h"
#include "world/Structure.h"

namespace vehiclecollisionrun {

using bundledtest::BundledBattle;
using bundledtest::WriteBundled;

class VehicleCollisionRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path()));
        ASSERT_TRUE(sampledata::WriteScenery(mFolder.Path()));
    }

    // The first mission with its kits bound, on flat ground of the
    // sample's size.
    std::unique_ptr<BundledBattle> Ridge1()
    {
        auto battle = std::make_unique<BundledBattle>(WriteBundled(mFolder, missions::kBundledMissions[0]),
                                                      new KitLibrary);
        EXPECT_TRUE(battle->mLoaded);
        EXPECT_TRUE(battle->UseMap(mFolder.Path(), BundledBattle::FlatMap()));
        return battle;
    }

    // A vehicle of the bundled template, of no force, facing along the
    // heading (radians) and bound to its kit.
    static Actor* Place(BundledBattle& battle, const char* templateName, const Vector3& at, float heading)
    {
        GameObject* made = battle.mWorld.Arb().CreateObjectFromTemplate(templateName, 0, &at);
        auto* vehicle = dynamic_cast<Actor*>(made);
        EXPECT_NE(vehicle, nullptr) << templateName;
        if (vehicle == nullptr)
            return nullptr;
        MessageArg turn;
        turn.SetQuat(Quat(Vector3::kZAxis, heading));
        vehicle->HandleMessage(kMsgSetOrientation, &turn, nullptr);
        vehicle->OpenResourceFiles();
        EXPECT_GT(vehicle->mBoxMax.x - vehicle->mBoxMin.x, 1.0f) << templateName << " has no kit";
        return vehicle;
    }


    // The half length of the vehicle's box along its own x axis.
    static float HalfLength(const PhysicalObject& object)
    {
        return 0.5f * (object.mBoxMax.x - object.mBoxMin.x) * object.mScale.x;
    }

    static float HalfWidth(const PhysicalObject& object)
    {
        return 0.5f * (object.mBoxMax.y - object.mBoxMin.y) * object.mScale.y;
    }

    TempFolder mFolder{"brannoch-collision-"};
    CurrentFolderGuard mCurrent{mFolder.Path()};
};

// Two vehicles of each pair of kinds, set 160 apart on open ground and
// driven at each other at full speed, never pass through each other: while
// they are side by side along the line they came on, the one from the west
// stays west of the other, so either they stop nose to nose or they slide
// apart sideways. Neither is damaged by the bumps. The same holds for a
// tank driven at one that stands at rest, undriven.
TEST_F(VehicleCollisionRunTest, TwoVehiclesDrivenIntoEachOtherStopOrPart)
{
    struct Case
    {
        const char* west;
        const char* east;
        bool eastDriven;
    };
    const Case cases[] = {
        {missions::kTankTemplate, missions::kTankTemplate, true},
        {missions::kTankTemplate, "RadarScout", true},
        {"RadarScout", "CNRadarScout", true},
        {missions::kTankTemplate, missions::kTankTemplate, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.west) + " against " + c.east + (c.eastDriven ? "" : " at rest"));
        auto battle = Ridge1();
        // North of the lake, far from every platoon of the mission.
        const float y = 4000.0f;
        Actor* west = Place(*battle, c.west, Vector3(2720.0f, y, 0.0f), 0.0f);
        Actor* east = Place(*battle, c.east, Vector3(2880.0f, y, 0.0f), kPi);
        ASSERT_NE(west, nullptr);
        ASSERT_NE(east, nullptr);
        battle->Play(1);
        bundledtest::DriveVehicle(*west, 30.0f, 0.0f);
        if (c.eastDriven)
            bundledtest::DriveVehicle(*east, -30.0f, 0.0f);
        else
            ASSERT_TRUE(east->mAtRest);
        const float sideBySide = HalfWidth(*west) + HalfWidth(*east);
        bool met = false;
        for (int tick = 0; tick < 200; ++tick) {
            battle->Play(1);
            const float dy = std::fabs(west->mPosition.y - east->mPosition.y);
            if (dy < sideBySide) {
                ASSERT_LT(west->mPosition.x, east->mPosition.x) << "passed through at tick " << tick;
            }
            const float gap = east->mPosition.x - west->mPosition.x;
            met = met || gap < HalfLength(*west) + HalfLength(*east) + 2.0f;
        }
        EXPECT_TRUE(met) << "they never came together";
        // Stopped nose to nose, or parted: not inside each other.
        const Vector3 apart = east->mPosition - west->mPosition;
        EXPECT_TRUE(std::fabs(apart.y) >= sideBySide ||
                    apart.x >= 0.8f * (HalfLength(*west) + HalfLength(*east)))
            << "still inside each other: " << apart.x << ", " << apart.y;
        EXPECT_EQ(west->mHitPoints, west->mMaxHitPoints);
        EXPECT_EQ(east->mHitPoints, east->mMaxHitPoints);
        EXPECT_EQ(west->mDamageState, 0);
        EXPECT_EQ(east->mDamageState, 0);
    }
}

// A tank driven straight at the first house north of the track stops at
// its southern wall and stays there, undamaged, while its drive keeps
// pushing; the house neither moves nor takes damage.
TEST_F(VehicleCollisionRunTest, AVehicleDrivenAtAHouseStopsAtIt)
{
    auto battle = Ridge1();
    Structure* house = nullptr;
    for (Structure* s : battle->mWorld.All<Structure>())
        if (house == nullptr || s->mPosition.x < house->mPosition.x)
            house = s;
    ASSERT_NE(house, nullptr);
    ASSERT_GT(house->mBoxMax.y - house->mBoxMin.y, 1.0f) << "the house has no kit";
    battle->Play(1);
    const Vector3 houseAt = house->mPosition;
    const float wall = houseAt.y + house->mBoxMin.y * house->mScale.y;

    Actor* tank = Place(*battle, missions::kTankTemplate, Vector3(houseAt.x, wall - 90.0f, 0.0f), 0.5f * kPi);
    ASSERT_NE(tank, nullptr);
    bundledtest::DriveVehicle(*tank, 0.0f, 30.0f);
    float nearest = 1.0e9f;
    for (int tick = 0; tick < 150; ++tick) {
        battle->Play(1);
        const float nose = tank->mPosition.y + HalfLength(*tank);
        nearest = std::fmin(nearest, wall - nose);
        ASSERT_LT(tank->mPosition.y, wall) << "drove into the house at tick " << tick;
    }
    // It came right up to the wall and stands there.
    EXPECT_LT(nearest, 2.0f);
    EXPECT_GT(wall - tank->mPosition.y, 0.5f * HalfLength(*tank));
    EXPECT_LT(std::fabs(tank->GetWorldVelocity().y), 5.0f);
    EXPECT_EQ(house->mPosition.x, houseAt.x);
    EXPECT_EQ(house->mPosition.y, houseAt.y);
    EXPECT_EQ(house->mHitPoints, house->mMaxHitPoints);
    EXPECT_EQ(tank->mHitPoints, tank->mMaxHitPoints);
}

// Sent moves: a platoon and the point it is sent to.
struct Send
{
    Unit* platoon;
    Vector3 goal;
};

// The mission on the sample map's ground plan and its own ground (the
// river's banks, the compound's walls, the bridge's deck), force 2 hidden
// as a script hides a platoon held back, so that nobody fights.
std::unique_ptr<BundledBattle> OnTheMapsGround(const TempFolder& folder, const missions::BundledMission& mission)
{
    auto battle = std::make_unique<BundledBattle>(WriteBundled(folder, mission), new KitLibrary);
    EXPECT_TRUE(battle->mLoaded);
    EXPECT_TRUE(battle->UseMap(folder.Path(), sampledata::SampleQuadrantWriter()));
    battle->mWorld.mTerrain.mMapGround = true;
    battle->mWorld.mTerrain.PreparePathfinding();
    battle->Play(1);
    for (Unit* enemy : battle->PlacedPlatoons(2)) {
        std::vector<GameObject*> hidden{enemy};
        for (int slot = 0; slot < Unit::kVehicleSlots; ++slot)
            if (Actor* vehicle = enemy->GetVehicle(slot))
                hidden.push_back(vehicle);
        for (GameObject* object : hidden) {
            MessageArg off(0);
            object->HandleMessage(kMsgSetActive, &off, nullptr);
        }
    }
    battle->Play(1);
    return battle;
}

// Sends every move at once (the first move clears the script's order, the
// second is queued), plays until every platoon's move is done or the limit
// of game seconds runs out, then 30 s more for the vehicles to close up;
// the seconds the moves took.
int PlayTheMoves(BundledBattle& battle, const std::vector<Send>& sends, int limit)
{
    for (const Send& send : sends) {
        for (int twice = 0; twice < 2; ++twice) {
            MessageArg goal(send.goal);
            MessageArg none;
            battle.mWorld.Arb().SendToObject(send.platoon, kMsgOrderMove, &goal, &none);
        }
        EXPECT_EQ(send.platoon->mOrderController->GetFrontOrderType(), kOrderMove);
    }
    auto moving = [&sends] {
        for (const Send& send : sends)
            if (send.platoon->mOrderController->GetOrderCount() > 0)
                return true;
        return false;
    };
    int seconds = 0;
    for (; seconds < limit && moving(); ++seconds)
        battle.Play(10);
    battle.Play(300);
    return seconds;
}

// Every live vehicle of the platoon stands on its formation point.
void ExpectClosedUp(const Unit& platoon)
{
    const float c = std::cos(platoon.mHeading);
    const float s = std::sin(platoon.mHeading);
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        const Actor* vehicle = platoon.GetVehicle(slot);
        if (vehicle == nullptr || vehicle->mDamageState == 2)
            continue;
        SCOPED_TRACE("vehicle " + std::to_string(slot));
        Vector2 point;
        platoon.GetFormationPosition(slot, c, s, platoon.mFormation, point);
        EXPECT_LT((Vector2(vehicle->mPosition.x, vehicle->mPosition.y) - point).Length(), 10.0f);
    }
}

// Force 1's three platoons of the first mission: both tank platoons sent
// over the placed bridge and the bridgelayers through the ford, all at
// once, each in column along its path. No column locks up: the second tank
// platoon waits for the first to leave the deck, every move is done within
// eight minutes of game time, and every vehicle closes up on its formation
// point on the far bank.
TEST_F(VehicleCollisionRunTest, ColumnsCrossTheBridgeAndTheFordAndCloseUp)
{
    auto battle = OnTheMapsGround(mFolder, missions::kBundledMissions[0]);
    Force& own = *battle->mWorld.Rules().GetForce(1);
    const float east = missions::kBridgeX + 400.0f;
    const float ford = 0.5f * (sampledata::kSampleFordSouth + sampledata::kSampleFordNorth);
    const std::vector<Send> sends = {
        {own.GetPlatoon(0), Vector3(east, missions::kBridgeY + 60.0f, 0.0f)},
        {own.GetPlatoon(1), Vector3(east, missions::kBridgeY - 60.0f, 0.0f)},
        {own.GetPlatoon(missions::kBridgelayerSlot), Vector3(east, ford, 0.0f)},
    };
    for (const Send& send : sends)
        ASSERT_NE(send.platoon, nullptr);
    const int seconds = PlayTheMoves(*battle, sends, 480);
    for (const Send& send : sends) {
        SCOPED_TRACE("platoon " + std::to_string(send.platoon->mId));
        EXPECT_EQ(send.platoon->mOrderController->GetOrderCount(), 0) << "on its way after " << seconds << " s";
        ExpectClosedUp(*send.platoon);
        for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
            if (const Actor* vehicle = send.platoon->GetVehicle(slot)) {
                EXPECT_GT(vehicle->mPosition.x, missions::kBridgeX + 100.0f) << "not over the river";
                EXPECT_EQ(vehicle->mHitPoints, vehicle->mMaxHitPoints) << "a bump left its mark";
            }
        }
    }
}

// The two players' map: every platoon of force 1 (two of tanks, the gun,
// the sapper and the bridgelayer) sent at once into the walled compound,
// whose one gate is narrower than two platoons abreast. They file through
// the gate one after another without locking: every move is done within
// eight minutes and every vehicle stands in the courtyard on its point
// (a path that crosses force 2's minefield on the road may lose a vehicle
// on the way).
TEST_F(VehicleCollisionRunTest, EveryPlatoonFilesThroughTheCompoundsGate)
{
    auto battle = OnTheMapsGround(mFolder, missions::kBundledMissions[3]);
    const std::vector<Unit*> own = battle->PlacedPlatoons(1);
    ASSERT_EQ(own.size(), 5u);
    // Points spread over the courtyard's middle, west to east.
    std::vector<Send> sends;
    for (size_t i = 0; i < own.size(); ++i)
        sends.push_back({own[i], Vector3(1990.0f + 70.0f * static_cast<float>(i), 1080.0f, 0.0f)});
    const int seconds = PlayTheMoves(*battle, sends, 480);
    for (const Send& send : sends) {
        SCOPED_TRACE("platoon " + std::to_string(send.platoon->mId));
        EXPECT_EQ(send.platoon->mOrderController->GetOrderCount(), 0) << "on its way after " << seconds << " s";
        ExpectClosedUp(*send.platoon);
    }
}

// The compound's south-west corner on the first mission's own ground: a tank
// that stands right beside the wall, its centre 1 unit off the wall's
// outline as a column rounding the corner passes it, is rammed from the open
// side by a tank driven at it. The collision never pushes it onto the wall:
// its centre stays out of the walls' footprint every tick and it rises no
// higher than the foot of the rock face it stood on, while the one that ran
// into it is held there as by the wall itself.
TEST_F(VehicleCollisionRunTest, ATankRammedAtTheCompoundsCornerIsNotPushedOntoTheWall)
{
    // The outline's first corner is the walls' south-west corner.
    const std::pair<float, float> corner = sampledata::SampleAreaOutlines().compound.front();
    const Vector2 wall(corner.first, corner.second);
    struct Case
    {
        const char* name;
        Vector2 standing;
        float standingHeading;
        Vector2 ramming; // driven at the standing tank along its heading
        float heading;
    };
    const Case cases[] = {
        {"against the west wall", {wall.x - 1.0f, wall.y + 20.0f}, 0.5f * kPi, {wall.x - 42.0f, wall.y + 20.0f}, 0.0f},
        {"against the south wall", {wall.x + 28.0f, wall.y - 1.0f}, 0.0f, {wall.x + 28.0f, wall.y - 40.0f}, 0.5f * kPi},
        {"into the corner", {wall.x - 1.0f, wall.y - 1.0f}, 0.75f * kPi, {wall.x - 33.0f, wall.y - 33.0f}, 0.25f * kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto battle = OnTheMapsGround(mFolder, missions::kBundledMissions[0]);
        Actor* standing =
            Place(*battle, missions::kTankTemplate, Vector3(c.standing.x, c.standing.y, 0.0f), c.standingHeading);
        Actor* ramming = Place(*battle, missions::kTankTemplate, Vector3(c.ramming.x, c.ramming.y, 0.0f), c.heading);
        ASSERT_NE(standing, nullptr);
        ASSERT_NE(ramming, nullptr);
        battle->Play(1);
        const float stoodAt = standing->mPosition.z;
        float nearest = 1.0e9f;
        for (int tick = 0; tick < 100; ++tick) {
            bundledtest::DriveVehicle(*ramming, 30.0f * std::cos(c.heading), 30.0f * std::sin(c.heading));
            battle->Play(1);
            const Vector3& at = standing->mPosition;
            ASSERT_FALSE(at.x >= wall.x && at.y >= wall.y)
                << "pushed onto the wall at tick " << tick << ": " << at.x << ", " << at.y << ", " << at.z;
            ASSERT_LT(at.z, stoodAt + 4.0f) << "pushed up the rock face at tick " << tick;
            const Vector2 apart(at.x - ramming->mPosition.x, at.y - ramming->mPosition.y);
            nearest = std::fmin(nearest, apart.Length());
        }
        EXPECT_LT(nearest, HalfLength(*standing) + HalfWidth(*ramming) + 1.0f) << "they never met";
    }
}

// An aeroplane of the bundled template shot down in flight falls, and where
// it strikes the ground it ends: it leaves the battle (the wreck breaks up
// and burns) instead of lying there.
TEST_F(VehicleCollisionRunTest, AShotDownAeroplaneEndsWhereItComesDown)
{
    auto battle = Ridge1();
    Actor* plane = Place(*battle, "Aeroplane", Vector3(1500.0f, 4000.0f, 80.0f), 0.0f);
    ASSERT_NE(plane, nullptr);
    bundledtest::DriveVehicle(*plane, 200.0f, 0.0f);
    battle->Play(20);
    ASSERT_TRUE(plane->mActive);
    ASSERT_TRUE(plane->mAirborne);
    MessageArg kill(static_cast<uint32_t>(plane->mMaxHitPoints));
    plane->HandleMessage(kMsgDamage, &kill, nullptr);
    ASSERT_EQ(plane->mDamageState, 2);
    int tick = 0;
    for (; tick < 200 && plane->mActive; ++tick)
        battle->Play(1);
    EXPECT_FALSE(plane->mActive) << "the wreck still flies or lies there after " << tick << " ticks, z "
                                 << plane->mPosition.z;
}

} // namespace vehiclecollisionrun
