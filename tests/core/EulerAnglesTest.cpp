/*
 * Converts Euler angles to a Transform or a Quat and reads them back with Vector3::SetEulerAngles,
 * expecting the same angles. Where the middle angle is a quarter turn, several inputs describe one
 * rotation, so a fixed choice of answer is expected instead.
 */
#include <gtest/gtest.h>

#include <random>

#include "MathTestSupport.h"
#include "core/MathConstants.h"
#include "core/Quat.h"
#include "core/Transform.h"

namespace {

Vector3 AnglesOf(const Vector3& angles)
{
    Transform t;
    t.FromEulerAngles(angles);
    // Starts at 9 so that a component left unwritten shows up.
    Vector3 out(9, 9, 9);
    return out.SetEulerAngles(t);
}

TEST(EulerAnglesTest, SimpleRotations)
{
    EXPECT_TRUE(Near3(AnglesOf({0, 0, 0}), {0, 0, 0}, 0.0f));
    EXPECT_TRUE(Near3(AnglesOf({1, 0, 0}), {1, 0, 0}, 1e-5f));
    EXPECT_TRUE(Near3(AnglesOf({0, 0, -0.5f}), {0, 0, -0.5f}, 1e-5f));
    EXPECT_TRUE(Near3(AnglesOf({0, 0.7f, 0}), {0, 0.7f, 0}, 1e-5f));
    Vector3 fromIdentity(9, 9, 9);
    fromIdentity.SetEulerAngles(Quat(0, 0, 0, 1));
    EXPECT_TRUE(Near3(fromIdentity, {0, 0, 0}, 0.0f));
}

TEST(EulerAnglesTest, StraightUpOrDownReportsTheTurnAsRoll)
{
    struct Case
    {
        Vector3 angles;
        Vector3 expected;
    };
    // Here the first and third angles turn about the same axis. The result puts 0 in the first and
    // their combination in the third: 0.2 - 0.5 = -0.3 looking up, 0.2 + 0.5 = 0.7 looking down.
    const Case cases[] = {
        {{0, kHalfPi, 0.3f}, {0, kHalfPi, 0.3f}},
        {{0.3f, kHalfPi, 0}, {0, kHalfPi, -0.3f}},
        {{0.5f, kHalfPi, 0.2f}, {0, kHalfPi, -0.3f}},
        {{0.5f, -kHalfPi, 0.2f}, {0, -kHalfPi, 0.7f}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near3(AnglesOf(c.angles), c.expected, 1e-5f)) << c.angles;
}

TEST(EulerAnglesTest, RoundTripInsideTheRange)
{
    std::mt19937 rng(21);
    // Inside plus or minus pi, and the pitch inside plus or minus pi / 2, each rotation has one
    // set of angles, so input and output can be compared directly.
    std::uniform_real_distribution<float> around(-3.1f, 3.1f);
    std::uniform_real_distribution<float> pitch(-1.5f, 1.5f);
    for (int i = 0; i < 500; ++i)
    {
        const Vector3 angles(around(rng), pitch(rng), around(rng));
        EXPECT_TRUE(Near3(AnglesOf(angles), angles, 1e-4f)) << angles;

        Quat q;
        q.FromEulerAngles(angles);
        Vector3 fromQuat;
        fromQuat.SetEulerAngles(q);
        EXPECT_TRUE(Near3(fromQuat, angles, 1e-4f)) << angles;
    }
}

}  // namespace
