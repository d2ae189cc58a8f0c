// The generic carrier of a game message (routing kind, target, message
// number and two arguments) for every message number that has no network
// type of its own, and the registry of this folder's game message types.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "game/MessageArg.h"
#include "net/MessageDispatcher.h"
#include "net/NetworkMessage.h"

class CommBuffer;

// Carrier type numbers: client to server, then server to client.
inline constexpr uint16_t kLobbyCarrierToServer = 5001;
inline constexpr uint16_t kBriefingCarrierToServer = 7001;
inline constexpr uint16_t kLoadCarrierToServer = 9001;
inline constexpr uint16_t kGameCarrierToServer = 9002;
inline constexpr uint16_t kEndCarrierToServer = 9003;
inline constexpr uint16_t kAnyPhaseCarrierToServer = 11001;
inline constexpr uint16_t kLobbyCarrierToClient = 6001;
inline constexpr uint16_t kBriefingCarrierToClient = 8001;
inline constexpr uint16_t kLoadCarrierToClient = 10001;
inline constexpr uint16_t kGameCarrierToClient = 10002;
inline constexpr uint16_t kEndCarrierToClient = 10003;
inline constexpr uint16_t kAnyPhaseCarrierToClient = 12001;

// Whether type is one of the twelve carrier numbers.
bool IsCarrierType(uint16_t type);

class GameMessageCarrier : public NetworkMessage
{
public:
    // For sending: copies the three arguments. Invalid when type is not a
    // carrier number.
    GameMessageCarrier(uint16_t type, int kind, const MessageArg& target, int symbol, const MessageArg& a1,
                       const MessageArg& a2);
    // From a received buffer. Invalid when a field fails to read, or when the
    // kind is outside 0..5, the target does not fit the kind (a force index
    // outside 0..4 and -2 included) or the symbol is not a game message
    // number.
    GameMessageCarrier(int8_t channel, CommBuffer& buffer);
    GameMessageCarrier(const GameMessageCarrier& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    // Hands the message to the arbiter's router (ReceiveFromNetwork) with
    // the channel as the sender; nothing without a router.
    void Dispatch(MessageDispatcher& handler) override;

    int mKind = -1;
    MessageArg mTarget;
    int mSymbol = -1;
    MessageArg mArg1;
    MessageArg mArg2;
};

// The one log line of a received game message that is cut short, holds a
// value out of range or cannot be routed; the dispatcher then drops it.
void LogDroppedGameMessage(const NetworkMessage& message, const CommBuffer& payload);

// A decoder for type T: nothing on the datagram channel, otherwise T's
// received-buffer constructor.
template <class T>
std::unique_ptr<NetworkMessage> DecodeGameMessage(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                  CommBuffer& payload)
{
    if (channel == kChannelDatagram)
        return nullptr;
    sender.reset();
    auto message = std::make_unique<T>(channel, payload);
    if (!message->IsValid())
        LogDroppedGameMessage(*message, payload);
    return message;
}

// One row of the registry.
struct GameMessageType
{
    uint16_t type;
    const char* name;
    MessageDecoder decoder;
    // Registration unregisters first, replacing any other decoder.
    bool reregisters;
};

// Every type of the registry, in ascending order of type: the carriers, the
// platoon state messages and the object and order messages.
std::span<const GameMessageType> GameMessageTypes();
// The row of a type, or null.
const GameMessageType* FindGameMessageType(uint16_t type);
// Registers the decoder of a type of the registry on a manager; false (and
// nothing registered) for a type that is not in it.
bool RegisterGameMessage(MessageDispatcher& dispatcher, uint16_t type);
void UnregisterGameMessage(MessageDispatcher& dispatcher, uint16_t type);
