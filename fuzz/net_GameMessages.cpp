// Decodes the same hostile bytes as every registered game message type and
// checks that what decodes re-encodes: written, decoded again and written
// again, each encoding decodes to a valid message of the same type and size.
// The bytes need not settle at once: an angle that was read back writes one
// step lower for some bytes (the wire's rounding toward zero), and a
// rotation near a pitch of +-90 degrees wanders between Euler forms of the
// same orientation; every other field writes back the bytes it read (the
// examples in tests/net/GameMessageFieldsTest.cpp check those exactly).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "QuietLog.h"
#include "net/CommBuffer.h"
#include "net/GameMessageCarrier.h"

namespace
{

// Rounds of decode and encode per message.
constexpr int kRounds = 4;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::unique_ptr<NetworkMessage> Decode(const GameMessageType& row, const uint8_t* bytes, size_t size)
{
    CommBuffer payload;
    if (!payload.Assign(static_cast<uint16_t>(size), bytes, false))
        return nullptr;
    return row.decoder(1, nullptr, payload);
}

bool SameBytes(const CommBuffer& a, const CommBuffer& b)
{
    return a.Size() == b.Size() && std::memcmp(a.Data(), b.Data(), a.Size()) == 0;
}

void CheckReencodes(const GameMessageType& row, const NetworkMessage& message)
{
    std::unique_ptr<NetworkMessage> copy = message.Clone();
    Check(copy && copy->IsValid() && copy->Type() == row.type);
    CommBuffer current;
    if (!copy->Write(current))
        return; // a text from the wire may be too long to fit a buffer again
    for (int round = 0; round < kRounds; ++round) {
        std::unique_ptr<NetworkMessage> again = Decode(row, current.Data(), current.Size());
        Check(again != nullptr && again->IsValid() && again->Type() == row.type);
        CommBuffer next;
        Check(again->Write(next));
        Check(next.Size() == current.Size());
        if (SameBytes(next, current))
            return;
        current = next;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();
    // The bytes after the type field of each registered type.
    const size_t n = size > 60000 ? 60000 : size;
    std::vector<uint8_t> bytes(n + 2);
    if (n > 0)
        std::memcpy(bytes.data() + 2, data, n);
    for (const GameMessageType& row : GameMessageTypes()) {
        bytes[0] = static_cast<uint8_t>(row.type & 0xFF);
        bytes[1] = static_cast<uint8_t>(row.type >> 8);
        std::unique_ptr<NetworkMessage> message = Decode(row, bytes.data(), bytes.size());
        Check(message != nullptr);
        if (message->IsValid()) {
            Check(message->Type() == row.type);
            CheckReencodes(row, *message);
        }
    }
    return 0;
}
