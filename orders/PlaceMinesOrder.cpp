/*
 * Prepares a platoon's approach to a mine site and, once the work there is done, asks the
 * platoon's force to create the minefield. The work between these two points belongs to
 * MineWorkOrder. Each stored form has the base body, then the work fields, then the heading, and
 * readers must follow that order.
 */
#include "orders/PlaceMinesOrder.h"

#include <cmath>

#include "core/MathStream.h"
#include "core/RandomGenerator.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/OrderSupport.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/Terrain.h"
#include "units/Unit.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

PlaceMinesOrder::PlaceMinesOrder(uint32_t unitId, const Vector2& site, float heading) : MineWorkOrder(unitId, site)
{
    mType = kOrderPlaceMines;
    if (GetUnit() == nullptr)
        return;
    // No mines inside an inner area of the land (a lake on an island).
    Terrain* terrain = WorldTerrain();
    const ContainmentInfo* land = terrain != nullptr ? terrain->mPathFinder.GetRecord(false) : nullptr;
    int32_t area = -1;
    int32_t inner = -1;
    // Only a site found inside an inner area is refused. Without a terrain, a land record or a
    // containing area the order goes ahead.
    if (land != nullptr && land->FindAreaContaining(site, area) && land->FindInnerAreaAt(site, area, inner)) {
        mValid = false;
        return;
    }
    mWorkState = kApproach;
    mVehicleId = 0xFFFFFFFFu;
    mSite = site;
    // Whether the approach is planned does not matter: without a path the
    // platoon stays and the order retires.
    PlanRoute(ApproachPoint(site));
    mWanderPoint = site;
    mMinefieldHeading = heading;
    mWorkEnd = 0.0f;
    mValid = true;
}

bool PlaceMinesOrder::ReadText(std::istream& in)
{
    if (!MineWorkOrder::ReadText(in) || !ReadWorkText(in))
        return false;
    StateLocale classic(in);
    // A NaN or infinite heading fails the read, since it would otherwise be sent on with the
    // create message.
    return static_cast<bool>(in >> mMinefieldHeading) && std::isfinite(mMinefieldHeading);
}

bool PlaceMinesOrder::WriteText(std::ostream& out)
{
    if (!MineWorkOrder::WriteText(out))
        return false;
    WriteWorkText(out);
    StateLocale classic(out);
    WriteStateFloatLine(out, mMinefieldHeading);
    return true;
}

bool PlaceMinesOrder::ReadBinary(std::istream& in)
{
    if (!MineWorkOrder::ReadBinary(in) || !ReadWorkBinary(in))
        return false;
    return !ReadFloatBinary(in, mMinefieldHeading).fail() && std::isfinite(mMinefieldHeading);
}

bool PlaceMinesOrder::WriteBinary(std::ostream& out)
{
    if (!MineWorkOrder::WriteBinary(out))
        return false;
    WriteWorkBinary(out);
    WriteFloatBinary(out, mMinefieldHeading);
    return true;
}

// Reports the work finished in every case; without a platoon or an arbiter no create message goes
// out.
bool PlaceMinesOrder::FinishSiteWork()
{
    Unit* unit = GetUnit();
    Arbiter* arbiter = WorldArbiter();
    if (unit != nullptr && arbiter != nullptr) {
        MessageArg site;
        site.SetVector2(mSite);
        MessageArg heading;
        heading.SetFloat(mMinefieldHeading);
        // Sent to the force rather than the platoon, with the site first and the heading second.
        arbiter->SendToForce(unit->mForce, kMsgCreateMinefield, &site, &heading);
    }
    return true;
}

RandomGenerator* PlaceMinesOrder::WanderRandom() const
{
    return WorldRandom();
}
