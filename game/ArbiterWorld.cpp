// The arbiter's services to the world objects: script invocations that
// objects raise, and the report of a destroyed object.
#include "game/Arbiter.h"

#include "app/GameApp.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

// The force of a slot 0..4, or null.
Force* ForceOf(int32_t index)
{
    if (WorldRules() == nullptr || index < 0 || index >= RulesEngine::kForceSlots)
        return nullptr;
    return WorldRules()->GetForce(index);
}

} // namespace

void Arbiter::QueueScriptInvocation(const ScriptInvocation& invocation)
{
    // A client learns of the scripts' effects from the server.
    if (RunsMissionScripts())
        mScriptVM.mPending.push_back(invocation);
}

void Arbiter::ReportKill(uint32_t victim, uint32_t killer)
{
    ObjectManager* objects = WorldObjects();
    const GameObject* victimObject = objects != nullptr ? objects->FindObject(victim) : nullptr;
    if (victimObject == nullptr || victimObject->mForce < 0)
        return;
    Force* victimForce = ForceOf(victimObject->mForce);
    if (victimForce != nullptr) {
        MessageArg victimArg(victim);
        SendToForce(victimObject->mForce, kMsgPlatoonKilled, &victimArg, nullptr);
    }
    const GameObject* killerObject = objects->FindObject(killer);
    Force* killerForce = killerObject != nullptr ? ForceOf(killerObject->mForce) : nullptr;
    if (victimForce != nullptr)
        victimForce->AddLoss(victim, killer);
    if (killerForce != nullptr)
        killerForce->AddKill(victim, killer);
}
