/*
 * Maps a terrain quadrant file and answers height, normal, vertex and water tile queries from it.
 * Open checks the length against the header, then the header's values, then the length against the
 * record count, and parses the tail last, because each step relies on the one before. Height
 * samples stay in the view and are read through mRecords, while the tail is parsed into members
 * that Close can clear. Height and normal queries pick a quadrant, then a cell in it, both clamped
 * to the map, and work on one triangle there. They need an open file, since they index mRecords
 * without testing it.
 */
#include "terrain/QuadrantFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/FastSqrt.h"
#include "core/LogStream.h"
#include "platform/win32/FileMapping.h"
#include "platform/win32/SingleInstance.h"
#include "terrain/ByteReader.h"

namespace {

float ReadFloatAt(const uint8_t* bytes)
{
    ByteReader in(bytes, sizeof(float));
    return in.ReadFloat();
}

int32_t Clamp(int32_t v, int32_t low, int32_t high)
{
    return std::max(low, std::min(v, high));
}

// trunc(v * scale) kept on low..high; the scales are powers of two, so the
// product equals the quotient. NaN and huge values land on an end.
int32_t TruncClamped(float v, float scale, int32_t low, int32_t high)
{
    const float q = v * scale;
    // The negated comparison sends NaN, which compares false with everything, to the low end. Both
    // ends are tested before the cast because converting a float outside the int32_t range is
    // undefined. With low 0 and high 7, -0.5 gives 0, 3.9 gives 3 and 7.9 gives 7.
    if (!(q > static_cast<float>(low)))
        return low;
    if (!(q < static_cast<float>(high)))
        return high;
    return static_cast<int32_t>(q);
}

// Reciprocals of kQuadrantSize and kCellSize. They have to change together with those, or the
// index found and the offset computed from it would disagree.
constexpr float kPerQuadrant = 1.0f / 1024.0f;
constexpr float kPerCell = 1.0f / 16.0f;

} // namespace

const uint8_t* MappedFile::Map(const char* name)
{
    Unmap();
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    // Zero sizes map the file at its current length. An empty file cannot be mapped, so it ends in
    // the null return below.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(file);
    if (mapping == nullptr)
        return nullptr;
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);
    if (view == nullptr)
        return nullptr;
    mBase = static_cast<const uint8_t*>(view);
    mSize = GetViewSize(view);
    return mBase;
}

// Does nothing harmful when no view exists. Pointers taken from the view dangle afterwards, so
// QuadrantFile has to drop mRecords along with it.
void MappedFile::Unmap()
{
    if (mBase != nullptr)
        UnmapViewOfFile(mBase);
    mBase = nullptr;
    mSize = 0;
}

float PlaneHeightAt(const Vector3& p0, const Vector3& p1, const Vector3& p2, float x, float y)
{
    const Vector3 a = p1 - p0;
    const Vector3 b = p2 - p0;
    // n is the cross product of two edges, and the height solves n . (p - p0) = 0 for z. The
    // division needs n.z away from zero, and NaN also takes the 0 return. GetHeight's triangles
    // have 32-unit legs, so their n.z is 32 x 32 = 1024.
    const Vector3 n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    if (!(n.z * n.z > 0.001f))
        return 0.0f;
    return (n.x * p0.x + n.y * p0.y + n.z * p0.z - n.x * x - n.y * y) / n.z;
}

QuadrantFile::QuadrantFile() = default;

QuadrantFile::~QuadrantFile()
{
    Close(true);
}

bool QuadrantFile::Open(const char* name)
{
    if (mLoaded)
        Close(true);
    gLogStream << "opening memory mapped file: " << name << "\n";
    gLogStream.Flush();
    gLogStream << "creating mapping... \n";
    gLogStream.Flush();
    const uint8_t* base = mView.Map(name);
    if (base == nullptr) {
        gLogStream << "*** error opening file: " << name << "\n";
        gLogStream.Flush();
        return false;
    }
    // Five 4-byte fields and 104 reserved bytes make the 124 that the reads below consume.
    if (mView.Size() < static_cast<size_t>(kHeaderBytes)) {
        gLogStream << "*** quadrant file is too short for its header: " << name << "\n";
        gLogStream.Flush();
        mView.Unmap();
        return false;
    }
    ByteReader header(base, kHeaderBytes);
    mHeader.perRow = header.ReadInt32();
    mHeader.rows = header.ReadInt32();
    mHeader.quadrantSize = header.ReadInt32();
    mHeader.recordSize = header.ReadInt32();
    mHeader.version = header.ReadFloat();
    header.ReadBytes(mHeader.reserved, sizeof mHeader.reserved);
    if (!CheckHeader()) {
        mView.Unmap();
        return false;
    }
    // CheckHeader has limited both factors to 64, so there are at most 4096 records and tailStart
    // stays below 249 million, which fits even a 32-bit size_t.
    const size_t records = static_cast<size_t>(mHeader.rows) * static_cast<size_t>(mHeader.perRow);
    const size_t tailStart = kHeaderBytes + records * kRecordBytes;
    if (mView.Size() < tailStart) {
        gLogStream << "*** quadrant file is shorter than its " << records << " quadrants: " << name << "\n";
        gLogStream.Flush();
        mView.Unmap();
        return false;
    }
    mColumnCells = mHeader.perRow * kQuadrantSamples;
    mRowCells = mHeader.rows * kQuadrantSamples;
    mRecords = base + kHeaderBytes;
    if (!ReadTail(base + tailStart, mView.Size() - tailStart)) {
        gLogStream << "*** quadrant file tail is damaged: " << name << "\n";
        gLogStream.Flush();
        // The tail may have failed halfway, so whatever it filled is undone here. Close would skip
        // this work, as mLoaded is not set yet.
        FreeWaterTiles();
        mAirContainment.Clear();
        mLandContainment.Clear();
        mWaterLevel = -1.0f;
        mRecords = nullptr;
        mView.Unmap();
        return false;
    }
    gLogStream << "...file initialized\n";
    gLogStream.Flush();
    mMapped = true;
    mLoaded = true;
    mClosed = false;
    return true;
}

// Every count is bounded by the bytes left; tile kinds above 2 are refused.
bool QuadrantFile::ReadTail(const uint8_t* tail, size_t bytes)
{
    // The tail's order is fixed: a float, the air containment, the water level, the land
    // containment, then one tile list per quadrant in record order.
    ByteReader in(tail, bytes);
    mTailFirst = in.ReadFloat();
    if (in.Failed() || !ReadContainmentInfo(in, mAirContainment))
        return false;
    mWaterLevel = in.ReadFloat();
    if (in.Failed() || !ReadContainmentInfo(in, mLandContainment))
        return false;
    const int32_t lists = mHeader.rows * mHeader.perRow;
    mWaterTiles = new DynamicArray<WaterTile>[static_cast<size_t>(lists)];
    for (int32_t i = 0; i < lists; ++i) {
        const int32_t count = in.ReadInt32();
        if (in.Failed())
            return false;
        if (count <= 0)
            continue;
        // The count is checked against the remaining bytes before Resize, so a damaged count
        // cannot request a huge array. A tile takes 9 bytes, two floats and a kind, so 90 bytes
        // left allow 10 tiles.
        if (!in.CanHold(count, kWaterTileBytes) || !mWaterTiles[i].Resize(count))
            return false;
        for (WaterTile& tile : mWaterTiles[i]) {
            tile.x = in.ReadFloat();
            tile.y = in.ReadFloat();
            tile.kind = in.ReadUint8();
            if (tile.kind > 2)
                return false;
        }
    }
    // Catches a failed read inside the last tile list, where the single reads are not checked.
    return !in.Failed();
}

void QuadrantFile::FreeWaterTiles()
{
    delete[] mWaterTiles;
    mWaterTiles = nullptr;
}

void QuadrantFile::Close(bool clearContainment)
{
    // A second Close finds mLoaded false and releases nothing again. Without clearContainment the
    // containment records outlive the view.
    if (mLoaded) {
        mView.Unmap();
        mRecords = nullptr;
        FreeWaterTiles();
        if (clearContainment) {
            mAirContainment.ClearAllGraphs();
            mLandContainment.ClearAllGraphs();
            mAirContainment.Clear();
            mLandContainment.Clear();
        }
        mLoaded = false;
        mMapped = false;
    }
    mClosed = true;
}

bool QuadrantFile::CheckHeader()
{
    bool failed = false;
    if (mHeader.quadrantSize != kQuadrantSamples) {
        gLogStream << "quadrant size has changed since this file was created\n";
        failed = true;
    }
    if (mHeader.recordSize != kRecordBytes) {
        gLogStream << "quadrant format has changed since this file was created\n";
        failed = true;
    }
    // An exact float comparison: the file must hold the same bits as 1.2f, and NaN is refused too.
    if (mHeader.version != kVersion) {
        gLogStream << "this file was created from version number " << mHeader.version << "\n";
        failed = true;
    }
    if (mHeader.perRow < kMinQuadrants || mHeader.perRow > kMaxQuadrants) {
        gLogStream << " this file has " << mHeader.perRow << " quadrants per row \n";
        failed = true;
    }
    if (mHeader.rows < kMinQuadrants || mHeader.rows > kMaxQuadrants) {
        gLogStream << " this file has " << mHeader.rows << " rows\n";
        failed = true;
    }
    if (failed)
        gLogStream.Flush();
    return !failed;
}

const uint8_t* QuadrantFile::GetRecord(int32_t qx, int32_t qy) const
{
    if (!mLoaded || mClosed)
        return nullptr;
    // Clamping gives callers off the map the nearest edge record. On an 8 x 8 map (-1, 70) becomes
    // (0, 7), which is record 7 x 8 + 0 = 56.
    qx = Clamp(qx, 0, mHeader.perRow - 1);
    qy = Clamp(qy, 0, mHeader.rows - 1);
    return mRecords + static_cast<size_t>(qy * mHeader.perRow + qx) * kRecordBytes;
}

void QuadrantFile::QuadrantOf(const Vector3& point, int32_t& qx, int32_t& qy) const
{
    // Truncation toward zero, then kept on the map.
    qx = TruncClamped(point.x, kPerQuadrant, 0, mHeader.perRow - 1);
    qy = TruncClamped(point.y, kPerQuadrant, 0, mHeader.rows - 1);
}

float QuadrantFile::GetHeight(const Vector3& point) const
{
    int32_t qx;
    int32_t qy;
    QuadrantOf(point, qx, qy);
    const float localX = point.x - kQuadrantSize * static_cast<float>(qx);
    const float localY = point.y - kQuadrantSize * static_cast<float>(qy);
    // The limit of 62 and the rounding down to even leave room for the sample two further on, at
    // most 64. For x = 1110 the quadrant is 1, the local offset 86, the cell 5 and so c = 4, which
    // leaves fx = 1110 - 1088 = 22.
    int32_t c = TruncClamped(localX, kPerCell, 0, 62);
    int32_t r = TruncClamped(localY, kPerCell, 0, 62);
    c -= c % 2;
    r -= r % 2;
    const float fx = point.x - kCellSize * static_cast<float>(64 * qx + c);
    const float fy = point.y - kCellSize * static_cast<float>(64 * qy + r);
    auto h = [&](int32_t dc, int32_t dr) { return 2.0f * static_cast<float>(Sample(qx, qy, c + dc, r + dr)); };
    const Vector3 southWest(0.0f, 0.0f, h(0, 0));
    const Vector3 northEast(32.0f, 32.0f, h(2, 2));
    // The diagonal runs south-west to north-east; points on it take the
    // north-west triangle.
    if (fx > fy)
        return PlaneHeightAt(southWest, Vector3(32.0f, 0.0f, h(2, 0)), northEast, fx, fy);
    return PlaneHeightAt(northEast, Vector3(0.0f, 32.0f, h(0, 2)), southWest, fx, fy);
}

void QuadrantFile::GetNormal(const Vector3& point, Vector3& normal) const
{
    int32_t qx;
    int32_t qy;
    QuadrantOf(point, qx, qy);
    const float localX = point.x - kQuadrantSize * static_cast<float>(qx);
    const float localY = point.y - kQuadrantSize * static_cast<float>(qy);
    const int32_t c = TruncClamped(localX, kPerCell, 0, 63);
    const int32_t r = TruncClamped(localY, kPerCell, 0, 63);
    const float fx = point.x - kCellSize * static_cast<float>(64 * qx + c);
    const float fy = point.y - kCellSize * static_cast<float>(64 * qy + r);
    auto b = [&](int32_t dc, int32_t dr) { return static_cast<float>(Sample(qx, qy, c + dc, r + dr)); };
    Vector3 n;
    // The components are the negated slopes scaled by 256: a byte step is 2 units over a 16-unit
    // cell, hence 32 per step. A rise of 8 steps to the east gives x = -256 against z = 256, a 45
    // degree slope. Points on the diagonal take the south-east triangle here.
    if (fy > fx)
        n = Vector3(-32.0f * (b(1, 1) - b(0, 1)), 32.0f * (b(0, 0) - b(0, 1)), 256.0f);
    else
        n = Vector3(-32.0f * (b(1, 0) - b(0, 0)), -32.0f * (b(1, 1) - b(1, 0)), 256.0f);
    const float scale = FastInvSqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    normal = Vector3(n.x * scale, n.y * scale, n.z * scale);
}

void QuadrantFile::GetVertex(Vector3& out, int32_t c, int32_t r, int32_t quadrantIndex) const
{
    // A record starts with the world x and y of its south-west corner. Samples lie in rows of 65,
    // so c = 3, r = 2 reads byte 43700 + 130 + 3, and a stored height reaches at most 510 units.
    const uint8_t* record = mRecords + static_cast<size_t>(quadrantIndex) * kRecordBytes;
    out.x = ReadFloatAt(record) + kCellSize * static_cast<float>(c);
    out.y = ReadFloatAt(record + 4) + kCellSize * static_cast<float>(r);
    out.z = 2.0f * static_cast<float>(record[kHeightOffset + kSamplesPerSide * r + c]);
}

const DynamicArray<WaterTile>* QuadrantFile::GetWaterTiles(int32_t quadrantIndex) const
{
    // The header keeps its sizes after Close, so the null test is what rejects a closed file.
    if (mWaterTiles == nullptr || quadrantIndex < 0 || quadrantIndex >= mHeader.rows * mHeader.perRow)
        return nullptr;
    return &mWaterTiles[quadrantIndex];
}
