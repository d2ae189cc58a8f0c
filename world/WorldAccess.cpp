#include "world/WorldAccess.h"

#include "world/ObjectManager.h"

int32_t WorldMapExtent()
{
    const ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->mMapExtent : 0;
}
