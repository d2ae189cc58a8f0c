// The regroup move: a move held back until enough of the platoon is hurt,
// then carried out like a plain move. Only stored queues make it.
#pragma once

#include "orders/MoveOrder.h"

class RegroupMoveOrder : public MoveOrder
{
  public:
    RegroupMoveOrder(uint32_t unitId, const Vector3& destination);

    bool ReadText(std::istream& in) override;
    bool WriteText(std::ostream& out) override;
    bool ReadBinary(std::istream& in) override;
    bool WriteBinary(std::ostream& out) override;
    // Checks the release while held; moves once released.
    void Update(float dt) override;
    // Released when every occupied slot is damaged or destroyed, or half
    // of them (integer division) are destroyed.
    void CheckReady();

    // Stored after the move body.
    bool mReady = false;
};
