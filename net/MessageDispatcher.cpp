/*
 * Maps message types to decoders and drives received packets through them. ProcessIncoming
 * services a connection, takes its packets one at a time, has Decode turn each into a message and
 * calls the message's Dispatch with this object. A packet that yields no valid message is dropped
 * and the loop goes on.
 */
#include "net/MessageDispatcher.h"

#include "core/LogStream.h"
#include "net/CommBuffer.h"
#include "net/Connection.h"
#include "net/ReceivedPacket.h"

std::unique_ptr<NetworkMessage> DiscardDecoder(int8_t, std::unique_ptr<NetworkAddress>, CommBuffer& payload)
{
    payload.Rewind();
    uint16_t type = 0;
    payload.ReadUShort(&type);
    return nullptr;
}

MessageDispatcher::MessageDispatcher(int8_t channel) : mChannel(channel) {}

MessageDispatcher::~MessageDispatcher() = default;

void MessageDispatcher::RegisterDecoder(uint16_t type, MessageDecoder decoder)
{
    auto it = mDecoders.find(type);
    if (it == mDecoders.end()) {
        mDecoders.emplace(type, decoder);
        return;
    }
    // Registering the same decoder twice changes nothing. After a clash the type stays discarded,
    // since either decoder now differs from the stored one, until UnregisterDecoder removes the
    // entry.
    if (it->second != decoder)
        it->second = &DiscardDecoder;
}

void MessageDispatcher::UnregisterDecoder(uint16_t type)
{
    mDecoders.erase(type);
}

bool MessageDispatcher::AdmitsPacket(int8_t, uint16_t)
{
    return true;
}

MessageDecoder MessageDispatcher::FindDecoder(uint16_t type) const
{
    auto it = mDecoders.find(type);
    return it != mDecoders.end() ? it->second : nullptr;
}

std::unique_ptr<NetworkMessage> MessageDispatcher::Decode(ReceivedPacket& packet)
{
    if (!packet.IsNotYetDecoded()) {
        gLogStream << "Farwatch: Attempt to decode a packet twice\n";
        gLogStream.Flush();
        return nullptr;
    }
    // Marked before any check, so a packet that fails below cannot be tried again; its sender may
    // already have been moved out.
    packet.MarkDecoded();
    CommBuffer& payload = packet.Payload();
    payload.Rewind();
    uint16_t type = 0;
    const bool haveType = payload.ReadUShort(&type);
    // The decoder gets the payload from its start, type included.
    payload.Rewind();
    if (!haveType) {
        gLogStream << "Farwatch: Unable to determine packet type\n";
        gLogStream.Flush();
        return nullptr;
    }
    const MessageDecoder decoder = FindDecoder(type);
    // The decoder is looked up first, so AdmitsPacket is asked only about registered types.
    if (decoder == nullptr || !AdmitsPacket(packet.Channel(), type))
        return nullptr;
    std::unique_ptr<NetworkMessage> message = decoder(packet.Channel(), packet.TakeSender(), payload);
    if (message && !message->IsValid())
        return nullptr;
    return message;
}

void MessageDispatcher::ProcessIncoming(std::unique_ptr<Connection>* slot, bool dispatch)
{
    if (slot == nullptr)
        return;
    Connection* connection = slot->get();
    if (connection == nullptr)
        return;
    if (!connection->IsOpen() || !connection->HasOpenSocket())
        return;
    connection->Service();
    // Tested on every turn, because a dispatched message may have closed this endpoint.
    while (IsOpen()) {
        connection = slot->get();
        // When stopped or not dispatching, the packets stay queued in the connection for a later
        // call.
        if (connection == nullptr || connection->ReceivedCount() == 0 || mStopped || !dispatch)
            break;
        std::unique_ptr<ReceivedPacket> packet;
        if (!connection->TakeReceived(&packet))
            break;
        std::unique_ptr<NetworkMessage> message = Decode(*packet);
        // The packet and its payload are gone before Dispatch runs, so a message must hold its own
        // copy of what it needs.
        packet.reset();
        if (message && message->Channel() != kChannelOutputOnly)
            message->Dispatch(*this);
    }
}
