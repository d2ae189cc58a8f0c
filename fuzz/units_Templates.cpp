// Feeds the platoon's template reader a record (after the object's 72
// bytes: five names, formation and rules of engagement) against a mission
// that knows the vehicle templates "Tank" and "M1_Tank"; the support
// objects, the vehicle, the five vehicle kinds, the weapon and the munitions
// read the same bytes.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "ObjectManagerScope.h"
#include "QuietLog.h"
#include "app/GameApp.h"
#include "units/Actor.h"
#include "units/CAS.h"
#include "units/Minefield.h"
#include "units/Unit.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();

    ObjectManagerScope scope;
    ObjectManager* objects = scope.Objects();
    for (const char* name : {"Tank", "M1_Tank"}) {
        auto* known = new GameObject;
        known->mTemplateName = name;
        objects->AddTemplate(known);
    }
    FILE* file = std::tmpfile();
    if (file != nullptr) {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::rewind(file);
        Unit platoon;
        if (platoon.ReadTemplate(file))
            platoon.CreateVehicles();
        // The support objects read the same record.
        std::rewind(file);
        Minefield field;
        field.ReadTemplate(file);
        std::rewind(file);
        CAS support;
        support.ReadTemplate(file);
        // The vehicle's record follows the physical object's.
        std::rewind(file);
        Actor vehicle;
        vehicle.ReadTemplate(file);
        // So do the vehicle kinds, whose records add to the vehicle's.
        for (const char* kind : {"Tracked", "Bridgelayer", "Wheeled", "RotaryWing", "FixedWing", "Weapon",
                                 "Projectile", "Bomb", "Missile"}) {
            std::rewind(file);
            std::unique_ptr<GameObject> made(CreateObjectByClassName(kind));
            if (made != nullptr)
                made->ReadTemplate(file);
        }
        std::fclose(file);
    }
    return 0;
}
