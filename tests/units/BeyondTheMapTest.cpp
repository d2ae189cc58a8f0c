// Values beyond the map from saves, peers, scripts and the input handler
// (NaN, +-inf, 1e30, 3e38): a saved velocity or route point refuses the
// file with a line naming the object and the field; a position, velocity,
// spin or heading message is refused; an order's target is brought onto the
// map. Afterwards the battle plays on and a save made of it loads back. Once
// a message of 1e30 put vehicles at 1e30 and their platoons waited for ever,
// and the game then wrote a save that its own loader refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/JournalManager.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "orders/MineWorkOrder.h"
#include "orders/MoveOrder.h"
#include "orders/PlaceMinesOrder.h"
#include "orders/PlatoonOrderController.h"
#include "orders/VehicleOrderController.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/TerrainSample.h"
#include "units/Actor.h"
#include "units/BundledBattle.h"
#include "units/Bridgelayer.h"
#include "units/CAS.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"

namespace beyondthemaptest {

using bundledtest::BundledBattle;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kValues[] = {kNaN, kInf, -kInf, 1e30f, 3e38f};
constexpr float kExtent = sampledata::kSampleExtent;
constexpr int kTicks = 30;

std::string Text(float value)
{
    return std::to_string(value);
}

std::string Where(const Vector3& p)
{
    return "(" + Text(p.x) + ", " + Text(p.y) + ", " + Text(p.z) + ")";
}

// Where an order may aim: on the map.
bool OnMap(float x, float y)
{
    return x >= 0.0f && x <= kExtent && y >= 0.0f && y <= kExtent;
}

// Where an object may stand and be saved: finite, x and y at most one
// extent off the map (aircraft come in from beyond its edge).
bool Placeable(const Vector3& p)
{
    return std::isfinite(p.z) && std::fabs(p.z) < 1e6f && p.x >= -kExtent && p.x <= 2.0f * kExtent &&
           p.y >= -kExtent && p.y <= 2.0f * kExtent;
}

// Far beyond anything that moves.
bool PlainSpeed(const Vector3& v)
{
    const float limit = 1e4f;
    return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

// The first place, motion or order target of the battle that lies beyond
// the map; empty when there is none.
std::string FindBeyond(BundledBattle& battle)
{
    for (const GameObject* object : battle.mWorld.Objects().GetAllObjects()) {
        const std::string name = "object " + std::to_string(object->mId);
        if (!Placeable(object->mPosition))
            return name + " stands at " + Where(object->mPosition);
        if (!std::isfinite(object->mHeading))
            return name + " heads " + Text(object->mHeading);
        if (const auto* body = dynamic_cast<const PhysicalObject*>(object)) {
            if (!PlainSpeed(body->mVelocity))
                return name + " moves at " + Where(body->mVelocity);
            if (!PlainSpeed(body->mAngularVelocity))
                return name + " spins at " + Where(body->mAngularVelocity);
        }
        if (const auto* vehicle = dynamic_cast<const Actor*>(object)) {
            const Vector2& station = vehicle->mController->mStationPoint;
            if (!Placeable(Vector3(station.x, station.y, 0.0f)))
                return name + " drives to " + Text(station.x) + ", " + Text(station.y);
            if (vehicle->mTarget.mIsPosition && !OnMap(vehicle->mTarget.mPoint.x, vehicle->mTarget.mPoint.y))
                return name + " aims at " + Where(vehicle->mTarget.mPoint);
        }
        if (const auto* platoon = dynamic_cast<const Unit*>(object);
            platoon != nullptr && platoon->mOrderController != nullptr) {
            const PlatoonOrderController& controller = *platoon->mOrderController;
            const Vector3& rally = controller.mRallyPoint;
            if (!OnMap(rally.x, rally.y))
                return name + " rallies at " + Where(rally);
            for (const auto& order : controller.mOrders) {
                const auto* move = dynamic_cast<const MoveOrder*>(order.get());
                if (move == nullptr)
                    continue;
                for (const Vector3& point : move->mRoute)
                    if (!OnMap(point.x, point.y))
                        return name + " is sent to " + Where(point);
                if (const auto* mines = dynamic_cast<const MineWorkOrder*>(move);
                    mines != nullptr && !OnMap(mines->mSite.x, mines->mSite.y))
                    return name + " works mines at " + Text(mines->mSite.x) + ", " + Text(mines->mSite.y);
            }
        }
        if (const auto* support = dynamic_cast<const CAS*>(object);
            support != nullptr && !OnMap(support->mStrikePoint.x, support->mStrikePoint.y))
            return name + " strikes at " + Where(support->mStrikePoint);
    }
    return "";
}

uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string Pattern(std::initializer_list<float> values)
{
    std::string bytes;
    for (float value : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(Bits(value) >> (8 * i)));
    return bytes;
}

// Where the pattern starts in the bytes, which must hold it exactly once.
size_t FindOnce(const std::string& bytes, const std::string& pattern)
{
    const size_t at = bytes.find(pattern);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) {
        EXPECT_EQ(bytes.find(pattern, at + 1), std::string::npos);
    }
    return at;
}

void Put(std::string& bytes, size_t at, float value)
{
    bytes.replace(at, 4, Pattern({value}));
}

class BeyondTheMapTest : public ::testing::Test
{
  protected:
    BeyondTheMapTest() : mCurrent(mFolder.Path())
    {
        mPath = bundledtest::WriteInstalled(mFolder, missions::kBundledMissions[0]);
    }

    // The bundled first battle a few ticks in, ready to be saved.
    struct Battle
    {
        explicit Battle(BeyondTheMapTest& test) : battle(test.mPath)
        {
            battle.UseInstallFolder(test.mFolder.Win());
            EXPECT_TRUE(battle.mWorld.Rules().SelectMission("ridge1.qve"));
            battle.Play(1);
            platoon = battle.mWorld.Rules().GetForce(1)->GetPlatoon(0);
            vehicle = platoon != nullptr ? platoon->GetVehicle(0) : nullptr;
        }
        BundledBattle battle;
        Unit* platoon = nullptr;
        Actor* vehicle = nullptr;
    };

    void Send(BundledBattle& battle, GameObject* to, int number, MessageArg value)
    {
        MessageArg none;
        battle.mWorld.Arb().SendToObject(to, number, &value, &none);
    }

    // The battle goes on with nothing beyond the map, is saved, and the save
    // loads back and plays on.
    void ExpectPlaysOnAndLoadsBack(BundledBattle& battle)
    {
        const float before = battle.mWorld.mApp.mClock->mGameTime;
        battle.Play(kTicks);
        EXPECT_GT(battle.mWorld.mApp.mClock->mGameTime, before);
        EXPECT_EQ(FindBeyond(battle), "");
        const std::string journal = mFolder.Win("battle.jnl");
        std::string failure;
        JournalManager manager;
        ASSERT_TRUE(manager.Save(journal.c_str(), &failure)) << failure;
        CapturedLog log;
        BundledBattle loaded(mPath, mFolder.Win(), journal);
        ASSERT_TRUE(loaded.mLoaded) << log.Joined();
        EXPECT_EQ(log.Count("Saved state"), 0) << log.Joined();
        loaded.Play(2);
        EXPECT_EQ(FindBeyond(loaded), "");
    }

    TempFolder mFolder{"brannoch-beyond-"};
    CurrentFolderGuard mCurrent;
    std::string mPath;
};

// Position, velocity, spin and heading messages, as scripts send them and
// peers deliver them, to a vehicle and to its platoon: a value beyond the
// map or not a number is refused; a heading of many turns is wrapped.
TEST_F(BeyondTheMapTest, PositionMessagesAreRefused)
{
    struct Case
    {
        const char* name;
        bool toPlatoon;
        int number;
        std::function<MessageArg(float)> argument;
    };
    const Case cases[] = {
        {"a vehicle's position", false, kMsgSetPosition,
         [](float v) { return MessageArg(Vector3(v, v, 0.0f)); }},
        {"a platoon's position", true, kMsgSetPosition,
         [](float v) { return MessageArg(Vector3(v, -v, 0.0f)); }},
        {"a vehicle's velocity", false, kMsgSetWorldVelocity,
         [](float v) { return MessageArg(Vector3(v, 0.0f, 0.0f)); }},
        {"a vehicle's spin", false, kMsgSetWorldSpin,
         [](float v) { return MessageArg(Vector3(0.0f, v, v)); }},
        {"a vehicle's heading", false, kMsgSetHeading, [](float v) { return MessageArg().SetFloat(v); }},
        {"a platoon's heading", true, kMsgSetHeading, [](float v) { return MessageArg().SetFloat(v); }},
    };
    for (const Case& c : cases) {
        for (float value : kValues) {
            SCOPED_TRACE(std::string(c.name) + " " + Text(value));
            Battle b(*this);
            ASSERT_NE(b.vehicle, nullptr);
            GameObject* to = c.toPlatoon ? static_cast<GameObject*>(b.platoon) : b.vehicle;
            const Vector3 position = to->mPosition;
            const Vector3 velocity = b.vehicle->mVelocity;
            const Vector3 spin = b.vehicle->mAngularVelocity;
            CapturedLog log;
            Send(b.battle, to, c.number, c.argument(value));
            if (c.number == kMsgSetHeading) {
                EXPECT_TRUE(std::isfinite(to->mHeading) && std::fabs(to->mHeading) <= 7.0f) << to->mHeading;
            } else {
                EXPECT_EQ(Where(to->mPosition), Where(position));
                EXPECT_EQ(Where(b.vehicle->mVelocity), Where(velocity));
                EXPECT_EQ(Where(b.vehicle->mAngularVelocity), Where(spin));
                EXPECT_EQ(
                    log.Count("Message " + std::to_string(c.number) + ": object " + std::to_string(to->mId)),
                    1)
                    << log.Joined();
            }
            ExpectPlaysOnAndLoadsBack(b.battle);
        }
    }
}

// The orders the input handler, the scripts and peers give with a point:
// a point that is not a number gives no order; one beyond the map is
// brought onto its edge.
TEST_F(BeyondTheMapTest, OrderTargetsAreBroughtOntoTheMap)
{
    struct Case
    {
        const char* name;
        int number;
        bool flat; // a Vector2 point
        bool toForce;
    };
    const Case cases[] = {
        {"move", kMsgOrderMove, false, false},       {"patrol", kMsgOrderPatrol, false, false},
        {"rally", kMsgOrderRally, false, false},     {"artillery", kMsgRequestArtillery, false, false},
        {"air strike", kMsgRequestCAS, false, true}, {"bridge", kMsgOrderDeployBridge, true, false},
        {"mines", kMsgOrderPlaceMines, true, false},
    };
    for (const Case& c : cases) {
        for (float value : kValues) {
            SCOPED_TRACE(std::string(c.name) + " to " + Text(value) + ", " + Text(-value));
            Battle b(*this);
            ASSERT_NE(b.platoon, nullptr);
            MessageArg target;
            if (c.flat)
                target.SetVector2(Vector2(value, -value));
            else
                target = MessageArg(Vector3(value, -value, 0.0f));
            MessageArg none;
            if (c.toForce)
                b.battle.mWorld.Arb().SendToForce(1, c.number, &target, &none);
            else
                b.battle.mWorld.Arb().SendToObject(b.platoon, c.number, &target, &none);
            EXPECT_EQ(FindBeyond(b.battle), "");
            if (c.number == kMsgOrderMove && std::isfinite(value)) {
                // Taken, and sent to the map's corner.
                ASSERT_FALSE(b.platoon->mOrderController->mOrders.empty());
                const auto* move =
                    dynamic_cast<const MoveOrder*>(b.platoon->mOrderController->mOrders.front().get());
                ASSERT_NE(move, nullptr);
                EXPECT_EQ(Where(move->mRoute.back()), Where(Vector3(kExtent, 0.0f, 0.0f)));
                // And carried out: the platoon sets off toward it.
                const auto away = [&b] {
                    return std::hypot(kExtent - b.platoon->mPosition.x, b.platoon->mPosition.y);
                };
                const float before = away();
                b.battle.Play(kTicks);
                EXPECT_LT(away(), before - 5.0f);
            }
            ExpectPlaysOnAndLoadsBack(b.battle);
        }
    }
}

// A save whose vehicle velocity or platoon route point is damaged is
// refused with one line naming the object and the field; the undamaged
// save loads back and plays on.
TEST_F(BeyondTheMapTest, SavedVelocitiesAndRoutePointsAreRefused)
{
    // Marks the saved bytes can be found by: values of their own.
    constexpr float kSpeedMark = 1.234567f;
    const Vector3 kRouteMark(1234.5f, 2345.25f, 34.75f);
    const std::string journal = mFolder.Win("battle.jnl");
    uint32_t platoonId = 0;
    uint32_t vehicleId = 0;
    {
        Battle b(*this);
        ASSERT_NE(b.vehicle, nullptr);
        MessageArg goal(kRouteMark);
        MessageArg none;
        b.battle.mWorld.Arb().SendToObject(b.platoon, kMsgOrderMove, &goal, &none);
        b.battle.Play(3);
        b.vehicle->mVelocity.z = kSpeedMark;
        platoonId = b.platoon->mId;
        vehicleId = b.vehicle->mId;
        JournalManager manager;
        ASSERT_TRUE(manager.Save(journal.c_str()));
    }
    const std::string saved = mFolder.Read("battle.jnl");
    {
        CapturedLog log;
        BundledBattle loaded(mPath, mFolder.Win(), journal);
        ASSERT_TRUE(loaded.mLoaded) << log.Joined();
        EXPECT_EQ(log.Count("Saved state"), 0) << log.Joined();
        ExpectPlaysOnAndLoadsBack(loaded);
    }

    struct Field
    {
        const char* name;
        uint32_t id;
        size_t at;
    };
    const Field fields[] = {
        {"velocity", vehicleId, FindOnce(saved, Pattern({kSpeedMark}))},
        {"route point", platoonId, FindOnce(saved, Pattern({kRouteMark.x, kRouteMark.y, kRouteMark.z}))},
    };
    for (const Field& field : fields) {
        ASSERT_NE(field.at, std::string::npos) << field.name;
        for (float value : kValues) {
            SCOPED_TRACE(std::string(field.name) + " " + Text(value));
            std::string damaged = saved;
            Put(damaged, field.at, value);
            mFolder.Write("damaged.jnl", damaged);
            CapturedLog log;
            BundledBattle loaded(mPath, mFolder.Win(), mFolder.Win("damaged.jnl"));
            EXPECT_FALSE(loaded.mLoaded);
            EXPECT_EQ(log.Count("Saved state: object " + std::to_string(field.id) + "'s " + field.name), 1)
                << log.Joined();
        }
    }
}

// What went beyond the map by a way no check guards is not saved: the save
// says why, and the older save stays.
TEST_F(BeyondTheMapTest, AWorldItsLoaderRefusesIsNotSaved)
{
    struct Case
    {
        const char* name;
        std::function<void(Battle&, float)> damage;
        std::string field;
    };
    const Case cases[] = {
        {"a vehicle's position", [](Battle& b, float v) { b.vehicle->mPosition = Vector3(v, 100.0f, 0.0f); },
         "position"},
        {"a vehicle's velocity", [](Battle& b, float v) { b.vehicle->mVelocity = Vector3(0.0f, v, 0.0f); },
         "velocity"},
        {"a platoon's rally point",
         [](Battle& b, float v) { b.platoon->mOrderController->mRallyPoint = Vector3(100.0f, v, 0.0f); },
         "rally point"},
    };
    mFolder.Write("battle.jnl", "older save");
    for (const Case& c : cases) {
        for (float value : kValues) {
            SCOPED_TRACE(std::string(c.name) + " " + Text(value));
            Battle b(*this);
            ASSERT_NE(b.vehicle, nullptr);
            c.damage(b, value);
            const uint32_t id = c.field == "rally point" ? b.platoon->mId : b.vehicle->mId;
            std::string failure;
            JournalManager manager;
            CapturedLog log;
            EXPECT_FALSE(manager.Save(mFolder.Win("battle.jnl").c_str(), &failure));
            EXPECT_EQ(failure.rfind("Object " + std::to_string(id) + "'s " + c.field + " ", 0), 0u)
                << failure;
            EXPECT_EQ(log.Count("Journal not saved"), 1) << log.Joined();
            EXPECT_EQ(mFolder.Read("battle.jnl"), "older save");
        }
    }
}

} // namespace beyondthemaptest

namespace beyondthemaptest {

// A station point the vehicle refuses (not a number), sent to it again on
// every tick for as long as the battle runs, as a peer may: the refusal is
// in the log once, and after that only its count, now and then. A minute of
// it adds a few lines, not hundreds.
TEST_F(BeyondTheMapTest, AStationPointRefusedOnEveryTickIsLoggedOnce)
{
    Battle b(*this);
    ASSERT_NE(b.vehicle, nullptr);
    if (b.vehicle->mController == nullptr)
        b.vehicle->mController = new VehicleOrderController(b.vehicle->mId);
    const std::string refused =
        "Message 45: vehicle " + std::to_string(b.vehicle->mId) + "'s station point is not a finite number";
    CapturedLog log;
    for (int tick = 0; tick < 600; ++tick) { // a minute
        MessageArg station;
        station.SetVector2(Vector2(kNaN, kNaN));
        MessageArg none;
        b.battle.mWorld.Arb().SendToObject(b.vehicle, kMsgReportPosition, &station, &none);
        b.battle.Play(1);
    }
    std::vector<std::string> lines;
    for (const std::string& line : log.Get())
        if (line.find(refused) != std::string::npos)
            lines.push_back(line);
    ASSERT_FALSE(lines.empty()) << log.Joined();
    EXPECT_EQ(lines.front(), refused + "\n");
    EXPECT_LE(lines.size(), 4u) << log.Joined();
    // The count says that it went on.
    EXPECT_EQ(log.Count(refused + " (refused 100 times)"), 1) << log.Joined();
}

} // namespace beyondthemaptest

namespace beyondthemaptest {

// Values a peer may send again and again, each refused: sent a thousand
// times, each is in the log once as it came, and after that only its count
// now and then (10, 100, 1000), not a thousand lines.
TEST_F(BeyondTheMapTest, RefusalsSentAThousandTimesAddAHandfulOfLines)
{
    struct Case
    {
        const char* name;
        int number;
        bool toLayer;
        MessageArg a1;
        MessageArg a2;
        const char* field;
    };
    MessageArg farStart;
    farStart.SetVector2(Vector2(1e7f, 1e7f));
    MessageArg farEnd;
    farEnd.SetVector2(Vector2(-1e7f, 1e7f));
    const Case cases[] = {
        {"a scale that is not a number", kMsgSetScale, false, MessageArg(Vector3(kNaN, 1.0f, 1.0f)), MessageArg(),
         "'s scale is not a finite number"},
        {"a position beyond any map", kMsgSetPosition, false, MessageArg(Vector3(1e30f, 0.0f, 0.0f)), MessageArg(),
         "'s position lies beyond any map"},
        {"a velocity that is not a number", kMsgSetWorldVelocity, false, MessageArg(Vector3(kNaN, 0.0f, 0.0f)),
         MessageArg(), "'s velocity is not a finite number"},
        {"bridge ends beyond the map", kMsgLayBridgeAt, true, farStart, farEnd, "'s bridge end lies beyond any map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle b(*this);
        ASSERT_NE(b.vehicle, nullptr);
        GameObject* to = b.vehicle;
        if (c.toLayer) {
            to = nullptr;
            for (GameObject* object : b.battle.mWorld.Objects().GetAllObjects())
                if (dynamic_cast<Bridgelayer*>(object) != nullptr)
                    to = object;
            ASSERT_NE(to, nullptr) << "the battle has no bridgelayer";
        }
        const std::string refused = "Message " + std::to_string(c.number) + ": object " + std::to_string(to->mId) + c.field;
        CapturedLog log;
        for (int i = 0; i < 1000; ++i) {
            MessageArg a1 = c.a1;
            MessageArg a2 = c.a2;
            b.battle.mWorld.Arb().SendToObject(to, c.number, &a1, &a2);
            if (i % 100 == 0)
                b.battle.Play(1);
        }
        std::vector<std::string> lines;
        for (const std::string& line : log.Get())
            if (line.find(refused) != std::string::npos)
                lines.push_back(line);
        ASSERT_EQ(lines.size(), 4u) << log.Joined();
        EXPECT_EQ(lines.front(), refused + "\n");
        EXPECT_EQ(lines.back(), refused + " (refused 1000 times)\n");
        EXPECT_EQ(FindBeyond(b.battle), "");
    }
}

} // namespace beyondthemaptest
