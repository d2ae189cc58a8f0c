// Vehicles of the bundled templates run into each other and into the
// bundled houses in the first mission's world, played headless with the
// vehicles' and the scenery's kits: what the player sees is that they stop
// or part instead of passing through, and that a bump leaves no damage.
// A shot-down aeroplane of the bundled template ends where it comes down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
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
    // Points spread over the courtyard's middle, west to east, 64 in from
    // its side walls (the outline's fourth and sixth corners are the
    // courtyard's south-west and north-east ones).
    const std::vector<std::pair<float, float>>& outline = sampledata::SampleAreaOutlines().compound;
    const float west = outline[3].first + 64.0f;
    const float step = (outline[5].first - 64.0f - west) / static_cast<float>(own.size() - 1);
    const float across = 0.5f * (outline[3].second + outline[5].second);
    std::vector<Send> sends;
    for (size_t i = 0; i < own.size(); ++i)
        sends.push_back({own[i], Vector3(west + step * static_cast<float>(i), across, 0.0f)});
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

// The compound's walls seen by the vehicles that drive round them: the
// places a tank passes (its outer corners and its gate) and what it may
// stand on there.
class CompoundWatch
{
public:
    explicit CompoundWatch(BundledBattle& battle) : mBattle(battle)
    {
        const std::vector<std::pair<float, float>>& outline = sampledata::SampleAreaOutlines().compound;
        mWest = mEast = outline.front().first;
        mSouth = mNorth = outline.front().second;
        for (const auto& [x, y] : outline) {
            mWest = std::fmin(mWest, x);
            mEast = std::fmax(mEast, x);
            mSouth = std::fmin(mSouth, y);
            mNorth = std::fmax(mNorth, y);
        }
        // The outline's second and third corners are the gate's west side.
        mGate = Vector2(outline[1].first, 0.5f * (outline[1].second + outline[2].second));
        mPlaces = {{"south-west corner", {mWest, mSouth}}, {"south-east corner", {mEast, mSouth}},
                   {"north-east corner", {mEast, mNorth}}, {"north-west corner", {mWest, mNorth}},
                   {"gate", mGate}};
        mNearest.assign(mPlaces.size(), 1.0e9f);
        // The level ground the compound stands on, well off its walls.
        mLevel = battle.mWorld.mTerrain.GetHeight(Vector3(mWest - 64.0f, mSouth - 64.0f, 0.0f));
    }

    // Every live ground vehicle near the walls: its centre no more than 1
    // above the level ground and its hull leaning no more than its slope
    // limit (the slope beyond which it slows down). The foot of the rock
    // face lifted tanks 34 above it there and leaned them 70 degrees.
    void Check(int tick)
    {
        for (Actor* vehicle : mBattle.mWorld.All<Actor>()) {
            if (!vehicle->mActive || (vehicle->mFlags & (kFlagTracked | kFlagWheeled)) == 0)
                continue;
            const Vector3& at = vehicle->mPosition;
            if (at.x < mWest - kNear || at.x > mEast + kNear || at.y < mSouth - kNear || at.y > mNorth + kNear)
                continue;
            for (size_t i = 0; i < mPlaces.size(); ++i)
                mNearest[i] = std::fmin(mNearest[i], (Vector2(at.x, at.y) - mPlaces[i].second).Length());
            const Vector3 up = vehicle->mOrientation.Rotate(Vector3::kZAxis);
            const float lean = std::acos(std::clamp(up.z, -1.0f, 1.0f));
            ASSERT_LE(at.z, mLevel + 1.0f) << "vehicle " << vehicle->mId << " rose onto the wall's foot at tick "
                                           << tick << ": " << at.x << ", " << at.y << ", " << at.z;
            ASSERT_LE(lean, vehicle->mSlopeLimit) << "vehicle " << vehicle->mId << " leans " << lean << " at tick "
                                                  << tick << ": " << at.x << ", " << at.y << ", " << at.z;
        }
    }

    // Some vehicle passed within 60 of every place.
    void ExpectEveryPlacePassed() const
    {
        for (size_t i = 0; i < mPlaces.size(); ++i)
            EXPECT_LT(mNearest[i], 60.0f) << "no vehicle came by the " << mPlaces[i].first;
    }

    Vector2 Middle() const { return Vector2(0.5f * (mWest + mEast), 0.5f * (mSouth + mNorth)); }
    float mWest, mEast, mSouth, mNorth;
    Vector2 mGate;

private:
    static constexpr float kNear = 200.0f;
    BundledBattle& mBattle;
    std::vector<std::pair<const char*, Vector2>> mPlaces;
    std::vector<float> mNearest;
    float mLevel;
};

// Sends the platoon along the points: the first clears whatever order it
// has and is sent again to start the move, the others follow it as
// waypoints.
void SendAlong(BundledBattle& battle, Unit& platoon, const std::vector<Vector2>& points)
{
    for (size_t i = 0; i < points.size(); ++i) {
        for (int times = i == 0 ? 2 : 1; times > 0; --times) {
            MessageArg goal(Vector3(points[i].x, points[i].y, 0.0f));
            MessageArg none;
            battle.mWorld.Arb().SendToObject(&platoon, kMsgOrderMove, &goal, &none);
        }
    }
    EXPECT_EQ(platoon.mOrderController->GetFrontOrderType(), kOrderMove);
}

// Plays tick by tick, checking every one, until no platoon has an order
// left or the limit of game seconds runs out, then 30 s more; false when a
// platoon still had its order.
bool PlayWatching(BundledBattle& battle, CompoundWatch& watch, const std::vector<Unit*>& platoons, int limit)
{
    const auto moving = [&platoons] {
        for (const Unit* platoon : platoons)
            if (platoon->mOrderController->GetOrderCount() > 0)
                return true;
        return false;
    };
    int tick = 0;
    for (; tick < 10 * limit && moving() && !::testing::Test::HasFatalFailure(); ++tick) {
        battle.Play(1);
        watch.Check(tick);
    }
    const bool done = !moving();
    for (int more = 0; more < 300 && !::testing::Test::HasFatalFailure(); ++more, ++tick) {
        battle.Play(1);
        watch.Check(tick);
    }
    return done;
}

// Tanks driving round the compound on the first mission's own ground never
// climb its walls' rock face. Platoon B drives into the compound round its
// south-west corner and through the gate, as the mission sends it at the
// start; then A, from the road, is sent in while B is sent out to the road,
// so that the two columns meet at the corner and in the gate; then A drives
// out and round the whole compound, past each of its outer corners, and back
// in. Every tick no tank stands higher than the level ground round the
// compound or leans further than its slope limit (CompoundWatch::Check).
TEST_F(VehicleCollisionRunTest, TanksRoundingTheCompoundNeverClimbItsWalls)
{
    auto battle = OnTheMapsGround(mFolder, missions::kBundledMissions[0]);
    Force& own = *battle->mWorld.Rules().GetForce(1);
    Unit* a = own.GetPlatoon(0);
    Unit* b = own.GetPlatoon(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CompoundWatch watch(*battle);
    const Vector2 yard(missions::kMoveTarget[0], missions::kMoveTarget[1]);
    const Vector2 road(a->mPosition.x, a->mPosition.y);

    // The mission's own order planned B's way before this map was under it.
    SendAlong(*battle, *b, {yard});
    ASSERT_TRUE(PlayWatching(*battle, watch, {b}, 360)) << "B never got into the compound";
    ASSERT_FALSE(HasFatalFailure());

    SendAlong(*battle, *a, {yard});
    SendAlong(*battle, *b, {road});
    ASSERT_TRUE(PlayWatching(*battle, watch, {a, b}, 480)) << "the columns did not get past each other";
    ASSERT_FALSE(HasFatalFailure());

    // Out of the gate and round the compound anticlockwise: beside its east,
    // north and west walls, each leg round a corner, then in again.
    const Vector2 middle = watch.Middle();
    const float clear = 90.0f;
    SendAlong(*battle, *a,
              {{watch.mEast + clear, middle.y}, {middle.x, watch.mNorth + clear}, {watch.mWest - clear, middle.y},
               yard});
    ASSERT_TRUE(PlayWatching(*battle, watch, {a}, 600)) << "A did not get round the compound";
    ASSERT_FALSE(HasFatalFailure());
    watch.ExpectEveryPlacePassed();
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
