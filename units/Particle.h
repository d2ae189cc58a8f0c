// One particle of an emitter's pool.
#pragma once

#include "core/Vector3.h"

struct Particle
{
    Vector3 mPosition;
    Vector3 mPreviousPosition; // kept equal to the position after each move
    Vector3 mVelocity;         // world units per second
    float mAge = 0.0f;         // seconds
    float mLifetime = 0.0f;    // dies when the age exceeds it
    float mRotation = 0.0f;    // radians, fixed for the particle's life
};
