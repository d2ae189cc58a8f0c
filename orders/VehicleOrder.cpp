/*
 * Turns one target point into messages to a vehicle. Construction resolves the id to an actor and
 * sends the point; Complete, which Cancel and Fail also call, ends the order. The stored forms put
 * the id after the base order's body, and both readers then look the actor up again.
 */
#include "orders/VehicleOrder.h"

#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/OrderSupport.h"
#include "units/Actor.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

VehicleOrder::VehicleOrder(uint32_t vehicleId, const Vector3& point) : mVehicleId(vehicleId)
{
    mType = kOrderVehicle;
    LookUpVehicle();
    if (mVehicle == nullptr)
        return;
    MessageArg target(point);
    MessageArg none;
    SendOrderMessage(mVehicle, kMsgSetTargetPoint, &target, &none);
    mValid = true;
}

void VehicleOrder::LookUpVehicle()
{
    ObjectManager* objects = WorldObjects();
    mVehicle = objects != nullptr ? objects->FindActor(mVehicleId) : nullptr;
}

// Addresses the vehicle by id, so the cached pointer is not used here. RunOrders deletes the order
// once it finds mDone set.
void VehicleOrder::Complete()
{
    MessageArg none1;
    MessageArg none2;
    SendOrderMessage(mVehicleId, kMsgTargetLost, &none1, &none2);
    mDone = true;
}

bool VehicleOrder::WriteBinary(std::ostream& out)
{
    if (!Order::WriteBinary(out))
        return false;
    WriteStateUInt32(out, mVehicleId);
    return true;
}

bool VehicleOrder::ReadBinary(std::istream& in)
{
    if (!Order::ReadBinary(in) || !ReadStateUInt32(in, mVehicleId))
        return false;
    LookUpVehicle();
    // An id without an actor does not fail the read: the stream stays good and RunOrders drops the
    // invalid order.
    if (mVehicle == nullptr)
        mValid = false;
    return true;
}

bool VehicleOrder::WriteText(std::ostream& out)
{
    if (!Order::WriteText(out))
        return false;
    StateLocale classic(out);
    WriteStateLine(out, mVehicleId);
    return true;
}

bool VehicleOrder::ReadText(std::istream& in)
{
    if (!Order::ReadText(in))
        return false;
    StateLocale classic(in);
    if (!(in >> mVehicleId))
        return false;
    LookUpVehicle();
    if (mVehicle == nullptr)
        mValid = false;
    return true;
}
