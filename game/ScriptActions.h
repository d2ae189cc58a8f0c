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

    // A failure logs its one "Action ..." line and ends the action only;
    // the handler goes on.
    void Execute(ScriptVM& vm, int n, ScriptValue* arguments, ScriptValue& result) override;

    // Order actions act only on a platoon of a computer force, or in single
    // player.
    static bool MayOrder(const GameObject* object);

private:
    // Message 91 to everybody, to nobody or to the machine of the force's
    // player, by session mode.
    void ShowText(int32_t force, const std::string& text);
    // Actions 19 and 20: the target's position, lent, to the receiver.
    void SendTargetPosition(GameObject* receiver, const ScriptValue& targetArg, const char* failure, int number);
    void OrderAttack(ScriptValue* args);
    void HideObject(ScriptValue* args);
    void SetCommander(ScriptValue* args);
    static bool SideNearObject(int32_t side, float radius, const GameObject* object);
    // Actions 52 to 54: the object's x, y against a key radius, rectangle
    // or region.
    static void InKeyArea(int n, ScriptValue* args, ScriptValue& result);

    Arbiter& mArbiter;
};
