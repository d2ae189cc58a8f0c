// Force names on their buttons: a headless renderer that loads pictures
// from a folder of plates the test writes, and what lies under a button's
// label as the player sees it, to measure the name's contrast against.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/Display.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "common/renderer/SurfaceCache.h"
#include "fixtures/ImageWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/win32/Window.h"
#include "renderer/RendererTestSupport.h"
#include "ui/VButton.h"

namespace nameplatetest {

// The plates' faces: near white and near black.
inline constexpr fixtures::Rgba kLightFace{236, 236, 228, 255};
inline constexpr fixtures::Rgba kDarkFace{20, 22, 18, 255};

// A started renderer with a picture cache, the current folder on a folder
// of plates for the lifetime of the object.
class PlateFolder
{
public:
    PlateFolder()
    {
        mStarted = gRenderer.Initialize(0, renderer_test::MakeWindow(), nullptr, nullptr) &&
                   gRenderer.Window(640, 480);
        if (gRenderer.mSurfaceCache == nullptr) {
            mOwnCache = new SurfaceCache();
            gRenderer.mSurfaceCache = mOwnCache;
        }
        mGuard = std::make_unique<CurrentFolderGuard>(mFolder.Path());
    }
    ~PlateFolder()
    {
        mGuard.reset();
        if (mOwnCache != nullptr && gRenderer.mSurfaceCache == mOwnCache) {
            gRenderer.mSurfaceCache = nullptr;
            delete mOwnCache;
        }
        renderer_test::ReleaseRenderer();
        ResetWindowing();
    }
    PlateFolder(const PlateFolder&) = delete;
    PlateFolder& operator=(const PlateFolder&) = delete;

    // A strip of four looks of width x frameHeight, each the face inside a
    // grey frame.
    void WritePlate(const char* name, int width, int frameHeight, fixtures::Rgba face) const
    {
        std::vector<fixtures::Rgba> pixels;
        for (int y = 0; y < 4 * frameHeight; ++y) {
            const int row = y % frameHeight;
            for (int x = 0; x < width; ++x) {
                const bool edge = x == 0 || x == width - 1 || row == 0 || row == frameHeight - 1;
                pixels.push_back(edge ? fixtures::Rgba{90, 90, 90, 255} : face);
            }
        }
        fixtures::BmpLayout layout;
        layout.width = width;
        layout.height = 4 * frameHeight;
        fixtures::WriteImageFile(mFolder.Path() / name, fixtures::BuildBmp(layout, pixels));
    }

    bool mStarted = false;

private:
    TempFolder mFolder{"brannoch-name-plates-"};
    std::unique_ptr<CurrentFolderGuard> mGuard;
    SurfaceCache* mOwnCache = nullptr;
};

// Keeps the four side colour tables and puts them back when it ends, so a
// test may build them either way.
class SavedSideColors
{
public:
    SavedSideColors()
    {
        std::copy(SideColors, SideColors + kSideColorCount, mColors);
        std::copy(SideColors16, SideColors16 + kSideColorCount, mColors16);
        std::copy(SideTints, SideTints + kSideColorCount, mTints);
        std::copy(SideTints16, SideTints16 + kSideColorCount, mTints16);
    }
    ~SavedSideColors()
    {
        std::copy(mColors, mColors + kSideColorCount, SideColors);
        std::copy(mColors16, mColors16 + kSideColorCount, SideColors16);
        std::copy(mTints, mTints + kSideColorCount, SideTints);
        std::copy(mTints16, mTints16 + kSideColorCount, SideTints16);
    }
    SavedSideColors(const SavedSideColors&) = delete;
    SavedSideColors& operator=(const SavedSideColors&) = delete;

private:
    uint32_t mColors[kSideColorCount];
    uint16_t mColors16[kSideColorCount];
    uint32_t mTints[kSideColorCount];
    uint16_t mTints16[kSideColorCount];
};

// The contrast ratio of two packed colours (0x00BBGGRR) from their relative
// luminance: 1 for none, 21 for black on white.
inline double Contrast(uint32_t first, uint32_t second)
{
    const auto luminance = [](uint32_t color) {
        double sum = 0.0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        for (int i = 0; i < 3; ++i) {
            const double c = ((color >> (8 * i)) & 0xFFu) / 255.0;
            sum += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return sum + 0.05;
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return a > b ? a / b : b / a;
}

// A 16-bit 565 pixel (or a 32-bit 0x00RRGGBB one) as a packed colour.
inline uint32_t PackedFromPixel(uint32_t pixel, int bits)
{
    uint32_t r = 0, g = 0, b = 0;
    if (bits == 16) {
        r = ((pixel >> 11) & 31u) * 255u / 31u;
        g = ((pixel >> 5) & 63u) * 255u / 63u;
        b = (pixel & 31u) * 255u / 31u;
    } else {
        r = (pixel >> 16) & 0xFFu;
        g = (pixel >> 8) & 0xFFu;
        b = pixel & 0xFFu;
    }
    return (b << 16) | (g << 8) | r;
}

// The colour under the middle of the button's label in its present look:
// the middle of its picture's frame of that look, else its fill.
inline uint32_t UnderTheLabel(const VButton& button)
{
    static const int kFrameOfLook[4] = {0, 2, 1, 3};
    const int look = button.mState >= 0 && button.mState < 4 ? button.mState : 0;
    Surface* plate = button.mSurface;
    if (plate == nullptr) {
        const uint32_t fills[4] = {button.mBackgroundColor, button.mPressedColor, button.mHighlightColor,
                                   button.mDisabledColor};
        return PackedFromPixel(fills[look] & 0xFFFFu, 16);
    }
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    if (!plate->Lock(&bits, &desc))
        return 0xFFFFFFFFu;
    const int x = static_cast<int>(desc.dwWidth) / 2;
    const int y = kFrameOfLook[look] * button.mHeight + button.mHeight / 2;
    const int depth = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
    if (y >= static_cast<int>(desc.dwHeight) || (depth != 16 && depth != 32)) {
        plate->Unlock();
        return 0xFFFFFFFFu;
    }
    const auto* row = static_cast<const uint8_t*>(bits) + static_cast<std::ptrdiff_t>(y) * desc.lPitch;
    const uint32_t pixel =
        depth == 16 ? reinterpret_cast<const uint16_t*>(row)[x] : reinterpret_cast<const uint32_t*>(row)[x];
    plate->Unlock();
    return PackedFromPixel(pixel, depth);
}

} // namespace nameplatetest
