/*
 * Edits packed A8R8G8B8 colours. The setters saturate a channel to one byte and replace only that
 * channel's bits, while Modulate and Scale compute from this colour and write to a colour the
 * caller supplies.
 */
#include "common/renderer/Color.h"

#include "core/FloatToInt.h"

namespace {

uint32_t Clamp(int32_t v)
{
    return v < 0 ? 0u : (v > 255 ? 255u : static_cast<uint32_t>(v));
}

} // namespace

Color& Color::Set(int32_t red, int32_t green, int32_t blue, int32_t alpha)
{
    mValue = (Clamp(alpha) << 24) | (Clamp(red) << 16) | (Clamp(green) << 8) | Clamp(blue);
    return *this;
}

Color& Color::SetRed(int32_t red)
{
    mValue = (mValue & 0xFF00FFFFu) | (Clamp(red) << 16);
    return *this;
}

Color& Color::SetGreen(int32_t green)
{
    mValue = (mValue & 0xFFFF00FFu) | (Clamp(green) << 8);
    return *this;
}

Color& Color::SetBlue(int32_t blue)
{
    mValue = (mValue & 0xFFFFFF00u) | Clamp(blue);
    return *this;
}

Color& Color::SetAlpha(int32_t alpha)
{
    mValue = (mValue & 0x00FFFFFFu) | (Clamp(alpha) << 24);
    return *this;
}

Color& Color::Modulate(const Color& other, Color& out) const
{
    // Gathered in a local, so out may be this colour or other without spoiling channels still to
    // be read.
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t a = (mValue >> shift) & 0xFF;
        const uint32_t b = (other.mValue >> shift) & 0xFF;
        result |= ((a * b) >> 8) << shift;
    }
    out.mValue = result;
    return out;
}

Color& Color::Scale(float factor, Color& out) const
{
    // All three products are taken before out is written, so out may be this colour. Red 200 times
    // 1.5 gives 300, which Set clamps to 255.
    const int32_t r = RoundToInt(static_cast<float>(Red()) * factor);
    const int32_t g = RoundToInt(static_cast<float>(Green()) * factor);
    const int32_t b = RoundToInt(static_cast<float>(Blue()) * factor);
    out.Set(r, g, b, Alpha());
    return out;
}
