// The per-vehicle order controller: turns a vehicle's orders and sightings
// into drive commands and fire. Only what the close air support asks of it
// is declared so far.
#pragma once

#include "core/Vector2.h"

class VehicleOrderController
{
public:
    virtual ~VehicleOrderController() = default;
    // The current destination; false when there is none.
    virtual bool GetPosition(Vector2& out) const = 0;
};
