// Shared set-up of the software rasteriser's tests: a 16-bit target with a
// depth surface and a small patterned texture, all over plain memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "PixelSurface.h"
#include "common/renderer/ScreenVertex.h"
#include "common/renderer/SoftwareRasterizer.h"

namespace raster_test {

// The colour the test textures use as their key.
constexpr uint16_t kKeyTexel = 0xF81F;

inline ScreenVertex V(float x, float y, float z = 0.5f, float u = 0.0f, float v = 0.0f,
                      uint32_t color = 0xFFFFFFFFu)
{
    return ScreenVertex{x, y, z, 1.0f, color, 0, u, v};
}

// An 8 x 8 texture whose texels tell their column and row apart, with the
// key colour on every fifth diagonal.
inline std::unique_ptr<PixelSurface> PatternTexture(DWORD size = 8)
{
    auto texture = std::make_unique<PixelSurface>(size, size);
    for (DWORD t = 0; t < size; ++t)
        for (DWORD s = 0; s < size; ++s) {
            uint16_t value = static_cast<uint16_t>(((s * 31 / (size - 1 ? size - 1 : 1)) << 11) |
                                                   ((t * 63 / (size - 1 ? size - 1 : 1)) << 5) | (((s ^ t) * 3) & 31));
            if ((s + t) % 5 == 0)
                value = kKeyTexel;
            texture->At(static_cast<int>(s), static_cast<int>(t)) = value;
        }
    return texture;
}

struct RasterScene
{
    explicit RasterScene(DWORD width = 32, DWORD height = 32, DWORD pitch = 0)
        : target(width, height, pitch), depth(width, height, pitch, 16, true), texture(PatternTexture())
    {
        target.Fill(0x18E3);
        depth.Fill(0xFFFF);
        rasterizer.SetRenderTargets(&target, &depth);
        rasterizer.SetTexture(texture.get());
        rasterizer.SetColorKey(kKeyTexel);
    }

    void Draw(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
    {
        rasterizer.mDrawer(&rasterizer, &a, &b, &c);
    }

    // Pixels changed from the background.
    int DrawnCount() const
    {
        int n = 0;
        for (uint16_t p : target.Rows())
            n += p != 0x18E3;
        return n;
    }

    PixelSurface target;
    PixelSurface depth;
    std::unique_ptr<PixelSurface> texture;
    SoftwareRasterizer rasterizer;
};

// Sets exactly the mask's bits through the setters.
inline void SetMask(SoftwareRasterizer& r, uint32_t mask)
{
    r.SetColorKeyEnable(mask & SoftwareRasterizer::kRasterColorKey);
    r.SetModulateEnable(mask & SoftwareRasterizer::kRasterModulate);
    r.SetZTestEnable(mask & SoftwareRasterizer::kRasterZTest);
    r.SetZWriteEnable(mask & SoftwareRasterizer::kRasterZWrite);
    r.SetTarget555(mask & SoftwareRasterizer::kRasterTarget555);
}

} // namespace raster_test
