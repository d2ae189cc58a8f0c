// The artillery request: the platoon's vehicles that stand 50 or more from
// the point are asked (message 63) to fire at it, and the platoon is held
// still every tick, for 20 to 30 s of game time. Its end cancels the
// vehicles' own orders.
#pragma once

#include "core/Vector3.h"
#include "orders/Order.h"

class Unit;

class ArtilleryRequestOrder : public Order
{
  public:
    static constexpr float kNearSquared = 2500.0f;

    ArtilleryRequestOrder(uint32_t unitId, const Vector3& point);

    bool ReadText(std::istream& in) override;
    bool WriteText(std::ostream& out) override;
    bool ReadBinary(std::istream& in) override;
    bool WriteBinary(std::ostream& out) override;
    // Cancels the vehicles' orders and retires the order (not valid) with
    // no voice and no script.
    void Cancel() override;
    // Cancels the vehicles' orders; the first time also the finished-order
    // script and, for the local player, the voice.
    void Complete() override;
    void Fail() override { Complete(); }
    void Update(float dt) override;

    Unit* GetUnit();

    // ---- stored body, after the base's ----
    uint32_t mUnitId = 0xFFFFFFFFu;
    // Seconds left.
    float mTimer = 0.0f;
    // ---- not stored ----
    Unit* mUnit = nullptr;

  private:
    // Message number to every vehicle in a slot.
    void SendToVehicles(int number, MessageArg* a1);
    void LookUpUnit();
    static void RefreshActionButtons();
};
