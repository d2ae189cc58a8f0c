// The joining machine's session: what it asks of its phase managers and the
// handshake messages it sends.
#include "app/GameApp.h"
#include "app/Options.h"
#include "game/RulesEngine.h"
#include "net/ClientGameManager.h"
#include "net/ClientPhaseManager.h"
#include "net/ClientSession.h"
#include "net/ConnectionMessages.h"
#include "game/MessageArg.h"
#include "net/NetworkHost.h"
#include "world/WorldAccess.h"

bool ClientSession::BuildManagers(const String& hostText, uint8_t flag)
{
    const NetworkHost host(static_cast<const char*>(hostText), flag);
    // Each manager sits at the index of its phase, which GetPhaseManager, ConnectManager and
    // SetGameStage rely on.
    mManagers[kPhaseConnecting] = std::make_unique<ClientConnectManager>(host);
    mManagers[kPhaseLobby] = std::make_unique<ClientLobbyManager>(host);
    mManagers[kPhaseBriefing] = std::make_unique<ClientBriefingManager>(host);
    mManagers[kPhaseGame] = std::make_unique<ClientGameManager>(host);
    // One invalid manager makes the whole session invalid. The managers already built stay in
    // their slots, but Connect refuses to use them.
    for (const auto& manager : mManagers)
        if (!manager->IsValid())
            return false;
    return true;
}

bool ClientSession::ConnectManager(const NetworkAddress& server)
{
    // The unchecked cast holds only while BuildManagers fills this slot with a client phase
    // manager. The slot is null when the session was made without managers.
    auto* connect = static_cast<ClientPhaseManager*>(mManagers[kPhaseConnecting].get());
    return connect != nullptr && connect->Connect(server);
}

void ClientSession::SendToServer(NetworkMessage* message)
{
    // The caller gives up the message on both paths and must not touch it afterwards.
    if (mCurrentManager != nullptr)
        mCurrentManager->SendAndDelete(message, kNetIdServer);
    else
        delete message;
}

void ClientSession::SendClientInfo()
{
    // Without loaded rules a default version goes out, so the handshake message is still sent.
    const VersionNumber version = WorldRules() != nullptr ? WorldRules()->mGameVersion : VersionNumber();
    SendToServer(new ClientInfoMessage(kClientKindGame, version));
}

void ClientSession::SendPlayerName()
{
    const Options* options = gGameApp != nullptr ? gGameApp->mOptions : nullptr;
    SendToServer(new PlayerNameMessage(options != nullptr ? options->mPlayerName : String()));
}

void ClientSession::CloseLink()
{
    // The cast yields null both for a missing manager and for one that is not a client, and then
    // there is nothing to disconnect.
    if (auto* client = dynamic_cast<NetworkClient*>(mCurrentManager))
        client->Disconnect();
}

void ClientSession::ReportLost(bool whilePending, int reason)
{
    auto* manager = dynamic_cast<ClientPhaseManager*>(mCurrentManager);
    if (manager == nullptr)
        return;
    // The two callbacks let the current phase manager tell a failed join from the loss of a
    // running link.
    if (whilePending)
        manager->OnLostWhilePending(reason);
    else
        manager->OnLostWhileConnected(reason);
}

bool ClientSession::SetGameStage(int stage)
{
    // The stage goes to the game manager whatever the current phase is.
    auto* game = static_cast<ClientGameManager*>(mManagers[kPhaseGame].get());
    return game != nullptr && game->SetGameStage(stage);
}
