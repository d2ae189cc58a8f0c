/*
 * Runs mine laying and clearing as a state machine on top of the location move: the platoon drives
 * near the site, one vehicle goes on to it, wanders while a timer runs, and then heads back to its
 * station. Update dispatches on mWorkState, and SetWorkState logs and makes each change after a
 * read. The vehicle is kept by id and looked up afresh once the approach is over, so its loss
 * shows as a failed life check. The text and binary bodies hold the same five fields in the same
 * order.
 */
#include "orders/MineWorkOrder.h"

#include <cmath>

#include "core/Clock.h"
#include "core/MathStream.h"
#include "core/RandomGenerator.h"
#include "game/GameEvents.h"
#include "game/GameMessages.h"
#include "orders/OrderSupport.h"
#include "terrain/Terrain.h"
#include "units/Unit.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

// The direction is measured from mSite, but the offset is added to base. With the site at (0, 0)
// and the platoon at (300, 400) the length is 500 and the factor 0.4, giving base + (120, 160).
Vector2 MineWorkOrder::ApproachPoint(const Vector2& base) const
{
    if (mUnit == nullptr)
        return base;
    const Vector2 toPlatoon = Planar(mUnit->mPosition) - mSite;
    if (NearlySame(toPlatoon, Vector2(0.0f, 0.0f)))
        return base;
    return base + toPlatoon * (kApproachDistance / toPlatoon.Length());
}

bool MineWorkOrder::ReadWorkText(std::istream& in)
{
    StateLocale classic(in);
    // Read as a plain integer first, so that a number past kFinished is rejected before it becomes
    // a WorkState. A failed read leaves mWorkState as it was, though the other fields may already
    // be overwritten.
    uint32_t state = 0;
    in >> state >> mVehicleId >> mWanderPoint >> mSite >> mWorkEnd;
    if (in.fail() || state > kFinished || !IsFinitePoint(mWanderPoint) || !IsFinitePoint(mSite) ||
        !std::isfinite(mWorkEnd))
        return false;
    mWorkState = static_cast<WorkState>(state);
    return true;
}

bool MineWorkOrder::ReadWorkBinary(std::istream& in)
{
    uint32_t state = 0;
    ReadStateUInt32(in, state);
    ReadStateUInt32(in, mVehicleId);
    ReadVector2(in, mWanderPoint);
    ReadVector2(in, mSite);
    ReadFloatBinary(in, mWorkEnd);
    if (in.fail() || state > kFinished || !IsFinitePoint(mWanderPoint) || !IsFinitePoint(mSite) ||
        !std::isfinite(mWorkEnd))
        return false;
    mWorkState = static_cast<WorkState>(state);
    return true;
}

void MineWorkOrder::WriteWorkText(std::ostream& out) const
{
    StateLocale classic(out);
    WriteStateLine(out, static_cast<uint32_t>(mWorkState));
    WriteStateLine(out, mVehicleId);
    WriteStateLine(out, mWanderPoint);
    WriteStateLine(out, mSite);
    WriteStateFloatLine(out, mWorkEnd);
}

void MineWorkOrder::WriteWorkBinary(std::ostream& out) const
{
    WriteStateUInt32(out, mWorkState);
    WriteStateUInt32(out, mVehicleId);
    WriteVector2(out, mWanderPoint);
    WriteVector2(out, mSite);
    WriteFloatBinary(out, mWorkEnd);
}

// UpdateToSite calls this again when the chosen vehicle is lost, so each call picks a worker anew.
void MineWorkOrder::NextWaypoint()
{
    Actor* vehicle = PickWorker(kMsgOrderPlaceMines);
    if (vehicle == nullptr) {
        Cancel();
        return;
    }
    mVehicleId = vehicle->mId;
    SendStation(vehicle, mSite);
    SetWorkState(kToSite, "vehicle sent to the site");
}

void MineWorkOrder::Update(float dt)
{
    // Mines beyond the map are refused by the world: the order must not go
    // on to report them laid or cleared.
    if ((mWorkState == kApproach || mWorkState == kToSite || mWorkState == kWorking) && !IsWorkPlaceUsable(mSite)) {
        FailWork(mType == kOrderClearMines ? "ClearMinesOrder" : "PlaceMinesOrder",
                 "the mine site lies beyond the map");
        return;
    }
    // No vehicle has been chosen during the approach, so there is nothing to look up.
    Actor* vehicle = mWorkState == kApproach ? nullptr : FindVehicle(mVehicleId);
    switch (mWorkState) {
    case kApproach:
        MoveToLocationOrder::Update(dt);
        return;
    case kToSite:
        UpdateToSite(vehicle);
        return;
    case kWorking:
        UpdateWorking(vehicle);
        return;
    case kReturning:
        UpdateReturning(vehicle);
        return;
    case kFinished:
        return;
    }
}

void MineWorkOrder::UpdateToSite(Actor* vehicle)
{
    if (!IsAlive(vehicle)) {
        // Another able vehicle takes over, or the work is off.
        NextWaypoint();
        return;
    }
    if (DistanceSquared(Planar(vehicle->mPosition), mSite) >= kReach * kReach)
        return;
    mWorkEnd = WorldTime() + kWorkTime;
    SetWorkState(kWorking, "vehicle at the site");
}

void MineWorkOrder::UpdateWorking(Actor* vehicle)
{
    if (!IsAlive(vehicle)) {
        // The next tick finds no live vehicle in kToSite and picks another, whose arrival starts a
        // full new work time.
        SetWorkState(kToSite, "vehicle lost at work");
        return;
    }
    if (WorldTime() > mWorkEnd) {
        if (!FinishSiteWork())
            return;
        Terrain* terrain = WorldTerrain();
        UpdateVehicleTargets(terrain != nullptr && terrain->FindBridgeAt(vehicle->mPosition) != nullptr);
        // Taken after UpdateVehicleTargets has handed out stations, so the vehicle heads for its
        // current place in the platoon.
        mWanderPoint = StationOf(vehicle);
        SetWorkState(kReturning, "work time over");
        return;
    }
    if (DistanceSquared(Planar(vehicle->mPosition), mWanderPoint) < kReach * kReach) {
        RandomGenerator* random = WanderRandom();
        if (random != nullptr) {
            // Separate statements fix the order of the draws, x before y; as arguments of one call
            // C++ would leave that order open.
            const float x = random->Spread(0.0f, kWanderRange);
            const float y = random->Spread(0.0f, kWanderRange);
            mWanderPoint = Vector2(mSite.x + x, mSite.y + y);
        }
    }
    SendStation(vehicle, mWanderPoint);
}

void MineWorkOrder::UpdateReturning(Actor* vehicle)
{
    if (vehicle == nullptr)
        return;
    if (DistanceSquared(Planar(vehicle->mPosition), mWanderPoint) < kReach * kReach) {
        Complete();
        SetWorkState(kFinished, "vehicle back in the formation");
    } else if (CallsBack()) {
        SendStation(vehicle, mWanderPoint);
    }
}

void MineWorkOrder::SetWorkState(WorkState next, const char* why)
{
    const char* order = mType == kOrderClearMines ? "ClearMinesOrder" : "PlaceMinesOrder";
    // Logged before the assignment, while mWorkState still names the state being left.
    LogWorkStateChange(order, mUnitId, WorkStateName(mWorkState), WorkStateName(next), why);
    mWorkState = next;
}

const char* MineWorkOrder::WorkStateName(WorkState state)
{
    switch (state) {
    case kApproach: return "approach";
    case kToSite: return "to-site";
    case kWorking: return "working";
    case kReturning: return "returning";
    case kFinished: return "finished";
    }
    return "unknown";
}

void MineWorkOrder::Complete()
{
    // Runs for every force; the return below skips just the voice and the button update.
    FinishWork();
    Unit* unit = GetUnit();
    if (unit == nullptr || !IsLocalPlayerForce(unit->mForce))
        return;
    PlayOrderVoice(MaybeGeneralDoneVoice(std::string(VoicePrefix()) + DoneVoice()));
    TheGameEvents().ActionButtonsChanged();
}
