// Message 1003: a host withdraws its game.
#pragma once

#include "net/NetworkMessage.h"

// Adds no data to NetworkMessage and does not override Write, so what goes out is what the base
// class writes.
class SessionWithdrawnMessage : public NetworkMessage
{
public:
    static constexpr uint16_t kType = 1003;

    SessionWithdrawnMessage();
    // Takes over the sender's address, which Dispatch needs to name the game.
    SessionWithdrawnMessage(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer);
    SessionWithdrawnMessage(const SessionWithdrawnMessage& other) = default;

    std::unique_ptr<NetworkMessage> Clone() const override;
    void Dispatch(MessageDispatcher& handler) override;

    // Returns null for a channel other than the datagram one, and for a missing sender.
    static std::unique_ptr<NetworkMessage> Decode(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                  CommBuffer& payload);
    static void Register(MessageDispatcher& dispatcher);
};
