// Message 1001: a query for games of one kind (0 = any), sent to the
// announce port, normally by broadcast.
#pragma once

#include "net/NetworkMessage.h"

class SessionQueryMessage : public NetworkMessage
{
public:
    static constexpr uint16_t kType = 1001;

    explicit SessionQueryMessage(uint8_t gameKind);
    SessionQueryMessage(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer);
    SessionQueryMessage(const SessionQueryMessage& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    void Dispatch(MessageDispatcher& handler) override;

    uint8_t GameKind() const { return mGameKind; }

    static std::unique_ptr<NetworkMessage> Decode(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                  CommBuffer& payload);
    static void Register(MessageDispatcher& dispatcher);

private:
    uint8_t mGameKind = 0;
};
