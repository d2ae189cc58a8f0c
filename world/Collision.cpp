#include "world/Collision.h"

#include <cmath>

#include "core/Matrix3.h"
#include "core/Quat.h"
#include "core/Vector3.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "terrain/Terrain.h"
#include "app/GameApp.h"
#include "world/PhysicalObject.h"
#include "world/WorldAccess.h"

namespace
{

// Added to every absolute entry of the relative rotation, and the gap on an
// axis that still counts as contact.
constexpr float kAxisSlack = 0.01f;
// Below this distance between the box centres the normal is straight up.
constexpr float kCoincidentCentres = 0.01f;
// 1 plus a restitution of 0.1.
constexpr float kImpulseFactor = -1.1f;
// The push apart is this fraction of the overlap of the bounding spheres.
constexpr float kPushFraction = 1.0f / 16.0f;

// An oriented box in world space: centre, the three unit axes and the half
// sizes along them.
struct OrientedBox
{
    Vector3 mCentre;
    Vector3 mAxes[3];
    float mHalf[3];
};

Vector3 MultiplyComponents(const Vector3& a, const Vector3& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

OrientedBox GetOrientedBox(const PhysicalObject& object)
{
    const Vector3 half = MultiplyComponents(0.5f * (object.mBoxMax - object.mBoxMin), object.mScale);
    const Vector3 middle = MultiplyComponents(0.5f * (object.mBoxMin + object.mBoxMax), object.mScale);
    OrientedBox box;
    box.mCentre = object.mPosition + object.mOrientation.Rotate(middle);
    box.mAxes[0] = object.mOrientation.Rotate(Vector3::kXAxis);
    box.mAxes[1] = object.mOrientation.Rotate(Vector3::kYAxis);
    box.mAxes[2] = object.mOrientation.Rotate(Vector3::kZAxis);
    box.mHalf[0] = half.x;
    box.mHalf[1] = half.y;
    box.mHalf[2] = half.z;
    return box;
}

// Separated when the centres lie further apart along the axis than the
// projected half sizes reach, by more than the slack.
bool Separated(float centreDistance, float reachA, float reachB)
{
    return std::fabs(centreDistance) - (reachA + reachB) > kAxisSlack;
}

// The separating-axis test of two oriented boxes in A's axes: three face
// normals of each box, then the nine edge cross products.
bool BoxesOverlap(const OrientedBox& a, const OrientedBox& b)
{
    float r[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = a.mAxes[i].Dot(b.mAxes[j]);
            absR[i][j] = std::fabs(r[i][j]) + kAxisSlack;
        }
    }
    const Vector3 d = b.mCentre - a.mCentre;
    const float t[3] = {d.Dot(a.mAxes[0]), d.Dot(a.mAxes[1]), d.Dot(a.mAxes[2])};
    const float* ha = a.mHalf;
    const float* hb = b.mHalf;

    for (int i = 0; i < 3; ++i) {
        if (Separated(t[i], ha[i], hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2]))
            return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float distance = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (Separated(distance, ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j], hb[j]))
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float distance = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            const float reachA = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
            const float reachB = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            if (Separated(distance, reachA, reachB))
                return false;
        }
    }
    return true;
}

Vector3 WorldVelocity(const PhysicalObject& object)
{
    return object.mOrientation.Rotate(object.mVelocity);
}

Vector3 WorldSpin(const PhysicalObject& object)
{
    return object.mOrientation.Rotate(object.mAngularVelocity);
}

// The world velocity of the object's point at arm from its position.
Vector3 PointVelocity(const PhysicalObject& object, const Vector3& arm)
{
    return WorldVelocity(object) + WorldSpin(object).Cross(arm);
}

// Inverse inertia as stored (body axes), applied to a world vector.
Vector3 ApplyInverseInertia(const PhysicalObject& object, const Vector3& v)
{
    return MultiplyMatrix3Vector(object.mInverseInertia, v);
}

// Adds world-axis changes of velocity and spin, storing both back in body
// axes, and wakes the object: the integrator skips one at rest, which would
// keep the new velocity without moving (and a vehicle driven at a standing
// one would then no longer seem to approach it, and pass through it).
void ApplyChange(PhysicalObject& object, const Vector3& velocityChange, const Vector3& spinChange)
{
    object.mVelocity = object.mWorldToBody.Rotate(WorldVelocity(object) + velocityChange);
    object.mAngularVelocity = object.mWorldToBody.Rotate(WorldSpin(object) + spinChange);
    object.mAtRest = false;
}

void SendToObject(PhysicalObject& object, int number, MessageArg* a1, MessageArg* a2)
{
    if (WorldArbiter() != nullptr)
        WorldArbiter()->SendToObject(&object, number, a1, a2);
}

void SendPosition(PhysicalObject& object, const Vector3& position)
{
    MessageArg where(position);
    SendToObject(object, kMsgSetPosition, &where, nullptr);
}

void SendHit(PhysicalObject& object, uint32_t shooterId)
{
    MessageArg shooter(shooterId);
    MessageArg none;
    SendToObject(object, kMsgHit, &shooter, &none);
}

// A ground vehicle may be pushed only where it can drive, and only when
// its front, its bounding radius further along the push, stands where it
// can drive too: one pushed against a wall or a shore is held by it rather
// than sliding on into it with the impulse it would take. Other objects
// anywhere.
bool MayBePushedTo(const PhysicalObject& object, const Vector3& place, const Vector3& direction)
{
    if ((object.mFlags & (kFlagTracked | kFlagWheeled)) == 0)
        return true;
    const Terrain* terrain = WorldTerrain();
    return terrain == nullptr || (terrain->IsGroundDrivable(place) &&
                                  terrain->IsGroundDrivable(place + object.mBoundingRadius * direction));
}

// A usable impulse denominator: the response divides by it.
bool IsUsableDivisor(float value)
{
    return value != 0.0f && std::isfinite(value);
}

Vector3 BoxCentreForResponse(const PhysicalObject& object)
{
    // Unrotated, and scaled by the x scale only.
    return object.mPosition + (object.mScale.x * 0.5f) * (object.mBoxMin + object.mBoxMax);
}

} // namespace

bool CollisionTest(const PhysicalObject* a, const PhysicalObject* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if ((a->mMotionFlags & kMotionRespond) == 0 ||
        (b->mMotionFlags & kMotionRespond) == 0)
        return false;
    if (!SpheresReach(*a, a->mBoundingRadius, *b))
        return false;
    return BoxesOverlap(GetOrientedBox(*a), GetOrientedBox(*b));
}

bool AreApproaching(const PhysicalObject& a, const PhysicalObject& b)
{
    const Vector3 middle = 0.5f * (a.mPosition + b.mPosition);
    const Vector3 va = PointVelocity(a, middle - a.mPosition);
    const Vector3 vb = PointVelocity(b, middle - b.mPosition);
    return (va - vb).Dot(a.mPosition - b.mPosition) < 0.0f;
}

void RespondToCollision(PhysicalObject& mover, PhysicalObject& other)
{
    PhysicalObject& a = mover;
    PhysicalObject& b = other;
    const Vector3 ca = BoxCentreForResponse(a);
    const Vector3 cb = BoxCentreForResponse(b);
    const Vector3 between = ca - cb;
    const float distance = between.Length();
    Vector3 normal = Vector3::kZAxis;
    if (!(distance < kCoincidentCentres)) {
        normal = between;
        normal.Normalize();
    }

    const float ra = a.mBoundingRadius;
    const float rb = b.mBoundingRadius;
    const Vector3 contact = (1.0f / (ra + rb)) * (ra * cb + rb * ca);
    const Vector3 armA = contact - ca;
    const Vector3 armB = contact - cb;
    const Vector3 relative = PointVelocity(a, armA) - PointVelocity(b, armB);

    const Vector3 turnA = ApplyInverseInertia(a, armA.Cross(normal));
    const Vector3 turnB = ApplyInverseInertia(b, armB.Cross(normal));
    const float divisor = (1.0f / a.mMass + 1.0f / b.mMass) * normal.Dot(normal) +
                          normal.Dot(turnA.Cross(armA) + turnB.Cross(armB));
    // A mass of 0 makes the divisor infinite, radii summing to 0 make it
    // NaN: no impulse to give, and no response at all.
    if (!IsUsableDivisor(divisor))
        return;
    const float impulse = kImpulseFactor * relative.Dot(normal) / divisor;
    const float push = (ra + rb - distance) * kPushFraction;

    // Each dynamic object is pushed apart and takes its change of motion,
    // unless the push would put a ground vehicle, or its front, where it
    // cannot drive (a wall, a lake): that one keeps its place and motion,
    // as a wall would.
    const float share = a.mDynamic && b.mDynamic ? push * 0.5f : push;
    const Vector3 placeA = a.mPosition + share * normal;
    const Vector3 placeB = b.mPosition - share * normal;
    const bool movesA = a.mDynamic && MayBePushedTo(a, placeA, normal);
    const bool movesB = b.mDynamic && MayBePushedTo(b, placeB, -normal);
    if (movesA)
        SendPosition(a, placeA);
    if (movesB)
        SendPosition(b, placeB);
    if (movesA)
        ApplyChange(a, (impulse / a.mMass) * normal, impulse * turnA);
    if (movesB)
        ApplyChange(b, -(impulse / b.mMass) * normal, -impulse * turnB);

    SendHit(a, b.mId);
    SendHit(b, a.mId);
}

void TestGroundContact(PhysicalObject& object)
{
    Vector3 contact;
    float depth = 0.0f;
    if (!object.TestContact(object.mSupportCentre, contact, depth))
        return;
    Terrain* terrain = gGameApp != nullptr ? gGameApp->mTerrain : nullptr;
    if (terrain == nullptr)
        return;
    Vector3 normal;
    terrain->GetSurfaceNormal(contact, normal);
    const Vector3 arm = contact - object.mPosition;
    if (depth > 0.0f)
        SendPosition(object, object.mPosition + depth * normal);

    const Vector3 velocity = PointVelocity(object, arm);
    if (velocity.Dot(normal) >= 0.0f)
        return;
    const Vector3 turn = ApplyInverseInertia(object, arm.Cross(normal));
    const float divisor = normal.Dot(turn.Cross(arm)) + 1.0f / object.mMass;
    if (!IsUsableDivisor(divisor))
        return;
    const float impulse = kImpulseFactor * velocity.Dot(normal) / divisor;
    ApplyChange(object, (impulse / object.mMass) * normal, impulse * turn);
    SendHit(object, kNoObjectId);
}
