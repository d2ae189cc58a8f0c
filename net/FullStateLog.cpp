/*
 * Builds and logs one line of text per full platoon state, so that the copies on two machines can
 * be compared. LogFullState takes its text from FullStateText, which walks the unit's slots in
 * order and has AppendVehicle add an entry for each vehicle, with its position passed through
 * Quantise.
 */
#include "net/FullStateLog.h"

#include <cstdio>

#include "core/LogStream.h"
#include "net/CommBuffer.h"
#include "net/GameMessageFields.h"
#include "net/UnitStateMessages.h"
#include "units/Actor.h"
#include "units/Unit.h"

namespace {

// x and y as a ground position field carries them (steps of 1/3 unit); as
// they are when they lie off the field's range.
void Quantise(float& x, float& y)
{
    CommBuffer buffer;
    float qx = 0.0f;
    float qy = 0.0f;
    // The results are taken only when both the write and the read succeed, so x and y change
    // together or not at all.
    if (WriteGroundPosition(buffer, x, y) && ReadGroundPosition(buffer, qx, qy)) {
        x = qx;
        y = qy;
    }
}

void AppendVehicle(std::string& text, const Actor& vehicle)
{
    float x = vehicle.mPosition.x;
    float y = vehicle.mPosition.y;
    Quantise(x, y);
    char entry[80];
    std::snprintf(entry, sizeof entry, "; %d %d %.1f %.1f", StateObjectId(vehicle),
                  static_cast<int>(vehicle.mDamageState), static_cast<double>(x), static_cast<double>(y));
    text += entry;
}

} // namespace

std::string FullStateText(const GameObject& platoon)
{
    // The flag must be tested before the static_cast below, which makes no check of its own.
    if ((platoon.mFlags & kFlagUnit) == 0)
        return "";
    const Unit& unit = static_cast<const Unit&>(platoon);
    int live = 0;
    std::string vehicles;
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        const Actor* vehicle = unit.GetVehicle(slot);
        if (vehicle == nullptr)
            continue;
        // Each occupied slot gets an entry, but only live vehicles add to the count.
        live += IsLiveVehicle(*vehicle) ? 1 : 0;
        AppendVehicle(vehicles, *vehicle);
    }
    return std::to_string(live) + " live" + vehicles;
}

void LogFullState(const UnitStateMessage& state, const GameObject& platoon)
{
    if (!state.mFull)
        return;
    gLogStream << "[NETWORKING] Full state " << state.mUnitId << "/" << static_cast<int>(state.mSequence) << ": "
               << FullStateText(platoon).c_str() << "\n";
    gLogStream.Flush();
}
