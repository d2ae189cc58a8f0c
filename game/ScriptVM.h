// The mission script machine, one inside the Arbiter for the whole run. It
// loads a mission file's compiled script (typed globals and blocks of event
// handlers), binds the handlers to the mission, the objects and the
// templates, and runs queued handler invocations on a value stack, with 300
// locals shared by every run. The numbered actions a handler calls are
// carried out by the action set the arbiter installs (game/ScriptActions.h).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "game/ScriptActionTable.h"
#include "game/ScriptOpcodes.h"
#include "game/ScriptValue.h"

class GameObject;
class ScriptVM;

// One queued run of a script handler: its entry and the event's integer
// arguments, held in the record itself.
struct ScriptInvocation
{
    static constexpr int kMaxArguments = 3;

    int32_t mEntry = -1;
    int32_t mArgumentCount = 0;
    int32_t mArguments[kMaxArguments] = {0, 0, 0};
};

// One compiled instruction: the opcode and the operand of its kind.
struct ScriptInstruction
{
    int32_t mOpcode = 0;
    int32_t mInt = 0;
    float mFloat = 0.0f;
    std::string mText;
};

// One compiled handler.
struct ScriptEntry
{
    std::vector<int32_t> mLocalKinds;
    std::vector<ScriptInstruction> mInstructions;
};

struct ScriptTimer
{
    int32_t mId = 0;
    int32_t mMilliseconds = 0;
    float mDue = 0.0f; // on the script clock, seconds
};

// Carries out the numbered actions. The machine pops the action's arguments
// (slot 0 the deepest) and, when the action has a result, makes it of kind 0
// before the call and pushes it after, whatever the action did with it.
class ScriptActionSet
{
public:
    virtual ~ScriptActionSet() = default;
    // n is 0..79; arguments holds kScriptActions[n].mArgumentCount values.
    virtual void Execute(ScriptVM& vm, int n, ScriptValue* arguments, ScriptValue& result) = 0;
};

class ScriptVM
{
public:
    // Events that objects raise for their own handlers.
    static constexpr int kEventDamaged = ::kEventDamaged;
    static constexpr int kEventDestroyed = ::kEventDestroyed;

    static constexpr int kLocalCount = 300;
    static constexpr int kStackLimit = 1024;
    static constexpr int kDefaultInstructionLimit = 1000000;
    // Invocations one RunPending runs at most; the rest wait for the next.
    static constexpr int kPendingRunLimit = 4096;
    // Bounds on what a script section may declare.
    static constexpr int32_t kMaxTextLength = 4096;

    ScriptVM();
    ~ScriptVM();
    ScriptVM(const ScriptVM&) = delete;
    ScriptVM& operator=(const ScriptVM&) = delete;

    // --- Loading and binding ---

    // Clears the machine and reads the script section at the file's
    // position; then fills the mission's handler table from the mission
    // block (none when it is negative). A bad section logs one
    // "[MISSION LOAD]" line naming the field, leaves the machine cleared and
    // returns false.
    bool Load(FILE* file, int missionBlock);
    // The same from a block of bytes (the section and nothing after it
    // needs to be there).
    bool Load(const uint8_t* data, size_t size, int missionBlock);
    // Frees the tables, the queue and the timers; resets the timer ids, the
    // periodic accumulator, the clock and the objective counter.
    void Clear();

    void ResetEventTable();
    void SetEventHandler(int event, int32_t entry);
    // The mission's entry for the event, -1 for none.
    int32_t GetEventHandler(int event) const;

    // Every world object in the object manager's order, then every template,
    // gets the handlers of its block; then the per-block tables go.
    void BindObjectHandlers();
    // The object's twelve slots become -1, then the entries of its block
    // (mFileTag) in order. A block index not below the block count, or no
    // section loaded since the last binding, gives no handlers and a log line.
    void BindObject(GameObject* object);

    // --- Running ---

    // Runs one invocation to its end. A hostile instruction (a variable index
    // out of range, a pop from an empty stack, a jump out of the entry, more
    // than kStackLimit stacked values, or more than the instruction limit)
    // ends the run with one log line naming the entry; false then, and also
    // for an entry that does not exist. The stack is empty afterwards.
    bool Run(const ScriptInvocation& invocation);
    // Pops n values into slots: slot 0 the deepest, slot n-1 the former top.
    // False, popping nothing, when fewer than n are stacked.
    bool PopValues(int n, ScriptValue* slots);
    // False when the stack is full.
    bool PushValue(ScriptValue&& value);
    static void PushBool(bool flag, ScriptValue& value) { value.SetInt(flag ? 1 : 0); }

    // --- Events and timers ---

    // A battle tick: the clock and the periodic event, due timers, then
    // every pending invocation in order, including those queued meanwhile, up
    // to kPendingRunLimit; the rest stay queued in order.
    void RunPending(float dt);
    void Tick(float dt);
    void FireTimers();
    // The event for the mission's handler and every object with one, without
    // arguments; then RunPending(0).
    void QueueEvent0();
    void QueueEvent10();
    void QueueEvent11();
    // Queues the object's handler for the event (its script variable of that
    // number) with the event's arguments (two or three of a, b, c) through
    // the arbiter; nothing when the object has no handler for it or the
    // event is not one that objects raise (3, 5 to 9).
    void RaiseObjectEvent(GameObject* object, int event, int32_t a, int32_t b, int32_t c);
    // Returns the new timer's id (0 for the first of a script).
    int32_t StartTimer(int32_t milliseconds);
    // False when no timer has the id.
    bool KillTimer(int32_t id);

    // The script's part of the journal: int and float globals (texts have
    // none), the timers, the next id, the accumulator and the clock.
    void WriteState(std::ostream& out) const;
    // False on a short stream or a timer count beyond the bytes left.
    bool ReadState(std::istream& in);

    // --- State ---

    // Loaded from the section.
    std::vector<ScriptValue> mGlobals;
    std::vector<int32_t> mBlockFirst;
    std::vector<int32_t> mBlockCount;
    bool mBlocksLoaded = false; // the per-block tables await binding
    std::vector<ScriptEntry> mEntries;
    std::vector<int32_t> mEntryEvent;
    std::array<int32_t, kScriptEventCount> mEventTable;

    // Kept between runs, never cleared.
    std::unique_ptr<ScriptValue[]> mLocals;
    // Values stacked by the current run; empty between runs.
    std::unique_ptr<ScriptValue[]> mStack;
    int mStackSize = 0;
    // Instructions one run may execute before it is stopped.
    int64_t mInstructionLimit = kDefaultInstructionLimit;

    // Saved by WriteState/ReadState, in this order (after the globals).
    std::vector<ScriptTimer> mTimers; // by due time, first started first
    int32_t mNextTimerId = -1;        // the last id given out
    float mPeriodAccumulator = 0.0f;  // seconds towards the next event 1
    float mScriptClock = 0.0f;        // seconds the machine has run

    int32_t mObjectiveCounter = 0; // the next objective AddObjective makes
    // Invocations waiting to run, first in first out.
    std::deque<ScriptInvocation> mPending;
    // Carries out the actions; not owned. Without one, a call ends the run.
    ScriptActionSet* mActions = nullptr;

private:
    // Queues an event without arguments for the mission and for every object
    // with a handler for it, or with the given arguments (event 2 passes the
    // timer's id; event 1 gives objects their platoon and force).
    void QueueForAll(int event, const int32_t* missionArguments, bool objectsGetOwner);
    void QueueEventForAll(int event);
    bool Execute(const ScriptEntry& entry, int32_t entryIndex);
    bool CallAction(int32_t n, int32_t entryIndex);
    void ClearStack();
};
