// The tracked ground vehicle: tanks, carriers, self-propelled guns and the
// base of the bridgelayer. Turns the drive vector and the desired heading
// into accelerations (turning on the spot when the drive vector lies off to
// the side, reversing when it lies behind a hull that already faces the
// desired way), animates its tread texture and digs in while fortified,
// drawing a ring of fortification pieces around itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>

#include "core/Vector3.h"
#include "units/GroundVehicle.h"

class Material;
class TreadMark;

class Tracked : public GroundVehicle
{
public:
    // Physical limits of a freshly made tracked object (the template keeps
    // them) and of its clones, body speed per axis and mass.
    static constexpr float kTemplateMaxSpeed = 90.0f;
    static constexpr float kTemplateMass = 90000.0f;
    static constexpr float kCloneMaxSpeed = 30.0f;
    static constexpr float kCloneMass = 30000.0f;
    static constexpr float kDefaultMaxAcceleration = 6.0f;
    // Clamps of the kept inputs.
    static constexpr float kMinThrottle = -0.5f;
    static constexpr float kMaxThrottle = 1.0f;

    Tracked();
    // Copies the Actor part and the inputs; a clone is a vehicle on the map,
    // so it takes the lighter body (30 a second per axis, mass 30000).
    Tracked(const Tracked& other);
    // Forgets the tread marks (they stay until their own lifetime ends).
    ~Tracked() override;

    GameObject* Clone() const override;
    // Actor's binding, then the two tread points from the dirt points.
    void BindResources(FILE* file) override;
    // Actor's update, then the tread marks.
    void Update(float dt) override;
    // The shadow, Actor's drawing, then the fortification ring while dug in.
    void Draw(int32_t pass) override;
    // Dig-in, the tread texture, then Actor's animation step.
    void Move(float dt) override;
    // The tracked drive on the ground, nothing in the air or as a wreck.
    void ApplyControls(const Vector3& gravity) override;

    // Kept and saved; the drive steers by the drive vector alone.
    void SetSteering(float steering) override;
    void SetThrottle(float throttle) override;

    // The accelerations of the tracked drive from the drive vector, the
    // desired heading, the heading and the velocity.
    void TrackedDrive();

    // Pieces of the fortification ring, 0 to 8: the fourth saved value.
    float mDigIn = 0.0f;

    // The tread material, chosen on first use (the renderer's).
    Material* mTreadMaterial = nullptr;
    // The marks being laid (the object manager's), null between marks.
    TreadMark* mLeftTreadMark = nullptr;
    TreadMark* mRightTreadMark = nullptr;
    // Tread points in model space, scaled: midpoints of the dirt points.
    Vector3 mLeftTreadPoint{0.0f, 0.0f, 0.0f};
    Vector3 mRightTreadPoint{0.0f, 0.0f, 0.0f};

protected:
    float& ConcealmentPieces() override { return mDigIn; }

private:
    void UpdateTreadTexture(float dt);
    // The ring of fortification pieces, each left out where another object
    // stands on its outer point.
    void DrawFortification();
};
