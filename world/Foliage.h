// A single plant: a physical object that never moves or takes collision
// impulses. Its state is PhysicalObject's.
#pragma once

#include "world/PhysicalObject.h"

class Foliage : public PhysicalObject
{
public:
    Foliage();
    Foliage(const Foliage& other) = default;
    ~Foliage() override = default;

    GameObject* Clone() const override;
};
