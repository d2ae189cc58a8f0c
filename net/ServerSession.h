// The session of the host: three phase managers (lobby, briefing, game),
// the announcer and the information responder, a connection state per user
// id 0..3, the wait for every player to load, the set-up deadline and the
// battle time limit.
#pragma once

#include "core/String.h"
#include "game/PlayerIdSet.h"
#include "net/MultiplayerSession.h"

#include <cstdint>
#include <map>
#include <memory>

class InfoResponder;
class NetworkMessage;
class SessionAnnouncer;

class ServerSession : public MultiplayerSession
{
public:
    static constexpr int kUserSlots = 4;
    // Seconds the host waits for every player to load.
    static constexpr int64_t kLoadWaitLimit = 180;
    // Seconds after a wrong password before that address may try again;
    // doubles with each further wrong one.
    static constexpr int64_t kPasswordBackOff = 5;

    ServerSession(const String& hostText, uint8_t flag);
    ~ServerSession() override;

    // Opens the lobby at the JoinPort option, enters phase 1, announces the
    // game and posts the host's 107 and 111. False unless valid, without a
    // phase and without a manager, when the lobby cannot start, or when a
    // password is required but empty (the pop-up's text 9 says so).
    bool StartServer();

    void Shutdown() override;
    void SetGameState(int state) override { SetGameStage(state); }
    void Update() override;
    bool IsActive() const override;
    int GetUserState(int userId) const override;
    int64_t GetUserStateTime(int userId) const override;
    NetworkManager* GetPhaseManager(int phase) const override;
    void SetUserState(int userId, int state, MessageArg* arg) override;
    void DisconnectUser(int userId, int reason) override;
    bool SetGameStage(int stage) override;

    // The game manager's stage 3: waits for every player but the host.
    void BeginLoadWait();
    // A player reported its load: leaves the wait, or (after the wait)
    // gets its own 124.
    void PlayerLoaded(int8_t playerId);

    // The 3002 handler's check: only in state 3, not while the sender's
    // address is backed off, compared in constant time. A wrong password
    // (or a try too soon) backs the address off and disconnects with
    // reason 4; a right one admits the user (state 4). The text is never
    // logged.
    bool CheckPassword(int userId, const String& given);
    // The 3001 handler's check of the joining machine's kind and version.
    // False disconnects with reason 2.
    bool CheckClientInfo(int userId, int kind, const class VersionNumber& version);
    // The information responder's reply (1012) with the query's time stamp.
    std::unique_ptr<NetworkMessage> MakeInfoReply(uint32_t timeStamp) const;

    struct LoadWait
    {
        bool mWaiting = false;
        PlayerIdSet mLoading;
        int64_t mLimit = kLoadWaitLimit;
        int64_t mStart = 0;
    };

    int32_t mUserState[kUserSlots] = {};
    int64_t mUserStateTime[kUserSlots] = {};
    LoadWait mLoadWait;
    // The battle time limit's script event goes out once per battle.
    bool mTimeLimitEventSent = false;

protected:
    struct NoManagers
    {
    };
    explicit ServerSession(NoManagers);

    // Equal in time whatever the texts hold (the length still shows).
    static bool SamePassword(const String& a, const String& b);
    // The user's address text for the back-off ("" when unknown).
    virtual String UserAddress(int userId) const;

    // The links to the phase managers and messages (ServerSessionLinks.cpp);
    // tests override them to record instead.
    virtual bool BuildManagers(const String& hostText, uint8_t flag);
    // Starts the lobby manager on the JoinPort option.
    virtual bool StartLobby();
    // Lets the lobby take connections, then makes the announcer and the
    // information responder.
    virtual void StartAnnouncing();
    virtual void SendToUser(int userId, NetworkMessage* message);
    virtual void SendVersionRecord(int userId);
    virtual void SendPasswordRequest(int userId);
    virtual void SendAdmission(int userId);
    virtual void SendDisconnectNotice(int userId, int reason);
    virtual void CloseUserLink(int userId);
    virtual void DropUser(int userId);
    virtual void NotifyUserConnected(int userId, const MessageArg* name);
    virtual void NotifyUserLost(int userId);
    // The game manager's stage, -1 without one.
    virtual int GameStage() const;

    // Update's host duties, one per step.
    void StartGameWhenLoaded();
    void CheckSetupDeadline();
    void CheckBattleTimeLimit();
    void CheckUserTimeouts();

    std::unique_ptr<NetworkManager> mManagers[4];
    std::unique_ptr<SessionAnnouncer> mAnnouncer;
    std::unique_ptr<InfoResponder> mResponder;
    // Per address: when it may try a password again, and the next wait.
    struct BackOff
    {
        int64_t mUntil = 0;
        int64_t mNext = kPasswordBackOff;
    };
    std::map<String, BackOff> mBackOff;
    // What the host's addresses are made from.
    String mHostText;
    uint8_t mHostFlag = 0;
};
