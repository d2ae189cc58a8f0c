// Reads arbitrary bytes as a mission descriptor's network form; what it
// accepts is written again and must read back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "RulesEngineScope.h"
#include "game/MissionDescriptor.h"
#include "net/CommBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > CommBuffer::kMaxSize)
        return 0;
    RulesEngineScope scope;
    CommBuffer in;
    in.Assign(static_cast<uint16_t>(size), data, false);
    MissionDescriptor mission;
    if (!mission.Read(in))
        return 0;
    CommBuffer out;
    if (!mission.Write(out))
        std::abort();
    MissionDescriptor again;
    if (!again.Read(out))
        std::abort();
    CommBuffer second;
    if (!again.Write(second) || second.Size() != out.Size() ||
        std::memcmp(second.Data(), out.Data(), out.Size()) != 0)
        std::abort();
    return 0;
}
