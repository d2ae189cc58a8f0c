// One commander of a force's commander list: texts from the list line and
// the profile file, branch, three ratings and the flags.
#pragma once

#include <cstdint>

#include "core/String.h"

// Branches of service.
inline constexpr int32_t kBranchRecon = 0;
inline constexpr int32_t kBranchArmor = 1;
inline constexpr int32_t kBranchAirCav = 2;
inline constexpr int32_t kBranchEngineer = 3;
inline constexpr int32_t kBranchOther = 4;

struct CommanderProfile
{
    // Texts empty, ratings 0, flags false, branch "other", index -1.
    void Reset();

    String mText1;       // first text of the profile file
    String mText2;       // second token of the list line
    String mText3;       // second text of the profile file
    int32_t mIndex = -1; // position 0..21 in the list
    int32_t mBranch = kBranchOther;
    float mRating1 = 0.0f;
    float mRating2 = 0.0f;
    float mRating3 = 0.0f;
    bool mFlag = false;
    // Set by the platoon destroyed while led by this commander.
    bool mLost = false;
};
