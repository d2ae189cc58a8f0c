#include "game/ScriptVM.h"

#include "game/Arbiter.h"
#include "world/GameObject.h"

namespace {

// Arguments of the events objects raise for their own handlers (3, 5, 6, 7,
// 8, 9); 0 for events that are not raised this way.
constexpr int kObjectEventArguments[] = {0, 0, 0, 3, 0, 3, 3, 2, 3, 2, 0, 0};

} // namespace

void ScriptVM::RaiseObjectEvent(GameObject* object, int event, int32_t a, int32_t b, int32_t c)
{
    constexpr int kEvents = static_cast<int>(sizeof kObjectEventArguments / sizeof kObjectEventArguments[0]);
    if (object == nullptr || event < 0 || event >= kEvents || kObjectEventArguments[event] == 0)
        return;
    const int32_t entry = object->GetScriptVariable(event);
    Arbiter* arbiter = gArbiter;
    if (entry < 0 || arbiter == nullptr)
        return;
    ScriptInvocation invocation;
    invocation.mEntry = entry;
    invocation.mArgumentCount = kObjectEventArguments[event];
    const int32_t arguments[ScriptInvocation::kMaxArguments] = {a, b, c};
    for (int i = 0; i < invocation.mArgumentCount; ++i)
        invocation.mArguments[i] = arguments[i];
    arbiter->QueueScriptInvocation(invocation);
}
