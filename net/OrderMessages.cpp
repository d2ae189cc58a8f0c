/*
 * Carries two object messages, a link to another object and the loss of a target, in both
 * directions. Each has a base class that holds the fields, the wire layout and Dispatch, while the
 * request and notice classes add only their type number and Clone. Both directions therefore share
 * one format, and a layout change in a base affects both. Dispatch rebuilds the game message and
 * hands it to ReceiveObjectMessage with the sender's channel.
 */
#include "net/OrderMessages.h"

#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "net/CommBuffer.h"
#include "net/GameMessageFields.h"

SetLinkMessage::SetLinkMessage(uint16_t type, int objectId, int linkedId, bool flag)
    : NetworkMessage(type, kChannelLocal), mObjectId(objectId), mLinkedId(linkedId), mFlag(flag)
{
}

SetLinkMessage::SetLinkMessage(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    // Reads in the order Write uses, ending with the one-byte flag. A failure at any field
    // invalidates the whole message.
    if (mValid && !(ReadObjectId(buffer, mObjectId) && ReadObjectId(buffer, mLinkedId) && buffer.ReadBool(&mFlag)))
        Invalidate();
}

bool SetLinkMessage::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && WriteObjectId(buffer, mObjectId) && WriteObjectId(buffer, mLinkedId) &&
           buffer.WriteByte(mFlag ? 1 : 0);
}

void SetLinkMessage::Dispatch(MessageDispatcher&)
{
    MessageArg linked(static_cast<uint32_t>(mLinkedId));
    // The flag travels as exactly 0 or 1, and BuildObjectMessage reads it back by testing for
    // nonzero.
    MessageArg flag(static_cast<uint32_t>(mFlag ? 1 : 0));
    ReceiveObjectMessage(mChannel, mObjectId, kMsgSetTarget, linked, flag);
}

SetLinkRequest::SetLinkRequest(int objectId, int linkedId, bool flag)
    : SetLinkMessage(kSetLinkRequestType, objectId, linkedId, flag)
{
}

SetLinkRequest::SetLinkRequest(int8_t channel, CommBuffer& buffer) : SetLinkMessage(channel, buffer) {}

std::unique_ptr<NetworkMessage> SetLinkRequest::Clone() const
{
    // Clone belongs in each concrete class: the copy must keep its own type, and the base has a
    // protected constructor.
    return std::make_unique<SetLinkRequest>(*this);
}

SetLinkNotice::SetLinkNotice(int objectId, int linkedId, bool flag)
    : SetLinkMessage(kSetLinkNoticeType, objectId, linkedId, flag)
{
}

SetLinkNotice::SetLinkNotice(int8_t channel, CommBuffer& buffer) : SetLinkMessage(channel, buffer) {}

std::unique_ptr<NetworkMessage> SetLinkNotice::Clone() const
{
    return std::make_unique<SetLinkNotice>(*this);
}

TargetLostMessage::TargetLostMessage(uint16_t type, int objectId)
    : NetworkMessage(type, kChannelLocal), mObjectId(objectId)
{
}

TargetLostMessage::TargetLostMessage(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    if (mValid && !ReadObjectId(buffer, mObjectId))
        Invalidate();
}

bool TargetLostMessage::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && WriteObjectId(buffer, mObjectId);
}

void TargetLostMessage::Dispatch(MessageDispatcher&)
{
    // Message 40 carries no data beyond the object, so two empty arguments fill the places
    // ReceiveObjectMessage expects.
    MessageArg none1;
    MessageArg none2;
    ReceiveObjectMessage(mChannel, mObjectId, kMsgTargetLost, none1, none2);
}

TargetLostRequest::TargetLostRequest(int objectId) : TargetLostMessage(kTargetLostRequestType, objectId) {}

TargetLostRequest::TargetLostRequest(int8_t channel, CommBuffer& buffer) : TargetLostMessage(channel, buffer) {}

std::unique_ptr<NetworkMessage> TargetLostRequest::Clone() const
{
    return std::make_unique<TargetLostRequest>(*this);
}

TargetLostNotice::TargetLostNotice(int objectId) : TargetLostMessage(kTargetLostNoticeType, objectId) {}

TargetLostNotice::TargetLostNotice(int8_t channel, CommBuffer& buffer) : TargetLostMessage(channel, buffer) {}

std::unique_ptr<NetworkMessage> TargetLostNotice::Clone() const
{
    return std::make_unique<TargetLostNotice>(*this);
}
