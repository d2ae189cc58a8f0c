// The check that a full platoon state (a full 10007) left the host and
// reached a client in step. The host logs the platoon as it sends the
// state, a client logs its own copy of the platoon after applying it, both
// from their own world with positions quantised as the ground position
// field quantises them. The copies are in step when a client's line names
// the same vehicles with the same damage states and the same live count as
// the host's line of that state, and each live vehicle lies within the
// network tolerance on x and y of the host's (a client lets another force's
// vehicle keep its own motion that close). The line reads
//   [NETWORKING] Full state <platoon id>/<sequence>: <live count> live
// followed, for each vehicle in the platoon's slots (destroyed ones too), by
//   ; <vehicle id> <damage state 0-2> <x> <y>
// with x and y to one decimal, e.g.
//   [NETWORKING] Full state 300/5: 1 live; 301 0 1000.3 2000.0; 302 2 990.7 1990.0
#pragma once

#include <string>

class GameObject;
class UnitStateMessage;

// The text after the colon for the platoon as this world holds it; empty for
// an object that is not a platoon.
std::string FullStateText(const GameObject& platoon);

// The line for a full state that the host sends or a client has applied;
// nothing for a partial state.
void LogFullState(const UnitStateMessage& state, const GameObject& platoon);
