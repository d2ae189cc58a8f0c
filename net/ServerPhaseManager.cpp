/*
 * Holds each client link to the handshake until its user has joined, and turns the session's
 * connect and loss events into game messages for everybody. The managers store no user states:
 * they ask AppSession(), and without a session a client counts as idle. A new link moves its user
 * out of idle, which sets the handshake going; a lost link reports the dropped state, and the
 * session calls back when a player has come or gone. Derived managers change how new and
 * carried-over users are received through the virtual methods.
 */
#include "net/ServerPhaseManager.h"

#include "app/AppAccess.h"
#include "core/LogStream.h"
#include "core/SafeText.h"
#include "core/String.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Player.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "net/ConnectionMessages.h"
#include "net/DataPortMessage.h"
#include "net/GameMessageCarrier.h"
#include "net/LobbyMessages.h"
#include "net/MultiplayerSession.h"
#include "world/WorldAccess.h"

#include <new>
#include <string>

namespace {

// Types every server manager decodes, whatever the phase.
constexpr uint16_t kServerConnectionSet[] = {
    ClientInfoMessage::kType, PasswordMessage::kType, PlayerNameMessage::kType, kAnyPhaseCarrierToServer,
};

// The name of the player of an id, or the fallback when there is none.
String PlayerNameOr(int userId, const char* fallback)
{
    const Player* player = WorldRules() != nullptr ? WorldRules()->GetPlayer(userId) : nullptr;
    return player != nullptr ? player->mName : String(fallback);
}

// What a link may send before its user has joined.
constexpr uint16_t kBeforeJoining[] = {
    DataPortMessage::kType, ClientInfoMessage::kType, PasswordMessage::kType, PlayerNameMessage::kType,
};

// A user past the handshake: connected, or leaving after it was.
bool HasJoined(int state)
{
    // An aborting user is not counted: it was turned away during the handshake, so its link stays
    // limited to the handshake types.
    return state == kUserConnected || state == kUserDisconnecting || state == kUserDropped;
}

} // namespace

ServerPhaseManager::ServerPhaseManager(const NetworkHostBase& host) : NetworkServer(host, kChannelLocal)
{
    SetBufferSize(kLinkBufferSize);
    RegisterConnectionSet();
}

ServerPhaseManager::~ServerPhaseManager() = default;

void ServerPhaseManager::RegisterConnectionSet()
{
    if (!IsValid())
        return;
    for (uint16_t type : kServerConnectionSet)
        RegisterGameMessage(*this, type);
}

bool ServerPhaseManager::AdmitsPacket(int8_t channel, uint16_t type)
{
    // Only the clients' links wait for a handshake.
    if (channel < 1 || channel > kSlotCount)
        return true;
    // These types pass without a look at the session, since they are what moves a user towards the
    // connected state.
    for (const uint16_t allowed : kBeforeJoining)
        if (type == allowed)
            return true;
    const MultiplayerSession* session = AppSession();
    const int state = session != nullptr ? session->GetUserState(channel) : kUserIdle;
    if (HasJoined(state))
        return true;
    // A link may send the same again and again: the first of each link and
    // type is told, later ones counted.
    const uint64_t count =
        mRefusals.Tally("connection " + std::to_string(channel) + " type " + std::to_string(type) + " before joining");
    // Zero means this refusal stays silent, but the packet is refused all the same. The state is
    // not part of the tallied text: type 9005 from connection 2 shares one count whether it came
    // in state 1 or state 3.
    if (count == 0)
        return false;
    gLogStream << "[NETWORKING] Refused message type " << type << " from connection " << static_cast<int>(channel)
               << ": it has not joined (connection state " << state << ")";
    if (count > 1)
        gLogStream << RepeatedRefusals::CountNote(count).c_str();
    gLogStream << "\n";
    gLogStream.Flush();
    return false;
}

void ServerPhaseManager::Post(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    Router* router = WorldArbiter() != nullptr ? WorldArbiter()->GetRouter() : nullptr;
    if (router == nullptr)
        return;
    MessageArg none;
    router->Route(kind, target != nullptr ? target : &none, number, a1, a2);
}

void ServerPhaseManager::OnPeerConnected(int peerId)
{
    MultiplayerSession* session = AppSession();
    if (session == nullptr)
        return;
    // A user in the middle of the handshake falls to the default branch, so a repeated report of
    // its link does not start the handshake over.
    switch (session->GetUserState(peerId)) {
    case kUserIdle: {
        MessageArg none;
        // In ServerSession this call also sends the version record and moves on, so the user is
        // already pending info when it returns.
        session->SetUserState(peerId, kUserPendingVersion, &none);
        return;
    }
    case kUserConnected:
    case kUserDisconnecting:
    case kUserDropped:
        OnUserCarriedOver(peerId);
        return;
    default:
        return;
    }
}

void ServerPhaseManager::OnPeerLost(int peerId)
{
    if (MultiplayerSession* session = AppSession()) {
        // Read before the change below: ServerSession passes through dropped to idle within that
        // one call, so the old state would be gone.
        const int state = session->GetUserState(peerId);
        // A connected player's loss has its own line (OnUserLost).
        if (state >= kUserPendingVersion && state <= kUserPendingEntry) {
            gLogStream << "[NETWORKING] Connection " << peerId << " lost before joining, in connection state "
                       << state << "\n";
            gLogStream.Flush();
        }
        MessageArg none;
        session->SetUserState(peerId, kUserDropped, &none);
    }
}

void ServerPhaseManager::DescribeClient(int clientId, String* out) const
{
    if (out == nullptr)
        return;
    const MultiplayerSession* session = AppSession();
    const int state = session != nullptr ? session->GetUserState(clientId) : kUserIdle;
    // A user on its way out gets the last text even if its name is still known.
    if (state == kUserConnected)
        *out = PlayerNameOr(clientId, "[UNKNOWN]");
    else if (state >= kUserPendingVersion && state <= kUserPendingEntry)
        *out = "[CONNECTING]";
    else
        *out = "[DISCONNECTING/UNCONNECTED]";
}

void ServerPhaseManager::OnUserConnected(int userId, const String* name)
{
    MessageArg id;
    id.SetNetworkID(static_cast<int8_t>(userId));
    // Without a name the session has none to give: the player's own, if any.
    MessageArg text;
    text.SetString(name != nullptr ? *name : PlayerNameOr(userId, "Unknown"));
    // The one line that says who joined; the name came from the peer.
    gLogStream << "[NETWORKING] Player " << userId << " connected: "
               << safetext::Clean(*text.GetString(), safetext::kMaxNameBytes).c_str() << "\n";
    gLogStream.Flush();
    Post(kRouteEverybody, nullptr, kMsgAddPlayer, &id, &text);
}

// Nothing to do by default: the user was connected in an earlier phase, and a phase that has
// something to tell it overrides this.
void ServerPhaseManager::OnUserCarriedOver(int) {}

void ServerPhaseManager::OnUserLost(int userId)
{
    MessageArg id;
    id.SetNetworkID(static_cast<int8_t>(userId));
    MessageArg text;
    // Looked up before the removal is posted, because handling that message may take the player
    // away.
    text.SetString(PlayerNameOr(userId, "[UNKNOWN]"));
    gLogStream << "[NETWORKING] Player " << userId << " disconnected: "
               << safetext::Clean(*text.GetString(), safetext::kMaxNameBytes).c_str() << "\n";
    gLogStream.Flush();
    Post(kRouteEverybody, nullptr, kMsgRemovePlayer, &id, &text);
}

void ServerPhaseManager::SendPhase(int userId, int phase)
{
    SendAndDelete(new (std::nothrow) PhaseMessage(static_cast<int8_t>(phase)), userId);
}

void ServerPhaseManager::AnnounceThenRefuse(int userId, const String* name)
{
    // The qualified name bypasses the virtual call. An override such as the briefing manager's
    // calls this method, so a plain OnUserConnected here would recurse without end.
    ServerPhaseManager::OnUserConnected(userId, name);
    // Announced first, so that the removal sent when the link goes has an addition to match.
    if (MultiplayerSession* session = AppSession())
        session->DisconnectUser(userId, kReasonOutsideLobby);
}

ServerBriefingManager::ServerBriefingManager(const NetworkHostBase& host) : ServerPhaseManager(host)
{
    if (IsValid())
        RegisterGameMessage(*this, kBriefingCarrierToServer);
}

void ServerBriefingManager::OnUserConnected(int userId, const String* name)
{
    AnnounceThenRefuse(userId, name);
}

void ServerBriefingManager::OnUserCarriedOver(int userId)
{
    SendPhase(userId, MultiplayerSession::kPhaseBriefing);
}
