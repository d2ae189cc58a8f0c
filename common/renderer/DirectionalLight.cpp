/*
 * Adds one directional light to vertex colours. The calls for an object are bracketed: BeginObject
 * saves the world direction and rotates the working one, ApplyToVertex reads it for each vertex,
 * and EndObject restores it. Only one direction is saved, so the pairs cannot nest.
 */
#include "common/renderer/DirectionalLight.h"

#include <algorithm>

#include "common/renderer/Renderer.h"
#include "core/FastSqrt.h"

DirectionalLight::DirectionalLight()
{
    mKind = kKindDirectional;
}

DirectionalLight::DirectionalLight(const Vector3& direction) : DirectionalLight()
{
    const float scale = FastInvSqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    mDirection = Vector3(direction.x * scale, direction.y * scale, direction.z * scale);
}

DirectionalLight::~DirectionalLight() = default;

void DirectionalLight::ApplyToVertex(const Vector3&, const Vector3& normal, Color& color, const Color& baseColor,
                                     bool lit)
{
    float k = -mDirection.Dot(normal) * gRenderer.mGamma;
    // Written as a negated test so that a NaN is dropped along with surfaces facing away.
    if (!(k > 0.0f))
        return;
    if (!lit)
        k = -k;
    Color scaled;
    baseColor.Scale(k, scaled);
    Color contribution;
    mColor.Modulate(scaled, contribution);
    color.Set(std::min(255, color.Red() + contribution.Red()), std::min(255, color.Green() + contribution.Green()),
              std::min(255, color.Blue() + contribution.Blue()), color.Alpha());
}

void DirectionalLight::BeginObject(const Vector3&, const Quat& orientation, float)
{
    // Saved before the early return, because EndObject restores it unconditionally.
    mSavedDirection = mDirection;
    const float length = orientation.x * orientation.x + orientation.y * orientation.y +
                         orientation.z * orientation.z + orientation.w * orientation.w;
    if (!(length > 0.0f))
        return;   // no rotation to undo
    // Conjugate over squared length inverts a non-unit quaternion too: w = 2 alone gives 2 / 4 =
    // 0.5.
    const Quat inverse(-orientation.x / length, -orientation.y / length, -orientation.z / length,
                       orientation.w / length);
    mDirection = inverse.Rotate(mDirection);
}

void DirectionalLight::EndObject()
{
    mDirection = mSavedDirection;
}
