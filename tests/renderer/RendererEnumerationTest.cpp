// The renderer's tables of display modes, devices and texture formats, and
// the choice of device, driver and mode.
#include <gtest/gtest.h>

#include <vector>

#include "RendererTestSupport.h"
#include "common/renderer/RendererError.h"
#include "common/renderer/TextureFormat.h"
#include "common/renderer/TextureManager.h"
#include "platform/ddraw/PixelFormat.h"

namespace {

using namespace renderer_test;

// The depth mask goes into the description that matches the kind of device: the hardware one for a
// hardware offer, the emulation one otherwise. The other description keeps what its helper gave
// it, so a software offer with DDBD_8 shows that depth only in its emulation half.
DeviceOffer Offer(const GUID& guid, const char* name, bool hardware, DWORD renderDepths)
{
    DeviceOffer offer;
    offer.guid = guid;
    offer.name = name;
    offer.description = std::string(name) + " device";
    offer.hardware = hardware ? DDrawSettings::HardwareDeviceDesc() : DDrawSettings::SoftwareDeviceHardwareDesc();
    offer.emulation = DDrawSettings::SoftwareDeviceEmulationDesc();
    (hardware ? offer.hardware : offer.emulation).dwDeviceRenderBitDepth = renderDepths;
    return offer;
}

using EnumerationTest = RendererTest;

// Nine modes are offered and five stay, in the order of the offer: 640 x 480, 800 x 600 and 320 x
// 240 pass at whatever depth they come, while 1024 x 768, 640 x 400, 1280 x 1024 and 512 x 384 are
// dropped. The current mode becomes 640 x 480 at 16 bits, which is entry 1 because the 8-bit one
// stands before it.
TEST_F(EnumerationTest, ModeTableKeepsTheThreeSizesAtEveryDepth)
{
    DDrawSettings::Get().SetModes({{1024, 768, 16},
                                   {640, 400, 8},
                                   {640, 480, 8},
                                   {640, 480, 16},
                                   {640, 480, 32},
                                   {800, 600, 16},
                                   {1280, 1024, 16},
                                   {320, 240, 16},
                                   {512, 384, 16}});
    ASSERT_TRUE(gRenderer.Initialize(0, MakeWindow(), nullptr, nullptr));
    // A local copy of the three numbers with its own comparison lets one assertion cover count,
    // order and contents of the table.
    struct Mode
    {
        int width, height, depth;
        bool operator==(const Mode& o) const { return width == o.width && height == o.height && depth == o.depth; }
    };
    std::vector<Mode> modes;
    for (int i = 0; i < gRenderer.mDisplayModeCount; ++i)
        modes.push_back(Mode{gRenderer.mDisplayModes[i].mWidth, gRenderer.mDisplayModes[i].mHeight,
                             gRenderer.mDisplayModes[i].mBitDepth});
    const std::vector<Mode> expected = {{640, 480, 8}, {640, 480, 16}, {640, 480, 32}, {800, 600, 16}, {320, 240, 16}};
    EXPECT_EQ(modes, expected);
    EXPECT_EQ(gRenderer.mCurrentModeIndex, 1);
    EXPECT_EQ(gRenderer.mCurrentMode, &gRenderer.mDisplayModes[1]);

    // A search has to match all three numbers in the kept table. 800 x 600 x 16 is entry 3; 1024 x
    // 768 was offered but dropped, and 800 x 600 has no 8-bit entry.
    int index = -1;
    EXPECT_TRUE(gRenderer.FindDisplayMode(&index, 800, 600, 16));
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(gRenderer.FindDisplayMode(&index, 1024, 768, 16));
    EXPECT_FALSE(gRenderer.FindDisplayMode(&index, 800, 600, 8));
}

TEST_F(EnumerationTest, ModeTableStopsAtFiftyEntries)
{
    // Seventy equal offers are stored one by one, without merging duplicates, so the table is full
    // before the 71st offer arrives. With 640 x 480 x 16 missing, the current index falls back to
    // 0.
    std::vector<DisplayModeOffer> many(70, DisplayModeOffer{320, 240, 16});
    many.push_back(DisplayModeOffer{640, 480, 16});
    DDrawSettings::Get().SetModes(many);
    ASSERT_TRUE(gRenderer.Initialize(0, MakeWindow(), nullptr, nullptr));
    EXPECT_EQ(gRenderer.mDisplayModeCount, Renderer::kMaxDisplayModes);
    EXPECT_EQ(gRenderer.mCurrentModeIndex, 0);   // the 640 x 480 mode did not fit
}

TEST_F(EnumerationTest, BitDepthFlags)
{
    // The flag halves at each step up in depth, from 0x4000 for 1 bit to 0x100 for 32. Depths
    // without a flag give 0 and are not rounded to a neighbour: 15 does not become 16.
    const std::pair<int, DWORD> cases[] = {{1, 0x4000}, {2, 0x2000}, {4, 0x1000}, {8, 0x800}, {16, 0x400},
                                           {24, 0x200}, {32, 0x100}, {0, 0},      {15, 0},    {64, 0}};
    for (const auto& [depth, flag] : cases)
        EXPECT_EQ(Renderer::BitDepthToFlag(depth), flag) << depth;
}

// The choice goes by kind and depth, not by place in the list. The offers are ordered so that
// taking the first match would give the wrong answer.
TEST_F(EnumerationTest, DeviceTableAndChoiceWithAndWithoutTheSoftwarePath)
{
    DDrawSettings::Get().SetDevices({Offer(IID_IDirect3DMMXDevice, "MMX", false, DDBD_16),
                                     Offer(IID_IDirect3DRampDevice, "Ramp", false, DDBD_8 | DDBD_16),
                                     Offer(IID_IDirect3DHALDevice, "HAL", true, DDBD_16 | DDBD_32),
                                     Offer(IID_IDirect3DRGBDevice, "RGB", false, DDBD_16 | DDBD_24)});
    HWND window = MakeWindow();
    ASSERT_TRUE(gRenderer.Initialize(0, window, nullptr, nullptr));
    ASSERT_EQ(gRenderer.mDeviceCount, 4);
    EXPECT_STREQ(gRenderer.mDevices[2].mName, "HAL");
    EXPECT_TRUE(gRenderer.mDevices[2].mIsHardware);
    EXPECT_FALSE(gRenderer.mDevices[3].mIsHardware);
    EXPECT_TRUE(gRenderer.mDevices[3].mHasTextures);
    EXPECT_TRUE(gRenderer.mDevices[3].mHasZBuffer);
    EXPECT_TRUE(gRenderer.mDevices[3].mCanRenderToDesktop);
    int index = -1;
    // All four devices render 16 bits, and the hardware one wins from third place. At 24 bits only
    // RGB at index 3 is left.
    ASSERT_TRUE(gRenderer.ChooseDevice(&index, DDBD_16));
    EXPECT_EQ(index, 2);
    ASSERT_TRUE(gRenderer.ChooseDevice(&index, DDBD_24));
    EXPECT_EQ(index, 3);
    ASSERT_TRUE(gRenderer.ChooseDevice(&index, DDBD_8));
    EXPECT_EQ(index, 1);   // the ramp device; MMX is never chosen
    // No device offers 1 bit, so the choice reports failure instead of falling back to some
    // device.
    EXPECT_FALSE(gRenderer.ChooseDevice(&index, DDBD_1));

    // The software path never lists the hardware device.
    ASSERT_TRUE(gRenderer.Initialize(7, window, nullptr, nullptr));
    // With the hardware entry gone the table closes up, and RGB moves from index 3 to 2. That is
    // why the choice below is checked by name.
    ASSERT_EQ(gRenderer.mDeviceCount, 3);
    for (int i = 0; i < gRenderer.mDeviceCount; ++i)
        EXPECT_FALSE(gRenderer.mDevices[i].mIsHardware);
    // MMX and Ramp also render 16 bits and stand earlier in the list, yet RGB is taken before
    // both.
    ASSERT_TRUE(gRenderer.ChooseDevice(&index, DDBD_16));
    EXPECT_STREQ(gRenderer.mDevices[index].mName, "RGB");
    EXPECT_TRUE(gRenderer.mSoftwareRasterizer);
    EXPECT_TRUE(gRenderer.mSystemMemorySurfaces);
}

// Eight offers go in and the table keeps the first ones up to its limit. Overlong strings are
// shortened, not refused: a name to 29 characters, a description to 49. Building a std::string
// reads up to the terminator, so the checks also cover that the cut text is still terminated.
TEST_F(EnumerationTest, DeviceTableHoldsFiveAndCutsLongNames)
{
    std::vector<DeviceOffer> offers;
    for (int i = 0; i < 8; ++i)
        offers.push_back(Offer(IID_IDirect3DRampDevice, "An extraordinarily long device name, over thirty", false,
                               DDBD_16));
    offers[0].description = std::string(80, 'd');
    DDrawSettings::Get().SetDevices(offers);
    ASSERT_TRUE(gRenderer.Initialize(0, MakeWindow(), nullptr, nullptr));
    EXPECT_EQ(gRenderer.mDeviceCount, Renderer::kMaxDevices);
    EXPECT_EQ(std::string(gRenderer.mDevices[0].mName).size(), 29u);
    EXPECT_EQ(std::string(gRenderer.mDevices[0].mDescription), std::string(49, 'd'));
}

// The bit counts come from the pixel format of each offer: 5-6-5 gives 5, 6 and 5 colour bits with
// no alpha and no index bits, 1-5-5-5 adds one alpha bit, and the palettised ones report 8 and 4
// index bits.
TEST_F(EnumerationTest, TextureFormatsBitCountsAndPreferredEntry)
{
    DDrawSettings::Get().SetTextureFormats({PixelFormat::Rgb565(), PixelFormat::Palette8(), PixelFormat::Xrgb8888(),
                                            PixelFormat::Argb1555(), PixelFormat::Palette4()});
    ASSERT_TRUE(gRenderer.Initialize(0, MakeWindow(), nullptr, nullptr));
    // The formats are read from the texture manager after a successful switch to a window, so this
    // has to hold before the manager is dereferenced.
    ASSERT_TRUE(gRenderer.Window(320, 240));
    const TextureManager& manager = *gRenderer.mTextureManager;
    ASSERT_EQ(manager.mFormatCount, 5);
    const TextureFormat& f565 = manager.mFormats[0];
    EXPECT_FALSE(f565.mPalettized);
    EXPECT_EQ(f565.mRedBits, 5);
    EXPECT_EQ(f565.mGreenBits, 6);
    EXPECT_EQ(f565.mBlueBits, 5);
    EXPECT_EQ(f565.mAlphaBits, 0);
    EXPECT_EQ(f565.mIndexBits, 0);
    EXPECT_EQ(manager.mFormats[1].mIndexBits, 8);
    EXPECT_EQ(manager.mFormats[3].mAlphaBits, 1);
    EXPECT_EQ(manager.mFormats[4].mIndexBits, 4);
    // The last palettised format is preferred.
    EXPECT_EQ(manager.mCurrentFormatIndex, 4);
    // The current format is a pointer into the table entry, not a copy, so it has to move together
    // with the index.
    EXPECT_EQ(manager.mCurrentFormat, &manager.mFormats[4].mDesc);
}

// The renderer passes the request on to its texture manager and hands back the answer. The kind
// travels by address, which makes null a case of its own: it gives false.
TEST_F(EnumerationTest, ChooseTextureFormatForwardsByKind)
{
    ASSERT_TRUE(gRenderer.Initialize(0, MakeWindow(), nullptr, nullptr));
    ASSERT_TRUE(gRenderer.Window(320, 240));
    unsigned kind = 3;   // 5-5-5, the second format offered
    EXPECT_TRUE(gRenderer.ChooseTextureFormat(&kind));
    EXPECT_EQ(gRenderer.mTextureManager->mCurrentFormatIndex, 1);
    kind = 0;   // no 4-bit palettised format on this device
    EXPECT_FALSE(gRenderer.ChooseTextureFormat(&kind));
    kind = 6;
    EXPECT_FALSE(gRenderer.ChooseTextureFormat(&kind));
    EXPECT_FALSE(gRenderer.ChooseTextureFormat(nullptr));
}

TEST_F(EnumerationTest, PreferredFormatRuleOnItsOwn)
{
    struct Case
    {
        std::vector<DDPIXELFORMAT> formats;
        int preferred;
    };
    // A palettised format beats any other, and a later palettised one replaces an earlier one.
    // Without any, the first format stays. So 5-6-5, 8-bit palette, 8-8-8 gives 1, and 4-bit
    // palette, 5-5-5, 8-bit palette gives 2.
    const Case cases[] = {
        {{PixelFormat::Rgb565(), PixelFormat::Palette8(), PixelFormat::Xrgb8888()}, 1},
        {{PixelFormat::Rgb565(), PixelFormat::Rgb555()}, 0},
        {{PixelFormat::Palette4(), PixelFormat::Rgb555(), PixelFormat::Palette8()}, 2},
    };
    for (const Case& test : cases) {
        TextureFormat table[4];
        int count = 0;
        // The callback needs no device: it works on the table, count, capacity and preferred index
        // handed over here. The index starts at -1, meaning nothing chosen yet, so the first
        // format can take the place.
        TextureFormatEnumContext context{table, &count, 4, -1};
        for (DDPIXELFORMAT format : test.formats) {
            DDSURFACEDESC desc{};
            desc.dwSize = sizeof(desc);
            desc.ddpfPixelFormat = format;
            // D3DENUMRET_OK asks Direct3D to go on with the enumeration; a cancel here would cut
            // the table short.
            EXPECT_EQ(Renderer::TextureFormatEnumCallback(&desc, &context), D3DENUMRET_OK);
        }
        EXPECT_EQ(context.preferred, test.preferred);
    }
}

TEST_F(EnumerationTest, TextureFormatTableStopsAtFifty)
{
    std::vector<DDPIXELFORMAT> formats(60, PixelFormat::Rgb565());
    // Entry 55 lies past the limit of the table. It is neither stored nor considered, so the
    // preferred index stays at the first 5-6-5 entry.
    formats[55] = PixelFormat::Palette8();   // would have been preferred
    DDrawSettings::Get().SetTextureFormats(formats);
    ASSERT_TRUE(gRenderer.Initialize(0, MakeWindow(), nullptr, nullptr));
    ASSERT_TRUE(gRenderer.Window(320, 240));
    EXPECT_EQ(gRenderer.mTextureManager->mFormatCount, TextureManager::kMaxTextureFormats);
    EXPECT_EQ(gRenderer.mTextureManager->mCurrentFormatIndex, 0);
}

TEST_F(EnumerationTest, SecondaryThreeDCardIsChosenAndCannotRenderToAWindow)
{
    // The two identifiers differ only in their first field, so the drivers can be told apart only
    // if the whole GUID is kept.
    const GUID plain{0xC0FFEEu, 7, 7, {1, 2, 3, 4, 5, 6, 7, 8}};
    const GUID card{0xC0FFEFu, 7, 7, {1, 2, 3, 4, 5, 6, 7, 8}};
    DDrawSettings::Get().SetDrivers({DriverOffer{plain, "2D card", "plain", false},
                                     DriverOffer{card, "3D card", "card3d", true}});
    HWND window = MakeWindow();
    // The driver with 3D is taken although it is second in the list. It is not the primary
    // display, so its devices cannot render to the desktop and a switch to a window is refused
    // before anything is torn down.
    ASSERT_TRUE(gRenderer.Initialize(0, window, nullptr, nullptr));
    EXPECT_FALSE(gRenderer.mIsPrimary);
    EXPECT_FALSE(gRenderer.mDevices[0].mCanRenderToDesktop);
    EXPECT_FALSE(gRenderer.Window(640, 480));
    EXPECT_TRUE(HasLogLine("It is not possible to create a D3D window with a hardware DirectDraw device.  Check the "
                           "mIsPrimary flag before calling D3DAppWindow."));
    EXPECT_NE(gRenderer.mDirectDraw, nullptr);   // nothing released

    // The software path always takes the primary display.
    ASSERT_TRUE(gRenderer.Initialize(7, window, nullptr, nullptr));
    EXPECT_TRUE(gRenderer.mIsPrimary);
    EXPECT_TRUE(gRenderer.Window(320, 240));
}

TEST_F(EnumerationTest, PickDriverAndModeFailuresLogTheirText)
{
    HWND window = MakeWindow();
    struct Case
    {
        bool window;
        int width, height, depth;
        const char* line;
    };
    DDrawSettings::Get().SetModes({{640, 480, 16}, {800, 600, 8}});
    // Each case breaks one condition. 800 x 600 x 8 is an offered mode, but no device renders 8
    // bits, so the device search fails. At 16 bits a device is found, but 320 x 240 is not among
    // the modes.
    const Case cases[] = {
        {false, 800, 600, 8, "Cannot find a Direct3D device driver which is compatible with the requested display "
                             "depth for fullscreen mode."},
        {false, 320, 240, 16, "Cannot use the given display mode with the specified driver."},
    };
    for (const Case& test : cases) {
        ASSERT_TRUE(gRenderer.Initialize(0, window, nullptr, nullptr));
        // Cleared after the start, so that the expected line can only come from the call under
        // test.
        LogLines().clear();
        // This step reports by throwing, with result 0 because no DirectX call failed. Window,
        // further down, turns such a failure into a plain false.
        try {
            int device = 0, mode = 0;
            gRenderer.PickDriverAndMode(&device, &mode, test.window, test.width, test.height, test.depth);
            ADD_FAILURE() << "no throw";
        } catch (const RendererError& error) {
            EXPECT_STREQ(error.mStep, "PickDriverAndMode()");
            EXPECT_EQ(error.mResult, 0);
        }
        EXPECT_TRUE(HasLogLine(test.line)) << test.line;
    }
    // A 32-bit desktop and a device that renders only 16 bits.
    DDrawSettings::Get().SetDesktop(1024, 768, PixelFormat::Xrgb8888());
    DDrawSettings::Get().SetDevices({DDrawSettings::SoftwareDeviceOffer()});
    // The offers are read at the start, so the new desktop and device need another Initialize. A
    // window takes the depth of the desktop, and 32 bits finds no match here.
    ASSERT_TRUE(gRenderer.Initialize(0, window, nullptr, nullptr));
    EXPECT_FALSE(gRenderer.Window(320, 240));
    EXPECT_TRUE(HasLogLine("Cannot find a Direct3D device driver which is compatible with the current display depth."));
}

} // namespace
