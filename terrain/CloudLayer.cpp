/*
 * Drifts the cloud texture and builds the screen strip that shows it. BuildStrip finds how far
 * down the sky reaches, splits that band into rows, and sends a ray through both ends of each row
 * to the sky sphere; the hit point gives the texture coordinates, the depth and the fog. The
 * offsets moved by Update enter only in the texture coordinates, so drift never changes the
 * strip's shape.
 */
#include "terrain/CloudLayer.h"

#include <algorithm>
#include <cmath>

#include "core/MathStream.h"

namespace
{
// Drift wraps back into 0 .. 5; a value far beyond that (a long pause or a
// fast velocity) restarts at 0 instead.
constexpr float kOffsetWrap = 5.0f;
constexpr float kOffsetReset = 50.0f;

// An offset of 12 goes to 7 and then 2, while 60 drops to 0. The reset limit also keeps the loop
// short, at nine steps or fewer.
void WrapOffset(float& offset)
{
    if (offset > kOffsetReset)
    {
        offset = 0.0f;
        return;
    }
    while (offset > kOffsetWrap)
        offset -= kOffsetWrap;
}
} // namespace

void CloudLayer::Update(float dt)
{
    mOffsetU += dt * mVelocityU;
    mOffsetV += dt * mVelocityV;
    WrapOffset(mOffsetU);
    WrapOffset(mOffsetV);
}

void CloudLayer::WriteEnvironInfo(std::ostream& out) const
{
    WriteFloatBinary(out, mOffsetU);
    WriteFloatBinary(out, mOffsetV);
}

bool CloudLayer::ReadEnvironInfo(std::istream& in)
{
    float u = 0.0f;
    float v = 0.0f;
    if (!ReadFloatBinary(in, u) || !ReadFloatBinary(in, v))
        return false;
    mOffsetU = u;
    mOffsetV = v;
    return true;
}

bool CloudLayer::GetBandBottom(const Vector3& d, float halfFov, float aspect, float height,
                               float& bottom)
{
    const float o = std::sqrt(d.x * d.x + d.y * d.y);
    // For a unit direction this refuses views within about 0.6 degrees of vertical, where the
    // divisions by o lose meaning. The negated test also refuses a value that is not a number.
    if (!(o > 0.01f))
        return false;
    // The vertical half-angle of the view and the view direction's elevation.
    const float a = std::atan2(std::tan(halfFov), aspect);
    const float e = std::atan2(d.z, o);
    if (e < -a)
        return false;
    // A level view puts the horizon at half height, and it moves down as the view tilts up. With
    // height 600, tan(a) 0.5 and a slope of 0.25 it is 300 + 0.25 * 300 / 0.5 = 450.
    bottom = e > a ? height : height / 2.0f + (d.z / o) * (height / 2.0f) / std::tan(a);
    return bottom >= kScreenInset;
}

int32_t CloudLayer::GetRowCount(float bottom)
{
    // A band of 450 gives 14 rows. The minimum of 2 also keeps the division by rowCount - 1 in
    // GetRowY valid.
    return std::max<int32_t>(2, static_cast<int32_t>(bottom) / kPixelsPerRow);
}

float CloudLayer::GetRowY(int32_t k, int32_t rowCount, float bottom)
{
    float y = static_cast<float>(k) * bottom / static_cast<float>(rowCount - 1);
    if (k == 0)
        y += kScreenInset;
    else if (k == rowCount - 1)
        y -= kScreenInset;
    return y;
}

bool CloudLayer::IntersectSky(const Vector3& u, float& distance) const
{
    // The sphere's centre relative to the eye is (0, 0, c); the squares of a
    // 100000 radius need double precision.
    const double c = static_cast<double>(mHeight) - kSkyRadius;
    // With u of unit length, the hit distance t solves t * t - 2 * b * t + c * c - r * r = 0, r
    // being the radius. For a height of 1000 and a ray straight up, b is -99000 and the root
    // 100000, so t is -199000 or 1000, and 1000 is taken.
    const double b = static_cast<double>(u.z) * c;
    const double disc = b * b - (c * c - static_cast<double>(kSkyRadius) * kSkyRadius);
    if (disc < 0.0)
        return false;
    const double root = std::sqrt(disc);
    double t = b - root;
    // With the eye inside the sphere the nearer root lies behind it, and the farther one is the
    // visible sky.
    if (t < 0.0)
        t = b + root;
    if (t < 0.0)
        return false;
    distance = static_cast<float>(t);
    return true;
}

uint8_t CloudLayer::GetFogAlpha(bool fogOn, const Vector3& u, const Vector3& d, float distance,
                                float fogNear, float fogFar)
{
    if (!fogOn)
        return 255;
    const float depth = u.Dot(d) * distance - fogNear;
    const float range = 10.0f * fogFar - fogNear;
    // With near 100 and far 500 the range is 4900, so a hit 2550 deep gives 0.5 and an alpha of
    // 127. An empty or negative range becomes a hard step at fog near.
    float q = range > 0.0f ? depth / range : (depth >= 0.0f ? 1.0f : 0.0f);
    // Written so that a value that is not a number ends at 0 too.
    q = q > 1.0f ? 1.0f : (q > 0.0f ? q : 0.0f);
    return static_cast<uint8_t>((1.0f - q) * 255.0f);
}

bool CloudLayer::BuildStrip(const CloudView& view, std::vector<ScreenVertex>& strip) const
{
    // Cleared first, so that every false return leaves the strip empty.
    strip.clear();
    float bottom = 0.0f;
    if (mHeight < 0.0f || !GetBandBottom(view.direction, view.halfFov, view.aspect, view.height, bottom))
        return false;
    const int32_t rows = GetRowCount(bottom);
    const float xs[2] = {view.left + kScreenInset, view.left + view.width - kScreenInset};
    const uint32_t fog = (static_cast<uint32_t>(view.fogRed) << 16) |
                         (static_cast<uint32_t>(view.fogGreen) << 8) | view.fogBlue;
    strip.reserve(static_cast<size_t>(2 * rows));
    for (int32_t k = 0; k < rows; ++k)
    {
        const float y = GetRowY(k, rows, bottom);
        for (const float x : xs)
        {
            Vector3 u = view.screenToWorld(x, y);
            u.Normalize();
            float distance = 0.0f;
            if (!IntersectSky(u, distance))
            {
                // One missed ray drops the whole strip, since the rows built so far would cover
                // only part of the band.
                strip.clear();
                return false;
            }
            const Vector3 p = view.eye + distance * u;
            const std::array<float, 4> clip = view.viewProjection.TransformVector4({p.x, p.y, p.z, 1.0f});
            const uint8_t alpha =
                GetFogAlpha(view.fogOn, u, view.direction, distance, view.fogNear, view.fogFar);
            ScreenVertex v{};
            v.sx = x;
            v.sy = y;
            v.sz = kDepth;
            // The reciprocal of the hit's clip-space w, which lets the texture be interpolated in
            // perspective although the vertex is already in screen space.
            v.rhw = 1.0f / clip[3];
            v.color = 0xFF000000u | fog;
            v.specular = (static_cast<uint32_t>(alpha) << 24) | fog;
            GetTextureCoordinates(p, v.tu, v.tv);
            strip.push_back(v);
        }
    }
    return true;
}

void CloudLayer::GetTextureCoordinates(const Vector3& p, float& tu, float& tv) const
{
    // Taken from the world position, so the clouds stay in place as the camera moves; the height
    // of the hit plays no part.
    tu = p.x * mScale + mOffsetU;
    tv = p.y * mScale + mOffsetV;
}
