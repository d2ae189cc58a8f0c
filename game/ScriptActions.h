// The numbered actions a mission script calls, carried out through the
// arbiter, the rules engine, the forces and the object manager. The arbiter
// owns one and installs it in its script machine; the machine pops the
// arguments and pushes the result (game/ScriptActionTable.h gives how many
// and of what kind).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/ScriptVM.h"

class Arbiter;
class GameObject;

class ScriptActions : public ScriptActionSet
{
public:
    // Longest text Concatenate gives; the rest is dropped.
    static constexpr size_t kMaxConcatenatedText = 65536;

    explicit ScriptActions(Arbiter& arbiter) : mArbiter(arbiter) {}

    // Runs the body the action's row names (game/ScriptActions.cpp); the
    // unnamed numbers and numbers outside 0..79 do nothing. A failure logs
    // its one "Action ..." line and ends the action only; the handler goes
    // on.
    void Execute(ScriptVM& vm, int n, ScriptValue* arguments, ScriptValue& result) override;

    // Order actions act only on a platoon of a computer force, or in single
    // player.
    static bool MayOrder(const GameObject* object);

private:
    Arbiter& mArbiter;
};
