/*
 * Holds a platoon's move back until its vehicles are hurt enough, then lets the inherited move
 * run. Each tick goes either to the check or to the move, with mReady as the switch, so the tick
 * that releases the order does not yet drive. The flag follows the base record in both stored
 * forms, and a released order therefore stays released after a load.
 */
#include "orders/RegroupOrder.h"

#include "units/Unit.h"
#include "world/StateFields.h"

RegroupMoveOrder::RegroupMoveOrder(uint32_t unitId, const Vector3& destination)
    : MoveOrder(unitId, destination)
{
    mType = kOrderRegroupMove;
}

void RegroupMoveOrder::Update(float dt)
{
    if (mReady)
        MoveOrder::Update(dt);
    else
        CheckReady();
}

void RegroupMoveOrder::CheckReady()
{
    const Unit* unit = GetUnit();
    if (unit == nullptr)
        return;
    uint32_t hurt = 0;
    uint32_t destroyed = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        const Actor* vehicle = unit->GetVehicle(slot);
        if (vehicle == nullptr)
            continue;
        // A destroyed vehicle adds to both tallies, so a mix of damaged and destroyed vehicles can
        // still reach the full count.
        hurt += vehicle->mDamageState == PhysicalObject::kDamaged ||
                vehicle->mDamageState == PhysicalObject::kDestroyed;
        destroyed += vehicle->mDamageState == PhysicalObject::kDestroyed;
    }
    const uint32_t occupied = unit->GetVehicleCount();
    // With a count of 5, 5 / 2 gives 2: two destroyed vehicles release the move even when the
    // other three are unhurt.
    if (hurt >= occupied || destroyed >= occupied / 2)
        mReady = true;
}

bool RegroupMoveOrder::WriteBinary(std::ostream& out)
{
    if (!MoveOrder::WriteBinary(out))
        return false;
    WriteStateFlag(out, mReady);
    return true;
}

bool RegroupMoveOrder::ReadBinary(std::istream& in)
{
    return MoveOrder::ReadBinary(in) && ReadStateFlag(in, mReady);
}

bool RegroupMoveOrder::WriteText(std::ostream& out)
{
    if (!MoveOrder::WriteText(out))
        return false;
    StateLocale classic(out);
    WriteStateLine(out, mReady ? 1 : 0);
    return true;
}

bool RegroupMoveOrder::ReadText(std::istream& in)
{
    if (!MoveOrder::ReadText(in))
        return false;
    ReadStateTextFlag(in, mReady);
    return !in.fail();
}
