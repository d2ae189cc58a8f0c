// The texture of one draw call as the rasteriser samples it: the levels of
// a texture surface (its mip chain when asked), the decoding of its texels
// to 8-bit channels and its source colour key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ddraw/RasterTypes.h"

class MemorySurface;
struct DDPIXELFORMAT;

class RasterTexture
{
public:
    static constexpr int kMaxLevels = 16;

    enum class Kind : uint8_t
    {
        kNone,
        kRgb565,     // 16-bit 5-6-5, decoded without the masks
        kChannels,   // 16, 24 or 32 bits with channel masks
        kPalette8,   // 8-bit indices through the surface's palette
    };

    struct Level
    {
        const uint8_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        int pitch = 0;
        int maskU = 0;   // width - 1 when the width is a power of two, else -1
        int maskV = 0;
    };

    // Binds a texture surface, and below it the levels of its mip chain when
    // withMipLevels is set. False (and nothing bound) for a lost surface, a
    // format that cannot be sampled or a palettised surface without palette.
    bool Bind(MemorySurface* surface, bool withMipLevels);
    void Clear();

    bool Bound() const { return mKind != Kind::kNone; }
    Kind GetKind() const { return mKind; }
    int LevelCount() const { return mLevelCount; }
    const Level& GetLevel(int index) const { return mLevels[index]; }
    bool HasAlpha() const { return mHasAlpha; }
    // The bound 8-bit texture's palette as A8R8G8B8 (256 entries).
    const uint32_t* Palette() const { return mPalette; }
    bool HasKey() const { return mHasKey; }
    // A stored value inside the source colour key's range.
    bool IsKey(uint32_t raw) const { return raw - mKeyLow <= mKeyHigh - mKeyLow; }

    // The stored value of texel (x, y) of a level; x and y must be inside it.
    uint32_t Raw(const Level& level, int x, int y) const
    {
        const uint8_t* p = level.pixels + static_cast<std::ptrdiff_t>(y) * level.pitch + x * mBytes;
        switch (mBytes) {
        case 1: return p[0];
        case 2: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case 3: return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
        default: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        }
    }

    // A stored value as A8R8G8B8 (alpha 255 for formats without alpha).
    uint32_t Decode(uint32_t raw) const
    {
        switch (mKind) {
        case Kind::kRgb565: return Decode565(raw);
        case Kind::kPalette8: return mPalette[raw & 0xFF];
        default: return mDecode16 != nullptr ? mDecode16[raw & 0xFFFF] : DecodeChannels(mChannels, raw);
        }
    }

    static uint32_t Decode565(uint32_t raw)
    {
        return 0xFF000000u | static_cast<uint32_t>(kExpand5[(raw >> 11) & 31]) << 16 |
               static_cast<uint32_t>(kExpand6[(raw >> 5) & 63]) << 8 | kExpand5[raw & 31];
    }

    // Any RGB format given by its channels (absent alpha reads 255).
    static uint32_t DecodeChannels(const RasterChannels& channels, uint32_t raw);
    // Channel description of an RGB pixel format; false for formats the
    // rasteriser cannot read or write (palettised, odd depths).
    static bool DescribeChannels(const DDPIXELFORMAT& format, RasterChannels* channels);
    // 8-bit channels to a pixel of these channels (the inverse of
    // DecodeChannels up to the lost low bits).
    static uint32_t EncodeChannels(const RasterChannels& channels, int alpha, int red, int green, int blue);

    // Channel values of n bits widened to 8 bits (index: value).
    static const uint8_t kExpand5[32];
    static const uint8_t kExpand6[64];

private:
    // A 16-bit format with channel masks decodes through a table of all its
    // values, made once per format (the last few formats are kept).
    struct DecodeTable
    {
        RasterChannels channels;
        std::vector<uint32_t> values;
    };
    static constexpr int kDecodeTables = 4;
    const uint32_t* FindDecodeTable(const RasterChannels& channels);

    Kind mKind = Kind::kNone;
    int mBytes = 0;
    int mLevelCount = 0;
    Level mLevels[kMaxLevels];
    bool mHasAlpha = false;
    bool mHasKey = false;
    uint32_t mKeyLow = 0;
    uint32_t mKeyHigh = 0;
    RasterChannels mChannels;
    const uint32_t* mDecode16 = nullptr;   // null: decode value by value
    DecodeTable mDecodeTables[kDecodeTables];
    int mNextDecodeTable = 0;
    // Palette of the bound 8-bit texture, and the entries it was made from
    // so that an unchanged palette is not converted again.
    uint32_t mPalette[256] = {};
    uint8_t mPaletteEntries[256 * 4] = {};   // PALETTEENTRY records
    int mPaletteSize = 0;
    bool mPaletteValid = false;
};
