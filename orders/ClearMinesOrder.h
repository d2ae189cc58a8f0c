// Clearing a minefield: the mine work of PlaceMinesOrder, ending with the
// minefield told that it is cleared.
#pragma once

#include "orders/MineWorkOrder.h"

class ClearMinesOrder : public MineWorkOrder
{
public:
    // Valid when the platoon and the minefield exist; the site is the
    // minefield's position.
    ClearMinesOrder(uint32_t unitId, const Vector2& site, uint32_t minefieldId);

    // The body carries the wander point twice (the second copy is read into
    // the same field).
    bool ReadText(std::istream& in) override;
    bool WriteText(std::ostream& out) override;
    bool ReadBinary(std::istream& in) override;
    bool WriteBinary(std::ostream& out) override;

    // ---- stored after the work end ----
    uint32_t mMinefieldId = 0xFFFFFFFFu;

protected:
    bool FinishSiteWork() override;
    RandomGenerator* WanderRandom() const override;
    const char* DoneVoice() const override { return "mrd1.wav"; }
    bool CallsBack() const override { return true; }
};
