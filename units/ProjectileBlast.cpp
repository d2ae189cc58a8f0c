/*
 * Turns a munition's burst into its effects on the world: a debris object placed at a point, and
 * hit messages to what lies near it. Both go through the arbiter and do nothing when there is
 * none. The aim error check stands apart from them and only filters an argument.
 */
#include "units/ProjectileBlast.h"

#include "core/DynamicArray.h"
#include "core/StoredPlace.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "terrain/Terrain.h"
#include "units/Gibs.h"
#include "world/Bridge.h"
#include "world/ObjectManager.h"
#include "world/PhysicalObject.h"
#include "world/WorldAccess.h"

const Vector3* UsableAimError(const MessageArg* arg)
{
    const Vector3* v = arg != nullptr ? arg->GetVector3() : nullptr;
    // A null argument, one without a vector and an offset that fails the check all give null, so
    // callers need a single test.
    return v != nullptr && StoredOffsetFault(*v) == nullptr ? v : nullptr;
}

void SpawnMunitionDebris(const Vector3& point, const Quat& orientation, float lifetime, int style)
{
    Arbiter* arbiter = WorldArbiter();
    GameObject* effect = arbiter != nullptr ? arbiter->CreateObjectFromTemplate("Gibs", 0, nullptr) : nullptr;
    if (effect == nullptr)
        return;
    MessageArg position(point);
    arbiter->SendToObject(effect, kMsgSetPosition, &position, nullptr);
    MessageArg turn;
    turn.SetQuat(orientation);
    arbiter->SendToObject(effect, kMsgSetOrientation, &turn, nullptr);
    // An object whose id is not local is marked only after its position and orientation have been
    // sent, so it is already in place by then.
    if (!IsLocalObjectId(effect->mId))
        arbiter->MarkObjectInitialized(effect);
    effect->mLifetime = lifetime;
    if (auto* debris = dynamic_cast<Gibs*>(effect))
        debris->Launch(0, Vector3(0.0f, 0.0f, 0.0f), 1.0f, Gibs::kDrawScorchAndDebris, style);
}

void SendMunitionBlast(GameObject& shooter, const Vector3& point, float radius, bool skipMunitions,
                       uint32_t launcherId)
{
    Arbiter* arbiter = WorldArbiter();
    ObjectManager* objects = WorldObjects();
    if (arbiter == nullptr || objects == nullptr)
        return;
    DynamicArray<PhysicalObject*> near;
    objects->QueryCollisionBands(near, point, radius);
    for (int i = 0; i < near.mCount; ++i) {
        PhysicalObject* victim = near.mData[i];
        // The launcher's id counts only together with skipMunitions; without it a launcher in
        // range is hit like the rest.
        if (skipMunitions && ((victim->mFlags & kFlagBomb) != 0 || victim->mId == launcherId))
            continue;
        MessageArg id(shooter.mId);
        arbiter->SendToObject(victim, kMsgHit, &id, nullptr);
    }
    const Terrain* terrain = WorldTerrain();
    // The bridge is looked up under the shooter, not under the point, so the shooter must already
    // stand where the burst is.
    if (Bridge* bridge = terrain != nullptr ? terrain->FindBridgeAt(shooter.mPosition) : nullptr) {
        MessageArg id(shooter.mId);
        arbiter->SendToObject(bridge, kMsgHit, &id, nullptr);
    }
}
