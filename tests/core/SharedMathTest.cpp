// The math helpers that replaced file-local copies: each must give the very
// floats every copy gave, or battles would no longer replay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "core/Angles.h"
#include "core/Distance.h"
#include "core/FastSqrt.h"
#include "core/MathConstants.h"
#include "fixtures/FloatBits.h"

namespace {

using fixtures::FloatBits;

TEST(SharedMath, PiConstantsAreTheFloatsTheLocalCopiesSpelledOut)
{
    struct Case
    {
        const char* name;
        float shared;
        float copy;
    };
    const Case cases[] = {
        {"pi, eight digits", kPi, 3.14159265f},
        {"pi, fourteen digits", kPi, 3.14159265358979f},
        {"pi, std::numbers", kPi, std::numbers::pi_v<float>},
        {"two pi, as a float literal", kTwoPi, 6.2831855f},
        {"two pi, twice pi", kTwoPi, 2.0f * 3.14159265358979f},
        {"half pi, as a float literal", kHalfPi, 1.5707964f},
        {"half pi, std::numbers halved", kHalfPi, std::numbers::pi_v<float> * 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatBits(c.shared), FloatBits(c.copy)) << c.name;
}

TEST(SharedMath, DistancesSumAsEveryLocalCopyDid)
{
    InitSqrtTables();
    struct Case
    {
        const char* name;
        Vector3 a;
        Vector3 b;
    };
    const Case cases[] = {
        {"same point", {1.5f, -2.0f, 3.0f}, {1.5f, -2.0f, 3.0f}},
        {"unit steps", {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
        {"map scale", {1234.567f, 8901.23f, 45.6f}, {-321.9f, 77.77f, 0.001f}},
        {"tiny differences", {1000.0001f, 999.9999f, 0.5f}, {1000.0f, 1000.0f, 0.4999f}},
        {"rounding order matters", {0.1f, 1e7f, 3.3f}, {0.7f, -1e7f, 1e-3f}},
    };
    for (const Case& c : cases) {
        const Vector3 ab = c.a - c.b;
        const Vector3 ba = c.b - c.a;
        const float spaced = DistanceSquared(c.a, c.b);
        EXPECT_EQ(FloatBits(spaced), FloatBits(ab.x * ab.x + ab.y * ab.y + ab.z * ab.z)) << c.name;
        EXPECT_EQ(FloatBits(spaced), FloatBits(ab.Dot(ab))) << c.name;
        EXPECT_EQ(FloatBits(spaced), FloatBits(DistanceSquared(c.b, c.a))) << c.name;

        const Vector2 a2(c.a.x, c.a.y);
        const Vector2 b2(c.b.x, c.b.y);
        const float flat = DistanceSquared(a2, b2);
        EXPECT_EQ(FloatBits(flat), FloatBits(ab.x * ab.x + ab.y * ab.y)) << c.name;
        EXPECT_EQ(FloatBits(flat), FloatBits(ba.x * ba.x + ba.y * ba.y)) << c.name;
        EXPECT_EQ(FloatBits(FastDistance(a2, b2)), FloatBits(FastSqrt(ba.x * ba.x + ba.y * ba.y))) << c.name;
    }
}

// Finite angles wrap by whole turns; a value that is not finite is no turn,
// so every caller (the aim, the view checks, the moves) ends and turns
// nothing.
TEST(SharedMath, WrapTurnGivesNoTurnForNonFiniteAnglesAndWrapsFiniteOnesByWholeTurns)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float angle;
        float wrapped;
    };
    const Case cases[] = {
        {"zero", 0.0f, 0.0f},
        {"inside", 1.0f, 1.0f},
        {"pi stays", kPi, kPi},
        {"minus pi stays", -kPi, -kPi},
        {"three halves", 1.5f * kPi, std::remainder(1.5f * kPi, 2.0f * kPi)},
        {"minus three halves", -1.5f * kPi, std::remainder(-1.5f * kPi, 2.0f * kPi)},
        {"many turns", 40.0f, std::remainder(40.0f, 2.0f * kPi)},
        {"huge", 1e30f, std::remainder(1e30f, 2.0f * kPi)},
        {"minus huge", -1e30f, std::remainder(-1e30f, 2.0f * kPi)},
        {"largest float", std::numeric_limits<float>::max(), std::remainder(std::numeric_limits<float>::max(), 2.0f * kPi)},
        {"two turns back gives plus zero", -2.0f * kTwoPi, 0.0f},
        {"not a number", kNaN, 0.0f},
        {"infinity", kInf, 0.0f},
        {"minus infinity", -kInf, 0.0f},
    };
    for (const Case& c : cases) {
        const float got = WrapTurn(c.angle);
        EXPECT_EQ(FloatBits(got), FloatBits(c.wrapped)) << c.name;
        EXPECT_LE(std::fabs(got), kPi) << c.name;
    }
    // Every finite angle comes out as the copy that always took the
    // remainder gave it.
    for (float angle = -20.0f; angle <= 20.0f; angle += 0.01f)
        ASSERT_EQ(FloatBits(WrapTurn(angle)), FloatBits(std::remainder(angle, 2.0f * kPi) + 0.0f)) << angle;
    // Within two turns either way it gives the very floats of the loops it
    // replaced in the aim and the view checks, whole turns and their
    // neighbours included.
    const auto loops = [](float a) {
        while (a > kPi)
            a -= kTwoPi;
        while (a < -kPi)
            a += kTwoPi;
        return a;
    };
    std::vector<float> angles;
    for (float angle = -4.0f * kPi; angle <= 4.0f * kPi; angle += 0.001f)
        angles.push_back(angle);
    for (int halfTurns = -4; halfTurns <= 4; ++halfTurns) {
        const float edge = static_cast<float>(halfTurns) * kPi;
        angles.push_back(edge);
        angles.push_back(std::nextafter(edge, 100.0f));
        angles.push_back(std::nextafter(edge, -100.0f));
    }
    for (float angle : angles)
        ASSERT_EQ(FloatBits(WrapTurn(angle)), FloatBits(loops(angle))) << angle;
}

} // namespace
