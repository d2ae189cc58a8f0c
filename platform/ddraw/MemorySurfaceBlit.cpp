// Blits of MemorySurface: colour fills, copies with and without scaling,
// with source or destination colour keys. Every blit is clipped to both
// surfaces (and, on a primary surface with a clipper, to the window), or
// refused.
#include "platform/ddraw/MemorySurface.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ddraw/DisplayState.h"
#include "platform/ddraw/FaultInjector.h"

namespace {

// Half-open rectangle: right and bottom lie just outside it. With 64-bit sides, the width or
// height of any RECT, and a DWORD position plus a width, can be computed without wrapping.
struct Rect64
{
    int64_t left, top, right, bottom;
    bool Empty() const { return left >= right || top >= bottom; }
};

Rect64 ToRect64(const RECT& r)
{
    return Rect64{r.left, r.top, r.right, r.bottom};
}

Rect64 Intersect(const Rect64& a, const Rect64& b)
{
    return Rect64{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
}

// Builds the value byte by byte with the lowest byte first, so a pixel may start at any address; a
// 24-bit pixel needs that. The default branch serves four-byte pixels.
inline uint32_t ReadPixel(const uint8_t* p, int bytes)
{
    switch (bytes) {
    case 1: return p[0];
    case 2: return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
    case 3: return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    default:
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[3]) << 24);
    }
}

// Mirrors ReadPixel: the lowest byte goes first, and value bits above the pixel's size are
// dropped.
inline void WritePixel(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

enum class KeyMode
{
    kNone,
    kSource,   // skip source pixels inside the key's range
    kDest,     // write only where the destination is inside the key's range
};

// Both ends of the range belong to the key, so low == high matches a single value, and low above
// high matches nothing. The comparison is on the whole raw pixel value, not channel by channel.
struct Key
{
    KeyMode mode = KeyMode::kNone;
    uint32_t low = 0;
    uint32_t high = 0;
    bool Inside(uint32_t v) const { return v >= low && v <= high; }
};

// Copies the rectangle `dst` (already inside the destination and its clip
// bounds) from the source through the column and row maps.
// columnOf(x) and rowOf(y): the source column of the x-th destination
// column and the source row of the y-th destination row (from 0), -1 where
// there is none.
template <typename ColumnOf, typename RowOf>
void CopyMapped(const uint8_t* srcPixels, int64_t srcPitch, uint8_t* dstPixels, int64_t dstPitch, int bytes,
                const Rect64& dst, const ColumnOf& columnOf, const RowOf& rowOf, const Key& key, bool contiguous)
{
    // `contiguous` is a promise by the caller that columnOf yields consecutive columns, all inside
    // the source. The maps count from 0 at dst.left and dst.top, while the destination address
    // uses the absolute position.
    const int64_t width = dst.right - dst.left;
    for (int64_t y = dst.top; y < dst.bottom; ++y) {
        const int64_t sy = rowOf(y - dst.top);
        // A row or column without a source leaves the destination pixels as they are; it is not
        // filled with anything.
        if (sy < 0)
            continue;
        const uint8_t* srcRow = srcPixels + sy * srcPitch;
        uint8_t* dstRow = dstPixels + y * dstPitch + dst.left * bytes;
        if (contiguous && key.mode == KeyMode::kNone) {
            // Only the first column is looked up, and the rest of the row follows from the promise
            // of consecutive columns. A key rules this path out, because each pixel then has to be
            // tested.
            std::memmove(dstRow, srcRow + columnOf(0) * bytes, static_cast<size_t>(width * bytes));
            continue;
        }
        for (int64_t x = 0; x < width; ++x) {
            const int64_t sx = columnOf(x);
            if (sx < 0)
                continue;
            const uint32_t value = ReadPixel(srcRow + sx * bytes, bytes);
            uint8_t* out = dstRow + x * bytes;
            if (key.mode == KeyMode::kSource && key.Inside(value))
                continue;
            // The destination key is tested against the pixel about to be replaced, so it must be
            // read before the write.
            if (key.mode == KeyMode::kDest && !key.Inside(ReadPixel(out, bytes)))
                continue;
            WritePixel(out, bytes, value);
        }
    }
}

} // namespace

// Fills are finished first and never look at the source. A copy checks the source, chooses at most
// one key, clips, builds a column map and a row map for the clipped area and lets CopyMapped move
// the pixels. Bad arguments are refused even when nothing would be visible, because the checks
// come before the test for an empty area.
HRESULT MemorySurface::Blt(LPRECT destRect, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags,
                           LPDDBLTFX fx)
{
    if (HRESULT fault = FaultInjector::Get().Check("Blt"))
        return fault;
    if (Lost())
        return DDERR_SURFACELOST;
    // Lives until the function returns, so the pixel writes and the call of Present both happen
    // within its lifetime.
    const PrimaryPages pages(this);
    const Rect64 whole{0, 0, mWidth, mHeight};
    const Rect64 requested = destRect != nullptr ? ToRect64(*destRect) : whole;
    // An empty or inverted request is an error, whereas a proper rectangle that is clipped away
    // completely succeeds without drawing.
    if (requested.Empty())
        return DDERR_INVALIDRECT;
    RECT boundsRect{};
    const bool visible = ClipBounds(&boundsRect);
    const Rect64 bounds = ToRect64(boundsRect);
    // This is 0 for a 4-bit surface, so both the fill and the copy must refuse depths below 8
    // before using it.
    const int bytes = static_cast<int>(mBits / 8);

    if (flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) {
        if (fx == nullptr)
            return DDERR_INVALIDPARAMS;
        if (mBits < 8)
            return DDERR_UNSUPPORTED;
        // The depth value wins when both fill flags are set.
        const uint32_t value = (flags & DDBLT_DEPTHFILL) ? fx->dwFillDepth : fx->dwFillColor;
        const Rect64 area = Intersect(requested, bounds);
        if (!visible || area.Empty())
            return DD_OK;
        for (int64_t y = area.top; y < area.bottom; ++y) {
            uint8_t* row = mPixels.get() + y * mPitch + area.left * bytes;
            // Bytes can be set in one call, since only the low 8 bits of the fill value count.
            // Two-byte pixels take the low 16 bits; wider ones go through WritePixel.
            if (bytes == 1) {
                std::memset(row, static_cast<int>(value & 0xFF), static_cast<size_t>(area.right - area.left));
            } else if (bytes == 2) {
                const uint16_t v = static_cast<uint16_t>(value);
                for (int64_t x = 0; x < area.right - area.left; ++x)
                    std::memcpy(row + x * 2, &v, 2);
            } else {
                for (int64_t x = 0; x < area.right - area.left; ++x)
                    WritePixel(row + x * bytes, bytes, value);
            }
        }
        Present();
        return DD_OK;
    }

    MemorySurface* from = From(source);
    if (from == nullptr)
        return DDERR_INVALIDPARAMS;
    if (from->Lost())
        return DDERR_SURFACELOST;
    // Only the depths are compared. Pixel values are copied raw, without conversion between
    // channel layouts or palettes.
    if (from->mBits != mBits || mBits < 8)
        return DDERR_INVALIDPIXELFORMAT;
    const Rect64 fromWhole{0, 0, from->mWidth, from->mHeight};
    // The source rectangle may reach beyond its surface; the maps below mark those columns and
    // rows with -1, so they are never read.
    const Rect64 fromRect = sourceRect != nullptr ? ToRect64(*sourceRect) : fromWhole;
    if (fromRect.Empty())
        return DDERR_INVALIDRECT;

    Key key;
    // Order of precedence: the key passed in fx, then the source surface's own key, then this
    // surface's destination key. A flag whose key is absent falls through to the next case, and
    // with none left the copy is unkeyed.
    if ((flags & DDBLT_KEYSRCOVERRIDE) && fx != nullptr) {
        key = Key{KeyMode::kSource, fx->ddckSrcColorkey.dwColorSpaceLowValue,
                  fx->ddckSrcColorkey.dwColorSpaceHighValue};
    } else if ((flags & DDBLT_KEYSRC) && from->mHasSourceKey) {
        key = Key{KeyMode::kSource, from->mSourceKey.dwColorSpaceLowValue, from->mSourceKey.dwColorSpaceHighValue};
    } else if ((flags & DDBLT_KEYDEST) && mHasDestKey) {
        key = Key{KeyMode::kDest, mDestKey.dwColorSpaceLowValue, mDestKey.dwColorSpaceHighValue};
    }

    // Clipping only selects which destination pixels are visited. The scale below still comes from
    // the full requested rectangle, so a clipped blit shows the same pixels as the unclipped one
    // would in that area.
    const Rect64 area = Intersect(requested, bounds);
    if (!visible || area.Empty())
        return DD_OK;

    // Destination pixel -> source pixel, nearest below; -1 where the mapped
    // pixel lies outside the source surface.
    const int64_t dw = requested.right - requested.left;
    const int64_t dh = requested.bottom - requested.top;
    const int64_t sw = fromRect.right - fromRect.left;
    const int64_t sh = fromRect.bottom - fromRect.top;
    std::vector<int64_t> columns(static_cast<size_t>(area.right - area.left));
    std::vector<int64_t> rows(static_cast<size_t>(area.bottom - area.top));
    // Equal widths make the source column advance by one per destination column. Heights do not
    // matter here, because CopyMapped looks up each row separately.
    bool contiguous = sw == dw;
    for (int64_t x = area.left; x < area.right; ++x) {
        // Stretching 4 columns to 8 from source column 0, the destination column 3 past
        // requested.left reads 3 * 4 / 8 = 1; shrinking 8 to 4, it reads 3 * 8 / 4 = 6. The area
        // lies within the request, so the offset is not negative and the division rounds down. dw
        // is above 0 since the request is not empty.
        const int64_t sx = fromRect.left + (x - requested.left) * sw / dw;
        const bool inside = sx >= 0 && sx < static_cast<int64_t>(from->mWidth);
        columns[static_cast<size_t>(x - area.left)] = inside ? sx : -1;
        // One column outside the source is enough to give up whole-row copies, which would read
        // past the row.
        contiguous = contiguous && inside;
    }
    for (int64_t y = area.top; y < area.bottom; ++y) {
        const int64_t sy = fromRect.top + (y - requested.top) * sh / dh;
        rows[static_cast<size_t>(y - area.top)] = (sy >= 0 && sy < static_cast<int64_t>(from->mHeight)) ? sy : -1;
    }

    // A blit within one surface reads from a copy, so overlapping rectangles
    // see the pixels as they were.
    std::unique_ptr<uint8_t[]> copy;
    const uint8_t* srcPixels = from->mPixels.get();
    if (from == this) {
        // Allocated before any pixel is written, so running out of memory leaves the surface
        // unchanged.
        copy.reset(new (std::nothrow) uint8_t[mBytes]);
        if (!copy)
            return DDERR_OUTOFMEMORY;
        std::memcpy(copy.get(), mPixels.get(), mBytes);
        srcPixels = copy.get();
    }
    // The vectors start at the clipped area's corner, which matches the 0-based positions
    // CopyMapped passes in.
    CopyMapped(
        srcPixels, from->mPitch, mPixels.get(), mPitch, bytes, area,
        [&columns](int64_t x) { return columns[static_cast<size_t>(x)]; },
        [&rows](int64_t y) { return rows[static_cast<size_t>(y)]; }, key, contiguous);
    Present();
    return DD_OK;
}

// Copies at the original size to (x, y), without ClipBounds: a rectangle that does not fit is
// refused, not trimmed. The pixel loop and the key rules are those of CopyMapped, as in Blt.
HRESULT MemorySurface::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags)
{
    if (HRESULT fault = FaultInjector::Get().Check("BltFast"))
        return fault;
    const PrimaryPages pages(this);
    MemorySurface* from = From(source);
    if (from == nullptr)
        return DDERR_INVALIDPARAMS;
    if (Lost() || from->Lost())
        return DDERR_SURFACELOST;
    if (from->mBits != mBits || mBits < 8)
        return DDERR_INVALIDPIXELFORMAT;
    const Rect64 fromRect = sourceRect != nullptr ? ToRect64(*sourceRect)
                                                  : Rect64{0, 0, from->mWidth, from->mHeight};
    // No clipping here: both rectangles must lie inside their surfaces.
    if (fromRect.Empty() || fromRect.left < 0 || fromRect.top < 0 ||
        fromRect.right > static_cast<int64_t>(from->mWidth) || fromRect.bottom > static_cast<int64_t>(from->mHeight))
        return DDERR_INVALIDRECT;
    const int64_t width = fromRect.right - fromRect.left;
    const int64_t height = fromRect.bottom - fromRect.top;
    // x and y are unsigned, so only the right and bottom edges need checking. Widening before the
    // addition matters: x = 0xFFFFFFFF with width 10 gives a huge right edge, where 32-bit
    // arithmetic would wrap to 9 and pass.
    const Rect64 dst{static_cast<int64_t>(x), static_cast<int64_t>(y), static_cast<int64_t>(x) + width,
                     static_cast<int64_t>(y) + height};
    if (dst.right > static_cast<int64_t>(mWidth) || dst.bottom > static_cast<int64_t>(mHeight))
        return DDERR_INVALIDRECT;

    // Only keys stored on the surfaces apply here. The source key is considered first, and the
    // destination key only if the source key was not asked for or is not set.
    Key key;
    if ((flags & DDBLTFAST_SRCCOLORKEY) && from->mHasSourceKey)
        key = Key{KeyMode::kSource, from->mSourceKey.dwColorSpaceLowValue, from->mSourceKey.dwColorSpaceHighValue};
    else if ((flags & DDBLTFAST_DESTCOLORKEY) && mHasDestKey)
        key = Key{KeyMode::kDest, mDestKey.dwColorSpaceLowValue, mDestKey.dwColorSpaceHighValue};

    std::unique_ptr<uint8_t[]> copy;
    const uint8_t* srcPixels = from->mPixels.get();
    // Within one surface the rectangles may overlap. Rows are copied from top to bottom, so
    // without the copy a downward move would read rows it had already overwritten.
    if (from == this) {
        copy.reset(new (std::nothrow) uint8_t[mBytes]);
        if (!copy)
            return DDERR_OUTOFMEMORY;
        std::memcpy(copy.get(), mPixels.get(), mBytes);
        srcPixels = copy.get();
    }
    // One to one: the source rectangle moved to (x, y).
    CopyMapped(
        srcPixels, from->mPitch, mPixels.get(), mPitch, static_cast<int>(mBits / 8), dst,
        [left = fromRect.left](int64_t column) { return left + column; },
        [top = fromRect.top](int64_t row) { return top + row; }, key, true);
    Present();
    return DD_OK;
}
