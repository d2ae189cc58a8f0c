// The effect templates of every bundled mission: the flashes, explosions,
// debris, burning-wreck smoke, bullet strikes, missile trails and tread
// marks that weapons, munitions, hits and vehicles make by template name.
// Each is a visible object with no model list; what it draws (the textures
// and debris kits of tools/sample_data/Effects.cpp) comes from its class.
// The lifetime is the template's: an effect whose maker gives it none ends
// when what it shows has played out, and a maker that sets its own (debris,
// smoke, a finished tread mark, a dying missile's trail) replaces it.
#pragma once

#include <cstdint>
#include <string>

#include "fixtures/MissionWriter.h"

namespace missions
{
struct BundledEffect
{
    const char* mName;     // template name and class name alike
    float mLifetime;       // seconds; -1 for none
    float mSize = 1.0f;    // the object's scale once made
};

// The template reader multiplies a stored scale by this.
inline constexpr float kTemplateScaleFactor = 1.5f;

inline constexpr BundledEffect kBundledEffects[] = {
    // A gun's flash: nine cells over one second, drawn at the object's
    // scale (ten units) as it was when made.
    {"MuzzleFlash", 1.0f, 10.0f},
    // A machine gun's burst: single-cell stars that follow the muzzle;
    // a flicker per burst.
    {"MachineGunMuzzleFlash", 0.25f, 10.0f},
    // A shell's burst: nine cells over one second.
    {"Explosion", 1.0f},
    // Debris and scorch: the heavy guns' shells and bombs set 10 s and
    // 5 s; a destroyed vehicle's or aircraft's debris keeps these 10 s.
    {"Gibs", 10.0f},
    // A burning wreck: the hit handler sets 30 s (60 s for the large fire).
    {"SmokeStack", 30.0f},
    // A bullet strike: four cells over 0.2 s.
    {"ImpactEffect", 0.2f},
    // Lives with its missile (no lifetime while it flies: the stars glow and
    // smoke is made); the missile gives it 5 s to fade when it is gone.
    {"MissileTrail", -1.0f},
    // Grows while its vehicle lays it; the vehicle gives the finished mark
    // its lifetime.
    {"TreadMark", -1.0f},
};

// Appends the templates; the number written.
inline int32_t WriteEffectTemplates(fixtures::MissionWriter& w)
{
    int32_t count = 0;
    for (const BundledEffect& effect : kBundledEffects) {
        fixtures::GameObjectRecord g;
        g.scale = effect.mSize / kTemplateScaleFactor;
        g.lifetime = effect.mLifetime;
        fixtures::VisibleObjectRecord v;
        v.resourceName = "";
        v.groundClamp = 0;
        v.alignToGround = 0;
        w.TemplateHeader(effect.mName, effect.mName).GameObjectData(g).VisibleObjectData(v);
        ++count;
    }
    return count;
}
} // namespace missions
