/*
 * Exercises how the router delivers messages to game objects, forces, the game-level handler and
 * the screens, and how it creates, watches and destroys shared objects. The fixture tests share
 * one kind of world: they pick a route kind, a target and a message number, then read back what
 * the recording objects, the force results and the recording screen root noted. The last two tests
 * build their own World. One follows a delivery nested inside another through the arbiter, with
 * the sender each handler sees; the other reduces scenario file names to plain names.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/Player.h"
#include "game/ScenarioFileName.h"
#include "screens/ScreenSwitcher.h"
#include "world/WorldAccess.h"

using gametest::RecordingRoot;
using gametest::SpyRouter;
using gametest::World;
using gametest::NetId;
using gametest::Text;
using gametest::Flt;

namespace {

// A single-player world: forces 0..4 of teams 4, 1, 1, 2, 4, the local force
// 1 with platoon 5 selected, objects 5 and 6, screens that record.
class RouterTest : public ::testing::Test
{
protected:
    RouterTest() : mA(nullptr), mB(nullptr), mRoot(nullptr)
    {
        // The mode comes before the forces because SetSessionMode empties the force slots. In
        // single player it also makes slot 1 the local force, the one given a selected platoon
        // below.
        mWorld.Rules().SetSessionMode(kSessionSinglePlayer, false);
        // Local force 1 is on team 1, so the team cases use 1 as the own team and 2, the team of
        // force 3, as the other.
        mWorld.MakeForces({4, 1, 1, 2, 4});
        mA = &mWorld.AddObject(5, "Alpha");
        mB = &mWorld.AddObject(6, "Bravo");
        mWorld.Rules().GetForce(1)->mSelectedPlatoon = 5;
        mRoot = &mWorld.MakeScreens();
    }

    // Collects the slots whose force holds a win, so that a test can compare the forces it reached
    // as a set. Each slot is dereferenced, so all of them must hold a force, as MakeForces
    // arranges in the constructor.
    std::set<int> ForcesWon() const
    {
        std::set<int> won;
        for (int i = 0; i < RulesEngine::kForceSlots; ++i) {
            if (mWorld.mApp.mRulesEngine->GetForce(i)->mResult == Force::kWon)
                won.insert(i);
        }
        return won;
    }
    std::vector<int> ScreenNumbers() const
    {
        std::vector<int> numbers;
        for (const auto& seen : mRoot->mSeen)
            numbers.push_back(seen.mNumber);
        return numbers;
    }

    // Declared before mRouter, so it is constructed first and destroyed last, and the router never
    // outlives the world it delivers to.
    World mWorld;
    Router mRouter;
    // mA is object 5 and mB is object 6. Both are borrowed from mWorld and are not deleted here.
    RecordingObject* mA;
    RecordingObject* mB;
    RecordingRoot* mRoot;
};

// Being accepted and reaching somebody are separate results. A missing id, a null object or
// another team is a valid address with nobody behind it, so Deliver returns true; a target of the
// wrong type, a slot out of range or an unknown kind makes it return false.
TEST_F(RouterTest, DeliversByKindAndDropsBadKindsAndTargets)
{
    enum Reached { kNobody, kObjectA, kObjectB, kBothObjects, kForces, kGameLevel };
    struct Case
    {
        const char* name;
        int kind;
        // The loop calls this with object 5, so the pointer row can name a live object; the other
        // rows ignore the argument.
        std::function<MessageArg(RecordingObject&)> target;
        Reached reached;
        std::set<int> forces;
        bool accepted;
    };
    // The type of the target counts as well as its value. Object 5 exists, yet an int 5 is refused
    // because ids are uint32_t, while a force slot must be an int and an unsigned 3 is refused.
    // For forces -2 addresses all five slots, but -1 is out of range just like 5.
    const std::vector<Case> cases = {
        {"object by pointer", kRouteObject, [](RecordingObject& a) { return MessageArg(&a); }, kObjectA, {}, true},
        {"object by id", kRouteObject, [](RecordingObject&) { return MessageArg(uint32_t{6}); }, kObjectB, {}, true},
        {"missing id", kRouteObject, [](RecordingObject&) { return MessageArg(uint32_t{99}); }, kNobody, {}, true},
        {"null object", kRouteObject, [](RecordingObject&) { return MessageArg(static_cast<GameObject*>(nullptr)); },
         kNobody, {}, true},
        {"object as int", kRouteObject, [](RecordingObject&) { return MessageArg(5); }, kNobody, {}, false},
        {"object as text", kRouteObject, [](RecordingObject&) { return Text("5"); }, kNobody, {}, false},
        {"all objects", kRouteAllObjects, [](RecordingObject&) { return MessageArg(); }, kBothObjects, {}, true},
        {"all objects with a target", kRouteAllObjects, [](RecordingObject&) { return MessageArg(0); }, kNobody, {},
         false},
        {"force 3", kRouteForce, [](RecordingObject&) { return MessageArg(3); }, kForces, {3}, true},
        {"every force", kRouteForce, [](RecordingObject&) { return MessageArg(-2); }, kForces, {0, 1, 2, 3, 4}, true},
        {"force -1", kRouteForce, [](RecordingObject&) { return MessageArg(-1); }, kNobody, {}, false},
        {"force 5", kRouteForce, [](RecordingObject&) { return MessageArg(5); }, kNobody, {}, false},
        {"force as unsigned", kRouteForce, [](RecordingObject&) { return MessageArg(uint32_t{3}); }, kNobody, {},
         false},
        {"machine", kRouteMachine, [](RecordingObject&) { return NetId(-2); }, kGameLevel, {}, true},
        {"machine as int", kRouteMachine, [](RecordingObject&) { return MessageArg(-2); }, kNobody, {}, false},
        {"everybody", kRouteEverybody, [](RecordingObject&) { return MessageArg(); }, kGameLevel, {}, true},
        {"everybody with a float", kRouteEverybody, [](RecordingObject&) { return Flt(1.0f); }, kNobody, {}, false},
        {"own team", kRouteTeam, [](RecordingObject&) { return MessageArg(1); }, kGameLevel, {}, true},
        {"other team", kRouteTeam, [](RecordingObject&) { return MessageArg(2); }, kNobody, {}, true},
        {"kind 6", 6, [](RecordingObject&) { return MessageArg(); }, kNobody, {}, false},
        {"kind -1", -1, [](RecordingObject&) { return MessageArg(); }, kNobody, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mA->mReceived.clear();
        mB->mReceived.clear();
        // A win left over from an earlier row would be counted by ForcesWon as reached in this
        // one.
        for (int i = 0; i < RulesEngine::kForceSlots; ++i)
            mWorld.Rules().GetForce(i)->mResult = Force::kUndecided;
        mWorld.Rules().mForceSetupOn = true;

        // 118 "won" shows which forces were reached; 113 with 0 shows the
        // game-level handler ran; objects record whatever they get.
        const int number = c.reached == kForces ? kMsgForceResult : kMsgSetForceSetup;
        MessageArg target = c.target(*mA);
        MessageArg a1(c.reached == kForces ? Force::kWon : 0);
        MessageArg a2;
        EXPECT_EQ(mRouter.Deliver(c.kind, &target, number, &a1, &a2), c.accepted);

        EXPECT_EQ(mA->mReceived.size(), (c.reached == kObjectA || c.reached == kBothObjects) ? 1u : 0u);
        EXPECT_EQ(mB->mReceived.size(), (c.reached == kObjectB || c.reached == kBothObjects) ? 1u : 0u);
        EXPECT_EQ(ForcesWon(), c.forces);
        // The flag was switched on before the delivery and the game-level handler switches it off
        // with the argument 0, so it stays on in each row that does not reach that handler,
        // refused rows included.
        EXPECT_EQ(mWorld.Rules().mForceSetupOn, c.reached != kGameLevel);
    }
}

// What the screens see depends on the kind, the number and sometimes the target. Damage is shown
// even for the missing object 99, but a radar order only for object 5, the platoon the local force
// has selected, and bought support only for local force 1, not for force 2.
TEST_F(RouterTest, ScreensSeeOnlyTheirMessages)
{
    struct Case
    {
        const char* name;
        int kind;
        std::function<MessageArg()> target;
        int number;
        bool seen;
    };
    const std::vector<Case> cases = {
        {"damage to an object", kRouteObject, [] { return MessageArg(uint32_t{6}); }, kMsgDamage, true},
        {"hit to an object", kRouteObject, [] { return MessageArg(uint32_t{6}); }, kMsgHit, false},
        {"damage to a missing object", kRouteObject, [] { return MessageArg(uint32_t{99}); }, kMsgDamage, true},
        {"radar of the selected platoon", kRouteObject, [] { return MessageArg(uint32_t{5}); }, kMsgOrderSetRadar,
         true},
        {"radar of another platoon", kRouteObject, [] { return MessageArg(uint32_t{6}); }, kMsgOrderSetRadar, false},
        {"EW mode of the selected platoon", kRouteObject, [] { return MessageArg(uint32_t{5}); },
         kMsgOrderSetEWMode, true},
        {"vehicle added", kRouteObject, [] { return MessageArg(uint32_t{6}); }, kMsgAddVehicle, true},
        {"world loaded", kRouteAllObjects, [] { return MessageArg(); }, kMsgWorldLoaded, true},
        {"terrain changed to all objects", kRouteAllObjects, [] { return MessageArg(); }, kMsgTerrainChanged, false},
        {"set-up lock to a force", kRouteForce, [] { return MessageArg(2); }, kMsgSetupLock, true},
        {"support bought by the local force", kRouteForce, [] { return MessageArg(1); }, kMsgSetupBuySupport, true},
        {"support bought by another force", kRouteForce, [] { return MessageArg(2); }, kMsgSetupBuySupport, false},
        {"force result", kRouteForce, [] { return MessageArg(1); }, kMsgForceResult, false},
        {"machine", kRouteMachine, [] { return NetId(-2); }, kMsgObjectiveState, true},
        {"everybody", kRouteEverybody, [] { return MessageArg(); }, kMsgObjectiveState, true},
        {"own team", kRouteTeam, [] { return MessageArg(1); }, kMsgChat, true},
        {"other team", kRouteTeam, [] { return MessageArg(2); }, kMsgChat, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mRoot->mSeen.clear();
        MessageArg target = c.target();
        MessageArg a1(0);
        MessageArg a2(0);
        mRouter.Deliver(c.kind, &target, c.number, &a1, &a2);
        // An ASSERT, because the checks below index mSeen[0] and must not run on an empty list.
        ASSERT_EQ(mRoot->mSeen.size(), c.seen ? 1u : 0u);
        if (c.seen) {
            EXPECT_EQ(mRoot->mSeen[0].mKind, c.kind);
            EXPECT_EQ(mRoot->mSeen[0].mNumber, c.number);
        }
    }
}

// The order goes to object 5, the platoon selected by the local force, but that force is now run
// by the computer. The screens get nothing, while the object still receives the order: the filter
// touches the screens only, not the delivery.
TEST_F(RouterTest, AComputerForceHasNoSelectedPlatoonForTheScreens)
{
    mWorld.Rules().GetForce(1)->mComputer = true;
    MessageArg target(uint32_t{5});
    MessageArg a1(1);
    MessageArg a2;
    mRouter.Deliver(kRouteObject, &target, kMsgOrderSetJamming, &a1, &a2);
    EXPECT_TRUE(mRoot->mSeen.empty());
    EXPECT_EQ(mA->mReceived.size(), 1u);
}

// CreateObject adds each new id to a watch list, and the next Update reports the ids that were not
// marked by then and empties the list. Here 20 is marked, 21 is alive but unmarked and 22 is gone,
// which gives two errors with different texts.
TEST_F(RouterTest, SharedObjectsMustBeMarkedInTheirTick)
{
    CapturedLog log;
    mWorld.AddTemplate("Truck");
    GameObject* marked = mRouter.CreateObject("Truck", 1, nullptr, 20);
    GameObject* unmarked = mRouter.CreateObject("Truck", 1, nullptr, 21);
    GameObject* deleted = mRouter.CreateObject("Truck", 2, nullptr, 22);
    ASSERT_NE(marked, nullptr);
    ASSERT_NE(unmarked, nullptr);
    ASSERT_NE(deleted, nullptr);
    // An unknown template gives null and must not leave its id on the watch list, so 23 is absent
    // from the set below.
    EXPECT_EQ(mRouter.CreateObject("NoSuchTemplate", 1, nullptr, 23), nullptr);
    EXPECT_EQ(mRouter.GetAwaitingInit(), (std::multiset<uint32_t>{20, 21, 22}));

    mRouter.MarkObjectInitialized(marked);
    // Deleted directly and not through DestroyObject, which would end the watch. The id stays
    // listed, and with the object gone the error can give only its number, not its name.
    delete deleted;
    mRouter.Update(0.1f);

    EXPECT_EQ(log.Count("OBJECT ERROR"), 2);
    EXPECT_EQ(log.Count("OBJECT ERROR: Object Truck / #21 was not marked initialized\n"), 1);
    EXPECT_EQ(log.Count("OBJECT ERROR: Object #22 was not marked initialized and no longer exists\n"), 1);
    EXPECT_TRUE(mRouter.GetAwaitingInit().empty());

    // The second Update must stay silent: a missed mark is reported once, not in each tick.
    log.Clear();
    mRouter.Update(0.1f);
    EXPECT_EQ(log.Count("OBJECT ERROR"), 0);
}

TEST_F(RouterTest, DestroyingASharedObjectStopsTheWatchAndDefersTheDeletion)
{
    mWorld.AddTemplate("Truck");
    GameObject* object = mRouter.CreateObject("Truck", 1, nullptr, 30);
    ASSERT_NE(object, nullptr);
    mRouter.DestroyObject(object);
    EXPECT_TRUE(mRouter.GetAwaitingInit().empty());
    EXPECT_TRUE(mWorld.Objects().FindPendingDeletion(30));
    // The object is only queued for deletion, so a lookup by id still finds it after DestroyObject
    // returns.
    EXPECT_EQ(mWorld.Objects().FindObject(30), object);

    // Local-only objects are not the router's.
    RecordingObject& local = mWorld.AddObject(0x80000001u);
    mRouter.DestroyObject(&local);
    EXPECT_FALSE(mWorld.Objects().FindPendingDeletion(0x80000001u));
    // Null must be tolerated; the call only has to return.
    mRouter.DestroyObject(nullptr);
}

// An object that notes the router's sender while it handles a message, and
// passes message 50 on to object 6 through the arbiter.
class RelayObject : public RecordingObject
{
public:
    explicit RelayObject(std::vector<std::string>& order) : mOrder(order) {}
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        // Read on entry, before the nested send below, so the note holds the sender of the message
        // being handled.
        mSenders.push_back(WorldArbiter()->GetRouter()->GetDeliverySender());
        mOrder.push_back("relay start");
        if (number == kMsgOrderMove) {
            MessageArg b1(7);
            MessageArg b2(8);
            // Object 6 handles this message before the call returns, which puts "second" between
            // "relay start" and "relay end".
            WorldArbiter()->SendToObjectId(6, kMsgOrderRally, &b1, &b2);
        }
        mOrder.push_back("relay end");
        return RecordingObject::HandleMessage(number, a1, a2);
    }
    // Refers to the vector of the test, which the other object shares, so the entries of both form
    // one sequence.
    std::vector<std::string>& mOrder;
    std::vector<int8_t> mSenders;
};

// The receiving end of the relay. It notes the sender and its place in the shared order, then
// leaves the recording of the message to its base class.
class NotingObject : public RecordingObject
{
public:
    explicit NotingObject(std::vector<std::string>& order) : mOrder(order) {}
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        mSenders.push_back(WorldArbiter()->GetRouter()->GetDeliverySender());
        mOrder.push_back("second");
        return RecordingObject::HandleMessage(number, a1, a2);
    }
    std::vector<std::string>& mOrder;
    std::vector<int8_t> mSenders;
};

// In single player a send works like a plain call: the nested message is finished before the outer
// handler goes on, and both are finished before SendToObject returns.
TEST(RouterDeliveryTest, SinglePlayerDeliveryIsSynchronousAndKeepsTheSender)
{
    World world;
    world.Arb().SetSessionMode(kSessionSinglePlayer, false);
    std::vector<std::string> order;
    auto* relay = new RelayObject(order);
    relay->mId = 5;
    world.Objects().RegisterObject(relay);
    auto* second = new NotingObject(order);
    // The id is set before registering, since the relay addresses this object by id 6.
    second->mId = 6;
    world.Objects().RegisterObject(second);

    MessageArg a1(1);
    MessageArg a2(2);
    world.Arb().SendToObject(relay, kMsgOrderMove, &a1, &a2);
    order.push_back("returned");
    EXPECT_EQ(order, (std::vector<std::string>{"relay start", "second", "relay end", "returned"}));
    ASSERT_EQ(second->mReceived.size(), 1u);
    EXPECT_EQ(second->mReceived[0].mNumber, kMsgOrderRally);
    EXPECT_EQ(second->mReceived[0].mA1.GetInt(), 7);

    // A message from machine 3: its handler sees 3, and what the handler
    // sends itself is this machine's.
    delete world.Arb().mRouter;
    // The new router has to sit in the arbiter, because the handlers ask
    // WorldArbiter()->GetRouter() for the sender; one held by the test alone would not be the one
    // they read.
    auto* router = new SpyRouter(true);
    world.Arb().mRouter = router;
    MessageArg target(uint32_t{5});
    // The first half already left one sender in each list, and the comparisons below expect
    // exactly one.
    relay->mSenders.clear();
    second->mSenders.clear();
    EXPECT_TRUE(router->DeliverAs(3, kRouteObject, &target, kMsgOrderMove, &a1, &a2));
    EXPECT_EQ(relay->mSenders, std::vector<int8_t>{3});
    EXPECT_EQ(second->mSenders, std::vector<int8_t>{kNetIdLocalMachine});
    // The sender lasts only as long as the delivery. Afterwards it is the local machine again, so
    // later sends are not credited to machine 3.
    EXPECT_EQ(router->GetDeliverySender(), kNetIdLocalMachine);
}

// Only what follows the last slash, backslash or drive colon is kept, so
// "..\\..\\windows\\ridge1.qve" becomes "ridge1.qve" and its path stays in the scenarios folder.
// If the rest is empty, "." or "..", both the name and the path are empty, and the path does not
// fall back to the folder itself.
TEST(ScenarioFileNameTest, NamesArePlainNamesInTheScenariosFolder)
{
    World world;
    struct Case
    {
        const char* name;
        const char* plain;
        const char* path;
    };
    const std::vector<Case> cases = {
        {"ridge1.qve", "ridge1.qve", "C:\\game\\scenarios\\ridge1.qve"},
        {"..\\..\\windows\\ridge1.qve", "ridge1.qve", "C:\\game\\scenarios\\ridge1.qve"},
        {"/etc/passwd", "passwd", "C:\\game\\scenarios\\passwd"},
        {"c:ridge1.qve", "ridge1.qve", "C:\\game\\scenarios\\ridge1.qve"},
        {"scenarios/..", "", ""},
        {".", "", ""},
        {"maps\\", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(PlainFileName(c.name), c.plain);
        EXPECT_STREQ(ScenarioFilePath(c.name), c.path);
    }
    // A null name gives an empty string, not null.
    EXPECT_STREQ(PlainFileName(nullptr), "");
}

} // namespace
