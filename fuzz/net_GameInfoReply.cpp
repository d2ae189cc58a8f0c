// Decodes hostile bytes as the game's answer to an information query (a
// datagram of type 1012 with the game's extension) and checks that what
// decodes re-encodes stably.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "QuietLog.h"
#include "net/CommBuffer.h"
#include "net/LobbyMessages.h"
#include "net/NetworkAddress.h"

namespace
{

void CheckInfoReply(bool condition)
{
    if (!condition)
        std::abort();
}

// Calls the decoder directly, without a dispatcher, so the bytes must already begin with the type
// field. The size must fit 16 bits or the cast would shorten it.
std::unique_ptr<NetworkMessage> DecodeInfoReply(const uint8_t* bytes, size_t size)
{
    CommBuffer payload;
    if (!payload.Assign(static_cast<uint16_t>(size), bytes, false))
        return nullptr;
    return GameInfoReply::Decode(kChannelDatagram, std::make_unique<NetworkAddress>(), payload);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();
    // With the two type bytes added, at most 60002 bytes are passed on, which fits the 16-bit
    // size.
    const size_t n = size > 60000 ? 60000 : size;
    std::vector<uint8_t> bytes(n + 2);
    // The type goes in low byte first: 1012 is 0x03F4, stored as F4 03.
    bytes[0] = static_cast<uint8_t>(InfoReplyMessage::kType & 0xFF);
    bytes[1] = static_cast<uint8_t>(InfoReplyMessage::kType >> 8);
    // An empty input may come with a null pointer, which memcpy must not be given.
    if (n > 0)
        std::memcpy(bytes.data() + 2, data, n);
    std::unique_ptr<NetworkMessage> message = DecodeInfoReply(bytes.data(), bytes.size());
    // Bad content must still yield a message; it shows through IsValid, not as null.
    CheckInfoReply(message != nullptr);
    if (!message->IsValid())
        return 0;
    CommBuffer first;
    CheckInfoReply(message->Write(first));
    std::unique_ptr<NetworkMessage> again = DecodeInfoReply(first.Data(), first.Size());
    CheckInfoReply(again != nullptr && again->IsValid());
    CommBuffer second;
    CheckInfoReply(again->Write(second));
    CheckInfoReply(first.Size() == second.Size() && std::memcmp(first.Data(), second.Data(), first.Size()) == 0);
    return 0;
}
