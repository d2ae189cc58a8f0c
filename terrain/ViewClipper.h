// Clips convex outlines in homogeneous coordinates against an axis box whose
// planes are scaled by w (Sutherland-Hodgman). The terrain keeps two: the
// device box (-1, 1, -1, 1, 0, 1) and the screen box (0, width, 0, height,
// 0, 1).
#pragma once

#include <array>
#include <cstdint>

class ViewClipper
{
  public:
    // x, y, z, w.
    using Point = std::array<float, 4>;

    // Each pass adds at most one point to a convex outline: buffers of the
    // input count plus this many points suffice.
    static constexpr int32_t kExtraPoints = 6;

    ViewClipper() = default;
    ViewClipper(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax)
        : mPlanes{xMin, xMax, yMin, yMax, zMin, zMax}
    {
    }

    void SetBox(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax)
    {
        mPlanes = {xMin, xMax, yMin, yMax, zMin, zMax};
    }

    // Clips the closed outline in pointsA (countA points). On true the result
    // is in pointsB (countB points); on false nothing remains and countB is
    // 0. Both buffers are work space and must hold countA + kExtraPoints
    // points; pointsA's content is lost.
    bool ClipPolygon(int32_t& countA, Point* pointsA, int32_t& countB, Point* pointsB) const;

    // xMin, xMax, yMin, yMax, zMin, zMax.
    std::array<float, 6> mPlanes{-1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f};
};
