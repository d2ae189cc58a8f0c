/*
 * Builds plants flagged as foliage and not dynamic, cloned by copying.
 */
#include "world/Foliage.h"

#include <new>

Foliage::Foliage()
{
    mFlags |= kFlagFoliage;
    mDynamic = false;
}

GameObject* Foliage::Clone() const
{
    return new (std::nothrow) Foliage(*this);
}
