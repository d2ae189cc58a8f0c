// The managers world objects reach through the application object, the one
// road to each: the application (app/) makes and sets them, everything else
// reads them here. Each is null while it does not exist (no mission, or a
// test that did not make it).
#pragma once

#include <cstdint>
#include <string_view>

#include "app/GameApp.h"
#include "core/Clock.h"

class Arbiter;
class Force;
class ObjectManager;
class Observer;
class RandomGenerator;
class RulesEngine;
class Terrain;
class ZemvaraSoundManager;
struct WorldSettings;

inline ObjectManager* WorldObjects()
{
    return gGameApp != nullptr ? gGameApp->mObjectManager : nullptr;
}

// The current mission's map extent in world units (the object manager's
// mMapExtent): 0 without a world or before a mission was read.
int32_t WorldMapExtent();

inline Terrain* WorldTerrain()
{
    return gGameApp != nullptr ? gGameApp->mTerrain : nullptr;
}

inline Observer* WorldCamera()
{
    return gGameApp != nullptr ? gGameApp->mObserver : nullptr;
}

inline Arbiter* WorldArbiter()
{
    return gGameApp != nullptr ? gGameApp->mArbiter : nullptr;
}

inline RulesEngine* WorldRules()
{
    return gGameApp != nullptr ? gGameApp->mRulesEngine : nullptr;
}

// One refusal of a value a peer or a script may send on every tick: the
// first of each kind is logged, later ones only counted (the world's
// RepeatedRefusals, or one of its own without a world). Kinds are fixed
// reasons of the caller, never text from a peer.
void RefusedRepeatedly(std::string_view kind, std::string_view line);

// The local player's force; null without a rules engine or local force.
Force* WorldLocalForce();

// The local force's slot; -1 without a rules engine.
int WorldLocalForceSlot();

inline RandomGenerator* WorldRandom()
{
    return gGameApp != nullptr ? gGameApp->mRandom : nullptr;
}

inline ZemvaraSoundManager* WorldSounds()
{
    return gGameApp != nullptr ? gGameApp->mSoundManager : nullptr;
}

// The game clock's time in seconds; 0 before the clock exists.
inline float WorldTime()
{
    return gGameApp != nullptr && gGameApp->mClock != nullptr ? gGameApp->mClock->mGameTime : 0.0f;
}

// The user's options and display values the world reads
// (world/WorldSettings.h); their defaults without an application.
WorldSettings WorldOptions();
