// Feeds the order target, the target registry and the platoon order
// controller readers, binary and text: the first byte picks the reader,
// the rest is the record. What was read is written back.
#include <cstdint>
#include <sstream>
#include <string>

#include "ObjectManagerScope.h"
#include "QuietLog.h"
#include "app/GameApp.h"
#include "orders/OrderTarget.h"
#include "orders/PlatoonOrderController.h"
#include "orders/TargetRegistry.h"
#include "world/ObjectManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();
    if (size == 0)
        return 0;

    ObjectManagerScope scope;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::ostringstream out;
    switch (data[0] % 6) {
    case 0: {
        OrderTarget target;
        if (target.Load(in))
            target.Save(out);
        break;
    }
    case 1: {
        OrderTarget target;
        if (target.Read(in))
            target.Dump(out);
        break;
    }
    case 2: {
        TargetRegistry registry;
        if (registry.Load(in))
            registry.Save(out);
        break;
    }
    case 3: {
        TargetRegistry registry;
        if (registry.Read(in))
            registry.Dump(out);
        break;
    }
    case 4: {
        PlatoonOrderController controller;
        if (!ReadPlatoonOrderControllerBinary(in, controller).fail())
            WritePlatoonOrderControllerBinary(out, controller);
        break;
    }
    default: {
        PlatoonOrderController controller;
        if (!ReadPlatoonOrderControllerText(in, controller).fail())
            WritePlatoonOrderControllerText(out, controller);
        break;
    }
    }
    return 0;
}
