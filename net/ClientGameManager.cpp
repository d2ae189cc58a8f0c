/*
 * Lets the battle's stage decide which messages are registered, with both hand-over hooks
 * resetting it through SetGameStage.
 */
#include "net/ClientGameManager.h"

#include "app/GameApp.h"
#include "net/GameStageTable.h"

ClientGameManager::ClientGameManager(const NetworkHostBase& host) : ClientPhaseManager(host) {}

bool ClientGameManager::SetGameStage(int stage)
{
    mStage = stage;
    ApplyStageRegistration(*this, ClientStageRegistration(stage));
    // The ending runs last, after the stage and its registrations are in place.
    if (stage == kStageEnded && gGameApp != nullptr)
        gGameApp->EndMultiplayerGame();
    return true;
}

void ClientGameManager::OnTakingOver()
{
    SetGameStage(kStageNone);
}

void ClientGameManager::OnBeforeHandOver()
{
    SetGameStage(kStageNone);
}
