// The texture tests' fixture: a renderer started headless in a 640 x 480
// window, a private folder for image files (spelled the Windows way, as the
// program spells paths), and pixel read-back.
#pragma once

#include <filesystem>
#include <string>

#include "ImageTestSupport.h"
#include "RendererTestSupport.h"
#include "common/renderer/Surface.h"
#include "common/renderer/TextureManager.h"
#include "fixtures/ImageWriter.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/win32/FileSystem.h"

namespace texture_test
{
using fixtures::Rgba;

// Starts the global renderer for each test, points its converted-image cache at a temporary
// folder, and offers helpers that write images there and read pixels back. SetUp saves and changes
// the cache switches before the renderer starts, and TearDown puts them back before the base class
// tears down. Tests write files through WriteFile and hand the program the path from PathOf. Since
// gRenderer outlives each test, a setting changed here has to be restored here.
class TextureTest : public renderer_test::RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        SaveSwitches();
        StartRenderer();
    }

    void TearDown() override
    {
        RestoreSwitches();
        RendererTest::TearDown();
    }

    // Starts the renderer on the display and devices DDrawSettings offers now.
    void StartRenderer()
    {
        // The ASSERT macros return from the enclosing function on failure, so this helper has to
        // return void.
        ASSERT_TRUE(gRenderer.Initialize(0, renderer_test::MakeWindow(), nullptr, nullptr));
        ASSERT_TRUE(gRenderer.Window(640, 480));
        ASSERT_NE(gRenderer.mTextureManager, nullptr);
    }

    // Makes the first table entry of this pixel format the current one.
    bool UseFormat(const DDPIXELFORMAT& format)
    {
        TextureManager& manager = *gRenderer.mTextureManager;
        for (int i = 0; i < manager.mFormatCount; ++i) {
            const DDPIXELFORMAT& f = manager.mFormats[i].mDesc.ddpfPixelFormat;
            // Flags, bit count and all four masks must agree: 5-5-5 and 5-6-5 are both 16 bits
            // deep and differ only in their masks.
            if (f.dwFlags == format.dwFlags && f.dwRGBBitCount == format.dwRGBBitCount &&
                f.dwRBitMask == format.dwRBitMask && f.dwGBitMask == format.dwGBitMask &&
                f.dwBBitMask == format.dwBBitMask && f.dwRGBAlphaBitMask == format.dwRGBAlphaBitMask) {
                // Index and pointer describe the same choice and must change together. When
                // nothing matches, both keep their old values.
                manager.mCurrentFormatIndex = i;
                manager.mCurrentFormat = &manager.mFormats[i].mDesc;
                return true;
            }
        }
        return false;
    }

    // Only the pixel format is flagged as valid, so DirectDraw ignores the size and the other
    // fields, which stay zero. dwSize must be filled in, as DirectDraw checks it.
    static DDSURFACEDESC Describe(const DDPIXELFORMAT& format)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat = format;
        return desc;
    }

    // The program's (Windows-spelled) path of a file in the test folder.
    std::string PathOf(const std::string& name) const { return ToWindowsPath((mFolder / name).string()); }
    // The native spelling of the same file, for the standard library's streams and file calls.
    std::filesystem::path RealPath(const std::string& name) const { return mFolder / name; }

    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        // Names may contain folders, as in a/panel.bmp, and opening a file for writing does not
        // create them.
        std::filesystem::create_directories((mFolder / name).parent_path());
        ASSERT_TRUE(fixtures::WriteImageFile(mFolder / name, bytes));
    }

    static std::vector<Rgba> Solid(int w, int h, Rgba colour) { return std::vector<Rgba>(static_cast<size_t>(w * h), colour); }

    static std::vector<uint8_t> Bmp24(int w, int h, const std::vector<Rgba>& pixels)
    {
        // Only the size is set; the rest of the file's layout follows the defaults of BmpLayout.
        fixtures::BmpLayout layout;
        layout.width = w;
        layout.height = h;
        return fixtures::BuildBmp(layout, pixels);
    }

    static std::vector<uint8_t> Tga32(int w, int h, const std::vector<Rgba>& pixels)
    {
        fixtures::TargaLayout layout;
        layout.width = w;
        layout.height = h;
        return fixtures::BuildTarga(layout, pixels);
    }

    // The pixel value at (x, y) of a 16-bit or 8-bit surface.
    static uint32_t PixelAt(Surface& surface, int x, int y)
    {
        void* bits = nullptr;
        DDSURFACEDESC desc{};
        // The failure value has all 32 bits set, so it can never equal a real 8-bit or 16-bit
        // pixel.
        if (!surface.Lock(&bits, &desc))
            return 0xFFFFFFFFu;
        // lPitch counts bytes and can exceed the width, so the row is found on a byte pointer
        // before the cast. With a pitch of 8, 16-bit pixel (3, 1) lies at byte 8 + 3 * 2 = 14.
        const uint8_t* row = static_cast<uint8_t*>(bits) + y * desc.lPitch;
        uint32_t value = 0;
        if (desc.ddpfPixelFormat.dwRGBBitCount == 8)
            value = row[x];
        else
            value = reinterpret_cast<const uint16_t*>(row)[x];
        // The value is copied out first, because bits may not be used after Unlock.
        surface.Unlock();
        return value;
    }

    // GetSurfaceDesc is called first to refresh mDesc, so the width is current; -1 means the call
    // failed.
    static int WidthOf(Surface& surface) { return surface.GetSurfaceDesc() ? static_cast<int>(surface.mDesc.dwWidth) : -1; }
    static int HeightOf(Surface& surface) { return surface.GetSurfaceDesc() ? static_cast<int>(surface.mDesc.dwHeight) : -1; }

    // Sets a file's last-write time to a whole number of seconds.
    void SetTime(const std::string& name, int seconds) const
    {
        // The epoch of file_time_type depends on the library, so only differences count: seconds 0
        // and 5 give two files 5 seconds apart.
        std::filesystem::last_write_time(mFolder / name,
                                         std::filesystem::file_time_type(std::chrono::seconds(1700000000 + seconds)));
    }

    // Must stay above mFolder, which is initialised from it.
    TempFolder mTemp;
    std::filesystem::path mFolder = mTemp.Path();

private:
    void SaveSwitches()
    {
        // The old values have to be read before the lines below overwrite them.
        mUseCache = gRenderer.mUseConvertedImageCache;
        mBeside = gRenderer.mWriteCacheBesideSource;
        mCacheFolder = gRenderer.mCacheFolder;
        gRenderer.mUseConvertedImageCache = true;
        gRenderer.mWriteCacheBesideSource = true;
        // Folder in the program's spelling, so converted images stay inside the test's own folder.
        gRenderer.mCacheFolder = ToWindowsPath(mFolder.string()).c_str();
    }
    void RestoreSwitches()
    {
        gRenderer.mUseConvertedImageCache = mUseCache;
        gRenderer.mWriteCacheBesideSource = mBeside;
        gRenderer.mCacheFolder = mCacheFolder;
        // SaveSwitches does not record this one; it is set to null whatever it held.
        gRenderer.mDirectoryCache = nullptr;
    }

    bool mUseCache = true;
    bool mBeside = false;
    String mCacheFolder;
};
} // namespace texture_test
