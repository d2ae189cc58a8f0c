// The patrol: a move back and forth between the ends of its route until it
// is cancelled. It never completes at a waypoint; each leg is planned
// afresh and the platoon turns to the leg's last direction at each end.
#pragma once

#include "orders/MoveOrder.h"

class PatrolOrder : public MoveOrder
{
  public:
    // The move to the destination, then a route of [the platoon's position
    // now, the destination] with the second entry current.
    PatrolOrder(uint32_t unitId, const Vector3& destination);

    bool ReadText(std::istream& in) override;
    bool WriteText(std::ostream& out) override;
    bool ReadBinary(std::istream& in) override;
    bool WriteBinary(std::ostream& out) override;
    // Reverses at either end and plans the next leg.
    void NextWaypoint() override;

    // Stored after the move body: +1 or -1.
    int16_t mDirection = 1;

  protected:
    // The empty move, direction +1 (for the patrol-route order).
    PatrolOrder() = default;
};
