// The platoon: the piece a player or a mission script commands, a world
// object without a model that leads up to five vehicles. Only what other
// classes read is declared so far.
#pragma once

#include "world/GameObject.h"

class Unit : public GameObject
{
};
