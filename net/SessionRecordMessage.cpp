/*
 * Carries a host's game record to browsers, both as the first announcement and as the answer to a
 * query. Write and the reading constructor must keep the same order: format, kind, name,
 * addresses. A received record passes from Decode to Dispatch, which hands its parts to the
 * browser.
 */
#include "net/SessionRecordMessage.h"

#include "net/CommBuffer.h"
#include "net/SessionBrowser.h"

#include <new>

SessionRecordMessage::SessionRecordMessage(const SessionRecord& record)
    : NetworkMessage(kType, kChannelLocal), mRecord(record)
{
}

SessionRecordMessage::SessionRecordMessage(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer)
    : NetworkMessage(std::move(sender), buffer)
{
    if (!mValid)
        return;
    uint16_t format = 0;
    // The format is tested before anything behind it is read, so a record of another layout is
    // refused and not misread.
    if (!buffer.ReadUShort(&format) || format != kRecordFormat || !buffer.ReadByte(&mRecord.kind) ||
        !buffer.ReadString(&mRecord.name)) {
        Invalidate();
        return;
    }
    // No address count is written, so both sides must agree on kAddressCount.
    for (NetworkAddress& address : mRecord.addresses) {
        if (!address.Read(buffer)) {
            Invalidate();
            return;
        }
    }
}

bool SessionRecordMessage::Write(CommBuffer& buffer) const
{
    if (!NetworkMessage::Write(buffer) || !buffer.WriteUShort(kRecordFormat) || !buffer.WriteByte(mRecord.kind) ||
        !buffer.WriteString(mRecord.name))
        return false;
    for (const NetworkAddress& address : mRecord.addresses) {
        if (!address.Write(buffer))
            return false;
    }
    return true;
}

std::unique_ptr<NetworkMessage> SessionRecordMessage::Clone() const
{
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) SessionRecordMessage(*this));
}

void SessionRecordMessage::Dispatch(MessageDispatcher& handler)
{
    auto* browser = dynamic_cast<SessionBrowser*>(&handler);
    if (browser == nullptr || !mSender)
        return;
    // Here the browser's own kind is the wildcard: one of kind 0 takes a record of kind 4, one of
    // kind 5 ignores it.
    if (browser->GameKind() != 0 && browser->GameKind() != mRecord.kind)
        return;
    browser->OnSessionRecord(*mSender, mRecord.kind, mRecord.name, mRecord.addresses[0], mRecord.addresses[1],
                             mRecord.addresses[2]);
}

std::unique_ptr<NetworkMessage> SessionRecordMessage::Decode(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                             CommBuffer& payload)
{
    // The sender is needed as the key of the browser's table.
    if (channel != kChannelDatagram || !sender)
        return nullptr;
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) SessionRecordMessage(std::move(sender), payload));
}

void SessionRecordMessage::Register(MessageDispatcher& dispatcher)
{
    dispatcher.RegisterDecoder(kType, &SessionRecordMessage::Decode);
}
