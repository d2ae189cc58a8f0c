/*
 * Drives a platoon to a laid bridge and then steers one of its vehicles through taking the bridge
 * up. The constructor plans the route and sets mValid only after its last check has passed. From
 * then on Update branches on mWorkState: the base class drives the approach, NextWaypoint picks
 * the layer, and the private update steps lead through taking up, folding and the return. Layer
 * and bridge are kept as ids and looked up again when needed, so an object that has gone shows up
 * as null instead of a stale pointer. Cancel reads the same state to decide what has to be undone.
 */
#include "orders/RetrieveBridgeOrder.h"

#include <cmath>

#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/DeployBridgeOrder.h"
#include "orders/OrderSupport.h"
#include "units/Unit.h"
#include "world/Bridge.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

// False for a missing, inactive or destroyed bridge alike, so UpdateTakingUp stops waiting in each
// of these cases.
bool IsStanding(const Bridge* bridge)
{
    return bridge != nullptr && bridge->mIsActive && bridge->mDamageState != PhysicalObject::kDestroyed;
}

} // namespace

RetrieveBridgeOrder::RetrieveBridgeOrder(uint32_t unitId, const Vector2&, uint32_t bridgeId)
{
    mUnitId = unitId;
    mType = kOrderRetrieveBridge;
    mWaypoint = 0;
    // Must be set before FindBridge, which looks the bridge up by this id.
    mBridgeId = bridgeId;
    Bridge* bridge = FindBridge();
    // A standing laid bridge (the retrievable kind) that no platoon is
    // crossing; one already taken up is not there to take.
    if (bridge == nullptr || !bridge->mIsLaid || !bridge->mIsActive || bridge->mUserId != -1)
        return;
    // The first plan runs to the middle of the bridge, so that the path has to show which end the
    // platoon comes in by.
    const Vector2 centre = (bridge->mEndA + bridge->mEndB) * 0.5f;
    mRoute.assign(1, Vector3(centre.x, centre.y, 0.0f));
    LookUpUnit();
    if (mUnit == nullptr || !PlanRoute(centre))
        return;
    mHasFinalHeading = false;
    mWorkState = kApproach;
    mLayerId = 0xFFFFFFFFu;
    // The heading and the work point both come from the path to the centre, so they are read
    // before the second PlanRoute puts another path in its place.
    const float heading = ApproachHeading();
    if (!FindWorkPoint(*bridge))
        return;
    // Mirrors the centre through the work point to get a goal in front of the bridge. With the
    // centre at (50, 0) and the end at (30, 0) the goal is (10, 0), as far from the end as the
    // centre is, on the other side.
    if (PlanRoute(mWorkPoint * 2.0f - centre)) {
        mFinalHeading = heading;
        mValid = true;
    }
}

float RetrieveBridgeOrder::ApproachHeading() const
{
    const int32_t count = mPath.mPoints.mCount;
    const Vector2* p = mPath.mPoints.mData;
    // For the points (0, 0), (10, 0) and (10, 20) this takes the segment from the first to the
    // second and gives atan2(0, 10) = 0 radians; the closing segment to the goal is left out.
    if (count >= 3)
        return std::atan2(p[count - 2].y - p[count - 3].y, p[count - 2].x - p[count - 3].x);
    return LastSegmentHeading();
}

bool RetrieveBridgeOrder::FindWorkPoint(const Bridge& bridge)
{
    // Searched from the back, so when the path touches both ends the one nearer its finish is
    // taken.
    for (int32_t i = mPath.mPoints.mCount - 1; i >= 0; --i) {
        const Vector2& point = mPath.mPoints.mData[i];
        if (NearlySame(point, bridge.mEndA) || NearlySame(point, bridge.mEndB)) {
            mWorkPoint = point;
            return true;
        }
    }
    return false;
}

Bridge* RetrieveBridgeOrder::FindBridge() const
{
    ObjectManager* objects = WorldObjects();
    // The cast also gives null when the id belongs to some other kind of collidable object.
    return objects != nullptr ? dynamic_cast<Bridge*>(objects->FindCollidable(mBridgeId)) : nullptr;
}

bool RetrieveBridgeOrder::ReadText(std::istream& in)
{
    if (!MoveToLocationOrder::ReadText(in))
        return false;
    StateLocale classic(in);
    uint32_t state = 0;
    in >> state >> mLayerId >> mWorkPoint >> mBridgeId;
    // The range is checked before the cast below, so mWorkState cannot take a number that Update
    // has no case for.
    if (in.fail() || state > kFinished || !IsFinitePoint(mWorkPoint))
        return false;
    mWorkState = static_cast<WorkState>(state);
    return true;
}

bool RetrieveBridgeOrder::WriteText(std::ostream& out)
{
    if (!MoveToLocationOrder::WriteText(out))
        return false;
    StateLocale classic(out);
    // The order of these four values is the one ReadText expects; change both together, and the
    // binary pair likewise.
    WriteStateLine(out, static_cast<uint32_t>(mWorkState));
    WriteStateLine(out, mLayerId);
    WriteStateLine(out, mWorkPoint);
    WriteStateLine(out, mBridgeId);
    return true;
}

bool RetrieveBridgeOrder::ReadBinary(std::istream& in)
{
    if (!MoveToLocationOrder::ReadBinary(in))
        return false;
    uint32_t state = 0;
    ReadStateUInt32(in, state);
    ReadStateUInt32(in, mLayerId);
    ReadVector2(in, mWorkPoint);
    ReadStateUInt32(in, mBridgeId);
    if (in.fail() || state > kFinished || !IsFinitePoint(mWorkPoint))
        return false;
    mWorkState = static_cast<WorkState>(state);
    return true;
}

bool RetrieveBridgeOrder::WriteBinary(std::ostream& out)
{
    if (!MoveToLocationOrder::WriteBinary(out))
        return false;
    WriteStateUInt32(out, mWorkState);
    WriteStateUInt32(out, mLayerId);
    WriteVector2(out, mWorkPoint);
    WriteStateUInt32(out, mBridgeId);
    return true;
}

void RetrieveBridgeOrder::Cancel()
{
    SendOrderFinished(mUnitId);
    // What is undone depends on how far the work got: in kTakingUp only the bridge is restored, in
    // kArmFolding the layer's arm as well. In kToEnd the fold has not been ordered yet, so neither
    // block runs.
    if (mWorkState == kArmFolding)
        if (Actor* layer = FindVehicle(mLayerId)) {
            // The arm unfolds again and the bridge counts as laid.
            MessageArg unfold(1);
            MessageArg laid(0);
            SendOrderMessage(layer, kMsgBridgeExtent, &unfold, &laid);
        }
    if (mWorkState == kTakingUp || mWorkState == kArmFolding)
        if (Bridge* bridge = FindBridge()) {
            MessageArg on(1);
            MessageArg none;
            SendOrderMessage(bridge, kMsgSetActive, &on, &none);
            MessageArg length;
            // The full length is measured between the ends: (0, 0) and (0, 24) give 24. It
            // reverses the extent of 0 that UpdateToEnd sends to fold the bridge.
            length.SetFloat((bridge->mEndB - bridge->mEndA).Length());
            MessageArg restart(1);
            SendOrderMessage(bridge, kMsgBridgeExtent, &length, &restart);
        }
    mValid = false;
}

void RetrieveBridgeOrder::Complete()
{
    FinishWork();
}

// Also called by UpdateToEnd when the chosen layer is lost, so it must be able to run again: it
// overwrites mLayerId with the replacement. With no vehicle to pick, the order is cancelled.
void RetrieveBridgeOrder::NextWaypoint()
{
    Actor* layer = PickWorker(kMsgOrderRetrieveBridge);
    if (layer == nullptr) {
        Cancel();
        return;
    }
    mLayerId = layer->mId;
    SendStation(layer, mWorkPoint);
    SetWorkState(kToEnd, "layer sent to the bridge end");
}

void RetrieveBridgeOrder::Update(float dt)
{
    // The layer is chosen only when the approach ends, so there is nothing to look up before that.
    Actor* layer = mWorkState == kApproach ? nullptr : FindVehicle(mLayerId);
    switch (mWorkState) {
    case kApproach:
        MoveToLocationOrder::Update(dt);
        return;
    case kToEnd:
        UpdateToEnd(layer);
        return;
    case kTakingUp:
        UpdateTakingUp(layer);
        return;
    case kArmFolding:
        UpdateArmFolding(layer);
        return;
    case kReturning:
        // Squared distances are compared, which saves a square root: a reach of 8 means less than
        // 64. The work point is by now the layer's station, set in UpdateArmFolding.
        if (layer != nullptr && DistanceSquared(Planar(layer->mPosition), mWorkPoint) < kReturnReach * kReturnReach) {
            Complete();
            SetWorkState(kFinished, "layer back in the formation");
        }
        return;
    case kFinished:
        return;
    }
}

void RetrieveBridgeOrder::UpdateToEnd(Actor* layer)
{
    Bridge* bridge = FindBridge();
    // Tested before the layer, so that no replacement is picked for a bridge that is no longer
    // there to take.
    if (bridge == nullptr || bridge->mDamageState == PhysicalObject::kDestroyed) {
        Cancel();
        return;
    }
    if (!IsAlive(layer)) {
        NextWaypoint();
        return;
    }
    if (DistanceSquared(Planar(layer->mPosition), mWorkPoint) >= kEndReach * kEndReach)
        return;
    MessageArg heading;
    heading.SetFloat(mFinalHeading);
    MessageArg none;
    // Sent again each tick until the layer faces along the bridge within the tolerance; the fold
    // below is ordered once, because the state changes right after it.
    SendOrderMessage(layer, kMsgSetDesiredHeading, &heading, &none);
    if (!IsHeadingClose(layer->mHeading, mFinalHeading, kHeadingTolerance))
        return;
    MessageArg folded;
    folded.SetFloat(0.0f);
    MessageArg restart(1);
    SendOrderMessage(bridge, kMsgBridgeExtent, &folded, &restart);
    SetWorkState(kTakingUp, "layer on the end, facing along");
}

void RetrieveBridgeOrder::UpdateTakingUp(Actor* layer)
{
    if (!IsAlive(layer)) {
        // The state is still kTakingUp here, which makes Cancel switch the bridge on and extend it
        // again.
        Cancel();
        return;
    }
    const Bridge* bridge = FindBridge();
    if (IsStanding(bridge) && layer->IsBridgeLaid()) {
        // Asked every tick until the layer has it.
        MessageArg id(mBridgeId);
        MessageArg none;
        SendOrderMessage(layer, kMsgRetrieveBridgeAt, &id, &none);
        return;
    }
    SetWorkState(kArmFolding, "bridge taken up or gone");
}

void RetrieveBridgeOrder::UpdateArmFolding(Actor* layer)
{
    if (!IsAlive(layer)) {
        // The next tick runs UpdateToEnd, which cancels if the bridge is missing or destroyed and
        // otherwise looks for another layer.
        SetWorkState(kToEnd, "layer lost while folding");
        return;
    }
    if (IsBridgeArmMoving(layer))
        return;
    UpdateVehicleTargets(false);
    // From here on the work point no longer means the bridge end but the place the layer returns
    // to.
    mWorkPoint = StationOf(layer);
    SetWorkState(kReturning, "arm folded");
}

void RetrieveBridgeOrder::SetWorkState(WorkState next, const char* why)
{
    LogWorkStateChange("RetrieveBridgeOrder", mUnitId, WorkStateName(mWorkState), WorkStateName(next), why);
    mWorkState = next;
}

const char* RetrieveBridgeOrder::WorkStateName(WorkState state)
{
    switch (state) {
    case kApproach: return "approach";
    case kToEnd: return "to-end";
    case kTakingUp: return "taking-up";
    case kArmFolding: return "arm-folding";
    case kReturning: return "returning";
    case kFinished: return "finished";
    }
    return "unknown";
}
