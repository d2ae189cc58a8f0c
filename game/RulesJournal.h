// The rules engine's part of the game journal (RulesEngine::WriteJournal and
// RulesEngine::ReadJournal). WriteJournal writes the third form: a form
// byte, the mission, the decided and fog flags, the existing forces, every
// objective (id, force, text, done state) in each force's order, the
// existing forces' losses and kills, the fallen commanders of the four
// commander lists (one 32-bit mask each, bit i for profile i), the roster
// and "NoVictory". The second form (the same without the commanders) and
// the first form (no form byte, one done byte for each objective that
// exists at the load, no losses or kills) are still read. Reading the
// second or third form makes the objectives again, whatever the load made.
#pragma once

#include <cstdint>

class RulesEngine;

namespace rulesjournal {

inline constexpr int kForm = 3;
inline constexpr int kSecondForm = 2;

// The id after the highest objective's, 0 without objectives: the script
// numbers its objectives from 0 in the order it adds them.
int32_t NextObjectiveId(const RulesEngine& rules);

} // namespace rulesjournal
