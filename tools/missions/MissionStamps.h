// Time stamps of the bundled mission files. The mission index files that
// describe these missions carry the same values as their date stamps.
#pragma once

#include <cstdint>

namespace missions
{
inline constexpr int32_t kRidge1TimeStamp = 20261201;
inline constexpr int32_t kRidge2TimeStamp = 20261202;
inline constexpr int32_t kGorge1TimeStamp = 20261203;
inline constexpr int32_t kRiver4TimeStamp = 20261204;
inline constexpr int32_t kRidge3TimeStamp = 20261205;
// China's campaign: the same three battles with China as force 1.
inline constexpr int32_t kRidge1ChinaTimeStamp = 20261211;
inline constexpr int32_t kRidge2ChinaTimeStamp = 20261212;
inline constexpr int32_t kRidge3ChinaTimeStamp = 20261213;
} // namespace missions
