// The two sides a force fights for (Force::mSide).
#pragma once

#include <cstdint>

inline constexpr int32_t kSideUS = 1;
inline constexpr int32_t kSideChina = 2;
