// The unit of network traffic: a 16-bit message type followed by the fields
// of that type, encoded in a CommBuffer and carried in one data frame.
#pragma once

#include "net/NetworkAddress.h"

#include <cstdint>
#include <memory>

class CommBuffer;
class MessageDispatcher;

// The link a message came in on.
enum NetworkChannel : int8_t
{
    kChannelServerLink = -1,
    kChannelLocal = -2,
    kChannelDatagram = -3,
    kChannelOutputOnly = -4,
    kChannelUnset = -6, // 250 as an unsigned byte
};

class NetworkMessage
{
public:
    // A message built locally for sending.
    NetworkMessage(uint16_t type, int8_t channel);
    // Reads the type from a received buffer (not a datagram).
    NetworkMessage(int8_t channel, CommBuffer& buffer);
    // Reads the type from a received datagram; keeps its sender.
    NetworkMessage(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer);
    NetworkMessage(const NetworkMessage& other);
    NetworkMessage& operator=(const NetworkMessage&) = delete;
    virtual ~NetworkMessage();

    // Clears the buffer and writes the type; concrete messages append their
    // fields after calling this. An invalid message writes nothing.
    virtual bool Write(CommBuffer& buffer) const;
    virtual std::unique_ptr<NetworkMessage> Clone() const = 0;
    // Acts on the message through the dispatcher that received it.
    virtual void Dispatch(MessageDispatcher& handler) = 0;

    bool IsValid() const { return mValid; }
    uint16_t Type() const { return mType; }
    int8_t Channel() const { return mChannel; }
    const NetworkAddress* Sender() const { return mSender.get(); }

protected:
    void Invalidate() { mValid = false; }

    bool mValid = false;
    uint16_t mType = 0;
    int8_t mChannel = kChannelUnset;
    std::unique_ptr<NetworkAddress> mSender;
};
