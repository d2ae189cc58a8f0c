/*
 * Carries a bridge-laying order from the click to the finished bridge. The constructor plans the
 * site and the platoon's route, and Update then runs a chain of work states: approach, to-start,
 * laying, returning, finished. The base class drives the approach, and NextWaypoint hands over to
 * the layer's own drive. The layer is kept by id and looked up again on each update after the
 * approach, so a lost vehicle shows up there. The four read and write methods share one field
 * order, placed after the base class body.
 */
#include "orders/DeployBridgeOrder.h"

#include <cmath>

#include "core/MathConstants.h"
#include "core/MathStream.h"
#include "core/RandomGenerator.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/OrderSupport.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/Terrain.h"
#include "units/Bridgelayer.h"
#include "units/Unit.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

const ContainmentInfo* LandContainment()
{
    Terrain* terrain = WorldTerrain();
    return terrain != nullptr ? terrain->mPathFinder.GetRecord(false) : nullptr;
}

// The callers here pass direction 1 to start laying and -1 to fold the arm back when the work is
// broken off.
void SendArm(Actor* layer, int direction, int laid)
{
    MessageArg a1(direction);
    MessageArg a2(laid);
    SendOrderMessage(layer, kMsgBridgeExtent, &a1, &a2);
}

} // namespace

// The cast gives null for a null pointer as well as for another kind of vehicle, so both count as
// an arm at rest.
bool IsBridgeArmMoving(const Actor* layer)
{
    const auto* bridgelayer = dynamic_cast<const Bridgelayer*>(layer);
    return bridgelayer != nullptr && bridgelayer->mBridgeAnimating;
}

bool IsHeadingClose(float heading, float wanted, float tolerance)
{
    const float difference = std::fabs(heading - wanted);
    return difference < tolerance || difference > 2.0f * kPi - tolerance;
}

// mValid is set on the last line only, so a missing unit, a refused site or a failed route leaves
// before the order is marked valid.
DeployBridgeOrder::DeployBridgeOrder(uint32_t unitId, const Vector2& clicked)
{
    mUnitId = unitId;
    mType = kOrderDeployBridge;
    LookUpUnit();
    if (mUnit == nullptr || !PlanBridgeSite(clicked))
        return;
    mRoute.assign(1, Vector3(mStartPoint.x, mStartPoint.y, 0.0f));
    mWaypoint = 0;
    if (!PlanRoute(mStartPoint))
        return;
    mHasFinalHeading = true;
    mWorkState = kApproach;
    mLayerId = 0xFFFFFFFFu;
    // The platoon stops short of the start, facing across the gap.
    Vector2& end = mPath.mPoints.mData[mPath.mPoints.mCount - 1];
    // Only the path's end is pulled back; mStartPoint stays put because the layer drives on to it
    // alone. With the platoon at (0, 0) and the end at (500, 0), the end moves 200 units back to
    // (300, 0). The check before the division covers a platoon already standing on the end.
    const Vector2 toPlatoon = Planar(mUnit->mPosition) - end;
    if (!NearlySame(toPlatoon, Vector2(0.0f, 0.0f)))
        end += toPlatoon * (kWaitShort / toPlatoon.Length());
    mFinalHeading = mBridgeHeading;
    mValid = true;
}

// Worked along x: the gap runs from 100 to 200, the platoon stands at 0 and the click is at 120.
// The bank is 100, u is (1, 0), the search runs from 101 to 351 and finds the far bank at 200.
// nearBank becomes 85 and farBank 215, so the bridge starts at 75, ends at 215 and has heading 0.
bool DeployBridgeOrder::PlanBridgeSite(const Vector2& clicked)
{
    const ContainmentInfo* land = LandContainment();
    Unit* unit = GetUnit();
    if (land == nullptr || unit == nullptr)
        return false;
    const Vector2 platoon = Planar(unit->mPosition);
    int32_t area = -1;
    const bool onLand = land->FindAreaContaining(clicked, area);
    Vector2 bank(0.0f, 0.0f);
    if (!land->FindNearestLegalPoint(clicked, area, bank, 0.0f))
        return false;
    Vector2 d(0.0f, 0.0f);
    // Both branches make d point from land into the gap. Only a click on land has a distance
    // limit; a click in the gap is bounded just by the search for the far bank below.
    if (onLand) {
        if (DistanceSquared(clicked, bank) > kBankReach * kBankReach)
            return false;
        d = bank - clicked; // from the land toward the gap
    } else {
        d = clicked - bank;
    }
    // A click right on the bank gives no direction to lay along, and its zero length could not be
    // divided by.
    if (NearlySame(d, Vector2(0.0f, 0.0f)))
        return false;
    const Vector2 u = d * (1.0f / d.Length());
    // The search starts one unit into the gap so that it does not begin on the bank just found.
    // That unit is why nearBank steps back 16 to end up 15 units onto the land.
    const Vector2 s = bank + u;
    const Vector2 t = s + u * kMaxGap;
    Vector2 crossing(0.0f, 0.0f);
    if (!land->FindFirstCrossing(s, t, area, crossing, 0.0f))
        return false;
    const Vector2 nearBank = s - u * 16.0f;
    const Vector2 farBank = crossing + u * 15.0f;
    // The bridge always starts on the bank nearer the platoon; at equal distances the else branch
    // applies and it starts from the far side.
    if (DistanceSquared(farBank, platoon) > DistanceSquared(nearBank, platoon)) {
        mBridgeStart = nearBank - u * 10.0f;
        mBridgeEnd = farBank;
        mBridgeHeading = std::atan2(u.y, u.x);
    } else {
        // The platoon stands beyond the gap: lay from the other side.
        mBridgeStart = farBank + u * 10.0f;
        mBridgeEnd = nearBank;
        mBridgeHeading = std::atan2(-u.y, -u.x);
    }
    mStartPoint = mBridgeStart;
    return true;
}

// The state is unsigned, so one upper bound is enough to make the later cast to WorkState yield a
// declared value. The layer id is not checked here.
bool DeployBridgeOrder::IsStoredWorkValid(uint32_t state) const
{
    return state <= kFinished && IsFinitePoint(mReturnPoint) && IsFinitePoint(mStartPoint) &&
           std::isfinite(mBridgeHeading) && IsFinitePoint(mBridgeStart) && IsFinitePoint(mBridgeEnd);
}

bool DeployBridgeOrder::ReadText(std::istream& in)
{
    if (!MoveToLocationOrder::ReadText(in))
        return false;
    StateLocale classic(in);
    uint32_t state = 0;
    in >> state >> mLayerId >> mReturnPoint >> mStartPoint >> mBridgeHeading >> mBridgeStart >> mBridgeEnd;
    // The state goes through a local number and reaches mWorkState only after the check; the other
    // fields have been overwritten by then, even when the read fails.
    if (in.fail() || !IsStoredWorkValid(state))
        return false;
    mWorkState = static_cast<WorkState>(state);
    return true;
}

bool DeployBridgeOrder::WriteText(std::ostream& out)
{
    if (!MoveToLocationOrder::WriteText(out))
        return false;
    StateLocale classic(out);
    WriteStateLine(out, static_cast<uint32_t>(mWorkState));
    WriteStateLine(out, mLayerId);
    WriteStateLine(out, mReturnPoint);
    WriteStateLine(out, mStartPoint);
    WriteStateFloatLine(out, mBridgeHeading);
    WriteStateLine(out, mBridgeStart);
    WriteStateLine(out, mBridgeEnd);
    return true;
}

bool DeployBridgeOrder::ReadBinary(std::istream& in)
{
    if (!MoveToLocationOrder::ReadBinary(in))
        return false;
    uint32_t state = 0;
    ReadStateUInt32(in, state);
    ReadStateUInt32(in, mLayerId);
    ReadVector2(in, mReturnPoint);
    ReadVector2(in, mStartPoint);
    ReadFloatBinary(in, mBridgeHeading);
    ReadVector2(in, mBridgeStart);
    ReadVector2(in, mBridgeEnd);
    // One test after all the reads is enough, because a stream's failure bits stay set once a read
    // has failed.
    if (in.fail() || !IsStoredWorkValid(state))
        return false;
    mWorkState = static_cast<WorkState>(state);
    return true;
}

bool DeployBridgeOrder::WriteBinary(std::ostream& out)
{
    if (!MoveToLocationOrder::WriteBinary(out))
        return false;
    WriteStateUInt32(out, mWorkState);
    WriteStateUInt32(out, mLayerId);
    WriteVector2(out, mReturnPoint);
    WriteVector2(out, mStartPoint);
    WriteFloatBinary(out, mBridgeHeading);
    WriteVector2(out, mBridgeStart);
    WriteVector2(out, mBridgeEnd);
    return true;
}

// The arm is folded only in kLaying, the state entered right after it was told to unfold. The work
// state itself is left as it was; clearing mValid is what ends the order.
void DeployBridgeOrder::Cancel()
{
    SendOrderFinished(mUnitId);
    if (mWorkState == kLaying)
        if (Actor* layer = FindVehicle(mLayerId))
            SendArm(layer, -1, 1);
    mValid = false;
}

void DeployBridgeOrder::Complete()
{
    FinishWork();
}

// Also called by UpdateToStart when the chosen layer is lost, so each call picks a worker afresh
// and replaces mLayerId. With no worker left the order is cancelled.
void DeployBridgeOrder::NextWaypoint()
{
    Actor* layer = PickWorker(kMsgOrderDeployBridge);
    if (layer == nullptr) {
        Cancel();
        return;
    }
    mLayerId = layer->mId;
    SendStation(layer, mStartPoint);
    SetWorkState(kToStart, "layer sent to the bridge start");
}

void DeployBridgeOrder::Update(float dt)
{
    // A bridge beyond the map is refused by the world: the order must not
    // go on to report it laid.
    if (mWorkState != kFinished && mWorkState != kReturning &&
        !(IsWorkPlaceUsable(mBridgeStart) && IsWorkPlaceUsable(mBridgeEnd) && IsWorkPlaceUsable(mStartPoint))) {
        if (mWorkState == kLaying)
            if (Actor* layer = FindVehicle(mLayerId))
                SendArm(layer, -1, 1);
        FailWork("DeployBridgeOrder", "the bridge site lies beyond the map");
        return;
    }
    // No layer has been picked during the approach, so there is nothing to look up.
    Actor* layer = mWorkState == kApproach ? nullptr : FindVehicle(mLayerId);
    switch (mWorkState) {
    case kApproach:
        MoveToLocationOrder::Update(dt);
        return;
    case kToStart:
        UpdateToStart(layer);
        return;
    case kLaying:
        UpdateLaying(layer);
        return;
    case kReturning:
        UpdateReturning(layer);
        return;
    case kFinished:
        return;
    }
}

// Runs each update until two conditions hold in turn: the layer is within 7.5 units of the start,
// then its heading is within 0.3 radians of the bridge's. The heading request is repeated on every
// update in between.
void DeployBridgeOrder::UpdateToStart(Actor* layer)
{
    if (!IsAlive(layer)) {
        // Another able layer takes over, or the work is off.
        NextWaypoint();
        return;
    }
    if (DistanceSquared(Planar(layer->mPosition), mStartPoint) >= kStartReach * kStartReach)
        return;
    MessageArg heading;
    heading.SetFloat(mBridgeHeading);
    MessageArg none;
    SendOrderMessage(layer, kMsgSetDesiredHeading, &heading, &none);
    if (!IsHeadingClose(layer->mHeading, mBridgeHeading, kHeadingTolerance))
        return;
    SendArm(layer, 1, 1);
    SetWorkState(kLaying, "layer at the start, facing across");
}

void DeployBridgeOrder::UpdateLaying(Actor* layer)
{
    if (!IsAlive(layer)) {
        // The lost layer's id is kept on purpose: the next update finds it not alive in
        // UpdateToStart, which calls NextWaypoint to choose another.
        SetWorkState(kToStart, "layer lost while laying");
        return;
    }
    // No site is sent while the arm still moves.
    if (IsBridgeArmMoving(layer))
        return;
    MessageArg start;
    start.SetVector2(mBridgeStart);
    MessageArg end;
    end.SetVector2(mBridgeEnd);
    SendOrderMessage(layer, kMsgLayBridgeAt, &start, &end);
    // Asked again every tick until the bridge is down.
    if (!layer->IsBridgeLaid())
        return;
    UpdateVehicleTargets(false);
    // The station is read after the vehicle targets are updated, and this point then stays fixed
    // for the whole drive back.
    mReturnPoint = StationOf(layer);
    SetWorkState(kReturning, "bridge laid");
}

void DeployBridgeOrder::UpdateReturning(Actor* layer)
{
    if (layer == nullptr || DistanceSquared(Planar(layer->mPosition), mReturnPoint) >= kReturnReach * kReturnReach)
        return;
    // Complete ends the order first; kFinished then makes any later update do nothing.
    Complete();
    SetWorkState(kFinished, "layer back in the formation");
    Unit* unit = GetUnit();
    if (unit != nullptr && IsLocalPlayerForce(unit->mForce))
        PlayDoneVoice();
}

// Logs before assigning, since the line needs both the old and the new state. Loading sets
// mWorkState directly and so logs no change.
void DeployBridgeOrder::SetWorkState(WorkState next, const char* why)
{
    LogWorkStateChange("DeployBridgeOrder", mUnitId, WorkStateName(mWorkState), WorkStateName(next), why);
    mWorkState = next;
}

const char* DeployBridgeOrder::WorkStateName(WorkState state)
{
    switch (state) {
    case kApproach: return "approach";
    case kToStart: return "to-start";
    case kLaying: return "laying";
    case kReturning: return "returning";
    case kFinished: return "finished";
    }
    return "unknown";
}

// A draw of 1 out of 1 to 3 swaps the bridge voice for one of two general ones, picked by a second
// draw. Without a random generator the first of the two is used.
void DeployBridgeOrder::PlayDoneVoice()
{
    std::string name = std::string(VoicePrefix()) + "bdd1.wav";
    if (OrderRandomInt(1, 3) == 1) {
        RandomGenerator* random = WorldRandom();
        const bool first = random == nullptr || random->RandomBool();
        name = std::string(VoicePrefix()) + (first ? "gd1.wav" : "gd2.wav");
    }
    PlayOrderVoice(name);
}
