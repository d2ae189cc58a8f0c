/*
 * Tells the session browser that a host's game is gone. The message has no fields of its own,
 * because the sender's address alone says which game is meant. Register hands Decode to a
 * dispatcher, Decode builds the message from a datagram, and Dispatch passes the address on.
 */
#include "net/SessionWithdrawnMessage.h"

#include "net/SessionBrowser.h"

#include <new>

SessionWithdrawnMessage::SessionWithdrawnMessage() : NetworkMessage(kType, kChannelLocal) {}

SessionWithdrawnMessage::SessionWithdrawnMessage(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer)
    : NetworkMessage(std::move(sender), buffer)
{
}

std::unique_ptr<NetworkMessage> SessionWithdrawnMessage::Clone() const
{
    // Gives a null pointer when memory runs out, so callers must test the result.
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) SessionWithdrawnMessage(*this));
}

void SessionWithdrawnMessage::Dispatch(MessageDispatcher& handler)
{
    // A dispatcher that is not a SessionBrowser ignores the message.
    auto* browser = dynamic_cast<SessionBrowser*>(&handler);
    if (browser != nullptr && mSender)
        browser->OnSessionWithdrawn(*mSender);
}

std::unique_ptr<NetworkMessage> SessionWithdrawnMessage::Decode(int8_t channel,
                                                                std::unique_ptr<NetworkAddress> sender,
                                                                CommBuffer& payload)
{
    if (channel != kChannelDatagram || !sender)
        return nullptr;
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) SessionWithdrawnMessage(std::move(sender), payload));
}

void SessionWithdrawnMessage::Register(MessageDispatcher& dispatcher)
{
    dispatcher.RegisterDecoder(kType, &SessionWithdrawnMessage::Decode);
}
