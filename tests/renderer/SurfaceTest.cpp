// The Surface wrapper: colour values, colour keys, the five blits with their
// origin and clipping rules, locks, fills, loss, and surfaces without an
// interface.
#include "common/renderer/Surface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "RecordingSurface.h"
#include "RendererTestSupport.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/win32/Fonts.h"

namespace {

using namespace renderer_test;

// Each test starts with an initialised renderer, because the surfaces under test are created
// through it. The helpers make surfaces in a chosen format and read their pixels back through
// Lock, in raw surface coordinates that ignore the wrapper's origin.
class SurfaceTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // without a DirectDraw object.
        ASSERT_TRUE(gRenderer.Initialize(0, MakeWindow(), nullptr, nullptr));
    }

    // Creates a plain offscreen surface in system memory and returns false if the renderer cannot.
    static bool Make(Surface& surface, DWORD width, DWORD height, const DDPIXELFORMAT& format)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        // The flags tell DirectDraw which fields of the description are filled in; without
        // DDSD_PIXELFORMAT the requested format would not count.
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddpfPixelFormat = format;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        return SUCCEEDED(gRenderer.CreateSurface(&desc, surface));
    }

    // Reads one pixel of a 16-bit surface. Each call locks and unlocks, so it must not be used
    // while the surface is already locked.
    static uint16_t Pixel(Surface& surface, int x, int y)
    {
        void* bits = nullptr;
        DDSURFACEDESC desc{};
        EXPECT_TRUE(surface.Lock(&bits, &desc));
        // The pitch is in bytes and is applied before the cast; x then counts 16-bit pixels. With
        // a pitch of 8, pixel (1, 2) lies at byte 2 * 8 + 2 = 18.
        const uint16_t value = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + y * desc.lPitch)[x];
        surface.Unlock();
        return value;
    }

    // Counts target pixels equal to value.
    static int Count(Surface& surface, uint16_t value)
    {
        // Walks the size reported by the lock and steps rows by pitch, so padding at the end of a
        // row is never counted. Like Pixel, it suits 16-bit surfaces only.
        void* bits = nullptr;
        DDSURFACEDESC desc{};
        EXPECT_TRUE(surface.Lock(&bits, &desc));
        int count = 0;
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x)
                count += reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + y * desc.lPitch)[x] == value;
        surface.Unlock();
        return count;
    }
};

TEST_F(SurfaceTest, ColorToValueFollowsTheSurfaceFormat)
{
    // There is no ready-made 332 format, so the 565 one is taken and its bit count and masks are
    // replaced.
    DDPIXELFORMAT rgb332 = PixelFormat::Rgb565();
    rgb332.dwRGBBitCount = 8;
    rgb332.dwRBitMask = 0xE0;
    rgb332.dwGBitMask = 0x1C;
    rgb332.dwBBitMask = 0x03;
    struct Case
    {
        const char* name;
        DDPIXELFORMAT format;
        uint8_t r, g, b, a;
        uint32_t expected;
    };
    // In 565, 128 becomes 16, 32 and 16, which pack to 0x8000 + 0x400 + 0x10 = 0x8410. In 4444 the
    // same 128 is expected as 7, not the 8 that a plain shift by four would give. Mixed 332 keeps
    // the top bits: 0x40 gives 2 << 5, 0xA0 gives 5 << 2 and 0xC0 gives 3. Alpha counts only where
    // the format has bits for it.
    const Case cases[] = {
        {"565 white", PixelFormat::Rgb565(), 255, 255, 255, 255, 0xFFFF},
        {"565 red", PixelFormat::Rgb565(), 255, 0, 0, 255, 0xF800},
        {"565 halves", PixelFormat::Rgb565(), 128, 128, 128, 0, 0x8410},
        {"555 white", PixelFormat::Rgb555(), 255, 255, 255, 0, 0x7FFF},
        {"4444", PixelFormat::Argb4444(), 255, 128, 0, 255, 0xFF70},
        {"1555 alpha", PixelFormat::Argb1555(), 0, 0, 0, 255, 0x8000},
        {"332", rgb332, 255, 255, 255, 0, 0xFF},
        {"332 mixed", rgb332, 0x40, 0xA0, 0xC0, 0, 0x40 + (5 << 2) + 3},
        {"24-bit", PixelFormat::Rgb888(), 0x12, 0x34, 0x56, 0, 0x123456},
    };
    for (const Case& test : cases) {
        Surface surface;
        ASSERT_TRUE(Make(surface, 4, 4, test.format)) << test.name;
        EXPECT_EQ(surface.ColorToValue(test.r, test.g, test.b, test.a), test.expected) << test.name;
    }
}

TEST_F(SurfaceTest, ColorToValueOf32BitsIsZeroWithALogLine)
{
    Surface surface;
    ASSERT_TRUE(Make(surface, 4, 4, PixelFormat::Xrgb8888()));
    // White would be non-zero in any handled format, so 0 here shows the depth was refused.
    EXPECT_EQ(surface.ColorToValue(255, 255, 255, 255), 0u);
    EXPECT_TRUE(HasLogLine("ColorToValue() : Unknown bit depth (32)"));
}

TEST_F(SurfaceTest, ColorToValueOnAPalettisedSurfacePicksTheNearestFirstEntry)
{
    Surface surface;
    ASSERT_TRUE(Make(surface, 4, 4, PixelFormat::Palette8()));
    EXPECT_EQ(surface.ColorToValue(10, 10, 10, 0), 0u);   // no palette yet
    PALETTEENTRY entries[256] = {};
    for (auto& e : entries)
        e = PALETTEENTRY{255, 255, 255, 0};
    // Entries 7 and 9 are the same colour, so expecting 7 below fixes the rule that the lowest
    // index wins a tie.
    entries[7] = PALETTEENTRY{200, 0, 0, 0};
    entries[9] = PALETTEENTRY{200, 0, 0, 0};
    entries[3] = PALETTEENTRY{0, 0, 90, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(gRenderer.mDirectDraw->CreatePalette(DDPCAPS_8BIT, entries, &palette, nullptr), DD_OK);
    ASSERT_EQ(surface.mSurface->SetPalette(palette), DD_OK);
    // The surface keeps its own reference to the palette, so the local one can be given up at
    // once.
    palette->Release();
    // (190, 10, 0) is in no entry; it differs from (200, 0, 0) by only 10 in red and in green, far
    // less than from the blue or white entries.
    EXPECT_EQ(surface.ColorToValue(190, 10, 0, 0), 7u);
    EXPECT_EQ(surface.ColorToValue(0, 0, 80, 0), 3u);
}

TEST_F(SurfaceTest, BlitFastClipClipsEveryEdge)
{
    // A blit past the right edge is moved back to the last column: x of 80 and of 500 both write
    // column 79, one pixel wide. Past the left edge the source is trimmed instead, so -30 leaves
    // 70 columns and -100 leaves none and fails. Vertically, -4 keeps 6 of the 10 rows and 55
    // keeps 5.
    struct Case
    {
        int x, y;
        bool result;
        int copied;      // target pixels that received the source colour
        int firstX;      // leftmost target column written (-1: none)
    };
    // A 100x10 source onto an 80x60 target.
    const Case cases[] = {
        {60, 5, true, 20 * 10, 60},
        {80, 5, true, 1 * 10, 79},
        {500, 5, true, 1 * 10, 79},
        {-30, 5, true, 70 * 10, 0},
        {-100, 5, false, 0, -1},
        {0, -4, true, 80 * 6, 0},
        {0, 55, true, 80 * 5, 0},
    };
    for (const Case& test : cases) {
        Surface source;
        Surface target;
        ASSERT_TRUE(Make(source, 100, 10, PixelFormat::Rgb565()));
        ASSERT_TRUE(Make(target, 80, 60, PixelFormat::Rgb565()));
        ASSERT_TRUE(source.Fill(nullptr, 0x1234));
        ASSERT_TRUE(target.Fill(nullptr, 0));
        EXPECT_EQ(source.BlitFastClip(&target, test.x, test.y, nullptr), test.result) << test.x << "," << test.y;
        EXPECT_EQ(Count(target, 0x1234), test.copied) << test.x << "," << test.y;
        // A blit that failed wrote nothing, so it has no column to look at.
        if (test.firstX >= 0) {
            // A negative y is trimmed to row 0, so the first written row is never above it.
            EXPECT_EQ(Pixel(target, test.firstX, std::max(test.y, 0)), 0x1234) << test.x;
        }
    }
}

TEST_F(SurfaceTest, BlitFastClipKeepsTheSourceRectangleInsideItsSurface)
{
    Surface source;
    Surface target;
    ASSERT_TRUE(Make(source, 10, 10, PixelFormat::Rgb565()));
    ASSERT_TRUE(Make(target, 80, 60, PixelFormat::Rgb565()));
    ASSERT_TRUE(source.Fill(nullptr, 0x1234));
    ASSERT_TRUE(target.Fill(nullptr, 0));
    // Reaches 5 pixels beyond the left and top and 10 beyond the right and bottom of a 10x10
    // source.
    RECT outside{-5, -5, 20, 20};
    EXPECT_TRUE(source.BlitFastClip(&target, 10, 10, &outside));
    // Only the source's own 10 * 10 pixels are copied. The 5 trimmed from the left and top move
    // the destination from 10 to 15.
    EXPECT_EQ(Count(target, 0x1234), 100);
    EXPECT_EQ(Pixel(target, 15, 15), 0x1234);   // source (0,0) lands where -5 put it
    // A rectangle with no width has nothing to copy, which counts as failure.
    RECT nothing{0, 0, 0, 5};
    EXPECT_FALSE(source.BlitFastClip(&target, 0, 0, &nothing));
}

TEST_F(SurfaceTest, OriginsOffsetBlitsButNotBlitFastClip)
{
    Surface source;
    Surface target;
    ASSERT_TRUE(Make(source, 2, 2, PixelFormat::Rgb565()));
    ASSERT_TRUE(Make(target, 40, 40, PixelFormat::Rgb565()));
    ASSERT_TRUE(source.Fill(nullptr, 0x0F0F));
    ASSERT_TRUE(target.Fill(nullptr, 0));
    target.mOriginX = 10;
    target.mOriginY = 20;
    // The origin is added to the position: (0, 0) becomes (10, 20).
    ASSERT_TRUE(source.BlitNoScaleNoClip(&target, 0, 0));
    EXPECT_EQ(Pixel(target, 10, 20), 0x0F0F);
    EXPECT_EQ(Pixel(target, 0, 0), 0);
    // BlitFastClip takes its position as surface coordinates, so this one lands in the corner that
    // the check above found untouched.
    ASSERT_TRUE(source.BlitFastClip(&target, 0, 0, nullptr));
    EXPECT_EQ(Pixel(target, 0, 0), 0x0F0F);
    // 5 + 10 and 5 + 20 give (15, 25).
    ASSERT_TRUE(source.BlitNoScale(&target, 5, 5, 0));
    EXPECT_EQ(Pixel(target, 15, 25), 0x0F0F);
    // BlitNoScaleNoClip left of the target's edge is refused, not clipped.
    target.mOriginX = 0;
    // The origin was set to 0 first; with the old origin of 10 the position would be 9, inside the
    // target.
    EXPECT_FALSE(source.BlitNoScaleNoClip(&target, -1, 0));
}

TEST_F(SurfaceTest, BlitFlagsOptionsAndRectangles)
{
    Surface source;
    ASSERT_TRUE(Make(source, 8, 6, PixelFormat::Rgb565()));
    source.mOriginX = 2;
    source.mOriginY = 3;
    // Stands in for the target's interface and records the rectangles and flags of each blit, so
    // they can be checked without real pixels.
    RecordingSurface recorder;
    Surface target;
    target.mSurface = &recorder;
    target.mOriginX = 100;
    target.mOriginY = 200;

    // The last argument asks for a tear-free blit: 1 adds the effects structure with
    // DDBLTFX_NOTEARING, 0 leaves only the wait flag.
    ASSERT_TRUE(source.BlitNoScale(&target, 1, 1, 1));
    ASSERT_TRUE(source.BlitNoScale(&target, 1, 1, 0));
    ASSERT_EQ(recorder.blts.size(), 2u);
    EXPECT_EQ(recorder.blts[0].flags, DDBLT_WAIT | DDBLT_DDFX);
    EXPECT_TRUE(recorder.blts[0].hasFx);
    EXPECT_EQ(recorder.blts[0].ddfx, DDBLTFX_NOTEARING);
    EXPECT_EQ(recorder.blts[1].flags, DDBLT_WAIT);
    EXPECT_FALSE(recorder.blts[1].hasFx);
    // Left is the origin 100 + 1; bottom is 200 + 1 plus the source height of 6.
    EXPECT_EQ(recorder.blts[1].dest.left, 101);
    EXPECT_EQ(recorder.blts[1].dest.bottom, 201 + 6);

    // A transparent source adds the source colour key flag to its blits.
    source.mTransparent = true;
    RECT dest{0, 0, 16, 12};
    ASSERT_TRUE(source.BlitToRect(&target, &dest, 0));
    // This reference points into the recorder's list, so it is read before the next blit adds to
    // that list.
    const RecordingSurface::BltCall& toRect = recorder.blts.back();
    EXPECT_EQ(toRect.flags, DDBLT_WAIT | DDBLT_KEYSRC);
    // With no source rectangle given, the whole 8x6 source is used, shifted by the source's own
    // origin of (2, 3).
    EXPECT_EQ(toRect.source.left, 2);
    EXPECT_EQ(toRect.source.right, 2 + 8);
    EXPECT_EQ(toRect.dest.left, 100);
    EXPECT_EQ(toRect.dest.bottom, 212);

    RECT part{1, 1, 3, 3};
    ASSERT_TRUE(source.BlitFromRectToRect(&part, &target, &dest, 0));
    // Both origins apply: the part's left 1 + 2 is 3 and its bottom 3 + 3 is 6.
    EXPECT_EQ(recorder.blts.back().source.left, 3);
    EXPECT_EQ(recorder.blts.back().source.bottom, 6);

    ASSERT_TRUE(source.BlitNoScaleNoClip(&target, 4, 5));
    // The unscaled, unclipped blit goes through BltFast, which has its own set of wait and colour
    // key flags.
    EXPECT_EQ(recorder.bltFasts.back().flags, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
    EXPECT_EQ(recorder.bltFasts.back().x, 104u);
    // The recorder lives on the stack and is only lent to the wrapper, so it is taken out before
    // the wrapper is destroyed.
    target.mSurface = nullptr;
}

TEST_F(SurfaceTest, LostBlitRestoresTargetThenSourceAndStillFails)
{
    Surface source;
    ASSERT_TRUE(Make(source, 8, 8, PixelFormat::Rgb565()));
    RecordingSurface recorder;
    recorder.bltResult = DDERR_SURFACELOST;
    Surface target;
    target.mSurface = &recorder;
    RECT dest{0, 0, 8, 8};
    // Marks the real source surface as lost as well, so its recovery can be seen.
    ObjectRegistry::LoseSurfaces(nullptr);
    // Restoring brings back the memory but not the picture, so the blit still reports failure and
    // is not repeated with undefined contents.
    EXPECT_FALSE(source.BlitToRect(&target, &dest, 0));
    EXPECT_EQ(recorder.restores, 1);
    EXPECT_EQ(source.mSurface->IsLost(), DD_OK);
    EXPECT_TRUE(HasTrace("Surface::BlitToRect"));

    ObjectRegistry::LoseSurfaces(nullptr);
    // The same recovery holds for the blit with a source rectangle, here null.
    EXPECT_FALSE(source.BlitFromRectToRect(nullptr, &target, &dest, 0));
    EXPECT_EQ(recorder.restores, 2);
    EXPECT_EQ(source.mSurface->IsLost(), DD_OK);

    // Another failure restores nothing.
    recorder.bltResult = DDERR_INVALIDRECT;
    ObjectRegistry::LoseSurfaces(nullptr);
    EXPECT_FALSE(source.BlitToRect(&target, &dest, 0));
    EXPECT_EQ(recorder.restores, 2);
    // Only DDERR_SURFACELOST triggers a restore, so after a different error the source is still
    // lost.
    EXPECT_EQ(source.mSurface->IsLost(), DDERR_SURFACELOST);
    target.mSurface = nullptr;
}

TEST_F(SurfaceTest, FailedColorKeyLeavesKeyAndFlagUnchanged)
{
    Surface surface;
    ASSERT_TRUE(Make(surface, 4, 4, PixelFormat::Rgb565()));
    // Magenta is kept as a full colour in mColorKey, while DirectDraw receives it in the surface's
    // format: 31 << 11 plus 31 is 0xF81F.
    ASSERT_TRUE(surface.SetTransparentColor(255, 0, 255, 255));
    EXPECT_TRUE(surface.mTransparent);
    EXPECT_EQ(surface.mColorKey.mValue, 0xFFFF00FFu);
    DDCOLORKEY key{};
    ASSERT_EQ(surface.mSurface3->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0xF81Fu);

    // Cleared by hand, so a failed call that set the flag anyway would be caught.
    surface.mTransparent = false;
    FaultInjector::Get().Fail("SetColorKey", DDERR_NOCOLORKEY);
    EXPECT_FALSE(surface.SetTransparentColor(0, 255, 0, 255));
    EXPECT_FALSE(surface.mTransparent);
    // The key is still the magenta one, not the green that was refused.
    EXPECT_EQ(surface.mColorKey.mValue, 0xFFFF00FFu);
    // The trace names SetTransparentValue because SetTransparentColor passes the converted colour
    // on to it.
    EXPECT_TRUE(HasTrace("Surface::SetTransparentValue"));
}

TEST_F(SurfaceTest, SurfaceWithoutInterfaceFailsEveryOperationCleanly)
{
    Surface empty;
    Surface real;
    ASSERT_TRUE(Make(real, 4, 4, PixelFormat::Rgb565()));
    // A recognisable non-null value shows that a failed Lock leaves the caller's pointer alone.
    void* bits = reinterpret_cast<void*>(0x1);
    RECT rect{0, 0, 2, 2};
    EXPECT_FALSE(empty.Lock(&bits, nullptr));
    EXPECT_EQ(bits, reinterpret_cast<void*>(0x1));
    EXPECT_FALSE(empty.Unlock());
    EXPECT_FALSE(empty.GetSurfaceDesc());
    EXPECT_FALSE(empty.IsRGB());
    EXPECT_EQ(empty.ColorToValue(1, 2, 3, 4), 0u);
    EXPECT_FALSE(empty.Fill(nullptr, 1));
    EXPECT_FALSE(empty.Restore());
    EXPECT_FALSE(empty.SetTransparentValue(3));
    // A refused key must not switch keyed blits on.
    EXPECT_FALSE(empty.mTransparent);
    EXPECT_EQ(empty.CreateCompatibleDC(), nullptr);
    EXPECT_FALSE(empty.BlitNoScaleNoClip(&real, 0, 0));
    EXPECT_FALSE(empty.BlitNoScale(&real, 0, 0, 0));
    EXPECT_FALSE(empty.BlitFastClip(&real, 0, 0, nullptr));
    EXPECT_FALSE(empty.BlitToRect(&real, &rect, 0));
    EXPECT_FALSE(empty.BlitFromRectToRect(&rect, &real, &rect, 0));
    // And as the target.
    EXPECT_FALSE(real.BlitNoScaleNoClip(&empty, 0, 0));
    EXPECT_FALSE(real.BlitNoScale(&empty, 0, 0, 0));
    EXPECT_FALSE(real.BlitFastClip(&empty, 0, 0, nullptr));
    EXPECT_FALSE(real.BlitToRect(&empty, &rect, 0));
    EXPECT_FALSE(real.BlitFromRectToRect(&rect, &empty, &rect, 1));
    // A null target pointer is refused in the same way as a target without an interface.
    EXPECT_FALSE(real.BlitFastClip(nullptr, 0, 0, nullptr));
}

TEST_F(SurfaceTest, LockKeepsTheBitsUntilUnlockAndAFailedLockLeavesThem)
{
    Surface surface;
    ASSERT_TRUE(Make(surface, 4, 4, PixelFormat::Rgb565()));
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    ASSERT_TRUE(surface.Lock(&bits, &desc));
    EXPECT_EQ(surface.mLockedBits, bits);
    // The pitch is in bytes: four 16-bit pixels.
    EXPECT_EQ(desc.lPitch, 8);
    ASSERT_TRUE(surface.Unlock());
    EXPECT_EQ(surface.mLockedBits, nullptr);
    // The description is optional; a null one still yields the bits.
    ASSERT_TRUE(surface.Lock(&bits, nullptr));
    // Losing the surface while it is locked makes the second Lock fail.
    ObjectRegistry::LoseSurfaces(nullptr);
    void* other = nullptr;
    EXPECT_FALSE(surface.Lock(&other, nullptr));
    // The first lock is still open, so its bits must survive the failed one, and the Unlock below
    // must still work.
    EXPECT_EQ(surface.mLockedBits, bits);
    EXPECT_TRUE(HasTrace("Surface::Lock"));
    ASSERT_TRUE(surface.Unlock());
}

TEST_F(SurfaceTest, FillIgnoresTheOriginAndStaysInside)
{
    Surface surface;
    ASSERT_TRUE(Make(surface, 10, 10, PixelFormat::Rgb565()));
    surface.mOriginX = 5;
    ASSERT_TRUE(surface.Fill(nullptr, 0));
    // Clipped to the surface, this leaves columns 0 and 1 of rows 8 and 9, four pixels. Had the
    // origin of 5 been added, columns 2 to 6 would be filled instead.
    RECT rect{-3, 8, 2, 40};
    ASSERT_TRUE(surface.Fill(&rect, 0xAAAA));
    EXPECT_EQ(Count(surface, 0xAAAA), 2 * 2);
    EXPECT_EQ(Pixel(surface, 0, 9), 0xAAAA);
}

TEST_F(SurfaceTest, InitMakesASystemMemoryTextureInTheBackBufferFormat)
{
    // Init takes its pixel format from the back buffer, so a display mode must be set first.
    ASSERT_TRUE(gRenderer.Window(320, 240));
    Surface texture;
    ASSERT_TRUE(texture.Init(8, 4));
    EXPECT_EQ(texture.mWidth, 8);
    EXPECT_EQ(texture.mHeight, 4);
    EXPECT_TRUE(texture.mDesc.ddsCaps.dwCaps & DDSCAPS_TEXTURE);
    EXPECT_TRUE(texture.mDesc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(texture.mDesc.ddpfPixelFormat.dwRBitMask, gRenderer.mBackBuffer.mDesc.ddpfPixelFormat.dwRBitMask);
    EXPECT_NE(texture.mSurface3, nullptr);
    Surface tooBig;
    // A width that cannot be created must leave the wrapper without an interface, not half set up.
    EXPECT_FALSE(tooBig.Init(100000, 4));
    EXPECT_TRUE(HasTrace("CreateSurface for texture failed (Init)."));
    EXPECT_EQ(tooBig.mSurface, nullptr);
}

TEST_F(SurfaceTest, CompatibleContextRoundTripsThePixels)
{
    Surface surface;
    ASSERT_TRUE(Make(surface, 6, 3, PixelFormat::Rgb565()));
    // Full green plus the lowest blue bit: a conversion that dropped low bits would change this
    // value.
    ASSERT_TRUE(surface.Fill(nullptr, 0x07E1));
    HDC dc = surface.CreateCompatibleDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
    // The caller owns the context that CreateCompatibleDC returns and has to delete it.
    DeleteDC(dc);
    // The surface's own context leaves every pixel as it was.
    HDC own = nullptr;
    ASSERT_EQ(surface.mSurface->GetDC(&own), DD_OK);
    HDC second = nullptr;
    // A surface hands out one context at a time, so a second request is refused until the first is
    // released.
    EXPECT_EQ(surface.mSurface->GetDC(&second), DDERR_SURFACEBUSY);
    ASSERT_EQ(surface.mSurface->ReleaseDC(own), DD_OK);
    // All 6 * 3 pixels are unchanged. The context has to be released before this, because counting
    // locks the surface.
    EXPECT_EQ(Count(surface, 0x07E1), 18);
}

} // namespace
