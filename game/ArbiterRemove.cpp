#include "game/Arbiter.h"
#include "game/Router.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

void Arbiter::RemoveObject(GameObject* object)
{
    if (object == nullptr)
        return;
    // Without a router there is no other machine to tell.
    if (IsLocalObjectId(object->mId) || mRouter == nullptr) {
        if (ObjectManager* objects = WorldObjects())
            objects->DeleteObject(object);
        return;
    }
    mRouter->DestroyObject(object);
}
