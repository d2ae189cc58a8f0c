// The rows of the class table (world/ObjectClassRegistry.h): each class
// name with the factory of its default object, in the fixed order, beside
// the classes they make. The look-up by name stays in world/.
#include "world/ObjectClassRegistry.h"

#include <new>

#include "units/Actor.h"
#include "units/Bridgelayer.h"
#include "units/Bomb.h"
#include "units/CAS.h"
#include "units/EffectBase.h"
#include "units/Explosion.h"
#include "units/FixedWing.h"
#include "units/Gibs.h"
#include "units/ImpactEffect.h"
#include "units/MachineGunMuzzleFlash.h"
#include "units/Minefield.h"
#include "units/Missile.h"
#include "units/Projectile.h"
#include "units/MissileTrail.h"
#include "units/MuzzleFlash.h"
#include "units/RotaryWing.h"
#include "units/SmokeStack.h"
#include "units/Snow.h"
#include "units/Tracked.h"
#include "units/TreadMark.h"
#include "units/Unit.h"
#include "units/Weapon.h"
#include "units/Wheeled.h"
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

// Each instantiation is an ordinary function with the same signature, so the table can hold plain
// pointers to factories of different types. T needs a default constructor and must convert to
// GameObject, which the return statement checks at compile time. The caller gets the new object
// through the base pointer.
template <typename T>
GameObject* Make()
{
    // A failed allocation gives null instead of an exception, so a caller has to test the result.
    // The nothrow form covers only the allocation; an exception from T's constructor would still
    // pass through.
    return new (std::nothrow) T;
}

} // namespace

// The array bound is the class count plus one for the closing row, whose null factory must not be
// called. Too many rows do not compile, while too few leave zeroed rows after TERMINATOR, so a new
// class needs its include, its row before the closing one and a count raised by one. Nothing at
// compile time ties the quoted name to the type beside it.
const ObjectClassEntry kObjectClassTable[kObjectClassCount + 1] = {
    {&Make<GameObject>, "GameObject"},
    {&Make<VisibleObject>, "VisibleObject"},
    {&Make<Unit>, "Unit"},
    {&Make<PhysicalObject>, "PhysicalObject"},
    {&Make<Actor>, "Actor"},
    {&Make<SpecialFX>, "SpecialFX"},
    {&Make<Tracked>, "Tracked"},
    {&Make<Bridgelayer>, "Bridgelayer"},
    {&Make<Wheeled>, "Wheeled"},
    {&Make<RotaryWing>, "RotaryWing"},
    {&Make<FixedWing>, "FixedWing"},
    {&Make<Projectile>, "Projectile"},
    {&Make<Missile>, "Missile"},
    {&Make<Bomb>, "Bomb"},
    {&Make<MuzzleFlash>, "MuzzleFlash"},
    {&Make<MachineGunMuzzleFlash>, "MachineGunMuzzleFlash"},
    {&Make<Explosion>, "Explosion"},
    {&Make<MissileTrail>, "MissileTrail"},
    {&Make<Weapon>, "Weapon"},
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
    {&Make<Gibs>, "Gibs"},
    {&Make<MultiplayerPlacementRadius>, "MultiplayerPlacementRadius"},
    {&Make<SmokeStack>, "SmokeStack"},
    {&Make<Snow>, "Snow"},
    {&Make<TreadMark>, "TreadMark"},
    {&Make<ImpactEffect>, "ImpactEffect"},
    {nullptr, "TERMINATOR"},
};
