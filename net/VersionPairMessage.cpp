/*
 * Carries two version numbers after the base message's own fields, written and read in the same
 * order; a failed read of the second invalidates the message.
 */
#include "net/VersionPairMessage.h"

#include "net/CommBuffer.h"

#include <new>

VersionPairMessage::VersionPairMessage(const VersionNumber& first, const VersionNumber& second)
    : NetworkMessage(kType, kChannelLocal), mFirst(first), mSecond(second)
{
}

VersionPairMessage::VersionPairMessage(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    if (!mValid)
        return;
    mFirst.Read(buffer);
    if (!mSecond.Read(buffer))
        Invalidate();
}

bool VersionPairMessage::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && mFirst.Write(buffer) && mSecond.Write(buffer);
}

std::unique_ptr<NetworkMessage> VersionPairMessage::Clone() const
{
    // The nothrow new yields an empty pointer when memory runs out, so the caller must test it.
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) VersionPairMessage(*this));
}
