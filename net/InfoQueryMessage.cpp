/*
 * Carries one millisecond stamp from asker to host. On the host, Register ties the type to Decode,
 * and Dispatch passes the sender and the stamp to the InfoResponder that received them.
 */
#include "net/InfoQueryMessage.h"

#include "net/CommBuffer.h"
#include "net/InfoResponder.h"

#include <new>

InfoQueryMessage::InfoQueryMessage(uint32_t timeStamp) : NetworkMessage(kType, kChannelLocal), mTimeStamp(timeStamp)
{
}

InfoQueryMessage::InfoQueryMessage(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer)
    : NetworkMessage(std::move(sender), buffer)
{
    // A payload that ends before the stamp makes the message invalid, and
    // MessageDispatcher::Decode then drops it.
    if (mValid && !buffer.ReadUInt(&mTimeStamp))
        Invalidate();
}

bool InfoQueryMessage::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && buffer.WriteUInt(mTimeStamp);
}

std::unique_ptr<NetworkMessage> InfoQueryMessage::Clone() const
{
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) InfoQueryMessage(*this));
}

void InfoQueryMessage::Dispatch(MessageDispatcher& handler)
{
    // Any other kind of dispatcher gives null here and the query is ignored, as is one without a
    // sender to answer.
    auto* responder = dynamic_cast<InfoResponder*>(&handler);
    if (responder != nullptr && mSender)
        responder->Reply(*mSender, mTimeStamp);
}

std::unique_ptr<NetworkMessage> InfoQueryMessage::Decode(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                         CommBuffer& payload)
{
    if (channel != kChannelDatagram || !sender)
        return nullptr;
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) InfoQueryMessage(std::move(sender), payload));
}

void InfoQueryMessage::Register(MessageDispatcher& dispatcher)
{
    dispatcher.RegisterDecoder(kType, &InfoQueryMessage::Decode);
}
