// Hostile input to the software device: coordinates that are not numbers or
// are huge, degenerate triangles, bad 1/w, bad texture coordinates, missing,
// lost or tiny textures, viewports beside the target. Nothing may be written
// outside the viewport, and the process must survive (also under
// AddressSanitizer).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "DeviceTestSupport.h"
#include "platform/ddraw/MemorySurface.h"

namespace {

using namespace device_test;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Draws into a target of kSize x kSize pixels through a smaller viewport, so that a pixel written
// outside it can be seen in the border.
class DeviceBadInputTest : public DeviceTest
{
protected:
    // The viewport leaves a border of 4 pixels that must stay black.
    void SetUp() override
    {
        DeviceTest::SetUp();
        SetViewport(4, 4, 24, 24);
    }

    // Reads the target back once and scans it. ASSERT_EQ returns from this helper only: the first
    // bad pixel ends the scan, while the calling test is marked failed and carries on.
    void ExpectBorderUntouched(const std::string& what) const
    {
        const std::vector<uint16_t> pixels = Pixels();
        for (int y = 0; y < static_cast<int>(kSize); ++y)
            for (int x = 0; x < static_cast<int>(kSize); ++x) {
                // The viewport starts at 4 and is 24 wide and high, so it covers 4 to 27, and 28
                // is the first pixel past it.
                if (x < 4 || x >= 28 || y < 4 || y >= 28) {
                    ASSERT_EQ(pixels[y * kSize + x], 0) << what << ": pixel " << x << "," << y;
                }
            }
    }
};

TEST_F(DeviceBadInputTest, DegenerateAndBrokenTrianglesDrawNothing)
{
    struct Case
    {
        const char* what;
        std::vector<D3DTLVERTEX> vertices;
    };
    // These have no area to fill, a corner that is unusable or far out of range, or lie wholly off
    // the target. The sliver is at most 0.02 pixels high, and the triangle below the target starts
    // at y 40, past its 32 rows.
    const Case cases[] = {
        {"one point", {Tl(10, 10), Tl(10, 10), Tl(10, 10)}},
        {"collinear", {Tl(5, 5), Tl(10, 10), Tl(20, 20)}},
        {"sliver thinner than a sample", {Tl(5, 10), Tl(25, 10.01f), Tl(5, 10.02f)}},
        {"not a number", {Tl(kNaN, 5), Tl(20, 5), Tl(5, 20)}},
        {"infinite", {Tl(5, 5), Tl(kInf, 5), Tl(5, 20)}},
        {"beyond any size", {Tl(5, 5), Tl(1e30f, 5), Tl(5, 20)}},
        {"fully left of the viewport", {Tl(-50, 5), Tl(-10, 5), Tl(-10, 20)}},
        {"fully below the target", {Tl(5, 40), Tl(20, 40), Tl(5, 60)}},
    };
    for (const Case& c : cases) {
        ClearTo(0, 0, 0);
        // The case table is const, so the draw call gets a copy whose data is not.
        std::vector<D3DTLVERTEX> v = c.vertices;
        // A broken triangle is dropped, not reported: the call still has to succeed.
        EXPECT_EQ(Draw(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v.data(), 3), D3D_OK) << c.what;
        // Counts over the whole target, not just the border, as nothing at all may be drawn.
        EXPECT_EQ(CountNot(0), 0) << c.what;
    }
}

TEST_F(DeviceBadInputTest, HugeAndOddValuesStayInsideTheViewport)
{
    // Neighbouring texels differ, and linear filtering blends several of them, so bad coordinates
    // have to pass through the texel lookup more than once for a pixel.
    const D3DTEXTUREHANDLE texture =
        MakeTexture(8, 8, PixelFormat::Rgb565(), [](int x, int y, int) { return (x + y) % 2 ? 0xFFFFu : 0x1234u; });
    State(D3DRENDERSTATE_TEXTUREHANDLE, texture);
    State(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    struct Case
    {
        const char* what;
        std::vector<D3DTLVERTEX> vertices;
    };
    // Unlike the cases above, these may paint, so only the border is checked. The last argument of
    // Tl is 1/w, the two before it are the texture coordinates, and the one after the colour is
    // the depth.
    const Case cases[] = {
        {"huge", {Tl(-1e9f, -1e9f), Tl(1e9f, -1e9f), Tl(0, 1e9f)}},
        {"nearly huge", {Tl(-1e6f, 16), Tl(1e6f, 15), Tl(16, 1e6f)}},
        {"zero 1/w", {Tl(0, 0, ~0u, 0.5f, 0, 0, 0), Tl(30, 0, ~0u, 0.5f, 1, 0, 1), Tl(0, 30, ~0u, 0.5f, 0, 1, 1)}},
        {"negative 1/w", {Tl(0, 0, ~0u, 0.5f, 0, 0, -1), Tl(30, 0, ~0u, 0.5f, 1, 0, 1), Tl(0, 30, ~0u, 0.5f, 0, 1, 2)}},
        {"tiny and large 1/w", {Tl(0, 0, ~0u, 0.5f, 0, 0, 1e-30f), Tl(30, 0, ~0u, 0.5f, 1, 0, 1e30f), Tl(0, 30)}},
        {"texture coordinates not numbers", {Tl(0, 0, ~0u, 0.5f, kNaN, kInf), Tl(30, 0), Tl(0, 30, ~0u, 0.5f, -kInf, 0)}},
        {"texture coordinates huge", {Tl(0, 0, ~0u, 0.5f, 1e20f, -1e20f), Tl(30, 0, ~0u, 0.5f, -3e9f, 7e8f), Tl(0, 30)}},
        {"depth outside 0..1", {Tl(0, 0, ~0u, -5.0f), Tl(30, 0, ~0u, 1e10f), Tl(0, 30, ~0u, kNaN)}},
    };
    for (const Case& c : cases) {
        std::vector<D3DTLVERTEX> v = c.vertices;
        EXPECT_EQ(Draw(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v.data(), 3), D3D_OK) << c.what;
        ExpectBorderUntouched(c.what);
    }
    // Lines and points of the same sort.
    for (const Case& c : cases) {
        std::vector<D3DTLVERTEX> v = c.vertices;
        EXPECT_EQ(Draw(D3DPT_LINESTRIP, D3DVT_TLVERTEX, v.data(), 3), D3D_OK) << c.what;
        EXPECT_EQ(Draw(D3DPT_POINTLIST, D3DVT_TLVERTEX, v.data(), 3), D3D_OK) << c.what;
        // The target is not cleared between cases, as pixels inside the viewport do not matter
        // here.
        ExpectBorderUntouched(c.what);
    }
}

TEST_F(DeviceBadInputTest, TransformedBadVerticesAndMatrices)
{
    D3DMATRIX projection = Projection(1.5707964f, 1.0f, 1.0f, 100.0f);
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    // These vertices go through the matrices first, so a triangle can reach behind the viewer.
    // Dividing by a w near zero gives huge or infinite screen positions, which must not turn into
    // writes outside the viewport.
    const std::vector<std::vector<D3DLVERTEX>> cases = {
        {Lv(kNaN, 0, 10), Lv(5, 0, 10), Lv(0, 5, 10)},
        {Lv(-1e30f, 0, 10), Lv(1e30f, 0, 10), Lv(0, 1e30f, 10)},
        {Lv(-1e7f, -1e7f, 2), Lv(1e7f, -1e7f, 2), Lv(0, 1e7f, 1e7f)},
        {Lv(-5, -5, 0), Lv(5, -5, 1e-7f), Lv(0, 5, -1e-7f)},   // around w = 0
        {Lv(-5, -5, -1e9f), Lv(5, -5, 1e9f), Lv(0, 5, 10)},
    };
    for (const auto& c : cases) {
        std::vector<D3DLVERTEX> v = c;
        EXPECT_EQ(Draw(D3DPT_TRIANGLELIST, D3DVT_LVERTEX, v.data(), 3), D3D_OK);
        EXPECT_EQ(Draw(D3DPT_LINESTRIP, D3DVT_LVERTEX, v.data(), 3), D3D_OK);
        ExpectBorderUntouched("transformed");
    }
    // Matrices of nothing but zeros, or not numbers: nothing to draw.
    ClearTo(0, 0, 0);
    // The zero matrix sends each vertex to the origin with w = 0, so there is no position to
    // divide out.
    D3DMATRIX zero{};
    D3DMATRIX nan = Identity();
    // One bad element is enough: x is multiplied by it, and even the vertex with x = 0 becomes not
    // a number, since 0 times NaN is NaN.
    nan._11 = kNaN;
    for (D3DMATRIX* m : {&zero, &nan}) {
        ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, m), D3D_OK);
        std::vector<D3DLVERTEX> v = {Lv(-5, -5, 10), Lv(5, -5, 10), Lv(0, 5, 10)};
        EXPECT_EQ(Draw(D3DPT_TRIANGLELIST, D3DVT_LVERTEX, v.data(), 3), D3D_OK);
    }
    // One count serves both matrices, since the target was cleared before the loop and neither may
    // draw.
    EXPECT_EQ(CountNot(0), 0);
}

TEST_F(DeviceBadInputTest, ViewportsBesideOrPartlyOffTheTarget)
{
    // Covers the whole target: its long edge runs along x + y = 200, while the far corner of the
    // target adds up to 64. A viewport that is not clipped to the target would therefore show.
    std::vector<D3DTLVERTEX> big = {Tl(-100, -100), Tl(300, -100), Tl(-100, 300)};
    SetViewport(100, 100, 20, 20);   // entirely off the 32 x 32 target
    EXPECT_EQ(Draw(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, big.data(), 3), D3D_OK);
    EXPECT_EQ(Draw(D3DPT_LINESTRIP, D3DVT_TLVERTEX, big.data(), 3), D3D_OK);
    EXPECT_EQ(CountNot(0), 0);
    // In 32 bits 0xFFFFFFF0 + 0xFFFFFFFF wraps to 0xFFFFFFEF, so an edge computed as start plus
    // size lands before its start.
    SetViewport(0xFFFFFFF0u, 0xFFFFFFF0u, 0xFFFFFFFFu, 0xFFFFFFFFu);   // sizes that overflow
    EXPECT_EQ(Draw(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, big.data(), 3), D3D_OK);
    EXPECT_EQ(CountNot(0), 0);
    SetViewport(20, 24, 50, 50);   // runs off the right and bottom
    std::vector<D3DLVERTEX> quad = {Lv(-2, -2, 0.5f), Lv(2, -2, 0.5f), Lv(2, 2, 0.5f), Lv(-2, 2, 0.5f)};
    EXPECT_EQ(Draw(D3DPT_TRIANGLEFAN, D3DVT_LVERTEX, quad.data(), 4), D3D_OK);
    // From 20 to 32 there are 12 columns left and from 24 to 32 there are 8 rows, so 96 pixels
    // must be filled. Nothing is cleared in this test, so the count also relies on the draws above
    // having left the target black.
    EXPECT_EQ(CountNot(0), 12 * 8);
}

TEST_F(DeviceBadInputTest, MissingLostAndSingleTexelTextures)
{
    // A red triangle whose texture coordinates run to 9, so the texture repeats. Its long edge is
    // x + y = 32, which puts the tested pixel 6,6 well inside.
    std::vector<D3DTLVERTEX> quad = {Tl(4, 4, Argb(255, 255, 0, 0), 0.5f, 0, 0), Tl(28, 4, Argb(255, 255, 0, 0), 0.5f, 9, 0),
                                     Tl(4, 28, Argb(255, 255, 0, 0), 0.5f, 0, 9)};
    // Modulating multiplies texture and vertex colour, so the result shows whether a texture was
    // read: white or no texture leaves red, while green would give black.
    State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
    // A handle that never existed: drawn untextured.
    State(D3DRENDERSTATE_TEXTUREHANDLE, 12345);
    EXPECT_EQ(Draw(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, quad.data(), 3), D3D_OK);
    // Pure red in RGB565: the five red bits are set and the rest are zero.
    EXPECT_EQ(Pixel(6, 6), 0xF800);

    // A texture released after its handle was set.
    IDirectDrawSurface* surface = nullptr;
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = 4;
        desc.dwHeight = 4;
        desc.ddpfPixelFormat = PixelFormat::Rgb565();
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        ASSERT_EQ(mDirectDraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
    }
    IDirect3DTexture2* texture = nullptr;
    ASSERT_EQ(surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture)), DD_OK);
    D3DTEXTUREHANDLE handle = 0;
    ASSERT_EQ(texture->GetHandle(mDevice, &handle), D3D_OK);
    // The handle is set while the texture is alive, and both references are released before the
    // draw, so the device is left with a handle whose texture this test no longer holds.
    State(D3DRENDERSTATE_TEXTUREHANDLE, handle);
    texture->Release();
    surface->Release();
    ClearTo(0, 0, 0);
    EXPECT_EQ(Draw(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, quad.data(), 3), D3D_OK);
    EXPECT_EQ(Pixel(6, 6), 0xF800);

    // A lost texture is not read.
    IDirectDrawSurface* lost = nullptr;
    State(D3DRENDERSTATE_TEXTUREHANDLE,
          MakeTexture(4, 4, PixelFormat::Rgb565(), [](int, int, int) { return 0x07E0u; }, &lost));
    // The texture is green, so red at pixel 6,6 proves that it was left out of the drawing.
    MemorySurface::From(lost)->MarkLost();
    ClearTo(0, 0, 0);
    EXPECT_EQ(Draw(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, quad.data(), 3), D3D_OK);
    EXPECT_EQ(Pixel(6, 6), 0xF800);

    // One texel, repeated nine times across, with both filters and odd sizes.
    for (DWORD filter : {D3DFILTER_NEAREST, D3DFILTER_LINEAR}) {
        State(D3DRENDERSTATE_TEXTUREMAG, filter);
        State(D3DRENDERSTATE_TEXTUREMIN, filter);
        // Three is not a power of two, so repeating such a texture needs a true remainder; masking
        // bits would not do.
        for (DWORD size : {1u, 3u}) {
            State(D3DRENDERSTATE_TEXTUREHANDLE,
                  MakeTexture(size, size, PixelFormat::Rgb565(), [](int, int, int) { return 0xFFFFu; }));
            ClearTo(0, 0, 0);
            EXPECT_EQ(Draw(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, quad.data(), 3), D3D_OK);
            // White times red stays exactly red, whichever texels the filter picks or blends.
            EXPECT_EQ(Pixel(6, 6), 0xF800) << "size " << size << " filter " << filter;
            ExpectBorderUntouched("small texture");
        }
    }
}

// Draws 1500 random primitives under random states and looks only at the border, since the picture
// inside the viewport cannot be predicted.
TEST_F(DeviceBadInputTest, RandomCallsNeverWriteOutsideTheViewport)
{
    // A fixed seed makes a failure repeatable. The generator's sequence is set by the C++
    // standard, but the float distribution below is left to the library, so another library may
    // draw other shapes.
    std::mt19937 random(20240611);
    const float pool[] = {0.0f,   0.5f,   -0.5f, 3.0f,  15.5f,  31.9f, 32.0f, -7.0f,  100.0f, -1e3f,   1e4f,
                          -1e7f,  1e9f,   1e30f, -1e30f, kNaN,  kInf,  -kInf, 1e-38f, -1e-42f, 0.999f, 27.999f};
    // One value in four comes from the pool. The others lie between -10 and 42, which is the 32
    // pixel target with 10 to spare on each side, so many shapes cross the border.
    auto pick = [&]() {
        // Mostly sensible values, sometimes anything from the pool.
        if (random() % 4 == 0)
            return pool[random() % (sizeof(pool) / sizeof(pool[0]))];
        return std::uniform_real_distribution<float>(-10.0f, 42.0f)(random);
    };
    // Handle 0 stands for no texture. The sizes mix square, oblong and odd ones, over three pixel
    // formats.
    const D3DTEXTUREHANDLE textures[] = {
        0, MakeTexture(1, 1, PixelFormat::Rgb565(), [](int, int, int) { return 0xFFFFu; }),
        MakeTexture(8, 4, PixelFormat::Argb4444(), [](int x, int, int) { return 0x1000u * x + 0xFFF; }),
        MakeTexture(5, 3, PixelFormat::Argb1555(), [](int x, int y, int) { return (x * 7 + y) & 0xFFFF; }),
        MakeTexture(16, 16, PixelFormat::Rgb565(), [](int x, int y, int k) { return (x ^ y) * 0x841u + k; }, nullptr, 5)};
    D3DMATRIX projection = Projection(1.2f, 1.0f, 0.5f, 200.0f);
    ASSERT_EQ(mDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    for (int call = 0; call < 1500; ++call) {
        State(D3DRENDERSTATE_TEXTUREHANDLE, textures[random() % 5]);
        State(D3DRENDERSTATE_TEXTUREMAPBLEND, 1 + random() % 8);
        State(D3DRENDERSTATE_TEXTUREMIN, 1 + random() % 6);
        State(D3DRENDERSTATE_TEXTUREMAG, 1 + random() % 2);
        State(D3DRENDERSTATE_FILLMODE, 1 + random() % 3);
        State(D3DRENDERSTATE_SHADEMODE, 1 + random() % 2);
        State(D3DRENDERSTATE_CULLMODE, 1 + random() % 3);
        State(D3DRENDERSTATE_ALPHABLENDENABLE, random() % 2);
        // The range goes past the Direct3D blend values, which run from 1 to 13: 0 and 14 turn up
        // too. The depth comparison below likewise gets 0 and 9 beside its valid 1 to 8.
        State(D3DRENDERSTATE_SRCBLEND, random() % 15);
        State(D3DRENDERSTATE_DESTBLEND, random() % 15);
        State(D3DRENDERSTATE_ZFUNC, random() % 10);
        State(D3DRENDERSTATE_FOGENABLE, random() % 2);
        State(D3DRENDERSTATE_SPECULARENABLE, random() % 2);
        State(D3DRENDERSTATE_COLORKEYENABLE, random() % 2);
        State(D3DRENDERSTATE_TEXTUREPERSPECTIVE, random() % 2);
        ASSERT_EQ(mDevice->SetLightState(D3DLIGHTSTATE_FOGMODE, random() % 5), D3D_OK);
        const D3DPRIMITIVETYPE type = 1 + random() % 6;
        // The count is not matched to the primitive type, so a list may end in an incomplete line
        // or triangle.
        const DWORD count = 1 + random() % 12;
        const bool transformed = random() % 2 == 0;
        std::vector<D3DTLVERTEX> screen(count);
        std::vector<D3DLVERTEX> world(count);
        for (DWORD i = 0; i < count; ++i) {
            // Braces evaluate their values from left to right, so the order of the random picks is
            // fixed; function arguments would not promise that. The divisors bring the usual
            // values near sensible ranges: depth, for one, falls between -0.25 and 1.05.
            screen[i] = D3DTLVERTEX{pick(), pick(), pick() / 40.0f, pick() / 10.0f, static_cast<D3DCOLOR>(random()),
                                    static_cast<D3DCOLOR>(random()), pick() / 8.0f, pick() / 8.0f};
            world[i] = D3DLVERTEX{pick() - 16.0f, pick() - 16.0f, pick(), 0, static_cast<D3DCOLOR>(random()),
                                  static_cast<D3DCOLOR>(random()), pick() / 8.0f, pick() / 8.0f};
        }
        void* vertices = transformed ? static_cast<void*>(screen.data()) : static_cast<void*>(world.data());
        // The index count is picked apart from the vertex count. An index may also equal count,
        // one past the last vertex: with 3 vertices the values run from 0 to 3.
        std::vector<WORD> indices(1 + random() % 12);
        for (WORD& i : indices)
            i = static_cast<WORD>(random() % (count + 1));
        ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
        const D3DVERTEXTYPE kind = transformed ? D3DVT_TLVERTEX : D3DVT_LVERTEX;
        // The results of the draw calls are ignored, as refusing bad input is as good as drawing
        // it. Only the scene calls have to succeed.
        if (random() % 2 == 0)
            mDevice->DrawPrimitive(type, kind, vertices, count, 0);
        else
            mDevice->DrawIndexedPrimitive(type, kind, vertices, count, indices.data(),
                                          static_cast<DWORD>(indices.size()), 0);
        ASSERT_EQ(mDevice->EndScene(), D3D_OK);
        // Checks after calls 99, 199 and so on. Nothing clears the target, so a stray pixel from
        // call 137 is still there at 199 unless a later draw blackened it; the number in the
        // message is the end of the batch, not the guilty call.
        if (call % 100 == 99)
            ExpectBorderUntouched("random call " + std::to_string(call));
    }
    ExpectBorderUntouched("random calls");
}

} // namespace
