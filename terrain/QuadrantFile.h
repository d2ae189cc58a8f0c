// The terrain quadrant file: a square of 1024-unit quadrants, each a fixed
// record holding 65 x 65 height samples 16 units apart, followed by a tail
// with the air- and land-based containment records, the water level and
// each quadrant's water tiles. The whole file is mapped read-only; records
// are addressed in place for as long as the file is open.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/DynamicArray.h"
#include "core/Vector3.h"
#include "terrain/ContainmentInfo.h"

// A read-only view of a whole file. The file and mapping handles are closed
// as soon as the view exists (the view keeps the file open).
class MappedFile
{
public:
    // The view's address, null on any failure (no handle left open).
    const uint8_t* Map(const char* name);
    void Unmap();
    const uint8_t* Base() const { return mBase; }
    size_t Size() const { return mSize; }

private:
    const uint8_t* mBase = nullptr;
    size_t mSize = 0;
};

// One water tile: the world position of its south-west corner and which of
// the three water surfaces (0, 1 or 2) is drawn there.
struct WaterTile
{
    float x = 0.0f;
    float y = 0.0f;
    uint8_t kind = 0;
};

struct QuadrantFileHeader
{
    int32_t perRow = 0;
    int32_t rows = 0;
    int32_t quadrantSize = 0;
    int32_t recordSize = 0;
    float version = 0.0f;
    uint8_t reserved[104] = {};
};

// z at (x, y) of the plane through three points; 0 for a near-vertical one.
float PlaneHeightAt(const Vector3& p0, const Vector3& p1, const Vector3& p2, float x, float y);

class QuadrantFile
{
public:
    static constexpr int32_t kHeaderBytes = 124;
    static constexpr int32_t kRecordBytes = 60604;
    static constexpr int32_t kHeightOffset = 43700;
    static constexpr int32_t kSamplesPerSide = 65;
    static constexpr int32_t kQuadrantSamples = 64;
    static constexpr int32_t kMinQuadrants = 3;
    static constexpr int32_t kMaxQuadrants = 64;
    static constexpr float kVersion = 1.2f;
    static constexpr float kQuadrantSize = 1024.0f;
    static constexpr float kCellSize = 16.0f;
    static constexpr size_t kWaterTileBytes = 9;

    QuadrantFile();
    ~QuadrantFile();
    QuadrantFile(const QuadrantFile&) = delete;
    QuadrantFile& operator=(const QuadrantFile&) = delete;

    // Maps the file, checks its header and its length, reads the tail. A
    // failure logs, leaves nothing mapped and returns false.
    bool Open(const char* name);
    void Close(bool clearContainment);
    // Logs every header value out of range (one entry) and returns false
    // when any was.
    bool CheckHeader();

    // The record of quadrant (qx, qy), indices clamped to the map; null
    // when no file is open.
    const uint8_t* GetRecord(int32_t qx, int32_t qy) const;
    // Ground height from the 32-unit triangles over the even samples.
    float GetHeight(const Vector3& point) const;
    // Unit ground normal from the 16-unit triangles over all samples.
    void GetNormal(const Vector3& point, Vector3& normal) const;
    // Position of sample (c, r) of record quadrantIndex; the caller keeps
    // c, r within 0..64 and the index within the records.
    void GetVertex(Vector3& out, int32_t c, int32_t r, int32_t quadrantIndex) const;
    // Water tiles of record quadrantIndex (qx + qy x perRow), null outside.
    const DynamicArray<WaterTile>* GetWaterTiles(int32_t quadrantIndex) const;

    int32_t GetQuadrantsPerRow() const { return mHeader.perRow; }
    int32_t GetRows() const { return mHeader.rows; }
    int32_t GetRowCells() const { return mRowCells; }
    int32_t GetColumnCells() const { return mColumnCells; }
    float GetWaterLevel() const { return mWaterLevel; }
    bool IsLoaded() const { return mLoaded; }
    ContainmentInfo& GetAirContainment() { return mAirContainment; }
    ContainmentInfo& GetLandContainment() { return mLandContainment; }

private:
    uint8_t Sample(int32_t qx, int32_t qy, int32_t c, int32_t r) const
    {
        return mRecords[static_cast<size_t>(qy * mHeader.perRow + qx) * kRecordBytes + kHeightOffset +
                        static_cast<size_t>(kSamplesPerSide * r + c)];
    }
    void QuadrantOf(const Vector3& point, int32_t& qx, int32_t& qy) const;
    bool ReadTail(const uint8_t* tail, size_t bytes);
    void FreeWaterTiles();

    QuadrantFileHeader mHeader;
    const uint8_t* mRecords = nullptr;
    float mTailFirst = 0.0f;
    float mWaterLevel = -1.0f;
    ContainmentInfo mAirContainment;
    ContainmentInfo mLandContainment;
    DynamicArray<WaterTile>* mWaterTiles = nullptr;
    bool mLoaded = false;
    bool mMapped = false;
    MappedFile mView;
    int32_t mRowCells = 0;
    int32_t mColumnCells = 0;
    bool mClosed = true;
};
