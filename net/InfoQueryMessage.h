// Message 1013: an information query stamped with the sender's millisecond
// clock; accepted only as a datagram.
#pragma once

#include "net/NetworkMessage.h"

class InfoQueryMessage : public NetworkMessage
{
public:
    static constexpr uint16_t kType = 1013;

    explicit InfoQueryMessage(uint32_t timeStamp);
    InfoQueryMessage(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer);
    InfoQueryMessage(const InfoQueryMessage& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    // Answers through the InfoResponder that received it.
    void Dispatch(MessageDispatcher& handler) override;

    uint32_t TimeStamp() const { return mTimeStamp; }

    static std::unique_ptr<NetworkMessage> Decode(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                  CommBuffer& payload);
    static void Register(MessageDispatcher& dispatcher);

private:
    uint32_t mTimeStamp = 0;
};
