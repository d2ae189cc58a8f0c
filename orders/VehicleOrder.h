// A vehicle's own order: while it is at the front of the vehicle
// controller's queue the vehicle targets a point (message 37 at creation);
// its end, whichever way, clears the target (message 40).
#pragma once

#include "core/Vector3.h"
#include "orders/Order.h"

class Actor;

class VehicleOrder : public Order
{
  public:
    VehicleOrder(uint32_t vehicleId, const Vector3& point);

    bool ReadText(std::istream& in) override;
    bool WriteText(std::ostream& out) override;
    bool ReadBinary(std::istream& in) override;
    bool WriteBinary(std::ostream& out) override;
    void Cancel() override { Complete(); }
    void Complete() override;
    void Fail() override { Complete(); }

    // Stored after the base body.
    uint32_t mVehicleId = 0xFFFFFFFFu;
    // Not stored; looked up at construction and after a read.
    Actor* mVehicle = nullptr;

  private:
    void LookUpVehicle();
};
