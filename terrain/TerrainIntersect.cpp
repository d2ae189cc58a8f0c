/*
 * Finds where a segment first meets the ground or the water by marching over height samples, and
 * tests triangles exactly only where the march falls below a sample. IntersectGroundSegment cuts
 * the segment at the water level and walks it from quadrant to quadrant; ExitQuadrant gives the
 * stretch inside each one and SegmentHitsQuadrant searches it, calling FineHitTest at the first
 * sample above the segment. No state is kept between calls: the hit point and the shrinking
 * nearest distance travel through reference parameters. A quadrant whose samples come back null
 * counts as having no ground.
 */
#include "terrain/TerrainIntersect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/FastSqrt.h"
#include "core/FloatToInt.h"
#include "terrain/QuadrantFile.h"

namespace
{
constexpr int32_t kLastSample = GroundSamples::kSamplesPerSide - 1;
// At most this many quadrants are walked along one segment.
constexpr int32_t kMaxQuadrants = 3;

// With four quadrants per row, quadrant 5 is column 1 of row 1 and starts at (1024, 1024).
Vector3 QuadrantOrigin(int32_t q, int32_t perRow)
{
    return {static_cast<float>(q % perRow) * GroundSamples::kQuadrantSize,
            static_cast<float>(q / perRow) * GroundSamples::kQuadrantSize, 0.0f};
}

float SampleHeight(const uint8_t* heights, int32_t column, int32_t row)
{
    return 2.0f * heights[row * GroundSamples::kSamplesPerSide + column];
}

Vector3 SampleVertex(const uint8_t* heights, const Vector3& origin, int32_t column, int32_t row)
{
    return {origin.x + GroundSamples::kSampleSpacing * static_cast<float>(column),
            origin.y + GroundSamples::kSampleSpacing * static_cast<float>(row),
            SampleHeight(heights, column, row)};
}

// The nearest sample index of a coordinate, kept on the quadrant so a point
// just outside it never reads past its record.
int32_t NearestSample(float v, float origin)
{
    const long index = RoundHalfAway((v - origin) / GroundSamples::kSampleSpacing);
    return static_cast<int32_t>(std::clamp<long>(index, 0, kLastSample));
}

// Left unclamped because SegmentHitsQuadrant counts its steps from differences of these; clamping
// would shorten the count for ends lying off the quadrant.
int32_t UnclampedSample(float v, float origin)
{
    return static_cast<int32_t>(RoundHalfAway((v - origin) / GroundSamples::kSampleSpacing));
}

// The quadrant a coordinate falls in, or -1 beyond the map's far edge.
int32_t StartQuadrant(float v, int32_t perRow)
{
    const float cell = std::max(v, 0.0f) / GroundSamples::kQuadrantSize;
    // Negated so that a NaN coordinate gives -1 too. A negative coordinate was already raised to
    // 0, so -20 falls in quadrant 0 and 1500 in quadrant 1.
    if (!(cell < static_cast<float>(perRow)))
        return -1;
    return static_cast<int32_t>(cell);
}

// The exit edge and distance of quadrant q for the ray; t is the segment's
// length when no edge is found.
int32_t ExitQuadrant(const GroundSamples& ground, int32_t q, const Vector3& start, const Vector3& u,
                     float length, float& t)
{
    const uint8_t* heights = ground.GetHeightSamples(q);
    t = length;
    if (heights == nullptr)
        return -1;
    const Vector3 o = QuadrantOrigin(q, ground.GetQuadrantsPerRow());
    return QuadrantExitEdge(start, u.x, u.y, SampleVertex(heights, o, 0, 0),
                            SampleVertex(heights, o, kLastSample, 0),
                            SampleVertex(heights, o, kLastSample, kLastSample),
                            SampleVertex(heights, o, 0, kLastSample), t);
}

// The neighbour across the edge, or -1 when that leaves the map or there is
// no edge (a corner crossing).
int32_t NextQuadrant(int32_t q, int32_t edge, int32_t perRow)
{
    int32_t qx = q % perRow;
    int32_t qy = q / perRow;
    switch (edge)
    {
    case 0: --qy; break;
    case 1: ++qx; break;
    case 2: ++qy; break;
    case 3: --qx; break;
    default: return -1;
    }
    // Column and row are checked separately: stepping east from the last column would otherwise
    // land on the first quadrant of the next row.
    if (qx < 0 || qx >= perRow || qy < 0 || qy >= perRow)
        return -1;
    return qy * perRow + qx;
}
} // namespace

int32_t QuadrantFileGround::GetQuadrantsPerRow() const
{
    return mFile.IsLoaded() ? mFile.GetQuadrantsPerRow() : 0;
}

const uint8_t* QuadrantFileGround::GetHeightSamples(int32_t q) const
{
    const int32_t perRow = GetQuadrantsPerRow();
    // The range is checked on the whole index, before it is split into the column and row of a
    // record.
    if (perRow <= 0 || q < 0 || q >= perRow * mFile.GetRows())
        return nullptr;
    const uint8_t* record = mFile.GetRecord(q % perRow, q / perRow);
    return record != nullptr ? record + QuadrantFile::kHeightOffset : nullptr;
}

// A corner's side value changes sign across the ray's line, so a negative product for two corners
// means the line passes between them. The sign of dx or dy then picks the far edge of the two the
// line crosses. From (1000, 500) heading due east in quadrant 0 this gives edge 1 at t = 24. A
// line exactly through a corner gives a product of 0 and no edge there.
int32_t QuadrantExitEdge(const Vector3& start, float dx, float dy, const Vector3& sw,
                         const Vector3& se, const Vector3& ne, const Vector3& nw, float& t)
{
    auto side = [&](const Vector3& p) { return dx * (p.y - start.y) - dy * (p.x - start.x); };
    int32_t edge = -1;
    if (dy > 0.0001f && side(nw) * side(ne) < 0.0f)
    {
        t = (ne.y - start.y) / dy;
        edge = 2;
    }
    else if (dy < 0.0f && side(se) * side(sw) < 0.0f)
    {
        t = (sw.y - start.y) / dy;
        edge = 0;
    }
    if (dx > 0.0001f && side(ne) * side(se) < 0.0f)
    {
        t = (ne.x - start.x) / dx;
        edge = 1;
    }
    else if (dx < 0.0f && side(nw) * side(sw) < 0.0f)
    {
        t = (sw.x - start.x) / dx;
        edge = 3;
    }
    return edge;
}

bool RayHitsTriangle(const Vector3& start, const Vector3& u, const Vector3& a, const Vector3& b,
                     const Vector3& c, float& tNearest)
{
    // For corners listed counter-clockwise from above, this normal points up. The three edge tests
    // below use the same normal, so they work for either winding and a point on an edge counts as
    // inside.
    Vector3 n = (c - b).Cross(a - b);
    n.Normalize();
    const float t = (n.Dot(b) - n.Dot(start)) / n.Dot(u);
    // Written so that a ray parallel to the plane (t not a number) fails too.
    if (!(t >= 0.0f) || !(t < tNearest))
        return false;
    const Vector3 p = start + t * u;
    if ((b - a).Cross(p - a).Dot(n) < 0.0f || (c - b).Cross(p - b).Dot(n) < 0.0f ||
        (a - c).Cross(p - c).Dot(n) < 0.0f)
        return false;
    tNearest = t;
    return true;
}

bool FineHitTest(const GroundSamples& ground, const Vector3& start, const Vector3& end, int32_t q,
                 int32_t row, int32_t column, Vector3& hit)
{
    const uint8_t* heights = ground.GetHeightSamples(q);
    if (heights == nullptr)
        return false;
    const Vector3 o = QuadrantOrigin(q, ground.GetQuadrantsPerRow());
    Vector3 u = end - start;
    // Starting from the segment's own length makes RayHitsTriangle refuse hits beyond the end;
    // each accepted hit then lowers the limit for the remaining triangles.
    float nearest = FastSqrt(u.Dot(u));
    if (nearest <= 0.0f)
        return false;
    u *= 1.0f / nearest;

    // The two triangles of each square around the sample, as offsets from
    // it: south-west, south-east, north-west, north-east.
    static constexpr int32_t kTriangles[8][3][2] = {
        {{-1, -1}, {0, -1}, {0, 0}},  {{-1, -1}, {0, 0}, {-1, 0}},
        {{0, -1}, {1, -1}, {1, 0}},   {{0, -1}, {1, 0}, {0, 0}},
        {{-1, 0}, {0, 0}, {0, 1}},    {{-1, 0}, {0, 1}, {-1, 1}},
        {{0, 0}, {1, 0}, {1, 1}},     {{0, 0}, {1, 1}, {0, 1}},
    };
    bool found = false;
    for (const auto& triangle : kTriangles)
    {
        Vector3 corners[3];
        bool inside = true;
        for (int i = 0; i < 3; ++i)
        {
            const int32_t c = column + triangle[i][0];
            const int32_t r = row + triangle[i][1];
            // A triangle with a corner off the quadrant is skipped whole, so at sample (0, 0) only
            // the two north-east triangles are tested.
            inside = inside && c >= 0 && c <= kLastSample && r >= 0 && r <= kLastSample;
            if (inside)
                corners[i] = SampleVertex(heights, o, c, r);
        }
        if (inside && RayHitsTriangle(start, u, corners[0], corners[1], corners[2], nearest))
            found = true;
    }
    if (found)
        hit = start + nearest * u;
    return found;
}

bool SegmentHitsQuadrant(const GroundSamples& ground, const Vector3& start, const Vector3& end,
                         int32_t q, Vector3& hit)
{
    const uint8_t* heights = ground.GetHeightSamples(q);
    if (heights == nullptr)
        return false;
    const Vector3 o = QuadrantOrigin(q, ground.GetQuadrantsPerRow());
    // One step per sample along the longer axis: from (0, 0) to (160, 48) that is max(10, 3) = 10
    // steps of 16 units in x. Ends that round to the same sample give no steps and no hit.
    const int32_t n = std::max(std::abs(UnclampedSample(end.x, o.x) - UnclampedSample(start.x, o.x)),
                               std::abs(UnclampedSample(end.y, o.y) - UnclampedSample(start.y, o.y)));
    if (n == 0)
        return false;
    const Vector3 step = (1.0f / static_cast<float>(n)) * (end - start);
    Vector3 p = start;
    for (int32_t i = 0; i < n; ++i)
    {
        // The sample is taken before p moves on, so the march tests the start but not the end. A
        // point level with the sample still counts as above it.
        const int32_t c = NearestSample(p.x, o.x);
        const int32_t r = NearestSample(p.y, o.y);
        const float h = SampleHeight(heights, c, r);
        p.x += step.x;
        p.y += step.y;
        if (p.z >= h)
        {
            p.z += step.z;
            continue;
        }
        // Below the ground at this sample: the exact test, or the sample.
        if (!FineHitTest(ground, start, end, q, r, c, hit))
            hit = SampleVertex(heights, o, c, r);
        return true;
    }
    return false;
}

bool IntersectGroundSegment(const GroundSamples& ground, float waterLevel, const Vector3& start,
                            const Vector3& end, Vector3& hit)
{
    Vector3 d = end - start;
    bool cutAtWater = false;
    Vector3 waterPoint{};
    if (end.z < waterLevel && start.z > waterLevel)
    {
        // Shortens d to end on the water plane: from z 100 to z 0 with water at 40 the factor is
        // -60 / -100 = 0.6.
        d *= (waterLevel - start.z) / d.z;
        waterPoint = start + d;
        cutAtWater = true;
    }
    const float length = FastSqrt(d.Dot(d));
    if (length < 0.001f)
        return false;
    const Vector3 u = (1.0f / length) * d;

    const int32_t perRow = ground.GetQuadrantsPerRow();
    if (perRow <= 0)
        return false;
    const int32_t qx = StartQuadrant(start.x, perRow);
    const int32_t qy = StartQuadrant(start.y, perRow);
    if (qx < 0 || qy < 0)
        return false;

    int32_t q = qy * perRow + qx;
    float from = 0.0f;
    for (int32_t visited = 0; visited < kMaxQuadrants && q >= 0; ++visited)
    {
        // All distances are measured from the original start, so the end of one stretch is the
        // beginning of the next. An exit edge beyond the segment's end makes this the last
        // quadrant.
        float to = length;
        const int32_t edge = ExitQuadrant(ground, q, start, u, length, to);
        const bool endsHere = edge < 0 || !(to < length);
        if (endsHere)
            to = length;
        if (SegmentHitsQuadrant(ground, start + from * u, start + to * u, q, hit))
            return true;
        if (endsHere)
            break;
        q = NextQuadrant(q, edge, perRow);
        from = to;
    }
    // The water point answers only after the ground search found nothing, so land rising above the
    // water in front of it wins.
    if (cutAtWater)
    {
        hit = waterPoint;
        return true;
    }
    return false;
}
