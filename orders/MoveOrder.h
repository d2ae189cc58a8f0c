// The move order: takes a platoon along a route of waypoints. Each leg is
// planned over the terrain; the platoon's reference position (formation
// slot 0) moves along the path at its slowest vehicle's speed, turns toward
// where it goes and, at the very end, to the path's final heading. Every
// tick each vehicle gets a station point: its formation spot, its place in
// a column along the path, or a blend of the two, kept on bridge centre
// lines and inside legal ground. The patrol, regroup and every location
// order derive from it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Vector2.h"
#include "core/Vector3.h"
#include "orders/Order.h"
#include "terrain/Polygon.h"

class Actor;
class Bridge;
class ContainmentInfo;
class Unit;

class MoveOrder : public Order
{
  public:
    static constexpr int kSlots = 5;
    // Units: world units and seconds; headings in radians.
    static constexpr float kOnPathDistance = 50.0f;
    static constexpr float kFinalHeadingDistance = 50.0f;
    static constexpr float kColumnSpacing = 70.0f;
    static constexpr float kFlyingColumnSpacing = 140.0f;
    static constexpr float kBlendStep = 0.05f;
    static constexpr float kTurnStep = 0.05f;
    static constexpr float kTurnTolerance = 0.1f;
    // Squared distance inside which the last point is approached at half
    // speed no more (about 23.7 units).
    static constexpr float kArriveDistanceSquared = 562.5f;

    // A move of the platoon to the destination: plans the first leg and is
    // valid when that succeeds. A platoon id that names no platoon (the
    // readers' placeholder -1) leaves the order not valid.
    MoveOrder(uint32_t unitId, const Vector3& destination);

    bool ReadText(std::istream& in) override;
    bool WriteText(std::ostream& out) override;
    bool ReadBinary(std::istream& in) override;
    bool WriteBinary(std::ostream& out) override;
    // Message 47 to the platoon, done.
    void Cancel() override;
    // Message 47, the completion voice for the local player, the platoon's
    // finished-order script handler (variable 7), done.
    void Complete() override;
    void Update(float dt) override;

    // Advances to the next route entry and plans it; completes after the
    // last one. A later leg that cannot be planned calls Fail.
    virtual void NextWaypoint();
    // Moves position toward target by speed * dt (unless within 0.0001 in
    // both axes). turn and heading are for the derived kinds.
    virtual void AdvanceUnit(Vector2& position, float& turn, const Vector2& target, float dt, float speed,
                             float heading);

    // Plans the path to one waypoint, the rear of the platoon first; false
    // (path emptied) when no path of two points or more is found.
    bool PlanRoute(const Vector2& destination);
    // Gives every live vehicle its station point (message 45 when it moved).
    void UpdateVehicleTargets(bool nearBridge);

    // The platoon, looked up again by id when null; null when it is gone.
    Unit* GetUnit();
    // Looks the platoon up by id (after construction and after a read).
    void LookUpUnit();
    // The direction of the path's last segment; 0 with fewer than 2 points.
    float LastSegmentHeading() const;
    // Whether the path has a point at the path index.
    bool HasPathPoint() const { return mPathIndex >= 0 && mPathIndex < mPath.mPoints.mCount; }

    // ---- stored body (ReadText/WriteText, ReadBinary/WriteBinary), in
    // this order after the base's done and valid ----
    uint32_t mUnitId = 0xFFFFFFFFu;
    // Only x and y are used for planning.
    std::vector<Vector3> mRoute;
    int32_t mWaypoint = 0;
    Polygon mPath;
    int32_t mPathIndex = 0;
    float mFinalHeading = 0.0f;
    // ---- not stored in the body ----
    Unit* mUnit = nullptr;
    // Per slot, 0 (formation spot) .. 1 (place on the path). A battle's
    // journal keeps them apart from the body (its move-blend section), so
    // that a resumed move places its vehicles as the saved one would.
    float mBlend[kSlots] = {};
    // Cleared when the reference position is 50 or more from the path. Kept
    // at the end of the binary body in states of the second form.
    bool mOnPath = true;

  protected:
    // The empty move the derived kinds start from: no platoon, empty route
    // and path, not valid, type code left to the kind.
    MoveOrder() = default;

  private:
    struct Tick;
    void Restart();
    struct ColumnCursor;
    // The steps of Update; each returns false when the tick ends there.
    bool MeasureStragglers(Tick& tick);
    bool ChooseSpeed(Tick& tick);
    bool ClaimBridge(Tick& tick);
    void SendPlatoonPose(const Tick& tick);
    Vector2 StationPoint(int slot, int live, Actor* vehicle, ColumnCursor& cursor, int& nextColumnSlot,
                         const ContainmentInfo* containment, int leadArea, bool nearBridge, bool& blocked);
    void KeepLegal(Actor* vehicle, Vector2& point, bool blocked, bool nearBridge);
};
