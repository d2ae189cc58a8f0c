// A vehicle: the physical object that platoons are made of, with up to four
// weapons, an order controller, a current target, abilities, movement
// limits, engine sounds, camouflage, fortification and jamming. The vehicle
// kinds (tracked, bridgelayer, wheeled, rotary-wing, fixed-wing) derive from
// it and turn the drive vector and desired heading into motion.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "core/String.h"
#include "core/Vector3.h"
#include "orders/OrderTarget.h"
#include "world/PhysicalObject.h"

class KitModel;
class ModelKit;
class SoundBuffer;
class Surface;
class Unit;
class VehicleOrderController;
class Weapon;
class WorldSprite;

// Bits of Actor::mAbilities.
inline constexpr uint32_t kAbilityTank = 0x1;
inline constexpr uint32_t kAbilityCategory1 = 0x2;
inline constexpr uint32_t kAbilityCamouflage = 0x4;
inline constexpr uint32_t kAbilityMines = 0x8;
inline constexpr uint32_t kAbilityElectronicWarfare = 0x10;
inline constexpr uint32_t kAbilityCategory7 = 0x20;
inline constexpr uint32_t kAbilityArtillery = 0x40;

// Motion states of a vehicle (Actor::mMotionState); numbered as stored. A
// stored state is read as it stands, so a state outside these can occur and
// the engine sounds skip it.
enum MotionState : int32_t
{
    kMotionIdle = 0,
    kMotionStarting = 1,
    kMotionStopping = 2,
    kMotionMoving = 3,
};

// Ground classes under a vehicle (Actor::mGround).
inline constexpr int32_t kGroundOpen = 0;
inline constexpr int32_t kGroundRoad = 1;
inline constexpr int32_t kGroundSoft = 2; // swamp or bridge

class Actor : public PhysicalObject
{
public:
    static constexpr int kWeaponSlots = 4;
    static constexpr int kNameSize = 32;
    // Bytes of Actor's part of the template record: four names and nine
    // four-byte values.
    static constexpr int kTemplateSize = kWeaponSlots * kNameSize + 9 * 4;
    // Template speeds, accelerations and turn rates are scaled by this.
    static constexpr float kTemplateScale = 3.0f;
    static constexpr float kCamouflageDelay = 3.0f;
    static constexpr float kFortifyDelay = 6.0f;
    // Dig-in and camouflage-net pieces: grow and shrink rate per second,
    // and the full ring.
    static constexpr float kConcealmentPieceRate = 9.0f;
    static constexpr float kConcealmentPieces = 8.0f;
    static constexpr const char* kFortifyKitName = "Models\\Fortify\\Fortify1.kit";

    Actor();
    // Copies the fields the clone rule names; no controller, target, sounds,
    // icon, dish part or hull points.
    Actor(const Actor& other);
    // Leaves the vehicle list, deletes the weapons and the controller and
    // releases the engine sound.
    ~Actor() override;
    Actor& operator=(const Actor&) = delete;

    GameObject* Clone() const override;
    // The model kit, engine sound names, weapon parts, radar dish, side
    // icon and hull axis.
    void BindResources(FILE* file) override;
    // The ten steps: speed limit, controller, physics, weapons, platoon
    // camouflage and fortification, concealment delay, motion state, engine
    // sound.
    void Update(float dt) override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;
    float GetSensorRangeScale() override { return mSensorRangeScale; }
    // PhysicalObject's record, then four weapon names and nine values
    // (kTemplateSize bytes).
    bool ReadTemplate(FILE* file) override;
    // Once: the physical object's registration, the object manager's
    // vehicle list, the controller's binding and the enemy forces' tables.
    void Register() override;
    // The debug overlay (console switch "Neon"), then the physical object.
    void Draw(int32_t pass) override;
    // Turns the radar dish of an electronic-warfare vehicle.
    void Move(float dt) override;

    // Queries.
    // The vehicle's category 0..7 by class and abilities, -1 for none.
    virtual int32_t GetCategory() const;
    // The id of the current target's object, or 0xFFFFFFFF.
    virtual uint32_t GetTargetId() const;
    // The vehicle's worth as a target: a base by the tank bit, a share per
    // ability and per airframe, doubled while damaged.
    virtual int32_t GetScoreValue() const
    {
        static constexpr int32_t kAbilityScores[] = {0, 90, 40, 55, 60, 20, 100};
        int32_t score = (mAbilities & kAbilityTank) != 0 ? 201 : 1;
        for (int bit = 1; bit < 7; ++bit)
            if ((mAbilities & (1u << bit)) != 0)
                score += kAbilityScores[bit];
        if ((mFlags & kFlagBridgelayer) != 0)
            score += 45;
        if ((mFlags & kFlagRotaryWing) != 0)
            score += 200;
        if ((mFlags & kFlagFixedWing) != 0)
            score += 250;
        return mDamageState == kDamaged ? score * 2 : score;
    }
    // Whether the vehicle may carry out the order message now.
    virtual bool CanPerformAction(int message) const;
    // Some weapon of the four slots can reach the point.
    bool AnyWeaponCanReach(const Vector3& point) const;
    // A bridgelayer's bridge is laid; vehicles without one have none.
    virtual bool IsBridgeLaid() const { return false; }
    // The controller's queue holds an order; false without a controller.
    bool HasOrders() const;
    // Whether the commander's specialty (CommanderProfile::mBranch) suits
    // this vehicle.
    bool SpecialtyMatches(int32_t branch) const;
    // The commander factor of the speed limit: 1 without a platoon, for
    // force 0 or with the force's commander effects off.
    float GetCommanderFactor() const;
    // The ground factor of a ground class: road 1.0, open 0.75, soft 0.5.
    static float GroundFactor(int32_t ground);
    // The ground class at a map point: road first, then swamp or bridge.
    static int32_t GroundClassAt(float x, float y);

    // The motion state from the drive vector and the previous state:
    // starting and stopping each last two ticks.
    virtual MotionState GetMotionState() const;
    // Controls the kinds give meaning to; nothing here.
    virtual void SetSteering(float) {}
    virtual void SetThrottle(float) {}
    virtual void SetVerticalControl(float) {}
    virtual void SetLateralControl(float) {}
    virtual void SetBrake(bool) {}
    virtual void DriveCommand(int) {}
    virtual void FireForward() {}
    virtual bool IsWheeledVehicle() const { return false; }

    // Operations with effects.
    // Targets the object (its score as the value); an unknown id leaves the
    // target invalid.
    void SetTargetObject(uint32_t id);
    // "US-<game name>.bmp" for a local side of 1, else "China-...".
    void LoadSideIcon();
    static String SideIconName(int localSide, const String& gameName);
    // An empty weapon name or one beginning with "''": no weapon.
    static bool IsNoWeaponName(const String& name);
    // Ground, commander factor and slope; unchanged while airborne or still.
    void UpdateSpeedLimit();
    // The limit for a ground class, top speed and commander factor, cut on
    // slopes steeper than slopeLimit (uphill counted to at most 0.9 pi/2).
    static float SpeedLimitFor(int32_t ground, float maxSpeed, float commanderFactor, const Quat& orientation,
                               float slopeLimit);
    // Starts the engine loop and ramp of the current motion state.
    virtual void PlayEngineSounds();
    // Releases the engine loop and forgets the ramping sound.
    virtual void StopEngineSound();

    // Dig-in and camouflage-net pieces: grows by 9 a second up to 8 while
    // inEffect, otherwise shrinks as fast down to 0.
    static float StepConcealmentPieces(float pieces, bool inEffect, float dt);
    // The camouflage-net kit for a terrain season.
    static const char* CamouflageKitName(int32_t season);
    // Whether camouflage or fortification is ordered and its delay has run
    // out.
    bool IsCamouflageInEffect() const { return mCamouflaged && mConcealmentDelay == 0.0f; }
    bool IsFortificationInEffect() const { return mFortified && mConcealmentDelay == 0.0f; }
    // Draws a ring of the kit: while the counter (starting at pieces) is
    // above 0, one copy at base turned from the vehicle's up axis, then a
    // quarter of pi further about z. skip (may be empty) gets the piece's
    // outer point (position + the turn applied to (0, outerY, 0)) and
    // returns true to leave that piece out. Pieces drawn are returned.
    int DrawConcealmentRing(ModelKit& kit, const Vector3& base, float pieces, float outerY,
                            const std::function<bool(const Vector3&)>& skip);

    // Fields, in the order of the data model (those the stored forms hold
    // are named in the stream code).
    uint32_t mWeaponCount = 0;
    Weapon* mWeapons[kWeaponSlots] = {};
    // Made on message 16 or when a state is read; owned.
    VehicleOrderController* mController = nullptr;
    OrderTarget mTarget;
    float mMaxSpeed = 0.0f;
    // The current speed limit; the controller drives at no more than this.
    float mSpeedLimit = 0.0f;
    float mMaxTurnRate = 1.71f;
    float mSlopeLimit = 0.0f;
    float mSpareFactor = 1.0f;
    float mSensorRangeScale = 1.0f;
    float mDesiredHeading = 0.0f;
    Vector3 mDriveVector{0.0f, 0.0f, 0.0f};
    // The motion state of the tick before and of this tick (kMotion...).
    MotionState mPreviousMotionState = kMotionIdle;
    MotionState mMotionState = kMotionIdle;
    // Idle, speed-up, slow-down and moving sound file names.
    String mEngineSoundNames[4];
    SoundBuffer* mEngineSound = nullptr;
    SoundBuffer* mRampSound = nullptr;
    float mRampTimeLeft = 0.0f;
    float mEngineVolume = 100.0f;
    uint32_t mAbilities = 0;
    // The vehicle's price in force set-up points, and the side (1 United
    // States, 2 China) whose forces may buy it.
    int32_t mPointCost = 0;
    int32_t mSide = 0;
    String mWeaponTemplates[kWeaponSlots];
    Surface* mSideIcon = nullptr; // the renderer's
    // In the object manager's jammer list.
    bool mJamming = false;
    bool mCamouflaged = false;
    bool mFortified = false;
    // Seconds until camouflage or fortification takes effect.
    float mConcealmentDelay = 0.0f;
    int32_t mPreviousGround = kGroundOpen;
    int32_t mGround = kGroundOpen;
    Vector3 mHullRear{0.0f, 0.0f, 0.0f};
    Vector3 mHullFront{0.0f, 0.0f, 0.0f};
    float mHullRadius = 1.0f;
    KitModel* mRadarDishPart = nullptr; // the kit's
    // Kit parts this vehicle's weapons asked for and missed: each is logged
    // once (the text panel shows every miss). Not stored; a copy starts
    // without any.
    std::set<std::string> mMissingPartsLogged;

protected:
    // "Vehicle: <id> of <platoon> attacks <target> after <time> s".
    void LogOrderedTarget() const;
    // The platoon that owns the vehicle; null when there is none.
    Unit* FindPlatoon() const;
    // Through the arbiter; without one, straight to a local object.
    static void SendRouted(GameObject* object, int number, MessageArg* a1, MessageArg* a2);
    // Writes the controller's form, or a fresh controller's when there is
    // none; makes one before reading when there is none.
    void EnsureController();

private:
    // Ids of the adopted weapons, so that the destructor deletes only
    // weapons that still exist.
    uint32_t mWeaponIds[kWeaponSlots] = {kNoObjectId, kNoObjectId, kNoObjectId, kNoObjectId};
    // The debug marker of the drive destination, made on the first overlay
    // drawing ("driveto.bmp"; a copy's marker is square).
    std::unique_ptr<WorldSprite> mDriveToMarker;
    bool mIsCopy = false;

    bool ReadOwnFields(std::istream& in, bool text);
    void WriteOwnFields(std::ostream& out, bool text);
    void OnDamage();
    void OnCreateWeapons();
    void OnAttachWeapon(const MessageArg* a1, const MessageArg* a2);
    void OnConcealment(int number, const MessageArg* a1);
    void OnElectronicWarfare(int number);
    void UpdateWeapons(float dt);
    void UpdatePlatoonConcealment();
    void UpdateEngineSound(float dt);
    void ReleaseEngineSounds();
    void DrawOverlay(int32_t pass);
};
