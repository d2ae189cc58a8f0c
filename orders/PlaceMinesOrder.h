// Laying a minefield: the mine work at a site, ending with the platoon's
// force laying a minefield there turned to the given heading.
#pragma once

#include "orders/MineWorkOrder.h"

class PlaceMinesOrder : public MineWorkOrder
{
public:
    // Valid when the platoon exists and the site is not inside an inner
    // area of the land containment; heading turns the new minefield.
    PlaceMinesOrder(uint32_t unitId, const Vector2& site, float heading);

    bool ReadText(std::istream& in) override;
    bool WriteText(std::ostream& out) override;
    bool ReadBinary(std::istream& in) override;
    bool WriteBinary(std::ostream& out) override;

    // ---- stored last ----
    float mMinefieldHeading = 0.0f;

protected:
    bool FinishSiteWork() override;
    RandomGenerator* WanderRandom() const override;
    const char* DoneVoice() const override { return "mdd1.wav"; }
    bool CallsBack() const override { return false; }
};
