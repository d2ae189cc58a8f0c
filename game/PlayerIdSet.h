// An ordered set of one-byte signed player network ids (the host is 0).
// The network managers walk it in ascending order when sending to a set of
// peers.
#pragma once

#include <cstdint>
#include <set>

using PlayerIdSet = std::set<int8_t>;
