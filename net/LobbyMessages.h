// The host's lobby messages: the phase every client is to enter (12002), the
// selected mission's descriptor (6002), and the game's answer to the
// browser's information query (1012 with the game's extension).
#pragma once

#include "core/String.h"
#include "game/MissionDescriptor.h"
#include "net/ConnectionMessages.h"
#include "net/InfoReplyMessage.h"
#include "net/NetworkMessage.h"

#include <cstdint>
#include <memory>
#include <vector>

class CommBuffer;
class MessageDispatcher;

// 12002: the phase 0..3 a client switches to (Arbiter::SetNetworkPhase). A
// phase outside 0..3 makes the message invalid.
class PhaseMessage : public ByteFieldMessage
{
public:
    static constexpr uint16_t kType = 12002;

    explicit PhaseMessage(int8_t phase);
    PhaseMessage(int8_t channel, CommBuffer& buffer);
    PhaseMessage(const PhaseMessage& other) = default;

    std::unique_ptr<NetworkMessage> Clone() const override;
    void Dispatch(MessageDispatcher& handler) override;

    int8_t Phase() const { return mValue; }
};

// 6002: the selected mission's descriptor in its network form. Its file
// names arrive reduced to plain names (MissionDescriptor::Read), so nothing
// a host sends can name a file outside the scenarios or terrain folder.
class GameSetupMessage : public NetworkMessage
{
public:
    static constexpr uint16_t kType = 6002;

    explicit GameSetupMessage(const MissionDescriptor& descriptor);
    GameSetupMessage(int8_t channel, CommBuffer& buffer);
    GameSetupMessage(const GameSetupMessage& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    // On a client: Arbiter::SelectMissionDescriptor.
    void Dispatch(MessageDispatcher& handler) override;

    const MissionDescriptor& Descriptor() const { return mDescriptor; }

private:
    MissionDescriptor mDescriptor;
};

// What a host says about its game in a GameInfoReply.
struct GameInfo
{
    static constexpr int kMaxNames = 4;

    String mGameName;
    String mMapName;
    String mGameTypeText;
    bool mInProgress = false;
    bool mPasswordRequired = false;
    uint8_t mOpenForces = 1;
    // At most kMaxNames each; the counts on the wire are their sizes.
    std::vector<String> mPlayerNames;
    std::vector<String> mForceNames;

    // From the rules engine, the options and the application's session;
    // false when one of them is missing.
    static bool Collect(GameInfo& out);
};

// 1012 as the game sends it: the library's reply (status 4, the host's
// version, the lowest it accepts, the query's time stamp) followed by a
// GameInfo. Decoded only from datagrams.
class GameInfoReply : public InfoReplyMessage
{
public:
    static constexpr uint8_t kStatusGame = 4;

    // Takes the information from the running game; invalid when it cannot
    // (GameInfo::Collect).
    GameInfoReply(const VersionNumber& version, const VersionNumber& lowest, uint32_t timeStamp);
    GameInfoReply(const VersionNumber& version, const VersionNumber& lowest, uint32_t timeStamp,
                  const GameInfo& info);
    // Read from a datagram. More than four player or force names make it
    // invalid.
    GameInfoReply(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer);
    GameInfoReply(const GameInfoReply& other) = default;

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    // Received by an InfoQuery: its handler's ShowGameInfo. Dropped
    // anywhere else, and when the query has no handler.
    void Dispatch(MessageDispatcher& receiver) override;

    const GameInfo& Info() const { return mInfo; }

    // Datagrams only; any other channel yields nothing. Given to the
    // browser's InfoQuery rather than registered on a manager.
    static std::unique_ptr<NetworkMessage> Decode(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                  CommBuffer& payload);

private:
    GameInfo mInfo;
};

