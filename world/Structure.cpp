/*
 * Rotates a building's scaled, widened box onto the map and adds the outline to the terrain's
 * path-finding records. Binding resources starts this: one polygon is filled for the land record
 * and, for a tall structure, refilled for the air record. The outline follows the position,
 * heading and scale held at that moment.
 */
#include "world/Structure.h"

#include <cmath>
#include <new>

#include "terrain/ContainmentInfo.h"
#include "terrain/Polygon.h"
#include "terrain/Terrain.h"
#include "world/Forest.h"
#include "world/WorldAccess.h"

Structure::Structure()
{
    mFlags |= kFlagStructure;
    mDynamic = false;
}

GameObject* Structure::Clone() const
{
    return new (std::nothrow) Structure(*this);
}

void Structure::BindResources(FILE* file)
{
    PhysicalObject::BindResources(file);
    Terrain* terrain = WorldTerrain();
    if (terrain != nullptr)
        AddFootprintAreas(terrain->mPathFinder.GetRecord(false), terrain->mPathFinder.GetRecord(true));
}

void Structure::BuildFootprint(float margin, Polygon& footprint) const
{
    // The margin is added after scaling, so it stays in world units: scale 2, box maximum 5 and
    // margin 10 give 20.
    const float minX = mScale.x * mBoxMin.x - margin;
    const float minY = mScale.y * mBoxMin.y - margin;
    const float maxX = mScale.x * mBoxMax.x + margin;
    const float maxY = mScale.y * mBoxMax.y + margin;
    const float c = std::cos(mHeading);
    const float s = std::sin(mHeading);
    const Vector2 corners[5] = {{minX, minY}, {minX, maxY}, {maxX, maxY}, {maxX, minY}, {minX, minY}};
    footprint.Clear();
    for (int i = 0; i < 5; ++i) {
        const Vector2& p = corners[i];
        footprint.mPoints.At(i) = Vector2(mPosition.x + p.x * c - p.y * s, mPosition.y + p.x * s + p.y * c);
    }
    FinishFeatureOutline(footprint);
}

void Structure::AddFootprintAreas(ContainmentInfo* land, ContainmentInfo* air) const
{
    if ((mMotionFlags & (kMotionCollider | kMotionMover)) == 0)
        return;
    Polygon footprint;
    BuildFootprint(kLandMargin, footprint);
    if (land != nullptr)
        AppendAreaIfAnyFree(*land, footprint);
    // The scaled height decides: a box from 0 to 13 at scale 2 is 26 high and passes 25.
    if (mScale.z * mBoxMax.z - mScale.z * mBoxMin.z > kAirHeight && air != nullptr) {
        BuildFootprint(kAirMargin, footprint);
        AppendAreaIfAnyFree(*air, footprint);
    }
}
