// One human player of a networked game, indexed in the rules engine by its
// network id 0 to 3.
#pragma once

#include <cstdint>

#include "core/String.h"

class Player
{
public:
    // Mission status values (message 111).
    static constexpr int32_t kFilesMissing = 0;
    static constexpr int32_t kFilesPresent = 1;
    static constexpr int32_t kFilesCurrent = 2;

    explicit Player(const char* name);
    virtual ~Player();

    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    String mName;
    int32_t mMissionStatus;
    bool mReady;
};
