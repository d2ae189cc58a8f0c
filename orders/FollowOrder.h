// The follow: the platoon keeps a place 100 units off another object
// (usually another platoon), re-planning as that place moves. It slows for
// stragglers, never completes by itself, and cancels itself when the
// followed object is gone. A place that has not moved is not planned to
// again; a platoon that finds no path to its place waits where it is and
// tries again once the place has moved on or after a pause of battle time,
// so that every copy of a network game does the same.
#pragma once

#include "orders/MoveToLocationOrder.h"

class GameObject;

class FollowOrder : public MoveToLocationOrder
{
public:
    // Stragglers: beyond kWaitDistance from their station points the
    // platoon waits; from kSlowDistance on it slows, reaching 0 at the wait
    // distance.
    static constexpr float kFollowDistance = 100.0f;
    static constexpr float kWaitDistance = 120.0f;
    static constexpr float kSlowDistance = 45.0f;
    // The place off the followed object moved this far from the one the
    // path was planned to: re-plan (once the platoon is nearer the path's
    // end than the followed object is).
    static constexpr float kReplanDistance = 5.0f;
    // After a plan that found no path: seconds of battle time before the
    // next, unless the place moved this far from the one that failed.
    static constexpr float kRetryPause = 5.0f;
    static constexpr float kMovedOnDistance = 50.0f;

    FollowOrder(uint32_t unitId, uint32_t leaderId);

    // The location body, then the leader id. A leader id that names no
    // object leaves the order not valid (the stream stays good).
    bool ReadText(std::istream& in) override;
    bool WriteText(std::ostream& out) override;
    bool ReadBinary(std::istream& in) override;
    bool WriteBinary(std::ostream& out) override;
    // A follow never completes at its point.
    void Complete() override {}
    void NextWaypoint() override {}
    void Update(float dt) override;

    // The point 100 units off the leader, turned by its heading.
    static Vector2 FollowPoint(const GameObject& leader);

    // ---- stored after the location body ----
    uint32_t mLeaderId = 0xFFFFFFFFu;
    // The battle time from which a plan that found no path is tried again
    // (0: at once). Kept after the leader id in binary states of the third
    // form; an older state tries again at once.
    float mRetryAt = 0.0f;
    // ---- not stored: looked up by id ----
    GameObject* mLeader = nullptr;

private:
    void LookUpLeader();
    // Plans the path afresh to the point off the leader; when no path is
    // found, the next try waits kRetryPause.
    void Replan(const GameObject& leader);
    // How far, squared, the point off the leader lies from the one the path
    // was last planned to (mRoute[0]).
    float PlaceShiftSquared(const GameObject& leader) const;
    // Without a path: whether the pause is over or the point off the leader
    // has moved on from the one that failed.
    bool RetryDue(const GameObject& leader) const;
    // The platoon's stragglers: the largest squared distance of a live
    // vehicle from its station point, and whether two stand on bridges.
    void MeasureStragglers(const Unit& unit, float& worst, bool& multi) const;
    // The step toward the path point and the behaviour's say on it; false
    // when the tick ends there (an avoided approach).
    bool Step(Unit& unit, Vector2& position, const Vector2& target, float dt, float speed);
    void SendPose(Unit& unit, const Vector2& position, const Vector2& target, float speed);
};
