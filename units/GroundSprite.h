// A textured decal laid on the terrain: a fan of six lit vertices (centre,
// four corners, the first corner again) whose heights follow the ground.
// Scorch marks and vehicle shadows use it.
#pragma once

#include "common/renderer/Vertex.h"
#include "core/Quat.h"
#include "core/Vector3.h"
#include "units/EffectBlending.h"

class Material;

class GroundSprite
{
public:
    static constexpr int kVertexCount = 6;
    // Lift above the ground of the centre and of the corners.
    static constexpr float kCentreLift = 1.5f;
    static constexpr float kCornerLift = 0.75f;

    GroundSprite();
    virtual ~GroundSprite() = default;

    // Stores the half extents and finds (or makes) the texture's material;
    // true when a material with a texture was obtained. The int is not read.
    virtual bool Initialize(const char* texture, float halfWidth, float halfHeight, bool loadMaterials, int unused);
    GroundSprite& operator=(const GroundSprite& other) = default;
    GroundSprite(const GroundSprite& other) = default;

    // The decal at the position, turned by the orientation, scaled on its two
    // axes, with blending on and Z writes off; every state is restored.
    virtual void Draw(const Vector3& position, const Quat& orientation, float scaleX, float scaleY);
    // Fills the six vertices for a draw (heights from the terrain); false
    // without a material.
    bool BuildFan(const Vector3& position, const Quat& orientation, float scaleX, float scaleY);

    Material* GetMaterial() const { return mMaterial; }
    const Vertex* GetVertices() const { return mVertices; }

    Vertex mVertices[kVertexCount];
    Material* mMaterial = nullptr; // not owned
    float mHalfWidth = 0.0f;
    float mHalfHeight = 0.0f;

protected:
    // Draw's body, with colour keying as asked.
    void DrawFan(const Vector3& position, const Quat& orientation, float scaleX, float scaleY,
                 EffectBlending::ColorKey colorKey);
};
