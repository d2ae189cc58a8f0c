// The battle's log of where the camera's platoon drives: a line when the
// camera starts following a platoon's lead vehicle (its first live one, the
// vehicle the follow camera looks at), and again each time that vehicle
// has come kStepUnits from the place of the last line. A player reading
// the log sees the platoon move; a platoon that stands logs one line.
//   View: following vehicle <id> of platoon <id> at <x>,<y> after <t> s
#pragma once

#include <cstdint>

class LeadVehicleLog
{
public:
    // Ground distance (world units) between two lines of one vehicle.
    static constexpr float kStepUnits = 100.0f;

    // One look at the camera at the game time now; a time before the last
    // look starts a new battle.
    void Update(float now);

private:
    uint32_t mVehicleId = 0xFFFFFFFFu;
    float mX = 0.0f;
    float mY = 0.0f;
    float mLast = -1.0f;
};
