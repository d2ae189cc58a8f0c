/*
 * Builds, reads and dispatches the phase, the mission setup and the game's reply to an information
 * query. The first two act on the world's arbiter and are dropped when there is none. The reply is
 * collected from the rules, options and session on the host, and ends at the handler of the
 * InfoQuery that asked. Input that cannot be read makes a message invalid, so
 * MessageDispatcher::Decode discards it. Each Write must keep the field order of its reading
 * constructor.
 */
#include "net/LobbyMessages.h"

#include "app/AppAccess.h"
#include "app/Options.h"
#include "core/LogStream.h"
#include "core/SafeText.h"
#include "game/Arbiter.h"
#include "game/Player.h"
#include "game/RulesEngine.h"
#include "net/CommBuffer.h"
#include "net/GameInfoHandler.h"
#include "net/InfoQuery.h"
#include "net/MultiplayerSession.h"
#include "platform/win32/TimeFunctions.h"
#include "world/WorldAccess.h"

#include <algorithm>
#include <new>

// ---- 12002 ----

namespace {

// Shared by both constructors, so a phase is held to the same limits when it is built and when it
// is received.
constexpr ByteFieldMessage::Range kPhases = {MultiplayerSession::kPhaseConnecting, MultiplayerSession::kPhaseGame,
                                             -1};

} // namespace

PhaseMessage::PhaseMessage(int8_t phase) : ByteFieldMessage(kType, phase, kPhases) {}

PhaseMessage::PhaseMessage(int8_t channel, CommBuffer& buffer) : ByteFieldMessage(channel, buffer, kPhases) {}

std::unique_ptr<NetworkMessage> PhaseMessage::Clone() const
{
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) PhaseMessage(*this));
}

void PhaseMessage::Dispatch(MessageDispatcher&)
{
    if (WorldArbiter() != nullptr)
        WorldArbiter()->SetNetworkPhase(mValue);
}

// ---- 6002 ----

GameSetupMessage::GameSetupMessage(const MissionDescriptor& descriptor)
    : NetworkMessage(kType, kChannelLocal), mDescriptor(descriptor)
{
}

GameSetupMessage::GameSetupMessage(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    // Cleared even when the header was bad, so an invalid message never carries a half-set
    // descriptor from construction.
    mDescriptor.Clear();
    // Read reduces every file name to a plain name before anyone opens it.
    if (mValid && !mDescriptor.Read(buffer))
        Invalidate();
}

bool GameSetupMessage::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && mDescriptor.Write(buffer);
}

std::unique_ptr<NetworkMessage> GameSetupMessage::Clone() const
{
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) GameSetupMessage(*this));
}

void GameSetupMessage::Dispatch(MessageDispatcher&)
{
    if (WorldArbiter() != nullptr)
        WorldArbiter()->SelectMissionDescriptor(mDescriptor);
}

// ---- 1012 ----

bool GameInfo::Collect(GameInfo& out)
{
    const Options* options = AppOptions();
    const MultiplayerSession* session = AppSession();
    // All three sources are tested before the output is touched, so a failed call leaves it as it
    // was.
    if (WorldRules() == nullptr || options == nullptr || session == nullptr)
        return false;
    const RulesEngine& rules = *WorldRules();
    const MissionDescriptor& mission = rules.mMission;

    // The name lists are only appended to below, so a reused object must first lose its old
    // entries.
    out = GameInfo();
    out.mGameName = options->mGameName;
    out.mMapName = mission.GetDisplayName();
    out.mGameTypeText = mission.GetDisplayDescription();
    // Every phase but the lobby is reported as in progress.
    out.mInProgress = session->mPhase != MultiplayerSession::kPhaseLobby;
    out.mPasswordRequired = rules.mPasswordRequired;

    const int forceCount = std::clamp(mission.mForceCount, 0, MissionDescriptor::kForceCount);
    if (mission.mPlayableFlagsGiven) {
        int open = 0;
        for (int i = 0; i < forceCount; ++i)
            if (!mission.mForcePlayable[i])
                ++open;
        out.mOpenForces = static_cast<uint8_t>(open);
    }

    // Bounded to the four names a reply may carry; a receiver refuses a longer list.
    const int playerCount = std::clamp(rules.mPlayerCount, 0, kMaxNames);
    // Player slots may have gaps, so the walk goes over the slots, skips empty ones and stops once
    // enough names are found.
    for (int id = 0; id < RulesEngine::kPlayerSlots && static_cast<int>(out.mPlayerNames.size()) < playerCount; ++id)
        if (const Player* player = rules.GetPlayer(id))
            out.mPlayerNames.push_back(player->mName);
    // Keeps the list as long as the player count: with a count of 3 and only two occupied slots,
    // the third name is empty.
    out.mPlayerNames.resize(static_cast<size_t>(playerCount), String(""));

    // GetForceName counts forces from 1, while the playable flags above are indexed from 0.
    for (int force = 1; force <= forceCount; ++force)
        out.mForceNames.push_back(mission.GetForceName(force));
    return true;
}

GameInfoReply::GameInfoReply(const VersionNumber& version, const VersionNumber& lowest, uint32_t timeStamp)
    : InfoReplyMessage(kStatusGame, version, lowest, timeStamp)
{
    if (!GameInfo::Collect(mInfo))
        Invalidate();
}

GameInfoReply::GameInfoReply(const VersionNumber& version, const VersionNumber& lowest, uint32_t timeStamp,
                             const GameInfo& info)
    : InfoReplyMessage(kStatusGame, version, lowest, timeStamp), mInfo(info)
{
    // Refused here because the receiving side would reject the whole message for a fifth name.
    if (mInfo.mPlayerNames.size() > GameInfo::kMaxNames || mInfo.mForceNames.size() > GameInfo::kMaxNames)
        Invalidate();
}

namespace {

// A count byte followed by that many texts; more than four is refused
// before anything is read into the list.
bool ReadNames(CommBuffer& buffer, std::vector<String>& names, size_t maxBytes)
{
    uint8_t count = 0;
    if (!buffer.ReadByte(&count) || count > GameInfo::kMaxNames)
        return false;
    for (uint8_t i = 0; i < count; ++i) {
        String text;
        if (!buffer.ReadString(&text))
            return false;
        // Each text is cleaned and cut to the caller's limit before it is stored. When a later
        // text fails to read, the earlier ones stay in the list, and the caller invalidates the
        // message.
        names.push_back(String(safetext::Clean(text, maxBytes).c_str()));
    }
    return true;
}

bool WriteNames(CommBuffer& buffer, const std::vector<String>& names)
{
    // The count goes first because ReadNames needs it to know how many texts follow.
    if (!buffer.WriteByte(static_cast<int>(names.size())))
        return false;
    for (const String& name : names)
        if (!buffer.WriteString(name))
            return false;
    return true;
}

} // namespace

GameInfoReply::GameInfoReply(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer)
    : InfoReplyMessage(std::move(sender), buffer)
{
    // A reply with another status has no game part. It stays valid with default information, and
    // Dispatch ignores it.
    if (!mValid || mStatus != kStatusGame)
        return;
    // The chain stops at the first failed read, so no later field is taken from the wrong place in
    // the payload.
    bool ok = buffer.ReadString(&mInfo.mGameName) && buffer.ReadString(&mInfo.mMapName) &&
              buffer.ReadString(&mInfo.mGameTypeText) && buffer.ReadBool(&mInfo.mInProgress) &&
              buffer.ReadBool(&mInfo.mPasswordRequired) && buffer.ReadByte(&mInfo.mOpenForces);
    // Player names are shown in the browser: bounded, no control bytes.
    ok = ok && ReadNames(buffer, mInfo.mPlayerNames, safetext::kMaxNameBytes);
    ok = ok && ReadNames(buffer, mInfo.mForceNames, safetext::kMaxLineBytes);
    if (!ok)
        Invalidate();
}

bool GameInfoReply::Write(CommBuffer& buffer) const
{
    if (!InfoReplyMessage::Write(buffer))
        return false;
    // Matches the reading constructor, which expects nothing after the common part for other
    // statuses.
    if (mStatus != kStatusGame)
        return true;
    return buffer.WriteString(mInfo.mGameName) && buffer.WriteString(mInfo.mMapName) &&
           buffer.WriteString(mInfo.mGameTypeText) && buffer.WriteByte(mInfo.mInProgress ? 1 : 0) &&
           buffer.WriteByte(mInfo.mPasswordRequired ? 1 : 0) && buffer.WriteByte(mInfo.mOpenForces) &&
           WriteNames(buffer, mInfo.mPlayerNames) && WriteNames(buffer, mInfo.mForceNames);
}

std::unique_ptr<NetworkMessage> GameInfoReply::Clone() const
{
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) GameInfoReply(*this));
}

void GameInfoReply::Dispatch(MessageDispatcher& receiver)
{
    // Only an InfoQuery has a handler to show the game to; for any other receiver the cast gives
    // null and the reply is dropped.
    const auto* query = dynamic_cast<const InfoQuery*>(&receiver);
    GameInfoHandler* handler = query != nullptr ? query->Handler() : nullptr;
    if (mStatus != kStatusGame || handler == nullptr)
        return;
    // The handler gets a null sender unless the reply came in as a datagram, so it must accept
    // null.
    const NetworkAddress* sender = mValid && mChannel == kChannelDatagram ? Sender() : nullptr;
    // The value is the query's own stamp, so the difference is the round trip in milliseconds.
    // Unsigned arithmetic keeps it right when the clock wraps: sent at 0xFFFFFFF0 and answered at
    // 0x10 gives 0x20, or 32 ms.
    handler->ShowGameInfo(sender, *this, timeGetTime() - mValue);
}

std::unique_ptr<NetworkMessage> GameInfoReply::Decode(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                      CommBuffer& payload)
{
    if (channel != kChannelDatagram)
        return nullptr;
    return std::unique_ptr<NetworkMessage>(new (std::nothrow) GameInfoReply(std::move(sender), payload));
}
