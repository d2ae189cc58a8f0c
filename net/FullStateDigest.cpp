#include "net/FullStateDigest.h"

#include <cstdio>

#include "core/LogStream.h"
#include "net/CommBuffer.h"
#include "net/GameMessageFields.h"
#include "net/UnitStateMessages.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/PhysicalObject.h"

namespace {

constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

uint32_t Fnv1a(const uint8_t* bytes, uint16_t size)
{
    uint32_t hash = kFnvOffset;
    for (uint16_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= kFnvPrime;
    }
    return hash;
}

// The vehicle's position as its motion record travels: x and y for a
// ground-clamped vehicle (the receiver takes z from the terrain).
bool WriteVehiclePosition(CommBuffer& buffer, const Actor& vehicle)
{
    MotionRecord record;
    record.FillFrom(MotionRecord::kPosition, vehicle);
    if ((record.flags & MotionRecord::kGroundPosition) != 0)
        return WriteGroundPosition(buffer, record.position.x, record.position.y);
    return WritePosition(buffer, record.position);
}

// The digested values in the message's own encodings. The heading is left
// out: an angle byte read back (byte x pi/128 in single precision) writes
// out a step lower for most bytes, so a client's heading would not digest
// like the one it was sent.
bool WriteDigestFields(CommBuffer& buffer, const Unit& platoon)
{
    if (!(WriteObjectId(buffer, StateObjectId(platoon)) &&
          WriteGroundPosition(buffer, platoon.mPosition.x, platoon.mPosition.y)))
        return false;
    const Actor* live[Unit::kVehicleSlots] = {};
    int count = 0;
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        const Actor* vehicle = platoon.GetVehicle(slot);
        if (vehicle != nullptr && IsLiveVehicle(*vehicle))
            live[count++] = vehicle;
    }
    if (!buffer.WriteByte(count))
        return false;
    for (int i = 0; i < count; ++i) {
        if (!(WriteObjectId(buffer, StateObjectId(*live[i])) && buffer.WriteByte(live[i]->mDamageState & 0xFF) &&
              WriteVehiclePosition(buffer, *live[i])))
            return false;
    }
    return true;
}

} // namespace

uint32_t FullStateDigest(const GameObject& platoon)
{
    if ((platoon.mFlags & kFlagUnit) == 0)
        return 0;
    CommBuffer buffer;
    if (!WriteDigestFields(buffer, static_cast<const Unit&>(platoon)))
        return 0;
    return Fnv1a(buffer.Data(), buffer.Size());
}

void LogFullState(const UnitStateMessage& state, const GameObject& platoon)
{
    if (!state.mFull)
        return;
    char digest[9];
    std::snprintf(digest, sizeof digest, "%08x", FullStateDigest(platoon));
    gLogStream << "[NETWORKING] Full state " << state.mUnitId << "/" << static_cast<int>(state.mSequence) << ": "
               << digest << "\n";
    gLogStream.Flush();
}
