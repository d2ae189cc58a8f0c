/*
 * Flies a bomb to its target on thrust alone and keeps a smoke effect at its position. Messages
 * set the target, launch range and aim error; ApplyControls then turns the aim point into the
 * missile's frame, and SteerTowards picks the thrust, or on the final run the velocity too. Update
 * runs the bomb's tick first, then moves the trail, a separate object held by id and looked up
 * again through FindTrail because it may be gone. The state methods keep the same four fields, in
 * the same order, after the bomb's own.
 */
#include "units/Missile.h"

#include <cmath>
#include <new>
#include <string>

#include "app/GameApp.h"
#include "common/renderer/Color.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Vertex.h"
#include "core/LogStream.h"
#include "core/MathStream.h"
#include "core/StoredPlace.h"
#include "core/Transform.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "units/ProjectileBlast.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

// Seconds per unit at the lead speed (1 / 300).
constexpr float kLeadTimePerUnit = 0.0033333334f;
// Within 10 units (squared, in the missile's horizontal plane) of the aim
// point the missile flies on without guidance.
constexpr float kCloseSquared = 100.0f;
// Beyond 50 units (squared) a ground target's approach still steers hard.
constexpr float kSteerHardSquared = 2500.0f;
constexpr float kSteerHardFactor = 8.0f;
// How many times over gravity is cancelled while the target is farther off than one second of
// flight. Anything above 1 makes the missile climb first, far more steeply against ground targets.
constexpr float kAirLoftFactor = 1.25f;
constexpr float kGroundLoftFactor = 4.0f;
constexpr uint32_t kAircraftFlags = kFlagRotaryWing | kFlagFixedWing;

Color LineColor(int r, int g, int b)
{
    Color c;
    c.Set(r, g, b, 255);
    return c;
}

} // namespace

Missile::Missile() : mTrail(nullptr), mTrailId(kNoObjectId), mAirTarget(0), mLaunchRange(0.0f), mAimError(0.0f, 0.0f, 0.0f)
{
    // Velocity is kept in the missile's own frame: SteerTowards compares it with a local offset,
    // and DrawFlightLines has to rotate it into the world.
    mVelocity = Vector3(kLaunchSpeed, 0.0f, 0.0f);
    mMaxAcceleration = kMaxThrust;
    mFlags |= kFlagMissile;
}

// A copy must not take over the trail id, or two missiles would drag one trail and the first to
// die would fade it for both. The aim error belongs to a single shot, so it starts at zero.
Missile::Missile(const Missile& other)
    : Bomb(other), mTrail(nullptr), mTrailId(kNoObjectId), mAirTarget(other.mAirTarget),
      mLaunchRange(other.mLaunchRange), mAimError(0.0f, 0.0f, 0.0f)
{
}

// A lifetime above zero is also what makes MissileTrail stop emitting and hide its stars.
Missile::~Missile()
{
    // The trail fades out on its own.
    if (GameObject* trail = FindTrail())
        trail->mLifetime = kTrailFadeTime;
}

GameObject* Missile::Clone() const
{
    return new (std::nothrow) Missile(*this);
}

// Refreshes mTrail from mTrailId, so the pointer is good only right after this call. A failed
// lookup gives null but keeps the id, so a later call can still find the object.
GameObject* Missile::FindTrail()
{
    ObjectManager* objects = WorldObjects();
    mTrail = objects != nullptr && mTrailId != kNoObjectId ? objects->FindObject(mTrailId) : nullptr;
    // A stored id may name any object; only an effect is taken as the trail.
    if (mTrail != nullptr && (mTrail->mFlags & kFlagSpecialFX) == 0)
        mTrail = nullptr;
    return mTrail;
}

void Missile::Update(float dt)
{
    Bomb::Update(dt);
    // Checked after the bomb's update, so a missile that is inactive by then neither moves its
    // trail nor makes a new one.
    if (mActive)
        FollowWithTrail();
}

void Missile::FollowWithTrail()
{
    Arbiter* arbiter = WorldArbiter();
    if (arbiter == nullptr)
        return;
    MessageArg position(mPosition);
    if (GameObject* trail = FindTrail()) {
        arbiter->SendToObject(trail, kMsgSetPosition, &position, nullptr);
        return;
    }
    // If none is made, the id stays as it was and the next tick tries again.
    GameObject* trail = arbiter->CreateObjectFromTemplate("MissileTrail", 0, nullptr);
    if (trail == nullptr)
        return;
    mTrail = trail;
    mTrailId = trail->mId;
    MessageArg scale(mScale);
    arbiter->SendToObject(trail, kMsgSetScale, &scale, nullptr);
    arbiter->SendToObject(trail, kMsgSetPosition, &position, nullptr);
    MessageArg orientation;
    orientation.SetQuat(mOrientation);
    arbiter->SendToObject(trail, kMsgSetOrientation, &orientation, nullptr);
    // Done last, so that scale, position and orientation have been sent before the trail counts as
    // initialized.
    if (!IsLocalObjectId(trail->mId))
        arbiter->MarkObjectInitialized(trail);
}

int Missile::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    // The bomb goes first because the launch range below reads mTarget, which this method does not
    // set itself.
    const int result = Bomb::HandleMessage(number, a1, a2);
    // An unusable error leaves the old one in place here, while a target message without one
    // resets it to zero. An aim sent before the target message is therefore lost.
    if (number == kMsgShotAim) {
        // The host's aim of this shot.
        if (const Vector3* error = UsableAimError(a2))
            mAimError = *error;
        return result + 1;
    }
    if (number != kMsgSetMunitionTarget && number != kMsgSetMunitionTargetPoint)
        return result;
    mAirTarget = 0;
    if (number == kMsgSetMunitionTarget) {
        ObjectManager* objects = WorldObjects();
        const GameObject* target = objects != nullptr && a1 != nullptr ? objects->FindObject(a1->GetUnsigned()) : nullptr;
        mAirTarget = target != nullptr && (target->mFlags & kAircraftFlags) != 0 ? 1 : 0;
    }
    const Vector3 d = mPosition - mTarget.GetPosition();
    // A quarter of the squared distance is the square of half the distance: 400 units give 40000,
    // which is 200 squared.
    mLaunchRange = d.Dot(d) * 0.25f;
    const Vector3* error = UsableAimError(a2);
    mAimError = error != nullptr ? *error : Vector3(0.0f, 0.0f, 0.0f);
    return result;
}

// The point is turned into the object's frame, where the box lies along the axes. Scaling the
// bounds instead of the point avoids a division: a maximum of 2 at scale 1.5 admits 3.
bool Missile::IsInsideBox(const PhysicalObject& object, const Vector3& point)
{
    const Vector3 local = object.mWorldToBody.Rotate(point - object.mPosition);
    const Vector3& s = object.mScale;
    return local.x >= object.mBoxMin.x * s.x && local.x <= object.mBoxMax.x * s.x &&
           local.y >= object.mBoxMin.y * s.y && local.y <= object.mBoxMax.y * s.y &&
           local.z >= object.mBoxMin.z * s.z && local.z <= object.mBoxMax.z * s.z;
}

Vector3 Missile::BoxMiddle(const PhysicalObject& object)
{
    const Vector3 middle = 0.5f * (object.mBoxMin + object.mBoxMax);
    const Vector3& s = object.mScale;
    // Scale applies along the object's own axes, so it must come before the rotation.
    return object.mPosition + object.mOrientation.Rotate(Vector3(middle.x * s.x, middle.y * s.y, middle.z * s.z));
}

void Missile::ApplyControls(const Vector3& gravity)
{
    mTorque = Vector3(0.0f, 0.0f, 0.0f);
    const PhysicalObject* target = nullptr;
    if (!mTarget.mIsPosition) {
        ObjectManager* objects = WorldObjects();
        target = objects != nullptr ? objects->FindCollidable(mTarget.mObjectId) : nullptr;
        if (target == nullptr || !target->mActive) {
            // Coasting without thrust.
            mAcceleration = Vector3(0.0f, 0.0f, 0.0f);
            return;
        }
        // Tested before steering. The hit carries the missile's own id, and the thrust of the step
        // before stays in force.
        if (IsInsideBox(*target, mPosition)) {
            if (Arbiter* arbiter = WorldArbiter()) {
                MessageArg shooter(mId);
                arbiter->SendToObjectId(target->mId, kMsgHit, &shooter, nullptr);
            }
            return;
        }
    }
    // The error is a world offset that stays the same from step to step, so the shot holds its
    // course beside the target instead of correcting the miss.
    Vector3 aim = mTarget.GetPosition() + mAimError;
    if (target != nullptr) {
        // A vehicle's position is the foot of its kit (on the ground, or
        // under a helicopter's belly): a missile steered there passes under
        // the box its fuse looks for, or meets the ground short of it. It
        // steers at the box's middle.
        aim += BoxMiddle(*target) - target->mPosition;
        // Lead a moving target by the time to cover the distance at 300.
        const float lead = (mPosition - target->mPosition).Length() * kLeadTimePerUnit;
        // A target 600 units away moving at 20 units per second gets a lead of 2 seconds, so the
        // aim point moves 40 units ahead of it.
        aim += lead * target->GetWorldVelocity();
    }
    mAcceleration = SteerTowards(mWorldToBody.Rotate(aim - mPosition), gravity);
}

// The starting demand is D minus the velocity, the change needed to cover D in one second. The
// ranges then follow the speed: at 150 the final run begins under 75 horizontal units, hard
// steering lies between about 106 and 150 units, and loft beyond 150. mMaxAcceleration is not
// applied here.
Vector3 Missile::SteerTowards(const Vector3& d, const Vector3& gravity)
{
    const Vector3 v = mVelocity;
    Vector3 a = d - v;
    const float horizontal = d.x * d.x + d.y * d.y;
    const float speedSquared = v.Dot(v);
    const float distanceSquared = d.Dot(d);
    if (horizontal <= kCloseSquared) {
        a = Vector3(0.0f, 0.0f, 0.0f);
        // With the target dropped, later steps find no object and coast instead of circling the
        // aim point.
        mTarget.SetObject(kNoObjectId);
    } else if (horizontal < speedSquared / 4.0f) {
        // The final run: straight at the aim point.
        mVelocity = kTerminalSpeed * d * (1.0f / std::sqrt(distanceSquared));
        // The root above cannot be zero, since D is more than 10 units long here. The thrust still
        // uses v, the velocity from before it was overwritten.
        a -= gravity;
    } else if (d.Dot(v) >= 0.0f) {
        // Behind the missile the target gets no help against gravity.
        if (mAirTarget == 1)
            a -= (distanceSquared > speedSquared ? kAirLoftFactor : 1.0f) * gravity;
        else if (distanceSquared > speedSquared)
            a -= kGroundLoftFactor * gravity;
        else if (distanceSquared > speedSquared / 2.0f && distanceSquared > kSteerHardSquared) {
            // Sideways and vertical demand is raised before gravity is taken off, so the gravity
            // term itself is not multiplied by 8.
            a.y *= kSteerHardFactor;
            a.z *= kSteerHardFactor;
            a -= gravity;
        } else
            a -= gravity;
    }
    // No braking thrust.
    if (a.x < 0.0f)
        a.x = 0.0f;
    return a;
}

void Missile::Draw(int32_t pass)
{
    PhysicalObject::Draw(pass);
    if (gGameApp != nullptr && gGameApp->mConsoleValues.mNeon && (pass & 2) != 0)
        DrawFlightLines();
}

// Debug view: the world velocity in green and the world thrust in yellow.
void Missile::DrawFlightLines()
{
    struct Line
    {
        Vector3 direction;
        Color color;
        const char* owner;
    };
    const Line lines[] = {
        {mOrientation.Rotate(mVelocity), LineColor(0, 255, 0), "Actor"},
        {mOrientation.Rotate(mAcceleration), LineColor(255, 255, 0), "Missile"},
    };
    for (const Line& line : lines) {
        // The line ends are already world coordinates, so the matrix must add no placement of its
        // own.
        if (!gRenderer.SetWorldMatrix(Transform())) {
            gLogStream << line.owner << "::Draw() -- couldn't set world matrix\n";
            gLogStream.Flush();
            continue;
        }
        if (!gRenderer.SetMaterial(gRenderer.GetColorMaterial(line.color))) {
            gLogStream << line.owner << "::Draw() -- couldn't set material\n";
            gLogStream.Flush();
            continue;
        }
        Vertex ends[2];
        const Vector3 tip = mPosition + line.direction;
        ends[0].SetPosition(mPosition.x, mPosition.y, mPosition.z);
        ends[0].SetColor(line.color);
        ends[1].SetPosition(tip.x, tip.y, tip.z);
        ends[1].SetColor(line.color);
        const HRESULT result = gRenderer.DrawPrimitive(D3DPT_LINELIST, D3DVT_LVERTEX, ends, 2, 0);
        if (result != 0) {
            gLogStream << "bad draw value: " << result << "\n";
            gLogStream.Flush();
        }
    }
}

bool Missile::SaveState(std::ostream& out)
{
    if (!Bomb::SaveState(out))
        return false;
    // A trail that is gone is stored as no trail, so a load cannot pick up another effect under
    // its old id.
    WriteStateUInt32(out, FindTrail() != nullptr ? mTrailId : kNoObjectId);
    WriteStateInt32(out, mAirTarget);
    WriteFloatBinary(out, mLaunchRange);
    WriteVector3(out, mAimError);
    return !out.fail();
}

bool Missile::LoadState(std::istream& in)
{
    if (!Bomb::LoadState(in))
        return false;
    // Read into locals first, so a short or refused record leaves the missile's own fields
    // untouched, though the bomb's part is already loaded.
    uint32_t trail = kNoObjectId;
    int32_t air = mAirTarget;
    float range = mLaunchRange;
    Vector3 error = mAimError;
    ReadStateUInt32(in, trail);
    ReadStateInt32(in, air);
    ReadFloatBinary(in, range);
    ReadVector3(in, error);
    if (in.fail()) {
        gLogStream << "Missile: short missile state\n";
        gLogStream.Flush();
        return false;
    }
    if (const char* fault = StoredOffsetFault(error)) {
        LogLine("Saved state: object " + std::to_string(mId) + "'s aim error " + fault);
        // Marks the stream as failed too, so later reads from it stop as well.
        in.setstate(std::ios::failbit);
        return false;
    }
    mTrailId = trail;
    // The trail may not be loaded yet; the id is kept and each tick looks again.
    FindTrail();
    mAirTarget = air;
    mLaunchRange = range;
    mAimError = error;
    return true;
}

bool Missile::DumpState(std::ostream& out)
{
    if (!Bomb::DumpState(out))
        return false;
    StateLocale classic(out);
    // Written as a signed number and cast back in ReadState, so ids from 0x80000000 up appear
    // negative but survive the round trip.
    WriteStateLine(out, static_cast<int32_t>(FindTrail() != nullptr ? mTrailId : kNoObjectId));
    WriteStateLine(out, mAirTarget);
    WriteStateFloatLine(out, mLaunchRange);
    WriteStateLine(out, mAimError);
    return !out.fail();
}

bool Missile::ReadState(std::istream& in)
{
    if (!Bomb::ReadState(in))
        return false;
    StateLocale classic(in);
    int32_t trail = -1;
    int32_t air = mAirTarget;
    float range = mLaunchRange;
    Vector3 error = mAimError;
    in >> trail >> air;
    ReadFloatLenient(in, range);
    in >> error;
    if (in.fail()) {
        gLogStream << "Missile: bad or short missile text state\n";
        gLogStream.Flush();
        return false;
    }
    if (const char* fault = StoredOffsetFault(error)) {
        LogLine("Saved state: object " + std::to_string(mId) + "'s aim error " + fault);
        in.setstate(std::ios::failbit);
        return false;
    }
    mTrailId = static_cast<uint32_t>(trail);
    FindTrail();
    mAirTarget = air;
    mLaunchRange = range;
    mAimError = error;
    return true;
}
