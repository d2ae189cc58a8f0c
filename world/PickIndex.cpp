#include "world/PickIndex.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "app/GameApp.h"
#include "core/Quat.h"
#include "core/StoredPlace.h"
#include "core/Vector3.h"
#include "world/ObjectManager.h"
#include "world/PhysicalObject.h"
#include "world/WorldAccess.h"

namespace
{

// Marks a slot that is listed nowhere yet.
constexpr int32_t kUnbinned = -2;
// An object covering more cells than this is proposed for every ray.
constexpr int32_t kMaxCellsPerObject = 64;
// Objects further out than this, or larger, are never placed in the grid.
constexpr float kMaxCoordinate = 1.0e6f;
constexpr float kMaxReach = 1.0e5f;
// Cells per side of the grid for each square root of the object count,
// within these limits.
constexpr float kCellsPerRootObject = 2.0f;
constexpr int32_t kMinCellsPerSide = 8;
constexpr int32_t kMaxCellsPerSide = 256;
constexpr float kMinCellSize = 8.0f;
// Squared lengths of the orientation between which the box test is sound.
constexpr float kMinTurnLength = 1.0e-12f;
constexpr float kMaxTurnLength = 1.0e12f;
// Rays starting further out, or with a direction this short or long, are
// left to the full walk.
constexpr float kMaxRayStart = 1.0e7f;
constexpr float kMinDirectionLength = 1.0e-30f;
constexpr float kMaxDirectionLength = 1.0e30f;

Vector3 Abs(const Vector3& v)
{
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

float Length(const Vector3& v)
{
    return std::sqrt(v.Dot(v));
}

int32_t ClampIndex(double value, int32_t count)
{
    if (!(value > 0.0))
        return 0;
    if (value >= static_cast<double>(count - 1))
        return count - 1;
    return static_cast<int32_t>(value);
}

} // namespace

PickIndex::PickIndex()
    : mStamp(0), mStrayCount(0), mCountAtRebuild(0), mNextSequence(0), mRebuildWanted(true), mOriginX(0.0f),
      mOriginY(0.0f), mCellSize(0.0f), mLargestReach(0.0f), mColumns(0), mRows(0)
{
}

void PickIndex::Add(PhysicalObject& object)
{
    if (mSlotOf.count(&object) != 0)
        return;
    int32_t slot;
    if (!mFreeSlots.empty()) {
        slot = mFreeSlots.back();
        mFreeSlots.pop_back();
    } else {
        // Past this many the index stops growing: its count no longer
        // matches the manager's, and picking walks every object.
        if (mSlots.size() >= (size_t{1} << kSlotBits))
            return;
        slot = static_cast<int32_t>(mSlots.size());
        mSlots.emplace_back();
        mObjectOf.push_back(nullptr);
        mStampOf.push_back(0);
    }
    Slot& entry = mSlots[static_cast<size_t>(slot)];
    entry.mKey = (mNextSequence++ << kSlotBits) | static_cast<uint64_t>(slot);
    entry.mCells[0] = kUnbinned;
    entry.mOutsideEntry = -1;
    entry.mDirty = false;
    entry.mLive = true;
    entry.mStray = false;
    mObjectOf[static_cast<size_t>(slot)] = &object;
    mSlotOf.emplace(&object, slot);
    object.mPickSlot = slot;
    Bin(slot);
}

void PickIndex::Remove(const PhysicalObject& object)
{
    const auto found = mSlotOf.find(&object);
    if (found == mSlotOf.end())
        return;
    const int32_t slot = found->second;
    mSlotOf.erase(found);
    if (object.mPickSlot == slot)
        object.mPickSlot = -1;
    Unbin(slot);
    Slot& entry = mSlots[static_cast<size_t>(slot)];
    entry.mLive = false;
    mObjectOf[static_cast<size_t>(slot)] = nullptr;
    // A slot still waiting in the dirty list is freed when the list is
    // worked off, so it is never reused while listed there.
    if (!entry.mDirty)
        mFreeSlots.push_back(slot);
}

int32_t PickIndex::FindSlot(const PhysicalObject& object) const
{
    // The object's hint holds while the slot still lists it; any other
    // index (or a copy's stale hint) falls back to the map.
    const int32_t hint = object.mPickSlot;
    if (hint >= 0 && static_cast<size_t>(hint) < mObjectOf.size() && mObjectOf[static_cast<size_t>(hint)] == &object)
        return hint;
    const auto found = mSlotOf.find(&object);
    return found != mSlotOf.end() ? found->second : -1;
}

void PickIndex::MarkChanged(const PhysicalObject& object)
{
    const int32_t slot = FindSlot(object);
    if (slot < 0)
        return;
    Slot& entry = mSlots[static_cast<size_t>(slot)];
    if (entry.mDirty)
        return;
    entry.mDirty = true;
    mDirty.push_back(slot);
}

void PickIndex::Clear()
{
    mSlots.clear();
    mObjectOf.clear();
    mStampOf.clear();
    mFreeSlots.clear();
    mSlotOf.clear();
    mDirty.clear();
    DropGrid();
    mCellSize = 0.0f;
    mRebuildWanted = true;
}

void PickIndex::DropGrid()
{
    mOutside.clear();
    mStrayCount = 0;
    mCells.clear();
    mCellCounts.clear();
    mLargestReach = 0.0f;
    mColumns = 0;
    mRows = 0;
}

bool PickIndex::GetFootprint(const PhysicalObject& object, float bounds[4])
{
    // HitTest needs the ray to meet the scaled box placed at the position
    // and turned by the orientation; whatever the turn, the box stays
    // within this reach of the position.
    const Vector3& low = object.mBox.mMin;
    const Vector3& high = object.mBox.mMax;
    const Vector3 scale = Abs(object.mScale);
    const Vector3 middle = 0.5f * (low + high);
    const Vector3 half = 0.5f * (high - low);
    const Vector3 scaledMiddle(middle.x * scale.x, middle.y * scale.y, middle.z * scale.z);
    const Vector3 scaledHalf(half.x * scale.x, half.y * scale.y, half.z * scale.z);
    const Vector3& position = object.mPosition;
    if (!IsFinite(position) || !IsFinite(scaledMiddle) || !IsFinite(scaledHalf))
        return false;
    // A box turned by a quaternion of length 0 (or not finite) is met by
    // rays anywhere: the object must be proposed for every ray.
    const Quat& turn = object.mOrientation;
    const float turnLength = turn.x * turn.x + turn.y * turn.y + turn.z * turn.z + turn.w * turn.w;
    if (!(turnLength > kMinTurnLength && turnLength < kMaxTurnLength))
        return false;
    const float reach = Length(scaledMiddle) + Length(Abs(scaledHalf));
    if (!(reach < kMaxReach) || std::fabs(position.x) > kMaxCoordinate || std::fabs(position.y) > kMaxCoordinate ||
        std::fabs(position.z) > kMaxCoordinate)
        return false;
    // Rounding in the ray tests grows with the size of the coordinates.
    const float margin = 0.5f + 1.0e-4f * (std::fabs(position.x) + std::fabs(position.y) + reach);
    const float extent = reach + margin;
    bounds[0] = position.x - extent;
    bounds[1] = position.y - extent;
    bounds[2] = position.x + extent;
    bounds[3] = position.y + extent;
    return true;
}

void PickIndex::Bin(int32_t slot)
{
    Slot& entry = mSlots[static_cast<size_t>(slot)];
    float bounds[4];
    const bool placeable = GetFootprint(*mObjectOf[static_cast<size_t>(slot)], bounds);
    int32_t cells[4] = {kOutside, 0, 0, 0};
    bool stray = false;
    if (placeable && mColumns > 0) {
        const float left = (bounds[0] - mOriginX) / mCellSize;
        const float bottom = (bounds[1] - mOriginY) / mCellSize;
        const float right = (bounds[2] - mOriginX) / mCellSize;
        const float top = (bounds[3] - mOriginY) / mCellSize;
        const bool inside = left >= 0.0f && bottom >= 0.0f && right < static_cast<float>(mColumns) &&
                            top < static_cast<float>(mRows);
        if (inside) {
            cells[0] = static_cast<int32_t>(left);
            cells[1] = static_cast<int32_t>(bottom);
            cells[2] = static_cast<int32_t>(right);
            cells[3] = static_cast<int32_t>(top);
            if ((cells[2] - cells[0] + 1) * (cells[3] - cells[1] + 1) > kMaxCellsPerObject)
                cells[0] = kOutside;
        } else {
            stray = true;
        }
    } else if (placeable) {
        stray = true;
    }

    if (entry.mCells[0] != kUnbinned && std::equal(cells, cells + 4, entry.mCells))
        return;
    Unbin(slot);
    std::copy(cells, cells + 4, entry.mCells);
    if (cells[0] == kOutside) {
        entry.mOutsideEntry = static_cast<int32_t>(mOutside.size());
        mOutside.push_back(slot);
        entry.mStray = stray;
        if (stray)
            ++mStrayCount;
        return;
    }
    const float halfSide = 0.5f * std::max(bounds[2] - bounds[0], bounds[3] - bounds[1]);
    mLargestReach = std::max(mLargestReach, 1.4142136f * halfSide + 1.0f);
    for (int32_t y = cells[1]; y <= cells[3]; ++y) {
        for (int32_t x = cells[0]; x <= cells[2]; ++x) {
            mCells[CellIndex(x, y)].push_back(entry.mKey);
            ++mCellCounts[CellIndex(x, y)];
        }
    }
}

void PickIndex::Unbin(int32_t slot)
{
    Slot& entry = mSlots[static_cast<size_t>(slot)];
    if (entry.mCells[0] == kUnbinned)
        return;
    if (entry.mCells[0] == kOutside) {
        const int32_t last = mOutside.back();
        mOutside[static_cast<size_t>(entry.mOutsideEntry)] = last;
        mSlots[static_cast<size_t>(last)].mOutsideEntry = entry.mOutsideEntry;
        mOutside.pop_back();
        entry.mOutsideEntry = -1;
        if (entry.mStray)
            --mStrayCount;
        entry.mStray = false;
    } else {
        for (int32_t y = entry.mCells[1]; y <= entry.mCells[3]; ++y) {
            for (int32_t x = entry.mCells[0]; x <= entry.mCells[2]; ++x) {
                std::vector<uint64_t>& cell = mCells[CellIndex(x, y)];
                const auto at = std::find(cell.begin(), cell.end(), entry.mKey);
                if (at != cell.end()) {
                    *at = cell.back();
                    cell.pop_back();
                    --mCellCounts[CellIndex(x, y)];
                }
            }
        }
    }
    entry.mCells[0] = kUnbinned;
}

void PickIndex::ApplyChanges()
{
    for (const int32_t slot : mDirty) {
        Slot& entry = mSlots[static_cast<size_t>(slot)];
        entry.mDirty = false;
        if (entry.mLive)
            Bin(slot);
        else
            mFreeSlots.push_back(slot);
    }
    mDirty.clear();
    if (NeedsRebuild())
        Rebuild();
}

bool PickIndex::NeedsRebuild() const
{
    // Objects that left the grid are proposed for every ray; past a few,
    // the grid is laid out again around them. A grid laid out for far fewer
    // objects has cells too large.
    return mRebuildWanted || mStrayCount > 8 + GetCount() / 32 || GetCount() > 2 * mCountAtRebuild + 16;
}

void PickIndex::Rebuild()
{
    mRebuildWanted = false;
    mCountAtRebuild = GetCount();
    float low[2] = {0.0f, 0.0f};
    float high[2] = {0.0f, 0.0f};
    bool any = false;
    for (size_t slot = 0; slot < mSlots.size(); ++slot) {
        float bounds[4];
        if (!mSlots[slot].mLive || !GetFootprint(*mObjectOf[slot], bounds))
            continue;
        low[0] = any ? std::min(low[0], bounds[0]) : bounds[0];
        low[1] = any ? std::min(low[1], bounds[1]) : bounds[1];
        high[0] = any ? std::max(high[0], bounds[2]) : bounds[2];
        high[1] = any ? std::max(high[1], bounds[3]) : bounds[3];
        any = true;
    }
    for (size_t slot = 0; slot < mSlots.size(); ++slot) {
        mSlots[slot].mCells[0] = kUnbinned;
        mSlots[slot].mOutsideEntry = -1;
        mSlots[slot].mStray = false;
    }
    DropGrid();
    if (any) {
        // Room around the objects, so that movers do not leave at once.
        const float span = std::max({high[0] - low[0], high[1] - low[1], kMinCellSize});
        const float pad = 0.125f * span + 64.0f;
        const float side = span + 2.0f * pad;
        const float wanted = std::ceil(kCellsPerRootObject * std::sqrt(static_cast<float>(GetCount())));
        const int32_t perSide =
            std::clamp(static_cast<int32_t>(wanted), kMinCellsPerSide, kMaxCellsPerSide);
        mCellSize = std::max(side / static_cast<float>(perSide), kMinCellSize);
        mOriginX = low[0] - pad;
        mOriginY = low[1] - pad;
        mColumns = static_cast<int32_t>(std::ceil(side / mCellSize)) + 1;
        mRows = mColumns;
        mCells.resize(static_cast<size_t>(mColumns) * static_cast<size_t>(mRows));
        mCellCounts.assign(mCells.size(), 0);
    }
    for (size_t slot = 0; slot < mSlots.size(); ++slot) {
        if (mSlots[slot].mLive)
            Bin(static_cast<int32_t>(slot));
    }
}

void PickIndex::ProposeCell(size_t cell)
{
    if (mCellCounts[cell] == 0)
        return;
    // An object over several cells of the track is proposed once.
    const uint64_t slotMask = (uint64_t{1} << kSlotBits) - 1;
    for (const uint64_t key : mCells[cell]) {
        uint32_t& stamp = mStampOf[static_cast<size_t>(key & slotMask)];
        if (stamp != mStamp) {
            stamp = mStamp;
            mFound.push_back(key);
        }
    }
}

const std::vector<PhysicalObject*>* PickIndex::GetCandidates(const Vector3& start, const Vector3& direction,
                                                             int32_t objectCount, float maxObjectDistance)
{
    if (GetCandidateKeys(start, direction, objectCount, maxObjectDistance) == nullptr)
        return nullptr;
    // The order of the linear walk, from the last registered to the first.
    std::sort(mFound.begin(), mFound.end(), std::greater<uint64_t>());
    mCandidates.clear();
    for (const uint64_t key : mFound)
        mCandidates.push_back(ObjectOfKey(key));
    return &mCandidates;
}

const std::vector<uint64_t>* PickIndex::GetCandidateKeys(const Vector3& start, const Vector3& direction,
                                                         int32_t objectCount, float maxObjectDistance)
{
    if (objectCount != GetCount() || !IsFinite(start) || !IsFinite(direction))
        return nullptr;
    const float directionLength = direction.Dot(direction);
    if (!(directionLength > kMinDirectionLength && directionLength < kMaxDirectionLength) ||
        std::fabs(start.x) > kMaxRayStart || std::fabs(start.y) > kMaxRayStart || std::fabs(start.z) > kMaxRayStart)
        return nullptr;
    ApplyChanges();
    mFound.clear();
    for (const int32_t slot : mOutside)
        mFound.push_back(mSlots[static_cast<size_t>(slot)].mKey);
    if (++mStamp == 0) {
        std::fill(mStampOf.begin(), mStampOf.end(), 0u);
        mStamp = 1;
    }
    if (mColumns > 0)
        CollectAlongRay(start, direction, maxObjectDistance);
    return &mFound;
}

void PickIndex::CollectAlongRay(const Vector3& start, const Vector3& direction, float maxObjectDistance)
{
    const double gridLeft = mOriginX;
    const double gridBottom = mOriginY;
    const double gridRight = gridLeft + static_cast<double>(mCellSize) * mColumns;
    const double gridTop = gridBottom + static_cast<double>(mCellSize) * mRows;
    // Widening of the track: a fraction of a cell, and the rounding of ray
    // tests made far from the origin.
    const double slack = 0.01 * mCellSize + 1.0e-5 * (std::fabs(start.x) + std::fabs(start.y) +
                                                      std::fabs(start.z) + std::fabs(gridRight) +
                                                      std::fabs(gridTop));

    // The ground track of the ray ahead of its start is the half-line from
    // (x, y) along the unit vector u; clip it to the widened grid. Working
    // with u rather than the ray's parameter keeps steep rays finite.
    const double length = std::hypot(static_cast<double>(direction.x), static_cast<double>(direction.y));
    const double origin[2] = {start.x, start.y};
    const double u[2] = {length > 0.0 ? direction.x / length : 0.0, length > 0.0 ? direction.y / length : 0.0};
    const double lows[2] = {gridLeft - slack, gridBottom - slack};
    const double highs[2] = {gridRight + slack, gridTop + slack};
    double sFirst = 0.0;
    // Some u is not 0 when the length is not, and its axis bounds sLast.
    double sLast = length > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
    for (int axis = 0; axis < 2; ++axis) {
        if (u[axis] == 0.0) {
            if (origin[axis] < lows[axis] || origin[axis] > highs[axis])
                return;
            continue;
        }
        double s0 = (lows[axis] - origin[axis]) / u[axis];
        double s1 = (highs[axis] - origin[axis]) / u[axis];
        if (s0 > s1)
            std::swap(s0, s1);
        sFirst = std::max(sFirst, s0);
        sLast = std::min(sLast, s1);
    }
    // An object that may be hit lies closer to the start than the limit, so
    // its square, and the point where the ray meets its box, lie closer than
    // the limit plus the largest reach.
    if (maxObjectDistance < kNoDistanceLimit)
        sLast = std::min(sLast, static_cast<double>(maxObjectDistance) + mLargestReach + slack);
    if (!(sFirst <= sLast))
        return;

    const double x0 = origin[0] + sFirst * u[0];
    const double y0 = origin[1] + sFirst * u[1];
    const double x1 = origin[0] + sLast * u[0];
    const double y1 = origin[1] + sLast * u[1];
    // Strip by strip along the axis the track runs most along, the cells
    // across the strip that the track crosses there.
    const double from[2] = {x0, y0};
    const double to[2] = {x1, y1};
    const double gridLow[2] = {gridLeft, gridBottom};
    const int32_t counts[2] = {mColumns, mRows};
    const int along = std::fabs(x1 - x0) >= std::fabs(y1 - y0) ? 0 : 1;
    const int across = 1 - along;
    const double run = to[along] - from[along];
    const double slope = run != 0.0 ? (to[across] - from[across]) / run : 0.0;
    const double low = std::min(from[along], to[along]) - slack;
    const double high = std::max(from[along], to[along]) + slack;
    const int32_t first = ClampIndex((low - gridLow[along]) / mCellSize, counts[along]);
    const int32_t last = ClampIndex((high - gridLow[along]) / mCellSize, counts[along]);
    for (int32_t strip = first; strip <= last; ++strip) {
        const double stripLow = std::max(low, gridLow[along] + static_cast<double>(mCellSize) * strip);
        const double stripHigh = std::min(high, gridLow[along] + static_cast<double>(mCellSize) * (strip + 1));
        const double a = from[across] + (stripLow - from[along]) * slope;
        const double b = from[across] + (stripHigh - from[along]) * slope;
        const int32_t cellFirst =
            ClampIndex((std::min(a, b) - slack - gridLow[across]) / mCellSize, counts[across]);
        const int32_t cellLast =
            ClampIndex((std::max(a, b) + slack - gridLow[across]) / mCellSize, counts[across]);
        for (int32_t cell = cellFirst; cell <= cellLast; ++cell)
            ProposeCell(along == 0 ? CellIndex(strip, cell) : CellIndex(cell, strip));
    }
}

namespace
{

PickIndex* CurrentPickIndex()
{
    ObjectManager* manager = WorldObjects();
    return manager != nullptr ? &manager->mPickIndex : nullptr;
}

} // namespace

void NotePickRegistered(PhysicalObject& object)
{
    if (PickIndex* index = CurrentPickIndex())
        index->Add(object);
}

void NotePickRemoved(const PhysicalObject& object)
{
    if (PickIndex* index = CurrentPickIndex())
        index->Remove(object);
}

void NotePickBoundsChanged(const GameObject& object)
{
    if ((object.mFlags & kFlagPhysicalObject) == 0 || !object.mRegistered)
        return;
    if (PickIndex* index = CurrentPickIndex())
        index->MarkChanged(static_cast<const PhysicalObject&>(object));
}
