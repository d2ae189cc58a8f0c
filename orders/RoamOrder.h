// The roam: the platoon goes to a centre and, with a radius of 1 or more,
// keeps driving to random points on the circle of that radius around it;
// with a smaller radius it stays at the centre. Always valid, it ends only
// by cancel or replacement. The computer player's idle order is a roam of
// radius 0 at the platoon's own position.
#pragma once

#include "orders/MoveToLocationOrder.h"

class RoamOrder : public MoveToLocationOrder
{
public:
    // Below this radius the platoon only goes to the centre.
    static constexpr float kMinRadius = 1.0f;

    RoamOrder(uint32_t unitId, const Vector2& centre, float radius);

    bool ReadText(std::istream& in) override;
    bool WriteText(std::ostream& out) override;
    bool ReadBinary(std::istream& in) override;
    bool WriteBinary(std::ostream& out) override;
    // A path that could not be planned keeps the platoon where it is; a
    // roaming platoon then tries a fresh roam point next tick.
    void Update(float dt) override;
    // At the end of a path: the next route entry, else a new roam point.
    // A leg that cannot be planned changes nothing (the next arrival tries
    // again with a fresh point).
    void NextWaypoint() override;
    // The location step, with flee and pursue kept within the behaviour
    // distance plus the radius of the centre.
    void AdvanceUnit(Vector2& position, float& turn, const Vector2& target, float dt, float speed,
                     float heading) override;

    // A point of the circle at an angle drawn from the game's generator.
    Vector2 DrawRoamPoint() const;

    // A stored centre or radius that is not finite is refused.
    bool IsFinitePlace() const;

    // ---- stored after the location body ----
    Vector2 mCentre{0.0f, 0.0f};
    float mRadius = 0.0f;
};
