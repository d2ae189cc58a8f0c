// A network game: the server's or the client's session, which walks the
// game through its phases with one network manager per phase. The
// application holds the current one (GameApp::mSession, null without a
// network game); the arbiter makes it when the session mode becomes
// networked. Only what the game rules call is declared so far; the server
// and client sessions derive from it.
#pragma once

#include <cstdint>

class NetworkManager;

class MultiplayerSession
{
public:
    // Game states given to SetGameState.
    static constexpr int kGameStarted = 4;
    static constexpr int kGameEnded = 5;

    MultiplayerSession() = default;
    virtual ~MultiplayerSession() = default;

    MultiplayerSession(const MultiplayerSession&) = delete;
    MultiplayerSession& operator=(const MultiplayerSession&) = delete;

    // Sets the shutting-down flag and closes the current manager's links.
    virtual void Shutdown() = 0;
    // The in-game manager records that the game has started or ended.
    virtual void SetGameState(int state) = 0;
    // One step of the session, once per frame.
    virtual void Update() = 0;

    // A session is finished once it was valid and has shut down.
    bool IsFinished() const { return mValid && mShuttingDown; }
    // Whether the current manager may service its links now.
    bool HasLiveManager() const { return mValid && !mShuttingDown && mCurrentManager != nullptr; }

    bool mValid = false;
    bool mShuttingDown = false;
    NetworkManager* mCurrentManager = nullptr;
    // The session's phase 0..3 (SetPhase).
    int32_t mPhase = 0;
};
