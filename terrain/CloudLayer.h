// The drifting cloud layer above the battle view: the texture offsets that
// drift every frame (the only terrain state a game journal keeps, section
// "[EnvironInfo]"), and the geometry of the strip that covers the screen band
// from the top edge down to the horizon, textured by projecting the cloud
// texture onto a huge sphere over the camera. The terrain owns one and draws
// the strip it describes.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <vector>

#include "common/renderer/ScreenVertex.h"
#include "core/Matrix4.h"
#include "core/Vector3.h"

// What the strip needs of the current view.
struct CloudView
{
    Vector3 eye;
    // Unit view direction (towards the far point).
    Vector3 direction;
    float left, width, height;
    // Horizontal half-angle of the view and its aspect.
    float halfFov, aspect;
    Matrix4 viewProjection;
    // The world direction through a screen point.
    std::function<Vector3(float x, float y)> screenToWorld;
    uint8_t fogRed, fogGreen, fogBlue;
    bool fogOn;
    float fogNear, fogFar;
};

class CloudLayer
{
public:
    static constexpr float kSkyRadius = 100000.0f;
    // Screen points sit this far inside the band's edges.
    static constexpr float kScreenInset = 1.01f;
    static constexpr float kDepth = 0.99f;
    // One strip row per this many pixels of band height, at least 2 rows.
    static constexpr int32_t kPixelsPerRow = 32;

    // Advances the offsets by dt seconds of drift: an offset above 50 drops
    // to 0, one above 5 is brought to at most 5; negative ones are kept.
    void Update(float dt);

    // The "[EnvironInfo]" body: the two offsets as raw little-endian floats.
    void WriteEnvironInfo(std::ostream& out) const;
    // Leaves the offsets unchanged and returns false when the body is short.
    bool ReadEnvironInfo(std::istream& in);

    // The band's bottom row for a view direction d: H when looking up past
    // the top of the view, the horizon's row within it; false when the
    // horizon is below the view, the view looks straight up or down, or the
    // band is under 1.01 pixels. halfFov is the horizontal half-angle.
    static bool GetBandBottom(const Vector3& d, float halfFov, float aspect, float height,
                              float& bottom);
    // Strip rows for a band of that height: trunc(bottom) / 32, at least 2.
    static int32_t GetRowCount(float bottom);
    // Screen y of row k of rowCount, the first and last moved inside the band.
    static float GetRowY(int32_t k, int32_t rowCount, float bottom);

    // The distance along the unit direction u from the eye to the sky sphere
    // (centre mHeight - radius above the eye): the nearer root when it is not
    // negative, else the other; false when the ray misses or both are behind.
    bool IntersectSky(const Vector3& u, float& distance) const;

    // The cloud alpha at a ray's hit: 255 without fog; with fog it fades from
    // fog near to 10 x fog far along the view direction d.
    static uint8_t GetFogAlpha(bool fogOn, const Vector3& u, const Vector3& d, float distance,
                               float fogNear, float fogFar);

    // The strip's 2n pre-transformed vertices, left then right per row from
    // the top; false (and nothing) when the layer is off, the band is empty
    // or a ray misses the sky.
    bool BuildStrip(const CloudView& view, std::vector<ScreenVertex>& strip) const;

    // Texture coordinates at world point p.
    void GetTextureCoordinates(const Vector3& p, float& tu, float& tv) const;

    float mOffsetU = 0.0f;
    float mOffsetV = 0.0f;
    // Offset change per second.
    float mVelocityU = 0.0f;
    float mVelocityV = 0.0f;
    // Texture coordinates per world unit.
    float mScale = 0.0f;
    // Height of the sphere's top above the camera; negative turns the layer off.
    float mHeight = -1.0f;
};
