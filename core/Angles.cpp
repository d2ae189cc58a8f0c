#include "core/Angles.h"

#include <cmath>

#include "core/MathConstants.h"

// The loops this replaced stepped by kTwoPi; the remainder takes the same turn.
static_assert(kTwoPi == 2.0f * kPi);

float WrapTurn(float angle)
{
    if (!std::isfinite(angle))
        return 0.0f;
    // Adding +0 turns a remainder of -0 into the +0 the loops gave.
    if (angle > kPi || angle < -kPi)
        angle = std::remainder(angle, kTwoPi) + 0.0f;
    return angle;
}
