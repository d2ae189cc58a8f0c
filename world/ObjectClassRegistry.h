// The class table: the forty class names a mission file may give a template
// or an instance, each with the factory that makes a default object of that
// class, ended by the terminator entry. Also the class flag bits: every class
// constructor ORs in its own bit, so an object carries the bits of its class
// and all its bases, and code tests classes with masks on GameObject::mFlags.
#pragma once

#include <cstdint>

class GameObject;

inline constexpr uint32_t kFlagActor = 0x1;
inline constexpr uint32_t kFlagBridge = 0x2;
inline constexpr uint32_t kFlagBridgelayer = 0x4;
inline constexpr uint32_t kFlagBomb = 0x8;
inline constexpr uint32_t kFlagCAS = 0x10;
inline constexpr uint32_t kFlagForest = 0x20;
inline constexpr uint32_t kFlagFixedWing = 0x40;
inline constexpr uint32_t kFlagFoliage = 0x80;
inline constexpr uint32_t kFlagGameObject = 0x100;
inline constexpr uint32_t kFlagKeyPath = 0x200;
inline constexpr uint32_t kFlagKeyPoint = 0x400;
inline constexpr uint32_t kFlagKeyRadius = 0x800;
inline constexpr uint32_t kFlagKeyRect = 0x1000;
inline constexpr uint32_t kFlagKeyRegion = 0x2000;
inline constexpr uint32_t kFlagPlacementRadius = 0x4000;
inline constexpr uint32_t kFlagMinefield = 0x8000;
inline constexpr uint32_t kFlagMissile = 0x10000;
inline constexpr uint32_t kFlagObserver = 0x20000;
inline constexpr uint32_t kFlagPhysicalObject = 0x40000;
inline constexpr uint32_t kFlagProjectile = 0x80000;
inline constexpr uint32_t kFlagRoad = 0x100000;
inline constexpr uint32_t kFlagRotaryWing = 0x200000;
inline constexpr uint32_t kFlagSpecialFX = 0x400000;
inline constexpr uint32_t kFlagStructure = 0x800000;
inline constexpr uint32_t kFlagSwamp = 0x1000000;
inline constexpr uint32_t kFlagTextPoint = 0x2000000;
inline constexpr uint32_t kFlagTracked = 0x4000000;
inline constexpr uint32_t kFlagUnit = 0x8000000;
inline constexpr uint32_t kFlagVisibleObject = 0x10000000;
inline constexpr uint32_t kFlagWeapon = 0x20000000;
inline constexpr uint32_t kFlagWheeled = 0x40000000;

// Makes one default-constructed object of its class, unregistered and
// without an id; null when memory runs out, and for a class whose code is
// not part of the program yet (the name then counts as not recognized).
using ObjectFactory = GameObject* (*)();

struct ObjectClassEntry
{
    ObjectFactory mFactory; // null only in the terminator
    const char* mName;
};

inline constexpr int kObjectClassCount = 40;

// The forty classes in their fixed order, then {null, "TERMINATOR"}. The
// rows live beside the classes, in units/ObjectClassTable.cpp.
extern const ObjectClassEntry kObjectClassTable[kObjectClassCount + 1];

// Walks the table up to the terminator and calls the factory of the first
// entry whose name equals the name ignoring case; null when none matches.
GameObject* CreateObjectByClassName(const char* name);

// Byte-wise equality with the letters A-Z folded to lower case; the rule for
// class and template names.
bool EqualNamesIgnoringCase(const char* a, const char* b);
