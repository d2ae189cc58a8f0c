// The session's common part: phases and their hand-over, the state-change
// rules and the time-out texts.
#include "net/MultiplayerSession.h"

#include "app/Display.h"
#include "app/GameApp.h"
#include "core/LogStream.h"
#include "game/Arbiter.h"
#include "game/GameEvents.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "game/ScenarioFileName.h"
#include "net/NetworkManager.h"
#include "platform/winsock/MonotonicTime.h"
#include "world/WorldAccess.h"

namespace {

// False without rules. It decides who resets the ready marks for the briefing and which game stage
// SetPhase starts.
bool IsSinglePlayerOrServer()
{
    return WorldRules() != nullptr &&
           (WorldRules()->mSessionMode == kSessionSinglePlayer || WorldRules()->mIsServer);
}

} // namespace

// This and the next few methods are the defaults for a session without network users: everyone is
// idle, no time passes, and changes and disconnections do nothing.
int MultiplayerSession::GetUserState(int) const
{
    return kUserIdle;
}

int64_t MultiplayerSession::GetUserStateTime(int) const
{
    return 0;
}

// With no manager for a phase, SetPhase can still change phase and PollCurrentManager has nothing
// to poll.
NetworkManager* MultiplayerSession::GetPhaseManager(int) const
{
    return nullptr;
}

void MultiplayerSession::SetUserState(int, int, MessageArg*) {}

void MultiplayerSession::DisconnectUser(int, int) {}

bool MultiplayerSession::SetGameStage(int stage)
{
    SetGameState(stage);
    return true;
}

bool MultiplayerSession::SetPhase(int phase)
{
    // Entering the current phase again is refused too, so its entry work is not repeated.
    if (!mValid || mShuttingDown || phase == mPhase || phase < kPhaseConnecting || phase > kPhaseGame)
        return false;
    NetworkManager* next = GetPhaseManager(phase);
    if (phase == kPhaseGame)
        mUnitSequence.clear();
    if (mCurrentManager != nullptr) {
        NetworkManager* previous = mCurrentManager;
        // During the hand-over the session shows no manager and no phase, so code called from it
        // cannot reach the manager being replaced.
        mCurrentManager = nullptr;
        mPhase = kPhaseNone;
        // What HandOver returns becomes current, which need not be the manager passed in.
        mCurrentManager = previous->HandOver(next);
    } else {
        mCurrentManager = next;
    }
    // Set before the event and the entry work, so both see the new phase.
    mPhase = phase;
    TheGameEvents().PhaseEntered(phase);
    // The caller gets SetGameStage's result here. Single player and the server start at stage 1, a
    // client at stage 2.
    if (phase == kPhaseGame)
        return SetGameStage(IsSinglePlayerOrServer() ? 1 : 2);
    if (phase == kPhaseBriefing)
        EnterBriefingPhase();
    return true;
}

// Marks every player as not ready on the deciding machine, then reloads the mission on each
// machine that has an application object, reporting progress through the game events.
void MultiplayerSession::EnterBriefingPhase()
{
    if (IsSinglePlayerOrServer() && WorldArbiter() != nullptr) {
        // A copy: a ready message may change the player set.
        const PlayerIdSet players = WorldRules()->mPlayerIds;
        for (const int8_t player : players) {
            MessageArg who;
            who.SetNetworkID(player);
            // The zero marks the player named in the first argument as not ready.
            MessageArg notReady(0);
            WorldArbiter()->SendToEverybody(kMsgPlayerReady, &who, &notReady);
        }
        if (HasLiveManager())
            mCurrentManager->CheckLinks();
    }
    // Taken before the mission loads, so time measured from it includes the loading.
    if (WorldRules() != nullptr)
        WorldRules()->mSetupStartTime = MonotonicSeconds();
    GameEvents& events = TheGameEvents();
    events.BriefingLoadStarted();
    if (gGameApp != nullptr) {
        // Only the three counted steps are presented while the mission
        // loads; presenting comes back on however the load ends.
        struct StoppedPresenting
        {
            // Remembered so that the destructor can tell whether the same display is still in use.
            Display* display = gGameApp->mDisplay;
            StoppedPresenting()
            {
                if (display != nullptr)
                    display->SetPresenting(false);
            }
            ~StoppedPresenting()
            {
                // Unloading or loading may have replaced the display or the application, so
                // presenting is turned on only for the display it was turned off for.
                if (display != nullptr && gGameApp != nullptr && gGameApp->mDisplay == display)
                    display->SetPresenting(true);
            }
        } stopped;
        // The steps fall before the unload, between unload and load, and after the load. The third
        // is reported even when missing rules skip the load.
        events.BriefingLoadStep();
        gGameApp->UnloadMission();
        events.BriefingLoadStep();
        if (WorldRules() != nullptr)
            gGameApp->LoadMission(ScenarioFilePath(WorldRules()->mMission.mMissionFile));
        events.BriefingLoadStep();
    }
    // Also sent without an application object, so a listener that saw the start sees the end.
    events.BriefingLoadEnded();
}

void MultiplayerSession::PollCurrentManager()
{
    if (!IsActive() || (mValid && mShuttingDown) || mCurrentManager == nullptr)
        return;
    mCurrentManager->Poll();
}

// Names the limit a user has overrun in the given state, or gives null while there is time left.
// The elapsed time must be in the unit of the limits, and a time exactly equal to a limit is not
// yet over it.
const char* MultiplayerSession::TimeoutText(int state, int64_t elapsed)
{
    switch (state) {
    case kUserPendingPassword:
        return elapsed > kPasswordTimeout ? "password" : nullptr;
    case kUserDisconnecting:
    case kUserAborting:
        return elapsed > kDisconnectTimeout ? "disconnection" : nullptr;
    case kUserPendingVersion:
    case kUserPendingInfo:
    case kUserPendingEntry:
    case kUserDropped:
        return elapsed > kStateTimeout ? "state" : nullptr;
    // The remaining states, such as idle and connected, have no limit here.
    default:
        return nullptr;
    }
}

void MultiplayerSession::LogIllegalChange(int previous, int wanted, int userId)
{
    // Indexed by the wanted state, so the order must follow the numbering of the user states; a
    // new state needs its text at the matching place.
    static constexpr const char* kTargets[] = {
        " to kUserIdle on port ",        " to kUserPendingVersion on port ", " to kUserPendingInfo on port ",
        " to kUserPendingPassword on port ", " to kUserPendingEntry on port ", " to kUserConnected on port ",
        " to kUserDisconnecting on port ", " to kUserDropped on port ",      " to kUserAborting on port "};
    MessageArg port;
    port.SetNetworkID(static_cast<int8_t>(userId));
    // A state outside the table gets a general text instead of an index past its ends.
    gLogStream << "[NETWORKING] Illegal connection state change from " << previous
               << (wanted >= 0 && wanted < kUserStateCount ? kTargets[wanted] : " to an unknown state on port ");
    WriteMessageArg(gLogStream, port);
    gLogStream << "\n";
    gLogStream.Flush();
}

// Joining goes from idle through version, information and entry to connected, with an optional
// password step before entry. The caller names in passwordAfter the one state that step may
// follow.
bool MultiplayerSession::IsLegalChange(int previous, int wanted, int passwordAfter)
{
    switch (wanted) {
    case kUserPendingVersion:
        return previous == kUserIdle;
    case kUserPendingInfo:
        return previous == kUserPendingVersion;
    case kUserPendingPassword:
        return previous == passwordAfter;
    case kUserPendingEntry:
        // Entry may follow the information directly when no password is asked for, or the password
        // step.
        return previous == kUserPendingInfo || previous == kUserPendingPassword;
    case kUserConnected:
        return previous == kUserPendingEntry;
    // The other known states can be reached from anywhere: connected to disconnecting is legal,
    // while idle straight to connected is refused above. Unknown numbers are illegal.
    default:
        return wanted >= 0 && wanted < kUserStateCount;
    }
}
