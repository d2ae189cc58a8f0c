/*
 * Runs a timed request on one platoon: the constructor asks the distant vehicles once, then Update
 * holds the platoon still and counts the timer down until Complete ends the order. The unit is
 * found by id and cached, so a loaded order has to look it up again. Only the id and the timer are
 * stored after the base's body, and the read and write methods must keep that order.
 */
#include "orders/ArtilleryOrder.h"

#include "core/RandomGenerator.h"
#include "game/GameEvents.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/OrderSupport.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

ArtilleryRequestOrder::ArtilleryRequestOrder(uint32_t unitId, const Vector3& point) : mUnitId(unitId)
{
    mType = kOrderArtilleryRequest;
    LookUpUnit();
    if (mUnit == nullptr)
        return;
    RandomGenerator* random = WorldRandom();
    mTimer = random != nullptr ? random->Spread(25.0f, 5.0f) : 25.0f;
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        Actor* vehicle = mUnit->GetVehicle(slot);
        if (vehicle == nullptr)
            continue;
        const Vector3 d = vehicle->mPosition - point;
        // Comparing squares spares the root: a vehicle off by (30, 40, 0) gives 2500, which is not
        // below the limit, so it is asked.
        if (d.x * d.x + d.y * d.y + d.z * d.z < kNearSquared)
            continue;
        MessageArg target(point);
        MessageArg none;
        SendOrderMessage(vehicle, kMsgVehicleQuery, &target, &none);
    }
    mValid = true;
}

void ArtilleryRequestOrder::LookUpUnit()
{
    ObjectManager* objects = WorldObjects();
    mUnit = objects != nullptr ? objects->FindUnit(mUnitId) : nullptr;
}

Unit* ArtilleryRequestOrder::GetUnit()
{
    // A found unit stays cached; only a null is looked up again, so a platoon missing at first can
    // still turn up.
    if (mUnit == nullptr)
        LookUpUnit();
    return mUnit;
}

void ArtilleryRequestOrder::SendToVehicles(int number, MessageArg* a1)
{
    Unit* unit = GetUnit();
    if (unit == nullptr)
        return;
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        if (Actor* vehicle = unit->GetVehicle(slot)) {
            MessageArg none;
            SendOrderMessage(vehicle, number, a1, &none);
        }
    }
}

void ArtilleryRequestOrder::RefreshActionButtons()
{
    TheGameEvents().ActionButtonsChanged();
}

void ArtilleryRequestOrder::Update(float dt)
{
    // Tested before dt is taken off, so a timer at exactly 0 lasts one more tick. Further calls
    // run Complete again, where mDone stops a second script or voice.
    if (mTimer < 0.0f)
        Complete();
    MessageArg stop(Vector3(0.0f, 0.0f, 0.0f));
    SendToVehicles(kMsgSetWorldVelocity, &stop);
    mTimer -= dt;
}

void ArtilleryRequestOrder::Cancel()
{
    MessageArg none;
    SendToVehicles(kMsgOrderCancel, &none);
    // A finished order keeps its mValid; only the cancel message is repeated.
    if (mDone)
        return;
    mValid = false;
    RefreshActionButtons();
}

void ArtilleryRequestOrder::Complete()
{
    MessageArg none;
    SendToVehicles(kMsgOrderCancel, &none);
    if (mDone)
        return;
    mDone = true;
    const Unit* unit = GetUnit();
    QueueFinishedOrderScript(unit);
    if (unit != nullptr && IsLocalPlayerForce(unit->mForce))
        PlayOrderVoice(CompletionVoice("ad", 2));
    RefreshActionButtons();
}

bool ArtilleryRequestOrder::WriteBinary(std::ostream& out)
{
    if (!Order::WriteBinary(out))
        return false;
    WriteStateUInt32(out, mUnitId);
    WriteFloatBinary(out, mTimer);
    return true;
}

bool ArtilleryRequestOrder::ReadBinary(std::istream& in)
{
    if (!Order::ReadBinary(in) || !ReadStateUInt32(in, mUnitId) || ReadFloatBinary(in, mTimer).fail())
        return false;
    LookUpUnit();
    // A missing platoon is no read error: the body has been consumed in full, so reading can go on
    // and the order is merely not valid.
    if (mUnit == nullptr)
        mValid = false;
    return true;
}

bool ArtilleryRequestOrder::WriteText(std::ostream& out)
{
    if (!Order::WriteText(out))
        return false;
    StateLocale classic(out);
    WriteStateLine(out, mUnitId);
    WriteStateFloatLine(out, mTimer);
    return true;
}

bool ArtilleryRequestOrder::ReadText(std::istream& in)
{
    if (!Order::ReadText(in))
        return false;
    StateLocale classic(in);
    if (!(in >> mUnitId >> mTimer))
        return false;
    LookUpUnit();
    if (mUnit == nullptr)
        mValid = false;
    return true;
}
