// The vehicle controller's driving: a short path toward the station point,
// the drive vector toward the next point, and the bend around the first
// vehicle it would touch within 10 s.
#include <algorithm>
#include <cmath>

#include "core/Distance.h"
#include "core/DynamicArray.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/OrderSupport.h"
#include "orders/VehicleOrderController.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

// Avoidance: look-ahead (s), candidate reach (bounding radii), lateral
// clearance (sum of bounding radii), braking threshold (top speeds), the
// factor beside a vehicle going the same way, and the station-taken reach.
constexpr float kLookAhead = 10.0f;
// Scales the searching vehicle's own bounding radius: with a radius of 4 it looks at vehicles up
// to 24 away.
constexpr float kCandidateRadii = 6.0f;
// With two radii of 4 the vehicles are steered to pass 0.75 * 8 = 6 apart, centre to centre.
constexpr float kLateralClearance = 0.75f;
constexpr float kBrakingSpeed = 0.2f;
constexpr float kBesideBraking = 0.75f;
constexpr float kStationTaken = 0.6f;
// Per-component threshold for lengths and speeds; squared lengths are compared with its square.
constexpr float kTiny = 0.0001f;

// The ground distance, squared, from a point to a position.
float DistanceSquaredXY(const Vector2& a, const Vector3& b)
{
    return DistanceSquared(a, Vector2(b.x, b.y));
}

bool NearZeroXY(const Vector3& v)
{
    return std::fabs(v.x) <= kTiny && std::fabs(v.y) <= kTiny;
}

// The result is flat, with z set to 0, except that a vector of zero ground length comes back
// unchanged, z included, to avoid dividing by zero.
Vector3 NormalisedXY(const Vector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector3(v.x / length, v.y / length, 0.0f) : v;
}

// Squared distance between the closest points of segments p0-p1 and q0-q1,
// each parameter clamped to 0..1.
float SegmentDistanceSquared(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1)
{
    const Vector3 d1 = p1 - p0;
    const Vector3 d2 = q1 - q0;
    const Vector3 r = p0 - q0;
    const float a = d1.Dot(d1);
    const float e = d2.Dot(d2);
    const float f = d2.Dot(r);
    float s = 0.0f;
    float t = 0.0f;
    // a and e are squared lengths. A segment shrunk to a point must not be divided by, so its
    // parameter stays 0 and the other end is projected alone.
    if (a <= kTiny * kTiny && e <= kTiny * kTiny) {
        s = t = 0.0f;
    } else if (a <= kTiny * kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = d1.Dot(r);
        if (e <= kTiny * kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = d1.Dot(d2);
            const float denominator = a * e - b * b;
            // The denominator is 0 for parallel segments, where s = 0 serves as a start and t is
            // then fitted to it.
            s = denominator != 0.0f ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
            // Once t is clamped, s has to be found again for that end point. Take (0,0)-(4,0) and
            // (6,3)-(6,1): s is clamped to 1, t = 6/4 becomes 1, s = 24/16 stays 1, and the gap
            // (-2,-1) gives 5.
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const Vector3 gap = (p0 + d1 * s) - (q0 + d2 * t);
    return gap.Dot(gap);
}

// Helicopters and aeroplanes pass over ground vehicles and the other way.
bool IgnoresEachOther(const Actor& a, const Actor& b)
{
    constexpr uint32_t kAir = kFlagRotaryWing | kFlagFixedWing;
    constexpr uint32_t kGround = kFlagTracked | kFlagWheeled;
    // Two aircraft, or two ground vehicles, still avoid each other, and so does a vehicle with
    // none of these flags.
    return ((a.mFlags & kAir) != 0 && (b.mFlags & kGround) != 0) ||
           ((a.mFlags & kGround) != 0 && (b.mFlags & kAir) != 0);
}

} // namespace

// Sets drive on every path; false means there is no vehicle or it has arrived, with drive zero.
bool VehicleOrderController::ComputeSteering(const Vector2& point, Vector2& drive) const
{
    if (mVehicle == nullptr) {
        drive = Vector2(0.0f, 0.0f);
        return false;
    }
    const Vector2 d(point.x - mVehicle->mPosition.x, point.y - mVehicle->mPosition.y);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length <= kStationArrival) {
        drive = Vector2(0.0f, 0.0f);
        return false;
    }
    const float v = TopSpeed();
    // From one second of top speed outward the drive has full length; nearer, it is half the
    // remaining distance. At top speed 10, a point 30 away gives 10 and one 8 away gives 4.
    drive = length >= v ? d * (v / length) : d * 0.5f;
    return true;
}

// Index 0 means that no path point is being followed, so each such step plans again. A higher
// index holds a planned point until the vehicle reaches it.
void VehicleOrderController::StepToStation()
{
    if (mVehicle == nullptr)
        return;
    Vector2 steer = mStationPoint;
    const int32_t count = mStationPath.mPoints.mCount;
    // Also catches an empty path, so the read of mData below stays in range.
    if (mPathIndex < 0 || mPathIndex >= count)
        mPathIndex = 0; // a stored index past its path
    if (mPathIndex > 0) {
        steer = mStationPath.mPoints.mData[mPathIndex];
        if (DistanceSquaredXY(steer, mVehicle->mPosition) < kPathPointArrivalSquared) {
            ++mPathIndex;
            // Two path points at most, then a fresh plan.
            if (mPathIndex > 2 || mPathIndex >= count - 1)
                mPathIndex = 0;
        }
    }
    // Also taken in the same step that finished the path above. Planning replaces steer and the
    // index when it finds a point worth driving to.
    if (mPathIndex == 0) {
        steer = mStationPoint;
        PlanStationPath(steer);
    }
    Vector2 drive;
    // The result is not needed: a zero drive passes through avoidance unchanged and is still sent,
    // which tells the vehicle its goal is zero.
    ComputeSteering(steer, drive);
    AvoidCollisions(drive);
    MessageArg a1;
    MessageArg a2;
    a1.SetFloat(drive.x);
    a2.SetFloat(drive.y);
    SendToVehicle(kMsgSetDriveGoal, &a1, &a2);
}

// Needs a vehicle, which the caller has checked. Each early return leaves steer at the station and
// the index at 0.
void VehicleOrderController::PlanStationPath(Vector2& steer)
{
    const Vector2 here(mVehicle->mPosition.x, mVehicle->mPosition.y);
    Terrain* terrain = WorldTerrain();
    if (terrain == nullptr || !NeedsPath(mStationPoint, here, mVehicle))
        return;
    const bool air = (mVehicle->mFlags & (kFlagRotaryWing | kFlagFixedWing)) != 0;
    mStationPath.Clear();
    terrain->FindPath(here, mStationPoint, mStationPath, air, mVehicle->mForce);
    const int32_t count = mStationPath.mPoints.mCount;
    if (count < 2)
        return;
    const Vector2* points = mStationPath.mPoints.mData;
    int32_t index = 1;
    // Skips points already reached and points in line with their neighbours, since they add no
    // turn. The bounds keep index - 1 and index + 1 inside the path.
    while (index < count - 1) {
        const bool near = DistanceSquaredXY(points[index], mVehicle->mPosition) < kPathPointArrivalSquared;
        const bool straight = (points[index - 1] - points[index]).CrossSign(points[index + 1] - points[index]) == 0;
        if (!near && !straight)
            break;
        ++index;
    }
    // The loop stops early just at points that are not near, so this can hold only for the last
    // point; the station itself is then the goal.
    if (DistanceSquaredXY(points[index], mVehicle->mPosition) < kPathPointArrivalSquared)
        return;
    mPathIndex = index;
    steer = points[index];
}

// Returns true when it found a vehicle to avoid, having changed drive in place. Of the vehicles
// whose hulls would touch, it keeps the one with the earliest closest approach.
bool VehicleOrderController::AvoidCollisions(Vector2& drive) const
{
    if ((std::fabs(drive.x) <= kTiny && std::fabs(drive.y) <= kTiny) || mVehicle == nullptr)
        return false;
    const Actor& self = *mVehicle;
    const Vector3 P = self.mPosition;
    const Vector3 U = self.mOrientation.Rotate(self.mVelocity);
    const float r = self.mBoundingRadius;
    // The expected velocity is midway between the present one and the wanted drive: (10,0) and
    // (0,10) give (5,5).
    const Vector3 A((U.x + drive.x) / 2.0f, (U.y + drive.y) / 2.0f, U.z);
    const Vector3 E0 = self.mOrientation.Rotate(self.mHullRear);
    const Vector3 E1 = self.mOrientation.Rotate(self.mHullFront);

    ObjectManager* objects = WorldObjects();
    if (objects == nullptr)
        return false;
    DynamicArray<Actor*> candidates;
    objects->GetVehiclesInRadius(candidates, P, kCandidateRadii * r);
    const Actor* kept = nullptr;
    float T = kLookAhead;
    for (int32_t i = 0; i < candidates.mCount; ++i) {
        const Actor* other = candidates.mData[i];
        if (other == nullptr || !other->mActive || other == &self || IgnoresEachOther(self, *other))
            continue;
        const Vector3 UH = other->mOrientation.Rotate(other->mVelocity);
        const Vector3 W = UH - A;
        const float w2 = W.Dot(W);
        // With equal velocities the distance stays constant, and w2 would be a zero divisor.
        if (W.x == 0.0f && W.y == 0.0f && W.z == 0.0f)
            continue;
        const bool tiny = std::fabs(W.x) <= kTiny && std::fabs(W.y) <= kTiny && std::fabs(W.z) <= kTiny;
        // Time of closest approach. At speed 10 toward a standing vehicle 50 ahead, 500 / 100
        // gives 5 s; a negative time means they are already drawing apart.
        const float t = tiny ? 0.0f : (P - other->mPosition).Dot(W) / w2;
        if (!(t >= 0.0f && t < T))
            continue;
        const Vector3 Pt = P + A * t;
        const Vector3 PHt = other->mPosition + UH * t;
        const float reach = r + other->mBoundingRadius;
        const Vector3 gap = Pt - PHt;
        // The bounding spheres are a cheap test before the hulls, which are compared as
        // rear-to-front segments with a radius.
        if (!(gap.Dot(gap) < reach * reach))
            continue;
        const Vector3 F0 = other->mOrientation.Rotate(other->mHullRear);
        const Vector3 F1 = other->mOrientation.Rotate(other->mHullFront);
        const float c = self.mHullRadius + other->mHullRadius;
        if (SegmentDistanceSquared(Pt + E0, Pt + E1, PHt + F0, PHt + F1) <= c * c) {
            kept = other;
            T = t;
        }
    }
    if (kept == nullptr)
        return false;

    const Actor& H = *kept;
    const float rH = H.mBoundingRadius;
    const float R = r + rH;
    // Another platoon's vehicle stands on the station point.
    if (H.mOwnerUnitId != self.mOwnerUnitId && DistanceSquaredXY(mStationPoint, H.mPosition) < rH * rH &&
        DistanceSquaredXY(mStationPoint, P) < (kStationTaken * R) * (kStationTaken * R)) {
        // Stops short once within 0.6 of the summed radii, as pushing on would only press against
        // the occupant.
        drive = Vector2(0.0f, 0.0f);
        return true;
    }
    const Vector3 UH = H.mOrientation.Rotate(H.mVelocity);
    const Vector3 PHT = H.mPosition + UH * T;

    Vector3 n(A.y, -A.x, 0.0f);
    n = NearZeroXY(n) ? self.mOrientation.Rotate(Vector3(0.0f, 1.0f, 0.0f)) : NormalisedXY(n);
    // n is square to A on the ground, so driving on along A leaves this sideways offset unchanged.
    const float q = (P - PHT).Dot(n);
    // Pushes toward the side already taken. With a clearance of 6, q = 2 gives 4, q = -2 gives -4
    // and q = 7 gives 0.
    float s = q >= 0.0f ? std::max(0.0f, kLateralClearance * R - q) : std::min(0.0f, -kLateralClearance * R - q);
    const Vector3 L = n * s;

    Vector3 f(A.x, A.y, 0.0f);
    if (!NearZeroXY(f))
        f = NormalisedXY(f);
    const float a = std::sqrt(A.Dot(A));
    const float e = (PHT - P).Dot(f);
    Vector3 B(0.0f, 0.0f, 0.0f);
    // Brakes when the other will be less than one second of travel ahead: at speed 10 with e = 4,
    // the drive loses 6 along f.
    if (a >= kBrakingSpeed * TopSpeed() && e < a)
        B = f * (e - a);
    // Of two vehicles abreast on one heading, just one is on the positive side of n, so they brake
    // unequally.
    if ((P - H.mPosition).Dot(n) > 0.0f && std::fabs((H.mPosition - P).Dot(f)) < r && UH.Dot(A) > 0.0f)
        B = B * kBesideBraking;

    // Fades the sideways push in as contact nears: 0 at 10 s, 0.6 at 7 s and full from 5 s.
    // Braking is not weighted.
    const float weight = std::min(1.0f, (kLookAhead - T) * 0.2f);
    drive.x += weight * L.x + B.x;
    drive.y += weight * L.y + B.y;
    return true;
}
