// A fresh object manager made the application's for one fuzz input; the
// previous one comes back when the scope ends.
#pragma once

#include "app/GameApp.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

class ObjectManagerScope
{
public:
    ObjectManagerScope() : mSaved(WorldObjects()), mObjects(new ObjectManager)
    {
        gGameApp->mObjectManager = mObjects;
    }
    ~ObjectManagerScope()
    {
        delete mObjects;
        gGameApp->mObjectManager = mSaved;
    }
    ObjectManagerScope(const ObjectManagerScope&) = delete;
    ObjectManagerScope& operator=(const ObjectManagerScope&) = delete;

    ObjectManager* Objects() const { return mObjects; }

private:
    ObjectManager* mSaved;
    ObjectManager* mObjects;
};
