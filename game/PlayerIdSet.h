// An ordered set of one-byte signed player network ids (the host is 0).
// The network managers walk it in ascending order when sending to a set of
// peers, and the rules engine keeps the present players in one (mPlayerIds).
#pragma once

#include <cstdint>
#include <set>

using PlayerIdSet = std::set<int8_t>;
