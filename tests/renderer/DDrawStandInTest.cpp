// The DirectDraw/Direct3D stand-in on its own: surfaces, blits, loss,
// flipping, modes, memory, attachments, palettes and the Direct3D objects.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RendererTestSupport.h"
#include "platform/ddraw/D3D.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/ddraw/SoftwareDevice.h"
#include "platform/sdl/Present.h"

namespace {

using renderer_test::MakeWindow;

// Gives a test its own DirectDraw object and a list of COM references to drop at the end. Tests
// create surfaces through MakeSurface or hand other objects to Keep, so a test body that stops
// early at a failed ASSERT still leaks nothing it has kept.
class StandInTest : public renderer_test::RendererTest
{
protected:
    // The base class is set up before the DirectDraw object is created, and TearDown runs in the
    // opposite order. A fatal failure here makes GoogleTest skip the test body, but TearDown still
    // runs.
    void SetUp() override
    {
        RendererTest::SetUp();
        ASSERT_EQ(DirectDrawCreate(nullptr, &mDirectDraw, nullptr), DD_OK);
    }

    void TearDown() override
    {
        // Kept objects go first, in the order they were kept, and the DirectDraw object after
        // them. Each entry stands for exactly one reference.
        for (IUnknown* object : mOwned)
            object->Release();
        mOwned.clear();
        // The pointer is null when creation failed in SetUp or when a test has released the object
        // itself, as SurfacesOutliveTheirDirectDrawObject does.
        if (mDirectDraw != nullptr)
            mDirectDraw->Release();
        mDirectDraw = nullptr;
        RendererTest::TearDown();
    }

    // Takes over the reference the caller already holds; it does not call AddRef. The caller must
    // therefore not release the object as well, and must keep it once per reference received. Null
    // passes through unrecorded, so the result of a failed creation can be handed in directly.
    template <typename T>
    T* Keep(T* object)
    {
        if (object != nullptr)
            mOwned.push_back(object);
        return object;
    }

    // Creates a surface that the fixture owns, so callers never release it. A failure shows as a
    // null return, with the code in result when that is given. The default caps ask for system
    // memory, which keeps ordinary test surfaces out of the video memory count; a test that cares
    // about placement passes its own caps.
    IDirectDrawSurface* MakeSurface(DWORD width, DWORD height, const DDPIXELFORMAT& format,
                                    DWORD caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, HRESULT* result = nullptr)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddpfPixelFormat = format;
        desc.ddsCaps.dwCaps = caps;
        IDirectDrawSurface* surface = nullptr;
        const HRESULT hr = mDirectDraw->CreateSurface(&desc, &surface, nullptr);
        if (result != nullptr)
            *result = hr;
        return Keep(surface);
    }

    // Returns the pixels without row padding, so pixel (x, y) is at y * width + x whatever the
    // pitch is. Meant for 16-bit formats, since two bytes are copied per pixel. The lock is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    static std::vector<uint16_t> Pixels16(IDirectDrawSurface* surface)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        std::vector<uint16_t> pixels(desc.dwWidth * desc.dwHeight);
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            std::memcpy(&pixels[y * desc.dwWidth], static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch,
                        desc.dwWidth * 2);
        surface->Unlock(desc.lpSurface);
        return pixels;
    }

    // Writes a value that tells where a pixel came from: 0x100 + y * 16 + x, so (2, 1) holds
    // 0x112. Values are distinct on surfaces up to 16 wide, and on the small ones used here none
    // is zero, so a zero in a destination means that nothing was copied there.
    static void FillPattern16(IDirectDrawSurface* surface)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        // The pitch counts bytes, so the row offset is added to a byte pointer before the cast to
        // 16-bit pixels.
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x)
                reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch)[x] =
                    static_cast<uint16_t>(0x100 + y * 16 + x);
        surface->Unlock(desc.lpSurface);
    }

    // Fills through Blt with no source surface. A null rect means the whole surface, and value is
    // a raw pixel in the surface's own format, not an RGB colour. The result is returned unchecked
    // so that tests can also expect a failure.
    static HRESULT Fill(IDirectDrawSurface* surface, RECT* rect, DWORD value)
    {
        DDBLTFX fx{};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = value;
        return surface->Blt(rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }

    // The one reference from DirectDrawCreate. A test that releases it early must set it to null,
    // or TearDown releases it a second time.
    IDirectDraw* mDirectDraw = nullptr;
    std::vector<IUnknown*> mOwned;
};

// Checks the pitch for seven formats, then that the pixel address survives a loss and a restore,
// so a pointer taken from an earlier lock still points at the surface's memory.
TEST_F(StandInTest, SurfacesArePackedInTheirFormatAndLockedMemoryNeverMoves)
{
    struct Case
    {
        DDPIXELFORMAT format;
        // Bytes per row for a width of 10, with no rounding up: 10 pixels of 4 bits give 5, and 10
        // of 24 bits give 30, where alignment to four bytes would give 32.
        LONG pitch;
    };
    const Case cases[] = {{PixelFormat::Rgb565(), 20}, {PixelFormat::Rgb555(), 20}, {PixelFormat::Argb4444(), 20},
                          {PixelFormat::Palette8(), 10}, {PixelFormat::Palette4(), 5}, {PixelFormat::Rgb888(), 30},
                          {PixelFormat::Xrgb8888(), 40}};
    for (const Case& test : cases) {
        IDirectDrawSurface* surface = MakeSurface(10, 3, test.format);
        ASSERT_NE(surface, nullptr);
        DDSURFACEDESC first{};
        first.dwSize = sizeof(first);
        ASSERT_EQ(surface->Lock(nullptr, &first, DDLOCK_WAIT, nullptr), DD_OK);
        EXPECT_EQ(first.lPitch, test.pitch);
        EXPECT_EQ(first.ddpfPixelFormat.dwRGBBitCount, test.format.dwRGBBitCount);
        ASSERT_EQ(surface->Unlock(first.lpSurface), DD_OK);
        // The surface was unlocked just above, so a second unlock has no lock to end and must
        // report that.
        EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);
        // The loss comes between the two locks because restoring is the moment at which the memory
        // could be replaced by a new block.
        ObjectRegistry::LoseSurfaces(nullptr);
        ASSERT_EQ(surface->Restore(), DD_OK);
        DDSURFACEDESC second{};
        second.dwSize = sizeof(second);
        ASSERT_EQ(surface->Lock(nullptr, &second, DDLOCK_WAIT, nullptr), DD_OK);
        EXPECT_EQ(second.lpSurface, first.lpSurface);
        surface->Unlock(second.lpSurface);
    }
}

// Covers zero sizes, sizes too large, and pixel formats that contradict themselves. The caller
// must get a null surface along with the specific error.
TEST_F(StandInTest, BadSurfaceRequestsAreRefusedWithoutAllocating)
{
    struct Case
    {
        DWORD width;
        DWORD height;
        DDPIXELFORMAT format;
        HRESULT expected;
    };
    // The masks still describe 16 bits while the bit count says 12, which is no supported pixel
    // size.
    DDPIXELFORMAT oddBits = PixelFormat::Rgb565();
    oddBits.dwRGBBitCount = 12;
    DDPIXELFORMAT wideMask = PixelFormat::Rgb565();
    // This mask covers bits 16 to 20, which lie outside a 16-bit pixel.
    wideMask.dwRBitMask = 0x1F0000;
    // The large sizes guard the size arithmetic. A width of 0xFFFFFFFF at four bytes per pixel
    // would wrap to 0xFFFFFFFC in 32 bits. 16385 by 1 needs just 32770 bytes, so it is refused for
    // its width and not for the memory it would take.
    const Case cases[] = {{0, 10, PixelFormat::Rgb565(), DDERR_INVALIDPARAMS},
                          {10, 0, PixelFormat::Rgb565(), DDERR_INVALIDPARAMS},
                          {65535, 65535, PixelFormat::Rgb565(), DDERR_OUTOFMEMORY},
                          {16385, 1, PixelFormat::Rgb565(), DDERR_OUTOFMEMORY},
                          {0xFFFFFFFFu, 2, PixelFormat::Xrgb8888(), DDERR_OUTOFMEMORY},
                          {8, 8, oddBits, DDERR_INVALIDPIXELFORMAT},
                          {8, 8, wideMask, DDERR_INVALIDPIXELFORMAT}};
    for (const Case& test : cases) {
        // Starts as success, so the check below passes only if the call really reported an error.
        HRESULT hr = DD_OK;
        IDirectDrawSurface* surface = MakeSurface(test.width, test.height, test.format,
                                                  DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, &hr);
        EXPECT_EQ(surface, nullptr);
        EXPECT_EQ(hr, test.expected) << test.width << "x" << test.height;
    }
    // DirectDraw structures state their own size, and 12 is not the size of a DDSURFACEDESC. The
    // call must refuse it, as it must refuse a null description.
    DDSURFACEDESC wrongSize{};
    wrongSize.dwSize = 12;
    IDirectDrawSurface* surface = nullptr;
    EXPECT_EQ(mDirectDraw->CreateSurface(&wrongSize, &surface, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(mDirectDraw->CreateSurface(nullptr, &surface, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(StandInTest, BltClipsToBothSurfaces)
{
    // Source 4x4 with a pattern, destination 6x6 of zeros: each case blits
    // the whole source to a rectangle partly outside the destination, or
    // reads a rectangle partly outside the source.
    struct Case
    {
        RECT dest;
        RECT source;
        int expectedCopied;   // destination pixels that changed
    };
    // The count is the area left after clipping. In the first case columns and rows -2 and -1 fall
    // away, leaving 2 x 2 = 4. In the fourth, source columns 0 and 1 land on destination columns 2
    // and 3 over four rows, giving 8. The last rectangle is 4294967294 wide, more than a signed
    // 32-bit number holds, and must still cover all 36 pixels.
    const Case cases[] = {
        {{-2, -2, 2, 2}, {0, 0, 4, 4}, 4},     // top-left corner outside
        {{4, 4, 8, 8}, {0, 0, 4, 4}, 4},       // bottom-right outside
        {{-100, 0, -96, 4}, {0, 0, 4, 4}, 0},  // entirely left of the surface
        {{0, 0, 4, 4}, {-2, 0, 2, 4}, 8},      // source starts left of its surface
        {{0, 0, 4, 4}, {2, 2, 6, 6}, 4},       // source ends beyond its surface
        {{-2147483647, -2147483647, 2147483647, 2147483647}, {0, 0, 4, 4}, 36},   // huge, scaled
    };
    // New surfaces are made for each case so that pixels copied by an earlier case cannot be
    // counted again.
    for (const Case& test : cases) {
        IDirectDrawSurface* source = MakeSurface(4, 4, PixelFormat::Rgb565());
        IDirectDrawSurface* dest = MakeSurface(6, 6, PixelFormat::Rgb565());
        FillPattern16(source);
        RECT d = test.dest;
        RECT s = test.source;
        ASSERT_EQ(dest->Blt(&d, source, &s, DDBLT_WAIT, nullptr), DD_OK);
        int changed = 0;
        // Counting nonzero pixels works because the destination starts as zeros and the source
        // pattern contains none.
        for (uint16_t p : Pixels16(dest))
            changed += p != 0;
        EXPECT_EQ(changed, test.expectedCopied) << d.left << "," << d.top << " from " << s.left << "," << s.top;
    }
}

// Stretches 2x2 to 4x4, so a source pixel becomes a 2x2 block, first with the source colour key
// and then without it.
TEST_F(StandInTest, BltCopiesScalesAndKeys)
{
    IDirectDrawSurface* source = MakeSurface(2, 2, PixelFormat::Rgb565());
    IDirectDrawSurface* dest = MakeSurface(4, 4, PixelFormat::Rgb565());
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(source->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // Indexing straight on to the second row relies on rows being packed: two 16-bit pixels make a
    // pitch of 4 bytes, so p[2] is the first pixel of row 1.
    auto* p = static_cast<uint16_t*>(desc.lpSurface);
    p[0] = 1;
    p[1] = 2;
    p[2] = 3;
    p[3] = 0xF81F;   // the key
    source->Unlock(p);
    // A colour key is a range from low to high; equal ends make it match a single value.
    DDCOLORKEY key{0xF81F, 0xF81F};
    ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // The background of 9 makes skipped pixels visible: where the key matches, 9 must remain.
    ASSERT_EQ(Fill(dest, nullptr, 9), DD_OK);

    ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
    // Read four to a row: the top two rows are 1 1 2 2 and the bottom two are 3 3 9 9, the keyed
    // pixel having left its block untouched.
    const std::vector<uint16_t> expected = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 9, 9, 3, 3, 9, 9};
    EXPECT_EQ(Pixels16(dest), expected);

    // Without the key flag the keyed pixel is copied.
    ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixels16(dest)[15], 0xF81F);
}

// Moves columns 0 to 2 one step right within a single row. A plain left-to-right copy would read
// pixels it had just written and spread 0x100 over the whole row; the expected result shows the
// source as it was before the blit.
TEST_F(StandInTest, OverlappingBltWithinOneSurfaceReadsTheOldPixels)
{
    IDirectDrawSurface* surface = MakeSurface(4, 1, PixelFormat::Rgb565());
    FillPattern16(surface);
    RECT source{0, 0, 3, 1};
    RECT dest{1, 0, 4, 1};
    ASSERT_EQ(surface->Blt(&dest, surface, &source, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixels16(surface), (std::vector<uint16_t>{0x100, 0x100, 0x101, 0x102}));
}

// Unlike rectangles that merely reach outside a surface, which Blt clips, these requests have no
// valid meaning and must return an error.
TEST_F(StandInTest, BadBltsAreRefused)
{
    IDirectDrawSurface* source = MakeSurface(4, 4, PixelFormat::Rgb565());
    IDirectDrawSurface* dest = MakeSurface(4, 4, PixelFormat::Rgb565());
    IDirectDrawSurface* wide = MakeSurface(4, 4, PixelFormat::Xrgb8888());
    // Left equals right, so the width is zero although the height is 1.
    RECT empty{2, 2, 2, 3};
    // Right is less than left. It is refused and not taken as a request to mirror.
    RECT flipped{3, 0, 1, 4};
    EXPECT_EQ(dest->Blt(&empty, source, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(dest->Blt(nullptr, source, &flipped, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    // Blt does not convert between pixel formats: a 32-bit source cannot go to a 16-bit
    // destination.
    EXPECT_EQ(dest->Blt(nullptr, wide, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPIXELFORMAT);
    // With neither a source nor the fill flag there is nothing to draw. The next call has the flag
    // but no DDBLTFX, which is where the fill colour would come from.
    EXPECT_EQ(dest->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dest->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
}

// BltFast takes a position and does not clip, so a rectangle that sticks out by one pixel is
// refused whole, where Blt would draw the part that fits.
TEST_F(StandInTest, BltFastRefusesRectanglesOutsideEitherSurface)
{
    IDirectDrawSurface* source = MakeSurface(4, 4, PixelFormat::Rgb565());
    IDirectDrawSurface* dest = MakeSurface(6, 6, PixelFormat::Rgb565());
    FillPattern16(source);
    struct Case
    {
        DWORD x, y;
        RECT source;
        HRESULT expected;
    };
    // The first case fits exactly, since 2 + 4 = 6. At x = 3 the right edge would be 7. At x =
    // 0xFFFFFFFF, adding 4 wraps to 3 in 32 bits, so a check on the wrapped sum would let it
    // through. The rest have a source rectangle that leaves the 4x4 surface or is empty.
    const Case cases[] = {{2, 2, {0, 0, 4, 4}, DD_OK},
                          {3, 0, {0, 0, 4, 4}, DDERR_INVALIDRECT},
                          {0xFFFFFFFFu, 0, {0, 0, 4, 4}, DDERR_INVALIDRECT},
                          {0, 0, {-1, 0, 3, 4}, DDERR_INVALIDRECT},
                          {0, 0, {0, 0, 5, 4}, DDERR_INVALIDRECT},
                          {0, 0, {2, 0, 2, 4}, DDERR_INVALIDRECT}};
    for (const Case& test : cases) {
        // Clearing before each case lets the check below show that a refused call has not written
        // even part of the picture.
        ASSERT_EQ(Fill(dest, nullptr, 0), DD_OK);
        RECT s = test.source;
        EXPECT_EQ(dest->BltFast(test.x, test.y, source, &s, DDBLTFAST_WAIT), test.expected) << test.x;
        if (test.expected != DD_OK) {
            for (uint16_t p : Pixels16(dest))
                EXPECT_EQ(p, 0);
        }
    }
    const std::vector<uint16_t> after = Pixels16(dest);
    EXPECT_EQ(after[2 * 6 + 2], 0);   // the last case wrote nothing
}

// While a surface is lost, lock, blit, fast blit and fill must all report it. A blit needs both of
// its surfaces, so they are restored one at a time to show that either one being lost is enough to
// refuse it.
TEST_F(StandInTest, LostSurfacesRefuseWorkUntilRestored)
{
    IDirectDrawSurface* a = MakeSurface(4, 4, PixelFormat::Rgb565());
    IDirectDrawSurface* b = MakeSurface(4, 4, PixelFormat::Rgb565());
    ObjectRegistry::LoseSurfaces(nullptr);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(a->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(a->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(a->Blt(nullptr, b, nullptr, 0, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(a->BltFast(0, 0, b, nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(Fill(a, nullptr, 1), DDERR_SURFACELOST);
    // Restores the destination alone; the source keeps its lost state until its own Restore.
    ASSERT_EQ(a->Restore(), DD_OK);
    EXPECT_EQ(a->IsLost(), DD_OK);
    // Still refused while the source is lost.
    EXPECT_EQ(a->Blt(nullptr, b, nullptr, 0, nullptr), DDERR_SURFACELOST);
    ASSERT_EQ(b->Restore(), DD_OK);
    EXPECT_EQ(a->Blt(nullptr, b, nullptr, 0, nullptr), DD_OK);
}

// Walks through the order a full-screen program needs: cooperative level, exclusive mode, display
// mode, then the primary surface with its back buffer. The same description is used at each stage,
// so the differing errors come from the state of the DirectDraw object and not from the request.
TEST_F(StandInTest, FlippingChainNeedsExclusiveModeAndCopiesTheBackBuffer)
{
    HWND window = MakeWindow();
    // No width, height or format is given: the chain takes its size from the display mode, which
    // is checked on the back buffer further down.
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    IDirectDrawSurface* front = nullptr;
    EXPECT_EQ(mDirectDraw->CreateSurface(&desc, &front, nullptr), DDERR_NOCOOPERATIVELEVELSET);
    ASSERT_EQ(mDirectDraw->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(mDirectDraw->CreateSurface(&desc, &front, nullptr), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(mDirectDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    // A size that is not among the offered modes is refused, and the valid mode set next is the
    // one the chain gets.
    EXPECT_EQ(mDirectDraw->SetDisplayMode(1024, 600, 16), DDERR_INVALIDMODE);
    ASSERT_EQ(mDirectDraw->SetDisplayMode(320, 240, 16), DD_OK);
    ASSERT_EQ(mDirectDraw->CreateSurface(&desc, &front, nullptr), DD_OK);
    Keep(front);
    IDirectDrawSurface* second = nullptr;
    // The first primary still exists, so a second one is refused even though the description and
    // the mode are valid.
    EXPECT_EQ(mDirectDraw->CreateSurface(&desc, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);

    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    // GetAttachedSurface hands out a reference of its own, which is why the back buffer is kept as
    // well as the front.
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    Keep(back);
    DDSURFACEDESC backDesc{};
    backDesc.dwSize = sizeof(backDesc);
    ASSERT_EQ(back->GetSurfaceDesc(&backDesc), DD_OK);
    EXPECT_EQ(backDesc.dwWidth, 320u);
    EXPECT_EQ(backDesc.dwHeight, 240u);
    ASSERT_EQ(Fill(back, nullptr, 0x07E0), DD_OK);
    // Read before the flip, because the flip itself must present a frame and raise the count.
    const unsigned long before = PresentFrameCount();
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_GT(PresentFrameCount(), before);
    // The last pixel of the 320x240 picture is checked, so a flip that moved just part of the
    // buffer would not pass.
    EXPECT_EQ(Pixels16(front)[320 * 240 - 1], 0x07E0);
    // Flipping starts at the front surface; the back buffer cannot be flipped on its own.
    EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);

    // A mode change takes the memory away; the chain cannot come back in
    // another mode.
    ASSERT_EQ(mDirectDraw->SetDisplayMode(640, 480, 16), DD_OK);
    EXPECT_EQ(front->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(front->Restore(), DDERR_WRONGMODE);
}

// Sets a budget of 1000 bytes and follows it through allocations: a texture that fits is charged,
// one that insists on video memory and does not fit fails, and one that leaves the choice open
// goes to system memory.
TEST_F(StandInTest, VideoMemoryIsCountedAndSystemMemoryIsTheFallback)
{
    DDrawSettings::Get().SetVideoMemory(1000);
    IDirectDraw2* directDraw2 = nullptr;
    ASSERT_EQ(mDirectDraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&directDraw2)), DD_OK);
    Keep(directDraw2);
    DDSCAPS caps{DDSCAPS_TEXTURE};
    DWORD total = 0, free = 0;
    ASSERT_EQ(directDraw2->GetAvailableVidMem(&caps, &total, &free), DD_OK);
    EXPECT_EQ(total, 1000u);
    EXPECT_EQ(free, 1000u);

    // No memory type is named here, and video memory is taken while it lasts: 10 x 10 pixels of
    // two bytes cost 200, leaving 800.
    IDirectDrawSurface* inVideo = MakeSurface(10, 10, PixelFormat::Rgb565(), DDSCAPS_TEXTURE);
    ASSERT_NE(inVideo, nullptr);
    directDraw2->GetAvailableVidMem(&caps, &total, &free);
    EXPECT_EQ(free, 800u);

    HRESULT hr = DD_OK;
    // This needs 30 x 30 x 2 = 1800 bytes with 800 free. DDSCAPS_VIDEOMEMORY rules out the
    // fallback, so the call fails; the same size without the flag succeeds below.
    EXPECT_EQ(MakeSurface(30, 30, PixelFormat::Rgb565(), DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, &hr), nullptr);
    EXPECT_EQ(hr, DDERR_OUTOFVIDEOMEMORY);
    IDirectDrawSurface* fallback = MakeSurface(30, 30, PixelFormat::Rgb565(), DDSCAPS_TEXTURE);
    ASSERT_NE(fallback, nullptr);
    DDSCAPS got{};
    // The caps read back tell where the surface really ended up, which the request did not say.
    fallback->GetCaps(&got);
    EXPECT_TRUE(got.dwCaps & DDSCAPS_SYSTEMMEMORY);
    EXPECT_FALSE(got.dwCaps & DDSCAPS_VIDEOMEMORY);
}

// Follows a mip chain down from its top level, then attaches depth buffers to a render target,
// where the sizes must agree.
TEST_F(StandInTest, MipChainsAndDepthAttachments)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
    desc.dwWidth = 8;
    desc.dwHeight = 4;
    desc.dwMipMapCount = 3;
    desc.ddpfPixelFormat = PixelFormat::Rgb565();
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface* top = nullptr;
    ASSERT_EQ(mDirectDraw->CreateSurface(&desc, &top, nullptr), DD_OK);
    Keep(top);
    IDirectDrawSurface* level = top;
    const DWORD sizes[3][2] = {{8, 4}, {4, 2}, {2, 1}};
    // Walks from level to level through the attachments, halving both sides at each step. The
    // third level has nothing below it, so the lookup there must fail, and Keep simply passes the
    // null on as the loop ends.
    for (int i = 0; i < 3; ++i) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof(d);
        ASSERT_EQ(level->GetSurfaceDesc(&d), DD_OK);
        EXPECT_EQ(d.dwWidth, sizes[i][0]);
        EXPECT_EQ(d.dwHeight, sizes[i][1]);
        DDSCAPS caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP};
        IDirectDrawSurface* next = nullptr;
        const HRESULT hr = level->GetAttachedSurface(&caps, &next);
        EXPECT_EQ(hr, i < 2 ? DD_OK : DDERR_NOTFOUND);
        level = Keep(next);
    }
    // The full chain is 8x4, 4x2, 2x1 and 1x1, which makes four levels, so five cannot be built.
    desc.dwMipMapCount = 5;   // more levels than an 8x4 surface has
    IDirectDrawSurface* tooDeep = nullptr;
    EXPECT_EQ(mDirectDraw->CreateSurface(&desc, &tooDeep, nullptr), DDERR_INVALIDPARAMS);

    IDirectDrawSurface* target = MakeSurface(16, 16, PixelFormat::Rgb565(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    DDSURFACEDESC z{};
    z.dwSize = sizeof(z);
    // A depth surface is described by its bit depth in place of a pixel format.
    z.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
    z.dwWidth = 16;
    z.dwHeight = 16;
    z.dwZBufferBitDepth = 16;
    z.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface* depth = nullptr;
    ASSERT_EQ(mDirectDraw->CreateSurface(&z, &depth, nullptr), DD_OK);
    Keep(depth);
    // The description is reused with only the width changed, giving 8x16 against the 16x16 target,
    // so the size alone explains the refusal.
    z.dwWidth = 8;
    IDirectDrawSurface* smallDepth = nullptr;
    ASSERT_EQ(mDirectDraw->CreateSurface(&z, &smallDepth, nullptr), DD_OK);
    Keep(smallDepth);
    // The mismatched buffer is tried first, while the target still has no depth buffer; after that
    // the right one attaches once, and a second time is an error.
    EXPECT_EQ(target->AddAttachedSurface(smallDepth), DDERR_CANNOTATTACHSURFACE);
    EXPECT_EQ(target->AddAttachedSurface(depth), DD_OK);
    EXPECT_EQ(target->AddAttachedSurface(depth), DDERR_SURFACEALREADYATTACHED);
    EXPECT_EQ(target->AddAttachedSurface(target), DDERR_INVALIDPARAMS);
}

// Checks entry ranges at the end of the table, then which surfaces accept a palette.
TEST_F(StandInTest, PalettesCheckTheirBounds)
{
    PALETTEENTRY entries[256] = {};
    // The last entry is the one marked, so reading one entry from index 255 proves that the final
    // slot is reachable. The third member is blue, hence the 3 expected below.
    entries[255] = PALETTEENTRY{1, 2, 3, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(mDirectDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, entries, &palette, nullptr), DD_OK);
    Keep(palette);
    PALETTEENTRY out[4] = {};
    EXPECT_EQ(palette->GetEntries(0, 255, 1, out), DD_OK);
    EXPECT_EQ(out[0].peBlue, 3);
    // 255 + 2 is one past the 256 entries. The two calls after it use counts whose 32-bit sums
    // wrap to small numbers, 1 and 234, so a check on the sum alone would accept them and run far
    // beyond the array.
    EXPECT_EQ(palette->GetEntries(0, 255, 2, out), DDERR_INVALIDPARAMS);
    EXPECT_EQ(palette->GetEntries(0, 0xFFFFFFFFu, 2, out), DDERR_INVALIDPARAMS);
    EXPECT_EQ(palette->SetEntries(0, 250, 0xFFFFFFF0u, out), DDERR_INVALIDPARAMS);

    IDirectDrawSurface* rgb = MakeSurface(4, 4, PixelFormat::Rgb565());
    IDirectDrawSurface* indexed = MakeSurface(4, 4, PixelFormat::Palette8());
    EXPECT_EQ(rgb->SetPalette(palette), DDERR_NOTPALETTIZED);
    EXPECT_EQ(indexed->SetPalette(palette), DD_OK);
    IDirectDrawPalette* got = nullptr;
    ASSERT_EQ(indexed->GetPalette(&got), DD_OK);
    EXPECT_EQ(got, palette);
    // GetPalette adds a reference to the palette the fixture already keeps, so this one is given
    // back here.
    got->Release();
}

// In windowed mode the primary surface stands for the whole desktop, and the clipper is what
// confines drawing to the window's client area.
TEST_F(StandInTest, WindowedPrimaryIsClippedToTheWindow)
{
    HWND window = MakeWindow(200, 100);
    ASSERT_EQ(mDirectDraw->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(mDirectDraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
    Keep(primary);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(mDirectDraw->CreateClipper(0, &clipper, nullptr), DD_OK);
    Keep(clipper);
    ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
    ASSERT_EQ(primary->SetClipper(clipper), DD_OK);

    // A fill of the whole desktop reaches only the client area.
    ASSERT_EQ(Fill(primary, nullptr, 0xFFFF), DD_OK);
    // The primary is addressed in desktop coordinates, so the client area's corner has to be
    // converted before it can be used as a pixel index.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const std::vector<uint16_t> pixels = Pixels16(primary);
    // The desktop width, needed to turn a position into an index in the packed pixel list.
    const int width = 1024;
    int lit = 0;
    for (uint16_t p : pixels)
        lit += p == 0xFFFF;
    EXPECT_EQ(lit, 200 * 100);
    EXPECT_EQ(pixels[origin.y * width + origin.x], 0xFFFF);
    // The client area is 100 rows high, so this is the first row below it and must have stayed
    // untouched.
    EXPECT_EQ(pixels[(origin.y + 100) * width + origin.x], 0);
}

// Goes through the Direct3D objects in the order they depend on each other: device list, device,
// material, viewport, then scene. Most steps are first tried in a way that must fail, before the
// valid call.
TEST_F(StandInTest, Direct3DObjectsHandlesAndClear)
{
    IDirect3D2* direct3D = nullptr;
    ASSERT_EQ(mDirectDraw->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&direct3D)), DD_OK);
    Keep(direct3D);

    // Holds copies of what the callback is shown, so the checks can run after the enumeration has
    // ended.
    struct Found
    {
        GUID guid{};
        D3DDEVICEDESC hardware{};
        D3DDEVICEDESC emulation{};
    };
    std::vector<Found> found;
    // The lambda captures nothing, since it has to convert to a plain function pointer; the list
    // reaches it through the context argument. Returning D3DENUMRET_OK asks for the next device.
    auto callback = [](GUID* guid, LPSTR, LPSTR, LPD3DDEVICEDESC hardware, LPD3DDEVICEDESC emulation,
                       LPVOID context) -> HRESULT {
        static_cast<std::vector<Found>*>(context)->push_back(Found{*guid, *hardware, *emulation});
        return D3DENUMRET_OK;
    };
    ASSERT_EQ(direct3D->EnumDevices(callback, &found), D3D_OK);
    // The emulation device, then the hardware one: only the description
    // that describes the device has a colour model.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].guid, IID_IDirect3DRGBDevice);
    EXPECT_EQ(found[0].hardware.dwColorModel, 0u);
    EXPECT_EQ(found[0].emulation.dwColorModel, D3DCOLOR_RGB);
    EXPECT_EQ(found[1].guid, IID_IDirect3DHALDevice);
    EXPECT_EQ(found[1].hardware.dwColorModel, D3DCOLOR_RGB);
    EXPECT_EQ(found[1].emulation.dwColorModel, 0u);
    // Takes from each device the description that is filled in: emulation for the first, hardware
    // for the second.
    for (const D3DDEVICEDESC& desc : {found[0].emulation, found[1].hardware}) {
        EXPECT_LE(desc.dwMaxVertexCount, 1024u);
        EXPECT_TRUE(desc.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE);
        EXPECT_TRUE(desc.dwDeviceRenderBitDepth & DDBD_16);
        EXPECT_EQ(desc.dwDeviceZBufferBitDepth, DDBD_16);
    }
    EXPECT_TRUE(found[1].hardware.dwDevCaps & D3DDEVCAPS_TEXTUREVIDEOMEMORY);

    IDirectDrawSurface* target = MakeSurface(8, 8, PixelFormat::Rgb565(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    IDirectDrawSurface* plain = MakeSurface(8, 8, PixelFormat::Rgb565());
    IDirect3DDevice2* device = nullptr;
    // A device can be created only on a surface made with DDSCAPS_3DDEVICE, which the plain one
    // lacks. The next call has a proper target but asks for a device type that was not in the
    // list.
    EXPECT_EQ(direct3D->CreateDevice(IID_IDirect3DRGBDevice, plain, &device), DDERR_INVALIDCAPS);
    EXPECT_EQ(direct3D->CreateDevice(IID_IDirect3DRampDevice, target, &device), DDERR_INVALIDPARAMS);
    IDirect3DDevice2* hardware = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DHALDevice, target, &hardware), D3D_OK);
    D3DDEVICEDESC hardwareCaps{}, emulationCaps{};
    ASSERT_EQ(hardware->GetCaps(&hardwareCaps, &emulationCaps), D3D_OK);
    EXPECT_EQ(hardwareCaps.dwColorModel, D3DCOLOR_RGB);
    EXPECT_EQ(emulationCaps.dwColorModel, 0u);
    // Released here and not kept, so the RGB device is then created on the same target without the
    // hardware device still holding on to it.
    hardware->Release();
    ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DRGBDevice, target, &device), D3D_OK);
    Keep(device);

    IDirect3DMaterial2* material = nullptr;
    ASSERT_EQ(direct3D->CreateMaterial(&material, nullptr), D3D_OK);
    Keep(material);
    D3DMATERIAL data{};
    data.dwSize = sizeof(data);
    // Full red and blue. In RGB565 this is 0xF800 | 0x001F = 0xF81F, the value counted after the
    // clear.
    data.diffuse = D3DCOLORVALUE{1.0f, 0.0f, 1.0f, 1.0f};
    ASSERT_EQ(material->SetMaterial(&data), D3D_OK);
    D3DMATERIALHANDLE handle = 0;
    ASSERT_EQ(material->GetHandle(device, &handle), D3D_OK);
    EXPECT_NE(handle, 0u);

    IDirect3DViewport2* viewport = nullptr;
    ASSERT_EQ(direct3D->CreateViewport(&viewport, nullptr), D3D_OK);
    Keep(viewport);
    // The rectangle is given as two corners, not as a size. Columns 2 to 99 are cut to 2 to 7 on
    // the 8-wide target, and rows 2 and 3 remain, so 6 x 2 = 12 pixels are cleared.
    D3DRECT rect{2, 2, 100, 4};
    EXPECT_EQ(viewport->Clear(1, &rect, D3DCLEAR_TARGET), DDERR_INVALIDPARAMS);   // not on a device yet
    ASSERT_EQ(device->AddViewport(viewport), D3D_OK);
    // A handle that no material was given is refused. The valid handle set next supplies the
    // colour for Clear through the material's diffuse value.
    EXPECT_EQ(viewport->SetBackground(handle + 100), DDERR_INVALIDPARAMS);
    ASSERT_EQ(viewport->SetBackground(handle), D3D_OK);
    ASSERT_EQ(viewport->Clear(1, &rect, D3DCLEAR_TARGET), D3D_OK);
    const std::vector<uint16_t> pixels = Pixels16(target);
    int magenta = 0;
    for (uint16_t p : pixels)
        magenta += p == 0xF81F;
    EXPECT_EQ(magenta, 6 * 2);   // clipped at the right edge
    EXPECT_EQ(pixels[2 * 8 + 2], 0xF81F);

    // Drawing needs a scene and a current viewport.
    D3DTLVERTEX vertices[3] = {};
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, vertices, 3, 0), D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
    // The viewport was added to the device but never made current, so drawing is still refused
    // inside the scene. The null vertex pointer below gives a different error in the same state,
    // which shows that the arguments are checked before the viewport.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, vertices, 3, 0), D3DERR_NOCURRENTVIEWPORT);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, nullptr, 3, 0), DDERR_INVALIDPARAMS);
    ASSERT_EQ(device->EndScene(), D3D_OK);
}

// A texture is filled from another through Load, which needs matching pixel formats, and its
// handle for a device is stable.
TEST_F(StandInTest, TexturesLoadLevelByLevelAndKeepTheirHandle)
{
    IDirect3D2* direct3D = nullptr;
    ASSERT_EQ(mDirectDraw->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&direct3D)), DD_OK);
    Keep(direct3D);
    IDirectDrawSurface* target = MakeSurface(8, 8, PixelFormat::Rgb565(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    IDirect3DDevice2* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DRGBDevice, target, &device), D3D_OK);
    Keep(device);

    IDirectDrawSurface* source = MakeSurface(4, 4, PixelFormat::Rgb565(), DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
    IDirectDrawSurface* dest = MakeSurface(4, 4, PixelFormat::Rgb565(), DDSCAPS_TEXTURE);
    // Same size and bit count as the source but with 5-5-5 masks, so only the format can explain
    // why its load fails.
    IDirectDrawSurface* other = MakeSurface(4, 4, PixelFormat::Rgb555(), DDSCAPS_TEXTURE);
    IDirectDrawSurface* notTexture = MakeSurface(4, 4, PixelFormat::Rgb565());
    FillPattern16(source);
    IDirect3DTexture2* sourceTexture = nullptr;
    IDirect3DTexture2* destTexture = nullptr;
    IDirect3DTexture2* otherTexture = nullptr;
    IDirect3DTexture2* none = nullptr;
    ASSERT_EQ(source->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&sourceTexture)), DD_OK);
    Keep(sourceTexture);
    ASSERT_EQ(dest->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&destTexture)), DD_OK);
    Keep(destTexture);
    ASSERT_EQ(other->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&otherTexture)), DD_OK);
    Keep(otherTexture);
    // A surface created without DDSCAPS_TEXTURE does not offer the texture interface at all.
    EXPECT_EQ(notTexture->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&none)), E_NOINTERFACE);

    EXPECT_EQ(otherTexture->Load(sourceTexture), D3DERR_TEXTURE_LOAD_FAILED);
    ASSERT_EQ(destTexture->Load(sourceTexture), D3D_OK);
    EXPECT_EQ(Pixels16(dest), Pixels16(source));
    D3DTEXTUREHANDLE first = 0, second = 0;
    // Asking twice must give the same nonzero handle, so callers can fetch it again without
    // creating a second one.
    ASSERT_EQ(destTexture->GetHandle(device, &first), D3D_OK);
    ASSERT_EQ(destTexture->GetHandle(device, &second), D3D_OK);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(first, second);
}

// The last two arguments are how many calls to let through and how many to fail after that. With 1
// and 2, the first call succeeds, the second and third fail, and the fourth succeeds again.
TEST_F(StandInTest, FaultsSkipThenFailTheirCount)
{
    FaultInjector::Get().Fail("CreateClipper", DDERR_OUTOFMEMORY, 1, 2);
    IDirectDrawClipper* clipper = nullptr;
    EXPECT_EQ(mDirectDraw->CreateClipper(0, &clipper, nullptr), DD_OK);
    Keep(clipper);
    EXPECT_EQ(mDirectDraw->CreateClipper(0, &clipper, nullptr), DDERR_OUTOFMEMORY);
    // The pointer still held the first clipper before the failing call, so null here shows that
    // the call cleared it. The first clipper is not lost, as the fixture keeps it.
    EXPECT_EQ(clipper, nullptr);
    EXPECT_EQ(mDirectDraw->CreateClipper(0, &clipper, nullptr), DDERR_OUTOFMEMORY);
    EXPECT_EQ(mDirectDraw->CreateClipper(0, &clipper, nullptr), DD_OK);
    Keep(clipper);
}

// Drops the DirectDraw object while a surface made from it is alive; filling and reading the
// surface must still work.
TEST_F(StandInTest, SurfacesOutliveTheirDirectDrawObject)
{
    IDirectDrawSurface* surface = MakeSurface(4, 4, PixelFormat::Rgb565());
    mDirectDraw->Release();
    // Keeps TearDown from releasing the object again.
    mDirectDraw = nullptr;
    EXPECT_EQ(Fill(surface, nullptr, 7), DD_OK);
    EXPECT_EQ(Pixels16(surface)[15], 7);
}

// An extra driver is offered by the settings; it must show up in the enumeration and be usable
// through its GUID.
TEST_F(StandInTest, DriversAreListedAfterThePrimaryAndCreatedByGuid)
{
    const GUID card{0x12345678u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    DDrawSettings::Get().SetDrivers({DriverOffer{card, "Test 3D card", "card3d", true}});
    std::vector<std::string> names;
    // The primary driver is reported with a null GUID, and that is how it is told apart here.
    // Returning TRUE continues the enumeration.
    auto callback = [](GUID* guid, LPSTR, LPSTR name, LPVOID context) -> BOOL {
        static_cast<std::vector<std::string>*>(context)->push_back(guid == nullptr ? "primary" : name);
        return TRUE;
    };
    ASSERT_EQ(DirectDrawEnumerateA(callback, &names), DD_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"primary", "card3d"}));

    IDirectDraw* secondary = nullptr;
    // DirectDrawCreate takes a pointer to a non-const GUID, so the constant is copied first.
    GUID guid = card;
    ASSERT_EQ(DirectDrawCreate(&guid, &secondary, nullptr), DD_OK);
    Keep(secondary);
    DDCAPS driverCaps{};
    driverCaps.dwSize = sizeof(driverCaps);
    ASSERT_EQ(secondary->GetCaps(&driverCaps, nullptr), DD_OK);
    EXPECT_TRUE(driverCaps.dwCaps & DDCAPS_3D);
    // A GUID that matches no offered driver must fail and leave the output pointer null; it does
    // not fall back to the primary driver.
    GUID unknown{1, 2, 3, {}};
    IDirectDraw* bad = nullptr;
    EXPECT_EQ(DirectDrawCreate(&unknown, &bad, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
    EXPECT_EQ(bad, nullptr);
}

} // namespace
