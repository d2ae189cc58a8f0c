// Comparisons shared by the math tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "core/Quat.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

// Compares each component by itself, not the distance between the points, and a difference equal
// to the tolerance still passes. A NaN fails, since comparisons with it are false. The result
// carries both values, so EXPECT_TRUE prints them on failure.
inline ::testing::AssertionResult Near3(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual << ", expected " << expected;
}

// Same rule as Near3, for two components.
inline ::testing::AssertionResult Near2(const Vector2& actual, const Vector2& expected, float tolerance = 1e-5f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual << ", expected " << expected;
}

// Sign matters here: q and -q count as different. Use SameRotation where only the rotation is of
// interest.
inline ::testing::AssertionResult NearQuat(const Quat& actual, const Quat& expected, float tolerance = 1e-5f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance && std::fabs(actual.w - expected.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual << ", expected " << expected;
}

// q and -q are the same rotation.
inline ::testing::AssertionResult SameRotation(const Quat& actual, const Quat& expected, float tolerance = 1e-5f)
{
    // Tries the expected value as given, then with all four signs turned. For (0, 0, 0, 1) against
    // (0, 0, 0, -1) the first try is off by 2 in w, the second matches exactly.
    if (NearQuat(actual, expected, tolerance) ||
        NearQuat(actual, Quat(-expected.x, -expected.y, -expected.z, -expected.w), tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual << ", expected +-" << expected;
}
