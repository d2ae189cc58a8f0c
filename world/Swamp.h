// A swamp: an invisible world object whose area polygon the terrain lowers
// to just below the water level and reports as swampy ground. The polygon's
// cost value holds the swamp value of the mission file.
#pragma once

#include <cstdio>

#include "core/Vector2.h"
#include "terrain/Polygon.h"
#include "world/GameObject.h"

class Swamp : public GameObject
{
public:
    // Spacing of the points along the outline's edges.
    static constexpr float kEdgeStep = 100.0f;
    static constexpr int kCornerCount = 5;

    Swamp();
    // The GameObject part and a copy of the outline.
    Swamp(const Swamp& other);
    // Leaves the current terrain's swamp list.
    ~Swamp() override;

    GameObject* Clone() const override;
    // Registers with the terrain.
    void BindResources(FILE* file) override;
    // GameObject's record, five corners (x = -1 or y = 1 unused; y measured
    // from the north edge) and the swamp value. Corners are clipped to the
    // map's extent.
    bool ReadTemplate(FILE* file) override;

    // Appends from, then points every 100 units towards to (to excluded).
    void AddEdgePoints(const Vector2& from, const Vector2& to);

    Polygon mArea;
};
