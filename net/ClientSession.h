// The session of a joining machine: four phase managers (connect, lobby,
// briefing, game) over one link to the server, and the one user state of
// that link, from the version record to connected.
#pragma once

#include "core/String.h"
#include "net/MultiplayerSession.h"

#include <cstdint>
#include <memory>

class NetworkAddress;
class NetworkHost;
class NetworkMessage;

class ClientSession : public MultiplayerSession
{
public:
    // Builds the host description and the four managers; invalid when any
    // of them fails.
    ClientSession(const String& hostText, uint8_t flag);
    ~ClientSession() override;

    // Connects the connect manager to the server and enters phase 0. False
    // unless valid, without a phase, idle and without a manager, or for an
    // address that is not TCP/IP or UDP.
    bool Connect(const NetworkAddress& server);

    void Shutdown() override;
    void SetGameState(int state) override { SetGameStage(state); }
    void Update() override;
    bool IsActive() const override { return mValid && mConnectStarted; }
    int GetUserState(int userId) const override;
    int64_t GetUserStateTime(int userId) const override;
    NetworkManager* GetPhaseManager(int phase) const override;
    // The user is always the server (-1). No same-state shortcut: the
    // state's time restarts.
    void SetUserState(int userId, int state, MessageArg* arg) override;
    void DisconnectUser(int userId, int reason) override;
    bool SetGameStage(int stage) override;

    bool mConnectStarted = false;
    int32_t mUserState = kUserIdle;
    int64_t mUserStateTime = 0;
    // The reason shown when the link is lost; 1 after each return to idle.
    int32_t mDisconnectReason = 1;

protected:
    // For tests that bring their own managers: no managers are built.
    struct NoManagers
    {
    };
    explicit ClientSession(NoManagers);

    // The links to the phase managers (ClientSessionLinks.cpp); tests
    // override them to record instead.
    virtual bool BuildManagers(const String& hostText, uint8_t flag);
    virtual bool ConnectManager(const NetworkAddress& server);
    virtual void SendToServer(NetworkMessage* message);
    virtual void SendClientInfo();
    virtual void SendPlayerName();
    virtual void CloseLink();
    virtual void ReportLost(bool whilePending, int reason);

    std::unique_ptr<NetworkManager> mManagers[4];
};
