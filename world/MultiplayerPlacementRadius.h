// A circle inside which a force may place its platoons in a multiplayer
// game; registered ones stand once in the object manager's placement radii.
#pragma once

#include "world/KeyRadius.h"

class MultiplayerPlacementRadius : public KeyRadius
{
public:
    MultiplayerPlacementRadius() { mFlags |= kFlagPlacementRadius; }
    // Leaves the placement radii.
    ~MultiplayerPlacementRadius() override;
    GameObject* Clone() const override;
    // GameObject's registration, then the placement radii, once.
    void Register() override;
};
