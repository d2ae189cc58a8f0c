// Message 1: a client reports the address of its unreliable data port over
// its reliable link, so that the server can send it datagrams.
#pragma once

#include "net/NetworkAddress.h"
#include "net/NetworkMessage.h"

class DataPortMessage : public NetworkMessage
{
public:
    static constexpr uint16_t kType = 1;

    explicit DataPortMessage(const NetworkAddress& address);
    DataPortMessage(int8_t channel, CommBuffer& buffer);
    DataPortMessage(const DataPortMessage& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    void Dispatch(MessageDispatcher& handler) override;

    const NetworkAddress& Address() const { return mAddress; }

    // Accepts only a packet from a server's client link (channel 1..31).
    static std::unique_ptr<NetworkMessage> Decode(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                  CommBuffer& payload);
    static void Register(MessageDispatcher& dispatcher);

private:
    NetworkAddress mAddress;
};
