// Feeds the platoon and vehicle order controller readers, binary and text:
// the first byte picks the reader, the rest is the stored form. What was
// read is written back and read again, and must come back the same.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "ObjectManagerScope.h"
#include "QuietLog.h"
#include "app/GameApp.h"
#include "orders/PlatoonOrderController.h"
#include "orders/VehicleOrderController.h"
#include "world/ObjectManager.h"

namespace {

template <typename Controller, typename Reader, typename Writer>
void RoundTrip(std::istream& in, Reader read, Writer write)
{
    Controller controller;
    if (read(in, controller).fail())
        return;
    std::stringstream once;
    write(once, controller);
    Controller again;
    if (read(once, again).fail())
        std::abort(); // what was written must read back
    std::ostringstream twice;
    write(twice, again);
    if (twice.str() != once.str())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();
    if (size == 0)
        return 0;
    ObjectManagerScope scope;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    switch (data[0] % 4) {
    case 0:
        RoundTrip<PlatoonOrderController>(in, ReadPlatoonOrderControllerBinary, WritePlatoonOrderControllerBinary);
        break;
    case 1:
        RoundTrip<PlatoonOrderController>(in, ReadPlatoonOrderControllerText, WritePlatoonOrderControllerText);
        break;
    case 2:
        RoundTrip<VehicleOrderController>(in, ReadVehicleOrderControllerBinary, WriteVehicleOrderControllerBinary);
        break;
    default:
        RoundTrip<VehicleOrderController>(in, ReadVehicleOrderControllerText, WriteVehicleOrderControllerText);
        break;
    }
    return 0;
}
