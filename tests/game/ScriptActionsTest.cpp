/*
 * Runs script actions by number in a small game world and checks what each leaves behind: a result
 * value, routed messages or a log line. The fixture builds the forces, two platoons and a marker,
 * and puts a recording router in place of the world's own, so orders can be read back instead of
 * being carried out. Tests call Run, which executes one action with its arguments on the world's
 * script machine. A session can be restarted in another mode within a test; that brings a new
 * router and new forces but keeps the objects. The last test runs assembled script code instead,
 * to show actions working inside a handler.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/LogStream.h"
#include "core/RandomGenerator.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "fixtures/LogCapture.h"
#include "game/CommanderList.h"
#include "game/FakeUnits.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/Objective.h"
#include "game/ScriptActions.h"
#include "tools/ScriptAssembler/ScriptAssembler.h"
#include "world/KeyRadius.h"
#include "world/KeyRect.h"
#include "world/KeyRegion.h"

namespace {

using gametest::SeenMessage;

constexpr uint32_t kPlatoon = 10;      // force 2's platoon
constexpr uint32_t kEnemy = 20;        // force 1's platoon
constexpr uint32_t kMarker = 30;       // a plain object of force 1
// No test registers an object under this id, so looking it up has to fail.
constexpr uint32_t kMissing = 999;

// Short builders for script arguments. The kind matters: an action that reads a value of another
// kind gets 0 or the empty text, so action 33 given F(7.0f) yields "0".
ScriptValue I(int32_t v)
{
    return ScriptValue::Int(v);
}
ScriptValue F(float f)
{
    return ScriptValue::Float(f);
}
ScriptValue T(const char* text)
{
    return ScriptValue::Text(text);
}

class ScriptActionsTest : public ::testing::Test
{
protected:
    // The generator is handed over before the session starts, and StartSession then sets up
    // everything else the tests rely on.
    ScriptActionsTest()
    {
        mWorld.mApp.mRandom = mRandom.get();
        StartSession(kSessionSinglePlayer);
    }
    // The generator belongs to the fixture's unique_ptr and the app merely borrows it, so the
    // pointer is cleared before the members are destroyed.
    ~ScriptActionsTest() override { mWorld.mApp.mRandom = nullptr; }

    // Forces 0..2 (force 2 a computer force), a fresh spy router, and the
    // platoons and objects of the constants above.
    void StartSession(int mode)
    {
        mWorld.Rules().SetSessionMode(mode, true);
        mSpy = new gametest::SpyRouter(false);
        // The old router is deleted by hand before its pointer is overwritten. After a second
        // StartSession the previous spy is gone, so references taken from Routed() earlier must
        // not be used.
        delete mWorld.Arb().mRouter;
        mWorld.Arb().mRouter = mSpy;
        mWorld.Rules().ResetForces(2);
        mWorld.Rules().CreateForce(1, 1, "Blue", false);
        mWorld.Rules().CreateForce(2, 2, "Red", true);
        // Local force 1 decides which texts a single player sees; force 2 is then the other force.
        mWorld.Rules().mLocalForce = 1;
        // The forces' set-up may leave lines of its own (no commander lists).
        gLogStream.Flush();
        mLog.Clear();
        // Objects survive a restart of the session. Without this return a second call would
        // register the same ids again; the forces above are made anew each time.
        if (mWorld.Objects().FindObject(kPlatoon) != nullptr)
            return;
        AddPlatoon(kPlatoon, 2, 2, 0);
        AddPlatoon(kEnemy, 1, 3, 2);
        RecordingObject& marker = mWorld.AddObject(kMarker, "Marker");
        marker.mForce = 1;
        marker.mPosition = Vector3(100.0f, 200.0f, 5.0f);
    }

    // Makes a platoon whose live vehicles fill the first slots and the destroyed ones the slots
    // after them. It does not build the force's platoon list; a test that needs the list calls
    // BuildPlatoonList itself.
    gametest::FakeUnit& AddPlatoon(uint32_t id, int force, int live, int dead)
    {
        auto* platoon = new gametest::FakeUnit;
        platoon->mId = id;
        platoon->mForce = force;
        platoon->mPosition = Vector3(10.0f * static_cast<float>(id), 0.0f, 0.0f);
        mPool.Fill(*platoon, live, dead);
        // A vehicle's id is the platoon's id times 100 plus its slot, so slot 2 of platoon 20 is
        // 2002. The attack test computes the ids it expects in the same way.
        for (int slot = 0; slot < live + dead; ++slot)
            platoon->mVehicles[slot]->mId = id * 100 + static_cast<uint32_t>(slot);
        mWorld.Objects().RegisterObject(platoon);
        return *platoon;
    }

    // Executes one action directly, without script code. Execute receives a bare pointer and no
    // length, so the number of arguments is first compared with the action table. The result
    // starts out empty, and an action that gives none leaves its kind at kScriptNone.
    ScriptValue Run(int n, std::vector<ScriptValue> args = {})
    {
        const ScriptActionInfo& info = kScriptActions[n];
        EXPECT_EQ(static_cast<int>(args.size()), info.mArgumentCount) << "action " << n;
        ScriptValue result;
        mWorld.Arb().mScriptActions.Execute(mWorld.Arb().mScriptVM, n, args.data(), result);
        return result;
    }

    // Goes through mSpy on each call and so follows a replaced router, provided mSpy is updated
    // together with mRouter.
    std::vector<SeenMessage>& Routed() { return mSpy->mRouted; }

    // Declared before mWorld and therefore destroyed after it. The seed must match the twin
    // generator in the random number test.
    std::unique_ptr<RandomGenerator> mRandom = std::make_unique<RandomGenerator>(1234u);
    gametest::World mWorld;
    gametest::VehiclePool mPool;
    // A second pointer to the router that hangs in mWorld.Arb(), kept for its recording members.
    gametest::SpyRouter* mSpy = nullptr;
    CapturedLog mLog;
};

// What an order action sends to the platoon: the number and both arguments.
struct ArgExpect
{
    // Compared exactly: an integer argument of 0 and no argument at all are different
    // expectations.
    MessageArgType type;
    // One double serves each numeric kind and is cast back before comparing. The z of a three-part
    // vector is not checked.
    double value; // integer, unsigned or float; x of a vector
    double y = 0.0;
};

TEST_F(ScriptActionsTest, OrderActionsSendTheirMessageToThePlatoon)
{
    struct Case
    {
        int n;
        std::vector<ScriptValue> args;
        int number;
        ArgExpect a1;
        ArgExpect a2;
    };
    const int p = static_cast<int>(kPlatoon);
    const int m = static_cast<int>(kMarker);
    // Actions 16 and 19 turn the marker's id into its position, (100, 200). Actions 61 and 62 pass
    // on ids 77 and 78 although no such objects exist, so these are not looked up. Actions 56 to
    // 60 share one message and differ in its first argument, which does not follow their order: 56
    // sends 1, 57 sends 0, and 58 to 60 send 2 to 4.
    const std::vector<Case> cases = {
        {10, {I(p)}, kMsgOrderCancel, {kArgInt, 0}, {kArgInt, 0}},
        {16, {I(p), I(m)}, kMsgOrderPlaceMines, {kArgVector2, 100, 200}, {kArgFloat, 0}},
        {19, {I(p), I(m)}, kMsgRequestArtillery, {kArgVector3, 100, 200}, {kArgNone, 0}},
        {21, {I(p), I(3)}, kMsgSetFormation, {kArgUnsigned, 3}, {kArgNone, 0}},
        {22, {I(p), I(1)}, kMsgOrderSetHeight, {kArgInt, 1}, {kArgNone, 0}},
        {23, {I(p)}, kMsgOrderSetJamming, {kArgNone, 0}, {kArgNone, 0}},
        {24, {I(p)}, kMsgOrderSetRadar, {kArgNone, 0}, {kArgNone, 0}},
        {25, {I(p), I(2)}, kMsgSetROE, {kArgUnsigned, 2}, {kArgNone, 0}},
        {56, {I(p), F(50.0f)}, kMsgSetBehavior, {kArgInt, 1}, {kArgFloat, 50}},
        {57, {I(p)}, kMsgSetBehavior, {kArgInt, 0}, {kArgFloat, 0}},
        {58, {I(p), F(60.0f)}, kMsgSetBehavior, {kArgInt, 2}, {kArgFloat, 60}},
        {59, {I(p), F(70.0f)}, kMsgSetBehavior, {kArgInt, 3}, {kArgFloat, 70}},
        {60, {I(p), F(80.0f)}, kMsgSetBehavior, {kArgInt, 4}, {kArgFloat, 80}},
        {61, {I(p), I(77), F(1.5f)}, kMsgMoveLocation, {kArgUnsigned, 77}, {kArgFloat, 1.5}},
        {62, {I(p), I(78)}, kMsgMovePatrol, {kArgUnsigned, 78}, {kArgNone, 0}},
        {63, {I(p), I(m), F(2.5f)}, kMsgMoveRoam, {kArgUnsigned, kMarker}, {kArgFloat, 2.5}},
        {64, {I(p), I(static_cast<int>(kEnemy))}, kMsgMoveFollow, {kArgUnsigned, kEnemy}, {kArgNone, 0}},
        {71, {I(p)}, kMsgOrderCamo, {kArgInt, 1}, {kArgNone, 0}},
        {72, {I(p)}, kMsgOrderFortify, {kArgInt, 1}, {kArgNone, 0}},
    };
    // The type is asserted before the value is read through the getter for that type. A failed
    // ASSERT leaves the lambda and not the test, so the remaining arguments and cases are still
    // checked.
    auto check = [](const MessageArg& arg, const ArgExpect& want) {
        ASSERT_EQ(arg.GetType(), want.type);
        switch (want.type) {
        case kArgInt:
            EXPECT_EQ(arg.GetInt(), static_cast<int32_t>(want.value));
            break;
        case kArgUnsigned:
            EXPECT_EQ(arg.GetUnsigned(), static_cast<uint32_t>(want.value));
            break;
        case kArgFloat:
            EXPECT_FLOAT_EQ(arg.GetFloat(), static_cast<float>(want.value));
            break;
        case kArgVector2:
            EXPECT_FLOAT_EQ(arg.GetVector2()->x, static_cast<float>(want.value));
            EXPECT_FLOAT_EQ(arg.GetVector2()->y, static_cast<float>(want.y));
            break;
        case kArgVector3:
            EXPECT_FLOAT_EQ(arg.GetVector3()->x, static_cast<float>(want.value));
            EXPECT_FLOAT_EQ(arg.GetVector3()->y, static_cast<float>(want.y));
            break;
        // An argument of kArgNone carries no value, so its type is the whole check.
        default:
            break;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.n));
        Routed().clear();
        Run(c.n, c.args);
        // A fatal check, because the next line takes element 0.
        ASSERT_EQ(Routed().size(), 1u);
        const SeenMessage& seen = Routed()[0];
        EXPECT_EQ(seen.mKind, kRouteObject);
        EXPECT_EQ(seen.mNumber, c.number);
        // Camouflage and fortification go by id, the others by object.
        if (c.n == 71 || c.n == 72) {
            EXPECT_EQ(seen.mTarget.GetUnsigned(), kPlatoon);
        } else {
            EXPECT_EQ(seen.mTarget.GetObject(), mWorld.Objects().FindObject(kPlatoon));
        }
        check(seen.mA1, c.a1);
        check(seen.mA2, c.a2);
    }
    // The log was never cleared in the loop, so this covers the whole table: an order that
    // succeeds writes nothing.
    EXPECT_TRUE(mLog.Get().empty());
}

TEST_F(ScriptActionsTest, FailuresLogTheirLineAndSendNothing)
{
    struct Case
    {
        int n;
        std::vector<ScriptValue> args;
        std::string line;
    };
    const int p = static_cast<int>(kPlatoon);
    const int m = static_cast<int>(kMarker);
    const int x = static_cast<int>(kMissing);
    // Two kinds of failure are mixed here. Id 999 does not exist, while the marker exists but is
    // not the kind wanted, as for actions 20, 52, 53 and 54. Where an action needs two objects,
    // each is made to fail in turn, because the line names the one at fault. Force 5 was never
    // created, and commander 0 of force 2 is refused because its list has no entries yet.
    const std::vector<Case> cases = {
        {4, {I(5)}, "Action KillTimer failed - timerid not found"},
        {6, {I(x)}, "Action Kill failed - object not found"},
        {9, {I(x), I(m)}, "Action OrderAttack failed - unit not found"},
        {9, {I(p), I(x)}, "Action OrderAttack failed - target 999 not found"},
        {10, {I(x)}, "Action OrderCancel failed - unit not found"},
        {16, {I(x), I(m)}, "Action OrderPlaceMines failed - unit not found"},
        {16, {I(p), I(x)}, "Action OrderPlaceMines failed - locator not found"},
        {19, {I(x), I(m)}, "Action Request Artillery failed - unit not found"},
        {19, {I(p), I(x)}, "Action Request Artillery failed - target not found"},
        {20, {I(m), I(m)}, "Action Request CAS failed - CAS object not found"},
        {21, {I(x), I(1)}, "Action SetFormation failed - unit not found"},
        {22, {I(x), I(1)}, "Action OrderSetHeight failed - unit not found"},
        {23, {I(x)}, "Action OrderSetJamming failed - unit not found"},
        {24, {I(x)}, "Action OrderSetRadar failed - unit not found"},
        {25, {I(x), I(1)}, "Action Set ROE failed - unit not found"},
        {26, {I(x)}, "Action GetType failed"},
        {27, {I(x)}, "Action GetForce failed - object not found"},
        {28, {I(x)}, "Action GetXPos failed - object not found"},
        {29, {I(x)}, "Action GetYPos failed - object not found"},
        {45, {I(5)}, "Action GetNumVehicles failed - Invalid Force ID Specified"},
        {49, {I(x), I(1)}, "Action HideObject failed - object not found"},
        {51, {I(x), I(m)}, "Action DistanceToObject failed - object 1 not found"},
        {51, {I(m), I(x)}, "Action DistanceToObject failed - object 2 not found"},
        {52, {I(x), I(m)}, "Action ObjectInKeyRadius failed - object not found"},
        {52, {I(m), I(m)}, "Action ObjectInKeyRadius failed - key radius not found"},
        {53, {I(x), I(m)}, "Action ObjectInKeyRect failed - object not found"},
        {53, {I(m), I(m)}, "Action ObjectInKeyRect failed - key rect not found"},
        {54, {I(x), I(m)}, "Action ObjectInKeyRegion failed - object not found"},
        {54, {I(m), I(m)}, "Action ObjectInKeyRegion failed - key region not found"},
        {56, {I(x), F(1)}, "Action SetToAvoid failed - unit not found"},
        {57, {I(x)}, "Action SetToEngage failed - unit not found"},
        {58, {I(x), F(1)}, "Action SetToFlee failed - unit not found"},
        {59, {I(x), F(1)}, "Action SetToPursue failed - unit not found"},
        {60, {I(x), F(1)}, "Action SetToReinforce failed - unit not found"},
        {61, {I(x), I(1), F(1)}, "Action MoveLocation failed - unit not found"},
        {62, {I(x), I(1)}, "Action MovePatrol failed - unit not found"},
        {63, {I(x), I(m), F(1)}, "Action MoveRoam failed - unit not found"},
        {63, {I(p), I(x), F(1)}, "Action MoveRoam failed - object not found"},
        {64, {I(x), I(1)}, "Action MoveFollow failed - unit not found"},
        {65, {I(x)}, "Action GetBehavior failed - unit not found"},
        {71, {I(x)}, "Action OrderCamo failed - unit not found"},
        {72, {I(x)}, "Action OrderFortify failed - unit not found"},
        {76, {I(x), I(0)}, "Action Set Commander failed - unit not found"},
        {76, {I(p), I(0)}, "Action Set Commander failed - commander index not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.n) + ": " + c.line);
        Routed().clear();
        // Both records start empty for each case, so one line and no message can be demanded of
        // this action alone.
        mLog.Clear();
        Run(c.n, c.args);
        EXPECT_TRUE(Routed().empty());
        ASSERT_EQ(mLog.Get().size(), 1u);
        // The table leaves out the line end that the log adds.
        EXPECT_EQ(mLog.Get()[0], c.line + "\n");
    }
}

TEST_F(ScriptActionsTest, FailedQueriesGiveTheirFallbackResults)
{
    const int x = static_cast<int>(kMissing);
    // The fallback depends on the action: -1 for a force, a float -1 for a coordinate, no value at
    // all for a distance or behaviour, an empty text for a type, and 0 for a count or a created
    // object. Scripts that test for failure rely on these exact kinds.
    EXPECT_EQ(Run(27, {I(x)}).mInt, -1);
    const ScriptValue xPos = Run(28, {I(x)});
    EXPECT_EQ(xPos.mKind, kScriptFloat);
    EXPECT_EQ(xPos.mFloat, -1.0f);
    EXPECT_EQ(Run(29, {I(x)}).mFloat, -1.0f);
    EXPECT_EQ(Run(51, {I(x), I(static_cast<int>(kMarker))}).mKind, kScriptNone);
    EXPECT_EQ(Run(65, {I(x)}).mKind, kScriptNone);
    const ScriptValue type = Run(26, {I(x)});
    EXPECT_EQ(type.mKind, kScriptText);
    EXPECT_EQ(type.GetText(), "");
    EXPECT_EQ(Run(45, {I(-1)}).mInt, 0);
    EXPECT_EQ(Run(0, {T("Tank"), I(1), I(x)}).mInt, 0);
}

TEST_F(ScriptActionsTest, OrderAttackOrdersOnePerLiveVehicleOfATargetPlatoon)
{
    // The enemy platoon has three live and two destroyed vehicles.
    Run(9, {I(static_cast<int>(kPlatoon)), I(static_cast<int>(kEnemy))});
    // Slots 0 to 2 are live and give orders against 2000, 2001 and 2002; slots 3 and 4 are
    // destroyed and give none.
    ASSERT_EQ(Routed().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Routed()[i].mNumber, kMsgOrderAttack);
        EXPECT_EQ(Routed()[i].mTarget.GetObject(), mWorld.Objects().FindObject(kPlatoon));
        EXPECT_EQ(Routed()[i].mA1.GetType(), kArgUnsigned);
        // The first argument repeats the attacking platoon's own id; the vehicle to attack is in
        // the second.
        EXPECT_EQ(Routed()[i].mA1.GetUnsigned(), kPlatoon);
        EXPECT_EQ(Routed()[i].mA2.GetUnsigned(), kEnemy * 100 + i);
    }

    Routed().clear();
    Run(9, {I(static_cast<int>(kPlatoon)), I(static_cast<int>(kMarker))});
    // A target that is no platoon has no vehicles to go through, so one order names the object
    // itself.
    ASSERT_EQ(Routed().size(), 1u);
    EXPECT_EQ(Routed()[0].mA2.GetType(), kArgUnsigned);
    EXPECT_EQ(Routed()[0].mA2.GetUnsigned(), kMarker);
}

TEST_F(ScriptActionsTest, OrdersActOnlyForComputerForcesWhenNetworked)
{
    struct Case
    {
        const char* name;
        int mode;
        bool computer;
        bool sent;
    };
    const std::vector<Case> cases = {
        {"single player, human force", kSessionSinglePlayer, false, true},
        {"networked, human force", kSessionNetworked, false, false},
        {"networked, computer force", kSessionNetworked, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartSession(c.mode);
        // Set after StartSession, which creates the forces anew with their own computer flags.
        // Both forces change, since one of the actions below looks at force 1 and the others at
        // force 2.
        mWorld.Rules().GetForce(2)->mComputer = c.computer;
        mWorld.Rules().GetForce(1)->mComputer = c.computer;
        Run(10, {I(static_cast<int>(kPlatoon))});
        Run(9, {I(static_cast<int>(kPlatoon)), I(static_cast<int>(kMarker))});
        // Artillery asks the force of the target (here force 1's marker).
        Run(19, {I(static_cast<int>(kPlatoon)), I(static_cast<int>(kMarker))});
        Run(71, {I(static_cast<int>(kPlatoon))});
        // Actions 10, 9, 19 and 71 send one message each; the attack counts once because its
        // target is the marker and not a platoon.
        EXPECT_EQ(Routed().size(), c.sent ? 4u : 0u);
    }
}

TEST_F(ScriptActionsTest, ArtilleryLendsTheTargetsPosition)
{
    // The message carries the target's own vector for the call; the spy,
    // like every keeper of a message, stores an owned copy.
    class LendingSpy : public gametest::SpyRouter
    {
    public:
        // The pointer and the ownership flag are noted before the base class records the message,
        // because the stored argument is a copy and no longer shows what was lent.
        bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
        {
            mBorrowed = a1->GetVector3();
            mOwned = a1->IsOwned();
            return SpyRouter::Route(kind, target, number, a1, a2);
        }
        const Vector3* mBorrowed = nullptr;
        // Starts as true so that the check for false fails if Route is never called.
        bool mOwned = true;
    };
    auto* spy = new LendingSpy;
    delete mWorld.Arb().mRouter;
    mWorld.Arb().mRouter = spy;
    // Routed() reads mSpy, which would otherwise still point at the router just deleted.
    mSpy = spy;
    Run(19, {I(static_cast<int>(kPlatoon)), I(static_cast<int>(kMarker))});
    // Compares addresses and not coordinates: an equal copy of the position would fail.
    EXPECT_EQ(spy->mBorrowed, &mWorld.Objects().FindObject(kMarker)->mPosition);
    EXPECT_FALSE(spy->mOwned);
    ASSERT_EQ(spy->mRouted.size(), 1u);
    EXPECT_TRUE(spy->mRouted[0].mA1.IsOwned());
}

TEST_F(ScriptActionsTest, AddObjectiveNumbersObjectivesFromZero)
{
    // The numbers run on across forces: force 1 gets 0 and 1, so the first objective of force 2 is
    // number 2. The counter lives in the script machine and holds the next free number.
    EXPECT_EQ(Run(41, {T("OBJ_TAKE_HILL"), I(1)}).mInt, 0);
    EXPECT_EQ(Run(41, {T("OBJ_HOLD_BRIDGE"), I(1)}).mInt, 1);
    EXPECT_EQ(Run(41, {T("OBJ_SURVIVE"), I(2)}).mInt, 2);
    EXPECT_EQ(mWorld.Arb().mScriptVM.mObjectiveCounter, 3);
    ASSERT_EQ(mWorld.Rules().mForceObjectives[1].size(), 2u);
    EXPECT_EQ(mWorld.Rules().mForceObjectives[1][1]->mId, 1);
    ASSERT_EQ(mWorld.Rules().mForceObjectives[2].size(), 1u);
    EXPECT_EQ(mWorld.Rules().mForceObjectives[2][0]->mId, 2);

    // Both actions send the same message to everybody, with the objective's id first and then its
    // state: 1 from action 42 and 0 from action 79.
    Run(42, {I(1)});
    Run(79, {I(2)});
    ASSERT_EQ(Routed().size(), 2u);
    EXPECT_EQ(Routed()[0].mKind, kRouteEverybody);
    EXPECT_EQ(Routed()[0].mNumber, kMsgObjectiveState);
    EXPECT_EQ(Routed()[0].mA1.GetInt(), 1);
    EXPECT_EQ(Routed()[0].mA2.GetInt(), 1);
    EXPECT_EQ(Routed()[1].mA1.GetInt(), 2);
    EXPECT_EQ(Routed()[1].mA2.GetInt(), 0);
}

TEST_F(ScriptActionsTest, ResultsGoToTheForce)
{
    // The argument picks the force the message is routed to, while the action's own number decides
    // the result: action 1 sends 1 and action 2 sends 2.
    Run(1, {I(2)});
    Run(2, {I(1)});
    ASSERT_EQ(Routed().size(), 2u);
    EXPECT_EQ(Routed()[0].mKind, kRouteForce);
    EXPECT_EQ(Routed()[0].mTarget.GetInt(), 2);
    EXPECT_EQ(Routed()[0].mNumber, kMsgForceResult);
    EXPECT_EQ(Routed()[0].mA1.GetInt(), 1);
    EXPECT_EQ(Routed()[1].mTarget.GetInt(), 1);
    EXPECT_EQ(Routed()[1].mA1.GetInt(), 2);
}

TEST_F(ScriptActionsTest, ShowTextReachesWhomTheSessionSays)
{
    struct Case
    {
        const char* name;
        int mode;
        int force;
        int kind; // -1: nothing sent
        // Compared for kRouteMachine alone; the 0 in the other rows has no meaning.
        int8_t machine;
    };
    // Force -2 stands for everybody. In single player a text for the local force also goes out to
    // everybody, and one for another force is dropped. In a networked game the force is translated
    // to the machine of its player, so a force without a player, or a number that is no force,
    // sends nothing.
    const std::vector<Case> cases = {
        {"single player, everybody", kSessionSinglePlayer, -2, kRouteEverybody, 0},
        {"single player, local force", kSessionSinglePlayer, 1, kRouteEverybody, 0},
        {"single player, other force", kSessionSinglePlayer, 2, -1, 0},
        {"networked, everybody", kSessionNetworked, -2, kRouteEverybody, 0},
        {"networked, a player's force", kSessionNetworked, 2, kRouteMachine, 3},
        {"networked, an empty slot", kSessionNetworked, 1, -1, 0},
        {"networked, no such force", kSessionNetworked, 7, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartSession(c.mode);
        // Gives force 2 a player with network id 3. Force 1's slot stays empty, which the
        // networked case for it needs.
        mWorld.Rules().mForcePlayer[2] = 3;
        Run(7, {I(c.force), T("Hold the ridge")});
        if (c.kind < 0) {
            EXPECT_TRUE(Routed().empty());
            continue;
        }
        ASSERT_EQ(Routed().size(), 1u);
        EXPECT_EQ(Routed()[0].mKind, c.kind);
        EXPECT_EQ(Routed()[0].mNumber, kMsgScriptText);
        ASSERT_NE(Routed()[0].mA1.GetString(), nullptr);
        EXPECT_TRUE(*Routed()[0].mA1.GetString() == "Hold the ridge");
        EXPECT_EQ(Routed()[0].mA2.GetType(), kArgNone);
        if (c.kind == kRouteMachine) {
            EXPECT_EQ(Routed()[0].mTarget.GetNetworkID(), c.machine);
        }
    }
}

TEST_F(ScriptActionsTest, TextAndNumberConversions)
{
    EXPECT_EQ(Run(32, {T("Alpha"), T("Bravo")}).GetText(), "AlphaBravo");
    EXPECT_EQ(Run(33, {I(-42)}).GetText(), "-42");
    // A float is always written with six decimals.
    EXPECT_EQ(Run(34, {F(1.5f)}).GetText(), "1.500000");
    EXPECT_EQ(Run(35, {T("copy")}).GetText(), "copy");
    // A value of another kind reads as 0 or the empty text.
    EXPECT_EQ(Run(33, {F(7.0f)}).GetText(), "0");
    EXPECT_EQ(Run(32, {I(3), T("x")}).GetText(), "x");
    // A text doubled without end stops growing at the cap.
    const std::string half(ScriptActions::kMaxConcatenatedText - 1, 'a');
    // The first text is one character short of the cap, so of "bcd" just the "b" still fits.
    const ScriptValue capped = Run(32, {T(half.c_str()), T("bcd")});
    EXPECT_EQ(capped.GetText().size(), ScriptActions::kMaxConcatenatedText);
    EXPECT_EQ(capped.GetText().substr(half.size()), "b");
    const ScriptValue asFloat = Run(46, {I(7)});
    EXPECT_EQ(asFloat.mKind, kScriptFloat);
    EXPECT_EQ(asFloat.mFloat, 7.0f);

    struct Round
    {
        float in;
        int32_t out;
    };
    // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. A value that is not a
    // number becomes 0, and one too large for the integer stops at its maximum instead of
    // overflowing.
    const std::vector<Round> rounds = {
        {2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {2.4f, 2}, {-0.6f, -1},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {1e20f, std::numeric_limits<int32_t>::max()},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.in);
        const ScriptValue out = Run(47, {F(r.in)});
        EXPECT_EQ(out.mKind, kScriptInt);
        EXPECT_EQ(out.mInt, r.out);
    }
}

TEST_F(ScriptActionsTest, ObjectQueries)
{
    RecordingObject& named = mWorld.AddObject(40, "Bunker");
    named.mForce = 2;
    // Offset from the marker by 3 and 4 at the same height, which makes the distance checked below
    // exactly 5.
    named.mPosition = Vector3(103.0f, 204.0f, 5.0f);
    RecordingObject& unnamed = mWorld.AddObject(41);
    unnamed.mGameName = String();

    EXPECT_EQ(Run(5, {I(40)}).mInt, 1);
    EXPECT_EQ(Run(5, {I(static_cast<int>(kMissing))}).mInt, 0);
    EXPECT_EQ(Run(26, {I(40)}).GetText(), "Bunker");
    EXPECT_EQ(Run(27, {I(40)}).mInt, 2);
    EXPECT_EQ(Run(28, {I(40)}).mFloat, 103.0f);
    EXPECT_EQ(Run(29, {I(40)}).mFloat, 204.0f);
    EXPECT_NEAR(Run(51, {I(40), I(static_cast<int>(kMarker))}).mFloat, 5.0f, 1e-4f);
    // Checked before object 41 is asked for its type, because that query does log.
    EXPECT_TRUE(mLog.Get().empty());
    // A name never set is a failure; an empty one is not.
    EXPECT_EQ(Run(26, {I(41)}).GetText(), "");
    EXPECT_TRUE(mLog.Contains("Action GetType failed"));
}

TEST_F(ScriptActionsTest, ForceAndPlatoonCounts)
{
    mWorld.Rules().GetForce(2)->BuildPlatoonList();
    mWorld.Rules().GetForce(1)->BuildPlatoonList();
    // Registered after the lists were built, so force 2's list still holds platoon 10 alone, as
    // the count at the end confirms.
    AddPlatoon(11, 2, 0, 3); // a platoon of force 2 with nothing left
    struct Case
    {
        int n;
        std::vector<ScriptValue> args;
        int32_t result;
    };
    // Action 44 counts a force's platoons and action 45 its live vehicles, so force 1 gives 3
    // although its platoon has five slots. Action 77 gives the id of the platoon at an index
    // counted from 0, or -1 for an index or force that does not exist. Action 78 counts the live
    // vehicles of one platoon, or 0 if there is none.
    const std::vector<Case> cases = {
        {44, {I(1)}, 1},  {44, {I(2)}, 1},  {44, {I(3)}, 0},  {44, {I(-1)}, 0},
        {45, {I(1)}, 3},  {45, {I(2)}, 2},  {45, {I(4)}, 0},
        {77, {I(2), I(0)}, static_cast<int32_t>(kPlatoon)}, {77, {I(2), I(1)}, -1},
        {77, {I(2), I(16)}, -1}, {77, {I(2), I(-1)}, -1}, {77, {I(9), I(0)}, -1},
        {78, {I(static_cast<int>(kEnemy))}, 3}, {78, {I(static_cast<int>(kMissing))}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.n));
        const ScriptValue out = Run(c.n, c.args);
        EXPECT_EQ(out.mKind, kScriptInt);
        EXPECT_EQ(out.mInt, c.result);
    }
    EXPECT_EQ(mWorld.Rules().GetForce(2)->mPlatoons.mCount, 1);
}

TEST_F(ScriptActionsTest, KeyAreasTestTheObjectsGroundPosition)
{
    auto* circle = new KeyRadius;
    circle->mId = 50;
    circle->mPosition = Vector3(100.0f, 100.0f, 0.0f);
    circle->mRadius = 10.0f;
    // The square is a field of its own and is not derived on assignment, so it has to be kept in
    // step with mRadius by hand.
    circle->mRadiusSquared = 100.0f;
    mWorld.Objects().RegisterObject(circle);
    auto* rect = new KeyRect;
    rect->mId = 51;
    rect->mMinX = 90.0f;
    rect->mMaxX = 100.0f;
    rect->mMinY = 190.0f;
    rect->mMaxY = 200.0f;
    mWorld.Objects().RegisterObject(rect);
    auto* region = new KeyRegion;
    region->mId = 52;
    // The first corner is repeated at the end to close the outline. Writing at index mCount
    // appends a point.
    for (const Vector2& corner : {Vector2(0, 0), Vector2(200, 0), Vector2(200, 300), Vector2(0, 300), Vector2(0, 0)})
        region->mRegion.mPoints.At(region->mRegion.mPoints.mCount) = corner;
    // Has to come after the last point, since the derived values are worked out from the points.
    region->mRegion.UpdateDerived();
    mWorld.Objects().RegisterObject(region);

    RecordingObject& probe = mWorld.AddObject(60);
    struct Case
    {
        int n;
        uint32_t area;
        Vector3 at;
        int32_t inside;
    };
    // Edges belong to the area: (110, 100) lies exactly 10 from the circle's centre, and its
    // height of 500 does not matter. (108, 107) is outside, as 64 + 49 = 113 exceeds 100. For the
    // rectangle, x = 100 and y = 190 are both limits and count as inside, while 100.5 is past the
    // edge.
    const std::vector<Case> cases = {
        {52, 50, Vector3(110, 100, 500), 1}, {52, 50, Vector3(108, 107, 0), 0},
        {53, 51, Vector3(100, 190, 0), 1},   {53, 51, Vector3(100.5f, 195, 0), 0},
        {54, 52, Vector3(100, 150, 0), 1},   {54, 52, Vector3(250, 150, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.n) + " at " + std::to_string(c.at.x));
        probe.mPosition = c.at;
        const ScriptValue out = Run(c.n, {I(60), I(static_cast<int>(c.area))});
        EXPECT_EQ(out.mKind, kScriptInt);
        EXPECT_EQ(out.mInt, c.inside);
    }
    // A marker of the wrong kind is not the area asked for.
    Run(52, {I(60), I(51)});
    EXPECT_TRUE(mLog.Contains("Action ObjectInKeyRadius failed - key radius not found"));
}

TEST_F(ScriptActionsTest, SideNearObjectLooksForALiveVehicleOfTheSide)
{
    // Force 1 is side 1, force 2 side 2; force 0 is side 0.
    auto vehicle = [this](int force, Vector3 at, bool active, int damage) {
        // The pool owns the vehicle, and the world's list below gets a plain pointer to it.
        // Nothing else registers it, so the search must work from that list.
        auto& v = mPool.mVehicles.emplace_back(std::make_unique<gametest::FakeVehicle>());
        v->mForce = force;
        v->mPosition = at;
        v->mActive = active;
        v->mDamageState = damage;
        mWorld.Objects().mVehicles.At(mWorld.Objects().mVehicles.mCount) = v.get();
        return v.get();
    };
    const int m = static_cast<int>(kMarker); // at (100, 200)
    vehicle(2, Vector3(130, 200, 0), true, PhysicalObject::kIntact);
    vehicle(1, Vector3(105, 200, 0), false, PhysicalObject::kIntact);
    vehicle(1, Vector3(100, 205, 0), true, PhysicalObject::kDestroyed);
    // The side 2 vehicle is 30 from the marker: inside a radius of 50 and outside one of 20.
    EXPECT_EQ(Run(50, {I(2), F(50.0f), I(m)}).mInt, 1);
    EXPECT_EQ(Run(50, {I(2), F(20.0f), I(m)}).mInt, 0);
    // Side 1's vehicles nearby are inactive or destroyed.
    EXPECT_EQ(Run(50, {I(1), F(50.0f), I(m)}).mInt, 0);
    // Side 0 is an ordinary side here and not a wildcard; a vehicle 1 away from the marker is
    // found for it.
    vehicle(0, Vector3(101, 200, 0), true, PhysicalObject::kIntact);
    EXPECT_EQ(Run(50, {I(0), F(5.0f), I(m)}).mInt, 1);
    // An inactive or missing centre finds nothing.
    mWorld.Objects().FindObject(kMarker)->mActive = false;
    EXPECT_EQ(Run(50, {I(2), F(50.0f), I(m)}).mInt, 0);
    EXPECT_EQ(Run(50, {I(2), F(50.0f), I(static_cast<int>(kMissing))}).mInt, 0);
}

TEST_F(ScriptActionsTest, KillQueuesTheDestroyedHandlerOnly)
{
    RecordingObject& handled = mWorld.AddObject(70);
    handled.mForce = 2;
    handled.InitScriptVariables();
    // Variable 6 holds the entry of the destroyed handler. Object 71 never gets one, so killing it
    // queues nothing.
    handled.SetScriptVariable(6, 4);
    RecordingObject& plain = mWorld.AddObject(71);
    plain.InitScriptVariables();

    ScriptVM& vm = mWorld.Arb().mScriptVM;
    Run(6, {I(71)});
    EXPECT_TRUE(vm.mPending.empty());
    // The object without a handler went first, so the single entry now in the queue must come from
    // this call.
    Run(6, {I(70)});
    ASSERT_EQ(vm.mPending.size(), 1u);
    EXPECT_EQ(vm.mPending[0].mEntry, 4);
    ASSERT_EQ(vm.mPending[0].mArgumentCount, 3);
    // The handler receives the object's id, its force and then the id once more.
    EXPECT_EQ(vm.mPending[0].mArguments[0], 70);
    EXPECT_EQ(vm.mPending[0].mArguments[1], 2);
    EXPECT_EQ(vm.mPending[0].mArguments[2], 70);
    // No script is loaded in this test, so the queued call to entry 4 is dropped here.
    vm.mPending.clear();
}

TEST_F(ScriptActionsTest, TimersAndTheBattleTimeLimit)
{
    // Timer ids count up from 0. Killing timer 0 works once and silently; the second attempt finds
    // nothing and logs.
    EXPECT_EQ(Run(3, {I(1500)}).mInt, 0);
    EXPECT_EQ(Run(3, {I(500)}).mInt, 1);
    Run(4, {I(0)});
    EXPECT_TRUE(mLog.Get().empty());
    Run(4, {I(0)});
    EXPECT_TRUE(mLog.Contains("Action KillTimer failed - timerid not found"));

    mWorld.Rules().mTimeLimitOn = true;
    mWorld.Rules().mTimeLimit = 900;
    EXPECT_EQ(Run(75).mInt, 0);
    StartSession(kSessionNetworked);
    // Set again after the restart so that the result does not depend on what StartSession keeps.
    // The limit counts when it is switched on and the session is networked; otherwise the action
    // gives 0.
    mWorld.Rules().mTimeLimitOn = true;
    mWorld.Rules().mTimeLimit = 900;
    EXPECT_EQ(Run(75).mInt, 900);
    mWorld.Rules().mTimeLimitOn = false;
    EXPECT_EQ(Run(75).mInt, 0);
}

TEST_F(ScriptActionsTest, RandomNumbersComeFromTheGamesGenerator)
{
    // Has the fixture's seed and draws in the same order, an integer and then a float. One extra
    // draw anywhere, in the set-up or in an action, would shift the sequences apart.
    RandomGenerator twin(1234u);
    for (int i = 0; i < 20; ++i) {
        const ScriptValue n = Run(73, {I(-3), I(9)});
        EXPECT_EQ(n.mKind, kScriptInt);
        EXPECT_EQ(n.mInt, twin.UniformInt(-3, 9));
        const ScriptValue f = Run(74, {F(1.0f), F(2.0f)});
        EXPECT_EQ(f.mKind, kScriptFloat);
        EXPECT_EQ(f.mFloat, twin.UniformFloat(1.0f, 2.0f));
    }
}

TEST_F(ScriptActionsTest, HideObjectSetsTheActiveFlagByMessage)
{
    RecordingObject& object = mWorld.AddObject(80);
    // The script says whether to hide and the message whether to be active, so the value is turned
    // round: 0 sends 1, and 1 sends 0.
    Run(49, {I(80), I(0)});
    Run(49, {I(80), I(1)});
    ASSERT_EQ(Routed().size(), 2u);
    EXPECT_EQ(Routed()[0].mNumber, kMsgSetActive);
    EXPECT_EQ(Routed()[0].mA1.GetInt(), 1);
    EXPECT_EQ(Routed()[1].mA1.GetInt(), 0);
    EXPECT_EQ(Routed()[1].mA2.GetType(), kArgNone);

    // In the networked placement phase the object hears it at once.
    StartSession(kSessionNetworked);
    // The phase is set after the restart and before the action, which chooses its way of delivery
    // by it.
    mWorld.MakeSession().mPhase = 2;
    Run(49, {I(80), I(1)});
    EXPECT_TRUE(Routed().empty());
    // A count of one also shows that the two messages routed earlier were recorded by the spy and
    // never reached the object.
    ASSERT_EQ(object.mReceived.size(), 1u);
    EXPECT_EQ(object.mReceived[0].mNumber, kMsgSetActive);
    EXPECT_EQ(object.mReceived[0].mA1.GetInt(), 0);
}

TEST_F(ScriptActionsTest, CreateObjectAndCommanders)
{
    // The template has to exist before the action names it; an unknown name creates nothing and
    // gives 0. The new object takes its force from the second argument and its position from the
    // marker.
    mWorld.AddTemplate("Crate");
    const ScriptValue id = Run(0, {T("Crate"), I(2), I(static_cast<int>(kMarker))});
    ASSERT_EQ(id.mKind, kScriptInt);
    const GameObject* created = mWorld.Objects().FindObject(static_cast<uint32_t>(id.mInt));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->mForce, 2);
    EXPECT_EQ(created->mPosition.x, 100.0f);
    EXPECT_EQ(Run(0, {T("NoSuchTemplate"), I(2), I(static_cast<int>(kMarker))}).mInt, 0);

    // With three commanders the indices 0 to 2 are valid, so 2 is sent and 3 is refused.
    mWorld.Rules().GetCommanderList(2)->mCount = 3;
    Run(76, {I(static_cast<int>(kPlatoon)), I(2)});
    ASSERT_EQ(Routed().size(), 1u);
    EXPECT_EQ(Routed()[0].mNumber, kMsgSetCommander);
    EXPECT_EQ(Routed()[0].mA1.GetType(), kArgUnsigned);
    EXPECT_EQ(Routed()[0].mA1.GetUnsigned(), 2u);
    Run(76, {I(static_cast<int>(kPlatoon)), I(3)});
    // Nothing was cleared in between, so a count still at one means that the refused index sent no
    // message.
    EXPECT_EQ(Routed().size(), 1u);
    EXPECT_TRUE(mLog.Contains("Action Set Commander failed - commander index not valid"));
}

TEST_F(ScriptActionsTest, UnnamedNumbersAndBehaviour)
{
    // Walks the table for numbers without a name. They must still accept as many arguments as the
    // table states, since a script pushes them, and leave no result, message or log line.
    for (int n = 0; n < kScriptActionCount; ++n) {
        if (kScriptActions[n].mName != nullptr)
            continue;
        SCOPED_TRACE(n);
        // A real platoon's id is passed throughout, so an action that did something would have an
        // object to do it to.
        std::vector<ScriptValue> args(static_cast<size_t>(kScriptActions[n].mArgumentCount), I(static_cast<int>(kPlatoon)));
        EXPECT_EQ(Run(n, args).mKind, kScriptNone);
    }
    EXPECT_TRUE(Routed().empty());
    EXPECT_TRUE(mLog.Get().empty());

    // The cast holds because AddPlatoon creates its units as FakeUnit.
    static_cast<gametest::FakeUnit*>(mWorld.Objects().FindUnit(kPlatoon))->mBehavior = 3;
    EXPECT_EQ(Run(65, {I(static_cast<int>(kPlatoon))}).mInt, 3);
}

TEST_F(ScriptActionsTest, AssertLogsOnlyWhenFalse)
{
    Run(8, {I(1), T("fine")});
    EXPECT_TRUE(mLog.Get().empty());
    Run(8, {I(0), T("bridge lost")});
    // The heading and the script's text arrive as two separate log entries.
    ASSERT_EQ(mLog.Get().size(), 2u);
    EXPECT_EQ(mLog.Get()[0], "Assert called in a script:\n");
    EXPECT_EQ(mLog.Get()[1], "bridge lost\n");
}

TEST_F(ScriptActionsTest, AHandlerGoesOnAfterAFailedAction)
{
    // storeglobal leaves its value on the stack, hence the pop after each one; OrderCancel gives
    // no result and needs none. Without the pops the stack would not be empty at the end.
    const std::vector<uint8_t> section = script_asm::AssembleOrThrow(R"(
globals float int int
entry 0
    pushint 999
    call OrderCancel        # fails and logs
    pushint 999
    call GetXPos            # fails, gives -1.0
    storeglobal 0
    pop
    pushint 1
    pushint 2
    call 30                 # unnamed: pops two, pushes a value of kind 0
    storeglobal 1
    pop
    pushint 7
    storeglobal 2
    pop
)");
    ScriptVM& vm = mWorld.Arb().mScriptVM;
    ASSERT_TRUE(vm.Load(section.data(), section.size(), 0));
    ScriptInvocation start;
    // Handlers are started by entry, so event 0 is first translated through the loaded script.
    start.mEntry = vm.GetEventHandler(0);
    EXPECT_TRUE(vm.Run(start));
    EXPECT_EQ(vm.mGlobals[0].mKind, kScriptFloat);
    EXPECT_EQ(vm.mGlobals[0].mFloat, -1.0f);
    // The second global was declared as an integer but takes on the empty kind of the value stored
    // in it.
    EXPECT_EQ(vm.mGlobals[1].mKind, kScriptNone);
    // The 7 is stored by the last statements of the handler, so finding it proves that neither
    // failed action nor the unnamed one stopped the run.
    EXPECT_EQ(vm.mGlobals[2].mInt, 7);
    EXPECT_EQ(vm.mStackSize, 0);
    EXPECT_TRUE(mLog.Contains("Action OrderCancel failed - unit not found"));
    EXPECT_TRUE(mLog.Contains("Action GetXPos failed - object not found"));
    EXPECT_TRUE(Routed().empty());
}

} // namespace
