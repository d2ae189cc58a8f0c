// A circle inside which a force may place its platoons in a multiplayer
// game; registered ones stand in the object manager's placement radii. Only
// what the object manager reads is declared so far.
#pragma once

#include "world/KeyRadius.h"

class MultiplayerPlacementRadius : public KeyRadius
{
public:
    MultiplayerPlacementRadius() { mFlags |= kFlagPlacementRadius; }
};
