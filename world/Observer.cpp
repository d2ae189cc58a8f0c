#include "world/Observer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "common/renderer/Camera.h"
#include "common/renderer/Color.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Sprite2D.h"
#include "core/Angles.h"
#include "core/FastSqrt.h"
#include "core/LogStream.h"
#include "core/MathConstants.h"
#include "core/StoredPlace.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "terrain/Polygon.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainSurface.h"
#include "units/Actor.h"
#include "units/Snow.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/Structure.h"
#include "world/WorldAccess.h"
#include "world/WorldSettings.h"

float Observer::sTurnSpeed = 0.0f;

namespace {

// Below this a horizontal thrust direction is left unnormalised.
constexpr float kSmallDirection = 0.0001f;
// The battle view mode of the strategic map.
constexpr int32_t kStrategicMapView = 1;
// The "Neon" route runs this far above the ground.
constexpr float kRouteLift = 25.0f;

// The follow camera's places to try when the offset's place does not show
// the platoon: the offset turned round it, then nearer.
constexpr float kFollowTurns[] = {0.0f,   0.5236f,  -0.5236f, 1.0472f, -1.0472f, 1.5708f,  -1.5708f,
                                  2.0944f, -2.0944f, 2.618f,   -2.618f, 3.1416f};
constexpr float kFollowScales[] = {1.0f, 0.6f, 0.35f};
constexpr int kClearView = 7;
// The eye keeps this far from a structure's walls.
constexpr float kEyeMargin = 4.0f;
// The lead vehicle counts as in view within this share of the view's
// half height from its middle.
constexpr float kInViewShare = 0.85f;
// Ground hit this close to the target's end of the line does not block it.
constexpr float kLineSlack = 0.02f;
// The follow camera's line to the platoon keeps this far above the drawn
// ground, but for its last stretch across (the platoon's own ground).
constexpr float kSightClearance = 1.0f;
constexpr float kSightSlack = 8.0f;
constexpr float kLongestSight = 64.0f * 1024.0f;
// How fast the follow camera rises to see over the ground, and sinks back,
// units per second.
constexpr float kLiftRise = 150.0f;
constexpr float kLiftSink = 50.0f;
// Off its place by this much (held back by the limits, lifted), the follow
// camera turns its view all the way needed to keep the platoon within this
// share of the view's middle; less by less.
constexpr float kAimBlend = 20.0f;
constexpr float kAimShare = 0.5f;
// The follow camera looks no steeper than this, up or down.
constexpr float kSteepestView = 1.3f;

const Vector3 kXAxis(1.0f, 0.0f, 0.0f);
const Vector3 kUp(0.0f, 0.0f, 1.0f);

float Elevation(const Vector3& f)
{
    return std::atan2(f.z, std::sqrt(f.x * f.x + f.y * f.y));
}

Vector3 ScaledToUnit(const Vector3& v)
{
    return FastInvSqrt(v.Dot(v)) * v;
}

// Turned into world axes, flattened, normalised and scaled to the
// magnitude: forward and sideways motion stays horizontal at any pitch.
Vector3 HorizontalThrust(const Quat& orientation, const Vector3& body, float magnitude)
{
    Vector3 d = orientation.Rotate(body);
    d.z = 0.0f;
    if (std::fabs(d.x) > kSmallDirection || std::fabs(d.y) > kSmallDirection)
        d = FastInvSqrt(d.x * d.x + d.y * d.y) * d;
    return std::fabs(magnitude) * d;
}

Quat Conjugate(const Quat& q)
{
    return Quat(-q.x, -q.y, -q.z, q.w);
}

const Camera* MainCamera()
{
    return gGameApp != nullptr ? gGameApp->mMainCamera : nullptr;
}

} // namespace

Observer::Observer()
    : mFollowOffset(-75.0f, 0.0f, 30.0f), mOrbitRate(0.0f), mReservedVector(0.0f, 0.0f, 0.0f),
      mFollowLift(0.0f), mMapMin(0.0f, 0.0f), mMapMax(0.0f, 0.0f), mMinHeight(5.0f), mMaxHeight(200.0f),
      mMaxPitch(kPitchLimit), mMinPitch(-kPitchLimit), mFollowPitch(std::atan(30.0f / -75.0f)),
      mThrust(0.0f, 0.0f, 0.0f), mRates(0.0f, 0.0f, 0.0f), mGlideDone(1), mGlideTimeLeft(0.0f), mFollowing(false),
      mFollowUnitId(0), mFollowDelay(2.0f), mFollowTimer(0.0f), mSelectionSprite(nullptr), mTargetSprite(nullptr),
      mZoomed(false), mForward(kXAxis)
{
    mSpareFloat = 102.5f;
    mGroundClamp = false;
    mAlignToGround = false;
    mAtRest = false;
    mMass = 1.0f;
    mMaxVelocity = Vector3(500.0f, 500.0f, 500.0f);
    mMaxAcceleration = 100.0f;
    mMaxAngularVelocity = Vector3(0.0f, kPitchRate, kTurnRate);
    mVelocity = Vector3(0.0f, 0.0f, 0.0f);
    mAcceleration = Vector3(0.0f, 0.0f, 0.0f);
    mAngularVelocity = Vector3(0.0f, 0.0f, 0.0f);
    mAngularMomentum = Vector3(0.0f, 0.0f, 0.0f);
    mTorque = Vector3(0.0f, 0.0f, 0.0f);
    mMotionFlags = kMotionRespond | kMotionCollider | kMotionGroundCheck;
    for (int32_t& armour : mArmour)
        armour = -1;
    mMaxHitPoints = -1;
    mHitPoints = -1;
    ChooseSupportFace();
    mFlags |= kFlagObserver;
    mForward = mOrientation.Rotate(kXAxis);
}

Observer::~Observer()
{
    delete mSelectionSprite;
    delete mTargetSprite;
}

// ---- settings ----

void Observer::SetMinPitch(float degrees)
{
    mMinPitch = degrees * kPi / 180.0f;
}

void Observer::SetMaxPitch(float degrees)
{
    mMaxPitch = degrees * kPi / 180.0f;
}

void Observer::SetFollowDistance(float length)
{
    const float squared = mFollowOffset.Dot(mFollowOffset);
    if (squared > 0.0f)
        mFollowOffset = (length / FastSqrt(squared)) * mFollowOffset;
}

void Observer::SetFollowHorizontalDistance(float length)
{
    const float squared = mFollowOffset.x * mFollowOffset.x + mFollowOffset.y * mFollowOffset.y;
    if (squared <= 0.0f)
        return;
    const float scale = length / FastSqrt(squared);
    mFollowOffset.x *= scale;
    mFollowOffset.y *= scale;
}

void Observer::SetZoomed(bool zoomed)
{
    gRenderer.SetFieldOfView((zoomed ? kZoomedFieldOfView : kFieldOfView) * kPi * (1.0f / 180.0f));
    gRenderer.SetFarClip(kFarClip);
    gRenderer.SetNearClip(kNearClip);
    mZoomed = zoomed;
}

// ---- motion controls ----

void Observer::MoveForward()
{
    EndGlide();
    mThrust.x = kThrust;
}

void Observer::MoveBackward()
{
    EndGlide();
    mThrust.x = -kThrust;
}

void Observer::MoveLeft()
{
    EndGlide();
    mThrust.y = kThrust;
}

void Observer::MoveRight()
{
    EndGlide();
    mThrust.y = -kThrust;
}

void Observer::MoveUp()
{
    EndGlide();
    if (!mFollowing)
        mThrust.z = kThrust;
}

void Observer::MoveDown()
{
    EndGlide();
    if (!mFollowing)
        mThrust.z = -kThrust;
}

void Observer::TurnLeft()
{
    if (mFollowing) {
        mOrbitRate = mZoomed ? kTurnRate / 2.0f : kTurnRate;
        return;
    }
    EndGlide();
    mRates.z = kTurnRate;
}

void Observer::TurnRight()
{
    if (mFollowing) {
        mOrbitRate = mZoomed ? -kTurnRate / 2.0f : -kTurnRate;
        return;
    }
    EndGlide();
    mRates.z = -kTurnRate;
}

void Observer::PitchDown()
{
    EndGlide();
    mRates.y = mZoomed ? -kPitchRate / 2.0f : -kPitchRate;
}

void Observer::PitchUp()
{
    EndGlide();
    mRates.y = mZoomed ? kPitchRate / 2.0f : kPitchRate;
}

void Observer::StopForward()
{
    mThrust.x = 0.0f;
}

void Observer::StopSideways()
{
    Vector3 world = mOrientation.Rotate(mVelocity);
    world.z = 0.0f;
    const Vector3 body = mWorldToBody.Rotate(world);
    mVelocity.y -= body.y;
    mVelocity.z -= body.z;
    mThrust.y = 0.0f;
}

void Observer::StopVertical()
{
    mVelocity.z = 0.0f;
    mThrust.z = 0.0f;
}

void Observer::StopTurning()
{
    sTurnSpeed = 0.0f;
    mRates.z = 0.0f;
    mOrbitRate = 0.0f;
}

void Observer::StopPitching()
{
    mAngularVelocity.y = 0.0f;
    mRates.y = 0.0f;
    mAngularMomentum.y = 0.0f;
}

void Observer::StopMoving()
{
    StopForward();
    StopSideways();
    StopVertical();
    StopTurning();
    StopPitching();
}

void Observer::StopFollowing()
{
    if (!mFollowing)
        return;
    mFollowing = false;
    mGlideDone = 1;
    mThrust = Vector3(0.0f, 0.0f, 0.0f);
    mRates = Vector3(0.0f, 0.0f, 0.0f);
    mVelocity = Vector3(0.0f, 0.0f, 0.0f);
    mAngularVelocity = Vector3(0.0f, 0.0f, 0.0f);
    mAngularMomentum = Vector3(0.0f, 0.0f, 0.0f);
    mOrbitRate = 0.0f;
    mFollowLift = 0.0f;
    sTurnSpeed = 0.0f;
    // Free flight keeps the clearance it finds: the height the follow put
    // the camera at, not the one of an earlier flight.
    mSpareFloat = mPosition.z - GroundOrWater(mPosition);
    ClampPitch(mOrientation);
    mWorldToBody = Conjugate(mOrientation);
    mForward = mOrientation.Rotate(kXAxis);
}

void Observer::EndGlide()
{
    if (mGlideDone != 0)
        return;
    mThrust = Vector3(0.0f, 0.0f, 0.0f);
    mRates = Vector3(0.0f, 0.0f, 0.0f);
    mVelocity = Vector3(0.0f, 0.0f, 0.0f);
    mAngularVelocity = Vector3(0.0f, 0.0f, 0.0f);
    mGlideDone = 1;
}

// ---- the tick ----

void Observer::Update(float dt)
{
    if (mFollowing)
        UpdateFollowing(dt);
    else
        UpdateFreeFlight(dt);
    mForward = mOrientation.Rotate(kXAxis);
}

void Observer::UpdateFollowing(float dt)
{
    if (mFollowOffset.z < mMinHeight)
        mFollowOffset.z = mMinHeight;
    else if (mFollowOffset.z > mMaxHeight)
        mFollowOffset.z = mMaxHeight;

    ObjectManager* objects = WorldObjects();
    const Unit* unit = objects != nullptr ? objects->FindUnit(mFollowUnitId) : nullptr;
    if (unit == nullptr)
        return;

    const int live = unit->CountLiveVehicles();
    bool air = false;
    for (const Actor* vehicle : unit->mVehicles)
        air = air || (vehicle != nullptr && (vehicle->mFlags & kFlagRotaryWing) != 0);

    if (live > 0) {
        mFollowPitch += dt * mRates.y;
        if (mFollowPitch > mMaxPitch)
            mFollowPitch = mMaxPitch;
        else if (mFollowPitch < mMinPitch)
            mFollowPitch = mMinPitch;
    }

    Quat orbit;
    orbit.SetAxisAngle(kUp, live > 0 ? dt * mOrbitRate : 0.0f);
    const Vector3 horizontal = orbit.Rotate(Vector3(mFollowOffset.x, mFollowOffset.y, 0.0f));
    mFollowOffset.x = horizontal.x;
    mFollowOffset.y = horizontal.y;

    Vector3 reference;
    unit->GetReferencePosition(reference);
    const Terrain* terrain = WorldTerrain();
    const float ground = terrain != nullptr ? terrain->GetHeight(reference) : reference.z;
    if (reference.z < ground)
        reference.z = ground;

    Vector3 position = reference;
    const Vector3 target = SightPoint(*unit, reference);
    float heldBack = 0.0f;
    if (mZoomed) {
        if (air) {
            position.z += mFollowOffset.z;
        } else {
            for (const Actor* vehicle : unit->mVehicles) {
                if (vehicle != nullptr && vehicle->mDamageState != kDestroyed) {
                    position.z = ground + 0.4f * (vehicle->mBoxMax.z - vehicle->mBoxMin.z) + 0.5f;
                    break;
                }
            }
        }
    } else {
        const float k = air ? 2.0f : live > 0 ? 1.0f : 3.0f;
        position = FollowPosition(reference, target, k, heldBack);
    }
    ClampToLimits(position);
    // Riding on the vehicle, the camera has nothing to look over.
    if (mZoomed)
        mFollowLift = 0.0f;
    else
        LiftIntoSight(position, target, dt);
    mPosition = position;

    // Off its place (held back by the limits, lifted) the camera may lose
    // the platoon out of its view: it turns as far as keeps it in.
    float heading = std::atan2(mFollowOffset.y, mFollowOffset.x) + kPi;
    float elevation = mFollowPitch;
    if (!mZoomed)
        AimAt(position, target, std::fmin(1.0f, (heldBack + mFollowLift) / kAimBlend), heading, elevation);
    Quat orientation;
    orientation.FromEulerAngles(Vector3(heading, -elevation, 0.0f));
    MessageArg turn;
    turn.SetQuat(orientation);
    MessageArg none;
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->SendToObject(this, kMsgSetOrientation, &turn, &none);
    else
        HandleMessage(kMsgSetOrientation, &turn, &none);
}

Vector3 Observer::SightPoint(const Unit& unit, const Vector3& reference)
{
    Vector3 target = reference;
    for (const Actor* vehicle : unit.mVehicles) {
        if (vehicle != nullptr && vehicle->mDamageState != kDestroyed) {
            target.z += 0.5f * (vehicle->mBoxMax.z - vehicle->mBoxMin.z);
            break;
        }
    }
    return target;
}

// The offset's place, unless from there the platoon cannot be seen: the
// eye in a structure, a wall, a hill or a house between it and the lead
// vehicle, or the lead vehicle out of the view's height. Then the first of
// the offset turned round the platoon, nearer or not, from which it can be
// seen; the turn is kept, so the camera stays there. With none the place
// that fails the fewest tests.
Vector3 Observer::FollowPosition(const Vector3& reference, const Vector3& target, float k, float& heldBack)
{
    const Vector3 offset = k * mFollowOffset;
    Vector3 best = reference + offset;
    int bestScore = -1;
    float bestTurn = 0.0f;
    heldBack = 0.0f;
    for (float scale : kFollowScales) {
        for (float turn : kFollowTurns) {
            Quat q;
            q.SetAxisAngle(kUp, turn);
            const Vector3 turned = q.Rotate(offset);
            const Vector3 place = reference + scale * turned;
            Vector3 eye = place;
            ClampToLimits(eye);
            const int score = RateFollowView(eye, target, std::atan2(-turned.y, -turned.x));
            if (score > bestScore) {
                best = eye;
                bestScore = score;
                bestTurn = turn;
                heldBack = std::hypot(eye.x - place.x, eye.y - place.y);
            }
            if (score == kClearView)
                break;
        }
        if (bestScore == kClearView)
            break;
    }
    if (bestTurn != 0.0f) {
        Quat q;
        q.SetAxisAngle(kUp, bestTurn);
        const Vector3 turned = q.Rotate(Vector3(mFollowOffset.x, mFollowOffset.y, 0.0f));
        mFollowOffset.x = turned.x;
        mFollowOffset.y = turned.y;
    }
    return best;
}

// 4 for an eye outside every structure, 2 for the target inside the view
// (looking along the heading), 1 for a clear line to it: kClearView when
// all hold.
int Observer::RateFollowView(const Vector3& eye, const Vector3& target, float heading) const
{
    int score = 0;
    bool lineClear = true;
    bool outside = true;
    if (const ObjectManager* objects = WorldObjects()) {
        for (const PhysicalObject* object : objects->mStaticColliders) {
            if ((object->mFlags & kFlagStructure) == 0 || !object->mActive)
                continue;
            const auto* structure = static_cast<const Structure*>(object);
            outside = outside && !StructureHolds(*structure, eye, kEyeMargin);
            lineClear = lineClear && !StructureCrosses(*structure, eye, target);
        }
    }
    if (outside)
        score += 4;

    // The map's limits may hold the eye back past the platoon, out of the
    // view's width.
    const Vector3 d = target - eye;
    const float across = std::sqrt(d.x * d.x + d.y * d.y);
    const float elevation = std::atan2(d.z, across);
    const float aside = WrapTurn(std::atan2(d.y, d.x) - heading);
    if (std::fabs(elevation - mFollowPitch) <= kInViewShare * HalfViewHeight() &&
        std::fabs(aside) <= kInViewShare * HalfViewWidth())
        score += 2;

    if (lineClear) {
        if (Terrain* terrain = WorldTerrain()) {
            Vector3 hit;
            if (terrain->IntersectSegment(eye, target, hit)) {
                const Vector3 toHit = hit - eye;
                lineClear = toHit.Dot(toHit) >= (1.0f - kLineSlack) * (1.0f - kLineSlack) * d.Dot(d);
            }
        }
    }
    if (lineClear)
        score += 1;
    return score;
}

// Half the view's vertical angle: the field of view is the horizontal one.
float Observer::HalfViewHeight()
{
    float fov = gRenderer.mFieldOfView;
    const float aspect = gRenderer.mAspectRatio > 0.0f ? gRenderer.mAspectRatio : 1.0f;
    if (!(fov > 0.0f && fov < kPi))
        fov = kFieldOfView * kPi / 180.0f;
    return std::atan(std::tan(0.5f * fov) / aspect);
}

// Half the view's horizontal angle.
float Observer::HalfViewWidth()
{
    const float fov = gRenderer.mFieldOfView;
    return 0.5f * (fov > 0.0f && fov < kPi ? fov : kFieldOfView * kPi / 180.0f);
}

// The lift follows the one the line needs at a bounded speed, so the view
// never jumps: quickly up, so the ground hides the platoon for as short a
// time as may be, and slowly down. It stays within the greatest height above
// the ground, where a view that is still blocked is the best there is.
void Observer::LiftIntoSight(Vector3& position, const Vector3& target, float dt)
{
    const Terrain* terrain = WorldTerrain();
    // A loaded state's lift is only trusted within the band of heights.
    if (!(mFollowLift >= 0.0f && mFollowLift <= mMaxHeight))
        mFollowLift = 0.0f;
    float wanted = terrain != nullptr ? SightLift(*terrain, position, target) : 0.0f;
    if (wanted <= 0.0f && mFollowLift == 0.0f)
        return;
    const float room = std::fmax(0.0f, GroundOrWater(position) + mMaxHeight - position.z);
    wanted = std::fmin(wanted, room);
    const float step = std::fmax(dt, 0.0f);
    if (wanted > mFollowLift)
        mFollowLift = std::fmin(wanted, mFollowLift + kLiftRise * step);
    else
        mFollowLift = std::fmax(wanted, mFollowLift - kLiftSink * step);
    mFollowLift = std::fmin(mFollowLift, room);
    position.z += mFollowLift;
}

// Aside and up or down the view's angles stand in for its sides: the
// target is kept within kAimShare of each, well inside the picture.
void Observer::AimAt(const Vector3& eye, const Vector3& target, float share, float& heading, float& elevation)
{
    const Vector3 d = target - eye;
    const float across = std::sqrt(d.x * d.x + d.y * d.y);
    if (!(share > 0.0f) || !(across > kSmallDirection))
        return;
    const float halfWidth = kAimShare * HalfViewWidth();
    const float aside = WrapTurn(std::atan2(d.y, d.x) - heading);
    if (std::fabs(aside) > halfWidth)
        heading += share * (aside - std::copysign(halfWidth, aside));
    const float halfHeight = kAimShare * HalfViewHeight();
    const float below = std::atan2(d.z, across) - elevation;
    if (std::fabs(below) > halfHeight)
        elevation += share * (below - std::copysign(halfHeight, below));
    elevation = std::clamp(elevation, -kSteepestView, kSteepestView);
}

bool Observer::StructureHolds(const Structure& structure, const Vector3& point, float margin)
{
    Polygon footprint;
    structure.BuildFootprint(margin, footprint);
    return footprint.Contains(Vector2(point.x, point.y));
}

// Whether the segment passes through the structure's box (turned by its
// heading, scaled, standing at its position).
bool Observer::StructureCrosses(const Structure& structure, const Vector3& from, const Vector3& to)
{
    const float c = std::cos(structure.mHeading);
    const float s = std::sin(structure.mHeading);
    auto local = [&](const Vector3& p) {
        const Vector3 d = p - structure.mPosition;
        return Vector3(d.x * c + d.y * s, -d.x * s + d.y * c, d.z);
    };
    const Vector3 a = local(from);
    const Vector3 b = local(to);
    const Vector3 lo(structure.mScale.x * structure.mBoxMin.x, structure.mScale.y * structure.mBoxMin.y,
                     structure.mScale.z * structure.mBoxMin.z);
    const Vector3 hi(structure.mScale.x * structure.mBoxMax.x, structure.mScale.y * structure.mBoxMax.y,
                     structure.mScale.z * structure.mBoxMax.z);
    float enter = 0.0f;
    float leave = 1.0f;
    const float start[3] = {a.x, a.y, a.z};
    const float step[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float low[3] = {lo.x, lo.y, lo.z};
    const float high[3] = {hi.x, hi.y, hi.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(step[axis]) < 1e-6f) {
            if (start[axis] < low[axis] || start[axis] > high[axis])
                return false;
            continue;
        }
        float t0 = (low[axis] - start[axis]) / step[axis];
        float t1 = (high[axis] - start[axis]) / step[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return true;
}

void Observer::UpdateFreeFlight(float dt)
{
    // The rigid-body step limits the acceleration per body axis, which tips
    // a tilted camera's horizontal thrust up or down: only the climb keys
    // change the height.
    const float height = mPosition.z;
    PhysicalObject::Update(dt);
    if (mThrust.z == 0.0f)
        mPosition.z = height;

    // The step turns about the vertical only: the pitch keys tilt the view
    // here, the world velocity surviving the tilt.
    if (mRates.y != 0.0f) {
        const Vector3 world = mOrientation.Rotate(mVelocity);
        const Vector3 f = mOrientation.Rotate(kXAxis);
        const float across = std::sqrt(f.x * f.x + f.y * f.y);
        if (across > kSmallDirection) {
            const float elevation = std::atan2(f.z, across) + dt * mRates.y;
            const float c = std::cos(elevation) / across;
            LookAlong(Vector3(f.x * c, f.y * c, std::sin(elevation)), mOrientation);
            mWorldToBody = Conjugate(mOrientation);
            mVelocity = mWorldToBody.Rotate(world);
        }
    }

    if (mRates.z != 0.0f) {
        const Vector3 world = mOrientation.Rotate(mVelocity);
        mOrientation = QuatMultiply(Quat(kUp, sTurnSpeed * dt), mOrientation);
        const float squared = mOrientation.x * mOrientation.x + mOrientation.y * mOrientation.y +
                              mOrientation.z * mOrientation.z + mOrientation.w * mOrientation.w;
        const float scale = FastInvSqrt(squared);
        mOrientation = Quat(mOrientation.x * scale, mOrientation.y * scale, mOrientation.z * scale,
                            mOrientation.w * scale);
        mWorldToBody = Conjugate(mOrientation);
        mVelocity = mWorldToBody.Rotate(world);
        sTurnSpeed += dt * mRates.z;
    }

    ClampToLimits(mPosition);
    const float ground = GroundOrWater(mPosition);
    if (mThrust.z != 0.0f)
        mSpareFloat = mPosition.z - ground;
    else if (ground + mSpareFloat > mPosition.z)
        mPosition.z = ground + mSpareFloat;

    ClampPitch(mOrientation);
    mWorldToBody = Conjugate(mOrientation);
    mAtRest = false;

    if (mGlideDone == 0) {
        mGlideTimeLeft -= dt;
        if (mGlideTimeLeft < 0.0f)
            EndGlide();
    }
    mFollowTimer = mFollowDelay - dt;
}

void Observer::ApplyControls(const Vector3&)
{
    mAcceleration = mWorldToBody.Rotate(HorizontalThrust(mOrientation, Vector3(mThrust.x, 0.0f, 0.0f), mThrust.x));
    mAcceleration += mWorldToBody.Rotate(HorizontalThrust(mOrientation, Vector3(0.0f, mThrust.y, 0.0f), mThrust.y));
    mAcceleration += mWorldToBody.Rotate(Vector3(0.0f, 0.0f, mThrust.z));
    mTorque = Vector3(0.0f, mRates.y, 0.0f);
    mMaxVelocity = Vector3(std::fabs(mAcceleration.x), std::fabs(mAcceleration.y), std::fabs(mAcceleration.z));
    mMaxAngularVelocity = Vector3(std::fabs(mTorque.x), std::fabs(mTorque.y), std::fabs(mTorque.z));
}

void Observer::Move(float)
{
}

int Observer::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    if (number == kMsgDamage || number == kMsgSetActive)
        return 0;
    return PhysicalObject::HandleMessage(number, a1, a2);
}

// ---- limits ----

float Observer::GroundOrWater(const Vector3& point)
{
    const Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return 0.0f;
    const float ground = std::fmax(terrain->GetHeight(point), DrawnGroundHeight(*terrain, point));
    return std::fmax(ground, terrain->GetWaterLevel());
}

namespace {

// A 32-unit square of the ground as the terrain draws it: its south-west
// corner, the heights of its four corners and the two triangles split by
// the north-west to south-east diagonal.
struct DrawnSquare
{
    static constexpr float kSize = TerrainSurface::kCellSize;

    DrawnSquare(const Terrain& terrain, float x, float y) : mX(x), mY(y)
    {
        const auto corner = [&](float dx, float dy) { return terrain.GetHeight(Vector3(x + dx, y + dy, 0.0f)); };
        mSouthWest = corner(0.0f, 0.0f);
        mSouthEast = corner(kSize, 0.0f);
        mNorthWest = corner(0.0f, kSize);
        mNorthEast = corner(kSize, kSize);
    }

    // The square holding the point.
    static DrawnSquare Around(const Terrain& terrain, float x, float y)
    {
        return DrawnSquare(terrain, std::floor(x / kSize) * kSize, std::floor(y / kSize) * kSize);
    }

    // The drawn height at (x, y), a point of the square (its sides
    // included).
    float HeightAt(float x, float y) const
    {
        const float fx = std::clamp((x - mX) / kSize, 0.0f, 1.0f);
        const float fy = std::clamp((y - mY) / kSize, 0.0f, 1.0f);
        if (fx + fy <= 1.0f)
            return mSouthWest + fx * (mSouthEast - mSouthWest) + fy * (mNorthWest - mSouthWest);
        return mNorthEast + (1.0f - fx) * (mNorthWest - mNorthEast) + (1.0f - fy) * (mSouthEast - mNorthEast);
    }

    bool Holds(float x, float y) const
    {
        constexpr float slack = 1e-3f;
        return x >= mX - slack && x <= mX + kSize + slack && y >= mY - slack && y <= mY + kSize + slack;
    }

    float mX;
    float mY;
    float mSouthWest;
    float mSouthEast;
    float mNorthWest;
    float mNorthEast;
};

} // namespace

// The heights split each 32-unit square by its south-west to north-east
// diagonal, the drawn cells by the other one: where the square is not flat
// (a wall, a rock face) the drawn ground lies up to half the rise above the
// heights' ground, and a camera kept above only the latter looks out of the
// rock. The corners are shared by both.
float Observer::DrawnGroundHeight(const Terrain& terrain, const Vector3& point)
{
    return DrawnSquare::Around(terrain, point.x, point.y).HeightAt(point.x, point.y);
}

// Each drawn triangle is flat, so the ground within the circle is highest at
// a corner inside it, where the circle crosses a side or the diagonal of a
// square, or on the circle straight up a triangle's slope: the greatest of
// those points that lie in their square is the peak. A radius beyond a
// quadrant is taken as a quadrant.
float Observer::DrawnGroundPeak(const Terrain& terrain, const Vector3& centre, float radius)
{
    constexpr float size = DrawnSquare::kSize;
    constexpr float largestRadius = 1024.0f;
    const float cx = centre.x;
    const float cy = centre.y;
    if (!(std::isfinite(cx) && std::isfinite(cy) && !std::isnan(radius)))
        return -HUGE_VALF;
    const float r = std::clamp(radius, 0.0f, largestRadius);
    const double west = std::floor((static_cast<double>(cx) - r) / size);
    const double south = std::floor((static_cast<double>(cy) - r) / size);
    const int columns = static_cast<int>(std::floor((static_cast<double>(cx) + r) / size) - west) + 1;
    const int rows = static_cast<int>(std::floor((static_cast<double>(cy) + r) / size) - south) + 1;
    float peak = -HUGE_VALF;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const float x0 = static_cast<float>((west + column) * size);
            const float y0 = static_cast<float>((south + row) * size);
            const DrawnSquare square(terrain, x0, y0);
            const auto consider = [&](float x, float y) {
                if (square.Holds(x, y))
                    peak = std::fmax(peak, square.HeightAt(x, y));
            };
            const auto considerInside = [&](float x, float y) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    consider(x, y);
            };
            considerInside(x0, y0);
            considerInside(x0 + size, y0);
            considerInside(x0, y0 + size);
            considerInside(x0 + size, y0 + size);
            consider(cx, cy);
            for (float x : {x0, x0 + size}) {
                const float across = r * r - (x - cx) * (x - cx);
                if (across >= 0.0f) {
                    consider(x, cy + std::sqrt(across));
                    consider(x, cy - std::sqrt(across));
                }
            }
            for (float y : {y0, y0 + size}) {
                const float across = r * r - (y - cy) * (y - cy);
                if (across >= 0.0f) {
                    consider(cx + std::sqrt(across), y);
                    consider(cx - std::sqrt(across), y);
                }
            }
            // The diagonal x + y = x0 + y0 + size.
            const float off = 0.5f * (x0 + y0 + size - cx - cy);
            const float along = r * r - 2.0f * off * off;
            if (along >= 0.0f) {
                const float h = std::sqrt(0.5f * along);
                consider(cx + off + h, cy + off - h);
                consider(cx + off - h, cy + off + h);
            }
            const Vector2 slopes[2] = {
                Vector2(square.mSouthEast - square.mSouthWest, square.mNorthWest - square.mSouthWest),
                Vector2(square.mNorthEast - square.mNorthWest, square.mNorthEast - square.mSouthEast)};
            for (const Vector2& slope : slopes) {
                const float length = std::sqrt(slope.x * slope.x + slope.y * slope.y);
                if (length > 0.0f)
                    consider(cx + r * slope.x / length, cy + r * slope.y / length);
            }
        }
    }
    return peak;
}

// Raising the eye by l raises the line's point a share s of the way along
// by (1 - s) l, so the least lift is the greatest of (ground + clearance -
// line) / (1 - s) over the line. Each drawn triangle is flat and the line
// straight, so between two crossings of the squares' sides and diagonals
// that value is linear in s: the crossings and the ends are all that need
// to be looked at. A crossing lies on one side or diagonal, whose two
// corners give the ground there.
float Observer::SightLift(const Terrain& terrain, const Vector3& eye, const Vector3& target)
{
    constexpr float size = DrawnSquare::kSize;
    const Vector3 d = target - eye;
    const float across = std::sqrt(d.x * d.x + d.y * d.y);
    // Nothing is looked over along a line longer than the largest map (the
    // limits of a damaged saved state could put the eye anywhere).
    if (!(across > kSightSlack && across <= kLongestSight) || !std::isfinite(d.z))
        return 0.0f;
    const float last = 1.0f - kSightSlack / across;
    float lift = 0.0f;
    const auto weigh = [&](float s, float ground) {
        lift = std::fmax(lift, (ground + kSightClearance - (eye.z + s * d.z)) / (1.0f - s));
    };
    const auto height = [&terrain](float x, float y) { return terrain.GetHeight(Vector3(x, y, 0.0f)); };
    // The ground a share f of the way from corner (ax, ay) to (bx, by).
    const auto along = [&height](float ax, float ay, float bx, float by, float f) {
        const float a = height(ax, ay);
        return a + std::clamp(f, 0.0f, 1.0f) * (height(bx, by) - a);
    };
    for (float s : {0.0f, last}) {
        const float x = eye.x + s * d.x;
        const float y = eye.y + s * d.y;
        weigh(s, DrawnSquare::Around(terrain, x, y).HeightAt(x, y));
    }
    // The squares' sides x = 32 i and y = 32 j, and their diagonals x + y =
    // 32 k (from a square's south-east corner to its north-west one).
    const float starts[3] = {eye.x, eye.y, eye.x + eye.y};
    const float steps[3] = {d.x, d.y, d.x + d.y};
    for (int family = 0; family < 3; ++family) {
        const float start = starts[family];
        const float step = steps[family];
        if (std::fabs(step) < 1e-6f)
            continue;
        const float end = start + last * step;
        const double first = std::ceil(std::fmin(start, end) / size);
        const double final = std::floor(std::fmax(start, end) / size);
        for (double line = first; line <= final; line += 1.0) {
            const float at = static_cast<float>(line * size);
            const float s = (at - start) / step;
            if (!(s >= 0.0f && s <= last))
                continue;
            const float x = eye.x + s * d.x;
            const float y = eye.y + s * d.y;
            if (family == 0) {
                const float y0 = std::floor(y / size) * size;
                weigh(s, along(at, y0, at, y0 + size, (y - y0) / size));
            } else if (family == 1) {
                const float x0 = std::floor(x / size) * size;
                weigh(s, along(x0, at, x0 + size, at, (x - x0) / size));
            } else {
                const float x0 = std::floor(x / size) * size;
                const float y0 = at - size - x0;
                weigh(s, along(x0 + size, y0, x0, y0 + size, (y - y0) / size));
            }
        }
    }
    return lift;
}

// The distance from the eye to a corner of the near clipping plane: the
// near distance along the view, half the view's width and half its height
// across it.
float Observer::NearPlaneReach()
{
    float fov = gRenderer.mFieldOfView;
    if (!(fov > 0.0f && fov < kPi))
        fov = kFieldOfView * kPi / 180.0f;
    const float aspect = gRenderer.mAspectRatio > 0.0f ? gRenderer.mAspectRatio : 1.0f;
    const float nearClip = gRenderer.mNearClip > 0.0f ? gRenderer.mNearClip : kNearClip;
    const float halfWidth = std::tan(0.5f * fov);
    const float halfHeight = halfWidth / aspect;
    return nearClip * std::sqrt(1.0f + halfWidth * halfWidth + halfHeight * halfHeight);
}

// The near clipping plane lies within NearPlaneReach of the eye, whichever
// way the camera looks: with the eye that far above the highest ground and
// water within that distance, no part of the plane enters a slope beside
// the camera, and the height does not change as the view turns or tilts.
float Observer::NearPlaneFloor(const Vector3& point)
{
    const Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return -HUGE_VALF;
    const float reach = NearPlaneReach();
    return std::fmax(DrawnGroundPeak(*terrain, point, reach), terrain->GetWaterLevel()) + reach;
}

void Observer::ClampToLimits(Vector3& point) const
{
    if (point.x > mMapMax.x)
        point.x = mMapMax.x;
    if (point.y > mMapMax.y)
        point.y = mMapMax.y;
    if (point.x < mMapMin.x)
        point.x = mMapMin.x;
    if (point.y < mMapMin.y)
        point.y = mMapMin.y;
    const float ground = GroundOrWater(point);
    if (ground + mMinHeight > point.z)
        point.z = ground + mMinHeight;
    if (point.z > ground + mMaxHeight)
        point.z = ground + mMaxHeight;
    const float nearPlaneFloor = NearPlaneFloor(point);
    if (point.z < nearPlaneFloor)
        point.z = nearPlaneFloor;
}

void Observer::ClampPitch(Quat& orientation) const
{
    Vector3 f = orientation.Rotate(kXAxis);
    const float a = Elevation(f);
    if (a < mMinPitch || a > mMaxPitch) {
        f.z = std::sin(a < mMinPitch ? mMinPitch : mMaxPitch);
        f = ScaledToUnit(f);
    }
    LookAlong(f, orientation);
}

void Observer::LookAlong(const Vector3& direction, Quat& orientation)
{
    // A vertical or zero direction has no horizontal part to turn the left
    // axis from: keep the orientation rather than build one of NaNs.
    if (!(direction.x * direction.x + direction.y * direction.y > 1e-12f))
        return;
    const Vector3 left = ScaledToUnit(kUp.Cross(direction));
    const Vector3 up = ScaledToUnit(direction.Cross(left));
    orientation.FromAxes(direction, left, up);
}

// ---- placing and viewing ----

void Observer::PlaceAt(const Vector3& point, const Quat& orientation)
{
    mGlideDone = 1;
    mPosition = point;
    ClampToLimits(mPosition);
    mSpareFloat = mPosition.z - GroundOrWater(mPosition);
    mOrientation = orientation;
    ClampPitch(mOrientation);
    mWorldToBody = Conjugate(mOrientation);
    const Vector3 x = mOrientation.Rotate(kXAxis);
    float heading = std::atan2(x.y, x.x);
    if (WrapHeading(heading))
        mHeading = heading;
    mForward = x;
    // Snow falls in front of the view: scatter it around the new one.
    RespawnAllSnow();
}

void Observer::FocusOnObject(GameObject* object)
{
    if (object == nullptr)
        return;
    Vector3 f = mOrientation.Rotate(kXAxis);
    if (Elevation(f) > -kPitchLimit) {
        f.z = std::sin(kFocusPitch);
        f = ScaledToUnit(f);
        LookAlong(f, mOrientation);
        f = mOrientation.Rotate(kXAxis);
    }
    const Vector3 p = object->mPosition;
    const Terrain* terrain = WorldTerrain();
    float eye = (terrain != nullptr ? terrain->GetHeight(p) : 0.0f) + mSpareFloat;
    float t = (p.z - eye) / f.z;
    if (t > kFocusRange) {
        eye = p.z - f.z * kFocusRange;
        t = kFocusRange;
    }
    PlaceAt(Vector3(p.x - t * f.x, p.y - t * f.y, eye), mOrientation);
}

bool Observer::CanSeeObject(uint32_t id) const
{
    if (gGameApp == nullptr || gGameApp->mViewMode == kStrategicMapView)
        return false;
    ObjectManager* objects = WorldObjects();
    GameObject* object = objects != nullptr ? objects->FindObject(id) : nullptr;
    if (object == nullptr || !object->mActive)
        return false;
    const Vector3 d = object->mPosition - mPosition;
    const Camera* camera = MainCamera();
    if (camera == nullptr || d.Dot(d) > camera->mFarClip * camera->mFarClip)
        return false;
    const float a = WrapTurn(std::atan2(d.y, d.x) - mHeading);
    if (std::fabs(a) > 0.5f * camera->mFieldOfView)
        return false;
    Arbiter* arbiter = WorldArbiter();
    return arbiter != nullptr && arbiter->HasLineOfSight(const_cast<Observer*>(this), id);
}

void Observer::GetLookAtPoint(Vector3& out) const
{
    out = mPosition + mOrientation.Rotate(kXAxis);
}

void Observer::BuildViewMatrix(Transform& out) const
{
    const Vector3 eye = mPosition;
    Vector3 target;
    GetLookAtPoint(target);
    const Vector3 back = ScaledToUnit(eye - target);
    const Vector3 right = ScaledToUnit(kUp.Cross(back));
    const Vector3 up = ScaledToUnit(back.Cross(right));
    out.mX = Vector3(right.x, up.x, back.x);
    out.mY = Vector3(right.y, up.y, back.y);
    out.mZ = Vector3(right.z, up.z, back.z);
    out.mT = Vector3(-eye.Dot(right), -eye.Dot(up), -eye.Dot(back));
}

// ---- drawing ----

void Observer::Draw(int32_t pass)
{
    if (mSelectionSprite == nullptr)
        mSelectionSprite = new Sprite2D("selectioncorner.bmp");
    if (mTargetSprite == nullptr)
        mTargetSprite = new Sprite2D("targetacquired.bmp");
    if (!mFollowing || (pass & ObjectManager::kSecondDrawPass) == 0)
        return;
    ObjectManager* objects = WorldObjects();
    Unit* unit = objects != nullptr ? objects->FindUnit(mFollowUnitId) : nullptr;
    if (unit == nullptr)
        return;
    DrawTargetMarkers(*unit);
    if (gGameApp != nullptr && gGameApp->mConsoleValues.mNeon)
        DrawRoute(*unit);
}

bool Observer::IsAhead(const Vector3& point) const
{
    return (point - mPosition).Dot(mForward) >= 0.0f;
}

void Observer::DrawTargetMarkers(Unit& unit)
{
    std::vector<Vector3> targets;
    unit.GetOrderTargetPositions(targets);
    for (const Vector3& p : targets) {
        if (IsAhead(p))
            DrawMarker(mSelectionSprite, p, false);
    }
    for (Actor* vehicle : unit.mVehicles) {
        if (vehicle == nullptr || vehicle->mDamageState == kDestroyed || !vehicle->mTarget.IsEngageable())
            continue;
        const Vector3 p = vehicle->mTarget.GetPosition();
        if (IsAhead(p))
            DrawMarker(mTargetSprite, p, true);
    }
}

// The console's "Neon" route: the front move order's path in red, 25 units
// above the ground.
void Observer::DrawRoute(Unit& unit)
{
    Polygon route;
    if (!unit.GetFrontOrderRoute(route))
        return;
    if (!gRenderer.SetWorldMatrix(Transform())) {
        gLogStream << "Actor::Draw() -- couldn't set world matrix\n";
        gLogStream.Flush();
        return;
    }
    const Color red = kColorRed;
    if (!gRenderer.SetMaterial(gRenderer.GetColorMaterial(red))) {
        gLogStream << "Actor::Draw() -- couldn't set material\n";
        gLogStream.Flush();
        return;
    }
    const Terrain* terrain = WorldTerrain();
    auto lifted = [terrain](const Vector2& p) {
        const float ground = terrain != nullptr ? terrain->GetSurfaceHeight(Vector3(p.x, p.y, 0.0f)) : 0.0f;
        return Vector3(p.x, p.y, ground + kRouteLift);
    };
    const DynamicArray<Vector2>& points = route.mPoints;
    for (int32_t i = points.mCount - 2; i >= 0; --i) {
        const Vector3 from = lifted(points.mData[i + 1]);
        const Vector3 to = lifted(points.mData[i]);
        Vertex line[2];
        line[0].SetPosition(from.x, from.y, from.z);
        line[0].SetColor(red);
        line[1].SetPosition(to.x, to.y, to.z);
        line[1].SetColor(red);
        const HRESULT result = gRenderer.DrawPrimitive(D3DPT_LINELIST, D3DVT_LVERTEX, line, 2, 0);
        if (result != 0) {
            gLogStream << "bad draw value: " << result << "\n";
            gLogStream.Flush();
        }
    }
}

void Observer::DrawMarker(Sprite2D* sprite, const Vector3& point, bool target)
{
    if (sprite == nullptr || gRenderer.mCurrentViewport == nullptr)
        return;
    float screen[2] = {0.0f, 0.0f};
    gRenderer.ProjectToScreen(*gRenderer.mCurrentViewport, point, screen);
    const int sx = static_cast<int>(screen[0]);
    const int sy = static_cast<int>(screen[1]);
    const int w = static_cast<int>(sprite->mWidth);
    const int h = static_cast<int>(sprite->mHeight);
    struct Piece
    {
        float mAngle;
        int mX;
        int mY;
    };
    const Piece corners[4] = {{-kPi, sx - 16, sy - 16},
                              {-kPi / 2.0f, sx + 16 - w, sy - 16},
                              {0.0f, sx + 16 - w, sy + 16 - h},
                              {kPi / 2.0f, sx - 16, sy + 16 - h}};
    const Piece sides[4] = {{-kPi, sx - w / 2, sy - 16},
                            {-kPi / 2.0f, sx + 16 - w, sy - h / 2},
                            {0.0f, sx - w / 2, sy + 16 - h},
                            {kPi / 2.0f, sx - 16, sy - h / 2}};
    for (const Piece& piece : target ? sides : corners) {
        sprite->SetAngle(piece.mAngle);
        sprite->Draw(static_cast<uint32_t>(piece.mX), static_cast<uint32_t>(piece.mY));
    }
    sprite->SetAngle(0.0f);
    // The sprite leaves fog off and the filter point: the world's states
    // return for whatever is drawn after the marker.
    RenderStateCache& states = gRenderer.mRenderStateCache;
    states.SetFogEnable(0);
    const bool mipMapping = WorldOptions().mUseMipMapping;
    states.SetTextureFilter(mipMapping ? 3 : 1);
}

// ---- state ----

bool Observer::SaveState(std::ostream& out)
{
    if (!PhysicalObject::SaveState(out))
        return false;
    WriteVector3(out, mFollowOffset);
    WriteVector3(out, mReservedVector);
    WriteFloatBinary(out, mFollowLift);
    WriteVector2(out, mMapMin);
    WriteVector2(out, mMapMax);
    WriteFloatBinary(out, mMinHeight);
    WriteFloatBinary(out, mMaxHeight);
    WriteFloatBinary(out, mMaxPitch);
    WriteFloatBinary(out, mMinPitch);
    WriteVector3(out, mThrust);
    WriteVector3(out, mRates);
    WriteStateInt32(out, mGlideDone);
    WriteFloatBinary(out, mGlideTimeLeft);
    WriteStateFlag(out, mFollowing);
    WriteStateUInt32(out, mFollowUnitId);
    WriteFloatBinary(out, mFollowDelay);
    WriteFloatBinary(out, mFollowTimer);
    WriteVector3(out, mForward);
    return out.good();
}

bool Observer::LoadState(std::istream& in)
{
    if (!PhysicalObject::LoadState(in))
        return false;
    ReadVector3(in, mFollowOffset);
    ReadVector3(in, mReservedVector);
    ReadFloatBinary(in, mFollowLift);
    ReadVector2(in, mMapMin);
    ReadVector2(in, mMapMax);
    ReadFloatBinary(in, mMinHeight);
    ReadFloatBinary(in, mMaxHeight);
    ReadFloatBinary(in, mMaxPitch);
    ReadFloatBinary(in, mMinPitch);
    ReadVector3(in, mThrust);
    ReadVector3(in, mRates);
    ReadStateInt32(in, mGlideDone);
    ReadFloatBinary(in, mGlideTimeLeft);
    ReadStateFlag(in, mFollowing);
    ReadStateUInt32(in, mFollowUnitId);
    ReadFloatBinary(in, mFollowDelay);
    ReadFloatBinary(in, mFollowTimer);
    ReadVector3(in, mForward);
    return !in.fail() && AcceptStoredLimits(in);
}

bool Observer::AcceptStoredLimits(std::istream& in)
{
    const char* field = nullptr;
    if (const char* fault = StoredLimitsFault(field)) {
        LogLine("Saved state: object " + std::to_string(mId) + "'s " + field + " " + fault);
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

const char* Observer::StoredLimitsFault(const char*& field) const
{
    // The limits are places the camera is held to: refused as a stored
    // place is.
    for (const Vector2* limit : {&mMapMin, &mMapMax}) {
        field = limit == &mMapMin ? "least map limit" : "greatest map limit";
        if (const char* fault = StoredPointFault(*limit, WorldMapExtent()))
            return fault;
    }
    field = "map limits";
    if (mMapMin.x > mMapMax.x || mMapMin.y > mMapMax.y)
        return "are the wrong way round";
    field = "least height";
    if (const char* fault = StoredLimitFault(mMinHeight, kHighestBand))
        return fault;
    field = "greatest height";
    if (const char* fault = StoredLimitFault(mMaxHeight, kHighestBand))
        return fault;
    field = "height band";
    if (mMinHeight > mMaxHeight)
        return "is the wrong way round";
    field = nullptr;
    return nullptr;
}

bool Observer::DumpState(std::ostream& out)
{
    if (!PhysicalObject::DumpState(out))
        return false;
    StateLocale classic(out);
    WriteStateLine(out, mFollowOffset);
    WriteStateLine(out, mReservedVector);
    WriteStateFloatLine(out, mFollowLift);
    WriteStateLine(out, mMapMin);
    WriteStateLine(out, mMapMax);
    WriteStateFloatLine(out, mMinHeight);
    WriteStateFloatLine(out, mMaxHeight);
    WriteStateFloatLine(out, mMaxPitch);
    WriteStateFloatLine(out, mMinPitch);
    WriteStateLine(out, mThrust);
    WriteStateLine(out, mRates);
    WriteStateLine(out, mGlideDone);
    WriteStateFloatLine(out, mGlideTimeLeft);
    WriteStateLine(out, mFollowing ? 1 : 0);
    WriteStateLine(out, mFollowUnitId);
    WriteStateFloatLine(out, mFollowDelay);
    WriteStateFloatLine(out, mFollowTimer);
    WriteStateLine(out, mForward);
    return true;
}

bool Observer::ReadState(std::istream& in)
{
    if (!PhysicalObject::ReadState(in))
        return false;
    StateLocale classic(in);
    in >> mFollowOffset >> mReservedVector;
    ReadFloatLenient(in, mFollowLift);
    in >> mMapMin >> mMapMax;
    ReadFloatLenient(in, mMinHeight);
    ReadFloatLenient(in, mMaxHeight);
    ReadFloatLenient(in, mMaxPitch);
    ReadFloatLenient(in, mMinPitch);
    in >> mThrust >> mRates >> mGlideDone;
    ReadFloatLenient(in, mGlideTimeLeft);
    ReadStateTextFlag(in, mFollowing);
    in >> mFollowUnitId;
    ReadFloatLenient(in, mFollowDelay);
    ReadFloatLenient(in, mFollowTimer);
    in >> mForward;
    return AcceptStoredLimits(in);
}
