// The joining machine's manager of the game phase (3): its registered battle
// types follow the battle's stage (GameStageTable), so that battle messages
// that arrive before the battle starts (stage 4) are dropped.
#pragma once

#include "net/ClientPhaseManager.h"

class ClientGameManager : public ClientPhaseManager
{
public:
    explicit ClientGameManager(const NetworkHostBase& host);

    // Stores the stage and applies the client column of the stage table;
    // stages outside 0..5 only store the number. Stage 5 ends the network
    // game (GameApp::EndMultiplayerGame).
    bool SetGameStage(int stage);
    int GetGameStage() const { return mStage; }

    // Taking the links over or giving them up resets the stage to 0.
    void OnTakingOver() override;
    void OnBeforeHandOver() override;

private:
    int mStage = 0;
};
