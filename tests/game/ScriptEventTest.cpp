// Script events: objects raising them for their own handlers, the pending
// queue, the periodic event, timers, the events the arbiter raises and the
// script's part of the journal.
#include <sstream>

#include <gtest/gtest.h>

#include "fixtures/LogCapture.h"
#include "fixtures/UnseekableStream.h"
#include "game/GameTestWorld.h"
#include "game/ScriptTestKit.h"
#include "game/ScriptVM.h"

using gametest::World;
using scripttest::Load;
using scripttest::SpyActions;

// The object's script variable for an event holds the handler to queue, with -1 for none. A valid
// handler is not enough: events 4, 10, 1, -1 and 12 have one set here and still queue nothing.
TEST(ScriptEventTest, ObjectsQueueTheirHandlersWithTheEventsArguments)
{
    struct Case
    {
        int event;
        int handler; // -1: the object has none
        int arguments; // 0: nothing is queued
    } cases[] = {
        {3, 30, 3}, {5, 50, 3}, {6, 60, 3}, {7, 70, 2}, {8, 80, 3}, {9, 90, 2},
        {5, -1, 0}, // no handler
        {4, 40, 0}, {10, 10, 0}, {1, 11, 0}, {-1, 1, 0}, {12, 1, 0}, // not raised by objects
    };
    World world;
    world.Arb().SetSessionMode(kSessionSinglePlayer, false);
    RecordingObject& object = world.AddObject(0x80000005u);
    object.InitScriptVariables();
    for (const Case& c : cases) {
        // One world and one object serve all the cases, so the queue is emptied first; otherwise
        // the size check would count the previous case's entry.
        std::deque<ScriptInvocation>& pending = world.Arb().mScriptVM.mPending;
        pending.clear();
        object.SetScriptVariable(c.event, c.handler);
        // Three different values, so that swapped or shifted arguments show up.
        world.Arb().mScriptVM.RaiseObjectEvent(&object, c.event, 7, 8, 9);
        if (c.arguments == 0) {
            EXPECT_TRUE(pending.empty()) << "event " << c.event;
            continue;
        }
        ASSERT_EQ(pending.size(), 1u) << "event " << c.event;
        EXPECT_EQ(pending[0].mEntry, c.handler) << "event " << c.event;
        EXPECT_EQ(pending[0].mArgumentCount, c.arguments) << "event " << c.event;
        EXPECT_EQ(pending[0].mArguments[0], 7) << "event " << c.event;
        EXPECT_EQ(pending[0].mArguments[1], 8) << "event " << c.event;
        // An event with two arguments drops the 9 and leaves the third slot at 0.
        EXPECT_EQ(pending[0].mArguments[2], c.arguments == 3 ? 9 : 0) << "event " << c.event;
    }
}

namespace {

// The machines of each session mode, and whether mission scripts run there.
struct SessionCase
{
    const char* name;
    int32_t mode;
    bool server;
    bool runs;
};
// Single player has the server flag off and still runs scripts, so the flag counts only in a
// networked session.
constexpr SessionCase kSessionCases[] = {
    {"single player", kSessionSinglePlayer, false, true},
    {"server", kSessionNetworked, true, true},
    {"client", kSessionNetworked, false, false},
};

} // namespace

TEST(ScriptEventTest, OnlyTheMachineThatRunsTheScriptsQueues)
{
    for (const SessionCase& c : kSessionCases) {
        World world;
        world.Rules().mSessionMode = c.mode;
        world.Rules().mIsServer = c.server;
        RecordingObject& object = world.AddObject(0x80000005u);
        object.InitScriptVariables();
        object.SetScriptVariable(ScriptVM::kEventDestroyed, 4);
        // The handler is set on each machine, client included, so an empty queue can only come
        // from the session mode and the server flag.
        world.Arb().mScriptVM.RaiseObjectEvent(&object, ScriptVM::kEventDestroyed, 1, 2, 3);
        EXPECT_EQ(world.Arb().mScriptVM.mPending.size(), c.runs ? 1u : 0u) << c.name;
    }
}

namespace {

// Each handler reports its event and first argument through action 5
// (ObjectExists), whose first argument the spy records.
const char* const kReporters = R"(
block
entry 0
    pushint 100
    call ObjectExists
entry 1
    loadlocal 0
    call ObjectExists
entry 2
    loadlocal 0
    pushint 200
    add
    call ObjectExists
entry 10
    pushint 1000
    call ObjectExists
entry 11
    pushint 1100
    call ObjectExists
block
entry 1
    loadlocal 0
    loadlocal 1
    add
    call ObjectExists
entry 0
    pushint 500
    call ObjectExists
)";

} // namespace

// The periodic event runs entry 1. Its first-block handler reports argument 0, while the one in
// the second block stays silent because this VM has no objects bound to it.
TEST(ScriptEventTest, PeriodicEventEveryThreeSeconds)
{
    ScriptVM vm;
    SpyActions spy;
    vm.mActions = &spy;
    ASSERT_TRUE(Load(vm, kReporters));
    std::vector<int> raisedOn;
    for (int tick = 1; tick <= 7; ++tick) {
        spy.mCalls.clear();
        // Seven steps of one second reach the three-second period on ticks 3 and 6, which leaves 1
        // second in the accumulator. The script clock is not reset by the event and ends at 7.
        vm.RunPending(1.0f);
        if (!spy.mCalls.empty())
            raisedOn.push_back(tick);
    }
    EXPECT_EQ(raisedOn, (std::vector<int>{3, 6}));
    EXPECT_FLOAT_EQ(vm.mPeriodAccumulator, 1.0f);
    EXPECT_FLOAT_EQ(vm.mScriptClock, 7.0f);

    ScriptVM once;
    once.mActions = &spy;
    ASSERT_TRUE(Load(once, kReporters));
    spy.mCalls.clear();
    // One long step raises the event once. The accumulator is pinned at 0.2 here, not at the 0.6
    // that subtracting three seconds would leave, so a change in how the remainder is kept fails
    // this test.
    once.RunPending(3.6f);
    EXPECT_EQ(spy.FirstArguments(5), (std::vector<int32_t>{0}));
    EXPECT_NEAR(once.mPeriodAccumulator, 0.2f, 1e-6f);
}

TEST(ScriptEventTest, ObjectsHearThePeriodicEventWithTheirPlatoonAndForce)
{
    World world;
    ScriptVM& vm = world.Arb().mScriptVM;
    SpyActions spy;
    vm.mActions = &spy;
    RecordingObject& tank = world.AddObject(0x80000002u);
    // The tag ties the tank to the script's second block, counted from 0; the other object's -1
    // ties it to none, so it adds no calls below.
    tank.mFileTag = 1;
    tank.mOwnerUnitId = 40;
    tank.mForce = 2;
    RecordingObject& other = world.AddObject(0x80000003u);
    other.mFileTag = -1;
    ASSERT_TRUE(Load(vm, kReporters));
    // Binding comes after the script is loaded and the tags are set, since it needs both the
    // blocks and the objects that refer to them.
    vm.BindObjectHandlers();
    vm.RunPending(3.0f);
    // The first block's handler runs before the object's. The 42 is the tank's two arguments added
    // by its handler: owner unit 40 plus force 2.
    EXPECT_EQ(spy.FirstArguments(5), (std::vector<int32_t>{0, 42}));
    spy.mCalls.clear();
    // Despite its name this runs the handlers before it returns: both reports are there without a
    // RunPending call, and nothing is left pending.
    vm.QueueEvent0();
    EXPECT_EQ(spy.FirstArguments(5), (std::vector<int32_t>{100, 500}));
    EXPECT_TRUE(vm.mPending.empty());
}

TEST(ScriptEventTest, TimersFireOnceInDueOrderThenStartOrder)
{
    ScriptVM vm;
    SpyActions spy;
    vm.mActions = &spy;
    ASSERT_TRUE(Load(vm, kReporters));
    vm.mPeriodAccumulator = -100.0f; // keeps the periodic event out
    vm.mScriptClock = 10.0f;
    // Delays are in milliseconds and due times count from the script clock. From 10.0, timers 0
    // and 1 fall due at 11.5 and timer 2 at 10.5, so timer 2 goes to the front of the list.
    EXPECT_EQ(vm.StartTimer(1500), 0);
    EXPECT_EQ(vm.StartTimer(1500), 1);
    EXPECT_EQ(vm.StartTimer(500), 2);
    EXPECT_EQ(vm.mTimers[0].mId, 2);
    std::vector<std::vector<int32_t>> fired;
    for (int tick = 0; tick < 4; ++tick) {
        spy.mCalls.clear();
        vm.RunPending(0.5f);
        fired.push_back(spy.FirstArguments(5));
    }
    // Entry 2 reports the timer's id plus 200. The clock passes 10.5, 11.0, 11.5 and 12.0, so
    // timer 2 fires on the first tick and timers 0 and 1 together on the third, in the order they
    // were started.
    EXPECT_EQ(fired, (std::vector<std::vector<int32_t>>{{202}, {}, {200, 201}, {}}));
    EXPECT_TRUE(vm.mTimers.empty());
    EXPECT_FALSE(vm.KillTimer(0));
    const int32_t id = vm.StartTimer(10);
    // Ids are not reused, even when the list is empty, so an old id cannot stop a newer timer.
    EXPECT_EQ(id, 3);
    EXPECT_TRUE(vm.KillTimer(id));
    EXPECT_TRUE(vm.mTimers.empty());
}

TEST(ScriptEventTest, HandlersQueuedByAHandlerRunAfterThoseWaiting)
{
    ScriptVM vm;
    SpyActions spy;
    vm.mActions = &spy;
    ASSERT_TRUE(Load(vm, "entry 6\nloadlocal 0\ncall ObjectExists\n"));
    // Handler 1 queues handler 3 when it runs.
    spy.mAnswer = [](ScriptVM& machine, int, ScriptValue* arguments, ScriptValue&) {
        if (arguments[0].mInt == 1)
            machine.mPending.push_back(ScriptInvocation{0, 3, {3, 0, 0}});
    };
    // The fields are the entry's index, the argument count and the arguments. Index 0 is the
    // script's only entry, the one written as entry 6.
    vm.mPending.push_back(ScriptInvocation{0, 3, {1, 0, 0}});
    vm.mPending.push_back(ScriptInvocation{0, 3, {2, 0, 0}});
    vm.RunPending(0.0f);
    // All three run in a single call, even with no time passing. An order of 1, 3, 2 would mean
    // that the new handler jumped the queue.
    EXPECT_EQ(spy.FirstArguments(5), (std::vector<int32_t>{1, 2, 3}));
}

TEST(ScriptEventTest, AChainThatNeverEndsIsCutAndGoesOnNextTick)
{
    ScriptVM vm;
    SpyActions spy;
    vm.mActions = &spy;
    ASSERT_TRUE(Load(vm, "entry 6\nloadlocal 0\ncall Kill\n"));
    // Kill queues the destroyed handler again, as an object's own handler
    // that kills itself does.
    spy.mAnswer = [](ScriptVM& machine, int, ScriptValue* arguments, ScriptValue&) {
        // Adding 1 to the argument numbers the runs, so the checks below can tell how far the
        // chain got and that no link was lost or repeated.
        machine.mPending.push_back(ScriptInvocation{0, 3, {arguments[0].mInt + 1, 0, 0}});
    };
    vm.mPending.push_back(ScriptInvocation{0, 3, {0, 0, 0}});
    CapturedLog log;
    vm.RunPending(0.0f);
    EXPECT_EQ(spy.mCalls.size(), static_cast<size_t>(ScriptVM::kPendingRunLimit));
    EXPECT_EQ(log.Count("handler runs in one tick"), 1);
    ASSERT_EQ(vm.mPending.size(), 1u);
    // With a limit of N the first call runs arguments 0 to N-1 and keeps the one carrying N. The
    // second call starts from that one and ends at 2N-1.
    EXPECT_EQ(vm.mPending.front().mArguments[0], ScriptVM::kPendingRunLimit);
    vm.RunPending(0.0f);
    EXPECT_EQ(spy.mCalls.size(), 2u * ScriptVM::kPendingRunLimit);
    EXPECT_EQ(spy.mCalls.back().mArguments[0].mInt, 2 * ScriptVM::kPendingRunLimit - 1);
}

TEST(ScriptEventTest, TheArbiterRunsScriptsWhereTheyRun)
{
    for (const SessionCase& c : kSessionCases) {
        World world;
        world.Rules().mSessionMode = c.mode;
        world.Rules().mIsServer = c.server;
        world.mApp.mState = kStateBattle;
        ScriptVM& vm = world.Arb().mScriptVM;
        SpyActions spy;
        vm.mActions = &spy;
        ASSERT_TRUE(Load(vm, kReporters)) << c.name;
        world.Arb().QueueEvent0();
        world.Arb().QueueEvent11();
        // Well short of three seconds, so no periodic report mixes with the others, and 0.25 is
        // exact in binary, so the clock can be compared with plain equality.
        world.Arb().Update(0.25f);
        // The world-created event runs on every machine.
        vm.QueueEvent10();
        EXPECT_EQ(vm.mScriptClock, c.runs ? 0.25f : 0.0f) << c.name;
        // On a client the arbiter's two events and its update leave the script alone, so only the
        // direct call reports. The second block's 500 is missing everywhere because no object is
        // bound to it.
        EXPECT_EQ(spy.FirstArguments(5), c.runs ? (std::vector<int32_t>{100, 1100, 1000}) : (std::vector<int32_t>{1000}))
            << c.name;
    }
}

TEST(ScriptEventTest, JournalPartRoundTrip)
{
    World world;
    ScriptVM& vm = world.Arb().mScriptVM;
    ASSERT_TRUE(Load(vm, "globals int text float\nentry 0\n"));
    vm.mGlobals[0].SetInt(-7);
    vm.mGlobals[1].SetString("skipped");
    vm.mGlobals[2].SetFloat(2.5f);
    // Set before the timers start, because their due times are worked out from it: 4.0 plus 250 ms
    // gives the 4.25 in the bytes below.
    vm.mScriptClock = 4.0f;
    vm.StartTimer(1000);
    vm.StartTimer(250);
    vm.mPeriodAccumulator = 1.5f;
    world.Arb().mFireEnabled = false;
    std::ostringstream out;
    world.Arb().WriteJournal(out);
    const std::string bytes = out.str();
    // Values are little-endian, so -7 comes first as F9 FF FF FF. The text global leaves no bytes,
    // and timers go out in due order, so id 1 precedes id 0. The length of 48 is given because the
    // literal holds zero bytes and would otherwise end at the first; the last byte is for the fire
    // flag.
    const std::string expected = std::string("\xF9\xFF\xFF\xFF"
                                             "\x00\x00\x20\x40"  // 2.5
                                             "\x02\x00\x00\x00"  // two timers
                                             "\x01\x00\x00\x00\xFA\x00\x00\x00\x00\x00\x88\x40" // 1: 250 ms, 4.25
                                             "\x00\x00\x00\x00\xE8\x03\x00\x00\x00\x00\xA0\x40" // 0: 1000 ms, 5.0
                                             "\x01\x00\x00\x00"  // next id
                                             "\x00\x00\xC0\x3F"  // 1.5
                                             "\x00\x00\x80\x40", // 4.0
                                             48) +
                                 std::string(1, '\0');
    EXPECT_EQ(bytes, expected);

    World other;
    ScriptVM& loaded = other.Arb().mScriptVM;
    // The journal holds neither the types nor the number of the globals, so the same script must
    // be loaded before reading, or the bytes would be split up wrongly.
    ASSERT_TRUE(Load(loaded, "globals int text float\nentry 0\n"));
    std::istringstream in(bytes);
    ASSERT_TRUE(other.Arb().ReadJournal(in));
    EXPECT_FALSE(other.Arb().mFireEnabled);
    std::ostringstream again;
    other.Arb().WriteJournal(again);
    EXPECT_EQ(again.str(), bytes);
    EXPECT_EQ(loaded.mGlobals[1].GetText(), "");
    // The id counter is restored too: 1 was the last id given out before saving, so the next timer
    // gets 2 and cannot clash with a loaded one.
    EXPECT_EQ(loaded.StartTimer(1), 2);
}

TEST(ScriptEventTest, JournalPartFailsOnHostileCounts)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"timer count beyond the bytes", std::string("\x05\x00\x00\x00", 4) + std::string(24, '\0')},
        {"negative timer count", std::string("\xFF\xFF\xFF\xFF", 4) + std::string(24, '\0')},
        {"short timer", std::string("\x01\x00\x00\x00", 4) + std::string(8, '\0')},
        {"no clock", std::string("\x00\x00\x00\x00", 4) + std::string(6, '\0')},
    };
    for (const Case& c : cases) {
        ScriptVM vm;
        ASSERT_TRUE(Load(vm, "entry 0\n"));
        CapturedLog log;
        std::istringstream in(c.bytes);
        EXPECT_FALSE(vm.ReadState(in)) << c.name;
    }
}

// A pipe-like stream cannot say how many bytes are left: the count alone is
// refused, with one line, before any timer is made.
TEST(ScriptEventTest, AHugeTimerCountFromAnUnseekableStreamIsRefused)
{
    // Read as little-endian these are 2147483647 and 2097153, so the refusal must also cover a
    // count far below the largest integer.
    for (const char* count : {"\xFF\xFF\xFF\x7F", "\x01\x00\x20\x00"}) {
        ScriptVM vm;
        ASSERT_TRUE(Load(vm, "entry 0\n"));
        CapturedLog log;
        fixtures::UnseekableStream in(std::string(count, 4) + std::string(24, '\0'));
        EXPECT_FALSE(vm.ReadState(in));
        // Exactly one line, so the count itself is refused; reading timers until the bytes ran out
        // would not be reported as a bad count.
        EXPECT_EQ(log.Get().size(), 1u);
        EXPECT_TRUE(log.Contains("timer count")) << log.Joined();
    }
}
