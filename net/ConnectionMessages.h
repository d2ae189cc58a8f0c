// The handshake's message types: the host's version record (1008), the
// joining machine's information (3001), password (3002) and player name
// (3003), and the host's password request (4001), admission (4002) and
// disconnection notice (4003). Each receiver makes one call on the
// application's session (SetUserState or DisconnectUser); the session decides
// whether the step is legal in the user's present state.
//
// Handshake on the wire: 1008 -> 3001 -> (4001 -> 3002, with a password)
// -> 4002 -> 3003. The decoders are DecodeGameMessage<T> in the registry of
// GameMessageCarrier.h.
#pragma once

#include "core/String.h"
#include "net/NetworkMessage.h"
#include "net/VersionPairMessage.h"
#include "net/VersionNumber.h"

#include <cstdint>
#include <memory>

class CommBuffer;
class MessageDispatcher;

// Disconnection reasons (message 4003, message 95 and the disconnect texts).
inline constexpr int kReasonIllegal = 0; // illegal state change or time-out
inline constexpr int kReasonBadClient = 2; // client too old, or bad information
inline constexpr int kReasonServerTooOld = 3;
inline constexpr int kReasonWrongPassword = 4;
inline constexpr int kReasonOutsideLobby = 5;
inline constexpr int kReasonLoadMismatch = 8;
// Reasons index the ten disconnect texts.
inline constexpr int kReasonCount = 10;

// The kind a joining game machine sends in 3001.
inline constexpr uint8_t kClientKindGame = 4;

// Orders versions by major, then minor (unsigned), then letter compared as a
// signed byte (no letter, 0, is below every letter): <0, 0 or >0.
int CompareGameVersions(const VersionNumber& a, const VersionNumber& b);

// A message whose one field is a signed byte within [min, max]: a value
// outside makes it invalid, on sending and on receipt, and leaves the field
// at its empty value.
class ByteFieldMessage : public NetworkMessage
{
public:
    // The accepted values and the field's value when it has none.
    struct Range
    {
        int mMin;
        int mMax;
        int8_t mEmpty;
    };

    bool Write(CommBuffer& buffer) const override;

protected:
    ByteFieldMessage(uint16_t type, int value, Range range);
    ByteFieldMessage(int8_t channel, CommBuffer& buffer, Range range);
    ByteFieldMessage(const ByteFieldMessage& other) = default;

    int8_t mValue;
};

// 1008, the game's version record: the host's program version and the lowest
// version it accepts. On a client: too old for the host -> reason 2; the host
// older than the client accepts -> reason 3; else the client moves on
// (state 2).
class GameVersionRecord : public VersionPairMessage
{
public:
    // The rules engine's program version and the lowest it accepts.
    GameVersionRecord();
    GameVersionRecord(const VersionNumber& version, const VersionNumber& lowest);
    GameVersionRecord(int8_t channel, CommBuffer& buffer);
    GameVersionRecord(const GameVersionRecord& other) = default;

    std::unique_ptr<NetworkMessage> Clone() const override;
    void Dispatch(MessageDispatcher& handler) override;

    const VersionNumber& Version() const { return mFirst; }
    const VersionNumber& Lowest() const { return mSecond; }
};

// 3001: the joining machine's kind (4 for the game) and program version.
class ClientInfoMessage : public NetworkMessage
{
public:
    static constexpr uint16_t kType = 3001;

    ClientInfoMessage(uint8_t kind, const VersionNumber& version);
    ClientInfoMessage(int8_t channel, CommBuffer& buffer);
    ClientInfoMessage(const ClientInfoMessage& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    // On the host: ServerSession::CheckClientInfo (a kind other than 4, or a
    // version below the lowest the host accepts, disconnects with reason 2;
    // otherwise state 3 when a password is required, else 4).
    void Dispatch(MessageDispatcher& handler) override;

    uint8_t Kind() const { return mKind; }
    const VersionNumber& Version() const { return mVersion; }

private:
    uint8_t mKind = 255;
    VersionNumber mVersion;
};

// 3002: the password, in clear text on the wire (peers rely on it). The text
// is never logged.
class PasswordMessage : public NetworkMessage
{
public:
    static constexpr uint16_t kType = 3002;

    explicit PasswordMessage(const String& text);
    PasswordMessage(int8_t channel, CommBuffer& buffer);
    PasswordMessage(const PasswordMessage& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    // On the host: ServerSession::CheckPassword (constant time,
    // case-sensitive, only while the user waits for a password).
    void Dispatch(MessageDispatcher& handler) override;

    const String& Text() const { return mText; }

private:
    String mText;
};

// 3003: the player's name; the host then counts the user as connected and
// announces the name, cut to a safe player name.
class PlayerNameMessage : public NetworkMessage
{
public:
    static constexpr uint16_t kType = 3003;

    explicit PlayerNameMessage(const String& name);
    PlayerNameMessage(int8_t channel, CommBuffer& buffer);
    PlayerNameMessage(const PlayerNameMessage& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    void Dispatch(MessageDispatcher& handler) override;

    const String& Name() const { return mName; }

private:
    String mName;
};

// 4001: the host asks for the password (client state 3).
class PasswordRequestMessage : public NetworkMessage
{
public:
    static constexpr uint16_t kType = 4001;

    PasswordRequestMessage();
    PasswordRequestMessage(int8_t channel, CommBuffer& buffer);
    PasswordRequestMessage(const PasswordRequestMessage& other) = default;

    std::unique_ptr<NetworkMessage> Clone() const override;
    void Dispatch(MessageDispatcher& handler) override;
};

// 4002: admission with the player id the host gives (1..3). Any other id
// makes the message invalid.
class AdmissionMessage : public ByteFieldMessage
{
public:
    static constexpr uint16_t kType = 4002;

    explicit AdmissionMessage(int playerId);
    AdmissionMessage(int8_t channel, CommBuffer& buffer);
    AdmissionMessage(const AdmissionMessage& other) = default;

    std::unique_ptr<NetworkMessage> Clone() const override;
    // On a client: state 5 with the id; the session then sends the name.
    void Dispatch(MessageDispatcher& handler) override;

    int8_t PlayerId() const { return mValue; }
};

// 4003: the host closes the link for a reason 0..9; any other reason makes
// the message invalid.
class DisconnectNoticeMessage : public ByteFieldMessage
{
public:
    static constexpr uint16_t kType = 4003;

    explicit DisconnectNoticeMessage(int reason);
    DisconnectNoticeMessage(int8_t channel, CommBuffer& buffer);
    DisconnectNoticeMessage(const DisconnectNoticeMessage& other) = default;

    std::unique_ptr<NetworkMessage> Clone() const override;
    void Dispatch(MessageDispatcher& handler) override;

    int8_t Reason() const { return mValue; }
};
