// One node of a model kit's tree: a drawable part and a placement relative to
// the parent node for each of nine variants, an offset, a rotation and a
// visibility switch that the owning object animates, the attachment points
// of the node's kit object, and the child nodes with the variants each child
// takes part in. A variant is chosen by two selectors, each 0 to 2.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "common/renderer/KitPartRecord.h"
#include "core/BoundingBox.h"
#include "core/Quat.h"
#include "core/String.h"
#include "core/Vector3.h"

class Light;
class ModelPart;

using VariantFlags = std::array<uint8_t, 9>;

class KitModel
{
public:
    static constexpr int kVariantCount = 9;

    // c = first x 3 + second; false (and c untouched) when a selector is
    // above 2, which would index past the nine variants.
    static bool VariantIndex(uint16_t first, uint16_t second, int& c);

    explicit KitModel(const String& name);
    // A deep copy: own child nodes (each held once, by this copy), shared
    // parts.
    KitModel(const KitModel& other);
    KitModel& operator=(const KitModel&) = delete;
    // Drops this node's hold on each child; a child nobody holds any more
    // is deleted.
    virtual ~KitModel();

    // Draws the node and its children of the variant below the parent's
    // world position, rotation and scale; pass flags 2 opaque, 1 transparent.
    void Draw(const Vector3& parentPosition, const Quat& parentOrientation, const Vector3& scale, uint16_t first,
              uint16_t second, int32_t passFlags);

    // The child of that name (binary search), or null.
    KitModel* FindChild(const String& name) const;
    // The first node of that name below this one (children first, then each
    // child's subtree in order), or null.
    KitModel* FindPart(const String& name) const;

    // A named attachment point in the frame of this node's parent; false
    // when neither the node nor any child lists it.
    bool GetPartPosition(const String& name, uint16_t first, uint16_t second, Vector3& out) const;
    bool GetPartOrientation(const String& name, uint16_t first, uint16_t second, Quat& out) const;
    // The node's own record first, then the children's subtrees in order.
    const KitPartRecord* FindPartRecord(const String& name, uint16_t first, uint16_t second) const;

    BoundingBox GetBoundingBox(uint16_t first, uint16_t second) const;
    void LightParts(Light& light, uint16_t first, uint16_t second);
    // LightParts from the colours the parts were built with, each shared
    // vertex then taking its record's colour: the same light always gives
    // the same colours, however often the (shared) parts are lit.
    void LightPartsAfresh(Light& light, uint16_t first, uint16_t second);
    void SetAlpha(uint8_t alpha, uint16_t first, uint16_t second);

    // Adds the records under the variant; names already there are kept.
    void SetPartRecords(const std::vector<KitPartRecord>& records, uint16_t first, uint16_t second);
    // The loader's merge-or-insert of a child for a variant (see ModelKit::
    // AddModel); a null child, or one that would make the tree a cycle, is
    // refused (false).
    bool AttachChild(KitModel* child, uint16_t first, uint16_t second);
    // Sorted insertion used by copies; a name already present is refused.
    bool AddChild(KitModel* child);
    // Whether the node is this one or lies below it.
    bool Contains(const KitModel* node) const;

    int16_t mReferenceCount = 0;
    ModelPart* mParts[kVariantCount] = {};
    String mName;
    Vector3 mPositions[kVariantCount];
    Vector3 mOffset{0.0f, 0.0f, 0.0f};
    Quat mOrientation;
    bool mVisible = true;
    std::map<String, KitPartRecord> mPartRecords[kVariantCount];
    std::vector<KitModel*> mChildren;
    std::vector<VariantFlags> mChildFlags;

    // Sorted insertion into a name-ordered list; the index of the node of
    // that name when one is there already (inserted false).
    static size_t InsertSorted(std::vector<KitModel*>& list, std::vector<VariantFlags>& flags, KitModel* model,
                               bool& inserted);
    // Binary search of a name-ordered list.
    static KitModel* FindSorted(const std::vector<KitModel*>& list, const String& name);
    // Lowers the reference count and deletes the node at 0.
    static void Unhold(KitModel* node);
};
