// The network managers of the hosting machine, one per phase (1 lobby,
// 2 briefing; ServerLobbyManager and ServerGameManager have their own
// headers). Each is a NetworkServer with 3096-byte link buffers that admits
// at most three clients (four players with the host), registers the server
// connection set, starts the handshake of each new link, and announces
// players as they come (107) and go (108).
#pragma once

#include "net/NetworkServer.h"

#include <cstdint>

class MessageArg;
class String;

class ServerPhaseManager : public NetworkServer
{
public:
    static constexpr uint16_t kLinkBufferSize = 3096;
    static constexpr int kClientLimit = 3;

    explicit ServerPhaseManager(const NetworkHostBase& host);
    ~ServerPhaseManager() override;

    // A new link starts the handshake (state 1); a user that came with the
    // previous phase's links (states 5-7) is carried over.
    void OnPeerConnected(int peerId) override;
    // State 7 (dropped).
    void OnPeerLost(int peerId) override;
    int GetClientLimit() const override { return kClientLimit; }
    // The player's name (state 5), "[CONNECTING]" (states 1-4) or
    // "[DISCONNECTING/UNCONNECTED]".
    void DescribeClient(int clientId, String* out) const override;

    // Called by the session when the user reaches the connected state, with
    // its name (null: none was given). The base announces the player (107).
    virtual void OnUserConnected(int userId, const String* name);
    // A user that came with the links of the previous phase's manager.
    virtual void OnUserCarriedOver(int userId);
    // Called by the session when a connected user is lost: 108 to everybody.
    virtual void OnUserLost(int userId);

protected:
    // A client link that has not joined (its user short of the connected
    // state) may send only its data port and the handshake (1, 3001-3003):
    // any other message is dropped undecoded, counted as a refusal.
    bool AdmitsPacket(int8_t channel, uint16_t type) override;
    // Registers 3001, 3002, 3003 and 11001 (nothing when the manager
    // is invalid).
    void RegisterConnectionSet();
    // Sends PhaseMessage(phase) to the user.
    void SendPhase(int userId, int phase);
    // Once the lobby is over: the announcement, then reason 5.
    void AnnounceThenRefuse(int userId, const String* name);
    // A game message through the arbiter's router (no target: none).
    static void Post(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2);

private:
    // Messages refused from links that have not joined.
    RepeatedRefusals mRefusals;
};

// Phase 2: adds the briefing carrier (7001). Nobody joins once the lobby is
// over: a user who gets connected now is announced and then disconnected
// with reason 5.
class ServerBriefingManager : public ServerPhaseManager
{
public:
    explicit ServerBriefingManager(const NetworkHostBase& host);

    void OnUserConnected(int userId, const String* name) override;
    void OnUserCarriedOver(int userId) override;
};
