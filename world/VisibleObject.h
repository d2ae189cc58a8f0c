// The base of every object drawn in the world: a bounding sphere and box for
// ray picking, the level of detail chosen by the distance to the camera, the
// visibility test against the terrain's culling image, the flags that tie a
// drawn object to the ground, and the drawing and motion operations that the
// drawn classes override. Registered visible objects are listed in the object
// manager's visible-object table, which DrawObjects walks twice a frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>

#include "core/BoundingBox.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "world/GameObject.h"

class Light;

class VisibleObject : public GameObject
{
public:
    // Bytes of VisibleObject's part of the template record and of the binary
    // state.
    static constexpr int kTemplateSize = 44;
    static constexpr int kStateSize = 8;
    // Level-of-detail thresholds: distance from the camera in world units,
    // with the camera zoomed and otherwise.
    static constexpr float kZoomedNearDistance = 300.0f;
    static constexpr float kZoomedFarDistance = 900.0f;
    static constexpr float kNearDistance = 350.0f;
    static constexpr float kFarDistance = 750.0f;
    // Pass bits of Draw: 2 is the model pass, 1 the effects pass.
    static constexpr int32_t kPassEffects = 1;
    static constexpr int32_t kPassModels = 2;

    VisibleObject();
    // Every field is copied (GameObject's copy rules apply to its part).
    VisibleObject(const VisibleObject& other);
    // Leaves the visible-object table.
    ~VisibleObject() override;

    GameObject* Clone() const override;
    // Inactive objects do nothing; otherwise negative x and y become 0 (the
    // world starts at the origin), then Move, then the lifetime count-down.
    void Update(float dt) override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    // GameObject's 72 bytes, then 44: spare float, ground clamp, align to
    // ground, resource name.
    bool ReadTemplate(FILE* file) override;
    // GameObject's registration, then the visible-object table, once.
    void Register() override;

    // Virtual operations appended after GameObject's, in this order.
    virtual const String& GetTemplateName() const;
    // Relights the model's parts with the light (nothing here).
    virtual void UpdatePartTransforms(Light& light);
    // Draws the object for the pass bits (nothing here).
    virtual void Draw(int32_t pass);
    // The per-tick motion step of the moving classes (nothing here).
    virtual void Move(float dt);

    // Whether any of five points around the position lies in the terrain's
    // culling image; false without a terrain.
    bool IsOnVisibleTerrain() const;
    // The ray against the bounding sphere, then against the placed box; on a
    // hit of both, distance := the distance along the ray.
    bool HitTest(const Vector3& start, const Vector3& direction, float& distance) const;
    // Chooses mLevelOfDetail from the squared distance to the camera.
    void UpdateLevelOfDetail();

    // Saved by SaveState/LoadState and DumpState/ReadState, in this order.
    float mSpareFloat; // the camera keeps its ground clearance here
    bool mGroundClamp;
    bool mAlignToGround;
    bool mDrawable;
    bool mShowDebugBox;

    float mRadius; // bounding sphere about the position
    // Model box corners in the object's own axes, unscaled.
    Vector3 mBoxMin;
    Vector3 mBoxMax;
    BoundingBox mBox;
    // The vehicle belongs to the selected platoon.
    bool mSelected;
    // 0 (finest), 1 or 2.
    int32_t mLevelOfDetail;
};
