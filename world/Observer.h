// The player's camera: a physical object without a model that flies over
// the battlefield or rides along with a platoon. One per battle, held by
// GameApp::mObserver. Only the state and calls other classes use are here
// so far; the camera's own motion comes with the camera itself.
#pragma once

#include <cstdint>

#include "world/PhysicalObject.h"

class Observer : public PhysicalObject
{
public:
    Observer() { mFlags |= kFlagObserver; }

    // Turns and places the camera to look at the object; null does nothing.
    virtual void FocusOnObject(GameObject* object) = 0;

    // The narrow field of view is on.
    bool mZoomed = false;
    // Following: whoever starts it sets mFollowing, mFollowUnitId and
    // mFollowTimer = 0; clearing mFollowing stops it.
    bool mFollowing = false;
    uint32_t mFollowUnitId = 0;
    float mFollowDelay = 2.0f;
    float mFollowTimer = 0.0f;
};
