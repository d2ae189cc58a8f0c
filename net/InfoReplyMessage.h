// Message 1012: the answer to an information query. The game derives its
// reply from it; the value echoes the query's time stamp so that the asker
// can tell how long the answer took.
#pragma once

#include "net/NetworkMessage.h"
#include "net/VersionNumber.h"

class InfoReplyMessage : public NetworkMessage
{
public:
    static constexpr uint16_t kType = 1012;

    // A status of 0 makes the message invalid (it is never sent).
    InfoReplyMessage(uint8_t status, const VersionNumber& first, const VersionNumber& second, uint32_t value);
    // Read from a received datagram, keeping its sender.
    InfoReplyMessage(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer);
    InfoReplyMessage(const InfoReplyMessage& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    void Dispatch(MessageDispatcher&) override {}

    uint8_t Status() const { return mStatus; }
    const VersionNumber& First() const { return mFirst; }
    const VersionNumber& Second() const { return mSecond; }
    bool Flag() const { return mFlag; }
    uint32_t Value() const { return mValue; }

protected:
    uint8_t mStatus = 255;
    VersionNumber mFirst;
    VersionNumber mSecond;
    bool mFlag = false;
    uint32_t mValue = 0;
};
