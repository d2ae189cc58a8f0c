// A building: a physical object that never moves. One that collides cuts
// its footprint (its box plus a margin of 10) out of the land record, and
// one taller than 25 also a wider footprint (margin 60) out of the air
// record, once, when its resources are bound. Its state is PhysicalObject's.
#pragma once

#include <cstdio>

#include "world/PhysicalObject.h"

class ContainmentInfo;
class Polygon;

class Structure : public PhysicalObject
{
public:
    static constexpr float kLandMargin = 10.0f;
    static constexpr float kAirMargin = 60.0f;
    // Structures taller than this also block aircraft.
    static constexpr float kAirHeight = 25.0f;

    Structure();
    Structure(const Structure& other) = default;
    ~Structure() override = default;

    GameObject* Clone() const override;
    // PhysicalObject's binding, then the footprint areas of the terrain's
    // records.
    void BindResources(FILE* file) override;

    // The box corners a, b, c, d grown by the margin, placed at the position
    // and heading, then a again; finished as a feature outline.
    void BuildFootprint(float margin, Polygon& footprint) const;
    // The footprints of a collider or mover; either record may be null.
    void AddFootprintAreas(ContainmentInfo* land, ContainmentInfo* air) const;
};
