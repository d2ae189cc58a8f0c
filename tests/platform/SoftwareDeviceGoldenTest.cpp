// Small scenes through the software device compared pixel for pixel with
// reference images in tests/platform/golden/ (see DeviceTestSupport.h for
// BRANNOCH_UPDATE_GOLDEN). Scenes use no library trigonometry, so their
// vertices are the same on every machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cmath>
#include <vector>

#include "DeviceTestSupport.h"

namespace {

using namespace device_test;

// Draws four fixed scenes and a fifth of lines and points through a Direct3D device, and has each
// finished target compared with a stored image. A test creates the target and device, sets
// transforms and render states, submits vertices with the Lv or Tl helpers, then names its image
// in ExpectGolden. Render states hold until changed, so the order of State calls and draws is part
// of the picture. The matrix helpers work on row vectors: in a product the left matrix acts first,
// and the translation sits in the fourth row.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    const float* x = &a._11;
    const float* y = &b._11;
    D3DMATRIX out;
    float* o = &out._11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            o[i * 4 + j] = x[i * 4] * y[j] + x[i * 4 + 1] * y[4 + j] + x[i * 4 + 2] * y[8 + j] + x[i * 4 + 3] * y[12 + j];
    return out;
}

// Rotations given by their cosine and sine (points are row vectors).
D3DMATRIX RotationY(float c, float s)
{
    // A point becomes x' = x * c + z * s and z' = z * c - x * s, so a positive sine turns the +z
    // axis towards +x.
    D3DMATRIX m = Identity();
    m._11 = c;
    m._13 = -s;
    m._31 = s;
    m._33 = c;
    return m;
}

// Gives y' = y * c - z * s and z' = y * s + z * c. A positive sine tips +z downwards; the floor
// scene passes a negative one to tilt its view.
D3DMATRIX RotationX(float c, float s)
{
    D3DMATRIX m = Identity();
    m._22 = c;
    m._23 = s;
    m._32 = -s;
    m._33 = c;
    return m;
}

// tan(30 degrees): a 60-degree field of view.
constexpr float kFov60 = 1.0471976f;

// Cells are two texels wide: (1, 1) gives 0 + 0 and takes a, (2, 1) gives 1 + 0 and takes b, (2,
// 3) gives 1 + 1 and takes a again.
uint32_t Checker(int x, int y, uint32_t a, uint32_t b)
{
    return ((x / 2 + y / 2) % 2 == 0) ? a : b;
}

// Adds nothing to DeviceTest; the name gives these tests a suite of their own.
class DeviceGoldenTest : public DeviceTest
{
};

TEST_F(DeviceGoldenTest, LitTexturedFoggedBox)
{
    CreateTargetAndDevice(64, 64, PixelFormat::Rgb565(), 16);
    ClearTo(160, 180, 220);
    State(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    D3DMATRIX projection = Projection(kFov60, 1.0f, 1.0f, 100.0f);
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    // Turns by 0.6 radians about y and then by 0.4 about x.
    D3DMATRIX world = Multiply(RotationY(0.8253356f, 0.5646425f), RotationX(0.9210610f, 0.3894183f));
    // The translation is written after the product, so the rotations do not move it and the box
    // stays centred at depth 4.2.
    world._41 = 0.0f;
    world._42 = 0.2f;
    world._43 = 4.2f;
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &world), D3D_OK);

    // The row y = 7 is a single colour, which marks the v = 1 edge of each face.
    State(D3DRENDERSTATE_TEXTUREHANDLE,
          MakeTexture(8, 8, PixelFormat::Rgb565(),
                      [](int x, int y, int) { return y == 7 ? 0x8000u : Checker(x, y, 0xFFDEu, 0xC4A8u); }));
    State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
    State(D3DRENDERSTATE_FOGENABLE, TRUE);
    // The same colour as the clear, so distant parts of the box fade into the background.
    State(D3DRENDERSTATE_FOGCOLOR, Argb(255, 160, 180, 220));
    ASSERT_EQ(mDevice->SetLightState(D3DLIGHTSTATE_FOGMODE, D3DFOG_LINEAR), D3D_OK);
    ASSERT_EQ(mDevice->SetLightState(D3DLIGHTSTATE_FOGSTART, FloatState(3.5f)), D3D_OK);
    // Linear fog keeps (6.5 - depth) / 3 of the colour, limited to the range 0 to 1. At the box's
    // centre depth of 4.2 that is about 0.77; its nearest corner, at about 2.5, is not fogged.
    ASSERT_EQ(mDevice->SetLightState(D3DLIGHTSTATE_FOGEND, FloatState(6.5f)), D3D_OK);

    // A box of side 2, four vertices a face, lighting baked into the colours
    // (ambient plus a directional light), as the game's meshes come.
    struct Face
    {
        // The outward normal and the two directions that span the face. The cross product of u and
        // v must be -n: that makes the corner order below clockwise from outside, and a face that
        // broke it would be culled.
        float n[3], u[3], v[3];
    };
    const Face faces[6] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    // A unit vector pointing towards the light, so its dot product with a face normal is the
    // cosine directly.
    const float light[3] = {-0.48f, 0.64f, -0.6f};
    std::vector<D3DLVERTEX> vertices;
    std::vector<WORD> indices;
    for (const Face& f : faces) {
        const float lambert = std::max(0.0f, f.n[0] * light[0] + f.n[1] * light[1] + f.n[2] * light[2]);
        // Ambient 0.35 plus up to 0.65 of direct light. The top face has 0.64, so 0.35 + 0.416 =
        // 0.766 and a shade of 195; faces turned away get 89.
        const int shade = static_cast<int>(255.0f * std::min(1.0f, 0.35f + 0.65f * lambert));
        const D3DCOLOR color = Argb(255, shade, shade, shade);
        // Taken before the corners are pushed, so base to base + 3 are this face's own vertices.
        // Faces share none, as their colours and texture coordinates differ.
        const WORD base = static_cast<WORD>(vertices.size());
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners) {
            float p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = f.n[k] + c[0] * f.u[k] + c[1] * f.v[k];
            // Texture v runs against the face's v direction: corner (-1, 1) gets (0, 0) and corner
            // (1, -1) gets (1, 1).
            vertices.push_back(Lv(p[0], p[1], p[2], color, (c[0] + 1.0f) * 0.5f, (1.0f - c[1]) * 0.5f));
        }
        // Clockwise as seen from outside the box.
        indices.insert(indices.end(), {base, WORD(base + 1), WORD(base + 2), base, WORD(base + 2), WORD(base + 3)});
    }
    ASSERT_EQ(DrawIndexed(D3DPT_TRIANGLELIST, D3DVT_LVERTEX, vertices.data(), static_cast<DWORD>(vertices.size()),
                          indices),
              D3D_OK);
    ExpectGolden("device_box");
}

TEST_F(DeviceGoldenTest, MipMappedFloorOfFans)
{
    CreateTargetAndDevice(64, 48, PixelFormat::Rgb565(), 16);
    ClearTo(40, 40, 60);
    State(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    // The aspect ratio must follow the target size, or the scene would be stretched.
    D3DMATRIX projection = Projection(kFov60, 64.0f / 48.0f, 1.0f, 200.0f);
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    // Each level tinted apart so that the chosen level shows.
    const uint32_t tints[5][2] = {{0xFFFF, 0x8410}, {0xFFE0, 0x8400}, {0x07FF, 0x0410}, {0xF81F, 0x8010}, {0x7BEF, 0x7BEF}};
    // Five levels take 16 texels down to 1, one row of tints each. The 2x2 and 1x1 levels fit
    // inside a single checker cell, so only the first tint of their rows is used.
    State(D3DRENDERSTATE_TEXTUREHANDLE,
          MakeTexture(16, 16, PixelFormat::Rgb565(),
                      [&](int x, int y, int level) { return Checker(x, y, tints[level][0], tints[level][1]); },
                      nullptr, 5));
    State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
    State(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    // Picks one mip level and filters linearly within it, so the tints do not blend from level to
    // level.
    State(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPLINEAR);
    // The eye looks down by half a radian.
    D3DMATRIX view = RotationX(0.8775826f, -0.4794255f);
    // The nearest floor corners, at y = -2.5 and z = 1.5, land at about y = -1.47 and depth 2.51,
    // still in front of the eye.
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &view), D3D_OK);
    // A floor below the eye, one fan of four lit vertices a cell, each cell
    // the whole texture, the way the terrain sends them.
    constexpr int kCells = 8;
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            // The shade depends only on the grid corner, so neighbouring fans agree along their
            // shared edges. Corner (2, 1) gives 74 + 53 = 127, hence 150 + 27 = 177, with blue 255
            // - 88 = 167.
            auto corner = [&](int ci, int cj, float u, float v) {
                const float x = -16.0f + 4.0f * static_cast<float>(ci);
                const float z = 1.5f + 4.0f * static_cast<float>(cj);
                const int shade = 150 + ((ci * 37 + cj * 53) % 100);
                return Lv(x, -2.5f, z, Argb(255, shade, shade, 255 - shade / 2), u, v);
            };
            // Far left, far right, near right, near left: clockwise from above, which the cull
            // mode keeps.
            std::vector<D3DLVERTEX> fan = {corner(i, j + 1, 0, 0), corner(i + 1, j + 1, 1, 0),
                                           corner(i + 1, j, 1, 1), corner(i, j, 0, 1)};
            ASSERT_EQ(Draw(D3DPT_TRIANGLEFAN, D3DVT_LVERTEX, fan.data(), 4), D3D_OK);
        }
    ExpectGolden("device_floor");
}

TEST_F(DeviceGoldenTest, ScreenSpaceSpritesBlendedAndKeyed)
{
    CreateTargetAndDevice(48, 48, PixelFormat::Rgb565(), 16);
    ClearTo(96, 96, 96);
    // Without depth testing, the order of the draws alone decides what covers what.
    State(D3DRENDERSTATE_ZENABLE, FALSE);
    // A Gouraud triangle behind everything.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, {Tl(2, 44, Argb(255, 255, 0, 0)), Tl(24, 1.5f, Argb(255, 0, 255, 0)),
                                          Tl(46, 44, Argb(255, 0, 0, 255))}),
              D3D_OK);
    // A colour-keyed sprite: a ring on magenta.
    IDirectDrawSurface* sprite = nullptr;
    const D3DTEXTUREHANDLE ring = MakeTexture(
        8, 8, PixelFormat::Rgb565(),
        [](int x, int y, int) {
            // Distances are doubled to stay in integers around the centre 3.5. Texel (1, 3) gives
            // 25 + 1 = 26 and is ring; (0, 3) gives 50 and (3, 3) gives 2, so both are key colour.
            const int dx = 2 * x - 7, dy = 2 * y - 7, d = dx * dx + dy * dy;
            return (d >= 16 && d <= 49) ? 0xFFE0u : 0xF81Fu;
        },
        &sprite);
    // Both ends of the range are equal, so one pixel value is keyed. It must match what the lambda
    // writes outside the ring.
    DDCOLORKEY key{0xF81F, 0xF81F};
    ASSERT_EQ(static_cast<IDirectDrawSurface3*>(sprite)->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    State(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    State(D3DRENDERSTATE_TEXTUREHANDLE, ring);
    State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
    const D3DCOLOR white = 0xFFFFFFFF;
    // 0.99 * 8 = 7.92 stays in the last texel, where 1.0 would wrap round to the first.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLEFAN, {Tl(4, 4, white, 0.5f, 0, 0), Tl(28, 4, white, 0.5f, 0.99f, 0),
                                         Tl(28, 28, white, 0.5f, 0.99f, 0.99f), Tl(4, 28, white, 0.5f, 0, 0.99f)}),
              D3D_OK);
    // A half-transparent quad and an additive one.
    State(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    // Turned on only after the sprite, which is therefore drawn unblended.
    State(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLESTRIP, {Tl(18, 14, Argb(128, 0, 0, 255)), Tl(44, 14, Argb(128, 0, 255, 255)),
                                           Tl(18, 34, Argb(32, 0, 0, 255)), Tl(44, 34, Argb(224, 255, 255, 0))}),
              D3D_OK);
    // Source and target are simply added, and vertex alpha plays no part: red 60 over the grey 96
    // gives about 156.
    State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, {Tl(6, 30, Argb(255, 60, 0, 0)), Tl(20, 46, Argb(255, 60, 0, 0)),
                                          Tl(6, 46, Argb(255, 0, 0, 120))}),
              D3D_OK);
    ExpectGolden("device_sprites");
}

// What the battle's effects draw: filtered 4-4-4-4 and 1-5-5-5 textures,
// modulated, fogged and blended by their alpha over a depth-tested scene
// on a 5-6-5 target, with depth writes off.
TEST_F(DeviceGoldenTest, FilteredEffectTexturesBlendedOverTheGround)
{
    CreateTargetAndDevice(48, 48, PixelFormat::Rgb565(), 16);
    ClearTo(70, 90, 60);
    State(D3DRENDERSTATE_ZENABLE, TRUE);
    State(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    // A slope in front of the left half: the effects pass behind it there.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, {Tl(0, 0, Argb(255, 120, 100, 60), 0.3f), Tl(22, 0, Argb(255, 90, 80, 40), 0.7f),
                                          Tl(0, 48, Argb(255, 60, 50, 30), 0.3f)}),
              D3D_OK);
    // The slope has filled the depth buffer, and the effects are now tested against it without
    // hiding each other. Its depth is 0.3 + 0.4 * x / 22, so it covers the ring at 0.5 up to x =
    // 11 and the flash at 0.4 up to x = 5.5.
    State(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    State(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    State(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    State(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR);
    State(D3DRENDERSTATE_FOGENABLE, TRUE);
    State(D3DRENDERSTATE_FOGCOLOR, Argb(255, 200, 200, 220));
    // A ring whose alpha falls off from its middle line, in 4-4-4-4.
    State(D3DRENDERSTATE_TEXTUREHANDLE, MakeTexture(16, 16, PixelFormat::Argb4444(), [](int x, int y, int) {
              const int dx = 2 * x - 15, dy = 2 * y - 15, d = dx * dx + dy * dy;
              // Full alpha lies near d = 120, about 5.5 texels from the centre. Texel (2, 8) has d
              // = 122 and gets 15; the corner has d = 450 and would go negative, which the max
              // stops before the shift spills into other bits.
              const int alpha = std::max(0, 15 - std::abs(d - 120) / 8);
              return static_cast<uint32_t>(alpha << 12 | (15 - x / 2) << 8 | (8 + y / 2) << 4 | 3);
          }));
    State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
    const D3DCOLOR glow = Argb(255, 255, 220, 160);
    // For screen-space vertices the specular alpha is the fog factor: 255 leaves the colour alone,
    // while 120 at the lower right keeps about 47 percent and takes the rest from the fog colour.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLEFAN,
                     {Tl(3, 5, glow, 0.5f, 0, 0, 1, Argb(255, 0, 0, 0)), Tl(41, 3, glow, 0.5f, 1, 0, 1, Argb(200, 0, 0, 0)),
                      Tl(45, 40, glow, 0.5f, 1, 1, 1, Argb(120, 0, 0, 0)), Tl(6, 44, glow, 0.5f, 0, 1, 1, Argb(255, 0, 0, 0))}),
              D3D_OK);
    // A flash in 1-5-5-5 stretched over a thin quad, its alpha scaled by the
    // vertices'.
    State(D3DRENDERSTATE_TEXTUREHANDLE, MakeTexture(8, 4, PixelFormat::Argb1555(), [](int x, int y, int) {
              // Red runs from 31 down to 10, green reaches 12 and blue 21, so each fits its five
              // bits. Texel (1, 2) sums to 3 and is transparent.
              return static_cast<uint32_t>(((x + y) % 3 != 0 ? 0x8000 : 0) | (31 - 3 * x) << 10 | (4 * y) << 5 | 7 * y);
          }));
    // Plain MODULATE would take alpha from the texel alone, and the vertex alphas of 200 down to
    // 40 would have no effect.
    State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLESTRIP, {Tl(2, 20, Argb(200, 255, 255, 255), 0.4f, 0, 0), Tl(46, 18, Argb(90, 255, 255, 255), 0.4f, 1, 0),
                                           Tl(2, 30, Argb(160, 255, 255, 255), 0.4f, 0, 1), Tl(46, 31, Argb(40, 255, 255, 255), 0.4f, 1, 1)}),
              D3D_OK);
    ExpectGolden("device_effects");
}

TEST_F(DeviceGoldenTest, WireframeLinesPointsAndFlatShading)
{
    CreateTargetAndDevice(32, 32, PixelFormat::Rgb565(), 16);
    D3DMATRIX projection = Projection(kFov60, 1.0f, 1.0f, 100.0f);
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    D3DMATRIX world = RotationY(0.8775826f, 0.4794255f);
    world._43 = 4.0f;
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &world), D3D_OK);
    // A wireframe pyramid.
    State(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    std::vector<D3DLVERTEX> pyramid = {Lv(0, 1, 0, Argb(255, 255, 255, 0)), Lv(-1, -1, -1, Argb(255, 255, 0, 0)),
                                       Lv(1, -1, -1, Argb(255, 0, 255, 0)), Lv(1, -1, 1, Argb(255, 0, 0, 255)),
                                       Lv(-1, -1, 1, Argb(255, 255, 255, 255))};
    // Four sides meet at vertex 0; no triangle closes the base.
    ASSERT_EQ(DrawIndexed(D3DPT_TRIANGLELIST, D3DVT_LVERTEX, pyramid.data(), 5, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}),
              D3D_OK);
    // A flat-shaded fan in the corner, a Gouraud line strip and points.
    State(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    // Flat shading fills a triangle with one vertex's colour, so the fan's two triangles show no
    // gradient.
    State(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLEFAN, {Tl(2, 2, Argb(255, 255, 128, 0)), Tl(12, 2, Argb(255, 0, 128, 255)),
                                         Tl(12, 8, Argb(255, 128, 255, 0)), Tl(6, 12, Argb(255, 255, 0, 128))}),
              D3D_OK);
    // Needed before the strip, whose colours are meant to run between its vertices.
    State(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    ASSERT_EQ(DrawTl(D3DPT_LINESTRIP, {Tl(1, 30, Argb(255, 255, 0, 0)), Tl(16, 20.5f, Argb(255, 0, 255, 0)),
                                       Tl(30.4f, 29.6f, Argb(255, 0, 0, 255))}),
              D3D_OK);
    // The last point lies between pixels, so the image also fixes how positions are rounded.
    ASSERT_EQ(DrawTl(D3DPT_POINTLIST, {Tl(28, 3, Argb(255, 255, 0, 255)), Tl(29, 5, Argb(255, 0, 255, 255)),
                                       Tl(30.2f, 7.7f, Argb(255, 255, 255, 255))}),
              D3D_OK);
    ExpectGolden("device_lines");
}

} // namespace
