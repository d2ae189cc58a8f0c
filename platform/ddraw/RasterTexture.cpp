/*
 * Prepares a surface for reading as a texture. Bind checks it, chooses how raw pixels become
 * 0xAARRGGBB values (converted palette, 5-6-5 or channel description) and records the pixels, size
 * and pitch of each usable mip level. The converted palette and the 16-bit decode tables outlive a
 * binding, so binding similar surfaces in turn does not rebuild them each time. Bind keeps no
 * reference to the surface, so the recorded pixel pointers depend on it staying alive.
 */
#include "platform/ddraw/RasterTexture.h"

#include <algorithm>
#include <array>

#include "platform/ddraw/MemoryPalette.h"
#include "platform/ddraw/MemorySurface.h"
#include "platform/ddraw/PixelFormat.h"

namespace {

// Widening tables: a channel of n bits (1..8) to 8 bits, rounded.
constexpr std::array<std::array<uint8_t, 256>, 9> MakeExpandTables()
{
    std::array<std::array<uint8_t, 256>, 9> tables{};
    for (int bits = 1; bits <= 8; ++bits) {
        // For 5 bits top is 31, and 16 becomes (16 * 255 + 15) / 31 = 132. Row 0 of the tables
        // stays unused, as a channel without bits has no value to widen.
        const int top = (1 << bits) - 1;
        for (int value = 0; value <= top; ++value)
            tables[bits][value] = static_cast<uint8_t>((value * 255 + top / 2) / top);
    }
    return tables;
}

constexpr std::array<std::array<uint8_t, 256>, 9> kExpandTables = MakeExpandTables();

bool IsPowerOfTwo(int value)
{
    // value & (value - 1) clears the lowest set bit: 64 & 63 is 0, but 96 & 95 leaves 64. Zero is
    // excluded separately, since it would pass that test.
    return value > 0 && (value & (value - 1)) == 0;
}

} // namespace

// Same rounding as kExpandTables: entry 3 is 3 * 255 / 31, rounded to 25.
const uint8_t RasterTexture::kExpand5[32] = {
    0,   8,   16,  25,  33,  41,  49,  58,  66,  74,  82,  90,  99,  107, 115, 123,
    132, 140, 148, 156, 165, 173, 181, 189, 197, 206, 214, 222, 230, 239, 247, 255};
const uint8_t RasterTexture::kExpand6[64] = {
    0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  45,  49,  53,  57,  61,  65,  69,  73,  77,  81,  85,
    89,  93,  97,  101, 105, 109, 113, 117, 121, 125, 130, 134, 138, 142, 146, 150, 154, 158, 162, 166, 170, 174,
    178, 182, 186, 190, 194, 198, 202, 206, 210, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255};

// Compares three sample entries at compile time, not the whole tables.
static_assert(kExpandTables[5][31] == 255 && kExpandTables[5][16] == 132 && kExpandTables[6][32] == 130,
              "widening tables agree with the 5-6-5 tables");

// Channels are ordered alpha, red, green, blue. Channel k lands at bit 24 - 8 * k, which gives
// 0xAARRGGBB whatever the source layout.
uint32_t RasterTexture::DecodeChannels(const RasterChannels& channels, uint32_t raw)
{
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const int width = channels.width[k];
        uint32_t value;
        if (width == 0) {
            // A format without alpha reads as opaque, while a missing colour channel reads as 0.
            value = k == 0 ? 255u : 0u;
        } else {
            const uint32_t bits = (raw & channels.mask[k]) >> channels.shift[k];
            // Wide channels keep their top 8 bits, so a 10-bit channel is shifted right by 2;
            // narrower ones are widened by table.
            value = width >= 8 ? (bits >> (width - 8)) & 0xFF : kExpandTables[width][bits];
        }
        out |= value << (24 - 8 * k);
    }
    return out;
}

// Packs the other way from DecodeChannels and skips channels the format lacks. Inputs are cut to
// their low 8 bits, not clamped as in PackColor, so 256 would become 0; callers must stay within 0
// to 255.
uint32_t RasterTexture::EncodeChannels(const RasterChannels& channels, int alpha, int red, int green, int blue)
{
    const int values[4] = {alpha, red, green, blue};
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const int width = channels.width[k];
        if (width == 0)
            continue;
        const uint32_t value = static_cast<uint32_t>(values[k]) & 0xFF;
        // Dropping the low bits undoes the rounded widening: 16 in 5 bits decodes to 132, and 132
        // >> 3 is 16 again.
        const uint32_t bits = width <= 8 ? value >> (8 - width) : value << (width - 8);
        out |= (bits << channels.shift[k]) & channels.mask[k];
    }
    return out;
}

// Use the result only when this returns true; a refusal for an overlong mask can leave it partly
// filled.
bool RasterTexture::DescribeChannels(const DDPIXELFORMAT& format, RasterChannels* channels)
{
    *channels = RasterChannels{};
    if (PixelFormat::IsPalettized(format) || !(format.dwFlags & DDPF_RGB))
        return false;
    // Gives 0 when a mask reaches outside the pixel, so such formats are refused here too.
    const DWORD bits = PixelFormat::BitsPerPixel(format);
    if (bits != 16 && bits != 24 && bits != 32)
        return false;
    channels->bytes = static_cast<int>(bits / 8);
    const DWORD masks[4] = {(format.dwFlags & DDPF_ALPHAPIXELS) ? format.dwRGBAlphaBitMask : 0u, format.dwRBitMask,
                            format.dwGBitMask, format.dwBBitMask};
    for (int k = 0; k < 4; ++k) {
        const int width = PixelFormat::MaskBits(masks[k]);
        if (width > 16)
            return false;
        channels->mask[k] = masks[k];
        channels->shift[k] = PixelFormat::MaskShift(masks[k]);
        channels->width[k] = width;
    }
    return true;
}

// Looks for a table built for the same layout and otherwise refills the next slot in turn. A
// returned table therefore holds its contents only until later misses come round to its slot.
const uint32_t* RasterTexture::FindDecodeTable(const RasterChannels& channels)
{
    auto same = [&](const RasterChannels& other) {
        return other.bytes == channels.bytes && std::equal(other.shift, other.shift + 4, channels.shift) &&
               std::equal(other.width, other.width + 4, channels.width) &&
               std::equal(other.mask, other.mask + 4, channels.mask);
    };
    for (DecodeTable& table : mDecodeTables)
        if (!table.values.empty() && same(table.channels))
            return table.values.data();
    DecodeTable& table = mDecodeTables[mNextDecodeTable];
    mNextDecodeTable = (mNextDecodeTable + 1) % kDecodeTables;
    table.channels = channels;
    table.values.resize(65536);
    for (uint32_t raw = 0; raw < 65536; ++raw)
        table.values[raw] = DecodeChannels(channels, raw);
    return table.values.data();
}

// Leaves the palette copy and the decode tables in place for the next Bind. The key bounds are not
// reset either; they count only while mHasKey is set.
void RasterTexture::Clear()
{
    mKind = Kind::kNone;
    mDecode16 = nullptr;
    mLevelCount = 0;
    mHasAlpha = false;
    mHasKey = false;
}

// Starts from Clear and sets mKind only after a level has been accepted, so a failed bind leaves
// the kind at kNone.
bool RasterTexture::Bind(MemorySurface* surface, bool withMipLevels)
{
    Clear();
    if (surface == nullptr || surface->Lost() || surface->Pixels() == nullptr)
        return false;
    const DDPIXELFORMAT& format = surface->Format();
    Kind kind = Kind::kNone;
    int bytes = 0;
    if (format.dwFlags & DDPF_PALETTEINDEXED8) {
        const MemoryPalette* palette = surface->Palette();
        if (palette == nullptr || surface->BitsPerPixel() != 8)
            return false;
        kind = Kind::kPalette8;
        bytes = 1;
        const PALETTEENTRY* entries = palette->Entries();
        const int size = std::clamp(palette->Size(), 0, 256);
        static_assert(sizeof(PALETTEENTRY) == 4);
        // Compared as stored (flags too): an unchanged palette is not
        // converted again.
        if (!mPaletteValid || size != mPaletteSize ||
            std::memcmp(entries, mPaletteEntries, static_cast<size_t>(size) * sizeof(PALETTEENTRY)) != 0) {
            std::memcpy(mPaletteEntries, entries, static_cast<size_t>(size) * sizeof(PALETTEENTRY));
            mPaletteSize = size;
            // All 256 entries are filled, with opaque black past the palette's end, so any 8-bit
            // pixel value has a colour.
            for (int i = 0; i < 256; ++i)
                mPalette[i] = i < size ? 0xFF000000u | static_cast<uint32_t>(entries[i].peRed) << 16 |
                                             static_cast<uint32_t>(entries[i].peGreen) << 8 | entries[i].peBlue
                                       : 0xFF000000u;
            mPaletteValid = true;
        }
    } else {
        if (!DescribeChannels(format, &mChannels))
            return false;
        bytes = mChannels.bytes;
        // The alpha mask must be 0 as well; otherwise the layout is handled as described channels.
        const bool is565 = bytes == 2 && mChannels.mask[0] == 0 && mChannels.mask[1] == 0xF800 &&
                           mChannels.mask[2] == 0x07E0 && mChannels.mask[3] == 0x001F;
        kind = is565 ? Kind::kRgb565 : Kind::kChannels;
        mHasAlpha = mChannels.width[0] != 0;
        // Only 16-bit layouts get a table, since it has one entry for each of the 65536 raw
        // values.
        if (kind == Kind::kChannels && bytes == 2)
            mDecode16 = FindDecodeTable(mChannels);
    }

    // The levels: the surface, then each next level of its chain.
    MemorySurface* level = surface;
    while (level != nullptr && mLevelCount < kMaxLevels) {
        // A bad first level makes the whole bind fail through the zero count below, while a bad
        // later one only ends the chain early.
        if (level->Lost() || level->Pixels() == nullptr || level->BitsPerPixel() != surface->BitsPerPixel() ||
            level->Width() == 0 || level->Height() == 0 || level->Width() > 65536 || level->Height() > 65536)
            break;
        Level& out = mLevels[mLevelCount++];
        out.pixels = level->Pixels();
        out.width = static_cast<int>(level->Width());
        out.height = static_cast<int>(level->Height());
        out.pitch = static_cast<int>(level->Pitch());
        // Size minus one for a power of two, otherwise -1 as a marker: 64 gives 63, 96 gives -1.
        out.maskU = IsPowerOfTwo(out.width) ? out.width - 1 : -1;
        out.maskV = IsPowerOfTwo(out.height) ? out.height - 1 : -1;
        if (!withMipLevels || !(level->Caps() & DDSCAPS_MIPMAP))
            break;
        DDSCAPS caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP};
        IDirectDrawSurface* next = nullptr;
        if (level->GetAttachedSurface(&caps, &next) != DD_OK || next == nullptr)
            break;
        MemorySurface* nextLevel = MemorySurface::From(next);
        // The chain holds its levels; the reference taken here is not needed.
        next->Release();
        // Each level must shrink in at least one direction and grow in neither. A chain that leads
        // back to an earlier level therefore stops here.
        if (nextLevel == nullptr || nextLevel->Width() > level->Width() || nextLevel->Height() > level->Height() ||
            (nextLevel->Width() == level->Width() && nextLevel->Height() == level->Height()))
            break;
        level = nextLevel;
    }
    if (mLevelCount == 0)
        return false;
    mKind = kind;
    mBytes = bytes;
    if (surface->HasSourceKey()) {
        mHasKey = true;
        // Limits the key to the bits a pixel can hold, 0xFFFF for two bytes. Four bytes are a
        // separate case because shifting by 32 is undefined.
        const uint32_t keep = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1u;
        const DDCOLORKEY key = surface->SourceKey();
        mKeyLow = key.dwColorSpaceLowValue & keep;
        // An upper end below the lower one is raised to it, so the key covers at least the low
        // value.
        mKeyHigh = std::max(mKeyLow, key.dwColorSpaceHighValue & keep);
    }
    return true;
}
