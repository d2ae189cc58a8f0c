/*
 * Drives the host through a battle by stage number. SetGameStage stores the stage, applies that
 * stage's message registration and then runs its action; loading moves on to the loaded stage by
 * itself, inside the same call. Dispatch stopped while waiting stays stopped through the load and
 * resumes once it has succeeded. The stored stage also decides whether a departing player's force
 * is destroyed, and both hand-over hooks reset it to none.
 */
#include "net/ServerGameManager.h"

#include "app/AppAccess.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "net/GameStageTable.h"
#include "net/MultiplayerSession.h"
#include "net/ObjectMessages.h"
#include "net/ServerSession.h"
#include "world/WorldAccess.h"

#include <algorithm>
#include <new>

ServerGameManager::ServerGameManager(const NetworkHostBase& host) : ServerPhaseManager(host) {}

bool ServerGameManager::SetGameStage(int stage)
{
    mStage = stage;
    ApplyStageRegistration(*this, ServerStageRegistration(stage));
    switch (stage) {
    case kStageNone:
        SetStopped(false);
        return true;
    case kStageWaiting:
        // Nothing received is acted on before the host's own load has run.
        SetStopped(true);
        return true;
    case kStageLoading:
        return BroadcastMissionLoad();
    case kStageLoaded:
        SetStopped(false);
        // The cast also yields null when there is no session; the stage is still reached, only
        // without a load wait.
        if (auto* session = dynamic_cast<ServerSession*>(AppSession()))
            session->BeginLoadWait();
        return true;
    case kStageBattle:
        PurgeUnheldForces();
        return true;
    case kStageEnded:
        if (gGameApp != nullptr)
            gGameApp->EndMultiplayerGame();
        return true;
    default:
        return true;
    }
}

void ServerGameManager::OnUserConnected(int userId, const String* name)
{
    AnnounceThenRefuse(userId, name);
}

void ServerGameManager::OnUserCarriedOver(int userId)
{
    SendPhase(userId, MultiplayerSession::kPhaseGame);
}

void ServerGameManager::OnUserLost(int userId)
{
    // Looked up before the base handler runs, so the result does not depend on what that does to
    // the slots. The search starts at 1, which leaves 0 free to mean that the user holds no force.
    int force = 0;
    if (WorldRules() != nullptr)
        for (int i = 1; i < RulesEngine::kForceSlots && force == 0; ++i)
            if (WorldRules()->mForcePlayer[i] == userId)
                force = i;
    ServerPhaseManager::OnUserLost(userId);
    if (mStage == kStageBattle && force != 0 && WorldRules()->GetForce(force) != nullptr &&
        WorldArbiter() != nullptr) {
        WorldArbiter()->DestroyForceVehicles(force, false);
        // Leaving is a defeat, also when an ally goes on to win: a force
        // keeps its first result, so the team's later victory passes it by.
        WorldArbiter()->DeclareDefeat(force);
    }
}

void ServerGameManager::OnTakingOver()
{
    SetGameStage(kStageNone);
}

void ServerGameManager::OnBeforeHandOver()
{
    SetGameStage(kStageNone);
}

bool ServerGameManager::BroadcastMissionLoad()
{
    MultiplayerSession* session = AppSession();
    if (WorldRules() == nullptr)
        return false;
    static constexpr int kLoadSteps[] = {kMsgLoadStart, kMsgLoadObjects, kMsgLoadTerrain};
    // Each step relies on the host's own load having run when Post returns, since mLoadFailed is
    // read right after it. If the second step fails, the third is never posted.
    for (int number : kLoadSteps) {
        MessageArg file;
        file.SetString(WorldRules()->mMission.mMissionFile);
        MessageArg none;
        Post(kRouteEverybody, nullptr, number, &file, &none);
        if (WorldRules()->mLoadFailed) {
            if (session != nullptr)
                session->Shutdown();
            return false;
        }
    }
    // The same set-up messages as a single-player start, so that every
    // vehicle has its weapons and controller; the links move their queued
    // traffic between them, without dispatching, so no client times out.
    if (WorldArbiter() != nullptr)
        WorldArbiter()->SendPostLoadMessages([session]() {
            // Tested on every callback, because the session's manager may not be live at that
            // moment.
            if (session != nullptr && session->HasLiveManager())
                session->mCurrentManager->CheckLinks();
        });

    SendToSetAndDelete(new (std::nothrow) LoadCheckRequest(), WorldRules()->mPlayerIds);
    // Re-enters SetGameStage, so the outer call for the loading stage returns this result with
    // mStage already at loaded.
    return SetGameStage(kStageLoaded);
}

void ServerGameManager::PurgeUnheldForces()
{
    if (WorldRules() == nullptr || WorldArbiter() == nullptr)
        return;
    // Keeps the index inside the slot arrays: with slots 0..4, a force count of 6 is cut to 4.
    const int count = std::min(WorldRules()->mForceCount, RulesEngine::kForceSlots - 1);
    for (int force = 1; force <= count; ++force) {
        const Force* owner = WorldRules()->GetForce(force);
        if (owner != nullptr && WorldRules()->mForcePlayer[force] == kNetIdIllegal && !owner->mComputer)
            WorldArbiter()->DestroyForceVehicles(force, false);
    }
}
