// An attachment point that a model kit object lists: a named position and
// transform in the object's frame (a turret mount, a muzzle, an exhaust).
#pragma once

#include "core/String.h"
#include "core/Transform.h"
#include "core/Vector3.h"

class KitPartRecord
{
public:
    KitPartRecord();
    KitPartRecord(const String& name, const Vector3& position, const Transform& transform, const String& ownerName);
    KitPartRecord(const KitPartRecord&) = default;
    KitPartRecord& operator=(const KitPartRecord&) = default;
    virtual ~KitPartRecord();

    String mName;
    Vector3 mPosition{0.0f, 0.0f, 0.0f};
    Transform mTransform;
    // The object that lists the point.
    String mOwnerName;
};
