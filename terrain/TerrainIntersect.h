// Where a segment first meets the ground or the water surface: the sample
// march and exact triangle tests behind Terrain::IntersectSegment, used by
// line-of-sight tests, the mouse pick and the debug pick ray. The ground is
// read through GroundSamples so the search works over the quadrant cache or
// a plain test grid alike.
#pragma once

#include <cstdint>

#include "core/Vector3.h"

class QuadrantFile;

// The height samples the search reads: quadrants of 65 x 65 samples 16 units
// apart (1024 units a side), quadrant q at (q % n, q / n) for n quadrants per
// row, each sample's height 2 x its byte.
class GroundSamples
{
public:
    static constexpr int32_t kSamplesPerSide = 65;
    static constexpr float kSampleSpacing = 16.0f;
    static constexpr float kQuadrantSize = 1024.0f;

    virtual ~GroundSamples() = default;

    virtual int32_t GetQuadrantsPerRow() const = 0;
    // The 65 x 65 height bytes of quadrant q, row by row from the south, or
    // null when the quadrant cannot be read.
    virtual const uint8_t* GetHeightSamples(int32_t q) const = 0;
};

// The samples of an open quadrant file's records; null outside them.
class QuadrantFileGround : public GroundSamples
{
public:
    explicit QuadrantFileGround(const QuadrantFile& file) : mFile(file) {}

    int32_t GetQuadrantsPerRow() const override;
    const uint8_t* GetHeightSamples(int32_t q) const override;

private:
    const QuadrantFile& mFile;
};

// Through which edge a ray from start along (dx, dy) leaves the quadrant with
// these corners: 0 south, 1 east, 2 north, 3 west, -1 none found; t gets the
// distance along the direction to that edge.
int32_t QuadrantExitEdge(const Vector3& start, float dx, float dy, const Vector3& sw,
                         const Vector3& se, const Vector3& ne, const Vector3& nw, float& t);

// Whether the ray from start along the unit direction u meets triangle a, b,
// c nearer than tNearest; a hit lowers tNearest to its distance.
bool RayHitsTriangle(const Vector3& start, const Vector3& u, const Vector3& a, const Vector3& b,
                     const Vector3& c, float& tNearest);

// The eight triangles around sample (column, row) of quadrant q tested
// exactly; hit gets the nearest point on the segment.
bool FineHitTest(const GroundSamples& ground, const Vector3& start, const Vector3& end, int32_t q,
                 int32_t row, int32_t column, Vector3& hit);

// Marches the segment over quadrant q's samples; at the first sample above
// the segment, the exact test or else the sample itself gives the hit.
bool SegmentHitsQuadrant(const GroundSamples& ground, const Vector3& start, const Vector3& end,
                         int32_t q, Vector3& hit);

// The whole search: the cut at the water plane, then at most three quadrants
// along the segment. hit keeps its value when nothing is found.
bool IntersectGroundSegment(const GroundSamples& ground, float waterLevel, const Vector3& start,
                            const Vector3& end, Vector3& hit);
