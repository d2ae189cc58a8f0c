/*
 * Carries a single kind byte behind the base message's fields; on arrival it passes from Decode
 * through the reading constructor to Dispatch, which turns it into a call of
 * SessionAnnouncer::Answer.
 */
#include "net/SessionQueryMessage.h"

#include "net/CommBuffer.h"
#include "net/SessionAnnouncer.h"

#include <new>

SessionQueryMessage::SessionQueryMessage(uint8_t gameKind) : NetworkMessage(kType, kChannelLocal), mGameKind(gameKind)
{
}

SessionQueryMessage::SessionQueryMessage(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer)
    : NetworkMessage(std::move(sender), buffer)
{
    // A message too short for the kind byte becomes invalid rather than passing as kind 0, which
    // would match every game.
    if (mValid && !buffer.ReadByte(&mGameKind))
        Invalidate();
}

bool SessionQueryMessage::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && buffer.WriteByte(mGameKind);
}

std::unique_ptr<NetworkMessage> SessionQueryMessage::Clone() const
{
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) SessionQueryMessage(*this));
}

void SessionQueryMessage::Dispatch(MessageDispatcher& handler)
{
    auto* announcer = dynamic_cast<SessionAnnouncer*>(&handler);
    if (announcer == nullptr || !mSender)
        return;
    // For a game of kind 4, queries of kind 4 and 0 are answered; one of kind 5 is dropped
    // silently.
    if (mGameKind != 0 && mGameKind != announcer->GameKind())
        return;
    announcer->Answer(*mSender);
}

std::unique_ptr<NetworkMessage> SessionQueryMessage::Decode(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                            CommBuffer& payload)
{
    // The sender is required because the answer goes straight back to it.
    if (channel != kChannelDatagram || !sender)
        return nullptr;
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) SessionQueryMessage(std::move(sender), payload));
}

void SessionQueryMessage::Register(MessageDispatcher& dispatcher)
{
    dispatcher.RegisterDecoder(kType, &SessionQueryMessage::Decode);
}
