// What the software Direct3D device draws: coverage and the fill rule, the
// viewport, depth, culling, texturing and its blend modes, colour key, alpha
// blending, fog, transforms and clipping, shading, lines and points, and
// the results of bad calls.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "DeviceTestSupport.h"
#include "platform/ddraw/MemorySurface.h"

namespace {

using namespace device_test;

// Draws small scenes on a software Direct3D device and checks the pixels that come back. A test
// sets render states, clears with ClearTo, sends vertices through DrawTl (screen coordinates),
// DrawLit (vertices that go through the transforms) or DrawIndexed, then reads the picture with
// Pixel, Pixels or CountNot. States persist from draw to draw inside a test, so the order of State
// calls matters, and a quad drawn over another without a clear has to pass the depth test against
// it. Flat results are compared exactly as 5-6-5 values; blended or filtered ones are decoded to
// 8-bit channels and compared with a tolerance.
struct Rgb
{
    int r, g, b;
};

// Splits a 5-6-5 pixel into its fields and widens them towards 8 bits. Red needs no mask because
// the shift leaves only five bits: 0xF81F gives fields 31, 0 and 31.
Rgb Decode(uint16_t p)
{
    return Rgb{Widen5(p >> 11), Widen6((p >> 5) & 63), Widen5(p & 31)};
}

// Within the rounding of a 5-6-5 pixel (8-bit steps of 8 and 4) plus a little.
void ExpectNear(uint16_t pixel, Rgb want, const char* what)
{
    const Rgb got = Decode(pixel);
    EXPECT_NEAR(got.r, want.r, 9) << what;
    EXPECT_NEAR(got.g, want.g, 5) << what;
    EXPECT_NEAR(got.b, want.b, 9) << what;
}

// Two triangles that share the diagonal from the top left to the bottom right corner, both
// clockwise on screen, with texture coordinates running from 0 to 1 across the rectangle. The
// default specular is black with alpha 255, so it adds no colour and, where the alpha is read as a
// fog factor, means no fog.
std::vector<D3DTLVERTEX> Quad(float x0, float y0, float x1, float y1, D3DCOLOR color = 0xFFFFFFFF, float z = 0.5f,
                              D3DCOLOR specular = 0xFF000000)
{
    return {Tl(x0, y0, color, z, 0, 0, 1, specular), Tl(x1, y0, color, z, 1, 0, 1, specular),
            Tl(x1, y1, color, z, 1, 1, 1, specular), Tl(x0, y0, color, z, 0, 0, 1, specular),
            Tl(x1, y1, color, z, 1, 1, 1, specular), Tl(x0, y1, color, z, 0, 1, 1, specular)};
}

// Adds nothing to the base fixture; it gives these tests a group of their own. GoogleTest builds a
// new fixture object for each test, so members set in one are not seen by the next.
class DeviceDrawTest : public DeviceTest
{
};

// The expected bounds follow from pixel centres lying at whole coordinates: a column x is covered
// when x0 <= x < x1, and rows work the same way. An edge from 2.5 to 10.5 gives columns 3 to 10,
// and one from 0 to 4 gives 0 to 3, since 0 is on the left edge and 4 on the right.
TEST_F(DeviceDrawTest, RectanglesCoverThePixelCentresInsideThemByTheTopLeftRule)
{
    struct Case
    {
        float x0, y0, x1, y1;
        // All four bounds are inclusive, and already cut to the target.
        int firstColumn, lastColumn, firstRow, lastRow;
    };
    const Case cases[] = {
        {2.5f, 3.5f, 10.5f, 7.5f, 3, 10, 4, 7},   // centres exactly on the left and top edges belong
        {0.0f, 0.0f, 4.0f, 4.0f, 0, 3, 0, 3},
        {1.2f, 1.7f, 5.0f, 6.0f, 2, 4, 2, 5},
        {30.0f, 30.0f, 40.0f, 40.0f, 30, 31, 30, 31},   // cut by the target
    };
    for (const Case& c : cases) {
        // Every case paints white at the same depth, so the previous rectangle has to go first or
        // its pixels would count as stray ones.
        ClearTo(0, 0, 0);
        ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(c.x0, c.y0, c.x1, c.y1)), D3D_OK);
        const std::vector<uint16_t> pixels = Pixels();
        for (int y = 0; y < static_cast<int>(kSize); ++y)
            for (int x = 0; x < static_cast<int>(kSize); ++x) {
                const bool inside = x >= c.firstColumn && x <= c.lastColumn && y >= c.firstRow && y <= c.lastRow;
                // Each pixel of the target is compared, not just the corners, so a gap along the
                // shared diagonal or a stray pixel outside fails as well.
                ASSERT_EQ(pixels[y * kSize + x], inside ? 0xFFFF : 0x0000)
                    << "rectangle (" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ") pixel " << x
                    << "," << y;
            }
    }
}

// Checks that neighbouring triangles neither overlap nor leave gaps along the edges they share,
// whichever way the edges slope.
TEST_F(DeviceDrawTest, TrianglesSharingEdgesTouchEveryPixelExactlyOnce)
{
    // A jittered grid split into triangles, drawn with additive blending of
    // a value that adds one step of red: any pixel drawn twice or missed shows.
    State(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    // With both factors at one, each hit adds to what is there: one hit leaves red 1 of 31, two
    // hits leave 2, and a miss leaves 0.
    State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    // With depth testing on, a second hit on a pixel could be rejected and the double coverage
    // would go unseen.
    State(D3DRENDERSTATE_ZENABLE, FALSE);
    // The seed is fixed, so repeated runs of one build draw the same grid. The standard does not
    // fix how the distribution turns engine output into floats, so another library may give other
    // positions.
    std::mt19937 random(7);
    // Grid points start 32 / 6 = 5.33 pixels apart. Two neighbours moving 1.6 towards each other
    // still keep about 2.13 between them, so columns and rows stay in order.
    std::uniform_real_distribution<float> jitter(-1.6f, 1.6f);
    constexpr int kCells = 6;
    float px[kCells + 1][kCells + 1], py[kCells + 1][kCells + 1];
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i) {
            // Points on the outer border are not jittered, so the grid's outline is the target's
            // outline and every pixel has to be hit.
            px[j][i] = static_cast<float>(i) * kSize / kCells + ((i == 0 || i == kCells) ? 0.0f : jitter(random));
            py[j][i] = static_cast<float>(j) * kSize / kCells + ((j == 0 || j == kCells) ? 0.0f : jitter(random));
        }
    // Red 8 of 255 is one step of a 5-bit channel (8 >> 3 = 1), the smallest amount the target can
    // hold.
    const D3DCOLOR red = Argb(255, 8, 0, 0);
    std::vector<D3DTLVERTEX> vertices;
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            // Corners run a, b, c, d clockwise from the top left. Even cells are split along a-c
            // with clockwise triangles, odd ones along b-d with counter-clockwise triangles, so
            // the test needs culling to be off.
            const D3DTLVERTEX a = Tl(px[j][i], py[j][i], red), b = Tl(px[j][i + 1], py[j][i + 1], red);
            const D3DTLVERTEX c = Tl(px[j + 1][i + 1], py[j + 1][i + 1], red), d = Tl(px[j + 1][i], py[j + 1][i], red);
            // Alternate the diagonal, and the winding, from cell to cell.
            if ((i + j) % 2 == 0)
                vertices.insert(vertices.end(), {a, b, c, a, c, d});
            else
                vertices.insert(vertices.end(), {a, d, b, b, d, c});
        }
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, vertices), D3D_OK);
    const std::vector<uint16_t> pixels = Pixels();
    // One red step everywhere, 1 << 11 = 0x0800. The comparison is exact because a tolerance would
    // accept a miss or a double hit.
    for (int i = 0; i < static_cast<int>(pixels.size()); ++i)
        ASSERT_EQ(pixels[i], 1u << 11) << "pixel " << i % kSize << "," << i / kSize;
}

TEST_F(DeviceDrawTest, NothingIsDrawnOutsideTheViewport)
{
    // Left 8, top 4, width 16 and height 20 leave columns 8 to 23 and rows 4 to 23 open.
    SetViewport(8, 4, 16, 20);
    // The triangle's slanted edge is x + y = 200, far beyond the target, so the viewport alone
    // decides what shows.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, {Tl(-100, -100), Tl(300, -100), Tl(-100, 300)}), D3D_OK);
    // The same through the transform: a huge quad in front of the eye.
    D3DMATRIX projection = Projection(1.5f, 1.0f, 1.0f, 100.0f);
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    // At depth 50 this field of view reaches about 50 * tan(0.75) = 47 to each side, so corners at
    // 500 lie well outside it. The target is not cleared after the first draw, so a leak from
    // either draw shows up in the one check below.
    ASSERT_EQ(DrawLit(D3DPT_TRIANGLEFAN, {Lv(-500, -500, 50), Lv(500, -500, 50), Lv(500, 500, 50), Lv(-500, 500, 50)}),
              D3D_OK);
    const std::vector<uint16_t> pixels = Pixels();
    for (int y = 0; y < static_cast<int>(kSize); ++y)
        for (int x = 0; x < static_cast<int>(kSize); ++x) {
            const bool inside = x >= 8 && x < 24 && y >= 4 && y < 24;
            ASSERT_EQ(pixels[y * kSize + x], inside ? 0xFFFF : 0) << x << "," << y;
        }
}

// Each case lays down red at depth 0.5 and then green at another depth, and the colour left tells
// whether the comparison let green through.
TEST_F(DeviceDrawTest, DepthComparesWritesAndCanBeSwitchedOff)
{
    struct Case
    {
        DWORD func;
        float z;
        // True when the new depth compared with the stored 0.5 passes. For LESS, 0.3 < 0.5 passes
        // and 0.5 < 0.5 does not.
        bool secondWins;
    };
    const Case cases[] = {
        {D3DCMP_LESS, 0.3f, true},          {D3DCMP_LESS, 0.5f, false},      {D3DCMP_LESSEQUAL, 0.5f, true},
        {D3DCMP_LESSEQUAL, 0.7f, false},    {D3DCMP_GREATER, 0.7f, true},    {D3DCMP_GREATER, 0.3f, false},
        {D3DCMP_EQUAL, 0.5f, true},         {D3DCMP_EQUAL, 0.51f, false},    {D3DCMP_NOTEQUAL, 0.5f, false},
        {D3DCMP_NOTEQUAL, 0.2f, true},      {D3DCMP_GREATEREQUAL, 0.5f, true}, {D3DCMP_NEVER, 0.1f, false},
        {D3DCMP_ALWAYS, 0.9f, true},
    };
    for (const Case& c : cases) {
        ClearTo(0, 0, 0);
        // The function has to be set back for the first quad. Left over from the case before,
        // NEVER for example would keep red out and make the result meaningless.
        State(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
        ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 16, 16, Argb(255, 255, 0, 0), 0.5f)), D3D_OK);
        State(D3DRENDERSTATE_ZFUNC, c.func);
        ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 16, 16, Argb(255, 0, 255, 0), c.z)), D3D_OK);
        EXPECT_EQ(Pixel(8, 8), c.secondWins ? 0x07E0 : 0xF800) << "function " << c.func << " z " << c.z;
    }

    // Without depth writes the buffer keeps the first quad's depth.
    ClearTo(0, 0, 0);
    State(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 16, 16, Argb(255, 255, 0, 0), 0.5f)), D3D_OK);
    // Green at 0.3 still has to pass the test against 0.5, but leaves 0.5 in the buffer. Blue at
    // 0.4 then passes; had 0.3 been stored, blue would fail and green would stay.
    State(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 16, 16, Argb(255, 0, 255, 0), 0.3f)), D3D_OK);
    State(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 16, 16, Argb(255, 0, 0, 255), 0.4f)), D3D_OK);
    EXPECT_EQ(Pixel(8, 8), 0x001F);

    // Depth off: drawn whatever the depth, and nothing written to the buffer.
    State(D3DRENDERSTATE_ZENABLE, FALSE);
    // At 0.99 this quad would fail against the stored 0.4, so white showing means the test was
    // skipped. If it had written its depth, the red quad at 0.45 below would pass and replace the
    // white.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 16, 16, Argb(255, 255, 255, 255), 0.99f)), D3D_OK);
    EXPECT_EQ(Pixel(8, 8), 0xFFFF);
    State(D3DRENDERSTATE_ZENABLE, TRUE);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 16, 16, Argb(255, 255, 0, 0), 0.45f)), D3D_OK);
    EXPECT_EQ(Pixel(8, 8), 0xFFFF) << "0.45 is behind the 0.4 still in the buffer";
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 16, 16, Argb(255, 255, 0, 0), 0.35f)), D3D_OK);
    EXPECT_EQ(Pixel(8, 8), 0xF800);
}

// The cull mode names the winding that is thrown away, so D3DCULL_CW drops the clockwise triangle
// and keeps the other. Both triangles cover pixel 5,5, since 5 + 5 is well below their slanted
// edge at x + y = 22.
TEST_F(DeviceDrawTest, CullingFollowsTheWindingOnScreen)
{
    // Clockwise on screen (y runs down), then counter-clockwise.
    const std::vector<D3DTLVERTEX> clockwise = {Tl(2, 2), Tl(20, 2), Tl(2, 20)};
    const std::vector<D3DTLVERTEX> counter = {Tl(2, 2), Tl(2, 20), Tl(20, 2)};
    struct Case
    {
        DWORD mode;
        bool clockwiseDrawn;
        bool counterDrawn;
    };
    for (const Case& c : {Case{D3DCULL_NONE, true, true}, Case{D3DCULL_CW, false, true}, Case{D3DCULL_CCW, true, false}}) {
        State(D3DRENDERSTATE_CULLMODE, c.mode);
        ClearTo(0, 0, 0);
        ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, clockwise), D3D_OK);
        EXPECT_EQ(Pixel(5, 5) != 0, c.clockwiseDrawn) << "mode " << c.mode;
        ClearTo(0, 0, 0);
        ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, counter), D3D_OK);
        EXPECT_EQ(Pixel(5, 5) != 0, c.counterDrawn) << "mode " << c.mode;
    }
    // Through the transforms: counter-clockwise culling keeps a triangle
    // that is clockwise as the eye sees it (y up in clip space).
    State(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    ClearTo(0, 0, 0);
    // No transform is set in this test, so the coordinates act as clip coordinates. With y up,
    // bottom left, top, bottom right is clockwise; on the 32-pixel target the corners land near
    // (8,24), (16,8) and (24,24), around the pixel that is checked.
    ASSERT_EQ(DrawLit(D3DPT_TRIANGLELIST, {Lv(-0.5f, -0.5f, 0.5f), Lv(0, 0.5f, 0.5f), Lv(0.5f, -0.5f, 0.5f)}), D3D_OK);
    EXPECT_NE(Pixel(16, 16), 0);
    ClearTo(0, 0, 0);
    // The last two vertices swapped: the same area with the opposite winding, so culling alone
    // explains the empty pixel.
    ASSERT_EQ(DrawLit(D3DPT_TRIANGLELIST, {Lv(-0.5f, -0.5f, 0.5f), Lv(0.5f, -0.5f, 0.5f), Lv(0, 0.5f, 0.5f)}), D3D_OK);
    EXPECT_EQ(Pixel(16, 16), 0);
}

TEST_F(DeviceDrawTest, TextureBlendModesCombineTexelAndVertexColour)
{
    // One texel of 4-4-4-4: alpha 8/15, red 15/15, green 8/15, blue 0.
    const D3DTEXTUREHANDLE texture =
        MakeTexture(1, 1, PixelFormat::Argb4444(), [](int, int, int) { return 0x8F80u; });
    // Handle 0 means no texture, as used at the end of this test, so a failed creation would turn
    // every case into an untextured draw.
    ASSERT_NE(texture, 0u);
    State(D3DRENDERSTATE_TEXTUREHANDLE, texture);
    // Alpha 128, red 128, green 255 and blue 64: each channel differs from the texel's, so the
    // modes give results that can be told apart.
    const D3DCOLOR vertex = Argb(128, 128, 255, 64);
    // The texel's alpha on the 0 to 1 scale: 8 of 15 is 136 of 255.
    const float ta = 136.0f / 255.0f;
    struct Case
    {
        DWORD blend;
        Rgb want;
    };
    // Decal and copy give the texel alone. Modulate multiplies: red 255 * 128 / 255 = 128 and blue
    // 0 * 64 = 0. Decal-alpha moves from the vertex colour to the texel by the texel's alpha,
    // giving about 195, 191 and 29. Add saturates, so 255 + 128 stays 255 while blue is 0 + 64.
    const Case cases[] = {
        {D3DTBLEND_DECAL, {255, 136, 0}},
        {D3DTBLEND_COPY, {255, 136, 0}},
        {D3DTBLEND_MODULATE, {128, 136, 0}},
        {D3DTBLEND_MODULATEALPHA, {128, 136, 0}},
        {D3DTBLEND_DECALALPHA,
         {static_cast<int>(128 + (255 - 128) * ta), static_cast<int>(255 + (136 - 255) * ta),
          static_cast<int>(64 - 64 * ta)}},
        {D3DTBLEND_ADD, {255, 255, 64}},
    };
    for (const Case& c : cases) {
        ClearTo(0, 0, 0);
        State(D3DRENDERSTATE_TEXTUREMAPBLEND, c.blend);
        ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8, vertex)), D3D_OK);
        ExpectNear(Pixel(4, 4), c.want, ("blend " + std::to_string(c.blend)).c_str());
    }
    // No texture: the vertex colour.
    State(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    ClearTo(0, 0, 0);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8, vertex)), D3D_OK);
    ExpectNear(Pixel(4, 4), Rgb{128, 255, 64}, "untextured");
}

// The source alpha becomes visible by blending white over black: the grey level that comes out is
// the alpha that went in.
TEST_F(DeviceDrawTest, ModulateTakesTheTexelAlphaOnlyWhenTheTextureHasOne)
{
    State(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
    const D3DCOLOR vertex = Argb(64, 255, 255, 255);
    // 5-6-5 white: no alpha, so the vertex alpha (64) blends.
    State(D3DRENDERSTATE_TEXTUREHANDLE, MakeTexture(1, 1, PixelFormat::Rgb565(), [](int, int, int) { return 0xFFFFu; }));
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8, vertex)), D3D_OK);
    // 255 * 64 / 255 = 64. If a format without alpha were read as opaque, the result would be full
    // white.
    ExpectNear(Pixel(4, 4), Rgb{64, 64, 64}, "vertex alpha");
    // 4-4-4-4 white with alpha 12/15: the texel alpha (204) blends.
    ClearTo(0, 0, 0);
    State(D3DRENDERSTATE_TEXTUREHANDLE, MakeTexture(1, 1, PixelFormat::Argb4444(), [](int, int, int) { return 0xCFFFu; }));
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8, vertex)), D3D_OK);
    // The texel's alpha replaces the vertex's. A product of the two would give 204 * 64 / 255 =
    // 51.
    ExpectNear(Pixel(4, 4), Rgb{204, 204, 204}, "texel alpha");
}

// A keyed texel must skip the depth write as well as the colour. Otherwise invisible pixels would
// hide whatever is drawn behind them later.
TEST_F(DeviceDrawTest, ColourKeyedTexelsLeaveTheTargetAndDepthAlone)
{
    IDirectDrawSurface* surface = nullptr;
    // Left texel magenta (the key), right texel green.
    const D3DTEXTUREHANDLE texture =
        MakeTexture(2, 1, PixelFormat::Rgb565(), [](int x, int, int) { return x == 0 ? 0xF81Fu : 0x07E0u; }, &surface);
    // The two numbers are the low and the high end of the key; equal ends match one value.
    DDCOLORKEY key{0xF81F, 0xF81F};
    ASSERT_EQ(static_cast<IDirectDrawSurface3*>(surface)->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    State(D3DRENDERSTATE_TEXTUREHANDLE, texture);
    State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);

    ClearTo(0, 0, 255);
    State(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    // The two texels stretch over 16 pixels, eight columns each: column 3 reads the magenta one (u
    // = 3 / 16) and column 12 the green one (u = 12 / 16). Depth 0.2 leaves room for the later
    // quad behind.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 16, 4, 0xFFFFFFFF, 0.2f)), D3D_OK);
    EXPECT_EQ(Pixel(3, 1), 0x001F) << "keyed texel: background stays";
    EXPECT_EQ(Pixel(12, 1), 0x07E0);
    // The keyed pixels kept their far depth: a red quad behind the first shows there only.
    State(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    // Red at 0.6 loses to the green pixels' 0.2 but beats the cleared depth, so it appears just
    // where the key left a hole.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 16, 4, Argb(255, 255, 0, 0), 0.6f)), D3D_OK);
    EXPECT_EQ(Pixel(3, 1), 0xF800);
    EXPECT_EQ(Pixel(12, 1), 0x07E0);

    ClearTo(0, 0, 255);
    State(D3DRENDERSTATE_TEXTUREHANDLE, texture);
    State(D3DRENDERSTATE_COLORKEYENABLE, FALSE);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 16, 4)), D3D_OK);
    EXPECT_EQ(Pixel(3, 1), 0xF81F) << "keying off: the key colour is drawn";

    // A key range (DDCKEY_COLORSPACE) takes every value inside it.
    DDCOLORKEY range{0xF800, 0xF81F};
    ASSERT_EQ(static_cast<IDirectDrawSurface3*>(surface)->SetColorKey(DDCKEY_SRCBLT | DDCKEY_COLORSPACE, &range), DD_OK);
    State(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    ClearTo(0, 0, 255);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 16, 4)), D3D_OK);
    // Magenta is the upper end of the range, so this also shows that the end itself is included.
    EXPECT_EQ(Pixel(3, 1), 0x001F);
}

// Each result is source * source factor + target * destination factor, worked out per channel with
// red at alpha 128 over pure blue.
TEST_F(DeviceDrawTest, AlphaBlendingUsesTheSourceAndDestinationFactors)
{
    struct Case
    {
        DWORD source;
        DWORD dest;
        Rgb want;   // red with alpha 128 over blue
    };
    // SRCALPHA with INVSRCALPHA gives red 255 * 128 / 255 = 128 and blue 255 * 127 / 255 = 127.
    // The two BOTH modes set both factors at once, so blue remains although the destination factor
    // says ZERO. With DESTCOLOR the red source is multiplied by a target red of 0 and vanishes;
    // with INVSRCCOLOR blue survives because the source has none.
    const Case cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, {128, 0, 127}},
        {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, {128, 0, 127}},
        {D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, {127, 0, 128}},
        {D3DBLEND_ONE, D3DBLEND_ONE, {255, 0, 255}},
        {D3DBLEND_ZERO, D3DBLEND_ONE, {0, 0, 255}},
        {D3DBLEND_ONE, D3DBLEND_ZERO, {255, 0, 0}},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, {0, 0, 0}},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, {255, 0, 0}},
        {D3DBLEND_ONE, D3DBLEND_SRCCOLOR, {255, 0, 0}},
        {D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR, {255, 0, 255}},
        {D3DBLEND_ZERO, D3DBLEND_DESTALPHA, {0, 0, 255}},   // a target without alpha reads as opaque
    };
    State(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    for (const Case& c : cases) {
        ClearTo(0, 0, 255);
        State(D3DRENDERSTATE_SRCBLEND, c.source);
        State(D3DRENDERSTATE_DESTBLEND, c.dest);
        ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8, Argb(128, 255, 0, 0))), D3D_OK);
        ExpectNear(Pixel(4, 4), c.want, ("factors " + std::to_string(c.source) + "/" + std::to_string(c.dest)).c_str());
    }
    // With blending off the alpha of 128 must have no effect, hence the exact full red.
    State(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    ClearTo(0, 0, 255);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8, Argb(128, 255, 0, 0))), D3D_OK);
    EXPECT_EQ(Pixel(4, 4), 0xF800);
}

// With GREATER and a reference of 128, alpha 100 is dropped and 200 is kept. Blending stays off,
// so the kept pixel is full red, not a mix with the background.
TEST_F(DeviceDrawTest, AlphaTestDropsPixelsFailingTheReference)
{
    State(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
    State(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER);
    State(D3DRENDERSTATE_ALPHAREF, 128);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8, Argb(100, 255, 0, 0))), D3D_OK);
    EXPECT_EQ(Pixel(4, 4), 0);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8, Argb(200, 255, 0, 0))), D3D_OK);
    EXPECT_EQ(Pixel(4, 4), 0xF800);
}

// The alpha acts as the share of the pixel's own colour: 255 leaves it alone and 0 gives pure fog.
// At 128, white in green fog keeps 128 of red and blue, while green stays 255 because both colours
// have it in full.
TEST_F(DeviceDrawTest, VertexFogComesFromTheSpecularAlpha)
{
    State(D3DRENDERSTATE_FOGENABLE, TRUE);
    State(D3DRENDERSTATE_FOGCOLOR, Argb(255, 0, 255, 0));
    struct Case
    {
        int fog;
        Rgb want;
    };
    for (const Case& c : {Case{255, {255, 255, 255}}, Case{0, {0, 255, 0}}, Case{128, {128, 255, 128}}}) {
        ClearTo(0, 0, 0);
        ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8, 0xFFFFFFFF, 0.5f, Argb(c.fog, 0, 0, 0))), D3D_OK);
        ExpectNear(Pixel(4, 4), c.want, ("fog " + std::to_string(c.fog)).c_str());
    }
    State(D3DRENDERSTATE_FOGENABLE, FALSE);
    ClearTo(0, 0, 0);
    // Specular alpha 0 would mean full fog, so white here shows that the switch is obeyed.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8, 0xFFFFFFFF, 0.5f, Argb(0, 0, 0, 0))), D3D_OK);
    EXPECT_EQ(Pixel(4, 4), 0xFFFF);
}

// The share of own colour is (end - depth) / (end - start), held between 0 and 1. Depth 5 lies
// before the start and stays white, 15 gives (20 - 15) / 10 = 0.5, and 30 lies past the end and is
// all fog.
TEST_F(DeviceDrawTest, LinearFogModeFogsByDistanceFromTheEye)
{
    // 1.5707964 is 90 degrees in radians, so the view reaches as far to each side as it is deep.
    D3DMATRIX projection = Projection(1.5707964f, 1.0f, 1.0f, 100.0f);
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    State(D3DRENDERSTATE_FOGENABLE, TRUE);
    State(D3DRENDERSTATE_FOGCOLOR, Argb(255, 0, 0, 255));
    ASSERT_EQ(mDevice->SetLightState(D3DLIGHTSTATE_FOGMODE, D3DFOG_LINEAR), D3D_OK);
    // Light states take a DWORD, so the float has to go through FloatState; a plain conversion
    // would pass the integer 10.
    ASSERT_EQ(mDevice->SetLightState(D3DLIGHTSTATE_FOGSTART, FloatState(10.0f)), D3D_OK);
    ASSERT_EQ(mDevice->SetLightState(D3DLIGHTSTATE_FOGEND, FloatState(20.0f)), D3D_OK);
    struct Case
    {
        float depth;
        Rgb want;
    };
    for (const Case& c : {Case{5.0f, {255, 255, 255}}, Case{15.0f, {128, 128, 255}}, Case{30.0f, {0, 0, 255}}}) {
        ClearTo(0, 0, 0);
        const float s = c.depth * 2.0f;   // wider than the view at that depth
        ASSERT_EQ(DrawLit(D3DPT_TRIANGLEFAN,
                          {Lv(-s, -s, c.depth), Lv(s, -s, c.depth), Lv(s, s, c.depth), Lv(-s, s, c.depth)}),
                  D3D_OK);
        ExpectNear(Pixel(16, 16), c.want, ("depth " + std::to_string(c.depth)).c_str());
    }
}

TEST_F(DeviceDrawTest, VerticesAreTransformedByWorldViewAndProjection)
{
    // 90 degrees, aspect 1: a point at depth 10 and x = 5 lands a quarter
    // of the width right of the centre.
    D3DMATRIX projection = Projection(1.5707964f, 1.0f, 1.0f, 100.0f);
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    // A triangle 0.2 units wide. At depth 10 the view's half width of 10 units covers 16 pixels,
    // so it reaches only 0.16 pixels to each side and can cover one pixel centre at most.
    auto dot = [&](float x, float y, float z) {
        return std::vector<D3DLVERTEX>{Lv(x - 0.1f, y - 0.1f, z), Lv(x, y + 0.1f, z), Lv(x + 0.1f, y - 0.1f, z)};
    };
    ASSERT_EQ(DrawLit(D3DPT_TRIANGLELIST, dot(0, 0, 10)), D3D_OK);
    EXPECT_EQ(Pixel(16, 16), 0xFFFF);
    // The count catches a second pixel, which would mean the position is off by a fraction or the
    // fill rule has changed.
    EXPECT_EQ(CountNot(0), 1);

    ClearTo(0, 0, 0);
    D3DMATRIX world = Identity();
    world._41 = 5.0f;   // translation row
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &world), D3D_OK);
    D3DMATRIX view = Identity();
    view._42 = 5.0f;   // the world moves up: the dot shows above the centre
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &view), D3D_OK);
    ASSERT_EQ(DrawLit(D3DPT_TRIANGLELIST, dot(0, 0, 10)), D3D_OK);
    // An offset of 5 at depth 10 is half of the half width, 8 pixels: column 16 + 8 = 24, and row
    // 16 - 8 = 8 because rows run down while y runs up.
    EXPECT_EQ(Pixel(24, 8), 0xFFFF);
    EXPECT_EQ(CountNot(0), 1);
}

TEST_F(DeviceDrawTest, TrianglesCrossingTheNearPlaneAreCut)
{
    D3DMATRIX projection = Projection(1.5707964f, 1.0f, 1.0f, 100.0f);
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    // A floor below the eye from behind it to far ahead: only the lower half
    // of the view shows it.
    ASSERT_EQ(DrawLit(D3DPT_TRIANGLEFAN, {Lv(-50, -1, -5), Lv(50, -1, -5), Lv(50, -1, 90), Lv(-50, -1, 90)}), D3D_OK);
    const std::vector<uint16_t> pixels = Pixels();
    for (int x = 0; x < static_cast<int>(kSize); ++x) {
        // The bottom row fills only if the cut is made exactly at the near plane. Dropping the
        // whole triangle, or dividing by a negative w behind the eye, would leave it empty or send
        // pixels above the horizon.
        EXPECT_EQ(pixels[31 * kSize + x], 0xFFFF) << x;
        EXPECT_EQ(pixels[10 * kSize + x], 0) << x;
    }
    // Wholly behind the eye, or at w = 0: nothing.
    ClearTo(0, 0, 0);
    ASSERT_EQ(DrawLit(D3DPT_TRIANGLELIST, {Lv(-5, -5, -3), Lv(5, -5, -3), Lv(0, 5, -3)}), D3D_OK);
    // Here w is 0 at every vertex, so clipping has to come before the division by w.
    ASSERT_EQ(DrawLit(D3DPT_TRIANGLELIST, {Lv(-5, -5, 0), Lv(5, -5, 0), Lv(0, 5, 0)}), D3D_OK);
    EXPECT_EQ(CountNot(0), 0);
}

TEST_F(DeviceDrawTest, GouraudInterpolatesAndFlatTakesTheFirstVertex)
{
    const std::vector<D3DTLVERTEX> triangle = {Tl(0, 0, Argb(255, 255, 0, 0)), Tl(30, 0, Argb(255, 0, 255, 0)),
                                               Tl(0, 30, Argb(255, 0, 0, 255))};
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, triangle), D3D_OK);
    // Pixel 10,10 weighs the three corners equally, 255 / 3 = 85. At 1,1 the red corner weighs 28
    // / 30, giving 238, and the other two 1 / 30 each, giving about 8.
    ExpectNear(Pixel(10, 10), Rgb{85, 85, 85}, "centroid");
    ExpectNear(Pixel(1, 1), Rgb{238, 8, 8}, "near the red corner");

    State(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    ClearTo(0, 0, 0);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, triangle), D3D_OK);
    EXPECT_EQ(Pixel(10, 10), 0xF800);
    // Close to the green corner, where interpolation would show mostly green; flat shading still
    // gives the first vertex's red.
    EXPECT_EQ(Pixel(25, 2), 0xF800);

    // Strips colour triangle k by vertex k; fans by the vertex after the centre.
    const D3DCOLOR c[4] = {Argb(255, 255, 0, 0), Argb(255, 0, 255, 0), Argb(255, 0, 0, 255), Argb(255, 255, 255, 0)};
    ClearTo(0, 0, 0);
    // The triangles are vertices 0, 1, 2 and 1, 2, 3, so their first vertices are red and green.
    // Pixels 3,3 and 13,13 lie on either side of the shared edge x + y = 16.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLESTRIP, {Tl(0, 0, c[0]), Tl(16, 0, c[1]), Tl(0, 16, c[2]), Tl(16, 16, c[3])}), D3D_OK);
    EXPECT_EQ(Pixel(3, 3), 0xF800);
    EXPECT_EQ(Pixel(13, 13), 0x07E0);
    ClearTo(0, 0, 0);
    // The triangles are 0, 1, 2 and 0, 2, 3. Taking the shared centre as the first vertex would
    // make both red; the expected colours come from vertices 1 and 2.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLEFAN, {Tl(0, 0, c[0]), Tl(16, 0, c[1]), Tl(16, 16, c[2]), Tl(0, 16, c[3])}), D3D_OK);
    EXPECT_EQ(Pixel(13, 3), 0x07E0);
    EXPECT_EQ(Pixel(3, 13), 0x001F);
}

TEST_F(DeviceDrawTest, SpecularAddsWhenEnabled)
{
    const auto quad = Quad(0, 0, 8, 8, Argb(255, 100, 0, 0), 0.5f, Argb(255, 0, 100, 0));
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, quad), D3D_OK);
    ExpectNear(Pixel(4, 4), Rgb{100, 0, 0}, "specular off");
    State(D3DRENDERSTATE_SPECULARENABLE, TRUE);
    // Drawn at the same depth as the first quad with no clear between, so it replaces it only
    // while the depth function lets equal values pass.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, quad), D3D_OK);
    ExpectNear(Pixel(4, 4), Rgb{100, 100, 0}, "specular on");
}

// The strip and the indexed fan split the rectangle along one diagonal, the list and the plain fan
// along the other, so equal pictures also show that the diagonal leaves no trace.
TEST_F(DeviceDrawTest, StripsFansAndIndexedListsCoverTheSameQuad)
{
    // The reference and its copies share one depth; with the test off, only coverage matters.
    State(D3DRENDERSTATE_ZENABLE, FALSE);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(3, 5, 19, 13)), D3D_OK);
    const std::vector<uint16_t> reference = Pixels();
    // Columns 3 to 18 and rows 5 to 12. This pins the reference itself, so the comparisons below
    // cannot pass with empty pictures.
    ASSERT_EQ(CountNot(0), 16 * 8);

    ClearTo(0, 0, 0);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLESTRIP, {Tl(3, 5), Tl(19, 5), Tl(3, 13), Tl(19, 13)}), D3D_OK);
    EXPECT_EQ(Pixels(), reference) << "strip";
    ClearTo(0, 0, 0);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLEFAN, {Tl(3, 5), Tl(19, 5), Tl(19, 13), Tl(3, 13)}), D3D_OK);
    EXPECT_EQ(Pixels(), reference) << "fan";
    ClearTo(0, 0, 0);
    std::vector<D3DTLVERTEX> corners = {Tl(3, 5), Tl(19, 5), Tl(19, 13), Tl(3, 13)};
    ASSERT_EQ(DrawIndexed(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, corners.data(), 4, {0, 1, 2, 0, 2, 3}), D3D_OK);
    EXPECT_EQ(Pixels(), reference) << "indexed list";
    ClearTo(0, 0, 0);
    // Starting the indices at corner 3 makes the bottom left the centre of the fan: triangles 3,
    // 0, 1 and 3, 1, 2.
    ASSERT_EQ(DrawIndexed(D3DPT_TRIANGLEFAN, D3DVT_TLVERTEX, corners.data(), 4, {3, 0, 1, 2}), D3D_OK);
    EXPECT_EQ(Pixels(), reference) << "indexed fan";
}

TEST_F(DeviceDrawTest, LinesAndPointsDrawEveryPixelFromEndToEnd)
{
    ASSERT_EQ(DrawTl(D3DPT_LINELIST, {Tl(2, 5), Tl(10, 5), Tl(20, 2), Tl(20, 9)}), D3D_OK);
    for (int x = 2; x <= 10; ++x)
        EXPECT_EQ(Pixel(x, 5), 0xFFFF) << x;
    for (int y = 2; y <= 9; ++y)
        EXPECT_EQ(Pixel(20, y), 0xFFFF) << y;
    // Both end pixels belong to a line, unlike the right and bottom edges of a triangle: 2 to 10
    // is 9 pixels and 2 to 9 is 8.
    EXPECT_EQ(CountNot(0), 9 + 8);

    ClearTo(0, 0, 0);
    ASSERT_EQ(DrawTl(D3DPT_LINESTRIP, {Tl(0, 0), Tl(7, 7), Tl(7, 0)}), D3D_OK);
    for (int i = 0; i <= 7; ++i) {
        EXPECT_EQ(Pixel(i, i), 0xFFFF) << i;
        EXPECT_EQ(Pixel(7, i), 0xFFFF) << i;
    }
    // The diagonal has 8 pixels; the second line adds 7 because the corner at 7,7 belongs to both.
    EXPECT_EQ(CountNot(0), 8 + 7);

    ClearTo(0, 0, 0);
    // Points go to the nearest pixel, so 7.4, 9.6 lands on 7, 10. The last two lie left and right
    // of the target and must be dropped, not wrapped into a neighbouring row.
    ASSERT_EQ(DrawTl(D3DPT_POINTLIST, {Tl(3, 3), Tl(7.4f, 9.6f), Tl(-3, 4), Tl(40, 4)}), D3D_OK);
    EXPECT_EQ(Pixel(3, 3), 0xFFFF);
    EXPECT_EQ(Pixel(7, 10), 0xFFFF);
    EXPECT_EQ(CountNot(0), 2);

    // A line leaving the viewport and crossing the near plane is cut.
    ClearTo(0, 0, 0);
    SetViewport(0, 0, 16, 16);
    D3DMATRIX projection = Projection(1.5707964f, 1.0f, 1.0f, 100.0f);
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    // With a 16-pixel viewport the eye's axis meets pixel 8,8. The first line runs right along row
    // 8 and leaves at column 15. The second starts behind the eye; cut at the near plane it enters
    // from below the viewport at depth 2 (row 8 + 8 * 2 / 2 = 16) and runs up column 8.
    ASSERT_EQ(DrawLit(D3DPT_LINELIST, {Lv(0, 0, 10), Lv(100, 0, 10), Lv(0, -2, -10), Lv(0, -2, 10)}), D3D_OK);
    const std::vector<uint16_t> pixels = Pixels();
    for (int y = 0; y < static_cast<int>(kSize); ++y)
        for (int x = 0; x < static_cast<int>(kSize); ++x) {
            // Columns and rows from 16 on lie outside this viewport but inside the target, so a
            // line cut only at the target's border would show here.
            if (x >= 16 || y >= 16) {
                ASSERT_EQ(pixels[y * kSize + x], 0) << x << "," << y;
            }
        }
    EXPECT_EQ(Pixel(15, 8), 0xFFFF);
    EXPECT_EQ(Pixel(8, 15), 0xFFFF);
}

TEST_F(DeviceDrawTest, WireframeAndPointFillDrawEdgesOrCorners)
{
    State(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    // The checked pixels are one from each edge: row 2, column 2, and 11,11 on the slanted edge x
    // + y = 22.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, {Tl(2, 2), Tl(20, 2), Tl(2, 20)}), D3D_OK);
    EXPECT_EQ(Pixel(10, 2), 0xFFFF);
    EXPECT_EQ(Pixel(2, 10), 0xFFFF);
    EXPECT_EQ(Pixel(11, 11), 0xFFFF);
    EXPECT_EQ(Pixel(6, 6), 0) << "inside stays empty";

    ClearTo(0, 0, 0);
    State(D3DRENDERSTATE_FILLMODE, D3DFILL_POINT);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, {Tl(2, 2), Tl(20, 2), Tl(2, 20)}), D3D_OK);
    // One pixel for each corner and nothing along the edges.
    EXPECT_EQ(CountNot(0), 3);
}

TEST_F(DeviceDrawTest, MipLevelFollowsTheTexelsPerPixel)
{
    // Four levels of one colour each: red, green, blue, white.
    const uint32_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    const D3DTEXTUREHANDLE texture = MakeTexture(
        8, 8, PixelFormat::Rgb565(), [&](int, int, int level) { return colours[level & 3]; }, nullptr, 4);
    State(D3DRENDERSTATE_TEXTUREHANDLE, texture);
    State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
    State(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPNEAREST);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8)), D3D_OK);
    EXPECT_EQ(Pixel(4, 4), 0xF800) << "one texel a pixel: the top level";
    // Eight texels over two pixels is four texels a pixel, and log2(4) = 2 picks the third level,
    // 2 x 2 texels and blue.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(10, 10, 12, 12, 0xFFFFFFFF, 0.4f)), D3D_OK);
    EXPECT_EQ(Pixel(11, 11), 0x001F) << "a 2x2 quad of the whole 8x8 texture: the 2x2 level";
    State(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST);
    // The same place without a clear, so the depth steps nearer from 0.4 to 0.3 to be drawn over
    // the blue.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(10, 10, 12, 12, 0xFFFFFFFF, 0.3f)), D3D_OK);
    EXPECT_EQ(Pixel(11, 11), 0xF800) << "no mip filter: the top level";
}

TEST_F(DeviceDrawTest, LinearFilterBlendsNeighbouringTexels)
{
    const D3DTEXTUREHANDLE texture =
        MakeTexture(2, 1, PixelFormat::Rgb565(), [](int x, int, int) { return x == 0 ? 0x0000u : 0xFFFFu; });
    State(D3DRENDERSTATE_TEXTUREHANDLE, texture);
    State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
    // The same rectangle is drawn twice at one depth, so the depth test is taken out of the
    // picture.
    State(D3DRENDERSTATE_ZENABLE, FALSE);
    // Reads the green of row 1 from left to right; green has six bits, the finest steps a 5-6-5
    // target offers.
    auto row = [&]() {
        std::vector<int> greens;
        for (int x = 0; x < static_cast<int>(kSize); ++x)
            greens.push_back(Decode(Pixel(x, 1)).g);
        return greens;
    };
    // Texel centres at u = 0.25 and 0.75, clamped between by wrapping.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 32, 4)), D3D_OK);
    std::vector<int> nearest = row();
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(nearest[x], 0) << x;
    for (int x = 16; x < 32; ++x)
        EXPECT_EQ(nearest[x], 255) << x;

    // Only the magnifying filter is changed, because one texel covers 16 columns here.
    State(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 32, 4)), D3D_OK);
    std::vector<int> linear = row();
    // Between the texel centres, columns 8 and 24, the ramp may only rise. Outside them the
    // texture wraps and each end mixes with the other texel, so those columns are not compared.
    for (int x = 8; x < 24; ++x)
        EXPECT_LE(linear[x], linear[x + 1]) << x;
    // Halfway between the centres, both texels weigh one half. The centre columns themselves must
    // give the pure texel, hence the exact checks below.
    EXPECT_NEAR(linear[16], 128, 8);
    EXPECT_EQ(linear[8], 0);
    EXPECT_EQ(linear[24], 255);
}

TEST_F(DeviceDrawTest, AStateThatChangesNothingChangesNoPixel)
{
    // An alpha test that always passes, or keying on a texture without a
    // key, takes the general pixel stages instead of the fused loops; the
    // picture must not change by a single pixel, for 5-6-5 and palettised
    // textures alike. The target is wide enough for rows of more than 64
    // pixels.
    CreateTargetAndDevice(160, 120, PixelFormat::Rgb565(), 16);
    D3DMATRIX projection = Projection(1.2f, 1.0f, 1.0f, 100.0f);
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    const D3DTEXTUREHANDLE direct =
        MakeTexture(16, 16, PixelFormat::Rgb565(), [](int x, int y, int) { return (x * 2113u) ^ (y * 1021u); });
    IDirectDrawSurface* indexed = nullptr;
    const D3DTEXTUREHANDLE palettised =
        MakeTexture(16, 16, PixelFormat::Palette8(), [](int x, int y, int) { return (x * 37u + y * 11u) & 0xFF; },
                    &indexed);
    // The byte casts wrap the products, so neighbouring indices get unlike colours and a wrong
    // index shows.
    PALETTEENTRY entries[256];
    for (int i = 0; i < 256; ++i)
        entries[i] = PALETTEENTRY{static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 13 + 5), 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(mDirectDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
    Keep(palette);
    ASSERT_EQ(indexed->SetPalette(palette), DD_OK);
    State(D3DRENDERSTATE_FOGENABLE, TRUE);
    State(D3DRENDERSTATE_FOGCOLOR, Argb(255, 30, 60, 90));
    ASSERT_EQ(mDevice->SetLightState(D3DLIGHTSTATE_FOGMODE, D3DFOG_LINEAR), D3D_OK);
    ASSERT_EQ(mDevice->SetLightState(D3DLIGHTSTATE_FOGSTART, FloatState(3.0f)), D3D_OK);
    ASSERT_EQ(mDevice->SetLightState(D3DLIGHTSTATE_FOGEND, FloatState(30.0f)), D3D_OK);
    // Two triangles form a floor from depth 2 to 40, which starts before the fog does and ends
    // past its far limit of 30. The third stands in front at a slant. Unlike corner colours and
    // repeating texture coordinates make shading, wrapping and perspective all count.
    const std::vector<D3DLVERTEX> scene = {
        Lv(-8, -2, 2, Argb(255, 255, 40, 40), 0, 0),   Lv(8, -2, 2, Argb(255, 40, 255, 40), 3, 0),
        Lv(8, -2, 40, Argb(255, 40, 40, 255), 3, 7),   Lv(-8, -2, 2, Argb(255, 255, 40, 40), 0, 0),
        Lv(8, -2, 40, Argb(255, 40, 40, 255), 3, 7),   Lv(-8, -2, 40, Argb(255, 200, 200, 200), 0, 7),
        Lv(-3, -1, 6, Argb(255, 250, 250, 0), 0.2f, 0.1f), Lv(4, 5, 9, Argb(255, 0, 250, 250), 1.7f, 0.4f),
        Lv(2, -2, 4, Argb(255, 250, 0, 250), 0.9f, 2.3f),
    };
    struct Filter
    {
        DWORD filter;
        DWORD blend;
    };
    for (const Filter& f : {Filter{D3DFILTER_NEAREST, D3DTBLEND_MODULATE}, Filter{D3DFILTER_LINEAR, D3DTBLEND_MODULATE},
                            Filter{D3DFILTER_LINEAR, D3DTBLEND_DECAL}, Filter{D3DFILTER_NEAREST, D3DTBLEND_DECAL}}) {
        for (const D3DTEXTUREHANDLE texture : {direct, palettised}) {
            State(D3DRENDERSTATE_TEXTUREHANDLE, texture);
            State(D3DRENDERSTATE_TEXTUREMAG, f.filter);
            State(D3DRENDERSTATE_TEXTUREMIN, f.filter);
            State(D3DRENDERSTATE_TEXTUREMAPBLEND, f.blend);
            // The previous pass leaves the alpha test on. Without this line the reference would
            // also come from the general stages and the comparison would show nothing.
            State(D3DRENDERSTATE_ALPHATESTENABLE, FALSE);
            ClearTo(0, 0, 0);
            ASSERT_EQ(DrawLit(D3DPT_TRIANGLELIST, scene), D3D_OK);
            const std::vector<uint16_t> fused = Pixels();
            // Guards against two empty pictures counting as equal; 2000 is about a tenth of the
            // 160 x 120 target.
            ASSERT_GT(CountNot(0), 2000);
            State(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
            State(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS);
            ClearTo(0, 0, 0);
            ASSERT_EQ(DrawLit(D3DPT_TRIANGLELIST, scene), D3D_OK);
            EXPECT_EQ(Pixels(), fused) << "filter " << f.filter << " blend " << f.blend << " palettised "
                                       << (texture == palettised);
        }
    }
}

// Each draw is nearer than the last (0.5, 0.4, 0.3), so it shows without a clear between them.
TEST_F(DeviceDrawTest, PalettisedTexturesReadThroughTheirPalette)
{
    IDirectDrawSurface* surface = nullptr;
    const D3DTEXTUREHANDLE texture =
        MakeTexture(1, 1, PixelFormat::Palette8(), [](int, int, int) { return 5u; }, &surface);
    State(D3DRENDERSTATE_TEXTUREHANDLE, texture);
    State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
    // Without a palette the texture cannot be read: the vertex colour shows.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8, Argb(255, 255, 0, 0))), D3D_OK);
    EXPECT_EQ(Pixel(4, 4), 0xF800);

    // All other entries stay black, so reading any index but 5 gives a plainly different colour.
    PALETTEENTRY entries[256] = {};
    entries[5] = PALETTEENTRY{10, 200, 30, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(mDirectDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
    Keep(palette);
    ASSERT_EQ(surface->SetPalette(palette), DD_OK);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8, 0xFFFFFFFF, 0.4f)), D3D_OK);
    ExpectNear(Pixel(4, 4), Rgb{10, 200, 30}, "palette entry 5");
    // A changed palette is seen by the next draw.
    entries[5] = PALETTEENTRY{250, 0, 0, 0};
    // The texture, its handle and the attached palette object stay as they are; colours kept from
    // the earlier draw would show the old entry.
    ASSERT_EQ(palette->SetEntries(0, 5, 1, &entries[5]), DD_OK);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8, 0xFFFFFFFF, 0.3f)), D3D_OK);
    ExpectNear(Pixel(4, 4), Rgb{250, 0, 0}, "changed entry");
}

// These vertices carry normals but no colour, so the colour must come from the material: emissive
// plus ambient times the ambient light. Red is 0.2 * 255 = 51 and green 1 * 128 = 128.
TEST_F(DeviceDrawTest, UnlitVerticesTakeTheMaterialsAmbientAndEmissiveColour)
{
    IDirect3DMaterial2* material = nullptr;
    ASSERT_EQ(mDirect3D->CreateMaterial(&material, nullptr), D3D_OK);
    Keep(material);
    D3DMATERIAL data{};
    data.dwSize = sizeof(data);
    // White diffuse is there to be noticed: the test adds no light, so any diffuse share would
    // lift blue above 0.
    data.diffuse = D3DCOLORVALUE{1, 1, 1, 1};
    data.ambient = D3DCOLORVALUE{0, 1, 0, 1};
    data.emissive = D3DCOLORVALUE{0.2f, 0, 0, 0};
    ASSERT_EQ(material->SetMaterial(&data), D3D_OK);
    D3DMATERIALHANDLE handle = 0;
    // The light state takes a handle for this device, not the interface pointer, so the handle
    // must be fetched first.
    ASSERT_EQ(material->GetHandle(mDevice, &handle), D3D_OK);
    ASSERT_EQ(mDevice->SetLightState(D3DLIGHTSTATE_MATERIAL, handle), D3D_OK);
    ASSERT_EQ(mDevice->SetLightState(D3DLIGHTSTATE_AMBIENT, Argb(0, 128, 128, 128)), D3D_OK);
    std::vector<D3DVERTEX> triangle = {D3DVERTEX{-1, -1, 0.5f, 0, 0, -1, 0, 0}, D3DVERTEX{0, 1, 0.5f, 0, 0, -1, 0, 0},
                                       D3DVERTEX{1, -1, 0.5f, 0, 0, -1, 0, 0}};
    ASSERT_EQ(Draw(D3DPT_TRIANGLELIST, D3DVT_VERTEX, triangle.data(), 3), D3D_OK);
    ExpectNear(Pixel(16, 16), Rgb{51, 128, 0}, "emissive red, ambient green");
}

TEST_F(DeviceDrawTest, ThirtyTwoBitTargetsAndDepthBuffers)
{
    DeviceOffer offer;
    offer.guid = IID_IDirect3DRGBDevice;
    offer.description = "RGB";
    offer.name = "RGB";
    offer.hardware = DDrawSettings::SoftwareDeviceHardwareDesc();
    offer.emulation = DDrawSettings::SoftwareDeviceEmulationDesc();
    // Adds 32-bit depth buffers to what the offered device claims to support. The offer has to be
    // in place before the target and device are created below.
    offer.emulation.dwDeviceRenderBitDepth |= DDBD_32;
    DDrawSettings::Get().SetDevices({offer});
    CreateTargetAndDevice(16, 16, PixelFormat::Xrgb8888(), 32);
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(0, 0, 8, 8, Argb(255, 0x12, 0x34, 0x56), 0.5f)), D3D_OK);
    // Overlaps the first quad in 4 to 7 both ways and lies behind it, so 6,6 tests the depth
    // buffer while 10,10 shows the second quad alone.
    ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, Quad(4, 4, 12, 12, Argb(255, 0xAB, 0xCD, 0xEF), 0.7f)), D3D_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(mTarget->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // Rows are lPitch bytes apart, which need not equal 16 * 4. Copying the bytes avoids reading
    // them through a pointer of the wrong type. The whole 32-bit value is compared, so the unused
    // top byte must be 0 too.
    auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
        return v;
    };
    EXPECT_EQ(at(2, 2), 0x123456u);
    EXPECT_EQ(at(6, 6), 0x123456u) << "behind the first quad";
    EXPECT_EQ(at(10, 10), 0xABCDEFu);
    EXPECT_EQ(at(14, 14), 0u);
    mTarget->Unlock(desc.lpSurface);
}

TEST_F(DeviceDrawTest, BadCallsAreRefusedAndDrawNothing)
{
    // Only the first three vertices span an area. The rest repeat the fan's centre, so the full
    // fan draws one visible triangle however many vertices it has.
    std::vector<D3DTLVERTEX> many(1025, Tl(5, 5));
    many[1] = Tl(20, 5);
    many[2] = Tl(5, 20);
    std::vector<D3DTLVERTEX> four = {Tl(0, 0), Tl(20, 0), Tl(0, 20), Tl(20, 20)};
    struct Case
    {
        D3DPRIMITIVETYPE type;
        D3DVERTEXTYPE kind;
        DWORD count;
        HRESULT want;
    };
    // No count goes beyond the four vertices in the buffer. Type 7 and vertex kind 4 lie just past
    // the last defined values.
    const Case cases[] = {
        {D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, 4, DDERR_INVALIDPARAMS},    // not a multiple of 3
        {D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, 2, DDERR_INVALIDPARAMS},
        {D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, 2, DDERR_INVALIDPARAMS},
        {D3DPT_TRIANGLEFAN, D3DVT_TLVERTEX, 2, DDERR_INVALIDPARAMS},
        {D3DPT_LINELIST, D3DVT_TLVERTEX, 3, DDERR_INVALIDPARAMS},
        {D3DPT_LINESTRIP, D3DVT_TLVERTEX, 1, DDERR_INVALIDPARAMS},
        {D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, 0, DDERR_INVALIDPARAMS},
        {7, D3DVT_TLVERTEX, 3, DDERR_INVALIDPARAMS},
        {D3DPT_TRIANGLELIST, 4, 3, DDERR_INVALIDPARAMS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Draw(c.type, c.kind, four.data(), c.count), c.want) << "type " << c.type << " count " << c.count;
    // More vertices than the caps allow; 1024 are fine.
    EXPECT_EQ(Draw(D3DPT_TRIANGLEFAN, D3DVT_TLVERTEX, many.data(), 1025), DDERR_INVALIDPARAMS);
    // Checked before the valid call, so any pixel found here comes from one of the refused ones.
    EXPECT_EQ(CountNot(0), 0);
    EXPECT_EQ(Draw(D3DPT_TRIANGLEFAN, D3DVT_TLVERTEX, many.data(), 1024), D3D_OK);
    EXPECT_NE(CountNot(0), 0);

    // Indices outside the vertices: refused before anything is drawn.
    ClearTo(0, 0, 0);
    // The first triangle is valid and the second names vertex 4, one past the end. An empty
    // picture shows that the indices are checked before the first triangle is drawn.
    EXPECT_EQ(DrawIndexed(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, four.data(), 4, {0, 1, 2, 1, 3, 4}),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(DrawIndexed(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, four.data(), 4, {0, 1}), DDERR_INVALIDPARAMS);
    EXPECT_EQ(DrawIndexed(D3DPT_LINELIST, D3DVT_TLVERTEX, four.data(), 4, {0, 1, 0xFFFF, 2}), DDERR_INVALIDPARAMS);
    EXPECT_EQ(CountNot(0), 0);

    // Outside a scene.
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, four.data(), 3, 0), D3DERR_SCENE_NOT_IN_SCENE);
}

TEST_F(DeviceDrawTest, DrawingNeedsAViewportWithDataAndSurfacesNotLost)
{
    std::vector<D3DTLVERTEX> triangle = {Tl(0, 0), Tl(20, 0), Tl(0, 20)};
    IDirect3DViewport2* second = nullptr;
    ASSERT_EQ(mDirect3D->CreateViewport(&second, nullptr), D3D_OK);
    Keep(second);
    ASSERT_EQ(mDevice->AddViewport(second), D3D_OK);
    // The second viewport is attached and current but has no viewport data set, which gives a
    // different error from having no current viewport.
    ASSERT_EQ(mDevice->SetCurrentViewport(second), D3D_OK);
    EXPECT_EQ(DrawTl(D3DPT_TRIANGLELIST, triangle), D3DERR_VIEWPORTDATANOTSET);
    // Deleting the current viewport leaves the device without one; it does not fall back to the
    // fixture's, which must be selected again.
    ASSERT_EQ(mDevice->DeleteViewport(second), D3D_OK);
    EXPECT_EQ(DrawTl(D3DPT_TRIANGLELIST, triangle), D3DERR_NOCURRENTVIEWPORT);
    ASSERT_EQ(mDevice->SetCurrentViewport(mViewport), D3D_OK);

    // Target and depth buffer are lost one at a time, with the first restored before the second is
    // marked, so each check blames one surface.
    MemorySurface::From(mTarget)->MarkLost();
    EXPECT_EQ(DrawTl(D3DPT_TRIANGLELIST, triangle), DDERR_SURFACELOST);
    ASSERT_EQ(mTarget->Restore(), DD_OK);
    // Restoring brings back the memory but not necessarily the picture, so the target is cleared
    // before pixels are counted.
    ClearTo(0, 0, 0);
    MemorySurface::From(mDepth)->MarkLost();
    EXPECT_EQ(DrawTl(D3DPT_TRIANGLELIST, triangle), DDERR_SURFACELOST);
    ASSERT_EQ(mDepth->Restore(), DD_OK);
    EXPECT_EQ(CountNot(0), 0);

    // The fault is used up by one call: the first draw returns the injected error and leaves no
    // pixel, and the same draw then succeeds.
    FaultInjector::Get().Fail("DrawPrimitive", DDERR_GENERIC);
    EXPECT_EQ(DrawTl(D3DPT_TRIANGLELIST, triangle), DDERR_GENERIC);
    EXPECT_EQ(CountNot(0), 0);
    EXPECT_EQ(DrawTl(D3DPT_TRIANGLELIST, triangle), D3D_OK);
    EXPECT_NE(CountNot(0), 0);
}

} // namespace

// The eight-pixel loops and the general pixel stages (taken when an alpha
// test that always passes is on) agree on every pixel and depth value for
// textured, perspective-correct triangles: spans of one pixel to the full
// width, ends next to and past the viewport's edges, with and without fog
// and linear filtering, on square and oblong textures (whose last column
// and last row wrap at different places).
TEST_F(DeviceDrawTest, TexturedSpansAgreeWithTheGeneralStages)
{
    struct Case
    {
        const char* name;
        bool linear;
        bool fog;
        int textureWidth;
        int textureHeight;
    };
    const Case cases[] = {
        {"nearest, fog", false, true, 16, 16},
        {"nearest", false, false, 16, 16},
        {"linear, fog", true, true, 16, 16},
        {"linear", true, false, 16, 16},
        {"linear, 32 x 4", true, true, 32, 4},
        {"linear, 2 x 64", true, false, 2, 64},
    };
    std::mt19937 random(47);
    // Builds a new distribution for each number, so the engine is the only state that carries on
    // from one value to the next.
    auto uniform = [&random](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    auto byte = [&uniform]() { return static_cast<int>(uniform(0.0f, 255.0f)); };
    // Built once and used for every case and both passes. The order in which the random arguments
    // of one vertex are evaluated is up to the compiler, so the scene may differ between
    // compilers, but the two pictures compared share the same one.
    std::vector<D3DTLVERTEX> scene;
    for (int i = 0; i < 60; ++i) {
        // Wide ones, thin slivers and small ones, some past every edge.
        const float cx = uniform(-10.0f, 110.0f), cy = uniform(-8.0f, 68.0f);
        // Twenty triangles of each size, reaching up to 70, 12 or 4 pixels from their centres
        // across, and 0.6 of that down.
        const float reach = i % 3 == 0 ? 70.0f : (i % 3 == 1 ? 12.0f : 4.0f);
        // Texture coordinates from -3 to 3 wrap several times, the differing reciprocal w values
        // from 0.1 to 1 force a perspective division, and the specular alpha supplies a fog value
        // for each vertex.
        for (int k = 0; k < 3; ++k)
            scene.push_back(Tl(cx + uniform(-reach, reach), cy + uniform(-reach * 0.6f, reach * 0.6f),
                               Argb(255, byte(), byte(), byte()), uniform(0.05f, 0.95f), uniform(-3.0f, 3.0f),
                               uniform(-3.0f, 3.0f), uniform(0.1f, 1.0f), Argb(byte(), 0, 0, 0)));
    }
    for (const Case& c : cases) {
        std::vector<uint16_t> color[2], depth[2];
        size_t drawn = 0;
        // Pass 0 takes the eight-pixel loops and pass 1 the general stages. Each pass makes its
        // own device, so all states below are set again.
        for (int general = 0; general < 2; ++general) {
            CreateTargetAndDevice(101, 61, PixelFormat::Rgb565(), 16);
            // Leaves columns 3 to 93 and rows 2 to 56, with a margin on every side where a write
            // past the edge would show. The width of 91 is no multiple of 8, so full-width spans
            // end in a partial group.
            SetViewport(3, 2, 91, 55);
            const D3DTEXTUREHANDLE texture =
                MakeTexture(c.textureWidth, c.textureHeight, PixelFormat::Rgb565(), [](int x, int y, int) {
                    // Unsigned arithmetic wraps, which is well defined, and scatters the values so
                    // that neighbouring texels differ strongly. A texel or weight that is off by
                    // one then changes the colour.
                    return static_cast<uint32_t>((x * 2654435761u + y * 40503u) >> 7) & 0xFFFFu;
                });
            ASSERT_NE(texture, 0u);
            State(D3DRENDERSTATE_TEXTUREHANDLE, texture);
            State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
            State(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE);
            State(D3DRENDERSTATE_ZENABLE, TRUE);
            State(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
            State(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
            State(D3DRENDERSTATE_TEXTUREMAG, c.linear ? D3DFILTER_LINEAR : D3DFILTER_NEAREST);
            State(D3DRENDERSTATE_TEXTUREMIN, c.linear ? D3DFILTER_LINEAR : D3DFILTER_NEAREST);
            State(D3DRENDERSTATE_FOGENABLE, c.fog ? TRUE : FALSE);
            State(D3DRENDERSTATE_FOGCOLOR, Argb(255, 200, 180, 40));
            if (general != 0) {
                State(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
                State(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS);
            }
            ClearTo(30, 60, 90);
            // Read back instead of computed, because the clear colour is rounded to 5-6-5. It is
            // the baseline for counting the pixels that changed.
            const std::vector<uint16_t> cleared = Pixels();
            ASSERT_EQ(DrawTl(D3DPT_TRIANGLELIST, scene), D3D_OK);
            color[general] = Pixels();
            depth[general] = Pixels16(mDepth);
            // Starts again in each pass, so the count checked below is the general pass's. The
            // equality check carries it over to the other.
            drawn = 0;
            for (size_t p = 0; p < cleared.size(); ++p)
                drawn += color[general][p] != cleared[p] ? 1 : 0;
        }
        EXPECT_GT(drawn, 2000u) << c.name;
        // Compared bit for bit, without a tolerance. The depth check adds pixels where a wrong
        // depth happens to leave the right colour.
        EXPECT_TRUE(color[0] == color[1]) << c.name;
        EXPECT_TRUE(depth[0] == depth[1]) << c.name;
    }
}
