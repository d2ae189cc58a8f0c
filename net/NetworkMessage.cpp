/*
 * Holds what all messages share and reads or writes the type as the first field of the buffer.
 */
#include "net/NetworkMessage.h"

#include "net/CommBuffer.h"

#include <new>

NetworkMessage::NetworkMessage(uint16_t type, int8_t channel) : mValid(true), mType(type), mChannel(channel) {}

NetworkMessage::NetworkMessage(int8_t channel, CommBuffer& buffer) : mChannel(channel)
{
    // A datagram needs its sender, which this constructor cannot take, so the message stays
    // invalid.
    if (channel == kChannelDatagram)
        return;
    buffer.Rewind();
    mValid = buffer.ReadUShort(&mType);
}

NetworkMessage::NetworkMessage(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer)
    : mChannel(kChannelDatagram), mSender(std::move(sender))
{
    buffer.Rewind();
    mValid = buffer.ReadUShort(&mType);
}

NetworkMessage::NetworkMessage(const NetworkMessage& other)
{
    if (!other.mValid) {
        mValid = false;
        mType = 0;
        mChannel = kChannelUnset;
        return;
    }
    mValid = true;
    mType = other.mType;
    mChannel = other.mChannel;
    if (other.mSender) {
        mSender.reset(new (std::nothrow) NetworkAddress(*other.mSender));
        // A sender that could not be copied faithfully invalidates the whole copy.
        if (!mSender || mSender->IsValid() != other.mSender->IsValid())
            mValid = false;
    }
}

NetworkMessage::~NetworkMessage() = default;

bool NetworkMessage::Write(CommBuffer& buffer) const
{
    if (!mValid)
        return false;
    // Clearing first puts the type at the start, where the receiving constructors look after
    // Rewind.
    if (buffer.IsValid())
        buffer.Clear();
    return buffer.WriteUShort(mType);
}
