// SpecialFX, the base of the short-lived visible effects: muzzle flashes, explosions,
// debris, missile trails, burning wrecks and bullet impacts.
#pragma once

#include "world/VisibleObject.h"

class SpecialFX : public VisibleObject
{
};
