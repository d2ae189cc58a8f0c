// Polygons and containment records over hostile input. The first byte
// picks the form: 0 a polygon's binary form (from bytes and from a
// stream), 1 its text form, 2 a containment record that is then made legal
// and searched with a few FindPath calls between points taken from the last
// bytes. Every read succeeds or fails cleanly; the set-up ends and the
// searches return paths that start at the start point.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "core/FastSqrt.h"
#include "terrain/ByteReader.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/PathFinder.h"
#include "terrain/Polygon.h"

namespace {

// Records larger than this are read but not set up: the merge loop is
// quadratic in areas and the graph build cubic in corners.
constexpr int32_t kMaxAreas = 24;
constexpr int32_t kMaxCorners = 200;

void FuzzRecord(const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    ContainmentInfo record;
    if (!ReadContainmentInfo(in, record))
        return;
    int32_t corners = 0;
    for (const Polygon& area : record.mAreas)
        corners += area.mPoints.mCount;
    if (record.mAreas.mCount > kMaxAreas || corners > kMaxCorners)
        return;
    record.ClearAllGraphs();
    ContainmentInfo air = record;
    PathFinder finder;
    finder.SetRecords(&air, &record);
    finder.PreparePathfinding(nullptr);
    // Points from the bytes after the record, and a few fixed ones.
    float values[8] = {10, 10, 500, 500, -50, 20, 1e6f, 3};
    const size_t left = in.Remaining();
    std::memcpy(values, data + size - left, left < sizeof values ? left : sizeof values);
    for (int k = 0; k < 4; ++k) {
        const Vector2 a(values[(2 * k) % 8], values[(2 * k + 1) % 8]);
        const Vector2 b(values[(2 * k + 2) % 8], values[(2 * k + 3) % 8]);
        Polygon path;
        finder.FindPath(a, b, path, (k & 1) != 0, k);
        if (path.mPoints.mCount < 1 || !(path.mPoints.mData[0] == a || a.x != a.x || a.y != a.y))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InitSqrtTables();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;
    if (mode == 0) {
        ByteReader in(data, size);
        Polygon polygon;
        ReadPolygonBinary(in, polygon);
        std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
        Polygon again;
        ReadPolygonBinary(stream, again);
        polygon.Contains(Vector2(1, 1));
        again.Contains(Vector2(1, 1));
    } else if (mode == 1) {
        std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
        Polygon polygon;
        ReadPolygonText(stream, polygon);
        polygon.RemoveDuplicatePoints();
        polygon.MakeCounterClockwise();
        polygon.UpdateDerived();
        polygon.Contains(Vector2(0, 0));
    } else {
        FuzzRecord(data, size);
    }
    return 0;
}
