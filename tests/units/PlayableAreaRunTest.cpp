// Every bundled mission, built as make_sample_data builds it and played
// headless on the sample map's own ground: wherever its script or a player
// sends its ground vehicles, and wherever a player places a platoon, they
// stay inside the square the camera keeps to (the terrain's focus bounds),
// so that the player can always follow and see them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "common/renderer/KitLibrary.h"
#include "core/MathConstants.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "orders/Order.h"
#include "orders/PlatoonOrderController.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/TerrainAtlas.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TerrainSample.h"
#include "units/Actor.h"
#include "units/BundledBattle.h"
#include "units/Snow.h"
#include "units/Unit.h"
#include "world/KeyPath.h"
#include "world/KeyPoint.h"
#include "world/KeyRadius.h"
#include "world/KeyRect.h"
#include "world/KeyRegion.h"
#include "world/MultiplayerPlacementRadius.h"
#include "world/ObjectClassRegistry.h"
#include "world/TextPoint.h"

namespace playablearearun {

using bundledtest::BundledBattle;

// A bundled mission as make_sample_data writes it: the campaigns' and the
// two players' map with their own forces, the four-force map with all four.
struct MissionCase
{
    const missions::BundledMission* mission;
    bool fourForces;
};

std::vector<MissionCase> EveryBundledMission()
{
    std::vector<MissionCase> cases;
    for (const missions::BundledMission& mission : missions::kBundledMissions)
        cases.push_back({&mission, false});
    for (const missions::BundledMission& mission : missions::kChinaCampaignMissions)
        cases.push_back({&mission, false});
    cases.push_back({&missions::kFourForceMission, true});
    return cases;
}

void PrintTo(const MissionCase& c, std::ostream* out)
{
    *out << c.mission->mName;
}

bool IsGroundVehicle(const Actor& vehicle)
{
    return (vehicle.mFlags & (kFlagRotaryWing | kFlagFixedWing)) == 0;
}

// The square the camera keeps to: the terrain's focus bounds.
struct Square
{
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool Holds(const Vector2& p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
};

class PlayableAreaRunTest : public ::testing::TestWithParam<MissionCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path()));
        ASSERT_TRUE(sampledata::WriteScenery(mFolder.Path()));
    }

    // The mission with the vehicles' and the scenery's kits, on the sample
    // map's ground plan, its own ground (banks, walls, the bridge's deck)
    // and its paths, prepared as a mission load prepares them before the
    // script's first orders (the snowing missions' map is the same ground
    // under another name); worldOnly, as a network game's set-up has it,
    // before the vehicles are made.
    std::unique_ptr<BundledBattle> Load(bool worldOnly = false)
    {
        const MissionCase& c = GetParam();
        std::string source;
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(missions::ReadMissionSource(BRANNOCH_SOURCE_DIR, *c.mission, source));
        const bool built = c.fourForces ? missions::BuildFourForceMissionFile(*c.mission, source, bytes, error)
                                        : missions::BuildBundledMissionFile(*c.mission, source, bytes, error);
        EXPECT_TRUE(built) << error;
        const std::string name = std::string(c.mission->mName) + ".qve";
        mFolder.Write(name, std::string(bytes.begin(), bytes.end()));
        const auto useMap = [this](BundledBattle& battle) {
            if (!battle.UseMap(mFolder.Path(), sampledata::SampleQuadrantWriter()))
                return false;
            battle.mWorld.mTerrain.mMapGround = true;
            battle.mWorld.mTerrain.PreparePathfinding();
            battle.mWorld.mTerrain.GetAtlas()->GetFocusBounds(mSquare.minX, mSquare.minY, mSquare.maxX, mSquare.maxY);
            return true;
        };
        std::unique_ptr<BundledBattle> battle;
        if (worldOnly) {
            battle = std::make_unique<BundledBattle>(mFolder.Posix(name), BundledBattle::WorldOnly{},
                                                     ToWindowsPath(std::string(BRANNOCH_SOURCE_DIR) + "/data"));
            EXPECT_TRUE(battle->mLoaded && useMap(*battle));
        } else {
            battle = std::make_unique<BundledBattle>(mFolder.Posix(name), new KitLibrary, BundledBattle::kSeed, useMap);
            EXPECT_TRUE(battle->mLoaded);
        }
        EXPECT_LT(mSquare.minX, mSquare.maxX);
        return battle;
    }

    TempFolder mFolder{"brannoch-playable-"};
    CurrentFolderGuard mCurrent{mFolder.Path()};
    Square mSquare;
};

// The platoons of every force, run on this machine, whose vehicles are all
// ground vehicles (Last Crossing's helicopters fly where they please).
std::vector<Unit*> GroundPlatoons(BundledBattle& battle)
{
    std::vector<Unit*> platoons;
    for (int force = 1; force < RulesEngine::kForceSlots; ++force) {
        const Force* side = battle.mWorld.Rules().GetForce(force);
        for (int slot = 0; side != nullptr && slot < side->GetPlatoonCount(); ++slot) {
            Unit* platoon = side->GetPlatoon(slot);
            if (platoon == nullptr || platoon->mOrderController == nullptr)
                continue;
            bool ground = false;
            bool air = false;
            for (int v = 0; v < Unit::kVehicleSlots; ++v)
                if (const Actor* vehicle = platoon->GetVehicle(v)) {
                    ground = ground || IsGroundVehicle(*vehicle);
                    air = air || !IsGroundVehicle(*vehicle);
                }
            if (ground && !air)
                platoons.push_back(platoon);
        }
    }
    return platoons;
}

// A place every ground platoon is sent to (or along), each platoon to its
// own point: the place, moved `spread` further for each platoon before it,
// in turn either side (or only onward, for a place by the land's edge),
// where that is land a move may go to. Over the placed bridge the platoons
// go one after another, as a player sends them: the deck takes one platoon
// at a time.
struct Leg
{
    std::string name;
    std::vector<Vector2> waypoints; // the last one is the place
    Vector2 spread{0.0f, 0.0f};
    bool onward = false;
    bool oneAtATime = false;
};

// Plays the bundled mission tick by tick, checking every ground vehicle
// against the square each tick; the first tick a vehicle is outside it
// fails the test with the mission, the vehicle, where it stands and when.
class Watch
{
public:
    Watch(BundledBattle& battle, const Square& square, std::string mission)
        : mBattle(battle), mSquare(square), mMission(std::move(mission))
    {
        for (Actor* vehicle : battle.mWorld.All<Actor>())
            if (IsGroundVehicle(*vehicle))
                mVehicles.push_back(vehicle->mId);
    }

    size_t VehicleCount() const { return mVehicles.size(); }

    // False once a vehicle has been outside.
    bool Play(int ticks, const std::string& doing)
    {
        for (int i = 0; i < ticks && mOutside.empty(); ++i) {
            mBattle.Play(1);
            ++mTick;
            for (uint32_t id : mVehicles) {
                const auto* vehicle = dynamic_cast<const Actor*>(mBattle.mWorld.Objects().FindObject(id));
                if (vehicle == nullptr || mSquare.Holds(Vector2(vehicle->mPosition.x, vehicle->mPosition.y)))
                    continue;
                std::ostringstream what;
                what << mMission << ": vehicle " << id << " (" << static_cast<const char*>(vehicle->mTemplateName)
                     << " of force " << vehicle->mForce << ") at (" << vehicle->mPosition.x << ", "
                     << vehicle->mPosition.y << ") at tick " << mTick << " (" << doing << "), outside ["
                     << mSquare.minX << ", " << mSquare.maxX << "] x [" << mSquare.minY << ", " << mSquare.maxY << "]";
                mOutside = what.str();
                ADD_FAILURE() << mOutside;
                break;
            }
        }
        return mOutside.empty();
    }

private:
    BundledBattle& mBattle;
    Square mSquare;
    std::string mMission;
    std::vector<uint32_t> mVehicles;
    int mTick = 0;
    std::string mOutside;
};

// Land a move order may go to: inside the land area and no obstacle.
bool IsLand(BundledBattle& battle, const Vector2& p)
{
    const ContainmentInfo* land = battle.mWorld.mTerrain.mPathFinder.GetRecord(false);
    int32_t area = -1;
    int32_t inner = -1;
    return land != nullptr && land->FindAreaContaining(p, area) && !land->FindInnerAreaAt(p, area, inner);
}

// Sends the platoon along the leg to its goal, as a player's clicks do:
// Hold clears what it was doing, then a move to each waypoint (the later
// ones queued on the first).
void Send(BundledBattle& battle, Unit& platoon, const Leg& leg, const Vector2& goal)
{
    MessageArg none;
    MessageArg noHeading;
    battle.mWorld.Arb().SendToObject(&platoon, kMsgOrderCancel, &none, &noHeading);
    std::vector<Vector2> points = leg.waypoints;
    points.back() = goal;
    for (const Vector2& p : points) {
        MessageArg to(Vector3(p.x, p.y, 0.0f));
        MessageArg heading;
        battle.mWorld.Arb().SendToObject(&platoon, kMsgOrderMove, &to, &heading);
    }
}

// The i-th platoon's goal on the leg.
Vector2 GoalOf(BundledBattle& battle, const Leg& leg, size_t i)
{
    const float step = leg.onward ? static_cast<float>(i)
                                  : static_cast<float>((i + 1) / 2) * (i % 2 == 0 ? 1.0f : -1.0f);
    const Vector2 spread = leg.waypoints.back() + leg.spread * step;
    return IsLand(battle, spread) ? spread : leg.waypoints.back();
}

// Platoons side by side a wedge's width and more apart; closer in the
// compound's yard, which holds no more.
constexpr float kSpread = 120.0f;
constexpr float kYardSpread = 60.0f;

// The legs a player's platoons drive, in turn: into the walled compound and
// out of it to the road's west end, along the road both ways, to each of
// the mission's key places and along each of its key paths, across the
// ford, down the far bank and back over the placed bridge, and to two
// opposite corners of the land area.
std::vector<Leg> PlayersLegs(BundledBattle& battle)
{
    using missions::kRoadY;
    const Vector2 yard(missions::kMoveTarget[0], missions::kMoveTarget[1]);
    const Vector2 roadWest(missions::kRoadEndsX[0], kRoadY);
    const Vector2 roadEast(missions::kRoadEndsX[1], kRoadY);
    std::vector<Leg> legs = {
        {"into the compound", {yard}, {kYardSpread, 0.0f}},
        {"out of the compound to the road's west end", {roadWest}, {0.0f, kSpread}},
        {"along the road to its east end", {roadEast}, {0.0f, kSpread}},
        {"back along the road to its west end", {roadWest}, {0.0f, kSpread}},
    };
    for (GameObject* object : battle.mWorld.Objects().GetAllObjects()) {
        Vector2 place(object->mPosition.x, object->mPosition.y);
        std::string what;
        if (dynamic_cast<TextPoint*>(object) != nullptr) {
            continue;
        } else if (dynamic_cast<KeyPoint*>(object) != nullptr) {
            what = "key point";
        } else if (const auto* rect = dynamic_cast<KeyRect*>(object)) {
            what = "key rectangle";
            place = Vector2(0.5f * (rect->mMinX + rect->mMaxX), 0.5f * (rect->mMinY + rect->mMaxY));
        } else if (const auto* region = dynamic_cast<KeyRegion*>(object)) {
            what = "key region";
            place = Vector2(0.5f * (region->mRegion.mMinX + region->mRegion.mMaxX),
                            0.5f * (region->mRegion.mMinY + region->mRegion.mMaxY));
        } else if (dynamic_cast<KeyRadius*>(object) != nullptr &&
                   dynamic_cast<MultiplayerPlacementRadius*>(object) == nullptr) {
            what = "key radius";
        } else if (const auto* path = dynamic_cast<KeyPath*>(object)) {
            Leg along{"along key path " + std::to_string(object->mId), {}, {0.0f, 0.0f}};
            for (const Vector2& p : path->mPoints)
                along.waypoints.push_back(p);
            legs.push_back(along);
            continue;
        } else {
            continue;
        }
        // Once for a place a leg goes to already (the compound's key point).
        bool known = false;
        for (const Leg& leg : legs)
            known = known || (leg.waypoints.back() - place).Length() < 100.0f;
        if (!known)
            legs.push_back({"to " + what + " " + std::to_string(object->mId), {place}, {kSpread, 0.0f}});
    }
    const float ford = 0.5f * (sampledata::kSampleFordSouth + sampledata::kSampleFordNorth);
    const float fordRiver = sampledata::SampleRiverX(ford);
    const float bridgeRiver = sampledata::SampleRiverX(missions::kBridgeY);
    const float low = sampledata::kSampleLandMin + 30.0f;
    const float high = sampledata::kSampleLandMax - 30.0f;
    const Leg rest[] = {
        {"to the ford's west bank", {{fordRiver - 300.0f, ford}}, {0.0f, -kSpread}, true},
        {"across the ford", {{fordRiver + 300.0f, ford - 100.0f}}, {0.0f, -kSpread}, true},
        {"down the east bank to the placed bridge", {{bridgeRiver + 320.0f, low + 100.0f}}, {0.0f, kSpread}, true},
        {"over the placed bridge",
         {{bridgeRiver + 300.0f, missions::kBridgeY}, {bridgeRiver - 300.0f, missions::kBridgeY},
          {bridgeRiver - 450.0f, low + 100.0f}},
         {0.0f, kSpread},
         true,
         true},
        {"to the land's south-west corner", {{low, low}}, {kSpread, 0.0f}, true},
        {"to the land's north-east corner", {{high, high}}, {-kSpread, 0.0f}, true},
    };
    legs.insert(legs.end(), std::begin(rest), std::end(rest));
    return legs;
}

// Every ground vehicle of the mission, from its start: first what the
// script does with them by itself (its sends, patrols, counter-attacks and
// pushes), then every ground platoon of every force sent along each leg a
// player may send it, holding its fire (the engagement list's "Hold fire").
// Damage is off (the console's god mode), so that every platoon lives to
// drive everywhere; the falling snow, which only the camera needs, is
// stopped. Most platoons get to every place: the rest stand stuck behind
// others (in the compound's gate, on the road) or are called away by the
// script.
TEST_P(PlayableAreaRunTest, EveryGroundVehicleStaysInsideTheCamerasSquare)
{
    std::unique_ptr<BundledBattle> battle = Load();
    ASSERT_FALSE(HasFailure());
    battle->mWorld.mApp.mFlags &= ~kAppDamageEnabled;
    for (Snow* snow : battle->mWorld.All<Snow>())
        snow->mActive = false;
    const std::string mission = GetParam().mission->mName;
    Watch watch(*battle, mSquare, mission);
    ASSERT_GT(watch.VehicleCount(), 0u);

    // Long enough for every timer of the scripts (the last mission's push
    // comes at 210 s) and the drives they start.
    constexpr int kScriptTicks = 3600;
    ASSERT_TRUE(watch.Play(kScriptTicks, "the script's own orders"));

    const std::vector<Unit*> platoons = GroundPlatoons(*battle);
    ASSERT_FALSE(platoons.empty());
    for (Unit* platoon : platoons) {
        MessageArg hold(Unit::kRoeHoldFire);
        MessageArg none;
        battle->mWorld.Arb().SendToObject(platoon, kMsgSetROE, &hold, &none);
    }
    // A platoon is on its way while the move it was given runs, until it
    // is there, the script gives it another order (Gorge Road's gun is
    // called to fire every 45 s) or it stands stuck (vehicles neither pass
    // through nor steer round each other): it has not moved for 30 s, or
    // has been on its way for 10 minutes.
    constexpr int kStuckTicks = 300;
    constexpr int kLongestTicks = 6000;
    constexpr float kThere = 120.0f;
    const std::vector<Leg> legs = PlayersLegs(*battle);
    std::vector<size_t> placesReached(platoons.size(), 0);
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.name);
        const size_t count = platoons.size();
        std::vector<Vector2> goals(count);
        std::vector<bool> there(count, false);
        std::vector<bool> stuck(count, false);
        std::vector<int> sentAt(count, 0);
        // Where each platoon stood when last looked at, and when.
        std::vector<Vector2> lastSeen(count);
        std::vector<int> lastLook(count, 0);
        const auto at = [&](size_t i) { return Vector2(platoons[i]->mPosition.x, platoons[i]->mPosition.y); };
        const auto onItsWay = [&](size_t i) {
            there[i] = there[i] || (at(i) - goals[i]).Length() < kThere;
            return !there[i] && !stuck[i] && platoons[i]->GetCurrentOrderType() == kOrderMove;
        };
        size_t sent = 0;
        for (int ticks = 0;; ticks += 10) {
            bool waiting = false;
            for (size_t i = 0; i < sent; ++i) {
                if (ticks - lastLook[i] >= kStuckTicks) {
                    stuck[i] = stuck[i] || (onItsWay(i) && ((at(i) - lastSeen[i]).Length() < 10.0f ||
                                                             ticks - sentAt[i] >= kLongestTicks));
                    lastSeen[i] = at(i);
                    lastLook[i] = ticks;
                }
                waiting = onItsWay(i) || waiting;
            }
            if (!waiting && sent == count)
                break;
            // The next ones once those before are done (all at once when
            // the leg does not go one at a time).
            for (; sent < count && (!waiting || !leg.oneAtATime); ++sent) {
                goals[sent] = GoalOf(*battle, leg, sent);
                sentAt[sent] = lastLook[sent] = ticks;
                lastSeen[sent] = at(sent);
                Send(*battle, *platoons[sent], leg, goals[sent]);
                waiting = true;
            }
            ASSERT_TRUE(watch.Play(10, leg.name));
        }
        // Closing up on their formation points once they stand.
        ASSERT_TRUE(watch.Play(100, leg.name + ", closing up"));
        size_t reached = 0;
        for (size_t i = 0; i < count; ++i) {
            onItsWay(i);
            reached += there[i] ? 1 : 0;
            placesReached[i] += there[i] ? 1 : 0;
        }
        EXPECT_GE(4 * reached, 3 * count) << mission << ": " << reached << " of " << count << " platoons got there";
    }
    for (size_t i = 0; i < platoons.size(); ++i) {
        EXPECT_GE(4 * placesReached[i], 3 * legs.size())
            << mission << ": platoon " << platoons[i]->mId << " of force " << platoons[i]->mForce << " got to "
            << placesReached[i] << " of " << legs.size() << " places";
    }
}

// A platoon placed anywhere in any force's placement radius, as the game
// places it (facing the map's middle), stands with every vehicle a platoon
// may have on its formation point inside the square.
TEST_P(PlayableAreaRunTest, APlatoonPlacedAnywhereInAPlacementRadiusStandsInside)
{
    std::unique_ptr<BundledBattle> battle = Load(true);
    ASSERT_FALSE(HasFailure());
    // A network game's set-up, every force placing its own.
    RulesEngine& rules = battle->mWorld.Rules();
    rules.mSessionMode = kSessionNetworked;
    rules.mForceSetupOn = true;
    for (int force = 1; force < RulesEngine::kForceSlots; ++force)
        if (Force* side = rules.GetForce(force)) {
            rules.mForcePoints[force] = 100;
            side->SetSetupLocked(false);
        }
    int placed = 0;
    for (GameObject* object : battle->mWorld.Objects().GetAllObjects()) {
        const auto* radius = dynamic_cast<const MultiplayerPlacementRadius*>(object);
        Force* force = radius != nullptr ? rules.GetForce(radius->mForce) : nullptr;
        Unit* platoon = force != nullptr && force->GetPlatoonCount() > 0 ? force->GetPlatoon(0) : nullptr;
        if (platoon == nullptr)
            continue;
        SCOPED_TRACE("force " + std::to_string(radius->mForce) + "'s radius");
        const Vector2 centre(radius->mPosition.x, radius->mPosition.y);
        bool inside = true;
        // The centre, then round the rim just inside it; the first place
        // that puts a vehicle outside is told.
        for (int i = 0; i <= 32 && inside; ++i) {
            const float a = static_cast<float>(i) * 2.0f * kPi / 32.0f;
            const float r = i == 32 ? 0.0f : radius->mRadius - 0.5f;
            MessageArg id(platoon->mId);
            MessageArg at;
            at.SetVector2(centre + Vector2(r * std::cos(a), r * std::sin(a)));
            force->HandleMessage(kMsgSetupPlacePlatoon, &id, &at);
            ASSERT_LT((Vector2(platoon->mPosition.x, platoon->mPosition.y) - *at.GetVector2()).Length(), 0.01f)
                << "not placed";
            const float c = std::cos(platoon->mHeading);
            const float s = std::sin(platoon->mHeading);
            for (int slot = 0; slot < Unit::kVehicleSlots && inside; ++slot) {
                Vector2 point;
                platoon->GetFormationPosition(slot, c, s, platoon->mFormation, point);
                inside = mSquare.Holds(point);
                EXPECT_TRUE(inside) << GetParam().mission->mName << ": vehicle " << slot << " of a platoon placed at ("
                                    << platoon->mPosition.x << ", " << platoon->mPosition.y << ") stands at ("
                                    << point.x << ", " << point.y << ")";
            }
            ++placed;
        }
    }
    EXPECT_GT(placed, 0);
}

INSTANTIATE_TEST_SUITE_P(BundledMissions, PlayableAreaRunTest, ::testing::ValuesIn(EveryBundledMission()),
                         [](const ::testing::TestParamInfo<MissionCase>& info) {
                             return std::string(info.param.mission->mName);
                         });

} // namespace playablearearun
