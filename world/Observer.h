// The player's camera: a physical object without a model that flies over
// the battlefield or rides along with a platoon. One per battle, held by
// GameApp::mObserver. Only the state other classes read is here so far.
#pragma once

#include "world/PhysicalObject.h"

class Observer : public PhysicalObject
{
public:
    Observer() { mFlags |= kFlagObserver; }

    // The narrow field of view is on.
    bool mZoomed = false;
};
