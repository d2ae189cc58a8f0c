/*
 * Opens a mission's map and keeps the 3 by 3 block of quadrants around a moving focus in nine
 * cache slots, next to height and ground-type lookups. Open has to succeed before UpdateCache does
 * anything; it finds the plain file or unpacks a packed twin, checks the map's shape and derives
 * the sizes the lookups use. UpdateCache then clamps the focus, evicts what lies outside the new
 * block and loads what is missing. The records it hands out belong to the quadrant file, so they
 * last only while that file stays open.
 */
#include "terrain/TerrainAtlas.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/HuffmanDecoder.h"
#include "core/LogStream.h"
#include "platform/dsound/SoundTempFiles.h"
#include "platform/win32/FileSystem.h"

namespace {

// The name with its extension (after the last '.' of the file name part)
// replaced.
std::string WithExtension(const std::string& name, const char* extension)
{
    const size_t slash = name.find_last_of("\\/");
    const size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a folder: "maps.old/alpha" has no extension and
    // becomes "maps.old/alpha.tgz".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? name.substr(0, dot) : name) + "." + extension;
}

} // namespace

TerrainAtlas::TerrainAtlas()
{
    ResetCache();
}

// Slots of an earlier file point into its unmapped view: a new file starts
// with an empty cache.
void TerrainAtlas::ResetCache()
{
    for (auto& column : mSlotOfQuadrant)
        std::fill(std::begin(column), std::end(column), int16_t(-1));
    // Three records must agree for each slot: its coordinates, the quadrant table and the free
    // stack. Here every slot is free and no quadrant points at one.
    for (int16_t slot = 0; slot < kSlots; ++slot) {
        mSlotQuadrantX[slot] = kFreeCoordinate;
        mSlotQuadrantY[slot] = kFreeCoordinate;
        mFreeSlots[slot] = slot;
    }
    mFreeCount = kSlots;
}

TerrainAtlas::~TerrainAtlas()
{
    // The quadrant file goes before the unpacked copy it may have mapped, because Windows refuses
    // to delete a file while a view of it is mapped.
    mGroundTypes.reset();
    mQuadrantFile.reset();
    DeleteUnpackedFile();
}

// The plain file wins when it exists; otherwise the twin with extension "tgz" is unpacked and
// result names the unpacked copy. On failure result is left alone.
bool TerrainAtlas::LocateQuadrantFile(const char* name, std::string& result)
{
    if (FileExistsResolved(name)) {
        result = name;
        return true;
    }
    const std::string twin = WithExtension(name, "tgz");
    // The lines name the twin: the file it is unpacked into is the
    // program's own.
    if (DirectoryExistsResolved(twin.c_str())) {
        LogLine("Terrain: packed map " + twin + " is a folder, not a file");
        return false;
    }
    if (!FileExistsResolved(twin.c_str()))
        return false;
    std::error_code sizeError;
    // A size query that fails is not taken for an empty file; unpacking is then tried and decides.
    if (std::filesystem::file_size(ResolvePath(twin), sizeError) == 0 && !sizeError) {
        LogLine("Terrain: packed map " + twin + " is empty");
        return false;
    }
    // The twin is unpacked into the program's private folder, never a
    // shared one; a failed unpack leaves no file behind.
    char output[4096];
    if (!CreateSoundTempFile(output, sizeof output))
        return false;
    if (!HuffmanUnpackFile(ResolvePath(twin).c_str(), output) || !FileExistsResolved(output)) {
        LogLine("Terrain: packed map " + twin + " does not unpack");
        DeleteSoundTempFile(output);
        return false;
    }
    // Remembered only after a good unpack, so that DeleteUnpackedFile later removes this copy and
    // never the map or its twin.
    mUnpackedFile = output;
    result = ToWindowsPath(output);
    return true;
}

void TerrainAtlas::DeleteUnpackedFile()
{
    if (mUnpackedFile.empty())
        return;
    DeleteSoundTempFile(mUnpackedFile.c_str());
    mUnpackedFile.clear();
}

void TerrainAtlas::CloseFile()
{
    mQuadrantFile.reset();
    DeleteUnpackedFile();
}

// Returns 0 on success and 1 on failure, and takes over the ground types either way. An earlier
// file is closed first, before LocateQuadrantFile can overwrite the name of its unpacked copy.
int TerrainAtlas::Open(const char* name, std::unique_ptr<uint8_t[]> groundTypes, size_t groundTypeBytes)
{
    if (mQuadrantFile)
        CloseFile();
    std::string located;
    if (name == nullptr || !LocateQuadrantFile(name, located))
        return 1;
    mQuadrantFile = std::make_unique<QuadrantFile>();
    if (!mQuadrantFile->Open(located.c_str())) {
        // The quadrant file's lines name the private copy of a twin.
        if (!mUnpackedFile.empty())
            LogLine("Terrain: the map unpacked from " + WithExtension(name, "tgz") + " does not open");
        CloseFile();
        return 1;
    }
    mCells = mQuadrantFile->GetRows() * QuadrantFile::kQuadrantSamples;
    const int32_t n = mCells / QuadrantFile::kQuadrantSamples;
    // The first that applies fails the open; the quadrant file stays open.
    bool refused = true;
    if (mCells != mQuadrantFile->GetQuadrantsPerRow() * QuadrantFile::kQuadrantSamples)
        gLogStream << "ERROR: map is not square.\n";
    else if (mCells % QuadrantFile::kQuadrantSamples != 0)
        gLogStream << "ERROR: map is not a multiple of quadrant size: " << mCells << ":" << 64 << "\n";
    else if (n > kMaxQuadrants)
        gLogStream << "ERROR: map is too big:" << mCells << "\n";
    else if (n < QuadrantFile::kMinQuadrants)
        gLogStream << "ERROR: map is too small:" << mCells << "\n";
    else
        refused = false;
    if (refused) {
        gLogStream.Flush();
        return 1;
    }
    ResetCache();
    mQuadrantsPerSide = n;
    mWorldSize = 1024 * n;
    // Keeps the focus one quadrant away from each edge so that its neighbours exist: 4 quadrants
    // per side give a world of 4096 and a focus range of 1024 to 3072.
    mFocusMinX = mFocusMinY = 1024.0f;
    mFocusMaxX = mFocusMaxY = static_cast<float>(mWorldSize - 1024);
    // Cells are 16 units wide and ground-type squares 32, so 256 cells make 128 squares per side
    // and a map of 16384 bytes.
    mGroundTypeSide = mCells * 16 / 32;
    const size_t wanted = static_cast<size_t>(mGroundTypeSide) * static_cast<size_t>(mGroundTypeSide);
    // A map of the wrong size is dropped without failing the open; GetGroundType then answers 0.
    if (groundTypes && groundTypeBytes != wanted) {
        gLogStream << "ground-type map has " << groundTypeBytes << " bytes, the map needs " << wanted
                   << ": ground types unused\n";
        gLogStream.Flush();
        groundTypes.reset();
    }
    mGroundTypes = std::move(groundTypes);
    gLogStream << "atlas is initialized\n";
    gLogStream.Flush();
    mInitialized = true;
    return 0;
}

int32_t TerrainAtlas::QuadrantIndex(float v) const
{
    if (mQuadrantsPerSide <= 0)
        return 0;
    // The bounds keep the cast to an integer in range for huge values, and fmax turns a NaN into
    // 0. 2500 gives 2.44 and so quadrant 2.
    const float q = std::fmin(std::fmax(v, 0.0f) / 1024.0f, 1e6f);
    return static_cast<int32_t>(q) % mQuadrantsPerSide;
}

// Frees each slot more than one quadrant from the centre on either axis. What stays lies in the
// new block, so the free slots are just enough for the missing quadrants.
void TerrainAtlas::EvictDistant(int32_t qx, int32_t qy)
{
    for (int16_t slot = 0; slot < kSlots && mFreeCount < kSlots; ++slot) {
        const int16_t x = mSlotQuadrantX[slot];
        const int16_t y = mSlotQuadrantY[slot];
        if (x == kFreeCoordinate)
            continue;
        if (std::abs(x - qx) <= 1 && std::abs(y - qy) <= 1)
            continue;
        mSlotOfQuadrant[x][y] = -1;
        mSlotQuadrantX[slot] = kFreeCoordinate;
        mSlotQuadrantY[slot] = kFreeCoordinate;
        mFreeSlots[mFreeCount++] = slot;
    }
}

void TerrainAtlas::LoadQuadrant(int32_t qx, int32_t qy, const uint8_t* slotRecords[kSlots])
{
    if (mFreeCount <= 0) {
        gLogStream << "uh-oh, logic error -- no room in quadrant cache\n";
        gLogStream.Flush();
        return;
    }
    const int16_t slot = mFreeSlots[--mFreeCount];
    mSlotQuadrantX[slot] = static_cast<int16_t>(qx);
    mSlotQuadrantY[slot] = static_cast<int16_t>(qy);
    mSlotOfQuadrant[qx][qy] = slot;
    // Only the slot being filled is written, so the caller has to pass the same array on each call
    // to keep the records of quadrants that stay cached.
    slotRecords[slot] = mQuadrantFile->GetRecord(qx, qy);
}

// True when at least one quadrant was loaded. Moving the centre from (2, 2) to (3, 2) evicts the
// column at x 1, loads the one at x 4 and flags those three slots 1 and the six kept ones 0.
// Before a successful Open it returns false and leaves both arrays untouched.
bool TerrainAtlas::UpdateCache(const Vector3& focus, const uint8_t* slotRecords[kSlots], uint8_t newlyLoaded[kSlots])
{
    if (!mInitialized)
        return false;
    mFocusX = std::min(std::max(focus.x, mFocusMinX), mFocusMaxX);
    mFocusY = std::min(std::max(focus.y, mFocusMinY), mFocusMaxY);
    int32_t qx;
    int32_t qy;
    GetFocusQuadrant(qx, qy);
    EvictDistant(qx, qy);
    static constexpr int32_t kVisit[kSlots][2] = {{0, 0}, {-1, 1}, {-1, 0}, {-1, -1}, {0, 1},
                                                  {0, -1}, {1, 1},  {1, 0},  {1, -1}};
    bool loaded = false;
    for (const auto& step : kVisit) {
        const int32_t x = qx + step[0];
        const int32_t y = qy + step[1];
        if (IsCached(x, y)) {
            newlyLoaded[mSlotOfQuadrant[x][y]] = 0;
            continue;
        }
        LoadQuadrant(x, y, slotRecords);
        if (IsCached(x, y)) {
            newlyLoaded[mSlotOfQuadrant[x][y]] = 1;
            loaded = true;
        }
    }
    return loaded;
}

void TerrainAtlas::GetSlotQuadrant(int32_t slot, int32_t& qx, int32_t& qy) const
{
    qx = mSlotQuadrantX[slot];
    qy = mSlotQuadrantY[slot];
}

int32_t TerrainAtlas::GetCacheSlot(int32_t qx, int32_t qy) const
{
    // The bounds are tested before the table is indexed; -1 means either off the map or not
    // cached.
    if (qx < 0 || qy < 0 || qx > mQuadrantsPerSide - 1 || qy > mQuadrantsPerSide - 1)
        return -1;
    return mSlotOfQuadrant[qx][qy];
}

void TerrainAtlas::GetFocusQuadrant(int32_t& qx, int32_t& qy) const
{
    // A focus on the upper bound would reach neighbours off the map.
    qx = std::clamp(QuadrantIndex(mFocusX), 1, std::max(mQuadrantsPerSide - 2, 1));
    qy = std::clamp(QuadrantIndex(mFocusY), 1, std::max(mQuadrantsPerSide - 2, 1));
}

void TerrainAtlas::GetFocusBounds(float& minX, float& minY, float& maxX, float& maxY) const
{
    minX = mFocusMinX;
    minY = mFocusMinY;
    maxX = mFocusMaxX;
    maxY = mFocusMaxY;
}

// Points off the map get the height at the nearest edge. A quadrant file must be open.
float TerrainAtlas::GetHeight(const Vector3& point) const
{
    const float size = static_cast<float>(mWorldSize);
    const float x = std::min(std::max(point.x, 0.0f), size);
    const float y = std::min(std::max(point.y, 0.0f), size);
    return mQuadrantFile->GetHeight(Vector3(x, y, 0.0f));
}

uint8_t TerrainAtlas::GetGroundType(const Vector3& point) const
{
    if (!mGroundTypes)
        return 0;
    const int32_t g = mGroundTypeSide;
    // Nearest square, halves to even (the default rounding mode).
    const auto square = [g](float v) {
        const float rounded = std::nearbyint(std::fmin(std::fmax(v / 32.0f, -1.0f), static_cast<float>(g)));
        return std::clamp(static_cast<int32_t>(rounded), 0, g - 1);
    };
    const int32_t column = square(point.x);
    const int32_t row = square(point.y);
    // Rows are stored from the high y end down, and values are one above the material number, so a
    // stored 0 wraps to 255, none. With 128 squares per side, (48, 80) gives column 2 and row 2,
    // which is index 125 * 128 + 2 = 16002.
    return static_cast<uint8_t>(mGroundTypes[static_cast<size_t>(g - 1 - row) * g + column] - 1);
}
