// The mission script machine, one inside the Arbiter for the whole run.
// So far it only collects the invocations that objects raise; loading and
// running scripts come with the script machine itself.
#pragma once

#include <cstdint>
#include <deque>

class GameObject;

// One queued run of a script handler: its entry and the event's integer
// arguments.
struct ScriptInvocation
{
    static constexpr int kMaxArguments = 3;

    int32_t mEntry = -1;
    int32_t mArgumentCount = 0;
    int32_t mArguments[kMaxArguments] = {0, 0, 0};
};

class ScriptVM
{
public:
    // Events that objects raise for their own handlers.
    static constexpr int kEventDamaged = 5;
    static constexpr int kEventDestroyed = 6;

    // Queues the object's handler for the event (its script variable of that
    // number) with the event's arguments (two or three of a, b, c) through
    // the arbiter; nothing when the object has no handler for it or the
    // event is not one that objects raise (3, 5 to 9).
    void RaiseObjectEvent(GameObject* object, int event, int32_t a, int32_t b, int32_t c);

    // Invocations waiting to run, first in first out.
    std::deque<ScriptInvocation> mPending;
};
