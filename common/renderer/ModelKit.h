// Everything needed to draw one kind of world object: named trees of kit
// models in up to nine variants. Owners draw it at their position, rotation
// and scale, find named nodes to turn or hide, and ask for the positions of
// attachment points; the kit library loads and caches kits.
#pragma once

#include <cstdint>
#include <vector>

#include "common/renderer/KitModel.h"
#include "core/BoundingBox.h"
#include "core/Quat.h"
#include "core/String.h"
#include "core/Vector3.h"

class Light;

class ModelKit
{
public:
    ModelKit();
    // A deep copy: own nodes (so one object's turret does not turn
    // another's), shared parts.
    ModelKit(const ModelKit& other);
    ModelKit& operator=(const ModelKit&) = delete;
    // Drops the kit's hold on its roots.
    virtual ~ModelKit();

    void Draw(const Vector3& position, const Quat& orientation, const Vector3& scale, uint16_t first,
              uint16_t second, int32_t passFlags);

    // The root of that name (binary search), or null.
    KitModel* FindModel(const String& name) const;
    // The first node of that name: a root, else a node below the roots in
    // order; null when none. Owners find a node once and keep it.
    KitModel* FindPart(const String& name) const;

    // In the kit's frame, before the object's rotation and scale; (0, 0, 0)
    // when no root lists the point.
    Vector3 GetPartPosition(const String& name, uint16_t first, uint16_t second) const;
    // Identity when no root lists the point.
    Quat GetPartOrientation(const String& name, uint16_t first, uint16_t second) const;
    // The first attachment point of that name, or null (also tells whether
    // the kit has it at all).
    const KitPartRecord* FindPartRecord(const String& name, uint16_t first, uint16_t second) const;

    // Union of the roots' boxes that have a positive x extent.
    BoundingBox GetBoundingBox(uint16_t first, uint16_t second) const;
    // Relights every model's parts of the variant with the light.
    void LightParts(Light& light, uint16_t first, uint16_t second);
    // Relights from the parts' built colours (see KitModel): what owners
    // use, since copies of a kit share its parts.
    void LightPartsAfresh(Light& light, uint16_t first, uint16_t second);
    void SetAlpha(uint8_t alpha, uint16_t first, uint16_t second);

    // The loader's merge-or-insert of a root for a variant: a root of the
    // same name takes the model's part and attachment points for the
    // variant; otherwise the model becomes a root. True unless the selectors
    // are out of range or the model is null.
    bool AddModel(KitModel* model, uint16_t first, uint16_t second);
    // Sorted insertion used by copies; a name already present is refused.
    bool InsertModel(KitModel* model);

    String mName;
    std::vector<KitModel*> mModels;
    std::vector<VariantFlags> mModelFlags;
};
