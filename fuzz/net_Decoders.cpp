// Decodes hostile payloads through a registry holding every library message
// type, on every kind of link, and checks that what decodes re-encodes to a
// payload that decodes the same way.
#include "net/CommBuffer.h"
#include "net/DataPortMessage.h"
#include "net/InfoQueryMessage.h"
#include "net/InfoReplyMessage.h"
#include "net/MessageDispatcher.h"
#include "net/ReceivedPacket.h"
#include "net/SessionQueryMessage.h"
#include "net/SessionRecordMessage.h"
#include "net/SessionWithdrawnMessage.h"
#include "net/VersionPairMessage.h"
#include "platform/win32/DebugOutput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Reports itself open and does nothing in Poll or Shutdown, so messages can be decoded and
// dispatched with no transport behind the dispatcher.
class Registry : public MessageDispatcher
{
public:
    Registry() : MessageDispatcher(0)
    {
        DataPortMessage::Register(*this);
        InfoQueryMessage::Register(*this);
        SessionQueryMessage::Register(*this);
        SessionRecordMessage::Register(*this);
        SessionWithdrawnMessage::Register(*this);
        // These two types are registered with decoders written here, which also decide on which
        // kind of link each is accepted.
        RegisterDecoder(InfoReplyMessage::kType, &DecodeReply);
        RegisterDecoder(VersionPairMessage::kType, &DecodePair);
    }
    void Shutdown() override {}
    void Poll() override {}
    bool IsOpen() const override { return true; }

    static std::unique_ptr<NetworkMessage> DecodeReply(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                       CommBuffer& payload)
    {
        // A reply is accepted only as a datagram with a sender, whose address the message takes
        // over. Returning null refuses the payload.
        if (channel != kChannelDatagram || !sender)
            return nullptr;
        return std::make_unique<InfoReplyMessage>(std::move(sender), payload);
    }
    static std::unique_ptr<NetworkMessage> DecodePair(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                      CommBuffer& payload)
    {
        // The reverse of DecodeReply: a payload that comes with a sender address is refused, and
        // the message is given the channel instead.
        if (sender)
            return nullptr;
        return std::make_unique<VersionPairMessage>(channel, payload);
    }
};

// A datagram packet is built with a sender address, here a fixed loopback one, while any other
// channel is identified by its number alone. Without the address, DecodeReply would refuse every
// payload.
std::unique_ptr<NetworkMessage> DecodeOn(Registry& registry, int8_t channel, const CommBuffer& payload)
{
    if (channel == kChannelDatagram) {
        ReceivedPacket packet(NetworkAddress(kAddressUdp, "127.0.0.1", 4000), payload);
        return registry.Decode(packet);
    }
    ReceivedPacket packet(channel, payload);
    return registry.Decode(packet);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initializer runs once per process. It stands before the registry so that debug
    // output made while registering is dropped too.
    static bool quiet = [] {
        SetDebugOutputSink([](const char*) {});
        return true;
    }();
    (void)quiet;
    static Registry registry;
    // The buffer's size is 16 bits wide, so a longer input is cut first; without this, 65537 bytes
    // would be cast to a size of 1.
    const size_t n = size > 65535 ? 65535 : size;
    CommBuffer payload;
    if (!payload.Assign(static_cast<uint16_t>(n), data, false))
        return 0;
    for (int8_t channel : {int8_t{kChannelDatagram}, int8_t{1}, int8_t{kChannelServerLink}}) {
        std::unique_ptr<NetworkMessage> message = DecodeOn(registry, channel, payload);
        // A refusal is a normal result, and the same bytes may still decode on the next channel.
        if (!message)
            continue;
        Check(message->IsValid());
        message->Dispatch(registry);
        std::unique_ptr<NetworkMessage> copy = message->Clone();
        Check(copy && copy->IsValid() && copy->Type() == message->Type());
        CommBuffer first;
        if (!message->Write(first))
            continue; // some texts from the wire are longer than a buffer can carry again
        // Decoded on the same channel as before, because the decoders accept or refuse by link.
        std::unique_ptr<NetworkMessage> again = DecodeOn(registry, channel, first);
        Check(again != nullptr);
        CommBuffer second;
        Check(again->Write(second));
        // The two encodings are compared with each other, not with the input. Sizes go first, so
        // memcmp never reads past the shorter buffer.
        Check(first.Size() == second.Size() && std::memcmp(first.Data(), second.Data(), first.Size()) == 0);
    }
    return 0;
}
