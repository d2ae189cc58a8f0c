// Makes one object manager the application's current one for the life of
// the guard: destructors of its objects leave its tables, and readers of its
// templates see its map extent, not another manager's.
#pragma once

#include "app/GameApp.h"
#include "world/WorldAccess.h"

class CurrentManager
{
public:
    explicit CurrentManager(ObjectManager* manager)
        : mOld(WorldObjects())
    {
        if (gGameApp != nullptr)
            gGameApp->mObjectManager = manager;
    }
    ~CurrentManager()
    {
        if (gGameApp != nullptr)
            gGameApp->mObjectManager = mOld;
    }
    CurrentManager(const CurrentManager&) = delete;
    CurrentManager& operator=(const CurrentManager&) = delete;

private:
    ObjectManager* mOld;
};
