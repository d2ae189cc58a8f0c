// A light from a fixed direction with Lambert shading, scaled by the
// renderer's gamma value.
#pragma once

#include "common/renderer/Light.h"

class DirectionalLight : public Light
{
public:
    DirectionalLight();
    // The direction scaled to unit length by the fast inverse square root.
    explicit DirectionalLight(const Vector3& direction);
    ~DirectionalLight() override;

    void ApplyToVertex(const Vector3& position, const Vector3& normal, Color& color, const Color& baseColor,
                       bool lit) override;
    // Turns the direction into the object's own frame (only the orientation
    // counts), so untransformed normals can be lit directly.
    void BeginObject(const Vector3& position, const Quat& orientation, float scale) override;
    // Puts the world direction back.
    void EndObject() override;

    // The way the light travels, unit length.
    Vector3 mDirection{0.0f, 0.0f, -1.0f};
    Vector3 mSavedDirection{0.0f, 0.0f, -1.0f};
};
