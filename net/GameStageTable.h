// Which battle message types a game manager decodes at each stage of the
// battle (0 none, 1 server waits, 2 loading, 3 loaded, 4 battle, 5 ended).
// Each row unregisters its list first, then registers its other list.
#pragma once

#include <cstdint>
#include <span>

class MessageDispatcher;

struct GameStageRegistration
{
    std::span<const uint16_t> mUnregister;
    std::span<const uint16_t> mRegister;
};

inline constexpr int kStageNone = 0;
inline constexpr int kStageWaiting = 1;
inline constexpr int kStageLoading = 2;
inline constexpr int kStageLoaded = 3;
inline constexpr int kStageBattle = 4;
inline constexpr int kStageEnded = 5;
inline constexpr int kGameStageCount = 6;

// Rows of stage 0..5; an empty row for any other stage.
const GameStageRegistration& ClientStageRegistration(int stage);
const GameStageRegistration& ServerStageRegistration(int stage);

// Unregisters, then registers (re-registering where the type table says so).
void ApplyStageRegistration(MessageDispatcher& dispatcher, const GameStageRegistration& row);
