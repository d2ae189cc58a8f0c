#include "core/Angles.h"

#include <cmath>

#include "core/MathConstants.h"

float WrapTurn(float angle)
{
    if (!std::isfinite(angle))
        return angle;
    if (angle > kPi || angle < -kPi)
        angle = std::remainder(angle, 2.0f * kPi);
    return angle;
}
