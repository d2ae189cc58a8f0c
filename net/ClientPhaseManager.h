// The network managers of a joining machine, one per phase of a network game
// (0 connecting, 1 lobby, 2 briefing; the game phase has ClientGameManager).
// Each is a NetworkClient with 3096-byte link buffers, the connection set of
// message types and its phase's own, and the game's answers to the library's
// hooks: they move the session's one user (the server, id -1) through its
// connection states. The session reaches them through the application
// (gGameApp->mSession).
#pragma once

#include "net/NetworkClient.h"

#include <cstdint>

class ClientPhaseManager : public NetworkClient
{
public:
    static constexpr uint16_t kLinkBufferSize = 3096;

    explicit ClientPhaseManager(const NetworkHostBase& host);
    ~ClientPhaseManager() override;

    // The link came up: state 1 when the session's user is idle.
    void OnPeerConnected(int peerId) override;
    // State 7 (dropped).
    void OnPeerLost(int peerId) override;
    // State 7 with reason 0.
    void OnConnectFailed(int peerId) override;
    // Called by the session when the link to the server is gone: the first
    // before the user was connected (or while aborting), the second after.
    // Both tell this machine with message 95 and the reason.
    virtual void OnLostWhilePending(int reason);
    virtual void OnLostWhileConnected(int reason);

protected:
    // Registers 1008, 4001, 4002, 4003, 12002 and 12001 (nothing when the
    // manager itself is invalid).
    void RegisterConnectionSet();
};

// Phase 0: the connection set only.
class ClientConnectManager : public ClientPhaseManager
{
public:
    explicit ClientConnectManager(const NetworkHostBase& host);
};

// Phase 1: adds the lobby carrier (6001) and the mission descriptor (6002).
class ClientLobbyManager : public ClientPhaseManager
{
public:
    explicit ClientLobbyManager(const NetworkHostBase& host);
};

// Phase 2: adds the briefing carrier (8001).
class ClientBriefingManager : public ClientPhaseManager
{
public:
    explicit ClientBriefingManager(const NetworkHostBase& host);
};
