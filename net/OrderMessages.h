// Compact forms of two object messages that both sides send: the link of an
// object to another (game message 36: 9007 to the server, 10011 to clients)
// and the loss of an object's target (game message 40: 9008, 10012).
#pragma once

#include <cstdint>
#include <memory>

#include "net/NetworkMessage.h"

inline constexpr uint16_t kSetLinkRequestType = 9007;
inline constexpr uint16_t kTargetLostRequestType = 9008;
inline constexpr uint16_t kSetLinkNoticeType = 10011;
inline constexpr uint16_t kTargetLostNoticeType = 10012;

// Fields: object id, linked object id, flag (one byte).
class SetLinkMessage : public NetworkMessage
{
public:
    bool Write(CommBuffer& buffer) const override;
    // The router's ReceiveFromNetwork with message 36 for the object,
    // linkedId (-1 as 0xFFFFFFFF) and the flag as unsigned arguments.
    void Dispatch(MessageDispatcher& handler) override;

    int mObjectId = -1;
    int mLinkedId = -1;
    bool mFlag = false;

protected:
    SetLinkMessage(uint16_t type, int objectId, int linkedId, bool flag);
    SetLinkMessage(int8_t channel, CommBuffer& buffer);
    SetLinkMessage(const SetLinkMessage& other) = default;
};

class SetLinkRequest : public SetLinkMessage
{
public:
    SetLinkRequest(int objectId, int linkedId, bool flag);
    SetLinkRequest(int8_t channel, CommBuffer& buffer);
    std::unique_ptr<NetworkMessage> Clone() const override;
};

class SetLinkNotice : public SetLinkMessage
{
public:
    SetLinkNotice(int objectId, int linkedId, bool flag);
    SetLinkNotice(int8_t channel, CommBuffer& buffer);
    std::unique_ptr<NetworkMessage> Clone() const override;
};

// Field: object id.
class TargetLostMessage : public NetworkMessage
{
public:
    bool Write(CommBuffer& buffer) const override;
    // The router's ReceiveFromNetwork with message 40 for the object.
    void Dispatch(MessageDispatcher& handler) override;

    int mObjectId = -1;

protected:
    TargetLostMessage(uint16_t type, int objectId);
    TargetLostMessage(int8_t channel, CommBuffer& buffer);
    TargetLostMessage(const TargetLostMessage& other) = default;
};

class TargetLostRequest : public TargetLostMessage
{
public:
    explicit TargetLostRequest(int objectId);
    TargetLostRequest(int8_t channel, CommBuffer& buffer);
    std::unique_ptr<NetworkMessage> Clone() const override;
};

class TargetLostNotice : public TargetLostMessage
{
public:
    explicit TargetLostNotice(int objectId);
    TargetLostNotice(int8_t channel, CommBuffer& buffer);
    std::unique_ptr<NetworkMessage> Clone() const override;
};
