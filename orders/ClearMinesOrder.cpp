/*
 * Prepares mine work at an existing minefield, plans the way there and, when the site work is
 * finished, sends the minefield its clear message. The rest of the work comes from MineWorkOrder,
 * which this class feeds through its fields and overrides. The minefield is held by id and looked
 * up at each use, so its removal during the order is noticed at the end.
 */
#include "orders/ClearMinesOrder.h"

#include "core/MathStream.h"
#include "core/RandomGenerator.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/OrderSupport.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

GameObject* FindObject(uint32_t id)
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->FindObject(id) : nullptr;
}

} // namespace

ClearMinesOrder::ClearMinesOrder(uint32_t unitId, const Vector2& site, uint32_t minefieldId)
    : MineWorkOrder(unitId, site)
{
    mType = kOrderClearMines;
    // Stays false unless both the platoon and the minefield are found; the early return below
    // relies on this.
    mValid = false;
    if (GetUnit() == nullptr)
        return;
    mWorkState = kApproach;
    mVehicleId = 0xFFFFFFFFu;
    mSite = site;
    // From the end of the path to the site, or from the site itself when
    // none was found.
    const Vector2 base = mPath.mPoints.mCount > 0 ? mPath.mPoints.mData[mPath.mPoints.mCount - 1] : site;
    // The route is planned before mSite is replaced below by the minefield's own position.
    PlanRoute(ApproachPoint(base));
    mMinefieldId = minefieldId;
    if (GameObject* minefield = FindObject(minefieldId)) {
        mSite = Vector2(minefield->mPosition.x, minefield->mPosition.y);
        mWanderPoint = mSite;
        mWorkEnd = 0.0f;
        mValid = true;
    }
}

bool ClearMinesOrder::ReadText(std::istream& in)
{
    if (!MineWorkOrder::ReadText(in) || !ReadWorkText(in))
        return false;
    StateLocale classic(in);
    return static_cast<bool>(in >> mMinefieldId >> mWanderPoint) && IsFinitePoint(mWanderPoint);
}

bool ClearMinesOrder::WriteText(std::ostream& out)
{
    if (!MineWorkOrder::WriteText(out))
        return false;
    WriteWorkText(out);
    StateLocale classic(out);
    WriteStateLine(out, mMinefieldId);
    WriteStateLine(out, mWanderPoint);
    return true;
}

bool ClearMinesOrder::ReadBinary(std::istream& in)
{
    if (!MineWorkOrder::ReadBinary(in) || !ReadWorkBinary(in))
        return false;
    ReadStateUInt32(in, mMinefieldId);
    ReadVector2(in, mWanderPoint);
    // Stream failure is sticky, so one test covers both reads; a point that is not finite also
    // fails the load.
    return !in.fail() && IsFinitePoint(mWanderPoint);
}

bool ClearMinesOrder::WriteBinary(std::ostream& out)
{
    if (!MineWorkOrder::WriteBinary(out))
        return false;
    WriteWorkBinary(out);
    WriteStateUInt32(out, mMinefieldId);
    WriteVector2(out, mWanderPoint);
    return true;
}

bool ClearMinesOrder::FinishSiteWork()
{
    GameObject* minefield = FindObject(mMinefieldId);
    if (minefield == nullptr) {
        // Without its minefield the order is cancelled rather than finished, and false reports
        // that.
        Cancel();
        return false;
    }
    MessageArg none1;
    MessageArg none2;
    SendOrderMessage(minefield, kMsgClearMinefield, &none1, &none2);
    return true;
}

RandomGenerator* ClearMinesOrder::WanderRandom() const
{
    // This is the address of a global generator, so the result is never null and the caller must
    // not delete it.
    return &gStaticRandom;
}
