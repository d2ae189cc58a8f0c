/*
 * Keeps a model kit's tree of nodes and walks it recursively to draw, light, measure and search
 * it. Two selectors fold into one index c, which picks a node's part, position and attachment
 * points, while its name, offset, rotation and visibility are shared by all nine variants.
 * Children are kept in name order beside a parallel list of variant flags, so both lists must
 * change together. Attaching raises a child's reference count and the parent's destructor lowers
 * it. A node's attachment records have to be set before its children are attached, because
 * attaching takes the child's placement from the parent's record of the same name.
 */
#include "common/renderer/KitModel.h"

#include <algorithm>

#include "common/renderer/LitTriangleListPart.h"
#include "common/renderer/ModelPart.h"

namespace {

Vector3 Zero() { return Vector3(0.0f, 0.0f, 0.0f); }

Vector3 MultiplyComponents(const Vector3& a, const Vector3& b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }

} // namespace

bool KitModel::VariantIndex(uint16_t first, uint16_t second, int& c)
{
    if (first > 2 || second > 2)
        return false;
    // Selectors 1 and 2 give 5; the largest pair, 2 and 2, gives 8, the last of the nine slots.
    c = first * 3 + second;
    return true;
}

KitModel::KitModel(const String& name) : mName(name)
{
    for (Vector3& p : mPositions)
        p = Zero();
}

// The copy itself starts at count 0, so whoever keeps it has to raise the count. Taking the
// source's children in order leaves the new list sorted and its flags aligned without any search.
KitModel::KitModel(const KitModel& other)
    : mReferenceCount(0), mName(other.mName), mOffset(other.mOffset), mOrientation(other.mOrientation),
      mVisible(other.mVisible)
{
    for (int c = 0; c < kVariantCount; ++c) {
        // Only the pointer is copied, so lighting or fading the part through one tree also shows
        // in the other.
        mParts[c] = other.mParts[c];
        mPositions[c] = other.mPositions[c];
        mPartRecords[c] = other.mPartRecords[c];
    }
    for (size_t i = 0; i < other.mChildren.size(); ++i) {
        KitModel* child = new KitModel(*other.mChildren[i]);
        child->mReferenceCount = 1;
        mChildren.push_back(child);
        mChildFlags.push_back(other.mChildFlags[i]);
    }
}

KitModel::~KitModel()
{
    for (KitModel* child : mChildren)
        Unhold(child);
}

void KitModel::Unhold(KitModel* node)
{
    // The count drops before the test, so a node that was never held goes from 0 to -1 and is
    // deleted as well.
    if (node != nullptr && --node->mReferenceCount <= 0)
        delete node;
}

size_t KitModel::InsertSorted(std::vector<KitModel*>& list, std::vector<VariantFlags>& flags, KitModel* model,
                              bool& inserted)
{
    auto it = std::lower_bound(list.begin(), list.end(), model,
                               [](const KitModel* a, const KitModel* b) { return a->mName < b->mName; });
    // Taken before the insertion, which invalidates the iterator. The flags go in at the same
    // index, all zero, so a new child takes part in no variant until a caller sets one.
    const size_t index = static_cast<size_t>(it - list.begin());
    if (it != list.end() && (*it)->mName == model->mName) {
        inserted = false;
        return index;
    }
    list.insert(it, model);
    flags.insert(flags.begin() + static_cast<std::ptrdiff_t>(index), VariantFlags{});
    inserted = true;
    return index;
}

KitModel* KitModel::FindSorted(const std::vector<KitModel*>& list, const String& name)
{
    auto it = std::lower_bound(list.begin(), list.end(), name,
                               [](const KitModel* a, const String& n) { return a->mName < n; });
    return it != list.end() && (*it)->mName == name ? *it : nullptr;
}

void KitModel::Draw(const Vector3& parentPosition, const Quat& parentOrientation, const Vector3& scale,
                    uint16_t first, uint16_t second, int32_t passFlags)
{
    int c = 0;
    // A hidden node returns before its children are reached, so it hides its whole subtree.
    if (!mVisible || !VariantIndex(first, second, c))
        return;
    // The offset is added before the parent's rotation and so moves the node along the parent's
    // axes; scale is applied after that rotation.
    const Vector3 local = mPositions[c] + mOffset;
    const Vector3 world = parentPosition + MultiplyComponents(parentOrientation.Rotate(local), scale);
    const Quat orientation = QuatMultiply(parentOrientation, mOrientation);
    if (mParts[c] != nullptr)
        mParts[c]->DrawAt(world, orientation, scale, 0, passFlags);
    for (size_t i = 0; i < mChildren.size(); ++i)
        if (mChildFlags[i][c])
            mChildren[i]->Draw(world, orientation, scale, first, second, passFlags);
}

KitModel* KitModel::FindChild(const String& name) const
{
    return FindSorted(mChildren, name);
}

KitModel* KitModel::FindPart(const String& name) const
{
    if (KitModel* child = FindChild(name))
        return child;
    for (KitModel* child : mChildren)
        if (KitModel* found = child->FindPart(name))
            return found;
    return nullptr;
}

bool KitModel::GetPartPosition(const String& name, uint16_t first, uint16_t second, Vector3& out) const
{
    int c = 0;
    if (!VariantIndex(first, second, c))
        return false;
    auto own = mPartRecords[c].find(name);
    if (own != mPartRecords[c].end()) {
        out = mOrientation.Rotate(own->second.mPosition) + mPositions[c] + mOffset;
        return true;
    }
    // Each level on the way back up applies its own rotation, position and offset. Without
    // rotations or offsets, a point at (1, 0, 0) in a child at (0, 0, 2) of a node at (5, 0, 0)
    // comes out as (6, 0, 2). The variant flags are not consulted, so a child that is not drawn
    // can still answer.
    for (KitModel* child : mChildren) {
        Vector3 below;
        if (child->GetPartPosition(name, first, second, below)) {
            out = mOrientation.Rotate(below) + mPositions[c] + mOffset;
            return true;
        }
    }
    return false;
}

bool KitModel::GetPartOrientation(const String& name, uint16_t first, uint16_t second, Quat& out) const
{
    int c = 0;
    if (!VariantIndex(first, second, c))
        return false;
    // The record only has to exist: the answer is built from the rotations of the nodes down to
    // the one listing the name, not from the record's transform.
    if (mPartRecords[c].count(name) != 0) {
        out = mOrientation;
        return true;
    }
    for (KitModel* child : mChildren) {
        Quat below;
        if (child->GetPartOrientation(name, first, second, below)) {
            out = QuatMultiply(mOrientation, below);
            return true;
        }
    }
    return false;
}

const KitPartRecord* KitModel::FindPartRecord(const String& name, uint16_t first, uint16_t second) const
{
    int c = 0;
    if (!VariantIndex(first, second, c))
        return nullptr;
    auto own = mPartRecords[c].find(name);
    if (own != mPartRecords[c].end())
        return &own->second;
    for (KitModel* child : mChildren)
        if (const KitPartRecord* found = child->FindPartRecord(name, first, second))
            return found;
    return nullptr;
}

BoundingBox KitModel::GetBoundingBox(uint16_t first, uint16_t second) const
{
    BoundingBox box;
    int c = 0;
    if (!VariantIndex(first, second, c))
        return box;
    if (mParts[c] != nullptr)
        box = mParts[c]->mBounds;
    for (size_t i = 0; i < mChildren.size(); ++i) {
        if (!mChildFlags[i][c])
            continue;
        BoundingBox child = mChildren[i]->GetBoundingBox(first, second);
        // Flat children (decals, shadows) do not count.
        if (!(child.mMax.z - child.mMin.z > 0.25f))
            continue;
        // The child's box moves by this node's record of the child's name, or not at all without
        // one. Rotations, offsets and visibility play no part, so animating the nodes does not
        // change the box.
        Vector3 shift = Zero();
        auto record = mPartRecords[c].find(mChildren[i]->mName);
        if (record != mPartRecords[c].end())
            shift = record->second.mPosition;
        child.mMin += shift;
        child.mMax += shift;
        box.Merge(child);
    }
    return box;
}

void KitModel::LightParts(Light& light, uint16_t first, uint16_t second)
{
    int c = 0;
    // A node without a part for the variant ends the walk, so nothing below it is lit; SetAlpha
    // does go on to the children.
    if (!VariantIndex(first, second, c) || mParts[c] == nullptr)
        return;
    // Wheels keep the colours they were built with.
    if (!mName.EndsWith("Wheel"))
        mParts[c]->Relight(light, false);
    for (KitModel* child : mChildren)
        child->LightParts(light, first, second);
}

void KitModel::LightPartsAfresh(Light& light, uint16_t first, uint16_t second)
{
    int c = 0;
    if (!VariantIndex(first, second, c) || mParts[c] == nullptr)
        return;
    // The order matters: restoring first drops the light of earlier calls, and propagating last
    // spreads the finished colours. Wheels skip only the step between.
    mParts[c]->RestoreColors();
    if (!mName.EndsWith("Wheel"))
        mParts[c]->Relight(light, false);
    mParts[c]->PropagateColors();
    for (KitModel* child : mChildren)
        child->LightPartsAfresh(light, first, second);
}

void KitModel::SetAlpha(uint8_t alpha, uint16_t first, uint16_t second)
{
    int c = 0;
    if (!VariantIndex(first, second, c))
        return;
    // The kind has to be tested because the cast itself checks nothing; parts of other kinds are
    // left as they are.
    if (mParts[c] != nullptr && mParts[c]->mKind == ModelPart::kKindLitTriangleList)
        static_cast<LitTriangleListPart*>(mParts[c])->SetAlpha(alpha);
    for (KitModel* child : mChildren)
        child->SetAlpha(alpha, first, second);
}

void KitModel::SetPartRecords(const std::vector<KitPartRecord>& records, uint16_t first, uint16_t second)
{
    int c = 0;
    if (!VariantIndex(first, second, c))
        return;
    for (const KitPartRecord& record : records)
        mPartRecords[c].emplace(record.mName, record);
}

bool KitModel::Contains(const KitModel* node) const
{
    if (node == this)
        return true;
    for (const KitModel* child : mChildren)
        if (child->Contains(node))
            return true;
    return false;
}

bool KitModel::AttachChild(KitModel* child, uint16_t first, uint16_t second)
{
    int c = 0;
    if (child == nullptr || !VariantIndex(first, second, c))
        return false;
    KitModel* target = FindChild(child->mName);
    bool inserted = false;
    if (target != nullptr) {
        if (target != child) {
            // The node already here absorbs the part and records for this one variant. The child
            // passed in is not held, so it stays the caller's to dispose of, and its own children
            // are not carried over.
            target->mParts[c] = child->mParts[c];
            for (const auto& [name, record] : child->mPartRecords[c])
                target->mPartRecords[c].emplace(name, record);
        }
        mChildFlags[InsertSorted(mChildren, mChildFlags, target, inserted)][c] = 1;
    } else {
        // A node may not end up below itself.
        if (child->Contains(this))
            return false;
        target = child;
        const size_t index = InsertSorted(mChildren, mChildFlags, child, inserted);
        ++child->mReferenceCount;
        mChildFlags[index][c] = 1;
    }
    auto record = mPartRecords[c].find(target->mName);
    if (record != mPartRecords[c].end()) {
        target->mPositions[c] = record->second.mPosition;
        // The rotation is shared by all variants, so only the first attachment sets it; a later
        // one changes just the position of its own variant.
        if (inserted)
            target->mOrientation = Quat(record->second.mTransform);
    }
    return true;
}

// The new child's flags stay zero, so Draw and GetBoundingBox pass it over until AttachChild sets
// a variant. A refused child is not held and remains the caller's.
bool KitModel::AddChild(KitModel* child)
{
    if (child == nullptr || child->Contains(this))
        return false;
    bool inserted = false;
    InsertSorted(mChildren, mChildFlags, child, inserted);
    if (inserted)
        ++child->mReferenceCount;
    return inserted;
}
