// Events, the pending queue, the periodic event, timers, the script clock
// and the script's part of the journal.
#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "app/GameApp.h"
#include "core/LogStream.h"
#include "game/Arbiter.h"
#include "game/ScriptVM.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

// Takes the argument count from the event, not from the caller, so event must be a valid index and
// a non-null array must hold at least that many values. A null array leaves the arguments at 0.
ScriptInvocation MakeInvocation(int32_t entry, int event, const int32_t* arguments)
{
    ScriptInvocation invocation;
    invocation.mEntry = entry;
    invocation.mArgumentCount = kScriptEventArgumentCount[event];
    for (int i = 0; i < invocation.mArgumentCount && arguments != nullptr; ++i)
        invocation.mArguments[i] = arguments[i];
    return invocation;
}

} // namespace

// Puts the mission's handler first, then the objects' in the manager's order. It only queues: no
// handler runs during the walk, so none can change the object list under the loop.
void ScriptVM::QueueForAll(int event, const int32_t* missionArguments, bool objectsGetOwner)
{
    // Queued straight onto this machine's queue: on a client the
    // world-created event is the one script run it makes.
    const int32_t missionEntry = GetEventHandler(event);
    if (missionEntry >= 0)
        mPending.push_back(MakeInvocation(missionEntry, event, missionArguments));
    ObjectManager* objects = WorldObjects();
    // The mission's handler is already queued at this point and runs even without a world.
    if (objects == nullptr)
        return;
    for (GameObject* object : objects->GetAllObjects()) {
        const int32_t entry = object->GetScriptVariable(event);
        if (entry < 0)
            continue;
        if (objectsGetOwner) {
            // Built for each object, so that one handler shared by several objects can tell whose
            // run it is.
            const int32_t owner[2] = {static_cast<int32_t>(object->mOwnerUnitId), object->mForce};
            mPending.push_back(MakeInvocation(entry, event, owner));
        } else {
            mPending.push_back(MakeInvocation(entry, event, missionArguments));
        }
    }
}

void ScriptVM::QueueEventForAll(int event)
{
    QueueForAll(event, nullptr, false);
    // A step of 0 leaves the clock where it is, but timers already due still fire, and invocations
    // queued earlier run before the new ones.
    RunPending(0.0f);
}

void ScriptVM::QueueEvent0()
{
    QueueEventForAll(kEventGameStart);
}

void ScriptVM::QueueEvent10()
{
    QueueEventForAll(kEventWorldCreated);
}

void ScriptVM::QueueEvent11()
{
    QueueEventForAll(kEventTimeLimit);
}

// Unlike QueueForAll, this hands the invocation to the arbiter and does not touch mPending itself.
// Nothing runs before the call returns.
void ScriptVM::RaiseObjectEvent(GameObject* object, int event, int32_t a, int32_t b, int32_t c)
{
    const bool raisedByObjects = event == kEventVehicleCreated || (event >= kEventDamaged && event <= kEventEnemySpotted);
    // The event is tested before it is used as the number of a script variable below.
    if (object == nullptr || !raisedByObjects)
        return;
    const int32_t entry = object->GetScriptVariable(event);
    Arbiter* arbiter = WorldArbiter();
    if (entry < 0 || arbiter == nullptr)
        return;
    // All three values are offered; MakeInvocation copies as many as the event takes, so c is
    // dropped for an event with two.
    const int32_t arguments[ScriptInvocation::kMaxArguments] = {a, b, c};
    arbiter->QueueScriptInvocation(MakeInvocation(entry, event, arguments));
}

// The order matters: the clock moves first so that timers are compared with the new time, and
// periodic handlers are queued ahead of timer handlers. A timer that a handler starts here waits
// for a later call, even at 0 milliseconds, because FireTimers has already run.
void ScriptVM::RunPending(float dt)
{
    Tick(dt);
    FireTimers();
    // A handler that raises events sees their handlers run in this call,
    // after those already waiting; a chain that never ends (Kill inside a
    // destroyed handler) is cut at the limit and goes on next tick.
    int runs = 0;
    while (!mPending.empty()) {
        // Tested before the pop, so the invocation over the limit stays at the front. With exactly
        // 4096 queued and none added, the queue empties and nothing is logged; with 4097, one
        // remains.
        if (runs == kPendingRunLimit) {
            gLogStream << "ScriptVM: " << kPendingRunLimit << " handler runs in one tick; " << mPending.size()
                       << " wait for the next\n";
            gLogStream.Flush();
            return;
        }
        // A copy, because pop_front destroys the record it came from and the handler may add to
        // the queue while it runs.
        const ScriptInvocation invocation = mPending.front();
        mPending.pop_front();
        // The result is not used: a handler that was stopped has logged its own line, and the rest
        // of the queue still runs.
        Run(invocation);
        ++runs;
    }
}

void ScriptVM::Tick(float dt)
{
    mPeriodAccumulator += dt;
    mScriptClock += dt;
    if (mPeriodAccumulator < 3.0f)
        return;
    // The fractional part of acc / 3, as stored: 3.6 s leaves 0.2.
    const float periods = mPeriodAccumulator / 3.0f;
    mPeriodAccumulator = periods - std::floor(periods);
    const int32_t missionArguments[2] = {0, 0};
    // Queued once per call however long the step was: a dt of 7 gives one periodic event, not two.
    // The mission gets two zeros, the objects their own pair.
    QueueForAll(kEventPeriodic, missionArguments, true);
}

void ScriptVM::FireTimers()
{
    // The list is sorted by due time, so only the front needs testing. A timer due exactly at the
    // clock's time fires.
    while (!mTimers.empty() && !(mTimers.front().mDue > mScriptClock)) {
        // The id is copied out first, since the erase destroys the timer.
        const int32_t id[1] = {mTimers.front().mId};
        mTimers.erase(mTimers.begin());
        QueueForAll(kEventTimer, id, false);
    }
}

int32_t ScriptVM::StartTimer(int32_t milliseconds)
{
    // Added as unsigned because signed overflow is undefined; from -1 the sum wraps to 0, the
    // first id.
    mNextTimerId = static_cast<int32_t>(static_cast<uint32_t>(mNextTimerId) + 1u);
    ScriptTimer timer;
    timer.mId = mNextTimerId;
    timer.mMilliseconds = milliseconds;
    // The delay becomes an absolute time: 2500 milliseconds started at clock 10 is due at 12.5. A
    // zero or negative delay is due at the next FireTimers.
    timer.mDue = static_cast<float>(milliseconds) * 0.001f + mScriptClock;
    // After every timer due at the same time: they fire in the order started.
    const auto place = std::upper_bound(mTimers.begin(), mTimers.end(), timer.mDue,
                                        [](float due, const ScriptTimer& t) { return due < t.mDue; });
    // With timers due at 5, 8 and 9, a new one due at 8 goes between the old 8 and the 9.
    // FireTimers depends on this order.
    mTimers.insert(place, timer);
    return timer.mId;
}

// Reaches only timers still in the list. One that has fired is gone from it, so the result is
// false and its queued handlers still run.
bool ScriptVM::KillTimer(int32_t id)
{
    const auto found =
        std::find_if(mTimers.begin(), mTimers.end(), [id](const ScriptTimer& timer) { return timer.mId == id; });
    if (found == mTimers.end())
        return false;
    mTimers.erase(found);
    return true;
}

// Writes neither the number of globals nor their kinds, so ReadState must find the same kinds in
// the same order. The locals and the pending queue are not written.
void ScriptVM::WriteState(std::ostream& out) const
{
    for (const ScriptValue& global : mGlobals) {
        if (global.mKind == kScriptInt)
            WriteStateInt32(out, global.mInt);
        else if (global.mKind == kScriptFloat)
            WriteFloatBinary(out, global.mFloat);
    }
    WriteStateInt32(out, static_cast<int32_t>(mTimers.size()));
    for (const ScriptTimer& timer : mTimers) {
        WriteStateInt32(out, timer.mId);
        WriteStateInt32(out, timer.mMilliseconds);
        WriteFloatBinary(out, timer.mDue);
    }
    WriteStateInt32(out, mNextTimerId);
    WriteFloatBinary(out, mPeriodAccumulator);
    WriteFloatBinary(out, mScriptClock);
}

// Expects the mission's section to be loaded, as the kinds of the globals decide what is read.
// Globals are overwritten in place, so after a false return some may already hold journal values.
bool ScriptVM::ReadState(std::istream& in)
{
    auto readFloat = [&in](float& value) { return static_cast<bool>(ReadFloatBinary(in, value)); };
    for (ScriptValue& global : mGlobals) {
        if (global.mKind == kScriptInt && !ReadStateInt32(in, global.mInt))
            return false;
        if (global.mKind == kScriptFloat && !readFloat(global.mFloat))
            return false;
    }
    int32_t count = 0;
    if (!ReadStateInt32(in, count))
        return false;
    // Two integers and a float, as WriteState puts them out for each timer; the two must change
    // together.
    constexpr int64_t kTimerBytes = 12;
    if (!StateCountFits(in, count, kTimerBytes)) {
        gLogStream << "ScriptVM: the journal's timer count " << count << " is larger than the state can hold\n";
        gLogStream.Flush();
        return false;
    }
    // The journal's timers take the place of any the load started.
    std::vector<ScriptTimer> timers(static_cast<size_t>(count));
    for (ScriptTimer& timer : timers) {
        if (!ReadStateInt32(in, timer.mId) || !ReadStateInt32(in, timer.mMilliseconds) || !readFloat(timer.mDue))
            return false;
    }
    // Replaced only once every timer was read. The order is taken as stored and not sorted again,
    // and FireTimers counts on it being by due time.
    mTimers = std::move(timers);
    return ReadStateInt32(in, mNextTimerId) && readFloat(mPeriodAccumulator) && readFloat(mScriptClock);
}
