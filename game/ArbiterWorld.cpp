// The arbiter's services to the world objects: script invocations that
// objects raise, the report of a destroyed object, and a force whose player
// leaves a network battle.
#include "game/Arbiter.h"

#include "app/GameApp.h"
#include "core/LogStream.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "units/Unit.h"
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

void Arbiter::DestroyForceVehicles(int force, bool thisCopyOnly)
{
    const Force* owner = ForceOf(force);
    if (owner == nullptr)
        return;
    for (int slot = 0; slot < Force::kPlatoonSlots; ++slot) {
        const Unit* platoon = owner->GetPlatoon(slot);
        if (platoon == nullptr || platoon->GetVehicleCount() == 0)
            continue;
        for (int v = 0; v < Unit::kVehicleSlots; ++v) {
            GameObject* vehicle = platoon->GetVehicle(v);
            if (vehicle == nullptr || !vehicle->mActive)
                continue;
            MessageArg damage(kDestroyingDamage);
            MessageArg none;
            if (thisCopyOnly)
                HandleLocally(vehicle, kMsgDamage, &damage, &none);
            else
                SendToObject(vehicle, kMsgDamage, &damage, &none);
        }
    }
}

void Arbiter::SettleOwnDeparture()
{
    RulesEngine* rules = WorldRules();
    Force* own = rules != nullptr ? rules->GetLocalForce() : nullptr;
    if (own == nullptr)
        return;
    gLogStream << "Arbiter: force " << rules->mLocalForce
               << " leaves the battle; on this copy its vehicles are destroyed and it has lost\n";
    gLogStream.Flush();
    DestroyForceVehicles(rules->mLocalForce, true);
    // As the host's defeat of a leaver: a result the force had stays.
    MessageArg lost(Force::kLost);
    MessageArg none;
    own->HandleMessage(kMsgForceResult, &lost, &none);
}
