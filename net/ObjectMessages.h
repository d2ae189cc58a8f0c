// The server's messages about single networked objects: compact forms of
// game messages 41, 9 and 73, creation and destruction of shared objects,
// and the check that every client loaded the same mission (10006 -> 9004).
// BuildObjectMessage picks the compact type for a game message, when there
// is one.
#pragma once

#include <cstdint>
#include <memory>

#include "core/String.h"
#include "core/Vector3.h"
#include "net/GameMessageFields.h"
#include "net/NetworkMessage.h"

class GameObject;
class MessageArg;

inline constexpr uint16_t kLoadCheckReplyType = 9004;
inline constexpr uint16_t kCreateObjectType = 10004;
inline constexpr uint16_t kDestroyObjectType = 10005;
inline constexpr uint16_t kLoadCheckRequestType = 10006;
inline constexpr uint16_t kObjectIdNoticeType = 10009;
inline constexpr uint16_t kDamageNoticeType = 10010;
inline constexpr uint16_t kVectorPairNoticeType = 10014;

// The compact message for game message symbol sent to objectId, or null
// when the symbol has none in that direction (the caller then uses a
// carrier) or the arguments do not fit it (a 73 without two Vector3
// arguments: nothing is to be sent). toServer: 36 -> 9007, 40 -> 9008;
// otherwise 36 -> 10011, 40 -> 10012, 41 -> 10009, 9 -> 10010, 73 -> 10014.
// hasCompactForm tells the two null cases apart.
std::unique_ptr<NetworkMessage> BuildObjectMessage(bool toServer, int symbol, int objectId, const MessageArg& a1,
                                                   const MessageArg& a2, bool* hasCompactForm = nullptr);

// 10009: object id, second object id; message 41.
class ObjectIdNotice : public NetworkMessage
{
public:
    ObjectIdNotice(int objectId, int secondId);
    ObjectIdNotice(int8_t channel, CommBuffer& buffer);
    ObjectIdNotice(const ObjectIdNotice& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    void Dispatch(MessageDispatcher& handler) override;

    int mObjectId = -1;
    int mSecondId = -1;
};

// 10010: object id, amount (u16); message 9 (damage).
class DamageNotice : public NetworkMessage
{
public:
    // Amounts above 65535 saturate.
    DamageNotice(int objectId, uint32_t amount);
    DamageNotice(int8_t channel, CommBuffer& buffer);
    DamageNotice(const DamageNotice& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    void Dispatch(MessageDispatcher& handler) override;

    int mObjectId = -1;
    uint16_t mAmount = 0;
};

// 10014: object id, a position, a packed vector; message 73.
class VectorPairNotice : public NetworkMessage
{
public:
    VectorPairNotice(int objectId, const Vector3& first, const Vector3& second);
    VectorPairNotice(int8_t channel, CommBuffer& buffer);
    VectorPairNotice(const VectorPairNotice& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    void Dispatch(MessageDispatcher& handler) override;

    int mObjectId = -1;
    Vector3 mFirst{0.0f, 0.0f, 0.0f};
    Vector3 mSecond{0.0f, 0.0f, 0.0f};
};

// 10004: template name, force byte, object id, motion record (everything
// asked), extra id (the launcher of a bomb or projectile).
class CreateObjectMessage : public NetworkMessage
{
public:
    // Invalid for a null object.
    explicit CreateObjectMessage(const GameObject* object);
    // Invalid also for a force outside 0..4.
    CreateObjectMessage(int8_t channel, CommBuffer& buffer);
    CreateObjectMessage(const CreateObjectMessage& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    // On a client: creates the object through the base router, delivers
    // its motion and launcher, and stops watching it.
    void Dispatch(MessageDispatcher& handler) override;

    String mTemplateName;
    int mForce = -1;
    int mObjectId = -1;
    MotionRecord mMotion;
    int mExtraId = -1;
};

// 10005: object id.
class DestroyObjectMessage : public NetworkMessage
{
public:
    explicit DestroyObjectMessage(int objectId);
    DestroyObjectMessage(int8_t channel, CommBuffer& buffer);
    DestroyObjectMessage(const DestroyObjectMessage& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    // On a client: the router destroys a known object
    // (Router::ReceiveDestroyFromNetwork).
    void Dispatch(MessageDispatcher& handler) override;

    int mObjectId = -1;
};

// 10006: no fields.
class LoadCheckRequest : public NetworkMessage
{
public:
    LoadCheckRequest();
    LoadCheckRequest(int8_t channel, CommBuffer& buffer);
    LoadCheckRequest(const LoadCheckRequest& other) = default;

    std::unique_ptr<NetworkMessage> Clone() const override;
    // On a client: answers the sender with a LoadCheckReply of the loaded
    // mission's date stamp.
    void Dispatch(MessageDispatcher& handler) override;
};

// 9004: the mission date stamp (u32).
class LoadCheckReply : public NetworkMessage
{
public:
    explicit LoadCheckReply(uint32_t stamp);
    LoadCheckReply(int8_t channel, CommBuffer& buffer);
    LoadCheckReply(const LoadCheckReply& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    // On the server: a stamp that differs disconnects the sender (reason
    // 8); the sender counts as loaded either way.
    void Dispatch(MessageDispatcher& handler) override;

    uint32_t mStamp = 0;
};
