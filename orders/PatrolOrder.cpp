/*
 * Walks a route to and fro by keeping an index and a direction of +1 or -1, and plans one leg at a
 * time through MoveOrder. The four stored forms handle the move body first and the direction after
 * it, so readers and writers must change together.
 */
#include "orders/PatrolOrder.h"

#include <algorithm>

#include "units/Unit.h"
#include "world/StateFields.h"

PatrolOrder::PatrolOrder(uint32_t unitId, const Vector3& destination) : MoveOrder(unitId, destination)
{
    const Unit* unit = GetUnit();
    mRoute.assign({unit != nullptr ? unit->mPosition : Vector3(0.0f, 0.0f, 0.0f), destination});
    mWaypoint = 1;
    mDirection = 1;
    mType = kOrderPatrol;
}

void PatrolOrder::NextWaypoint()
{
    // With three points the index runs 0, 1, 2, 1, 0, 1.
    const int32_t last = static_cast<int32_t>(mRoute.size()) - 1;
    if (mWaypoint >= last)
        mDirection = -1;
    else if (mWaypoint <= 0)
        mDirection = 1;
    mWaypoint += mDirection;
    // With one point, index 0 counts as the far end, steps to -1, is brought back to 0 and the
    // order fails.
    if (mWaypoint < 0 || mWaypoint > last) {
        // A one-point route has nowhere to go.
        mWaypoint = std::max(0, std::min(mWaypoint, last));
        Fail();
        return;
    }
    const Vector3& next = mRoute[static_cast<size_t>(mWaypoint)];
    if (!PlanRoute(Vector2(next.x, next.y))) {
        Fail();
        return;
    }
    mFinalHeading = LastSegmentHeading();
}

bool PatrolOrder::WriteBinary(std::ostream& out)
{
    if (!MoveOrder::WriteBinary(out))
        return false;
    // Low byte first: +1 is stored as 01 00 and -1 as FF FF.
    const auto bits = static_cast<uint16_t>(mDirection);
    out.put(static_cast<char>(bits & 0xFF));
    out.put(static_cast<char>(bits >> 8));
    return true;
}

bool PatrolOrder::ReadBinary(std::istream& in)
{
    if (!MoveOrder::ReadBinary(in))
        return false;
    unsigned char bytes[2] = {};
    if (!in.read(reinterpret_cast<char*>(bytes), 2))
        return false;
    mDirection = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool PatrolOrder::WriteText(std::ostream& out)
{
    if (!MoveOrder::WriteText(out))
        return false;
    StateLocale classic(out);
    WriteStateLine(out, static_cast<int>(mDirection));
    return true;
}

bool PatrolOrder::ReadText(std::istream& in)
{
    if (!MoveOrder::ReadText(in))
        return false;
    StateLocale classic(in);
    return static_cast<bool>(in >> mDirection);
}
