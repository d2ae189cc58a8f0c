// The per-platoon order controller: binds to its platoon, keeps the
// platoon's targets, its behaviour mode and rally point, and the contact
// bits of the platoon's vehicle slots. So far it holds no orders: its queue
// is always empty, and a stored form with queued orders is refused until
// the order kinds exist.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "core/Vector3.h"
#include "orders/TargetRegistry.h"

class MessageArg;
class Unit;

class PlatoonOrderController
{
public:
    PlatoonOrderController() = default;
    PlatoonOrderController(const PlatoonOrderController&) = delete;
    PlatoonOrderController& operator=(const PlatoonOrderController&) = delete;
    virtual ~PlatoonOrderController() = default;

    // Looks the platoon up by id when none is cached; once found, keeps the
    // id and enables the controller.
    void BindToUnit(uint32_t unitId);
    bool IsBound() const { return mEnabled; }
    // The cached platoon, looked up again by id when null.
    Unit* GetUnit();

    // Clears bit (1 << slot) in every contact of the platoon.
    void ClearVehicleContactBit(int slot);
    // Exchanges the bits of two slots in every contact.
    void SwapVehicleContactBits(int i, int j);

    // The messages that need no order kinds: 30 (fired on: worthless
    // targets are dropped), 48 (attack designation), 61
    // (behaviour), 84 (a vehicle gives up a target), 85-87 (add, drop and
    // clear targets), 88 (clear a designation). The result is the
    // controller's; other numbers are not handled (0).
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2);

    // The queue: always empty so far.
    int GetOrderCount() const { return 0; }
    int GetFrontOrderType() const { return 0; }
    int GetPathPointCount() const { return 0; }

    TargetRegistry mTargets;
    uint32_t mUnitId = 0xFFFFFFFFu;
    Unit* mUnit = nullptr;
    bool mEnabled = false;
    bool mSpare = false;
    float mLastAcquisitionTime = 0.0f;
    int32_t mBehavior = 0;
    float mBehaviorDistance = 0.0f;
    Vector3 mRallyPoint{0.0f, 0.0f, 0.0f};
    bool mRallyArmed = false;
    bool mSelected = false;
};

// Stored forms: the queue (its count; orders are refused), the registry,
// then the controller's seven fields. A failed read logs one line, sets the
// stream's fail bit and leaves the controller as it was.
std::ostream& WritePlatoonOrderControllerBinary(std::ostream& out, const PlatoonOrderController& controller);
std::istream& ReadPlatoonOrderControllerBinary(std::istream& in, PlatoonOrderController& controller);
std::ostream& WritePlatoonOrderControllerText(std::ostream& out, const PlatoonOrderController& controller);
std::istream& ReadPlatoonOrderControllerText(std::istream& in, PlatoonOrderController& controller);
