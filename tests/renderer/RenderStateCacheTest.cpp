/*
 * Drives the RenderStateCache inside a Renderer and checks three places where a setter can leave a
 * mark: the calls recorded by the device double, the value the cache reports, and the rasterizer's
 * state mask. The fixture connects the double to the renderer and describes the current device as
 * having a depth buffer or not and being hardware or not. Recorded calls pile up during a test, so
 * tests clear them before the step they want to look at.
 */
#include "common/renderer/RenderStateCache.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "RecordingDevice.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/SoftwareRasterizer.h"

namespace {

using Call = RecordingDevice::Call;

// Each test gets a new fixture, so the cache and the recorded calls carry nothing over from
// another test.
class RenderStateCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mRenderer.mDevice = &mDevice;
        UseDevice(true, false);
    }
    // mDevice is declared after mRenderer and so is destroyed first; clearing the pointer here
    // keeps the renderer from holding a dead device.
    void TearDown() override { mRenderer.mDevice = nullptr; }

    // Changes only the device description. Values already cached stay, so a setter called
    // afterwards still compares against them.
    void UseDevice(bool zBuffer, bool hardware)
    {
        mRenderer.mDevices[0].mHasZBuffer = zBuffer;
        mRenderer.mDevices[0].mIsHardware = hardware;
        mRenderer.mCurrentDevice = &mRenderer.mDevices[0];
    }

    Renderer mRenderer;
    RecordingDevice mDevice;
    // Refers to a member of mRenderer, which must therefore be declared above it.
    RenderStateCache& mCache = mRenderer.mRenderStateCache;
};

TEST_F(RenderStateCacheTest, EachSetterTranslatesSendsOnceAndSkipsTheSameValue)
{
    struct Case
    {
        const char* name;
        // Holds a pointer to a member function; the cache to call it on is passed as the first
        // argument.
        std::function<void(RenderStateCache&, int)> set;
        int value;
        // The expected calls in order: the vectors are compared element by element, so ZENABLE has
        // to come before ZWRITEENABLE.
        std::vector<Call> sent;
    };
    // Setters take the renderer's own numbers, not Direct3D's: depth function 3 becomes
    // D3DCMP_LESSEQUAL, which is 4. Many switches are inverted, with 0 for on and 1 for off, but
    // the two depth switches use 1 for on. Source and destination blends are numbered apart: 4 is
    // DESTCOLOR for the source and SRCCOLOR for the destination.
    const Case cases[] = {
        {"ZEnable on", &RenderStateCache::SetZEnable, 1,
         {{false, D3DRENDERSTATE_ZENABLE, TRUE}, {false, D3DRENDERSTATE_ZWRITEENABLE, TRUE}}},
        {"ZEnable off", &RenderStateCache::SetZEnable, 0,
         {{false, D3DRENDERSTATE_ZENABLE, FALSE}, {false, D3DRENDERSTATE_ZWRITEENABLE, FALSE}}},
        {"ZWrite", &RenderStateCache::SetZWriteEnable, 1, {{false, D3DRENDERSTATE_ZWRITEENABLE, TRUE}}},
        {"ZFunc less-equal", &RenderStateCache::SetZFunc, 3, {{false, D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL}}},
        {"ZFunc always", &RenderStateCache::SetZFunc, 7, {{false, D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS}}},
        {"perspective off", &RenderStateCache::SetTexturePerspective, 0,
         {{false, D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE}}},
        {"flat", &RenderStateCache::SetShadeMode, 0, {{false, D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}}},
        {"phong", &RenderStateCache::SetShadeMode, 2, {{false, D3DRENDERSTATE_SHADEMODE, D3DSHADE_PHONG}}},
        {"filter mip-linear", &RenderStateCache::SetTextureFilter, 3,
         {{false, D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_MIPLINEAR}, {false, D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPLINEAR}}},
        {"blend add", &RenderStateCache::SetTextureMapBlend, 7, {{false, D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_ADD}}},
        {"fill solid", &RenderStateCache::SetFillMode, 2, {{false, D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID}}},
        {"dither on is 0", &RenderStateCache::SetDitherEnable, 0, {{false, D3DRENDERSTATE_DITHERENABLE, TRUE}}},
        {"specular off is 1", &RenderStateCache::SetSpecularEnable, 1, {{false, D3DRENDERSTATE_SPECULARENABLE, FALSE}}},
        {"antialias on", &RenderStateCache::SetAntialias, 0, {{false, D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_SORTDEPENDENT}}},
        {"antialias off", &RenderStateCache::SetAntialias, 1, {{false, D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE}}},
        {"fog on", &RenderStateCache::SetFogEnable, 0, {{false, D3DRENDERSTATE_FOGENABLE, TRUE}}},
        {"fog linear", &RenderStateCache::SetFogMode, 3, {{true, D3DLIGHTSTATE_FOGMODE, D3DFOG_LINEAR}}},
        {"cull ccw", &RenderStateCache::SetCullMode, 0, {{false, D3DRENDERSTATE_CULLMODE, D3DCULL_CCW}}},
        {"cull cw", &RenderStateCache::SetCullMode, 1, {{false, D3DRENDERSTATE_CULLMODE, D3DCULL_CW}}},
        {"cull none", &RenderStateCache::SetCullMode, 2, {{false, D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}}},
        {"wrap u", &RenderStateCache::SetWrapU, 0, {{false, D3DRENDERSTATE_WRAPU, TRUE}}},
        {"wrap v", &RenderStateCache::SetWrapV, 1, {{false, D3DRENDERSTATE_WRAPV, FALSE}}},
        {"alpha blend", &RenderStateCache::SetAlphaBlendEnable, 0, {{false, D3DRENDERSTATE_ALPHABLENDENABLE, TRUE}}},
        {"source dest colour", &RenderStateCache::SetSourceBlend, 4, {{false, D3DRENDERSTATE_SRCBLEND, D3DBLEND_DESTCOLOR}}},
        {"source both inv", &RenderStateCache::SetSourceBlend, 6, {{false, D3DRENDERSTATE_SRCBLEND, D3DBLEND_BOTHINVSRCALPHA}}},
        {"source alpha sat", &RenderStateCache::SetSourceBlend, 7, {{false, D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHASAT}}},
        {"dest src colour", &RenderStateCache::SetDestBlend, 4, {{false, D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCCOLOR}}},
        {"dest inv src colour", &RenderStateCache::SetDestBlend, 5, {{false, D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCCOLOR}}},
        {"dest inv src alpha", &RenderStateCache::SetDestBlend, 3, {{false, D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA}}},
        {"colour key on", &RenderStateCache::SetColorKeyEnable, 0, {{false, D3DRENDERSTATE_COLORKEYENABLE, TRUE}}},
        {"stipple off", &RenderStateCache::SetStippleEnable, 1, {{false, D3DRENDERSTATE_STIPPLEENABLE, FALSE}}},
    };
    for (const Case& test : cases) {
        // Without this, a value left by an earlier row could equal this one and the setter would
        // send nothing.
        mCache.InvalidateAll();
        mDevice.calls.clear();
        test.set(mCache, test.value);
        EXPECT_EQ(mDevice.calls, test.sent) << test.name;
        mDevice.calls.clear();
        test.set(mCache, test.value);
        EXPECT_TRUE(mDevice.calls.empty()) << test.name << ": unchanged value sent again";
    }
}

TEST_F(RenderStateCacheTest, OutOfRangeValueIsCachedButNeverSent)
{
    // 7 has no shade mode, so nothing is sent, yet it replaces the cached value.
    mCache.SetShadeMode(7);
    mCache.SetShadeMode(7);
    EXPECT_TRUE(mDevice.calls.empty());
    EXPECT_EQ(mCache.GetValue(RenderStateCache::kShadeMode), 7);
    // 1 differs from the cached 7, so the bad value does not block the next good one.
    mCache.SetShadeMode(1);
    EXPECT_EQ(mDevice.calls, (std::vector<Call>{{false, D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD}}));
    // Negative values and the one-past-the-end value of the asymmetric blend tables.
    mDevice.calls.clear();
    // 6 is past the end for the destination, although the source blend accepts it as
    // BOTHINVSRCALPHA.
    mCache.SetDestBlend(6);
    mCache.SetSourceBlend(-1);
    EXPECT_TRUE(mDevice.calls.empty());
}

TEST_F(RenderStateCacheTest, WithoutZBufferDepthStatesOnlyChangeTheCache)
{
    UseDevice(false, false);
    mCache.SetZEnable(1);
    mCache.SetZWriteEnable(1);
    mCache.SetZFunc(3);
    EXPECT_TRUE(mDevice.calls.empty());
    EXPECT_EQ(mCache.GetValue(RenderStateCache::kZEnable), 1);
    EXPECT_EQ(mCache.GetValue(RenderStateCache::kZFunc), 3);
    // The rasterizer is skipped as well, even though this device is not hardware.
    EXPECT_EQ(mRenderer.mRasterizer->mStateMask, 0u);
}

// SetZEnable also sends a depth-write state but leaves the cached depth-write value as it was.
// After SetZWriteEnable(1) and SetZEnable(0) the cache still says 1 while the device was told
// FALSE, so asking for 1 again is dropped as unchanged.
TEST_F(RenderStateCacheTest, DepthTestChangeLeavesCachedDepthWrite)
{
    mCache.SetZWriteEnable(1);
    mCache.SetZEnable(0);
    mDevice.calls.clear();
    mCache.SetZWriteEnable(1);
    // Not sent: the device's depth write stays off.
    EXPECT_TRUE(mDevice.calls.empty());
}

TEST_F(RenderStateCacheTest, FogValuesAreSentEveryTimeAndSurviveInvalidate)
{
    // Fog colour, start and end are not compared with the cached value, so the same colour sent
    // twice is recorded twice. Distances travel as the bits of the float: 100.0f is sent as
    // 0x42C80000, not as 100.
    mCache.SetFogColor(0x00406080u);
    mCache.SetFogColor(0x00406080u);
    mCache.SetFogStart(100.0f);
    mCache.SetFogEnd(900.5f);
    const std::vector<Call> expected = {{false, D3DRENDERSTATE_FOGCOLOR, 0x00406080u},
                                        {false, D3DRENDERSTATE_FOGCOLOR, 0x00406080u},
                                        {true, D3DLIGHTSTATE_FOGSTART, std::bit_cast<DWORD>(100.0f)},
                                        {true, D3DLIGHTSTATE_FOGEND, std::bit_cast<DWORD>(900.5f)}};
    EXPECT_EQ(mDevice.calls, expected);
    mCache.InvalidateAll();
    EXPECT_EQ(static_cast<uint32_t>(mCache.GetValue(RenderStateCache::kFogColor)), 0x00406080u);
    EXPECT_EQ(mCache.GetValue(RenderStateCache::kFogEnd), std::bit_cast<int32_t>(900.5f));
    // Invalidating stores a number one past the last valid one, such as 8 for depth functions 0 to
    // 7. No valid value equals it, so the next valid set is sent.
    EXPECT_EQ(mCache.GetValue(RenderStateCache::kZFunc), 8);
    EXPECT_EQ(mCache.GetValue(RenderStateCache::kSourceBlend), 8);
    EXPECT_EQ(mCache.GetValue(RenderStateCache::kDestBlend), 6);
}

TEST_F(RenderStateCacheTest, DepthReachesTheRasterizerOnlyOnANonHardwareDevice)
{
    SoftwareRasterizer& rasterizer = *mRenderer.mRasterizer;
    mCache.SetZEnable(1);
    // Turning the depth test on sets the write bit along with the test bit, and turning it off
    // clears both.
    EXPECT_EQ(rasterizer.mStateMask, SoftwareRasterizer::kRasterZTest | SoftwareRasterizer::kRasterZWrite);
    mCache.SetZEnable(0);
    EXPECT_EQ(rasterizer.mStateMask, 0u);

    UseDevice(true, true);
    // The cache holds 0 from the step above, so this is a real change; the mask stays 0 because of
    // the hardware flag alone.
    mCache.SetZEnable(1);
    EXPECT_EQ(rasterizer.mStateMask, 0u);
}

TEST_F(RenderStateCacheTest, ColorKeyReachesTheRasterizerOnlyOnTheSoftwarePath)
{
    SoftwareRasterizer& rasterizer = *mRenderer.mRasterizer;
    mCache.SetColorKeyEnable(0);
    // The current device is already non-hardware here, so the colour key depends on
    // mSoftwareRasterizer and not on the flag that controls depth.
    EXPECT_EQ(rasterizer.mStateMask, 0u);
    mRenderer.mSoftwareRasterizer = true;
    // The cache already holds 0, so setting 0 straight away would be skipped. Going through 1
    // makes the next call a change.
    mCache.SetColorKeyEnable(1);
    mCache.SetColorKeyEnable(0);
    EXPECT_EQ(rasterizer.mStateMask, SoftwareRasterizer::kRasterColorKey);
    mCache.SetColorKeyEnable(1);
    EXPECT_EQ(rasterizer.mStateMask, 0u);
}

TEST_F(RenderStateCacheTest, WithoutDeviceValuesAreStillCached)
{
    mRenderer.mDevice = nullptr;
    mCache.SetCullMode(1);
    EXPECT_EQ(mCache.GetValue(RenderStateCache::kCullMode), 1);
    mRenderer.mDevice = &mDevice;
    // The value was cached while no device was attached, so the new device never receives it. A
    // device attached later needs InvalidateAll before the setters can bring it up to date.
    mCache.SetCullMode(1);
    EXPECT_TRUE(mDevice.calls.empty());
}

} // namespace
