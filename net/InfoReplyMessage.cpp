/*
 * Writes and reads the fixed part of a reply: status, two versions, a flag and a value. A derived
 * reply appends its own fields after these, so both directions must keep this order.
 */
#include "net/InfoReplyMessage.h"

#include "net/CommBuffer.h"

#include <new>

InfoReplyMessage::InfoReplyMessage(uint8_t status, const VersionNumber& first, const VersionNumber& second,
                                   uint32_t value)
    : NetworkMessage(kType, kChannelLocal), mStatus(status), mFirst(first), mSecond(second), mValue(value)
{
    if (status == 0)
        Invalidate();
}

InfoReplyMessage::InfoReplyMessage(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer)
    : NetworkMessage(std::move(sender), buffer)
{
    // A header that failed to read leaves the fields at their defaults.
    if (!mValid)
        return;
    buffer.ReadByte(&mStatus);
    mFirst.Read(buffer);
    mSecond.Read(buffer);
    buffer.ReadBool(&mFlag);
    if (!buffer.ReadUInt(&mValue))
        Invalidate();
}

bool InfoReplyMessage::Write(CommBuffer& buffer) const
{
    // Writing stops at the first failure, and the flag travels as one byte, 0 or 1.
    return NetworkMessage::Write(buffer) && buffer.WriteByte(mStatus) && mFirst.Write(buffer) &&
           mSecond.Write(buffer) && buffer.WriteByte(mFlag ? 1 : 0) && buffer.WriteUInt(mValue);
}

std::unique_ptr<NetworkMessage> InfoReplyMessage::Clone() const
{
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) InfoReplyMessage(*this));
}
