/*
 * Holds the behaviour that drawn objects share: their tick, their saved state, their place in the
 * manager's visible-object table, and the tests for picking, visibility and detail. State travels
 * in two forms, text through DumpState and ReadState and binary through SaveState and LoadState,
 * and each pair must keep the same field order. In all of these, and in the template reader,
 * GameObject's part comes first and its failure ends the call. Drawing and motion are empty hooks
 * here, and Update calls the motion hook.
 */
#include "world/VisibleObject.h"

#include <new>

#include "common/renderer/Renderer.h"
#include "core/Geometry.h"
#include "terrain/Terrain.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/StateFields.h"
#include "world/TemplateFields.h"
#include "world/WorldAccess.h"

// Starts as a unit cube centred on the position. mBox is built from mBoxMin and mBoxMax, so those
// two must stay declared before it in the class, since members are initialised in declaration
// order.
VisibleObject::VisibleObject()
    : mSpareFloat(0.0f), mGroundClamp(true), mAlignToGround(true), mDrawable(true), mShowDebugBox(false),
      mRadius(0.7f), mBoxMin(-0.5f, -0.5f, -0.5f), mBoxMax(0.5f, 0.5f, 0.5f), mBox(mBoxMin, mBoxMax),
      mSelected(false), mLevelOfDetail(0)
{
    mFlags |= kFlagVisibleObject;
}

VisibleObject::VisibleObject(const VisibleObject& other)
    : GameObject(other), mSpareFloat(other.mSpareFloat), mGroundClamp(other.mGroundClamp),
      mAlignToGround(other.mAlignToGround), mDrawable(other.mDrawable), mShowDebugBox(other.mShowDebugBox),
      mRadius(other.mRadius), mBoxMin(other.mBoxMin), mBoxMax(other.mBoxMax), mBox(other.mBox),
      mSelected(other.mSelected), mLevelOfDetail(other.mLevelOfDetail)
{
}

VisibleObject::~VisibleObject()
{
    // GameObject's destructor runs after this body, so mRegistered and mId can still be read here.
    ObjectManager* manager = WorldObjects();
    if (mRegistered && manager != nullptr)
        manager->mVisibleObjects.RemoveEntry(mId, this);
}

GameObject* VisibleObject::Clone() const
{
    return new (std::nothrow) VisibleObject(*this);
}

void VisibleObject::Update(float dt)
{
    if (!mActive)
        return;
    // The clamp comes before Move, so a step that ends at x = -2 keeps that value until the next
    // Update sets it to 0.
    if (mPosition.x < 0.0f)
        mPosition.x = 0.0f;
    if (mPosition.y < 0.0f)
        mPosition.y = 0.0f;
    Move(dt);
    GameObject::Update(dt);
}

bool VisibleObject::ReadState(std::istream& in)
{
    if (!GameObject::ReadState(in))
        return false;
    StateLocale classic(in);
    ReadFloatLenient(in, mSpareFloat);
    ReadStateTextFlag(in, mGroundClamp);
    ReadStateTextFlag(in, mAlignToGround);
    ReadStateTextFlag(in, mDrawable);
    ReadStateTextFlag(in, mShowDebugBox);
    // Only a failed read counts. Reaching the end of the stream right after the last value is
    // fine, so good() would be too strict here.
    return !in.fail();
}

bool VisibleObject::DumpState(std::ostream& out)
{
    if (!GameObject::DumpState(out))
        return false;
    StateLocale classic(out);
    WriteStateFloatLine(out, mSpareFloat);
    WriteStateLine(out, mGroundClamp ? 1 : 0);
    WriteStateLine(out, mAlignToGround ? 1 : 0);
    WriteStateLine(out, mDrawable ? 1 : 0);
    WriteStateLine(out, mShowDebugBox ? 1 : 0);
    return true;
}

bool VisibleObject::LoadState(std::istream& in)
{
    if (!GameObject::LoadState(in))
        return false;
    // Values carry no tags, so a field added here must be added at the same place in SaveState and
    // counted in kStateSize.
    ReadFloatBinary(in, mSpareFloat);
    ReadStateFlag(in, mGroundClamp);
    ReadStateFlag(in, mAlignToGround);
    ReadStateFlag(in, mDrawable);
    ReadStateFlag(in, mShowDebugBox);
    return in.good();
}

bool VisibleObject::SaveState(std::ostream& out)
{
    if (!GameObject::SaveState(out))
        return false;
    WriteFloatBinary(out, mSpareFloat);
    WriteStateFlag(out, mGroundClamp);
    WriteStateFlag(out, mAlignToGround);
    WriteStateFlag(out, mDrawable);
    WriteStateFlag(out, mShowDebugBox);
    return out.good();
}

bool VisibleObject::ReadTemplate(FILE* file)
{
    if (!GameObject::ReadTemplate(file))
        return false;
    // The flags are stored as 32-bit integers, and any nonzero value means true. With the float
    // and the 32-byte name this makes 4 + 4 + 4 + 32 = 44 bytes. Members are set as they are read,
    // so a short record leaves the earlier ones changed.
    int32_t groundClamp = 0;
    int32_t alignToGround = 0;
    TemplateName resource;
    if (!ReadTemplateFloat(file, mSpareFloat) || !ReadTemplateInt32(file, groundClamp))
        return false;
    mGroundClamp = groundClamp != 0;
    if (!ReadTemplateInt32(file, alignToGround))
        return false;
    mAlignToGround = alignToGround != 0;
    if (!ReadTemplateName(file, resource))
        return false;
    SetResourceName(resource, kTemplateNameSize);
    return true;
}

void VisibleObject::Register()
{
    if (mRegistered)
        return;
    GameObject::Register();
    ObjectManager* manager = WorldObjects();
    // The flag is tested again because the object enters the table only if GameObject's
    // registration took effect. The destructor relies on the same flag to decide on removal.
    if (mRegistered && manager != nullptr)
        manager->mVisibleObjects.Insert(mId, this);
}

const String& VisibleObject::GetTemplateName() const
{
    return mTemplateName;
}

void VisibleObject::UpdatePartTransforms(Light&)
{
}

void VisibleObject::Draw(int32_t)
{
}

void VisibleObject::Move(float)
{
}

bool VisibleObject::IsOnVisibleTerrain() const
{
    const Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return false;
    const float x = mPosition.x;
    const float y = mPosition.y;
    const float r = mRadius;
    // The corner (x + r, y - r) is not among them.
    const Vector3 points[] = {
        {x, y, 0.0f}, {x + r, y, 0.0f}, {x + r, y + r, 0.0f}, {x - r, y + r, 0.0f}, {x - r, y - r, 0.0f},
    };
    // One point inside is enough. At (100, 50) with radius 10 the points tried are (100, 50),
    // (110, 50), (110, 60), (90, 60) and (90, 40).
    for (const Vector3& point : points) {
        if (terrain->IsPointInCullingImage(point))
            return true;
    }
    return false;
}

bool VisibleObject::HitTest(const Vector3& start, const Vector3& direction, float& distance) const
{
    // The sphere only filters: its two distances are not used further, but a ray that misses it is
    // rejected even if it would meet the box.
    float t1 = 0.0f;
    float t2 = 0.0f;
    if (!IntersectRaySphere(start, direction, mPosition, mRadius, &t1, &t2))
        return false;
    float tNear = 0.0f;
    float tFar = 0.0f;
    if (!IntersectRayBox(start, direction, mBox, mPosition, mOrientation, mScale, &tNear, &tFar))
        return false;
    // The box test also meets boxes behind the start; a ray that starts
    // inside the box hits it at once.
    if (tFar < 0.0f)
        return false;
    // Entering at 5 and leaving at 8 gives 5; entering at -2 and leaving at 3 gives 0. On a miss
    // the caller's distance is not written here.
    distance = tNear > 0.0f ? tNear : 0.0f;
    return true;
}

void VisibleObject::UpdateLevelOfDetail()
{
    // Without a camera the previous level stays.
    const Observer* camera = WorldCamera();
    if (camera == nullptr)
        return;
    const Vector3 d = mPosition - camera->mPosition;
    const float distanceSquared = d.Dot(d);
    // Zooming narrows the finest range and widens the middle one. On a hardware device an object
    // 320 away gets level 0 normally but 1 when zoomed, and one 800 away gets 2 normally but 1
    // when zoomed.
    const float nearDistance = camera->mZoomed ? kZoomedNearDistance : kNearDistance;
    const float farDistance = camera->mZoomed ? kZoomedFarDistance : kFarDistance;
    // On a device that is not hardware, a near object falls through to level 1, so level 0 is
    // never chosen there.
    if (distanceSquared < nearDistance * nearDistance && gRenderer.CurrentDeviceIsHardware())
        mLevelOfDetail = 0;
    else if (distanceSquared < farDistance * farDistance)
        mLevelOfDetail = 1;
    else
        mLevelOfDetail = 2;
}
