// Message types the network tests and the test server program exchange.
#pragma once

#include "core/String.h"
#include "net/CommBuffer.h"
#include "net/InfoReplyMessage.h"
#include "net/MessageDispatcher.h"
#include "net/NetworkMessage.h"

#include <memory>

namespace nettest {

class EchoMessage;

// Implemented by dispatchers that take echo messages.
class EchoHandler
{
public:
    virtual ~EchoHandler() = default;
    virtual void OnEcho(const EchoMessage& message) = 0;
};

// A value and a text; type 2000 asks to be echoed, 2001 asks the test
// server to stop.
class EchoMessage : public NetworkMessage
{
public:
    static constexpr uint16_t kType = 2000;
    static constexpr uint16_t kQuitType = 2001;

    EchoMessage(uint32_t value, const char* text, uint16_t type = kType)
        : NetworkMessage(type, kChannelLocal), mValue(value), mText(text)
    {
    }
    EchoMessage(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
    {
        if (mValid && !(buffer.ReadUInt(&mValue) && buffer.ReadString(&mText)))
            Invalidate();
    }

    bool Write(CommBuffer& buffer) const override
    {
        return NetworkMessage::Write(buffer) && buffer.WriteUInt(mValue) && buffer.WriteString(mText);
    }
    std::unique_ptr<NetworkMessage> Clone() const override { return std::make_unique<EchoMessage>(*this); }
    void Dispatch(MessageDispatcher& handler) override
    {
        if (auto* echo = dynamic_cast<EchoHandler*>(&handler))
            echo->OnEcho(*this);
    }

    uint32_t Value() const { return mValue; }
    const String& Text() const { return mText; }

    // Stream links only.
    static std::unique_ptr<NetworkMessage> Decode(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                  CommBuffer& payload)
    {
        if (sender || channel == kChannelDatagram)
            return nullptr;
        return std::make_unique<EchoMessage>(channel, payload);
    }
    static void Register(MessageDispatcher& dispatcher)
    {
        dispatcher.RegisterDecoder(kType, &Decode);
        dispatcher.RegisterDecoder(kQuitType, &Decode);
    }

private:
    uint32_t mValue = 0;
    String mText;
};

// The game's kind of information reply, as the test server makes it.
class TestInfoReply : public InfoReplyMessage
{
public:
    using InfoReplyMessage::InfoReplyMessage;
    std::unique_ptr<NetworkMessage> Clone() const override { return std::make_unique<TestInfoReply>(*this); }
};

} // namespace nettest
