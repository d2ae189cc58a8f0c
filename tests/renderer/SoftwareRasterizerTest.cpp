// The software rasteriser's drawer table, state mask and targets.
#include <gtest/gtest.h>

#include "PixelSurface.h"
#include "RasterTestSupport.h"
#include "RendererTestSupport.h"
#include "common/renderer/SoftwareRasterizer.h"
#include "common/renderer/TriangleDrawers.h"

using namespace raster_test;

namespace {

// Adds nothing to the shared renderer fixture; it only gives the suite its own name.
class RasterizerTest : public renderer_test::RendererTest
{
};

// Compares whole lines and returns how many match, so a test can show that a setter added no
// warning as well as that one appeared.
int CountLog(const std::string& text)
{
    int n = 0;
    for (const std::string& line : renderer_test::LogLines())
        n += line == text;
    return n;
}

const char kWarning[] = "WARNING! Using default drawer! Talk to Varsk!";

} // namespace

TEST_F(RasterizerTest, DrawerTableHoldsTheFourteenMasksAndDefaultsElsewhere)
{
    SoftwareRasterizer r;
    EXPECT_EQ(r.mStateMask, 0u);
    EXPECT_EQ(r.mDrawer, &DrawTriangleTextured);
    const struct
    {
        // The setters in the next test give the bits: 1 colour key, 8 modulate, 16 depth test, 32
        // depth write, 128 a 555 target. So 185 is 128 + 32 + 16 + 8 + 1, the keyed, modulated 555
        // drawer.
        uint32_t mask;
        TriangleDrawer drawer;
    } expected[] = {
        {0, DrawTriangleTextured},       {128, DrawTriangleTextured},  {1, DrawTriangleKeyed},
        {129, DrawTriangleKeyed},        {16, DrawTriangleZTest},      {144, DrawTriangleZTest},
        {48, DrawTriangleZBuffer},       {176, DrawTriangleZBuffer},   {49, DrawTriangleZBufferKeyed},
        {177, DrawTriangleZBufferKeyed}, {56, DrawTriangleModulated565}, {57, DrawTriangleModulatedKeyed565},
        {184, DrawTriangleModulated555}, {185, DrawTriangleModulatedKeyed555},
    };
    // Counts the rows met during the walk, so a row whose mask lies outside the table's 256
    // entries cannot go unchecked.
    int listed = 0;
    // Walks every mask, not just the listed ones, so a drawer placed in a wrong slot shows up as a
    // mismatch with the default.
    for (uint32_t mask = 0; mask < 256; ++mask) {
        TriangleDrawer want = DrawTriangleDefault;
        for (const auto& e : expected) {
            if (e.mask == mask) {
                want = e.drawer;
                ++listed;
            }
            // The fog bit selects each drawer's fogged twin.
            if ((e.mask | SoftwareRasterizer::kRasterFog) == mask)
                want = FoggedDrawer(e.drawer);
        }
        EXPECT_EQ(r.mDrawers[mask], want) << "mask " << mask;
    }
    EXPECT_EQ(listed, 14);
    // If a twin were the plain drawer itself, the table check above would pass without the fog bit
    // changing anything.
    for (const auto& e : expected)
        EXPECT_NE(FoggedDrawer(e.drawer), e.drawer) << "mask " << e.mask;
}

TEST_F(RasterizerTest, EverySetterReselectsAndWarnsOnTheDefaultDrawer)
{
    SoftwareRasterizer r;
    r.SetModulateEnable(true);   // mask 8: no drawer of its own
    EXPECT_EQ(r.mStateMask, 8u);
    EXPECT_EQ(r.mDrawer, &DrawTriangleDefault);
    EXPECT_EQ(CountLog(kWarning), 1);
    r.SetZTestEnable(true);   // 24 on the way to 56
    EXPECT_EQ(r.mDrawer, &DrawTriangleDefault);
    EXPECT_EQ(CountLog(kWarning), 2);
    // 24 + 32 gives 56, which has a drawer, so the warning count stays at 2.
    r.SetZWriteEnable(true);
    EXPECT_EQ(r.mStateMask, 56u);
    EXPECT_EQ(r.mDrawer, &DrawTriangleModulated565);
    EXPECT_EQ(CountLog(kWarning), 2);
    // The drawer follows at once: 56 + 128 is 184.
    r.SetTarget555(true);
    EXPECT_EQ(r.mDrawer, &DrawTriangleModulated555);
    r.SetColorKeyEnable(true);
    EXPECT_EQ(r.mStateMask, 185u);
    EXPECT_EQ(r.mDrawer, &DrawTriangleModulatedKeyed555);
    // Clearing a bit reselects too: 185 - 128 is 57, and dropping modulation below leaves 49.
    r.SetTarget555(false);
    EXPECT_EQ(r.mDrawer, &DrawTriangleModulatedKeyed565);
    r.SetModulateEnable(false);
    EXPECT_EQ(r.mDrawer, &DrawTriangleZBufferKeyed);
}

TEST_F(RasterizerTest, TargetsAreTakenOnceAndForgottenOnRelease)
{
    // Both surfaces are declared before the rasteriser, so they outlive it while it holds pointers
    // to their pixels.
    PixelSurface target(40, 30);
    PixelSurface depth(40, 30, 0, 16, true);
    SoftwareRasterizer r;
    r.SetRenderTargets(&target, &depth);
    EXPECT_EQ(r.mTargetSurface, &target);
    EXPECT_EQ(r.mTargetPixels, target.pixels.data());
    EXPECT_EQ(r.mZPixels, depth.pixels.data());
    EXPECT_EQ(r.mWidth, 40);
    EXPECT_EQ(r.mHeight, 30);
    // The last row is the height less one, 30 - 1.
    EXPECT_EQ(r.mLastRow, 29u);
    EXPECT_EQ(target.locks, 1);
    r.ReleaseRenderTargets();
    EXPECT_EQ(r.mTargetSurface, nullptr);
    EXPECT_EQ(r.mTargetPixels, nullptr);
    EXPECT_EQ(r.mZSurface, nullptr);
    EXPECT_EQ(r.mZPixels, nullptr);
}

TEST_F(RasterizerTest, SurfacesThatCannotBeDrawnLeaveNothingToDrawThrough)
{
    PixelSurface locked(16, 16);
    locked.lockResult = DDERR_SURFACEBUSY;
    // Differs from the usable target below only in its last argument.
    PixelSurface wide(16, 16, 0, 32);
    PixelSurface smallDepth(8, 8, 0, 16, true);
    PixelSurface target(16, 16);
    auto texture = PatternTexture();

    SoftwareRasterizer r;
    r.SetRenderTargets(&locked, nullptr);
    EXPECT_EQ(r.mTargetPixels, nullptr);
    r.SetRenderTargets(&wide, nullptr);
    EXPECT_EQ(r.mTargetPixels, nullptr);
    // A depth surface smaller than the target is not used.
    r.SetRenderTargets(&target, &smallDepth);
    EXPECT_NE(r.mTargetPixels, nullptr);
    EXPECT_EQ(r.mZPixels, nullptr);

    // No texture, or a depth-testing drawer without depth: nothing drawn.
    const ScreenVertex a = V(0, 0), b = V(16, 0), c = V(0, 16);
    // A known value in all 16 * 16 = 256 pixels makes any write visible.
    target.Fill(7);
    r.mDrawer(&r, &a, &b, &c);
    EXPECT_EQ(target.Rows(), std::vector<uint16_t>(256, 7));
    r.SetTexture(texture.get());
    // Mask 48 tests and writes depth, but the small depth surface was turned down, so there are no
    // depth pixels to use.
    SetMask(r, 48);
    r.mDrawer(&r, &a, &b, &c);
    EXPECT_EQ(target.Rows(), std::vector<uint16_t>(256, 7));
    // The same triangle and texture now draw, which proves the two unchanged results came from the
    // missing inputs and not from a triangle that covers nothing.
    SetMask(r, 0);
    r.mDrawer(&r, &a, &b, &c);
    EXPECT_NE(target.Rows(), std::vector<uint16_t>(256, 7));

    // A texture that cannot be locked clears the texture.
    locked.lockResult = DDERR_SURFACEBUSY;
    // The pattern texture is still set here, so a failed lock has to drop the old texture rather
    // than keep drawing with it.
    r.SetTexture(&locked);
    EXPECT_EQ(r.mTexels, nullptr);
    EXPECT_EQ(r.mTextureSurface, nullptr);
}

TEST_F(RasterizerTest, TextureStateCoversSizeMasksAndPitch)
{
    // The pitch of 20 is wider than the 16 texels of a row, so using the width as the row step
    // would be noticed.
    PixelSurface texture(16, 4, 20);
    SoftwareRasterizer r;
    r.SetTexture(&texture);
    EXPECT_EQ(r.mTextureSurface, &texture);
    EXPECT_EQ(r.mTexels, texture.pixels.data());
    EXPECT_EQ(r.mTextureWidth, 16);
    EXPECT_EQ(r.mTextureHeight, 4);
    // For power-of-two sizes the mask is the size less one and wraps a coordinate: 17 & 15 is 1.
    EXPECT_EQ(r.mTextureWidthMask, 15u);
    EXPECT_EQ(r.mTextureHeightMask, 3u);
    EXPECT_EQ(r.mTexturePitch, 20);
    r.ClearTexture();
    EXPECT_EQ(r.mTexels, nullptr);
}

TEST_F(RasterizerTest, ReciprocalTablesCoverWideTargets)
{
    SoftwareRasterizer r;
    // A span reciprocal is 65536 / n, here 102.4; the depth one uses 32768 instead.
    EXPECT_FLOAT_EQ(r.SpanReciprocal(640), 65536.0f / 640.0f);
    EXPECT_FLOAT_EQ(r.DepthReciprocal(3), 32768.0f / 3.0f);
    PixelSurface target(1024, 2);
    r.SetRenderTargets(&target, nullptr);
    EXPECT_EQ(r.SpanReciprocal(1024), 65536.0f / 1024.0f);
    // 5000 is beyond the target's width of 1024 and must still give the exact quotient.
    EXPECT_EQ(r.SpanReciprocal(5000), 65536.0f / 5000.0f);
}
