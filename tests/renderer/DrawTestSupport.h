// The drawing tests' fixture: the global renderer started headless in a
// window (the device path, or the software path with flags 7).
#pragma once

#include <cstdint>
#include <vector>

#include "RendererTestSupport.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"

namespace draw_test {

class ReadyRendererTest : public renderer_test::RendererTest
{
protected:
    void Start(int flags = 0, int width = 640, int height = 480)
    {
        ASSERT_TRUE(gRenderer.Initialize(flags, renderer_test::MakeWindow(width, height), nullptr, nullptr));
        ASSERT_TRUE(gRenderer.Window(width, height));
        ASSERT_TRUE(gRenderer.mReady);
    }

    void TearDown() override
    {
        gRenderer.SetSceneCallback(nullptr);
        gRenderer.SetOverlayCallback(nullptr);
        gRenderer.mShowFrameRate = false;
        gRenderer.mPresentAtEndOfFrame = true;
        renderer_test::RendererTest::TearDown();
    }

    // The rows of a 16-bit surface without pitch padding.
    static std::vector<uint16_t> Pixels(Surface& surface)
    {
        std::vector<uint16_t> out;
        void* bits = nullptr;
        DDSURFACEDESC desc{};
        if (!surface.Lock(&bits, &desc) || bits == nullptr)
            return out;
        for (DWORD y = 0; y < desc.dwHeight; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(bits) +
                                                                static_cast<size_t>(y) * static_cast<size_t>(desc.lPitch));
            out.insert(out.end(), row, row + desc.dwWidth);
        }
        surface.Unlock();
        return out;
    }
};

} // namespace draw_test
