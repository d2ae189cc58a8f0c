// One received payload waiting to be decoded.
#pragma once

#include "net/CommBuffer.h"
#include "net/NetworkAddress.h"

#include <cstdint>
#include <memory>

class ReceivedPacket
{
public:
    ReceivedPacket(int8_t channel, const CommBuffer& payload);
    // A datagram: keeps a copy of its sender; the channel is kChannelDatagram.
    ReceivedPacket(const NetworkAddress& sender, const CommBuffer& payload);
    ReceivedPacket(const ReceivedPacket&) = delete;
    ReceivedPacket& operator=(const ReceivedPacket&) = delete;
    virtual ~ReceivedPacket() = default;

    bool IsNotYetDecoded() const { return mNotDecoded; }
    void MarkDecoded() { mNotDecoded = false; }
    int8_t Channel() const { return mChannel; }
    const NetworkAddress* Sender() const { return mSender.get(); }
    std::unique_ptr<NetworkAddress> TakeSender() { return std::move(mSender); }
    CommBuffer& Payload() { return mPayload; }

private:
    bool mNotDecoded = true;
    int8_t mChannel;
    std::unique_ptr<NetworkAddress> mSender;
    CommBuffer mPayload;
};
