// A bridge: a physical object whose deck carries ground units over water.
// Only what other classes call is declared so far; the bridge itself is
// built with the other terrain features.
#pragma once

#include "core/Vector3.h"
#include "world/PhysicalObject.h"

class Bridge : public PhysicalObject
{
public:
    // Moves a position that has run off the deck back onto its nearest
    // edge, at deck height.
    virtual void KeepOnDeck(Vector3& position) = 0;
};
