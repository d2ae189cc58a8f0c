// Vector3::SetEulerAngles: the inverse of Transform::FromEulerAngles.
#include <cmath>

#include "core/FastSqrt.h"
#include "core/MathConstants.h"
#include "core/Quat.h"
#include "core/Transform.h"
#include "core/Vector3.h"

Vector3& Vector3::SetEulerAngles(const Transform& t)
{
    const float s = -t.mX.z;
    const float c = FastSqrt(1.0f - s * s);
    double heading;
    double pitch;
    double roll;
    if (std::fabs(c) > kNearZero)
    {
        heading = std::atan2(static_cast<double>(t.mX.y / c), static_cast<double>(t.mX.x / c));
        pitch = std::atan2(static_cast<double>(s), static_cast<double>(c));
        roll = std::atan2(static_cast<double>(t.mY.z / c), static_cast<double>(t.mZ.z / c));
    }
    else
    {
        // Pitch at +-90 degrees: heading and roll turn about the same axis,
        // so the whole turn is reported as roll.
        heading = std::atan2(0.0, 1.0);
        pitch = std::atan2(static_cast<double>(s), static_cast<double>(c));
        roll = std::atan2(static_cast<double>(-t.mZ.y), static_cast<double>(t.mY.y));
    }
    x = static_cast<float>(heading);
    y = static_cast<float>(pitch);
    z = static_cast<float>(roll);
    return *this;
}

Vector3& Vector3::SetEulerAngles(const Quat& q)
{
    Transform t;
    t.SetRotation(q);
    return SetEulerAngles(t);
}
