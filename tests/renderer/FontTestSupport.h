// Shared helpers of the font, sprite and kit tests: a headless renderer in a
// 640 x 480 window, plain 16-bit surfaces to draw into and read back, and
// small text grids of pixels that golden files hold.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RendererTestSupport.h"
#include "fixtures/TempFolder.h"
#include "common/renderer/Surface.h"
#include "platform/win32/FileSystem.h"

namespace kit_test {

// A renderer started in a 640 x 480 window with its back buffer.
class RunningRendererTest : public renderer_test::RendererTest
{
protected:
    void SetUp() override
    {
        renderer_test::RendererTest::SetUp();
        ASSERT_TRUE(gRenderer.Initialize(0, renderer_test::MakeWindow(), nullptr, nullptr));
        ASSERT_TRUE(gRenderer.Window(640, 480));
    }
};

// A system-memory surface in the back buffer's pixel format.
inline bool MakeSurface(Surface& surface, int width, int height)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    return SUCCEEDED(gRenderer.CreateSurface(&desc, surface)) && surface.GetSurfaceDesc();
}

// The 16-bit pixel values of a surface, row by row.
inline std::vector<uint16_t> ReadPixels(Surface& surface)
{
    std::vector<uint16_t> pixels;
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    if (!surface.Lock(&bits, &desc))
        return pixels;
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        for (DWORD x = 0; x < desc.dwWidth; ++x)
            pixels.push_back(reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(bits) + y * desc.lPitch)[x]);
    surface.Unlock();
    return pixels;
}

inline void WritePixel(Surface& surface, int x, int y, uint16_t value)
{
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    ASSERT_TRUE(surface.Lock(&bits, &desc));
    reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + y * desc.lPitch)[x] = value;
    surface.Unlock();
}

// A grid of one character per pixel: the character of the first matching
// value in `legend` ("value,char"), '?' for any other value.
inline std::string Grid(const std::vector<uint16_t>& pixels, int width, int x0, int y0, int w, int h,
                        const std::vector<std::pair<uint16_t, char>>& legend)
{
    std::string text;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const uint16_t p = pixels[static_cast<size_t>(y) * width + x];
            char c = '?';
            for (const auto& [value, symbol] : legend)
                if (value == p) {
                    c = symbol;
                    break;
                }
            text += c;
        }
        text += '\n';
    }
    return text;
}

// Compares text with the golden file tests/renderer/golden/<name>; with
// BRANNOCH_UPDATE_GOLDEN=1 in the environment the file is written instead.
inline void ExpectGolden(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::path(BRANNOCH_SOURCE_DIR) / "tests/renderer/golden" / name;
    const char* update = std::getenv("BRANNOCH_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing golden file " << path;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << "differs from " << path;
}

} // namespace kit_test
