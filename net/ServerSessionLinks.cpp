// The host's session: what it asks of its phase managers, the announcer and
// the responder, and the handshake messages it sends.
#include "app/GameApp.h"
#include "app/Options.h"
#include "core/LogStream.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "net/ConnectionMessages.h"
#include "net/InfoResponder.h"
#include "net/LobbyMessages.h"
#include "net/NetworkHost.h"
#include "net/ServerGameManager.h"
#include "net/ServerLobbyManager.h"
#include "net/ServerPhaseManager.h"
#include "net/ServerSession.h"
#include "net/SessionAnnouncer.h"
#include "world/WorldAccess.h"

namespace {

// The kind of game the announcer and the browser agree on.
constexpr uint8_t kGameKind = 4;

const Options* CurrentOptions()
{
    return gGameApp != nullptr ? gGameApp->mOptions : nullptr;
}

// The pointer to member lets one function serve all three ports. The fallback counts only when
// there is no options object: a port stored in the options is returned as it is, even 0.
uint16_t OptionPort(uint16_t Options::*port, uint16_t fallback)
{
    const Options* options = CurrentOptions();
    return options != nullptr ? options->*port : fallback;
}

} // namespace

// Fills the entries that the static_casts in StartLobby, StartAnnouncing, GameStage and
// SetGameStage rely on, so each phase must keep its own manager type. The text and flag are stored
// because those later steps build their own NetworkHost; the one here ends with the call. After a
// false return the managers made so far stay in mManagers.
bool ServerSession::BuildManagers(const String& hostText, uint8_t flag)
{
    mHostText = hostText;
    mHostFlag = flag;
    const NetworkHost host(static_cast<const char*>(hostText), flag);
    mManagers[kPhaseLobby] = std::make_unique<ServerLobbyManager>(host);
    mManagers[kPhaseBriefing] = std::make_unique<ServerBriefingManager>(host);
    mManagers[kPhaseGame] = std::make_unique<ServerGameManager>(host);
    // Relies on the phase constants being consecutive: a gap between them would make the loop
    // dereference an empty entry.
    for (int phase = kPhaseLobby; phase <= kPhaseGame; ++phase)
        if (!mManagers[phase]->IsValid())
            return false;
    return true;
}

// Needs BuildManagers first, for the host text as well as for the lobby manager. A null entry
// stays null through the cast, so a missing lobby gives false.
bool ServerSession::StartLobby()
{
    NetworkHost host(static_cast<const char*>(mHostText), mHostFlag);
    const NetworkAddress join = host.MakeTcpAddress(OptionPort(&Options::mJoinPort, 2346));
    auto* lobby = static_cast<NetworkServer*>(mManagers[kPhaseLobby].get());
    return lobby != nullptr && lobby->Start(join);
}

// The lobby listens before the announcer exists, because the announcer sends its record from its
// constructor and a browser may try to join at once. The join address is made from the same option
// and fallback as in StartLobby, so the advertised port is the one the lobby was started on,
// provided the option has not changed in between.
void ServerSession::StartAnnouncing()
{
    if (auto* lobby = static_cast<NetworkServer*>(mManagers[kPhaseLobby].get()))
        lobby->StartListening();
    NetworkHost host(static_cast<const char*>(mHostText), mHostFlag);
    // The host's factories share one working address: copy each at once.
    const NetworkAddress info = host.MakeUdpAddress(OptionPort(&Options::mInfoPort, 2348));
    const NetworkAddress join = host.MakeTcpAddress(OptionPort(&Options::mJoinPort, 2346));
    const NetworkAddress aux = host.AuxTcpAddress();
    // Two addresses on one port: the broadcast one is where the record is sent, the other gives
    // the port the announcer's own link listens on. Without options both use 2347.
    const NetworkAddress broadcast = host.MakeBroadcastAddress(OptionPort(&Options::mAnnouncePort, 2347));
    const uint16_t announcePort = OptionPort(&Options::mAnnouncePort, 2347);
    const NetworkAddress announce = host.MakeUdpAddress(announcePort);
    const Options* options = CurrentOptions();
    mAnnouncer = std::make_unique<SessionAnnouncer>(kGameKind, options != nullptr ? options->mGameName : String(),
                                                    info, join, aux, broadcast, announce);
    // A browser open on this machine may hold the port: the game is then
    // found only through the address book.
    if (mAnnouncer->IsOpen())
        gLogStream << "[NETWORKING] Announcing the game on port " << announcePort << "\n";
    else
        gLogStream << "[NETWORKING] The game is not announced: port " << announcePort
                   << " is in use on this machine\n";
    gLogStream.Flush();
    // Made even when the announcer is not open. It gets the same info address that the record
    // advertises, so the two must stay equal. The callback holds a plain this, so the responder
    // must not outlive the session.
    mResponder = std::make_unique<InfoResponder>(info, [this](uint32_t stamp) { return MakeInfoReply(stamp); });
}

// Without rules both versions are default ones; the stamp is handed on unchanged.
std::unique_ptr<NetworkMessage> ServerSession::MakeInfoReply(uint32_t timeStamp) const
{
    const VersionNumber version = WorldRules() != nullptr ? WorldRules()->mGameVersion : VersionNumber();
    const VersionNumber lowest = WorldRules() != nullptr ? WorldRules()->mNetworkVersion : VersionNumber();
    return std::make_unique<GameInfoReply>(version, lowest, timeStamp);
}

// User ids start at 1 here while slots start at 0: user 2 is looked up in slot 1, and user 0 has
// no slot and gets the empty text. The current phase's manager is asked, so the result depends on
// the phase.
String ServerSession::UserAddress(int userId) const
{
    const auto* server = dynamic_cast<const NetworkServer*>(mCurrentManager);
    if (server == nullptr || userId < 1 || userId > NetworkServer::kSlotCount)
        return String();
    const NetworkServer::ClientSlot& slot = server->Slot(userId - 1);
    NetworkAddress peer;
    if (slot.link == nullptr || slot.link->Socket() == nullptr || !slot.link->Socket()->CopyPeerAddress(&peer))
        return String();
    // The host only: a new connection from the same machine comes from
    // another port.
    const char* host = peer.Host();
    return host != nullptr ? String(host) : String();
}

// Takes ownership of the message on both paths, so callers pass a fresh one and must not touch it
// afterwards.
void ServerSession::SendToUser(int userId, NetworkMessage* message)
{
    if (mCurrentManager != nullptr)
        mCurrentManager->SendAndDelete(message, userId);
    else
        delete message;
}

void ServerSession::SendVersionRecord(int userId)
{
    SendToUser(userId, new GameVersionRecord());
}

void ServerSession::SendPasswordRequest(int userId)
{
    SendToUser(userId, new PasswordRequestMessage());
}

void ServerSession::SendAdmission(int userId)
{
    SendToUser(userId, new AdmissionMessage(userId));
}

void ServerSession::SendDisconnectNotice(int userId, int reason)
{
    SendToUser(userId, new DisconnectNoticeMessage(reason));
}

// The connected test has to stay ahead of the slot lookup, which uses userId - 1 and follows the
// link pointer without a test of its own.
void ServerSession::CloseUserLink(int userId)
{
    const auto* server = dynamic_cast<const NetworkServer*>(mCurrentManager);
    if (server == nullptr || !server->IsOpen() || !server->IsClientConnected(userId))
        return;
    // The notice sent next still goes out before the link closes.
    server->Slot(userId - 1).link->CloseAfterOutput();
}

void ServerSession::DropUser(int userId)
{
    if (auto* server = dynamic_cast<NetworkServer*>(mCurrentManager))
        server->DropClient(userId);
}

// A missing name reaches the manager as a null pointer, not as an empty text.
void ServerSession::NotifyUserConnected(int userId, const MessageArg* name)
{
    auto* manager = dynamic_cast<ServerPhaseManager*>(mCurrentManager);
    if (manager == nullptr)
        return;
    const String* text = name != nullptr ? name->GetString() : nullptr;
    manager->OnUserConnected(userId, text);
}

void ServerSession::NotifyUserLost(int userId)
{
    if (auto* manager = dynamic_cast<ServerPhaseManager*>(mCurrentManager))
        manager->OnUserLost(userId);
}

// Reads the game entry rather than the current manager, so it also answers while another phase is
// running.
int ServerSession::GameStage() const
{
    const auto* game = static_cast<const ServerGameManager*>(mManagers[kPhaseGame].get());
    return game != nullptr ? game->GetGameStage() : -1;
}

bool ServerSession::SetGameStage(int stage)
{
    auto* game = static_cast<ServerGameManager*>(mManagers[kPhaseGame].get());
    if (game == nullptr)
        return false;
    // Stage 1 makes the time limit event possible again for the next battle. The flag is cleared
    // before the manager is asked, hence also when it refuses the stage.
    if (stage == 1)
        mTimeLimitEventSent = false;
    return game->SetGameStage(stage);
}
