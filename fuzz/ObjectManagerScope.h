// A fresh object manager made the application's for one fuzz input; the
// previous one comes back when the scope ends.
#pragma once

#include "tests/fixtures/ManagerScope.h"
#include "world/ObjectManager.h"

class ObjectManagerScope
{
public:
    ObjectManagerScope() : mObjects(new ObjectManager) { mManagers.Objects(mObjects); }
    ~ObjectManagerScope() { delete mObjects; }
    ObjectManagerScope(const ObjectManagerScope&) = delete;
    ObjectManagerScope& operator=(const ObjectManagerScope&) = delete;

    ObjectManager* Objects() const { return mObjects; }

private:
    fixtures::ManagerScope mManagers;
    ObjectManager* mObjects;
};
