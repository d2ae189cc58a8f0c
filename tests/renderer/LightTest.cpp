// Directional lights baking into vertex colours.
#include <gtest/gtest.h>

#include <cmath>

#include "common/renderer/DirectionalLight.h"
#include "common/renderer/Renderer.h"

namespace {

// Checks the colour a directional light adds to a vertex, and how its direction is turned for an
// object and put back afterwards. The gamma in the global renderer scales the result, so it is set
// to 1 before each test and again after, because one test raises it to 2.
class LightTest : public ::testing::Test
{
protected:
    void SetUp() override { gRenderer.mGamma = 1.0f; }
    void TearDown() override { gRenderer.mGamma = 1.0f; }
};

// ApplyToVertex changes the colour it is given; color is a copy here, so the caller's value stays
// as it was. The position is the origin throughout.
Color Lit(DirectionalLight& light, const Vector3& normal, Color color, Color base, bool lit = true)
{
    light.ApplyToVertex(Vector3(0, 0, 0), normal, color, base, lit);
    return color;
}

} // namespace

TEST_F(LightTest, LambertShadingAddsScaledBaseColour)
{
    DirectionalLight light;
    EXPECT_EQ(light.mKind, 2);
    EXPECT_EQ(light.mColor, kColorWhite);
    EXPECT_TRUE(light.mOn);
    const Color base(0xFFC86432u);   // 200, 100, 50
    // Full light multiplies by 255 and shifts right by 8, so 200 becomes 199, 100 becomes 99 and
    // 50 becomes 49. The alpha 0x4D is the vertex's own, not the base colour's.
    EXPECT_EQ(Lit(light, Vector3(0, 0, 1), Color(0x4D000000u), base), Color(0x4DC76331u));   // 199, 99, 49, 77
    // 250 + 199 passes 255 and saturates instead of wrapping.
    EXPECT_EQ(Lit(light, Vector3(0, 0, 1), Color(0xFFFAFAFAu), base), Color(0xFFFFFFFFu));
    // Facing away or edge-on, or not lit: unchanged.
    EXPECT_EQ(Lit(light, Vector3(0, 0, -1), Color(0xFF101010u), base), Color(0xFF101010u));
    EXPECT_EQ(Lit(light, Vector3(1, 0, 0), Color(0xFF101010u), base), Color(0xFF101010u));
    EXPECT_EQ(Lit(light, Vector3(0, 0, 1), Color(0xFF101010u), base, false), Color(0xFF101010u));
    // A coloured light modulates.
    light.mColor.Set(128, 0, 255, 255);
    // Red is 200 * 128 >> 8 = 100 (0x64), green is 0, and blue is 50 * 255 >> 8 = 49 (0x31).
    EXPECT_EQ(Lit(light, Vector3(0, 0, 1), Color(0xFF000000u), base), Color(0xFF640031u));
}

TEST_F(LightTest, GammaScalesTheFactor)
{
    DirectionalLight light;
    const Color base(0xFFC86432u);
    // Half lit: 60 degrees off the light.
    const Vector3 half(0.0f, 0.8660254f, 0.5f);
    const Color dim = Lit(light, half, Color(0xFF000000u), base);
    // The cosine of 60 degrees halves the base red of 200 to 100, and the shift makes that 99.
    EXPECT_EQ(dim.Red(), (100 * 255) >> 8);
    gRenderer.mGamma = 2.0f;
    // Gamma 2 times the half light is full light again, hence the 199, 99, 49 of the test above.
    EXPECT_EQ(Lit(light, half, Color(0xFF000000u), base), Color(0xFFC76331u));
}

TEST_F(LightTest, DirectionIsNormalisedAndTurnedIntoTheObjectFrame)
{
    DirectionalLight light(Vector3(0.0f, 0.0f, -10.0f));
    EXPECT_NEAR(light.mDirection.z, -1.0f, 1e-4f);
    const Vector3 before = light.mDirection;

    // BeginObject replaces mDirection in place and EndObject restores it, so the two must be
    // paired; a missing EndObject would leave the light turned for the next object.
    light.BeginObject(Vector3(5, 5, 5), Quat(0, 0, 0, 1), 1.0f);
    EXPECT_EQ(light.mDirection.z, before.z);
    light.EndObject();

    // A quarter turn about x, at length 1 and at length 2.
    const Quat unit(0.70710678f, 0.0f, 0.0f, 0.70710678f);
    const Quat twice(1.41421356f, 0.0f, 0.0f, 1.41421356f);
    light.BeginObject(Vector3(), unit, 1.0f);
    // Copied before EndObject, which puts the old direction back.
    const Vector3 turned = light.mDirection;
    light.EndObject();
    light.BeginObject(Vector3(), twice, 1.0f);
    // The second quaternion is the first times 2. Used without dividing out its length, it would
    // stretch the direction by 4.
    EXPECT_NEAR(light.mDirection.x, turned.x, 1e-5f);
    EXPECT_NEAR(light.mDirection.y, turned.y, 1e-5f);
    EXPECT_NEAR(light.mDirection.z, turned.z, 1e-5f);
    // A quarter turn about x takes the z axis onto the y axis; fabs leaves open which way round.
    EXPECT_NEAR(std::fabs(turned.y), 1.0f, 1e-4f);
    light.EndObject();
    // Compared exactly, since the direction must come back as it was and not merely close to it
    // after a turn there and back.
    EXPECT_EQ(light.mDirection.x, before.x);
    EXPECT_EQ(light.mDirection.y, before.y);
    EXPECT_EQ(light.mDirection.z, before.z);

    // A zero quaternion leaves the direction as it is.
    light.BeginObject(Vector3(), Quat(0, 0, 0, 0), 1.0f);
    EXPECT_EQ(light.mDirection.z, before.z);
    light.EndObject();
}
