/*
 * Moves the session's user for the server through its connection states as link events arrive, and
 * registers the message types each phase accepts. The base constructor sets the link buffer size
 * and registers the connection set; the lobby and briefing constructors then add their own types
 * on top. Both loss notices, pending or connected, end in the same message routed to this machine.
 */
#include "net/ClientPhaseManager.h"

#include "app/AppAccess.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "net/ConnectionMessages.h"
#include "net/GameMessageCarrier.h"
#include "net/LobbyMessages.h"
#include "net/MultiplayerSession.h"
#include "world/WorldAccess.h"

namespace {

// Types every client manager decodes, whatever the phase.
constexpr uint16_t kClientConnectionSet[] = {
    VersionPairMessage::kType, PasswordRequestMessage::kType, AdmissionMessage::kType,
    DisconnectNoticeMessage::kType, PhaseMessage::kType, kAnyPhaseCarrierToClient,
};

void SetServerState(int peerId, int state, MessageArg* arg)
{
    if (MultiplayerSession* session = AppSession())
        session->SetUserState(peerId, state, arg);
}

// Message 95 to this machine: the shell shows the reason's text.
void PostDisconnectNotice(int reason)
{
    Router* router = WorldArbiter() != nullptr ? WorldArbiter()->GetRouter() : nullptr;
    // Without an arbiter or its router the notice is dropped.
    if (router == nullptr)
        return;
    MessageArg machine;
    machine.SetNetworkID(kNetIdLocalMachine);
    MessageArg why(reason);
    MessageArg none;
    router->Route(kRouteMachine, &machine, kMsgDisconnectNotice, &why, &none);
}

} // namespace

ClientPhaseManager::ClientPhaseManager(const NetworkHostBase& host) : NetworkClient(host, kChannelLocal)
{
    SetBufferSize(kLinkBufferSize);
    RegisterConnectionSet();
}

ClientPhaseManager::~ClientPhaseManager() = default;

void ClientPhaseManager::RegisterConnectionSet()
{
    if (!IsValid())
        return;
    for (uint16_t type : kClientConnectionSet)
        RegisterGameMessage(*this, type);
}

void ClientPhaseManager::OnPeerConnected(int peerId)
{
    MultiplayerSession* session = AppSession();
    // Only an idle user moves on to pending version; a link event in another state leaves that
    // state as it is.
    if (session == nullptr || session->GetUserState(peerId) != kUserIdle)
        return;
    MessageArg none;
    session->SetUserState(peerId, kUserPendingVersion, &none);
}

void ClientPhaseManager::OnPeerLost(int peerId)
{
    MessageArg none;
    SetServerState(peerId, kUserDropped, &none);
}

void ClientPhaseManager::OnConnectFailed(int peerId)
{
    // A failed connect hands a reason along with the dropped state, where OnPeerLost passes a
    // default argument.
    MessageArg reason(kReasonIllegal);
    SetServerState(peerId, kUserDropped, &reason);
}

void ClientPhaseManager::OnLostWhilePending(int reason)
{
    PostDisconnectNotice(reason);
}

void ClientPhaseManager::OnLostWhileConnected(int reason)
{
    PostDisconnectNotice(reason);
}

ClientConnectManager::ClientConnectManager(const NetworkHostBase& host) : ClientPhaseManager(host) {}

ClientLobbyManager::ClientLobbyManager(const NetworkHostBase& host) : ClientPhaseManager(host)
{
    // The base constructor's own check only skips the connection set and returns here, so validity
    // is tested again before this phase's types are added.
    if (!IsValid())
        return;
    RegisterGameMessage(*this, kLobbyCarrierToClient);
    RegisterGameMessage(*this, GameSetupMessage::kType);
}

ClientBriefingManager::ClientBriefingManager(const NetworkHostBase& host) : ClientPhaseManager(host)
{
    if (IsValid())
        RegisterGameMessage(*this, kBriefingCarrierToClient);
}
