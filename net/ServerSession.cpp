// The host's session: the user states of ids 0..3, the password check, the
// host's per-frame duties and the load wait. The manager and message calls
// are in ServerSessionLinks.cpp.
#include "net/ServerSession.h"

#include "app/GameApp.h"
#include "app/Options.h"
#include "core/Clock.h"
#include "core/LogStream.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Player.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "net/ConnectionMessages.h"
#include "net/InfoResponder.h"
#include "net/NetworkManager.h"
#include "net/SessionAnnouncer.h"
#include "net/VersionNumber.h"
#include "platform/winsock/MonotonicTime.h"
#include "world/WorldAccess.h"

namespace {

// Longest wait after repeated wrong passwords.
constexpr int64_t kMaxPasswordBackOff = 320;

bool IsUserId(int userId)
{
    return userId >= 0 && userId < ServerSession::kUserSlots;
}

bool IsClientId(int userId)
{
    // The host, id 0, is a user but not a client, so the methods that check credentials or
    // disconnect cannot act on it.
    return userId >= 1 && userId < ServerSession::kUserSlots;
}

// Ends neither the line nor the flush: the text brings its own newline or the caller writes on,
// and the caller flushes.
void LogUserLine(int userId, const char* text)
{
    MessageArg port;
    port.SetNetworkID(static_cast<int8_t>(userId));
    gLogStream << "[NETWORKING] ";
    WriteMessageArg(gLogStream, port);
    gLogStream << text;
}

bool IsNetworkedGame()
{
    // Callers also rely on this as their null check of WorldRules().
    return WorldRules() != nullptr && WorldRules()->mSessionMode == kSessionNetworked;
}

} // namespace

ServerSession::ServerSession(const String& hostText, uint8_t flag)
{
    mValid = BuildManagers(hostText, flag);
}

ServerSession::ServerSession(NoManagers)
{
    mValid = true;
}

ServerSession::~ServerSession()
{
    // A plain pointer to one of the managers, which are destroyed after this body; clearing it
    // first keeps code that runs during their destruction from using it.
    mCurrentManager = nullptr;
}

bool ServerSession::IsActive() const
{
    return mValid && mCurrentManager != nullptr && mCurrentManager->IsOpen();
}

int ServerSession::GetUserState(int userId) const
{
    return IsUserId(userId) ? mUserState[userId] : kUserIdle;
}

int64_t ServerSession::GetUserStateTime(int userId) const
{
    return IsUserId(userId) ? mUserStateTime[userId] : 0;
}

NetworkManager* ServerSession::GetPhaseManager(int phase) const
{
    return phase >= kPhaseLobby && phase <= kPhaseGame ? mManagers[phase].get() : nullptr;
}

bool ServerSession::StartServer()
{
    if (!mValid || mPhase != kPhaseNone || mCurrentManager != nullptr)
        return false;
    if (WorldRules() != nullptr && WorldRules()->mPasswordRequired && WorldRules()->mServerPassword.Length() == 0) {
        // Anyone would get in: refuse to host rather than run an open game
        // the host believes is closed.
        gLogStream << "[NETWORKING] A password is required but none is set: the game is not hosted\n";
        gLogStream.Flush();
        if (Arbiter* arbiter = WorldArbiter(); arbiter != nullptr && arbiter->GetRouter() != nullptr) {
            MessageArg machine;
            machine.SetNetworkID(kNetIdLocalMachine);
            MessageArg text(9);
            MessageArg none;
            arbiter->GetRouter()->Route(kRouteMachine, &machine, kMsgDisconnectNotice, &text, &none);
        }
        return false;
    }
    if (!StartLobby())
        return false;
    SetPhase(kPhaseLobby);
    StartAnnouncing();
    Arbiter* arbiter = WorldArbiter();
    // The lobby is open by now, so a missing arbiter skips the messages but does not fail the
    // start.
    if (arbiter == nullptr)
        return true;
    arbiter->SetLocalPlayerId(0);
    MessageArg host;
    host.SetNetworkID(0);
    MessageArg name;
    name.SetString(gGameApp->mOptions != nullptr ? gGameApp->mOptions->mPlayerName : String());
    arbiter->SendToEverybody(kMsgAddPlayer, &host, &name);
    if (WorldRules() != nullptr) {
        MessageArg status(WorldRules()->mMission.GetMissionStatus());
        arbiter->SendToEverybody(kMsgMissionStatus, &host, &status);
    }
    return true;
}

void ServerSession::Shutdown()
{
    if (mAnnouncer != nullptr)
        mAnnouncer->Stop();
    mAnnouncer.reset();
    mResponder.reset();
    // Set before the manager closes: the router and Update test this flag, so whatever the closing
    // sets off finds the session already ending.
    mShuttingDown = true;
    if (mCurrentManager != nullptr)
        mCurrentManager->Shutdown();
}

// Stores the new state and its time first and then runs the action for entering it. The order
// matters because actions call back into this method: idle to pending version sends the version
// record and at once goes on to pending info, so the caller finds pending info on return. An id or
// state out of range is ignored.
void ServerSession::SetUserState(int userId, int state, MessageArg* arg)
{
    if (!IsUserId(userId) || state < 0 || state >= kUserStateCount)
        return;
    const int previous = mUserState[userId];
    // Repeating a state must not renew its time, or the timeout would be put off, nor run its
    // action twice.
    if (state == previous)
        return;
    mUserState[userId] = state;
    mUserStateTime[userId] = MonotonicSeconds();
    // The host has no handshake, so user 0 may become connected from any state.
    const bool legal = IsLegalServerChange(previous, state) || (state == kUserConnected && userId == 0);
    if (!legal) {
        LogIllegalChange(previous, state, userId);
        // Put back because DisconnectUser chooses by the current state: a pending user is aborted,
        // a connected one disconnected, an idle one left alone.
        mUserState[userId] = previous;
        DisconnectUser(userId, kReasonIllegal);
        return;
    }
    switch (static_cast<UserState>(state)) {
    case kUserIdle:
    case kUserPendingInfo:
        break;
    case kUserPendingVersion:
        SendVersionRecord(userId);
        SetUserState(userId, kUserPendingInfo, nullptr);
        break;
    case kUserPendingPassword:
        SendPasswordRequest(userId);
        break;
    case kUserPendingEntry:
        SendAdmission(userId);
        break;
    case kUserConnected:
        if (userId != 0 && mPhase != kPhaseLobby) {
            // The game has moved on from the lobby: nobody joins now.
            mUserState[userId] = kUserPendingEntry;
            // Back at pending entry, DisconnectUser takes the aborting path. The user was never
            // announced as joined, and from aborting its loss is not announced either.
            DisconnectUser(userId, kReasonOutsideLobby);
            break;
        }
        NotifyUserConnected(userId, arg != nullptr && arg->GetType() == kArgString ? arg : nullptr);
        break;
    case kUserDisconnecting:
    case kUserAborting:
        if (userId >= 1)
            CloseUserLink(userId);
        SendDisconnectNotice(userId, arg != nullptr ? arg->GetInt() : kReasonIllegal);
        break;
    case kUserDropped:
        // Only users that had been connected are reported lost; one that fails during the
        // handshake goes without a message.
        if (previous == kUserConnected || previous == kUserDisconnecting)
            NotifyUserLost(userId);
        if (mLoadWait.mWaiting)
            mLoadWait.mLoading.erase(static_cast<int8_t>(userId));
        // Dropped is only passed through: the slot is idle again for the next client by the time
        // the call returns.
        SetUserState(userId, kUserIdle, nullptr);
        break;
    }
}

void ServerSession::DisconnectUser(int userId, int reason)
{
    if (!IsClientId(userId))
        return;
    MessageArg why(reason);
    const int state = mUserState[userId];
    // The comparison needs the pending states to stay numbered in a row from version to entry.
    // Idle users and those already leaving match neither branch, so a second call keeps the first
    // reason.
    if (state >= kUserPendingVersion && state <= kUserPendingEntry)
        SetUserState(userId, kUserAborting, &why);
    else if (state == kUserConnected)
        SetUserState(userId, kUserDisconnecting, &why);
}

bool ServerSession::CheckClientInfo(int userId, int kind, const VersionNumber& version)
{
    if (!IsClientId(userId))
        return false;
    if (mUserState[userId] != kUserPendingInfo) {
        // Only the answer to the version record may admit anybody.
        LogIllegalChange(mUserState[userId], kUserPendingEntry, userId);
        DisconnectUser(userId, kReasonIllegal);
        return false;
    }
    const VersionNumber lowest = WorldRules() != nullptr ? WorldRules()->mNetworkVersion : VersionNumber();
    // An equal or newer version passes; only a lower one, or another kind of client, is refused.
    if (kind != kClientKindGame || CompareGameVersions(version, lowest) < 0) {
        DisconnectUser(userId, kReasonBadClient);
        return false;
    }
    const bool password = WorldRules() != nullptr && WorldRules()->mPasswordRequired;
    // True means only that the client is acceptable: if a password is required it is now asked for
    // that, otherwise it is admitted at once.
    SetUserState(userId, password ? kUserPendingPassword : kUserPendingEntry, nullptr);
    return true;
}

bool ServerSession::SamePassword(const String& a, const String& b)
{
    const int length = a.Length();
    const int other = b.Length();
    const char* left = a;
    const char* right = b;
    // Every byte of the given text is looked at whatever matches, so the
    // time taken does not tell how much of it was right.
    unsigned difference = static_cast<unsigned>(length ^ other);
    for (int i = 0; i < length; ++i) {
        const char mine = left[i];
        // The password is repeated to cover the given text. Given abab against ab, the bytes all
        // agree, but the lengths 4 and 2 have already set the difference to 6, so the result is
        // false. An empty password supplies zero bytes, which also avoids dividing by zero.
        const char theirs = other > 0 ? right[i % other] : '\0';
        difference |= static_cast<unsigned>(static_cast<unsigned char>(mine ^ theirs));
    }
    return difference == 0;
}

bool ServerSession::CheckPassword(int userId, const String& given)
{
    if (!IsClientId(userId))
        return false;
    if (mUserState[userId] != kUserPendingPassword) {
        // A password outside its state would skip the version check.
        LogIllegalChange(mUserState[userId], kUserPendingEntry, userId);
        DisconnectUser(userId, kReasonIllegal);
        return false;
    }
    // The wait belongs to the address, not the user id, so connecting again in another slot does
    // not end it.
    const String address = UserAddress(userId);
    const int64_t now = MonotonicSeconds();
    // An address whose last wait ran out long ago starts afresh, so the table
    // holds only recent mistakes however many addresses tried.
    std::erase_if(mBackOff, [now](const auto& entry) { return now >= entry.second.mUntil + kMaxPasswordBackOff; });
    // The reference is taken after the sweep above, which could have erased the entry it points
    // to. An address not seen before gets a new entry here.
    BackOff& wait = mBackOff[address];
    const bool early = now < wait.mUntil;
    const String& password = WorldRules() != nullptr ? WorldRules()->mServerPassword : String();
    // An attempt made too early is not compared, so even the right password fails until the wait
    // is over. The erase leaves wait dangling, so it is not used after that.
    if (!early && SamePassword(given, password)) {
        mBackOff.erase(address);
        SetUserState(userId, kUserPendingEntry, nullptr);
        return true;
    }
    if (!early) {
        // Doubles the next wait up to the cap: with mNext at 200 this mistake costs 200 seconds
        // and the next 320, not 400. Early attempts do not lengthen the wait.
        wait.mUntil = now + wait.mNext;
        wait.mNext = std::min<int64_t>(wait.mNext * 2, kMaxPasswordBackOff);
    }
    LogUserLine(userId, early ? " sent a password too soon after a wrong one\n" : " sent a wrong password\n");
    gLogStream.Flush();
    DisconnectUser(userId, kReasonWrongPassword);
    return false;
}

void ServerSession::BeginLoadWait()
{
    mLoadWait.mLoading = WorldRules() != nullptr ? WorldRules()->mPlayerIds : PlayerIdSet{};
    mLoadWait.mLoading.erase(0);
    mLoadWait.mLimit = kLoadWaitLimit;
    // A call during a wait refreshes the list of players but keeps the start, so it does not put
    // off the limit.
    if (!mLoadWait.mWaiting) {
        mLoadWait.mWaiting = true;
        mLoadWait.mStart = MonotonicSeconds();
    }
}

void ServerSession::PlayerLoaded(int8_t playerId)
{
    if (mLoadWait.mWaiting) {
        mLoadWait.mLoading.erase(playerId);
        return;
    }
    Arbiter* arbiter = WorldArbiter();
    if (arbiter == nullptr || arbiter->GetRouter() == nullptr)
        return;
    // A latecomer: the game has started without it.
    MessageArg machine;
    machine.SetNetworkID(playerId);
    MessageArg none1;
    MessageArg none2;
    arbiter->GetRouter()->Route(kRouteMachine, &machine, kMsgGameStart, &none1, &none2);
}

void ServerSession::Update()
{
    // Polled even during shutdown, so that closing can proceed, and before the test below, because
    // polling may change what IsActive reports.
    PollCurrentManager();
    if (!IsActive() || (mValid && mShuttingDown))
        return;
    if (mAnnouncer != nullptr)
        mAnnouncer->Poll();
    if (mResponder != nullptr)
        mResponder->Poll();
    if (mPhase == kPhaseGame && GameStage() == 1)
        SetGameStage(2);
    StartGameWhenLoaded();
    CheckSetupDeadline();
    CheckBattleTimeLimit();
    CheckUserTimeouts();
}

void ServerSession::StartGameWhenLoaded()
{
    if (mPhase != kPhaseGame || GameStage() != 3 || !mLoadWait.mWaiting)
        return;
    if (!mLoadWait.mLoading.empty() && MonotonicSeconds() - mLoadWait.mStart <= mLoadWait.mLimit)
        return;
    // From here PlayerLoaded treats a player as a latecomer, and the start is not sent twice.
    mLoadWait.mWaiting = false;
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->SendToEverybody(kMsgGameStart, nullptr, nullptr);
    if (HasLiveManager())
        mCurrentManager->CheckLinks();
}

void ServerSession::CheckSetupDeadline()
{
    if (mPhase != kPhaseBriefing || !IsNetworkedGame())
        return;
    Arbiter* arbiter = WorldArbiter();
    const RulesEngine& rules = *WorldRules();
    // Past the deadline the battle starts whoever is ready; forces with platoons still to place
    // are locked first.
    if (rules.mForceSetupOn && rules.mSetupTimeLimitOn &&
        MonotonicSeconds() >= rules.mSetupStartTime + rules.mSetupTimeLimit) {
        for (int force = 1; force < RulesEngine::kForceSlots; ++force) {
            const Force* slot = rules.GetForce(force);
            if (slot == nullptr || slot->ArePlatoonsPlaced() || arbiter == nullptr)
                continue;
            MessageArg lock(1);
            MessageArg none;
            arbiter->SendToForce(force, kMsgSetupLock, &lock, &none);
        }
        SetPhase(kPhaseGame);
        return;
    }
    for (const int8_t id : rules.mPlayerIds) {
        const Player* player = rules.GetPlayer(id);
        int held = -1;
        for (int force = 1; force < RulesEngine::kForceSlots; ++force)
            if (rules.mForcePlayer[force] == id)
                held = force;
        const Force* slot = held > 0 ? rules.GetForce(held) : nullptr;
        if (player == nullptr || !player->mReady || slot == nullptr || !slot->ArePlatoonsPlaced())
            return;
    }
    SetPhase(kPhaseGame);
}

void ServerSession::CheckBattleTimeLimit()
{
    if (mPhase != kPhaseGame || GameStage() != 4 || !IsNetworkedGame() || !WorldRules()->mTimeLimitOn)
        return;
    const Clock* clock = gGameApp != nullptr ? gGameApp->mClock : nullptr;
    Arbiter* arbiter = WorldArbiter();
    // The comparison is strict: a limit of 600 is reached only once the game time is above 600.
    if (clock == nullptr || arbiter == nullptr || !(static_cast<float>(WorldRules()->mTimeLimit) < clock->mGameTime))
        return;
    // The script hears of the limit once per battle; the defeats repeat
    // only for forces whose result is still open.
    if (!mTimeLimitEventSent) {
        mTimeLimitEventSent = true;
        arbiter->QueueEvent11();
    }
    for (int force = 1; force <= WorldRules()->mForceCount && force < RulesEngine::kForceSlots; ++force) {
        const Force* slot = WorldRules()->GetForce(force);
        if (slot != nullptr && slot->mResult == 0)
            arbiter->DeclareDefeat(force);
    }
}

void ServerSession::CheckUserTimeouts()
{
    const int64_t now = MonotonicSeconds();
    for (int id = 1; id < kUserSlots; ++id) {
        const int state = mUserState[id];
        const char* timeout = TimeoutText(state, now - mUserStateTime[id]);
        if (timeout == nullptr)
            continue;
        if (state == kUserPendingPassword) {
            LogUserLine(id, " timed out waiting for password validation\n");
        } else if (state == kUserDisconnecting || state == kUserAborting) {
            LogUserLine(id, " timed out during disconnection\n");
            gLogStream.Flush();
            // Dropping the link may itself bring the user through dropped to idle, hence the state
            // comparison below.
            DropUser(id);
            // A link already gone reports no loss: the user is dropped here,
            // so the line is written once.
            if (mUserState[id] == state)
                SetUserState(id, kUserDropped, nullptr);
            continue;
        } else {
            LogUserLine(id, " timed out in connection state ");
            gLogStream << state << "\n";
        }
        gLogStream.Flush();
        // For a pending user this enters aborting with a new time, so a link that does not close
        // is caught by the branch above on a later pass.
        DisconnectUser(id, kReasonIllegal);
    }
}
