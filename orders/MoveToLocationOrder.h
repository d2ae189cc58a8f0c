// The move to a location: a move order whose destination and optional final
// heading (degrees) come from a mission script, and whose step obeys the
// platoon's behaviour mode (message 61): keep away from targets, flee from
// or pursue the nearest one within the behaviour distance of the route, or
// hold the reference position still. The base of the bridge, mine, roam
// and follow orders.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/Angles.h"
#include "core/Distance.h"
#include "core/Vector2.h"
#include "orders/MoveOrder.h"

class Unit;

// Plane geometry of the location orders (x and y only).
inline Vector2 Planar(const Vector3& v)
{
    return Vector2(v.x, v.y);
}
// Both coordinates finite: stored points that are not are refused.
inline bool IsFinitePoint(const Vector2& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}
// Within 0.0001 in both x and y.
inline bool NearlySame(const Vector2& a, const Vector2& b)
{
    return (a.x - b.x <= 0.0001f && b.x - a.x <= 0.0001f) && (a.y - b.y <= 0.0001f && b.y - a.y <= 0.0001f);
}

// The platoon behaviour modes set by message 61; any other value acts as
// Engage.
enum BehaviorMode : int32_t
{
    kBehaviorEngage = 0,
    kBehaviorAvoid = 1,
    kBehaviorFlee = 2,
    kBehaviorPursue = 3,
    kBehaviorReinforce = 4,
};

class MoveToLocationOrder : public MoveOrder
{
public:
    // A pursuing platoon comes no closer to its target than this.
    static constexpr float kPursueClosest = 50.0f;

    // The platoon goes to destination; headingDegrees of 0 or more is the
    // heading it faces at the end (0 faces -y, 90 faces +x), a negative one
    // leaves the last path segment's direction. Valid when the platoon
    // exists and the first leg is planned.
    MoveToLocationOrder(uint32_t unitId, const Vector2& destination, float headingDegrees);

    bool ReadText(std::istream& in) override;
    bool WriteText(std::ostream& out) override;
    bool ReadBinary(std::istream& in) override;
    bool WriteBinary(std::ostream& out) override;
    void AdvanceUnit(Vector2& position, float& turn, const Vector2& target, float dt, float speed,
                     float heading) override;

    // A further message 57 while this order runs: the platoon goes on to the
    // point after its current waypoints.
    void AppendWaypoint(const Vector2& point) { mRoute.push_back(Vector3(point.x, point.y, 0.0f)); }

    // The final heading for a heading in degrees, in (-pi, pi].
    static float HeadingFromDegrees(float degrees);

    // ---- stored after the move body ----
    bool mHasFinalHeading = false;

protected:
    // The empty order the kinds start from (type code left to them).
    MoveToLocationOrder() = default;

    // ---- shared by the bridge and mine orders ----
    // The able vehicle (Actor::CanPerformAction of the message) in the
    // highest slot of the platoon; null when none.
    Actor* PickWorker(int message);
    // The vehicle of the id; null when it is gone.
    static Actor* FindVehicle(uint32_t id);
    static bool IsAlive(const Actor* vehicle);
    // Message 45: the vehicle's controller takes the point as its station.
    static void SendStation(Actor* vehicle, const Vector2& point);
    // The vehicle's station point (its position when it has no controller).
    static Vector2 StationOf(const Actor* vehicle);
    // Message 47 to the platoon, its finished-order script handler, done.
    void FinishWork();
    // The work could not be done: one line naming the order, the platoon
    // and why, then message 47 to the platoon and done, without the
    // finished-order script handler or the done voice.
    void FailWork(const char* order, const char* why);
    // Whether the shared checks of positions take a place the work needs.
    static bool IsWorkPlaceUsable(const Vector2& point);
};

// What the behaviour mode makes of one step of a platoon.
enum class BehaviorStepKind
{
    kPlain,        // the plain step toward the path point
    kHold,         // no step (Reinforce, or a pursuer already close)
    kAvoidBlocked, // Avoid: the step would approach a target
    kTaken,        // Flee or Pursue: the candidate point was taken
};

struct BehaviorStep
{
    BehaviorStepKind mKind = BehaviorStepKind::kPlain;
    Vector2 mPoint{0.0f, 0.0f}; // the candidate, for kTaken
    float mDirection = 0.0f;    // away from or toward the target, for kTaken
};

// Where a flee or pursue candidate may go: within the behaviour distance of
// the line through the position and the path point, or (a roam) within the
// behaviour distance plus the radius of a centre.
struct BehaviorLimit
{
    bool mCircle = false;
    Vector2 mCentre{0.0f, 0.0f};
    float mRadius = 0.0f;
};

// The platoon's behaviour step from position, whose plain step moves it by
// minus plainStep toward target; dt * speed is a flee or pursue step.
BehaviorStep ComputeBehaviorStep(Unit* unit, const Vector2& position, const Vector2& plainStep, const Vector2& target,
                                 float dt, float speed, const BehaviorLimit& limit);
// The step of the location kinds: the plain step or the behaviour's, which
// may replace the turn (toward or away from the target, minus heading).
void AdvanceWithBehavior(Unit* unit, Vector2& position, float& turn, const Vector2& target, float dt, float speed,
                         float heading, const BehaviorLimit& limit);
