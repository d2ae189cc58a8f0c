#include "terrain/ContainmentInfo.h"

#include <algorithm>

#include "terrain/ByteReader.h"

namespace {

// Smallest stored polygon: point count, inner-list word, node count.
constexpr size_t kSmallestPolygonBytes = 12;

bool ReadAreas(ByteReader& in, ContainmentInfo& info)
{
    const int32_t areas = std::max(in.ReadInt32(), 0);
    if (in.Failed() || !in.CanHold(areas, kSmallestPolygonBytes) || !info.mAreas.Resize(areas))
        return false;
    for (Polygon& area : info.mAreas)
        if (!ReadPolygonBinary(in, area))
            return false;
    const int32_t outer = in.ReadInt32();
    if (in.Failed())
        return false;
    if (outer <= 0)
        return true;
    if (!in.CanHold(outer, 4) || !info.mOuterAreas.Resize(outer))
        return false;
    for (int32_t& index : info.mOuterAreas) {
        index = in.ReadInt32();
        if (index < 0 || index >= info.mAreas.mCount)
            return false;
    }
    return !in.Failed();
}

} // namespace

void ContainmentInfo::Clear()
{
    mAreas.Resize(0);
    mOuterAreas.Resize(0);
}

void ContainmentInfo::ClearAllGraphs()
{
    for (Polygon& area : mAreas)
        area.DeleteGraph();
}

bool ReadContainmentInfo(ByteReader& in, ContainmentInfo& info)
{
    info.Clear();
    if (ReadAreas(in, info))
        return true;
    info.Clear();
    return false;
}

void WriteContainmentInfo(std::ostream& out, const ContainmentInfo& info)
{
    WriteInt32Le(out, info.mAreas.mCount);
    for (const Polygon& area : info.mAreas)
        WritePolygonBinary(out, area);
    WriteInt32Le(out, info.mOuterAreas.mCount);
    for (int32_t index : info.mOuterAreas)
        WriteInt32Le(out, index);
}
