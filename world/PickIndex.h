// A grid over the ground plane that lets ObjectManager::PickObject hit-test
// only the physical objects a ray can reach, without changing its answer.
// Each registered physical object is listed in every cell that its box,
// turned any way about its position, covers (with a margin for rounding);
// a ray proposes the objects of the cells its ground track crosses, in the
// order the linear walk meets them (newest registration first). Every other
// object's HitTest fails for that ray, so the walk over the proposals finds
// the same object at the same distance, ties included. Objects that cannot
// be placed in the grid (not finite, very large, outside it) are proposed
// for every ray.
//
// The answer stays exact only while the index hears of every change: the
// Note functions below are called when a physical object is registered or
// destroyed and after every write of its position, scale or box. Messages 0,
// 1 and 6, PhysicalObject::Update and UpdateBounds, and the mission and
// journal readers call them; any other code that writes those fields of a
// registered physical object must call NotePickBoundsChanged as well.
// Changed objects are re-binned at the next pick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class GameObject;
class PhysicalObject;
class Vector3;

class PickIndex
{
public:
    PickIndex();

    PickIndex(const PickIndex&) = delete;
    PickIndex& operator=(const PickIndex&) = delete;

    // In registration order, as the manager appends to its array.
    void Add(PhysicalObject& object);
    // Nothing for an object the index does not hold.
    void Remove(const PhysicalObject& object);
    // The object's position, scale or box may have changed.
    void MarkChanged(const PhysicalObject& object);
    void Clear();

    // The objects the ray from start along direction may hit, newest
    // registration first; with a finite maxObjectDistance, objects whose
    // position lies that far from the start or further (the caller skips
    // them) may be left out, and so may objects the ray meets only that far
    // from the start or further. Null when the index cannot answer and the
    // caller must walk every object: it holds a different number of objects
    // than the caller's array (objectCount), or the ray is not finite, has no
    // direction or starts very far out. The list is valid until the next
    // call.
    const std::vector<PhysicalObject*>* GetCandidates(const Vector3& start, const Vector3& direction,
                                                      int32_t objectCount,
                                                      float maxObjectDistance = kNoDistanceLimit);

    // The same objects as keys, in no particular order: a larger key is a
    // later registration. Null when GetCandidates would be.
    const std::vector<uint64_t>* GetCandidateKeys(const Vector3& start, const Vector3& direction,
                                                  int32_t objectCount,
                                                  float maxObjectDistance = kNoDistanceLimit);
    PhysicalObject* ObjectOfKey(uint64_t key) const
    {
        return mObjectOf[static_cast<size_t>(key & ((uint64_t{1} << kSlotBits) - 1))];
    }

    static constexpr float kNoDistanceLimit = 3.0e38f;

    int32_t GetCount() const { return static_cast<int32_t>(mSlotOf.size()); }
    // Side of a cell in world units, 0 before the first grid is built.
    float GetCellSize() const { return mCellSize; }

private:
    static constexpr int32_t kOutside = -1;

    // Slot numbers take the low bits of a key, the registration order the
    // high bits: sorting keys sorts by registration.
    static constexpr int kSlotBits = 24;

    struct Slot
    {
        uint64_t mKey;
        int32_t mCells[4];     // first x, first y, last x, last y; kOutside when listed outside
        int32_t mOutsideEntry; // index into mOutside, or -1
        bool mDirty;
        bool mLive;
        bool mStray; // listed outside only because it left the grid
    };

    // The square, in world x and y, that the object's box can cover; false
    // when it is not finite, too large or too far out for the grid, or its
    // orientation cannot place a box.
    static bool GetFootprint(const PhysicalObject& object, float bounds[4]);
    // The object's slot, -1 when the index does not hold it.
    int32_t FindSlot(const PhysicalObject& object) const;

    void Bin(int32_t slot);
    void Unbin(int32_t slot);
    void ApplyChanges();
    void Rebuild();
    // Empties the grid and the outside list; the slots stay.
    void DropGrid();
    bool NeedsRebuild() const;
    // Walks the cells under the ground track of the ray.
    void CollectAlongRay(const Vector3& start, const Vector3& direction, float maxObjectDistance);
    size_t CellIndex(int32_t x, int32_t y) const { return static_cast<size_t>(y) * static_cast<size_t>(mColumns) + static_cast<size_t>(x); }
    void ProposeCell(size_t cell);

    std::vector<Slot> mSlots;
    std::vector<PhysicalObject*> mObjectOf; // by slot
    std::vector<uint32_t> mStampOf;         // by slot: the last query that proposed it
    uint32_t mStamp;
    std::vector<int32_t> mFreeSlots;
    std::unordered_map<const PhysicalObject*, int32_t> mSlotOf;
    std::vector<int32_t> mDirty;
    std::vector<int32_t> mOutside;
    int32_t mStrayCount;
    // The object count the grid was laid out for.
    int32_t mCountAtRebuild;
    uint64_t mNextSequence;
    bool mRebuildWanted;

    float mOriginX;
    float mOriginY;
    float mCellSize;
    // The largest distance from an object's position to a corner of its
    // square, over the objects in the grid.
    float mLargestReach;
    int32_t mColumns;
    int32_t mRows;
    // The keys of the objects over each cell, and how many there are (read
    // first, so that empty cells cost one small load).
    std::vector<std::vector<uint64_t>> mCells;
    std::vector<uint32_t> mCellCounts;

    std::vector<uint64_t> mFound;
    std::vector<PhysicalObject*> mCandidates;
};

// The hooks, reaching the current object manager's index; each does nothing
// without a manager or for an object that is not a registered physical
// object.
void NotePickRegistered(PhysicalObject& object);
void NotePickRemoved(const PhysicalObject& object);
void NotePickBoundsChanged(const GameObject& object);
