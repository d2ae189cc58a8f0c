/*
 * Builds, reads, writes and acts on the messages that take a joining machine from the version
 * check to a connected player. A locally built message starts on kChannelLocal, while a received
 * one takes its channel from the decoding constructor, which reads the fields in the order Write
 * puts them out. Failed reads and values outside a message's range end in Invalidate. Dispatch
 * looks up the application's session at the moment of the call and does nothing without one. It
 * does not test mValid, so invalid messages have to be dropped before it is called.
 */
#include "net/ConnectionMessages.h"

#include "app/AppAccess.h"
#include "core/SafeText.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "net/CommBuffer.h"
#include "net/ServerSession.h"
#include "world/WorldAccess.h"

#include <new>

namespace {

// The host's session; null without one (or on a joining machine).
ServerSession* HostSession()
{
    // The cast of a null session is null again, so callers need one test for both cases.
    return dynamic_cast<ServerSession*>(AppSession());
}

} // namespace

int CompareGameVersions(const VersionNumber& a, const VersionNumber& b)
{
    // A later part counts only when the earlier ones are equal: 2.1 against 1.9 gives 1 on the
    // major number alone.
    if (a.Major() != b.Major())
        return a.Major() < b.Major() ? -1 : 1;
    if (a.Minor() != b.Minor())
        return a.Minor() < b.Minor() ? -1 : 1;
    // The letter compares signed: no letter (0) is below 'a', and a byte of
    // 128 or more sorts below both.
    const auto la = static_cast<int8_t>(a.Letter());
    // For example, 'a' is 97 and stays above 0, while a byte of 200 becomes -56 and falls below
    // it.
    const auto lb = static_cast<int8_t>(b.Letter());
    if (la != lb)
        return la < lb ? -1 : 1;
    return 0;
}

// ---- 1008 ----

GameVersionRecord::GameVersionRecord()
    : VersionPairMessage(WorldRules() != nullptr ? WorldRules()->mGameVersion : VersionNumber(),
                         WorldRules() != nullptr ? WorldRules()->mNetworkVersion : VersionNumber())
{
    // Without rules the base holds two default versions; invalidating the record keeps them from
    // passing for real ones.
    if (WorldRules() == nullptr)
        Invalidate();
}

GameVersionRecord::GameVersionRecord(const VersionNumber& version, const VersionNumber& lowest)
    : VersionPairMessage(version, lowest)
{
}

GameVersionRecord::GameVersionRecord(int8_t channel, CommBuffer& buffer) : VersionPairMessage(channel, buffer) {}

std::unique_ptr<NetworkMessage> GameVersionRecord::Clone() const
{
    // A failed allocation gives null instead of an exception, here and in the other Clone methods,
    // so the caller has to check the result.
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) GameVersionRecord(*this));
}

void GameVersionRecord::Dispatch(MessageDispatcher&)
{
    MultiplayerSession* session = AppSession();
    if (session == nullptr || WorldRules() == nullptr)
        return;
    // The two tests run in opposite directions: this program against the lowest version the host
    // accepts, then the host against the lowest accepted here. Equal versions pass, since the
    // comparison gives 0. When both tests fail, the first one decides and the reason is
    // kReasonBadClient.
    if (CompareGameVersions(WorldRules()->mGameVersion, Lowest()) < 0) {
        session->DisconnectUser(mChannel, kReasonBadClient);
        return;
    }
    if (CompareGameVersions(Version(), WorldRules()->mNetworkVersion) < 0) {
        session->DisconnectUser(mChannel, kReasonServerTooOld);
        return;
    }
    MessageArg none;
    // The new state is set for kNetIdServer, not for the channel the record came in on.
    session->SetUserState(kNetIdServer, kUserPendingInfo, &none);
}

// ---- 3001 ----

ClientInfoMessage::ClientInfoMessage(uint8_t kind, const VersionNumber& version)
    : NetworkMessage(kType, kChannelLocal), mKind(kind), mVersion(version)
{
}

ClientInfoMessage::ClientInfoMessage(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    // With the base part already invalid nothing more is read, so the kind stays 255 and the
    // version keeps its default.
    if (!mValid)
        return;
    buffer.ReadByte(&mKind);
    if (!mVersion.Read(buffer))
        Invalidate();
}

bool ClientInfoMessage::Write(CommBuffer& buffer) const
{
    // The chain stops at the first part that fails, so after false the buffer may hold the
    // beginning of a message and must not be sent.
    return NetworkMessage::Write(buffer) && buffer.WriteByte(mKind) && mVersion.Write(buffer);
}

std::unique_ptr<NetworkMessage> ClientInfoMessage::Clone() const
{
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) ClientInfoMessage(*this));
}

void ClientInfoMessage::Dispatch(MessageDispatcher&)
{
    // On a machine that is not the host the message has no effect.
    if (ServerSession* session = HostSession())
        session->CheckClientInfo(mChannel, mKind, mVersion);
}

// ---- 3002 ----

PasswordMessage::PasswordMessage(const String& text) : NetworkMessage(kType, kChannelLocal), mText(text) {}

PasswordMessage::PasswordMessage(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    // The validity test comes first so that no string is read after a failed base part.
    if (mValid && !buffer.ReadString(&mText))
        Invalidate();
}

bool PasswordMessage::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && buffer.WriteString(mText);
}

std::unique_ptr<NetworkMessage> PasswordMessage::Clone() const
{
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) PasswordMessage(*this));
}

void PasswordMessage::Dispatch(MessageDispatcher&)
{
    if (ServerSession* session = HostSession())
        session->CheckPassword(mChannel, mText);
}

// ---- 3003 ----

PlayerNameMessage::PlayerNameMessage(const String& name) : NetworkMessage(kType, kChannelLocal), mName(name) {}

PlayerNameMessage::PlayerNameMessage(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    if (!mValid)
        return;
    // The text goes through a local string, so mName never holds a received name that has not been
    // cleaned; after a failed read it stays as constructed. The constructor for sending stores its
    // name as given.
    String received;
    if (!buffer.ReadString(&received)) {
        Invalidate();
        return;
    }
    // A peer's name reaches lobby lists and log lines: bounded, no control
    // bytes.
    mName = safetext::Clean(received, safetext::kMaxNameBytes).c_str();
}

bool PlayerNameMessage::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && buffer.WriteString(mName);
}

std::unique_ptr<NetworkMessage> PlayerNameMessage::Clone() const
{
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) PlayerNameMessage(*this));
}

void PlayerNameMessage::Dispatch(MessageDispatcher&)
{
    MultiplayerSession* session = AppSession();
    if (session == nullptr)
        return;
    MessageArg name;
    name.SetString(mName);
    // AdmissionMessage sets the same state, but for kNetIdServer and with an id as the argument;
    // here it is set for the sender's channel and carries the name.
    session->SetUserState(mChannel, kUserConnected, &name);
}

// ---- 4001 ----

PasswordRequestMessage::PasswordRequestMessage() : NetworkMessage(kType, kChannelLocal) {}

PasswordRequestMessage::PasswordRequestMessage(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
}

std::unique_ptr<NetworkMessage> PasswordRequestMessage::Clone() const
{
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) PasswordRequestMessage(*this));
}

void PasswordRequestMessage::Dispatch(MessageDispatcher&)
{
    MultiplayerSession* session = AppSession();
    if (session == nullptr)
        return;
    // SetUserState takes an argument for every state; this one has no value to pass on.
    MessageArg none;
    session->SetUserState(mChannel, kUserPendingPassword, &none);
}

// ---- one signed byte ----

ByteFieldMessage::ByteFieldMessage(uint16_t type, int value, Range range)
    : NetworkMessage(type, kChannelLocal), mValue(range.mEmpty)
{
    // The test has to come before the narrowing: 257 cast to a signed byte would be 1 and pass for
    // a good admission id. On failure mValue keeps the empty value set above.
    if (value < range.mMin || value > range.mMax) {
        Invalidate();
        return;
    }
    mValue = static_cast<int8_t>(value);
}

ByteFieldMessage::ByteFieldMessage(int8_t channel, CommBuffer& buffer, Range range)
    : NetworkMessage(channel, buffer), mValue(range.mEmpty)
{
    if (!mValid)
        return;
    int8_t value = range.mEmpty;
    // The byte is checked in a local variable before it reaches the field. It is read as signed,
    // so 255 on the wire becomes -1 and fails the lower bound of both ranges used below.
    if (!buffer.ReadChar(&value) || value < range.mMin || value > range.mMax) {
        Invalidate();
        return;
    }
    mValue = value;
}

bool ByteFieldMessage::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && buffer.WriteByte(mValue);
}

// ---- 4002 ----

namespace {

// The ids a host gives its clients.
constexpr ByteFieldMessage::Range kAdmissionIds = {1, 3, kNetIdIllegal};
// The upper bound follows kReasonCount, 9 for ten reasons, so an accepted reason cannot index past
// the disconnect texts. The empty value -1 lies outside the range and cannot be taken for a
// reason.
constexpr ByteFieldMessage::Range kReasons = {0, kReasonCount - 1, -1};

} // namespace

AdmissionMessage::AdmissionMessage(int playerId) : ByteFieldMessage(kType, playerId, kAdmissionIds) {}

AdmissionMessage::AdmissionMessage(int8_t channel, CommBuffer& buffer)
    : ByteFieldMessage(channel, buffer, kAdmissionIds)
{
}

std::unique_ptr<NetworkMessage> AdmissionMessage::Clone() const
{
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) AdmissionMessage(*this));
}

void AdmissionMessage::Dispatch(MessageDispatcher&)
{
    MultiplayerSession* session = AppSession();
    if (session == nullptr)
        return;
    MessageArg id;
    id.SetNetworkID(mValue);
    session->SetUserState(kNetIdServer, kUserConnected, &id);
}

// ---- 4003 ----

DisconnectNoticeMessage::DisconnectNoticeMessage(int reason) : ByteFieldMessage(kType, reason, kReasons) {}

DisconnectNoticeMessage::DisconnectNoticeMessage(int8_t channel, CommBuffer& buffer)
    : ByteFieldMessage(channel, buffer, kReasons)
{
}

std::unique_ptr<NetworkMessage> DisconnectNoticeMessage::Clone() const
{
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) DisconnectNoticeMessage(*this));
}

void DisconnectNoticeMessage::Dispatch(MessageDispatcher&)
{
    if (MultiplayerSession* session = AppSession())
        session->DisconnectUser(mChannel, mValue);
}
