/*
 * Brings a machine that joins the lobby up to date. A new connection is announced by the base
 * class, told the phase, and then sent a snapshot read from the rules engine: players, mission,
 * options and force slots. A user carried over from another phase gets only the phase message. The
 * snapshot goes out as game messages routed to that one machine, apart from the mission
 * descriptor, which is sent directly.
 */
#include "net/ServerLobbyManager.h"

#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Player.h"
#include "game/RulesEngine.h"
#include "net/GameMessageCarrier.h"
#include "net/LobbyMessages.h"
#include "net/MultiplayerSession.h"
#include "world/WorldAccess.h"

#include <memory>
#include <new>

ServerLobbyManager::ServerLobbyManager(const NetworkHostBase& host) : ServerPhaseManager(host)
{
    if (IsValid())
        RegisterGameMessage(*this, kLobbyCarrierToServer);
}

void ServerLobbyManager::OnUserConnected(int userId, const String* name)
{
    ServerPhaseManager::OnUserConnected(userId, name);
    SendPhase(userId, MultiplayerSession::kPhaseLobby);
    SendLobbyState(userId);
}

void ServerLobbyManager::OnUserCarriedOver(int userId)
{
    SendPhase(userId, MultiplayerSession::kPhaseLobby);
}

void ServerLobbyManager::SendLobbyState(int userId)
{
    if (WorldRules() == nullptr)
        return;
    const RulesEngine& rules = *WorldRules();
    // Every post goes to the newcomer's machine alone.
    MessageArg machine;
    machine.SetNetworkID(static_cast<int8_t>(userId));
    // Takes the arguments by value so that temporaries can be passed, while Post receives pointers
    // to them.
    auto post = [&machine](int number, MessageArg a1, MessageArg a2) {
        Post(kRouteMachine, &machine, number, &a1, &a2);
    };
    auto networkId = [](int id) {
        MessageArg arg;
        arg.SetNetworkID(static_cast<int8_t>(id));
        return arg;
    };
    auto text = [](const String& value) {
        MessageArg arg;
        arg.SetString(value);
        return arg;
    };

    // Null when memory runs out; the descriptor is then skipped and the rest of the state still
    // goes out.
    std::unique_ptr<GameSetupMessage> setup(new (std::nothrow) GameSetupMessage(rules.mMission));

    for (int8_t id : rules.mPlayerIds) {
        if (const Player* player = rules.GetPlayer(id)) {
            post(kMsgAddPlayer, networkId(id), text(player->mName));
            post(kMsgMissionStatus, networkId(id), MessageArg(player->mMissionStatus));
        } else {
            // An id without a Player is still announced, under a placeholder name and with no
            // mission status.
            post(kMsgAddPlayer, networkId(id), text(String("Unknown")));
        }
    }

    if (setup)
        Send(setup.get(), userId);
    setup.reset();

    const bool networked = rules.mSessionMode == kSessionNetworked;
    const bool forceSetup = networked && rules.mForceSetupOn;
    post(kMsgSetForceSetup, MessageArg(forceSetup ? 1 : 0), MessageArg());
    // The limit counts only while force set-up is on: with mSetupTimeLimitOn set but forceSetup
    // false, 0 and 0 are posted.
    if (forceSetup && rules.mSetupTimeLimitOn)
        post(kMsgSetSetupTimeLimit, MessageArg(1), MessageArg(static_cast<uint32_t>(rules.mSetupTimeLimit)));
    else
        post(kMsgSetSetupTimeLimit, MessageArg(0), MessageArg(0u));
    if (networked && rules.mTimeLimitOn)
        post(kMsgSetBattleTimeLimit, MessageArg(1), MessageArg(static_cast<uint32_t>(rules.mTimeLimit)));
    else
        post(kMsgSetBattleTimeLimit, MessageArg(0), MessageArg(0u));

    // Starts at 1 to pass over the neutral slot. Slots nobody holds are posted too, with
    // kNetIdIllegal as the player.
    for (int force = 1; force < RulesEngine::kForceSlots; ++force) {
        post(kMsgSetForceSlot, networkId(rules.mForcePlayer[force]), MessageArg(force));
        post(kMsgSetForcePoints, MessageArg(force), MessageArg(static_cast<uint32_t>(rules.mForcePoints[force])));
    }
}
