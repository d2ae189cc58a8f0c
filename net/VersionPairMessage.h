// Message 1008: two version numbers (the host sends its own pair to each
// newly connected client). The game derives its own message and decoder.
#pragma once

#include "net/NetworkMessage.h"
#include "net/VersionNumber.h"

class VersionPairMessage : public NetworkMessage
{
public:
    static constexpr uint16_t kType = 1008;

    VersionPairMessage(const VersionNumber& first, const VersionNumber& second);
    VersionPairMessage(int8_t channel, CommBuffer& buffer);
    VersionPairMessage(const VersionPairMessage& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    void Dispatch(MessageDispatcher&) override {}

    const VersionNumber& First() const { return mFirst; }
    const VersionNumber& Second() const { return mSecond; }

protected:
    VersionNumber mFirst;
    VersionNumber mSecond;
};
