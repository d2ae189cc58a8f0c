// The joining machine's session: its one user state (the server's link) and
// the client time-outs. The manager and message calls are in
// ClientSessionLinks.cpp.
#include "net/ClientSession.h"

#include "app/GameApp.h"
#include "core/LogStream.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "net/NetworkAddress.h"
#include "net/NetworkManager.h"
#include "platform/winsock/MonotonicTime.h"
#include "world/WorldAccess.h"

// The virtual call in this constructor runs ClientSession's own BuildManagers, since an override
// in a derived class is not reachable during base construction. Tests therefore need the
// NoManagers constructor.
ClientSession::ClientSession(const String& hostText, uint8_t flag)
{
    mValid = BuildManagers(hostText, flag);
}

ClientSession::ClientSession(NoManagers)
{
    mValid = true;
}

ClientSession::~ClientSession()
{
    // The managers belong to mManagers, which is destroyed after this body but before the base
    // class. Clearing the borrowed pointer keeps the base destructor from seeing a freed manager.
    mCurrentManager = nullptr;
}

bool ClientSession::Connect(const NetworkAddress& server)
{
    if (!mValid || mPhase != kPhaseNone || mUserState != kUserIdle || mCurrentManager != nullptr)
        return false;
    if (!server.IsValid())
        return false;
    const bool connected = ConnectManager(server);
    if (connected) {
        // From here on IsActive is true and Update applies the time-outs. A failed attempt leaves
        // both the flag and the phase alone.
        mConnectStarted = true;
        SetPhase(kPhaseConnecting);
    }
    return connected;
}

void ClientSession::Shutdown()
{
    // Update keeps polling the manager after this, but no longer times out the user state.
    mShuttingDown = true;
    if (mCurrentManager != nullptr)
        mCurrentManager->Shutdown();
}

int ClientSession::GetUserState(int) const
{
    return mUserState;
}

int64_t ClientSession::GetUserStateTime(int) const
{
    return mUserStateTime;
}

NetworkManager* ClientSession::GetPhaseManager(int phase) const
{
    return phase >= 0 && phase < 4 ? mManagers[phase].get() : nullptr;
}

void ClientSession::Update()
{
    // The poll comes first because it may change the state. The state and its start time are then
    // read together, so a fresh state is not measured against an old clock.
    PollCurrentManager();
    if (!IsActive() || (mValid && mShuttingDown))
        return;
    const int state = mUserState;
    const char* timeout = TimeoutText(state, MonotonicSeconds() - mUserStateTime);
    if (timeout == nullptr)
        return;
    if (state == kUserPendingPassword) {
        gLogStream << "[NETWORKING] Timed out waiting for password validation\n";
    } else if (state == kUserDisconnecting || state == kUserAborting) {
        gLogStream << "[NETWORKING] Timed out during disconnection\n";
        gLogStream.Flush();
        // The link did not close by itself: close it, so the line is not
        // repeated every frame and the loss is reported once.
        CloseLink();
        // Closing the link may already have moved the state on, so the drop is made only if
        // nothing changed. The null argument keeps the reason stored when the disconnection began.
        if (mUserState == state)
            SetUserState(kNetIdServer, kUserDropped, nullptr);
        return;
    } else {
        gLogStream << "[NETWORKING] Timed out in connection state " << state << "\n";
    }
    gLogStream.Flush();
    DisconnectUser(kNetIdServer, 0);
}

void ClientSession::SetUserState(int, int state, MessageArg* arg)
{
    const int previous = mUserState;
    // The new state is in place while its legality is tested. A refused change puts the previous
    // state back, so that DisconnectUser chooses between aborting and disconnecting by the real
    // state, but the state's time has still restarted.
    mUserState = state;
    mUserStateTime = MonotonicSeconds();
    if (!IsLegalClientChange(previous, state)) {
        LogIllegalChange(previous, state, kNetIdServer);
        mUserState = previous;
        DisconnectUser(kNetIdServer, 0);
        return;
    }
    switch (static_cast<UserState>(state)) {
    case kUserIdle:
        mConnectStarted = false;
        mDisconnectReason = 1;
        break;
    case kUserPendingVersion:
    case kUserPendingEntry:
        break;
    case kUserPendingInfo:
        // The info must be sent before the state moves on. The nested call makes pending info a
        // passing state that is left within the same call.
        SendClientInfo();
        SetUserState(kNetIdServer, kUserPendingEntry, nullptr);
        break;
    case kUserPendingPassword:
        if (WorldArbiter() != nullptr && WorldArbiter()->GetRouter() != nullptr) {
            // The shell asks for the password; the answer comes back as 94.
            MessageArg machine;
            machine.SetNetworkID(kNetIdLocalMachine);
            MessageArg none1;
            MessageArg none2;
            WorldArbiter()->GetRouter()->Route(kRouteMachine, &machine, kMsgPasswordRequest, &none1, &none2);
        }
        break;
    case kUserConnected:
        // For this state the argument carries the network ID that the server gave to the local
        // player.
        if (WorldArbiter() != nullptr && arg != nullptr)
            WorldArbiter()->SetLocalPlayerId(arg->GetNetworkID());
        SendPlayerName();
        break;
    case kUserDisconnecting:
    case kUserAborting:
        // The reason is kept here because the later drop may arrive without an argument of its
        // own.
        mDisconnectReason = arg != nullptr ? arg->GetInt() : 0;
        CloseLink();
        break;
    case kUserDropped:
        if (arg != nullptr && arg->GetType() != kArgNone)
            mDisconnectReason = arg->GetInt();
        // The report must come before the return to idle, which resets the reason to 1. Aborting
        // counts as pending because DisconnectUser picks it only for a link that has not reached
        // connected.
        ReportLost(previous < kUserConnected || previous == kUserAborting, mDisconnectReason);
        SetUserState(kNetIdServer, kUserIdle, nullptr);
        break;
    }
}

void ClientSession::DisconnectUser(int, int reason)
{
    // This argument lives on the stack, so SetUserState has to read it during the call and must
    // not keep the pointer.
    MessageArg why(reason);
    if (mUserState >= kUserPendingVersion && mUserState <= kUserPendingEntry)
        SetUserState(kNetIdServer, kUserAborting, &why);
    else if (mUserState == kUserConnected)
        SetUserState(kNetIdServer, kUserDisconnecting, &why);
}
