/*
 * Turns the corners of a swamp's record into a closed, counter-clockwise outline with closely
 * spaced points, and keeps the swamp listed with the terrain from resource binding to destruction.
 * Reading builds the outline from the object's own position through the used corners and back.
 */
#include "world/Swamp.h"

#include <new>

#include "core/FastSqrt.h"
#include "terrain/Terrain.h"
#include "world/RoadFeatures.h"
#include "world/TemplateFields.h"
#include "world/WorldAccess.h"

Swamp::Swamp()
{
    mFlags |= kFlagSwamp;
}

Swamp::Swamp(const Swamp& other) : GameObject(other)
{
    mArea.Assign(other.mArea);
}

Swamp::~Swamp()
{
    // This also runs for a swamp that was never bound, and the terrain may already be gone.
    if (Terrain* terrain = WorldTerrain())
        terrain->UnregisterSwamp(this);
}

GameObject* Swamp::Clone() const
{
    return new (std::nothrow) Swamp(*this);
}

void Swamp::BindResources(FILE*)
{
    if (Terrain* terrain = WorldTerrain())
        terrain->RegisterSwamp(this);
}

bool Swamp::ReadTemplate(FILE* file)
{
    if (!GameObject::ReadTemplate(file))
        return false;
    mArea.Clear();
    const Vector2 first = MapPointFromFile(mPosition.x, mPosition.y);
    Vector2 current = first;
    bool anyUsed = false;
    for (int i = 0; i < kCornerCount; ++i) {
        float x = 0.0f;
        float y = 0.0f;
        if (!ReadTemplateFloat(file, x) || !ReadTemplateFloat(file, y))
            return false;
        if (x == -1.0f || y == 1.0f)
            continue;
        const Vector2 corner = MapPointFromFile(x, y);
        AddEdgePoints(current, corner);
        current = corner;
        anyUsed = true;
    }
    // Without a used corner the outline stays empty and the closing steps below are skipped.
    if (anyUsed)
        AddEdgePoints(current, first);
    if (mArea.mPoints.mCount > 0) {
        const Vector2 start = mArea.mPoints.mData[0];
        mArea.mPoints.At(mArea.mPoints.mCount) = start;
        mArea.RemoveDuplicatePoints();
        mArea.MakeCounterClockwise();
        mArea.UpdateDerived();
    }
    return ReadTemplateFloat(file, mArea.mCost);
}

void Swamp::AddEdgePoints(const Vector2& from, const Vector2& to)
{
    // Each edge adds only its start; its end is the next edge's start.
    mArea.mPoints.At(mArea.mPoints.mCount) = from;
    const Vector2 d = to - from;
    const float length = FastSqrt(d.x * d.x + d.y * d.y);
    if (!(length > 0.0f))
        return;
    // The step as a fraction of the edge: length 250 gives 0.4, so points follow at 100 and 200.
    const float c = kEdgeStep / length;
    if (!(c < 1.0f))
        return;
    for (float t = c; t < 1.0f; t += c)
        mArea.mPoints.At(mArea.mPoints.mCount) = from + t * d;
}
