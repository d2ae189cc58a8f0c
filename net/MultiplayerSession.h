// A network game: the server's or the client's session, which walks the
// game through its phases with one network manager per phase, keeps each
// remote user's connection in a state machine from the version check to
// connected, and enforces the time-outs. The application holds the current
// one (GameApp::mSession, null without a network game); the arbiter makes it
// with the router when the session mode becomes networked.
//
// Time-outs count whole seconds of MonotonicSeconds, never the calendar, so
// a clock change cannot time every user out at once.
#pragma once

#include <cstdint>
#include <map>

class MessageArg;
class NetworkManager;

// A remote user's connection state (the values travel in log lines only).
enum UserState : int32_t
{
    kUserIdle = 0,
    kUserPendingVersion = 1,
    kUserPendingInfo = 2,
    kUserPendingPassword = 3,
    kUserPendingEntry = 4,
    kUserConnected = 5,
    kUserDisconnecting = 6,
    kUserDropped = 7,
    kUserAborting = 8,
};
inline constexpr int kUserStateCount = 9;

class MultiplayerSession
{
public:
    // Game stages given to SetGameState / SetGameStage by the router.
    static constexpr int kGameStarted = 4;
    static constexpr int kGameEnded = 5;

    // Phases: -1 none, 0 connecting (client only), 1 lobby, 2 briefing,
    // 3 game.
    static constexpr int kPhaseNone = -1;
    static constexpr int kPhaseConnecting = 0;
    static constexpr int kPhaseLobby = 1;
    static constexpr int kPhaseBriefing = 2;
    static constexpr int kPhaseGame = 3;

    // Seconds a user may stay in a pending state, wait for the password
    // check, or take to disconnect.
    static constexpr int64_t kStateTimeout = 30;
    static constexpr int64_t kPasswordTimeout = 90;
    static constexpr int64_t kDisconnectTimeout = 5;

    MultiplayerSession() = default;
    virtual ~MultiplayerSession() = default;

    MultiplayerSession(const MultiplayerSession&) = delete;
    MultiplayerSession& operator=(const MultiplayerSession&) = delete;

    // Sets the shutting-down flag and closes the current manager's links.
    virtual void Shutdown() = 0;
    // The game manager's stage (4 started, 5 ended); see SetGameStage.
    virtual void SetGameState(int state) = 0;
    // One step of the session, once per frame.
    virtual void Update() = 0;

    // Valid and able to talk: the client has started a connection, the
    // server's current manager is open.
    virtual bool IsActive() const { return HasLiveManager(); }
    virtual int GetUserState(int userId) const;
    virtual int64_t GetUserStateTime(int userId) const;
    // The manager of a phase 0..3, null when the session has none for it.
    virtual NetworkManager* GetPhaseManager(int phase) const;
    // Moves a user's connection to a new state (see the subclasses' rules);
    // arg may be null.
    virtual void SetUserState(int userId, int state, MessageArg* arg);
    // Closes a user: pending states go to 8, connected to 6, with the reason.
    virtual void DisconnectUser(int userId, int reason);
    // The game manager's stage; the result of the stage change.
    virtual bool SetGameStage(int stage);

    // Hands the links to the phase's manager and shows its screen; phase 2
    // reloads the mission, phase 3 sets the first game stage. Nothing when
    // invalid, shutting down, already in the phase, or outside 0..3.
    bool SetPhase(int phase);

    // A session is finished once it was valid and has shut down.
    bool IsFinished() const { return mValid && mShuttingDown; }
    // Whether the current manager may service its links now.
    bool HasLiveManager() const { return mValid && !mShuttingDown && mCurrentManager != nullptr; }
    // Valid, active and not shutting down: sends may go out.
    bool CanSend() const { return IsActive() && !(mValid && mShuttingDown); }

    bool mValid = false;
    bool mShuttingDown = false;
    NetworkManager* mCurrentManager = nullptr;
    int32_t mPhase = kPhaseNone;
    // Per platoon id, the last 16-bit sequence of a platoon state built or
    // applied here; emptied when the game phase begins.
    std::map<uint32_t, uint16_t> mUnitSequence;

protected:
    // SetPhase's phase-2 work: the player-ready posts (server), the set-up
    // start time, and the mission reload with its progress steps.
    virtual void EnterBriefingPhase();
    // The base Update: polls the current manager while active.
    void PollCurrentManager();
    // The log text of a time-out for a state, or null when the state has no
    // limit or the time has not run out (more than the limit must pass).
    static const char* TimeoutText(int state, int64_t elapsed);
    // One illegal change line, the previous state restored by the caller.
    static void LogIllegalChange(int previous, int wanted, int userId);
    // Whether the new state may follow the previous one. The host asks for
    // the password after the joining machine's information (2); the client
    // is asked while waiting for entry (4).
    static bool IsLegalChange(int previous, int wanted, int passwordAfter);
    static bool IsLegalServerChange(int previous, int wanted)
    {
        return IsLegalChange(previous, wanted, kUserPendingInfo);
    }
    static bool IsLegalClientChange(int previous, int wanted)
    {
        return IsLegalChange(previous, wanted, kUserPendingEntry);
    }
};
