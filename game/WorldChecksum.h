// A 64-bit digest of a running battle, cheap enough to take every 100
// ticks: two runs of one mission with the same seeds and input, or a battle
// and its saved and reloaded journal, agree on it exactly when they hold the
// same world. Floats enter by their bits and objects in the order the object
// table keeps (the order they update in), so the value is the same on every
// machine and build. Effects (ObjectManager::IsEffect) do not count: each
// machine shows its own, and a battle with them is the battle without them.
#pragma once

#include <cstdint>

class WorldChecksum
{
  public:
    // What a journal keeps and a load restores, of the current battle
    // (gGameApp): each object's id, class, force, position, heading,
    // orientation, velocity, damage state and hit points, the order queues
    // of platoons and vehicles, the script's globals, timers and clock, and
    // the rules' forces, objectives, losses, kills and roster. Check times
    // (which a journal of the older form leaves set back) are left out, and
    // so are the game time, the weapons' firing times and the generators. 0
    // when there is no world.
    static uint64_t OfJournal();

    // That, and the game time and the states of the generators that game
    // logic draws from (the application's, the static one and the shared
    // C-library-style sequence), which the next tick depends on.
    static uint64_t OfBattle();
};
