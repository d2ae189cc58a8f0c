// What the munitions take with their target and leave when they burst:
// the aim error, debris and the blast's hits. Shared by shells, bombs and
// missiles.
#pragma once

#include <cstdint>

#include "core/Quat.h"
#include "core/Vector3.h"

class GameObject;
class MessageArg;

// The aim error an argument holds, when it is an offset the stored-place
// checks take (finite, within any map); null otherwise.
const Vector3* UsableAimError(const MessageArg* arg);

// A "Gibs" at the point with the orientation, living for lifetime seconds,
// launched in the style with no pieces: a flash, a ring, a fireball and a
// scorch mark that goes with the burst. Nothing without the template.
void SpawnMunitionDebris(const Vector3& point, const Quat& orientation, float lifetime, int style);

// Message 10 from the shooter to every collidable object within the radius
// of the point, then to a bridge whose deck holds the shooter's position.
// skipMunitions leaves out bombs and missiles and the object with the
// launcher's id.
void SendMunitionBlast(GameObject& shooter, const Vector3& point, float radius, bool skipMunitions,
                       uint32_t launcherId);
