#include "world/ObjectClassRegistry.h"

#include <new>

#include "units/CAS.h"
#include "units/Minefield.h"
#include "units/Unit.h"
#include "world/Bridge.h"
#include "world/Foliage.h"
#include "world/Forest.h"
#include "world/GameObject.h"
#include "world/KeyPath.h"
#include "world/KeyPoint.h"
#include "world/KeyRadius.h"
#include "world/KeyRect.h"
#include "world/KeyRegion.h"
#include "world/MultiplayerPlacementRadius.h"
#include "world/PhysicalObject.h"
#include "world/Road.h"
#include "world/RoadJunction.h"
#include "world/Structure.h"
#include "world/Swamp.h"
#include "world/TextPoint.h"
#include "world/VisibleObject.h"

namespace {

template <typename T>
GameObject* Make()
{
    return new (std::nothrow) T;
}

// The factory of a class whose code is not part of the program yet: the
// readers report its name as not recognized.
GameObject* NotBuilt()
{
    return nullptr;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool EqualNamesIgnoringCase(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (LowerAscii(*a) != LowerAscii(*b))
            return false;
    }
    return *a == *b;
}

const ObjectClassEntry kObjectClassTable[kObjectClassCount + 1] = {
    {&Make<GameObject>, "GameObject"},
    {&Make<VisibleObject>, "VisibleObject"},
    {&Make<Unit>, "Unit"},
    {&Make<PhysicalObject>, "PhysicalObject"},
    {&NotBuilt, "Actor"},
    {&NotBuilt, "SpecialFX"},
    {&NotBuilt, "Tracked"},
    {&NotBuilt, "Bridgelayer"},
    {&NotBuilt, "Wheeled"},
    {&NotBuilt, "RotaryWing"},
    {&NotBuilt, "FixedWing"},
    {&NotBuilt, "Projectile"},
    {&NotBuilt, "Missile"},
    {&NotBuilt, "Bomb"},
    {&NotBuilt, "MuzzleFlash"},
    {&NotBuilt, "MachineGunMuzzleFlash"},
    {&NotBuilt, "Explosion"},
    {&NotBuilt, "MissileTrail"},
    {&NotBuilt, "Weapon"},
    {&Make<Forest>, "Forest"},
    {&Make<Bridge>, "Bridge"},
    {&Make<Foliage>, "Foliage"},
    {&Make<Structure>, "Structure"},
    {&Make<R_Road>, "R_Road"},
    {&Make<RoadJunction>, "RoadJunction"},
    {&Make<Swamp>, "Swamp"},
    {&Make<KeyPoint>, "KeyPoint"},
    {&Make<TextPoint>, "TextPoint"},
    {&Make<KeyRect>, "KeyRect"},
    {&Make<KeyRadius>, "KeyRadius"},
    {&Make<KeyPath>, "KeyPath"},
    {&Make<KeyRegion>, "KeyRegion"},
    {&Make<CAS>, "CAS"},
    {&Make<Minefield>, "Minefield"},
    {&NotBuilt, "Gibs"},
    {&Make<MultiplayerPlacementRadius>, "MultiplayerPlacementRadius"},
    {&NotBuilt, "SmokeStack"},
    {&NotBuilt, "Snow"},
    {&NotBuilt, "TreadMark"},
    {&NotBuilt, "ImpactEffect"},
    {nullptr, "TERMINATOR"},
};

GameObject* CreateObjectByClassName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const ObjectClassEntry* entry = kObjectClassTable; entry->mFactory != nullptr; ++entry) {
        if (EqualNamesIgnoringCase(entry->mName, name))
            return entry->mFactory();
    }
    return nullptr;
}
