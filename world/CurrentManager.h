// Makes one object manager the application's current one for the life of
// the guard: destructors of its objects leave its tables, and readers of its
// templates see its map extent, not another manager's. The application does
// the setting (GameApp::SwapObjectManager).
#pragma once

#include "app/GameApp.h"
#include "world/WorldAccess.h"

class CurrentManager
{
public:
    explicit CurrentManager(ObjectManager* manager)
        : mOld(gGameApp != nullptr ? gGameApp->SwapObjectManager(manager) : nullptr)
    {
    }
    ~CurrentManager()
    {
        if (gGameApp != nullptr)
            gGameApp->SwapObjectManager(mOld);
    }
    CurrentManager(const CurrentManager&) = delete;
    CurrentManager& operator=(const CurrentManager&) = delete;

private:
    ObjectManager* mOld;
};
