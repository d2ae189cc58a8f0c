/*
 * Carries a client's datagram address to the network manager. Register ties the type to Decode,
 * which checks where the packet came from and builds the message; Dispatch then hands the address
 * over under the channel it arrived on.
 */
#include "net/DataPortMessage.h"

#include "net/CommBuffer.h"
#include "net/NetworkManager.h"

#include <new>

DataPortMessage::DataPortMessage(const NetworkAddress& address) : NetworkMessage(kType, kChannelLocal), mAddress(address)
{
}

DataPortMessage::DataPortMessage(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    if (mValid && !mAddress.Read(buffer))
        Invalidate();
}

bool DataPortMessage::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && mAddress.Write(buffer);
}

std::unique_ptr<NetworkMessage> DataPortMessage::Clone() const
{
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) DataPortMessage(*this));
}

void DataPortMessage::Dispatch(MessageDispatcher& handler)
{
    // Any other kind of handler ignores the message.
    if (auto* manager = dynamic_cast<NetworkManager*>(&handler))
        manager->SetClientDataAddress(mChannel, mAddress);
}

std::unique_ptr<NetworkMessage> DataPortMessage::Decode(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                        CommBuffer& payload)
{
    // Null means a refused packet or no memory. An unreadable address still yields a message, but
    // an invalid one.
    if (sender || channel < 1 || channel > 31)
        return nullptr;
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) DataPortMessage(channel, payload));
}

void DataPortMessage::Register(MessageDispatcher& dispatcher)
{
    dispatcher.RegisterDecoder(kType, &DataPortMessage::Decode);
}
