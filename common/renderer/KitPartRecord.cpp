/*
 * Constructs attachment points, either blank ones at the origin or ones with name, position,
 * transform and owner filled in.
 */
#include "common/renderer/KitPartRecord.h"

KitPartRecord::KitPartRecord() = default;

KitPartRecord::KitPartRecord(const String& name, const Vector3& position, const Transform& transform,
                             const String& ownerName)
    : mName(name), mPosition(position), mTransform(transform), mOwnerName(ownerName)
{
}

KitPartRecord::~KitPartRecord() = default;
