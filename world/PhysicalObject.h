// A drawn object with a body: a model kit, a box, mass and inertia, a
// velocity and spin that a simple rigid-body step advances every tick under
// gravity and ground contact, hit points, six armour values and a damage
// state that picks the model variant. It takes hits (message 10), turns them
// into damage (message 9) and leaves debris and smoke when destroyed
// (message 24). Registered physical objects are listed in the object
// manager's physical-object array and, by their motion flags, in its mover
// and collider lists.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>

#include "common/renderer/Vertex.h"
#include "core/Matrix3.h"
#include "core/Quat.h"
#include "core/Vector3.h"
#include "world/VisibleObject.h"

class Light;
class MessageArg;
class ModelKit;
class Terrain;

// Bits of PhysicalObject::mMotionFlags.
inline constexpr uint32_t kMotionRespond = 0x4;     // takes part in collision responses
inline constexpr uint32_t kMotionCollider = 0x8;    // listed in the collision bands
inline constexpr uint32_t kMotionGroundCheck = 0x10; // tested for landing after flight
inline constexpr uint32_t kMotionMover = 0x20;      // tested against the bands

class PhysicalObject : public VisibleObject
{
public:
    // Bytes of PhysicalObject's part of the template record and of the
    // binary state.
    static constexpr int kTemplateSize = 44;
    static constexpr int kStateSize = 187;
    static constexpr int kSectorCount = 6;
    static constexpr int kDebugBoxIndexCount = 24;
    // Damage states.
    static constexpr int32_t kIntact = 0;
    static constexpr int32_t kDamaged = 1;
    static constexpr int32_t kDestroyed = 2;
    // Gravity along z in world units per second squared: 3 x -9.8 as the
    // float it rounds to.
    static constexpr float kGravity = -29.400002f;
    // An underside more than this above the ground is airborne.
    static constexpr float kAirborneHeight = 3.0f;
    // Boxes with a larger volume (cubic units) are big structures.
    static constexpr float kLargeStructureVolume = 512000.0f;

    PhysicalObject();
    // Every field but the model kit, which stays null until resources are
    // bound again.
    PhysicalObject(const PhysicalObject& other);
    // Leaves the physical-object array and the mover and collider lists.
    ~PhysicalObject() override;

    GameObject* Clone() const override;
    // Reads the model kit from the open resource file and the bounds from
    // it; nothing without a file.
    void BindResources(FILE* file) override;
    // The rigid-body step (skipped at rest), then VisibleObject's update.
    void Update(float dt) override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    // Messages 3, 4, 5, 9, 10 and 24; every message then goes to the base,
    // and the result is the base's plus 1 when this handler took it.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;
    float GetDetectability() override;
    // VisibleObject's data, then mass, motion flags, armour, hit points,
    // detectability and damage state (44 bytes).
    bool ReadTemplate(FILE* file) override;
    // VisibleObject's registration, then the physical-object array, the
    // mover and collider lists and the forces' watched objects.
    void Register() override;
    // Relights the kit's parts for the level of detail and damage state when
    // the object is drawn at all.
    void UpdatePartTransforms(Light& light) override;
    void Draw(int32_t pass) override;

    // Appended after Move: the steering forces of a step. Clears this
    // step's acceleration and torque; gravity (body axes) is not used here.
    virtual void ApplyControls(const Vector3& gravity);

    // 2 with no hit points left, 1 when damaged at all, else 0.
    int32_t GetDamageLevel() const;
    void SetDamageState(int32_t state);
    // Turns one round's attack into damage against the sector's armour and
    // sends it to the object itself as message 9. The kind is not used.
    void ApplyArmourDamage(int32_t kind, int32_t sector, uint32_t attack);
    // Box, radius, debug box, inertia and rest state from the model kit.
    void UpdateBounds();
    // The average of the ground's normals under the four contact points;
    // straight up when airborne or not ground-clamped.
    void AverageGroundNormal(Vector3& normal) const;
    // Places a body point in the world and compares it with the ground: in
    // contact within 3 of the ground (depth 0) or deeper below it (depth =
    // ground - z); no contact above.
    bool TestContact(const Vector3& bodyPoint, Vector3& worldPoint, float& depth) const;
    // Finds which face of the box points down and rebuilds the contact
    // points and support centre when it changed.
    void ChooseSupportFace();
    void PlayImpactSound(GameObject* shooter, int variant);
    void PlayDestructionSound();

    // The sector 0..5 of the victim that a shooter at that position faces.
    int32_t GetHitSector(const Vector3& shooterPosition) const;
    // The velocity in world axes.
    Vector3 GetWorldVelocity() const;
    // Why the loader would refuse the body's motion as it stands (field
    // names which), or null: the velocity and spin beyond any speed, or any
    // motion value, limit or inertia that is not finite. LoadState refuses
    // a state by this check, and a save is refused by it alike.
    const char* StoredMotionFault(const char*& field) const;
    // After binding and after each integration: ground height, run-off
    // deck rescue, airborne flag, alignment, support face, clamp, rest.
    void GroundStep();

    // Saved by SaveState/LoadState and DumpState/ReadState, in this order.
    bool mAtRest;
    bool mDynamic;
    bool mAirborne;
    float mMass;
    Vector3 mVelocity; // body axes, units per second
    Vector3 mMaxVelocity;
    Vector3 mAcceleration; // body axes
    float mMaxAcceleration;
    Quat mWorldToBody; // the conjugate of the orientation
    Vector3 mAngularVelocity; // body axes, radians per second
    Vector3 mMaxAngularVelocity;
    Vector3 mAngularMomentum; // only z is integrated
    Vector3 mTorque;
    Matrix3 mInertia;
    Matrix3 mInverseInertia;
    int32_t mDamageState;

    bool mWasAirborne;
    float mBoundingRadius;
    float mHeight; // scaled height of the model box
    uint32_t mMotionFlags;
    // Corners and centre of the box face that points down (body axes); the
    // centre's z is the offset of the underside.
    Vector3 mContactPoints[4];
    Vector3 mSupportCentre;
    // The face that points down: +-1, +-2, +-3 for the x, y and z axes.
    int32_t mSupportFace;
    float mDetectability;
    ModelKit* mModelKit; // the kit library's; not copied by cloning
    int32_t mArmour[kSectorCount];
    int32_t mMaxHitPoints;
    int32_t mHitPoints;
    Vertex mDebugBoxVertices[8];
    uint16_t mDebugBoxIndices[kDebugBoxIndexCount];
    Vector3 mLastPosition; // after the previous step

    // Not saved: the pick index's slot for this object, a hint the index
    // checks before trusting it; a copy starts without one.
    mutable int32_t mPickSlot = -1;

private:
    // Steps of Update.
    void ApplyForces(const Vector3& gravity);
    void Integrate(float dt);
    // A tracked or wheeled vehicle whose ground fell away under it.
    void KeepGroundVehicleOnDeck(const Terrain& terrain, float ground);
    void DrawDebugBox();
    // Structures and bridges are known to other forces from the start.
    void WatchFromForces();
    // Takes the object out of every force's watched objects (they hold its
    // pointer).
    void UnwatchFromForces();

    // Messages, one function each; true when this class took the message.
    bool OnSetVelocity(const MessageArg* a1, bool worldAxes);
    bool OnSetWorldSpin(const MessageArg* a1);
    bool OnDamage(const MessageArg* a1);
    bool OnHit(const MessageArg* a1, const MessageArg* a2);
    bool OnDestroyed();

    // Parts of the hit: without a shooter, and from the shooter.
    bool OnHitByNoOne();
    bool OnHitBy(GameObject& shooter, int rounds, int variant);
    // The damage kind and strength a shooter's hit carries; false when the
    // hit does nothing. noDebris: the hit leaves no debris or smoke.
    bool GetHitStrength(GameObject& shooter, int32_t sector, int32_t& kind, int32_t& strength, bool& noDebris);
    void LeaveImpactEffect(int32_t sector);
    void OnHitWhileDestroyed(bool noDebris);
    void OnKilledBy(GameObject& shooter, bool noDebris);

    // Effects made for this object by template name; null when there is no
    // such template.
    GameObject* SpawnEffect(const char* templateName, const Vector3& position);
    void SpawnSmoke(bool large);
    // Gibs at the object, with its world velocity while it flies.
    GameObject* SpawnGibs();
    void PlayKillVoice();
    // Volume (percent) of the one-shot sounds of physical objects.
    static float EffectsVolume();
};
