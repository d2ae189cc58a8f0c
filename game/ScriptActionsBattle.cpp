// Script actions that run the battle: objects made and removed, victory
// and defeat, timers, objectives and the texts a script shows.
#include <string>

#include "app/GameApp.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "game/ScriptActionKit.h"
#include "game/ScriptVM.h"
#include "net/MultiplayerSession.h"
#include "world/GameObject.h"
#include "world/WorldAccess.h"

namespace scriptaction {

// Unpacks a script's arguments and hands the work to the arbiter, the script machine or the
// router. CreateObject, StartTimer and AddObjective return a number that the script keeps and
// passes back to later actions, such as Kill, KillTimer or CompleteObjective. Objectives are
// numbered from a counter held in the script machine, so the numbering lasts as long as that
// machine. Showing a text and hiding an object depend on the session mode, which decides who gets
// the message or whether one is sent at all.
void CreateObject(ScriptActionCall& call)
{
    // Set first, so that a missing place object or a failed creation both read as 0 in the script.
    call.mResult.SetInt(0);
    const GameObject* at = FindObject(call.mArgs[2]);
    if (at == nullptr)
        return;
    const std::string name = Txt(call.mArgs[0]);
    GameObject* created = call.mArbiter.CreateSharedObject(name.c_str(), Int(call.mArgs[1]), &at->mPosition);
    if (created != nullptr) {
        // Done before the id is handed out, and only when an object was really created.
        call.mArbiter.MarkObjectInitialized(created);
        call.mResult.SetInt(static_cast<int32_t>(created->mId));
    }
}

void DeclareVictory(ScriptActionCall& call)
{
    call.mArbiter.DeclareVictory(Int(call.mArgs[0]));
}

void DeclareDefeat(ScriptActionCall& call)
{
    call.mArbiter.DeclareDefeat(Int(call.mArgs[0]));
}

// The returned number is what KillTimer later expects.
void StartTimer(ScriptActionCall& call)
{
    call.mResult.SetInt(call.mVM.StartTimer(Int(call.mArgs[0])));
}

void KillTimer(ScriptActionCall& call)
{
    if (!call.mVM.KillTimer(Int(call.mArgs[0])))
        Fail("Action KillTimer failed - timerid not found");
}

// Raises the destroyed event in the script machine instead of sending a message. The three
// integers, id, force and id again, match the count of three that kScriptEventArgumentCount gives
// for this event.
void Kill(ScriptActionCall& call)
{
    if (GameObject* object = FindObjectOrFail(call.mArgs[0], "Action Kill failed - object not found")) {
        const auto id = static_cast<int32_t>(object->mId);
        call.mVM.RaiseObjectEvent(object, ScriptVM::kEventDestroyed, id, object->mForce, id);
    }
}

// Message 91 to everybody, to nobody or to the machine of the force's
// player, by session mode.
void ShowText(ScriptActionCall& call)
{
    const int32_t force = Int(call.mArgs[0]);
    // Held in a local so that the characters given to the message argument outlive each send
    // below.
    const std::string text = Txt(call.mArgs[1]);
    Arbiter& arbiter = call.mArbiter;
    MessageArg a1;
    a1.SetString(text.c_str());
    MessageArg a2;
    if (WorldRules() == nullptr)
        return;
    if (!IsNetworked()) {
        // Force -2 means everybody. With local force 3, a text for 3 or -2 is shown and one for 4
        // is dropped.
        if (force == -2 || force == WorldRules()->mLocalForce)
            arbiter.SendToEverybody(kMsgScriptText, &a1, &a2);
        return;
    }
    if (force == -2) {
        arbiter.SendToEverybody(kMsgScriptText, &a1, &a2);
        return;
    }
    // Guards the index into mForcePlayer; any negative force other than -2 ends here.
    if (force < 0 || force >= RulesEngine::kForceSlots)
        return;
    const int8_t player = WorldRules()->mForcePlayer[force];
    Router* router = arbiter.GetRouter();
    // A negative entry means that the force has no player, so there is no machine to send to.
    if (player < 0 || router == nullptr)
        return;
    MessageArg machine;
    machine.SetNetworkID(player);
    router->Route(kRouteMachine, &machine, kMsgScriptText, &a1, &a2);
}

// Reports only when the condition is 0, and the script goes on. A condition that is not an integer
// reads as 0 and so reports too.
void Assert(ScriptActionCall& call)
{
    if (Int(call.mArgs[0]) == 0) {
        Fail("Assert called in a script:");
        Fail(Txt(call.mArgs[1]).c_str());
    }
}

// The counter is read once, so the arbiter, the script and the next number agree: with the counter
// at 4, objective 4 is added, 4 is returned and the counter becomes 5.
void AddObjective(ScriptActionCall& call)
{
    const int32_t objective = call.mVM.mObjectiveCounter;
    const std::string key = Txt(call.mArgs[0]);
    call.mArbiter.AddObjective(key.c_str(), Int(call.mArgs[1]), objective);
    call.mResult.SetInt(objective);
    call.mVM.mObjectiveCounter = objective + 1;
}

// State 1 marks the objective as complete; ClearObjective puts it back to 0.
void CompleteObjective(ScriptActionCall& call)
{
    call.mArbiter.SetObjectiveState(Int(call.mArgs[0]), 1);
}

void ClearObjective(ScriptActionCall& call)
{
    call.mArbiter.SetObjectiveState(Int(call.mArgs[0]), 0);
}

void HideObject(ScriptActionCall& call)
{
    GameObject* object = FindObjectOrFail(call.mArgs[0], "Action HideObject failed - object not found");
    if (object == nullptr)
        return;
    // The action says hide while the message says active, so the value is turned round: hide 1
    // sends 0, hide 0 sends 1.
    MessageArg active(Int(call.mArgs[1]) == 0 ? 1 : 0);
    MessageArg none;
    // Stays null without an application, and the message then goes through the arbiter.
    const MultiplayerSession* session = gGameApp != nullptr ? gGameApp->mSession : nullptr;
    // During the session's placement phase the object is set at once on this
    // machine.
    if (IsNetworked() && session != nullptr && session->mPhase == MultiplayerSession::kPhaseBriefing)
        object->HandleMessage(kMsgSetActive, &active, &none);
    else
        call.mArbiter.SendToObject(object, kMsgSetActive, &active, &none);
}

} // namespace scriptaction
