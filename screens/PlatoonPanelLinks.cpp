/*
 * Gives the platoon widgets their lookups into the running game and carries out the selection,
 * camera and cursor changes they ask for. The functions keep no state: each call fetches the
 * force, arbiter, object manager, camera or cursor again and tests it first. A failed lookup comes
 * back as null, which the caller has to test, while a failed action ends silently.
 */
#include "screens/PlatoonPanelLinks.h"

#include "app/AppAccess.h"
#include "app/Cursor.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "screens/ControlPanel.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace PlatoonPanelLinks {

Unit* LocalSelectedPlatoon()
{
    Force* force = WorldLocalForce();
    return force != nullptr ? force->GetSelectedPlatoon() : nullptr;
}

Unit* FindPlatoon(uint32_t id)
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->FindUnit(id) : nullptr;
}

// An object argument yields its pointer directly and an unsigned one is looked up as an id. A null
// argument or one of another type yields null.
GameObject* ObjectOfArg(const MessageArg* arg)
{
    if (arg == nullptr)
        return nullptr;
    if (arg->GetType() == kArgObject)
        return arg->GetObject();
    if (arg->GetType() != kArgUnsigned)
        return nullptr;
    ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->FindObject(arg->GetUnsigned()) : nullptr;
}

bool IsLocalPlatoon(const Unit* platoon)
{
    const Force* force = WorldLocalForce();
    // Comparing the pointer matters because forces reuse the same indices: an enemy platoon with
    // index 3 is not the local force's platoon 3.
    return platoon != nullptr && force != nullptr && force->GetPlatoon(platoon->mPlatoonIndex) == platoon;
}

bool IsNetworked()
{
    // Without a rules engine the answer is false, so callers take the single player path.
    return WorldRules() != nullptr && WorldRules()->mSessionMode == kSessionNetworked;
}

bool LocalForceSpotted(const Unit* platoon)
{
    const Force* force = WorldLocalForce();
    if (platoon == nullptr || force == nullptr)
        return false;
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        const Actor* vehicle = platoon->GetVehicle(slot);
        // One spotted vehicle is enough, and wrecks are passed over before the force is asked.
        if (vehicle != nullptr && vehicle->mDamageState != PhysicalObject::kDestroyed &&
            force->AnnouncerQuery(vehicle->mId))
            return true;
    }
    return false;
}

void RouteSelectPlatoon(int force, uint32_t platoonId)
{
    Router* router = WorldArbiter() != nullptr ? WorldArbiter()->GetRouter() : nullptr;
    if (router == nullptr)
        return;
    // The arguments live on this stack frame and are passed by address, so they are valid only
    // until this function returns.
    MessageArg target(force);
    MessageArg first(platoonId);
    MessageArg second;
    router->Route(kRouteForce, &target, kMsgSelectPlatoon, &first, &second);
}

void SendToObjectId(uint32_t id, int number, MessageArg* a1, MessageArg* a2)
{
    if (WorldArbiter() != nullptr)
        WorldArbiter()->SendToObjectId(id, number, a1, a2);
}

void SelectAndShow(Unit* platoon)
{
    if (platoon == nullptr)
        return;
    // Set before the control panel is told, because PlatoonPanel takes its health indicators from
    // the arbiter's selection.
    if (WorldArbiter() != nullptr)
        WorldArbiter()->mSelectedPlatoon = platoon;
    if (ControlPanel* panel = AppControlPanel())
        panel->ShowPlatoon(platoon);
}

void FocusAndFollow(Unit* platoon)
{
    Observer* camera = WorldCamera();
    if (platoon == nullptr || camera == nullptr)
        return;
    camera->FocusOnObject(platoon);
    camera->StartFollowing(platoon->mId);
}

int GetCursorKind()
{
    const Cursor* cursor = AppCursor();
    return cursor != nullptr ? cursor->mKind : -1;
}

void SetCursorKind(int kind)
{
    if (Cursor* cursor = AppCursor())
        cursor->SetKind(kind);
}

} // namespace PlatoonPanelLinks
