/*
 * Rewrites an image of any of the four pixel formats as opaque 32-bit pixels, row by row. The
 * 16-bit formats go through lookup tables built from the Expand functions on first use, and the
 * other two are converted directly in ConvertToXrgb8888. Source and target rows each advance by
 * their own pitch, so padding is left alone.
 */
#include "platform/sdl/PresentConvert.h"

#include <cstring>

namespace {

// Example: 0xF800 has r = 31, which widens to 248 | 7 = 255, giving 0xFFFF0000. Green has 6 bits,
// hence its different shifts.
inline uint32_t Expand565(uint16_t p)
{
    const uint32_t r = (p >> 11) & 0x1F;
    const uint32_t g = (p >> 5) & 0x3F;
    const uint32_t b = p & 0x1F;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// Bit 15 is masked away, so 0x8000 comes out as plain black, 0xFF000000.
inline uint32_t Expand555(uint16_t p)
{
    const uint32_t r = (p >> 10) & 0x1F;
    const uint32_t g = (p >> 5) & 0x1F;
    const uint32_t b = p & 0x1F;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
}

// Every channel of both 16-bit layouts widens to bits that come from one
// byte of the pixel or the other, never from both at once, so a pixel
// converts as two lookups in 256-entry tables: table[high byte] | table[low
// byte]. The tables (2 KB) stay in the first-level cache.
struct ByteTables
{
    uint32_t high[256];
    uint32_t low[256];
};

// Each Expand function gets its own instantiation, and so its own static tables.
template <uint32_t (*Expand)(uint16_t)>
const ByteTables& TablesFor()
{
    static const ByteTables tables = [] {
        ByteTables t{};
        for (uint32_t b = 0; b < 256; ++b) {
            // Both halves carry alpha 0xFF, which survives the OR.
            t.high[b] = Expand(static_cast<uint16_t>(b << 8));
            t.low[b] = Expand(static_cast<uint16_t>(b));
        }
        return t;
    }();
    return tables;
}

template <uint32_t (*Expand)(uint16_t)>
void Convert16(const PresentImage& image, uint32_t* out, int outPitch)
{
    const ByteTables& tables = TablesFor<Expand>();
    const auto* src = static_cast<const uint8_t*>(image.pixels);
    auto* dst = reinterpret_cast<uint8_t*>(out);
    for (int y = 0; y < image.height; ++y) {
        // Widening before the multiplication keeps large offsets from overflowing int.
        const uint8_t* s = src + static_cast<intptr_t>(y) * image.pitch;
        auto* d = reinterpret_cast<uint32_t*>(dst + static_cast<intptr_t>(y) * outPitch);
        // The low byte comes first in memory. Pure green 0x07E0 in 565 is low[0xE0] | high[0x07],
        // whose green parts are 0x1C | 0xE3 = 0xFF.
        for (int x = 0; x < image.width; ++x)
            d[x] = tables.low[s[2 * x]] | tables.high[s[2 * x + 1]];
    }
}

} // namespace

void ConvertToXrgb8888(const PresentImage& image, uint32_t* out, int outPitch)
{
    // Nothing is written to the target in these cases.
    if (image.pixels == nullptr || out == nullptr || image.width <= 0 || image.height <= 0)
        return;
    const auto* src = static_cast<const uint8_t*>(image.pixels);
    auto* dst = reinterpret_cast<uint8_t*>(out);
    switch (image.format) {
    case PresentPixels::k565:
        Convert16<Expand565>(image, out, outPitch);
        break;
    case PresentPixels::k555:
        Convert16<Expand555>(image, out, outPitch);
        break;
    case PresentPixels::kXrgb8888:
        for (int y = 0; y < image.height; ++y) {
            const auto* s = reinterpret_cast<const uint32_t*>(src + static_cast<intptr_t>(y) * image.pitch);
            auto* d = reinterpret_cast<uint32_t*>(dst + static_cast<intptr_t>(y) * outPitch);
            for (int x = 0; x < image.width; ++x)
                d[x] = s[x] | 0xFF000000u;
        }
        break;
    case PresentPixels::kPalette8:
        for (int y = 0; y < image.height; ++y) {
            const uint8_t* s = src + static_cast<intptr_t>(y) * image.pitch;
            auto* d = reinterpret_cast<uint32_t*>(dst + static_cast<intptr_t>(y) * outPitch);
            for (int x = 0; x < image.width; ++x)
                d[x] = image.palette != nullptr ? (image.palette[s[x]] | 0xFF000000u) : 0xFF000000u;
        }
        break;
    }
}
