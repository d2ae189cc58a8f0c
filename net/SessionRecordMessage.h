// Message 1002: a host's description of its game, sent when it starts
// announcing and in answer to every query.
#pragma once

#include "net/NetworkMessage.h"
#include "net/SessionRecord.h"

// The record is held by value, so the defaulted copy constructor gives a clone its own record.
class SessionRecordMessage : public NetworkMessage
{
public:
    static constexpr uint16_t kType = 1002;
    static constexpr uint16_t kRecordFormat = 2;

    explicit SessionRecordMessage(const SessionRecord& record);
    // Takes over the sender's address.
    SessionRecordMessage(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer);
    SessionRecordMessage(const SessionRecordMessage& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    void Dispatch(MessageDispatcher& handler) override;

    // The reference points into the message and ends with it.
    const SessionRecord& Record() const { return mRecord; }

    // Static, so a dispatcher can hold it as a plain function pointer; it takes over the sender's
    // address.
    static std::unique_ptr<NetworkMessage> Decode(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                  CommBuffer& payload);
    static void Register(MessageDispatcher& dispatcher);

private:
    SessionRecord mRecord;
};
