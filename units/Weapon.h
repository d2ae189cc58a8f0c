// One gun, launcher or machine gun mounted on a vehicle; a world object of
// its own without a model. It turns three named parts of its vehicle's kit
// (rotator, elevator, emittor) towards the vehicle's target and, told to
// fire, spawns muzzle flashes and munitions (or a machine-gun hit), plays
// its firing sound and starts its reload.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

#include "core/Quat.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "world/GameObject.h"

class Actor;
class Force;
class KitModel;
class OrderTarget;
class RandomGenerator;
class SoundBuffer;
class Unit;

// Weapon::mKind: what one shot produces.
inline constexpr int32_t kWeaponGun = 0;
inline constexpr int32_t kWeaponMissile = 1;
inline constexpr int32_t kWeaponSelectiveMissile = 2;
inline constexpr int32_t kWeaponMachineGun = 3;

// One angle of a part's orientation, kept with the orientation it was
// taken of: asked again about the same orientation (bit for bit), it gives
// the angle it gave before without computing it again.
class PartAngleMemo
{
public:
    template <typename Angle>
    float Get(const Quat& orientation, Angle angle)
    {
        if (!mValid || std::memcmp(&orientation, &mOrientation, sizeof orientation) != 0) {
            mOrientation = orientation;
            mAngle = angle(orientation);
            mValid = true;
        }
        return mAngle;
    }

private:
    Quat mOrientation;
    float mAngle = 0.0f;
    bool mValid = false;
};

// The last two turns of a part: orientation before, angle, orientation
// after. A part turned again from the same orientation by the same angle
// (bit for bit; a rotator on its bearing turns by 0 every update) takes
// the result it had, without the multiply and the normalisation.
class PartTurnMemo
{
public:
    template <typename Turn>
    void Apply(Quat& orientation, float angle, Turn turn)
    {
        for (Entry& entry : mEntries) {
            if (entry.mValid && std::memcmp(&entry.mAngle, &angle, sizeof angle) == 0 &&
                std::memcmp(&entry.mBefore, &orientation, sizeof orientation) == 0) {
                orientation = entry.mAfter;
                return;
            }
        }
        Entry& entry = mEntries[mNext];
        mNext ^= 1;
        entry.mBefore = orientation;
        entry.mAngle = angle;
        turn(orientation, angle);
        entry.mAfter = orientation;
        entry.mValid = true;
    }

private:
    struct Entry
    {
        Quat mBefore;
        Quat mAfter;
        float mAngle = 0.0f;
        bool mValid = false;
    };
    Entry mEntries[2];
    int mNext = 0;
};

class Weapon : public GameObject
{
public:
    // Bytes of the weapon's part of the template record (after GameObject's)
    // and of the binary state (after GameObject's).
    static constexpr int kTemplateSize = 5 * 32 + 20 * 4;
    static constexpr int kStateSize = 5 * 32 + 15 * 4 + 3;
    // Bytes the second form of the state adds without turret poses (each
    // found part adds a 16-byte orientation).
    static constexpr int kAimStateSize = 4 + 4 + 1 + 1 + 4 + 1 + 1;
    // Muzzle speed (units per second) of the ballistic solve.
    static constexpr float kMuzzleSpeed = 200.0f;
    // The range cap of IsInRange: 880 units, squared.
    static constexpr float kRangeCapSquared = 774400.0f;
    // Offsets (radians) of the idle bearing by formation 0..4 and slot 0..4.
    static const float kIdleOffsets[5][5];

    Weapon();
    // Copies every template field and resets the run-time state.
    Weapon(const Weapon& other);
    // Releases a firing sound that is still held.
    ~Weapon() override;

    GameObject* Clone() const override;
    void BindResources(FILE* file) override;
    void Update(float dt) override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    // 41 fire at an object, 42 fire at the vehicle's target; ignored while
    // not attached or without the vehicle.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;
    // The 25 fields after GameObject's; a failed name logs its text.
    bool ReadTemplate(FILE* file) override;

    // The vehicle, looked up by mOwnerId when not yet resolved.
    Actor* GetOwner();
    // Beyond the minimum range and within the maximum (880 at most); a gun
    // on an artillery vehicle reaches any point beyond its minimum.
    bool IsInRange(const Vector3& point);
    // Strictly after the last fire time plus the reload time.
    bool IsReloaded() const;
    // Current yaw of the rotator part and pitch of the elevator part; 0
    // without the part.
    float GetPartHeading() const;
    float GetPartPitch() const;
    // Yaw (atan2 of y over x) and pitch (atan2 of z over the horizontal
    // length) of the X axis turned by a part's orientation.
    static float YawOf(const Quat& orientation);
    static float PitchOf(const Quat& orientation);
    // The emittor part's pose in the vehicle's kit for its variant and
    // damage state; false without a vehicle or kit.
    bool GetMuzzlePose(Vector3& position, Quat& orientation);

    // Ballistic solve of a shot at R (relative position) with the relative
    // velocity V: pitch and yaw (relative to the vehicle's heading); high
    // angle fire for the artillery. Returns whether the angle found puts
    // the shell within 5 units of the target's height over the first
    // flight-time estimate (nothing relies on it).
    bool SolveBallistic(const Vector3& r, const Vector3& v, bool direct, float& pitch, float& yaw);
    // Flight time of a shot at R with V leaving at angle (radians).
    float EstimateFlightTime(const Vector3& r, const Vector3& v, float angle);
    // The yaw error of a direction relative to the vehicle's heading and the
    // rotator's current yaw, each wrapped once into [-pi, pi].
    float YawError(const Vector3& direction);
    // The same with the vehicle's heading and the rotator's yaw given.
    static float YawError(const Vector3& direction, float vehicleHeading, float partHeading);
    // Fires at the vehicle's current target (messages 41 and 42).
    void Fire();
    // After a journal load: each restored vehicle without weapons adopts
    // (message 17), in its slot order, the unowned restored weapon of each
    // template it lists that lies at its position.
    static void RelinkAfterLoad(const std::vector<GameObject*>& restored);
    // After the relinking: the rotator and elevator parts of the vehicle's
    // kit that the weapon had found are found again and take the
    // orientations the state kept.
    void LinkAfterLoad() override;

    // Accuracy factor of a shot by the platoon's commander and the target.
    float AccuracyFactor(Actor& vehicle, const OrderTarget& target);
    // The aim error a munition adds to its aim point (true shots: zero).
    // Every machine of a network game fires each shot and draws its miss
    // alike: the draw comes from the weapon's id, the fire count and the
    // salvo member, which every machine shares (ShotDraw), for a shot at a
    // vehicle as for one at a point. (Not from the point: the network
    // carries it packed, a fraction of a unit off the giver's.) A shot at a
    // point spreads by what the firing vehicle's own force sees.
    Vector3 AimError(Actor& vehicle, OrderTarget& target, float factor, bool guided, int member = 0);
    // A pair of independent normal deviates (polar method) with deviation
    // sigma, from the generator.
    static void NormalPair(RandomGenerator& random, float sigma, float& g1, float& g2);
    // The generator of one shot's draws: seeded from a hash of the weapon's
    // id, its fire count and the salvo member.
    static RandomGenerator ShotDraw(uint32_t weaponId, uint32_t fireCount, int member);
    // The normal pair of a shot at a point, from its ShotDraw.
    static void PointShotPair(uint32_t weaponId, uint32_t fireCount, int member, float sigma, float& g1, float& g2);
    // The idle offset of formation and slot; 0 outside the table.
    static float IdleOffset(int32_t formation, int32_t slot);
    // The name with the character before ".wav" replaced by the variant's
    // digit 1..3; unchanged when shorter than 5.
    static String SoundVariantName(const String& name, int variant);
    // The text of a name; "" for a name without a buffer.
    static const char* NameText(const String& name);

    // Template fields; saved by SaveState/LoadState and DumpState/ReadState
    // in this order: emittor, rotator (name, min, max, rate), elevator (name,
    // min, max, rate), ranges, salvo size, reload time, spare value, the
    // three mounting flags, damage kind, damage, firing sound, kind, muzzle
    // flash template and scale.
    String mEmittorName;
    String mRotatorName;
    float mRotatorMin;
    float mRotatorMax;
    float mRotatorRate;
    String mElevatorName;
    float mElevatorMin;
    float mElevatorMax;
    float mElevatorRate;
    int32_t mMinRange;
    int32_t mMaxRange;
    int32_t mSalvoSize;
    float mReloadTime;
    int32_t mSpareValue;
    bool mFixedRotator;
    bool mMountedOnMainWeapon;
    bool mSlavedToMainWeapon;
    // Passed to each munition and read by the hit handler; 0 makes a
    // machine-gun hit leave an impact effect.
    int32_t mDamageKind;
    int32_t mDamage;
    String mFiringSound;
    int32_t mKind;
    // "''" means the machine-gun flash.
    String mMuzzleFlashTemplate;
    // Factor on the scale of the muzzle flash; also picks impact sounds.
    float mMuzzleFlashScale;

    // Template only (not in the state streams).
    bool mNumberedEmittors;
    // Units per second at which motion spoils all accuracy.
    float mMotionReference;

    // Run time.
    SoundBuffer* mFiringSoundBuffer; // the sound manager's
    float mDesiredYaw; // radians, relative to the vehicle's heading
    float mDesiredPitch;
    bool mRotatorOnTarget;
    bool mElevatorOnTarget;
    KitModel* mRotatorPart;
    KitModel* mElevatorPart;
    KitModel* mSlavedRotatorPart;
    KitModel* mSlavedElevatorPart;
    float mLastFireTime; // game seconds, jittered
    int32_t mEmittorCounter;
    // Fire messages (41, 42) taken since the weapon was made; a journal
    // keeps it (JournalManager's weapon fire section), so a resumed battle
    // draws the misses the saved one would have. In a network game every
    // copy makes its weapons at the mission load and only the host's fire
    // messages reach them, on every copy alike, so the count is the same
    // everywhere.
    uint32_t mFireCount = 0;
    // The munitions of the last fire, by salvo member (kNoObjectId where a
    // member made none): the host's aim of each reaches them here.
    std::vector<uint32_t> mSalvoIds;
    // The vehicle carrying the weapon, resolved from mOwnerId on first use.
    Actor* mOwner;
    uint32_t mOwnerId;
    Unit* mUnit;
    // The platoon's force (GameObject::mForce is the weapon's own index).
    Force* mPlatoonForce;
    // The last angles taken of the rotator, the elevator and the parts of
    // the first weapon this one is slaved to; most parts stand still most
    // ticks.
    mutable PartAngleMemo mHeadingMemo;
    mutable PartAngleMemo mPitchMemo;
    PartAngleMemo mSlavedYawMemo;
    PartAngleMemo mSlavedPitchMemo;
    // The rotator's last turns about Z.
    PartTurnMemo mRotatorTurns;

    // From the second form of the state on, after the stored fields: the
    // desired yaw and pitch, the two on-target flags, the emittor counter
    // and, for the rotator and then the elevator, whether the weapon had
    // found its part in the vehicle's kit and, if so, the part's orientation.
    struct SavedAim
    {
        float mYaw = 0.0f;
        float mPitch = 0.0f;
        bool mRotatorOnTarget = false;
        bool mElevatorOnTarget = false;
        int32_t mEmittorCounter = 0;
        bool mHasPose[2] = {false, false};
        Quat mPose[2];
    };
    // A loaded pose waiting for the weapon's vehicle (LinkAfterLoad).
    std::optional<SavedAim> mSavedAim;

private:
    // The rotator's yaw and the elevator's pitch, read once per update.
    struct PartAngles
    {
        float heading;
        float pitch;
    };

    // Takes the stored fields of a state just read.
    void CopyStoredFields(const Weapon& read);
    // The named part of the vehicle's kit; null without one.
    const KitModel* SavedPart(const String& name);
    void WriteAimState(std::ostream& out);
    // False when cut short or not numbers; the fields are taken only whole.
    bool ReadAimState(std::istream& in);

    // Steps of Update.
    void UpdateFiringSound(Actor& vehicle);
    void ChooseBearing(Actor& vehicle, const PartAngles& angles);
    void AimAtTarget(Actor& vehicle, const PartAngles& angles);
    // Each step starts from the part's current angle.
    void StepRotator(Actor& vehicle, float dt, float current);
    void StepElevator(Actor& vehicle, float dt, float current);
    // SolveBallistic and EstimateFlightTime with the angles and the
    // vehicle's heading already read.
    bool Solve(const Vector3& r, const Vector3& v, bool direct, const PartAngles& angles, float vehicleHeading,
               float& pitch, float& yaw);
    float EstimateFlightTime(const Vector3& r, const Vector3& v, float angle, const PartAngles& angles,
                             float vehicleHeading);
    // The same with r's length and the absolute yaw error towards r, which
    // do not depend on the angle, already worked out.
    float EstimateFlightTime(const Vector3& r, float reach, float turn, const Vector3& v, float angle,
                             const PartAngles& angles, float vehicleHeading) const;
    bool RotatorMayMove() const;
    // False, with a panel line, when the vehicle has no model kit.
    bool HasKit(Actor& vehicle);
    // "3DSoundVolume", halved on the strategic map.
    static float FiringVolume();
    // The first weapon's part of the rotator or elevator this weapon is
    // slaved to (null when none); clears the slaving flags on the first
    // weapon itself.
    KitModel* FindSlavedPart(Actor& vehicle, bool rotator);
    // Finds a named part once; reports a missing one on the text panel.
    void FindNamedPart(Actor& vehicle, const String& name, KitModel*& part);
    // "Missing <name> for <template> <variant> <damage>" on the text panel,
    // and the first time for this vehicle and part a log line.
    void ShowMissingPart(Actor& vehicle, const String& name) const;


    // Steps of Fire.
    void ResolvePlatoon(Actor& vehicle);
    bool NextEmittorName(Actor& vehicle, String& name);
    void SpawnFlash(Actor& vehicle, const Vector3& p, const Quat& q);
    void SpawnMunition(Actor& vehicle, int member, const Vector3& p, const Quat& q);
    void SendMachineGunHit(Actor& vehicle);
    // The vehicle's target collidable and active (or a point).
    bool HasLiveTarget(Actor& vehicle);
    void PlayFiringSound(Actor& vehicle, const Vector3& p);

    // The shot key of message 8: the fire count above the low bits, the
    // salvo member in them.
    static constexpr int kShotMemberBits = 8;
    static constexpr int kShotMemberMask = (1 << kShotMemberBits) - 1;
    static uint32_t ShotKey(uint32_t fireCount, int member);
    int OnShotAim(MessageArg* a1, MessageArg* a2);
    int OnFireAtObject(MessageArg* a1);
    int OnFireAtTarget();
};
