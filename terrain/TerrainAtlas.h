// The quadrant cache between the terrain and its quadrant file: finds the
// file (unpacking its packed twin when the file itself is missing), opens
// it, checks the map is square and of an allowed size, keeps the mission's
// ground-type map and a cache of nine slots: the quadrant under the view's
// focus and its eight neighbours, each a pointer into the mapped file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Vector3.h"
#include "terrain/QuadrantFile.h"

class TerrainAtlas
{
public:
    static constexpr int32_t kSlots = 9;
    static constexpr int16_t kFreeCoordinate = 9999;
    static constexpr int32_t kMaxQuadrants = 64;

    TerrainAtlas();
    ~TerrainAtlas();
    TerrainAtlas(const TerrainAtlas&) = delete;
    TerrainAtlas& operator=(const TerrainAtlas&) = delete;

    // The file itself when it exists, else its ".tgz" twin unpacked into
    // the program's private temporary folder (remembered for deletion).
    bool LocateQuadrantFile(const char* name, std::string& result);
    // Removes the unpacked twin, if any; nothing else is ever deleted.
    void DeleteUnpackedFile();
    // 0 on success, 1 on failure. Takes the ground-type map (one byte per
    // 32-unit square, rows from the north edge; material number + 1) with
    // its size in bytes; a map whose size is not g x g (g = 32 n) is
    // dropped with one log line and the ground types go unused.
    int Open(const char* name, std::unique_ptr<uint8_t[]> groundTypes, size_t groundTypeBytes);

    int32_t QuadrantIndex(float v) const;
    bool IsCached(int32_t qx, int32_t qy) const { return mSlotOfQuadrant[qx][qy] >= 0; }
    void EvictDistant(int32_t qx, int32_t qy);
    void LoadQuadrant(int32_t qx, int32_t qy, const uint8_t* slotRecords[kSlots]);
    // Moves the cache to the focus; true when any quadrant was loaded.
    bool UpdateCache(const Vector3& focus, const uint8_t* slotRecords[kSlots], uint8_t newlyLoaded[kSlots]);

    void GetSlotQuadrant(int32_t slot, int32_t& qx, int32_t& qy) const;
    int32_t GetCacheSlot(int32_t qx, int32_t qy) const;
    void GetFocusQuadrant(int32_t& qx, int32_t& qy) const;
    // The focus bounds, also the camera's map limits.
    void GetFocusBounds(float& minX, float& minY, float& maxX, float& maxY) const;

    // Ground height with x and y kept on the map.
    float GetHeight(const Vector3& point) const;
    float GetHeight(float x, float y) const { return GetHeight(Vector3(x, y, 0.0f)); }
    // Material number of the 32-unit square under the point; 255 for none.
    uint8_t GetGroundType(const Vector3& point) const;

    bool IsInitialized() const { return mInitialized; }
    int32_t GetWorldSize() const { return mWorldSize; }
    int32_t GetQuadrantsPerSide() const { return mQuadrantsPerSide; }
    int32_t GetCells() const { return mCells; }
    QuadrantFile* GetQuadrantFile() const { return mQuadrantFile.get(); }
    const uint8_t* GetGroundTypes() const { return mGroundTypes.get(); }
    int32_t GetGroundTypeSide() const { return mGroundTypeSide; }
    const std::string& GetUnpackedFile() const { return mUnpackedFile; }

private:
    void CloseFile();
    void ResetCache();

    int16_t mSlotOfQuadrant[kMaxQuadrants][kMaxQuadrants];
    int16_t mSlotQuadrantX[kSlots];
    int16_t mSlotQuadrantY[kSlots];
    bool mInitialized = false;
    int16_t mFreeCount = 0;
    int16_t mFreeSlots[kSlots];
    int32_t mWorldSize = 0;
    int32_t mQuadrantsPerSide = 0;
    int32_t mCells = 0;
    float mFocusX = 0.0f;
    float mFocusY = 0.0f;
    std::unique_ptr<QuadrantFile> mQuadrantFile;
    std::unique_ptr<uint8_t[]> mGroundTypes;
    int32_t mGroundTypeSide = 0;
    float mFocusMinX = 1024.0f;
    float mFocusMinY = 1024.0f;
    float mFocusMaxX = 0.0f;
    float mFocusMaxY = 0.0f;
    std::string mUnpackedFile;
};
