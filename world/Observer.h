// The player's camera: a physical object without a model that flies over
// the battlefield or rides along with a platoon. One per battle, held by
// GameApp::mObserver. In free flight the keys set thrusts and turn rates and
// the rigid-body step moves it inside the map, a band of heights above the
// ground and a band of pitch angles; while following it sits at an offset
// from the platoon every tick and looks back at it, rising over ground that
// would hide the platoon. Its position and
// orientation are the eye of the 3-D view (BuildViewMatrix).
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "core/MathConstants.h"
#include "core/Quat.h"
#include "core/Transform.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "world/PhysicalObject.h"

class Sprite2D;
class Terrain;
class Structure;
class Unit;

class Observer : public PhysicalObject
{
public:
    // Bytes of the camera's part of the binary state, after the base's.
    static constexpr int kStateSize = 117;
    // Free-flight thrust per axis, units per second.
    static constexpr float kThrust = 500.0f;
    // Free turn rate (2 pi/3) and pitch rate (pi/6), radians per second.
    static constexpr float kTurnRate = 2.0943952f;
    static constexpr float kPitchRate = 0.5235988f;
    // The default pitch band, +-pi/9.
    static constexpr float kPitchLimit = 0.34906584f;
    // FocusOnObject looks 22 degrees down from at most this far.
    static constexpr float kFocusPitch = -0.12222f * kPi;
    static constexpr float kFocusRange = 500.0f;
    // Fields of view of SetZoomed, degrees, and its clip distances.
    static constexpr float kZoomedFieldOfView = 20.0f;
    static constexpr float kFieldOfView = 60.0f;
    static constexpr float kFarClip = 1000.0f;
    static constexpr float kNearClip = 1.0f;
    // The greatest height band a state may hold: far above anything the
    // view reaches.
    static constexpr float kHighestBand = 10.0f * kFarClip;

    Observer();
    // Deletes the marker sprites.
    ~Observer() override;

    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    // Following (mFollowing) or free flight.
    void Update(float dt) override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    // Why the map limits or the height band cannot be used, with the field
    // in field, or null: a limit that a stored place could not be, a band
    // not finite, negative or above kHighestBand, or either the wrong way
    // round. The state readers refuse such a state, as they refuse a place
    // beyond any map.
    const char* StoredLimitsFault(const char*& field) const;
    // Damage (9) and set-active (25) are ignored, so the camera can neither
    // be hurt nor switched off; the rest goes to PhysicalObject.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;
    // The followed platoon's target markers in the second pass, and its
    // route with the console's "Neon" on.
    void Draw(int32_t pass) override;
    void Move(float dt) override;
    // The free-flight thrusts and pitch rate as body acceleration and torque;
    // the velocity limits follow them, so with no key held the camera stops.
    void ApplyControls(const Vector3& gravity) override;

    // ---- set-up and console settings ------------------------------------------------
    void SetMapLimits(const Vector2& min, const Vector2& max)
    {
        mMapMin = min;
        mMapMax = max;
    }
    void SetMinHeight(float height) { mMinHeight = height; }
    void SetMaxHeight(float height) { mMaxHeight = height; }
    // Degrees.
    void SetMinPitch(float degrees);
    void SetMaxPitch(float degrees);
    // Scale the follow offset (all of it, or its horizontal part) to the
    // length; a zero offset stays as it is.
    void SetFollowDistance(float length);
    void SetFollowHorizontalDistance(float length);
    void SetFollowHeight(float height) { mFollowOffset.z = height; }
    // Starts following the platoon with this id from the beginning.
    void StartFollowing(uint32_t platoonId)
    {
        mFollowing = true;
        mFollowUnitId = platoonId;
        mFollowTimer = 0.0f;
    }
    // Lets go of the followed platoon: the camera stays where it is, looking
    // the same way, at its present height above the ground, and at rest.
    void StopFollowing();
    // The narrow (20 degree) or wide (60 degree) field of view.
    void SetZoomed(bool zoomed);

    // ---- motion controls (key presses and releases) ---------------------------------
    void MoveForward();
    void MoveBackward();
    void MoveLeft();
    void MoveRight();
    void MoveUp();
    void MoveDown();
    // While following these orbit the platoon.
    void TurnLeft();
    void TurnRight();
    void PitchUp();
    void PitchDown();
    void StopForward();
    void StopSideways();
    void StopVertical();
    void StopTurning();
    void StopPitching();
    // The five stops in a row.
    void StopMoving();
    // Ends a glide a loaded state started: thrusts, rates and velocities 0.
    void EndGlide();

    // ---- placing and viewing ----------------------------------------------------------
    // Puts the camera at the point (kept inside the limits) with the
    // orientation (kept inside the pitch band); the clearance becomes the
    // height above the ground there.
    void PlaceAt(const Vector3& point, const Quat& orientation);
    // Looks at least 20 degrees down at the object from at most 500 units
    // along the view line; null does nothing.
    virtual void FocusOnObject(GameObject* object);
    // Whether the player sees the object: not on the strategic map, active,
    // within the far distance and field of view of the main camera, and in
    // line of sight.
    bool CanSeeObject(uint32_t id) const;
    // Position plus the view direction.
    void GetLookAtPoint(Vector3& out) const;
    // The view transform: camera x right, y up, z pointing back from the
    // view direction.
    void BuildViewMatrix(Transform& out) const;

    // Steps shared by the motions. ClampToLimits keeps the point inside the
    // map limits, within the band of heights above the ground or the water,
    // and high enough that the whole near clipping plane stays above the
    // drawn ground around it.
    void ClampToLimits(Vector3& point) const;
    void ClampPitch(Quat& orientation) const;
    // The orientation whose body x axis is the direction, without roll; a
    // vertical (or zero) direction leaves the orientation as it was.
    static void LookAlong(const Vector3& direction, Quat& orientation);
    // One corner (target false) or target marker around the point.
    static void DrawMarker(Sprite2D* sprite, const Vector3& point, bool target);

    // The current free-flight turn speed, radians per second, shared by all
    // cameras; it grows while a turn key is held.
    static float sTurnSpeed;

    // Saved in the state streams in this order (the follow pitch and orbit
    // rate are not).
    Vector3 mFollowOffset; // x, y: horizontal offset from the platoon; z: height
    float mOrbitRate;       // radians per second while following
    Vector3 mReservedVector;
    // While following: how far the camera stands above its place so that
    // the ground does not hide the platoon (eased, never negative). It
    // takes the place of a reserved float in the state, so a saved battle
    // resumes with the camera where it was.
    float mFollowLift;
    Vector2 mMapMin;
    Vector2 mMapMax;
    float mMinHeight; // above the ground or the water, whichever is higher
    float mMaxHeight;
    float mMaxPitch; // radians
    float mMinPitch;
    float mFollowPitch; // elevation of the view while following
    Vector3 mThrust;    // x forward, y left, z up, units per second
    Vector3 mRates;     // y pitch, z turn, radians per second
    int32_t mGlideDone;
    float mGlideTimeLeft;
    // Following: StartFollowing sets mFollowing, mFollowUnitId and
    // mFollowTimer = 0; clearing mFollowing stops it.
    bool mFollowing;
    uint32_t mFollowUnitId;
    float mFollowDelay;
    float mFollowTimer;
    Sprite2D* mSelectionSprite; // owned; made on the first Draw
    Sprite2D* mTargetSprite;    // owned
    // The narrow field of view is on.
    bool mZoomed;
    Vector3 mForward; // the view direction after the last update

private:
    // True when the limits and band just read can be used; otherwise logs
    // why, fails the stream and returns false.
    bool AcceptStoredLimits(std::istream& in);
    void UpdateFollowing(float dt);
    // The point of the platoon the follow camera looks at: the reference
    // position raised by half the lead vehicle's height.
    static Vector3 SightPoint(const Unit& unit, const Vector3& reference);
    // Where the follow camera sits: the offset's place or, when the platoon
    // cannot be seen from there, the nearest turn round it that shows it;
    // heldBack is how far across the map limits moved that place.
    Vector3 FollowPosition(const Vector3& reference, const Vector3& target, float k, float& heldBack);
    // Raises the position by mFollowLift, eased over dt towards the lift
    // that clears the line to the target, within the greatest height.
    void LiftIntoSight(Vector3& position, const Vector3& target, float dt);
    // The least lift of the eye that brings the line from it to the target
    // clear of the drawn ground (the last stretch before the target left
    // out); 0 when it is clear.
    static float SightLift(const Terrain& terrain, const Vector3& eye, const Vector3& target);
    // Turns the heading and the elevation (radians) as little as keeps the
    // target inside the view from the eye; `share` (0 to 1) of that turn is
    // made.
    static void AimAt(const Vector3& eye, const Vector3& target, float share, float& heading,
                      float& elevation);
    // 7 when the eye is outside every structure, the target within the
    // view looking along the heading and the line to it clear; less
    // otherwise.
    int RateFollowView(const Vector3& eye, const Vector3& target, float heading) const;
    static float HalfViewHeight();
    static float HalfViewWidth();
    static bool StructureHolds(const Structure& structure, const Vector3& point, float margin);
    static bool StructureCrosses(const Structure& structure, const Vector3& from, const Vector3& to);
    // Whether the point lies ahead of the view, not behind it.
    bool IsAhead(const Vector3& point) const;
    // Corner markers on the platoon's targets, side markers on what each
    // live vehicle engages.
    void DrawTargetMarkers(Unit& unit);
    // The front move order's route in red ("Neon").
    void DrawRoute(Unit& unit);
    void UpdateFreeFlight(float dt);
    // The greater of the ground height (as the heights give it and as the
    // terrain draws it) and the water level.
    static float GroundOrWater(const Vector3& point);
    // The ground the terrain draws at the point's (x, y).
    static float DrawnGroundHeight(const Terrain& terrain, const Vector3& point);
    // The highest ground the terrain draws within the radius of the point's
    // (x, y).
    static float DrawnGroundPeak(const Terrain& terrain, const Vector3& centre, float radius);
    // How far the near clipping plane reaches from the eye: the distance to
    // its corners, at the renderer's near distance, field of view and
    // aspect.
    static float NearPlaneReach();
    // The lowest eye height at the point's (x, y) that keeps the whole near
    // clipping plane above the drawn ground and the water.
    static float NearPlaneFloor(const Vector3& point);
};
