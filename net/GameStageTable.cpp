/*
 * Holds, for client and server, which message types start and stop being decoded as the battle
 * moves from stage to stage. The rows are differences, not full sets: a type stays registered
 * until a later row drops it, so the stages have to be applied in order. A manager picks a row by
 * stage number and passes it to ApplyStageRegistration.
 */
#include "net/GameStageTable.h"

#include "net/GameMessageCarrier.h"

namespace {

// ---- client column ----
constexpr uint16_t kClientAllBattleTypes[] = {10001, 10002, 10003, 10004, 10005, 10006, 10007,
                                              10008, 10009, 10010, 10011, 10012, 10013, 10014};
constexpr uint16_t kClientLoadTypes[] = {10001, 10006, 10002, 10004};
constexpr uint16_t kClientLoadOnlyTypes[] = {10001, 10006};
constexpr uint16_t kClientBattleTypes[] = {10005, 10007, 10008, 10010, 10009, 10012, 10011, 10014, 10013};
constexpr uint16_t kClientEndDropped[] = {10002, 10004, 10005, 10007, 10008, 10010,
                                          10009, 10012, 10011, 10014, 10013};
constexpr uint16_t kClientEndTypes[] = {10003};

// Types 10002 and 10004 arrive at stage 2, stay through battle because stage 4 drops only 10001
// and 10006, and go at stage 5. Stage 0 drops all fourteen, so it clears up from any stage.
const GameStageRegistration kClientStages[kGameStageCount] = {
    {kClientAllBattleTypes, {}},                   // 0: no battle
    {{}, {}},                                      // 1
    {{}, kClientLoadTypes},                        // 2: loading
    {{}, {}},                                      // 3
    {kClientLoadOnlyTypes, kClientBattleTypes},    // 4: battle
    {kClientEndDropped, kClientEndTypes},          // 5: ended
};

// ---- server column ----
constexpr uint16_t kServerAllBattleTypes[] = {9001, 9002, 9003, 9004, 9005, 9006, 9007, 9008};
constexpr uint16_t kServerLoadTypes[] = {9001, 9002, 9004};
constexpr uint16_t kServerLoadOnlyTypes[] = {9001, 9004};
constexpr uint16_t kServerBattleTypes[] = {9005, 9006, 9008, 9007};
constexpr uint16_t kServerEndDropped[] = {9002, 9005, 9006, 9008, 9007};
constexpr uint16_t kServerEndTypes[] = {9003};

// The server's other stage work (stop flag, load broadcast, load wait,
// purge, end of the game) is ServerGameManager::SetGameStage's.
const GameStageRegistration kServerStages[kGameStageCount] = {
    {kServerAllBattleTypes, {}},                   // 0: no battle
    {{}, {}},                                      // 1: received messages wait
    {{}, {}},                                      // 2: mission-load broadcast
    {{}, kServerLoadTypes},                        // 3: loaded, waiting for the players
    {kServerLoadOnlyTypes, kServerBattleTypes},    // 4: battle
    {kServerEndDropped, kServerEndTypes},          // 5: ended
};

// Static, so the reference returned for an out-of-range stage stays valid; applying it does
// nothing.
const GameStageRegistration kNoRegistration = {};

} // namespace

const GameStageRegistration& ClientStageRegistration(int stage)
{
    return stage >= 0 && stage < kGameStageCount ? kClientStages[stage] : kNoRegistration;
}

const GameStageRegistration& ServerStageRegistration(int stage)
{
    return stage >= 0 && stage < kGameStageCount ? kServerStages[stage] : kNoRegistration;
}

void ApplyStageRegistration(MessageDispatcher& dispatcher, const GameStageRegistration& row)
{
    // Unregistering first means that a type present in both lists would end up registered.
    for (uint16_t type : row.mUnregister)
        UnregisterGameMessage(dispatcher, type);
    for (uint16_t type : row.mRegister)
        RegisterGameMessage(dispatcher, type);
}
