#include "world/ObjectClassRegistry.h"

#include <new>

#include "world/GameObject.h"
#include "world/PhysicalObject.h"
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
    {&NotBuilt, "Unit"},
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
    {&NotBuilt, "Forest"},
    {&NotBuilt, "Bridge"},
    {&NotBuilt, "Foliage"},
    {&NotBuilt, "Structure"},
    {&NotBuilt, "R_Road"},
    {&NotBuilt, "RoadJunction"},
    {&NotBuilt, "Swamp"},
    {&NotBuilt, "KeyPoint"},
    {&NotBuilt, "TextPoint"},
    {&NotBuilt, "KeyRect"},
    {&NotBuilt, "KeyRadius"},
    {&NotBuilt, "KeyPath"},
    {&NotBuilt, "KeyRegion"},
    {&NotBuilt, "CAS"},
    {&NotBuilt, "Minefield"},
    {&NotBuilt, "Gibs"},
    {&NotBuilt, "MultiplayerPlacementRadius"},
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
