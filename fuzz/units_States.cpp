// Feeds the platoon's, the minefield's, the close air support's, the
// vehicle's, the vehicle kinds', the weapon's, the munitions' and the debris
// burst's binary and text state readers (first byte: even binary, odd text)
// in a world holding two vehicles (ids 1 and 2) that the states may name,
// then writes back what was read.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "ObjectManagerScope.h"
#include "QuietLog.h"
#include "app/GameApp.h"
#include "units/Actor.h"
#include "units/CAS.h"
#include "units/Minefield.h"
#include "units/Unit.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"

namespace {

class StateVehicle : public Actor
{
public:
    int32_t GetCategory() const override { return 0; }
    uint32_t GetTargetId() const override { return kNoObjectId; }
};

// Reads the state in the form the first byte picks and writes back what
// was read.
void RoundTrip(GameObject& object, const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::ostringstream out;
    if (data[0] % 2 == 0) {
        if (object.LoadState(in))
            object.SaveState(out);
    } else if (object.ReadState(in)) {
        object.DumpState(out);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();
    if (size == 0)
        return 0;

    ObjectManagerScope scope;
    ObjectManager* objects = scope.Objects();
    for (uint32_t id : {1u, 2u}) {
        auto* vehicle = new StateVehicle;
        vehicle->mFlags |= kFlagActor;
        vehicle->mId = id;
        objects->RegisterObject(vehicle);
    }
    {
        Unit platoon;
        RoundTrip(platoon, data, size);
        // The support objects read the same bytes (the CAS's aircraft id may
        // name a vehicle).
        Minefield field;
        RoundTrip(field, data, size);
        CAS support;
        RoundTrip(support, data, size);
        Actor vehicle;
        vehicle.mId = 3;
        RoundTrip(vehicle, data, size);
        for (const char* kind : {"Tracked", "Bridgelayer", "Wheeled", "RotaryWing", "FixedWing", "Weapon",
                                 "Projectile", "Bomb", "Missile", "Gibs"}) {
            std::unique_ptr<GameObject> made(CreateObjectByClassName(kind));
            if (made == nullptr)
                continue;
            made->mId = 4;
            RoundTrip(*made, data, size);
        }
    }
    return 0;
}
