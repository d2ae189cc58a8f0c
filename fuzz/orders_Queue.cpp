// Feeds the order queue readers, binary and text: the first byte picks the
// reader (even binary, odd text), the rest is the stored queue. A queue
// that reads is written back in the same form and read again, which must
// give the same bytes.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "ObjectManagerScope.h"
#include "QuietLog.h"
#include "app/GameApp.h"
#include "orders/Order.h"
#include "world/ObjectManager.h"

namespace {

std::string Write(const OrderQueue& queue, bool text)
{
    std::ostringstream out;
    if (text)
        WriteOrderQueueText(out, queue);
    else
        WriteOrderQueueBinary(out, queue);
    return out.str();
}

bool Read(const std::string& stored, OrderQueue& queue, bool text)
{
    std::istringstream in(stored);
    if (text)
        ReadOrderQueueText(in, queue);
    else
        ReadOrderQueueBinary(in, queue);
    return !in.fail();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();
    if (size == 0)
        return 0;
    ObjectManagerScope scope;
    const bool text = (data[0] & 1) != 0;
    {
        OrderQueue queue;
        if (Read(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), queue, text)) {
            const std::string once = Write(queue, text);
            OrderQueue again;
            if (!Read(once, again, text) || Write(again, text) != once)
                std::abort();
        }
    }
    return 0;
}
