// The hosting machine's manager of the game phase (3). Its registered battle
// types follow the battle's stage (GameStageTable); stage 2 broadcasts the
// mission load, stage 4 purges the forces nobody holds, and a player who
// leaves during the battle loses every live vehicle of their force.
#pragma once

#include "net/ServerPhaseManager.h"

class ServerGameManager : public ServerPhaseManager
{
public:
    explicit ServerGameManager(const NetworkHostBase& host);

    // Stores the stage and applies the server column of the stage table:
    // 1 stops dispatch, 2 broadcasts the load and goes on to 3, 3 resumes
    // dispatch and begins the load wait, 4 purges unheld forces, 5 ends the
    // network game. Stages outside 0..5 only store the number.
    // False when the stage-2 load failed and the session shut down.
    bool SetGameStage(int stage);
    int GetGameStage() const { return mStage; }

    // As in the briefing: announced, then disconnected with reason 5.
    void OnUserConnected(int userId, const String* name) override;
    void OnUserCarriedOver(int userId) override;
    // The announcement, then at stage 4 the user's force loses its vehicles.
    void OnUserLost(int userId) override;
    void OnTakingOver() override;
    void OnBeforeHandOver() override;

private:
    // Stage 2: 121, 122, 123 (shutting the session down when the host's own
    // load fails), then the set-up messages of a single-player start
    // (Arbiter::SendPostLoadMessages, 16 among them), the load checks, then
    // stage 3.
    bool BroadcastMissionLoad();
    // Stage 4: forces 1..count that exist, are held by nobody and are not
    // computer controlled lose their vehicles.
    void PurgeUnheldForces();

    int mStage = 0;
};
