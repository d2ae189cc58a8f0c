// The check that a full platoon state (a full 10007) left the host and
// reached a client alike. Both machines take a digest of the platoon from
// their own world, with every value quantised as the state message
// quantises it, and write it to the debug log; equal digests for one state
// mean the client holds what was sent. The line reads
//   [NETWORKING] Full state <platoon id>/<sequence>: <digest, 8 hex digits>
// e.g. "[NETWORKING] Full state 300/5: 0a1b2c3d".
#pragma once

#include <cstdint>

class GameObject;
class UnitStateMessage;

// 32-bit FNV-1a over, in this order: the platoon's id and ground position;
// its live vehicle count; then for each live vehicle in
// slot order its id, damage state and position (ground x, y for a clamped
// vehicle, else x, y, z). 0 for an object that is not a platoon, or whose
// values do not fit the message's encodings.
uint32_t FullStateDigest(const GameObject& platoon);

// The line for a full state that the host sends or a client has applied;
// nothing for a partial state.
void LogFullState(const UnitStateMessage& state, const GameObject& platoon);
