// The terrain's pathfinding calls: each answers through its PathFinder.
#include "app/GameApp.h"
#include "terrain/Terrain.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

bool Terrain::FindPath(const Vector2& start, const Vector2& goal, Polygon& path, bool air, int32_t force)
{
    return mPathFinder.FindPath(start, goal, path, air, force);
}

// The path finder returns the legal point, which is handed back through q; p itself is taken as
// const and stays the caller's input.
void Terrain::LegalizeLandPoint(const Vector2& p, Vector2& q) const
{
    q = mPathFinder.LegalizeLandPoint(p);
}

// The height is dropped before asking, so points one above the other get the same answer.
bool Terrain::IsGroundDrivable(const Vector3& point) const
{
    return mPathFinder.IsLandPointLegal(Vector2(point.x, point.y));
}

bool Terrain::FindRecordPath(const Vector2& start, const Vector2& goal, Polygon& path, bool air)
{
    return mPathFinder.FindRecordPath(start, goal, path, air);
}

void Terrain::RegisterBridge(Bridge* bridge)
{
    mPathFinder.RegisterBridge(bridge);
}

void Terrain::RegisterRoad(R_Road* road)
{
    mPathFinder.RegisterRoad(road);
}

void Terrain::RebuildBridgeNetwork()
{
    mPathFinder.RebuildBridgeNetwork();
}

int32_t Terrain::GetSurfaceKind(const Vector3& point) const
{
    return mPathFinder.GetSurfaceKind(Vector2(point.x, point.y));
}

bool Terrain::IsNearBridgeEnd(const Vector3& point) const
{
    return mPathFinder.IsNearBridgeEnd(Vector2(point.x, point.y));
}

void Terrain::ClearBridgeUser(int32_t vehicleId)
{
    mPathFinder.ClearBridgeUser(vehicleId);
}

// Hands the path finder the list of all world objects, or null when there is no object manager, so
// the call is made either way. The list is passed by pointer and stays the object manager's.
void Terrain::PreparePathfinding()
{
    const ObjectManager* objects = WorldObjects();
    mPathFinder.PreparePathfinding(objects != nullptr ? &objects->GetAllObjects() : nullptr);
}

bool Terrain::DumpRoads(const char* fileName) const
{
    return mPathFinder.DumpRoads(fileName);
}
