// The one terrain of a loaded mission (GameApp::mTerrain): the drawing side
// of TerrainSurface plus the quadrant cache, the ground queries every object
// asks (heights with bridge decks and swamps, normals, water level, culling),
// water, sky and clouds, segment and pick-ray hits, the registered bridges
// and swamps, and the mission's season and environmental sounds. The ground
// queries are virtual so tests can answer them with doubles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "core/Matrix4.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "sound/ZemvaraSoundManager.h"
#include "terrain/CloudLayer.h"
#include "terrain/EnvironInfo.h"
#include "terrain/PathFinder.h"
#include "terrain/TerrainAtlas.h"
#include "terrain/TerrainSurface.h"
#include "terrain/WaterSurface.h"

class Bridge;
class R_Road;
class Material;
class Swamp;

class Terrain : public TerrainSurface
{
public:
    // Seasons of a mission (mSeason).
    static constexpr int32_t kSeasonSummer = 0;
    static constexpr int32_t kSeasonWinter = 1;
    static constexpr int32_t kSeasonDesert = 2;
    // Swamp ground lies at most this far below the water level.
    static constexpr float kSwampDepth = 2.5f;
    // Where the view starts after a map is loaded.
    static constexpr float kInitialViewPoint = 1500.0f;
    // Seed of the water's noise tables: fixed, so a battle replays alike.
    static constexpr uint32_t kWaterNoiseSeed = 1;

    Terrain();
    ~Terrain() override;

    // ---- loading ------------------------------------------------------------------
    // Reads "terrain.cxp", makes the culling image and opens the quadrant
    // file through the atlas (made on the first load), with the ground-type
    // map when materialCount is not 0. 0 on success, 1 on failure.
    int Load(const char* name, std::unique_ptr<uint8_t[]> groundTypes, size_t groundTypeBytes,
             int32_t materialCount);
    TerrainAtlas* GetAtlas() const { return mAtlas.get(); }
    QuadrantFile* GetQuadrantFile() const { return mAtlas != nullptr ? mAtlas->GetQuadrantFile() : nullptr; }

    // ---- ground queries -----------------------------------------------------------
    // Height of the surface a ground unit stands on: a bridge deck above the
    // ground, swamp water 2.5 below the level over deeper ground, else the
    // ground. Where the path finder's feature mask holds no registered
    // bridge or swamp, the ground is answered without asking FindBridgeAt.
    virtual float GetHeight(const Vector3& point) const;
    float GetHeight(float x, float y) const { return GetHeight(Vector3(x, y, 0.0f)); }
    // The same surface, the name drawing code and effects use.
    virtual float GetSurfaceHeight(const Vector3& point) const;
    // The unit normal of that surface: a deck's up vector, (0, 0, 1) over
    // deep swamp water, else the ground's.
    virtual void GetSurfaceNormal(const Vector3& point, Vector3& normal) const;
    // The registered bridge whose deck holds the point (last registered
    // first), or null.
    virtual Bridge* FindBridgeAt(const Vector3& point) const;
    // The quadrant file's water level; -1 (no water) without a map.
    virtual float GetWaterLevel() const;
    // Whether the point's cell of the view's culling image is marked.
    virtual bool IsPointInCullingImage(const Vector3& point) const;
    // The bare ground, ignoring bridges and water; 0 without a map.
    float GetTerrainHeight(const Vector3& point) const;
    float GetTerrainHeight(float x, float y) const { return GetTerrainHeight(Vector3(x, y, 0.0f)); }
    void GetTerrainNormal(const Vector3& point, Vector3& normal) const;
    // Material number of the 32-unit square under the point (255: none; 0
    // without a ground-type map or a map).
    uint8_t GetGroundType(const Vector3& point) const
    {
        return mAtlas != nullptr && mAtlas->IsInitialized() ? mAtlas->GetGroundType(point) : 0;
    }
    // The map's size in world units; false without an atlas.
    bool GetWorldSize(float& width, float& height) const;

    // ---- view and drawing ---------------------------------------------------------
    // Moves the quadrant cache to the position, takes the culling origin from
    // the cached block, then stores the view (the observer's form: z points
    // back) and rebuilds the footprint and culling image.
    void SetView(const Vector3& position, const Matrix4& view);
    // Clouds (when on and on a hardware device), the cells, the pick ray,
    // the debug lines and the water; returns the triangles drawn.
    int32_t Draw(const DrawSettings& settings);
    int32_t Draw() { return Draw(CurrentDrawSettings()); }
    // Drift of the clouds, the default sky colour, the water option.
    void Update(float dt);

    // ---- water --------------------------------------------------------------------
    // Gets the material of each named texture (reading name + ".cxp" first
    // when a data folder has it), then builds the surfaces.
    void LoadWaterMaterials(int32_t count, const char* const* names);
    void SetWaterTextureParameters(float step, float scrollU, float scrollV);
    void SetWaveParameters(const std::array<std::array<int32_t, 2>, 3>& waves);
    void CreateWaterSurfaces();
    void UpdateWaterOption(float dt);
    void UpdateWater();
    // Every visible water tile of the cached quadrants at the water level;
    // nothing when the level is negative.
    void DrawWater();

    // ---- sky and clouds -----------------------------------------------------------
    // Makes the plain material of that colour the viewport's background and
    // the fog colour; false when the viewport refused it.
    bool SetFogColor(uint8_t red, uint8_t green, uint8_t blue);
    void GetFogColor(uint8_t& red, uint8_t& green, uint8_t& blue) const;
    // Reads the materials file when one is named, then gets the texture's
    // material.
    void SetCloudTexture(const char* textureName, const char* materialFileName);
    // The strip between the top of the view and the horizon.
    void DrawClouds(const Vector3& farPoint, const Vector3& eye);
    // The "[EnvironInfo]" journal body: the two cloud offsets, raw.
    void WriteEnvironInfo(std::ostream& out) const { mClouds.WriteEnvironInfo(out); }
    bool ReadEnvironInfo(std::istream& in) { return mClouds.ReadEnvironInfo(in); }

    // ---- rays ---------------------------------------------------------------------
    // First point where the segment meets the ground or the water surface;
    // the hit (or hit unchanged) is kept as the last hit point.
    bool IntersectSegment(const Vector3& start, const Vector3& end, Vector3& hit);
    // IntersectSegment from the camera to mFar along the direction.
    bool IntersectRayFromEye(const Vector3& direction, Vector3& hit);
    // The pick ray starts at the camera position.
    void SetPickRay(const Vector3& direction);

    // ---- debug lines ----------------------------------------------------------------
    // Fewer than 2 points empty the slot; otherwise each point becomes a
    // vertex 2 above the ground in the next colour of the cycle red, green,
    // blue, yellow, cyan, magenta, white, and the lines are shown.
    void AddDebugPolyline(int32_t slot, int32_t count, const Vector2* points);
    // Each outline in a new slot (while slots last).
    void AddAreaOutlines(const std::vector<std::vector<Vector2>>& outlines);
    // The air record's areas and their hulls, in place of any lines shown.
    void ShowAreaOutlines();
    void ClearDebugPolylines();

    // ---- environment --------------------------------------------------------------
    // Copies the season and the environmental sounds from the record.
    void SetEnvironmentValues(const EnvironInfo& record);
    // Everything the mission's environment sets on the terrain after its
    // materials are loaded: fog colour, clouds, water, fog distances, sun
    // angle, season and sounds, light colours; then relights.
    void ApplyEnvironment(const EnvironInfo& record);

    // ---- features and pathfinding ---------------------------------------------------
    void RegisterSwamp(Swamp* swamp) { mPathFinder.RegisterSwamp(swamp); }
    // The features take themselves back as they are destroyed (PathFinder).
    void UnregisterSwamp(const Swamp* swamp) { mPathFinder.UnregisterSwamp(swamp); }
    void UnregisterBridge(const Bridge* bridge) { mPathFinder.UnregisterBridge(bridge); }
    void UnregisterRoad(const R_Road* road) { mPathFinder.UnregisterRoad(road); }
    // Pathfinding (terrain/TerrainPaths.cpp): see PathFinder. Virtual so
    // that the order tests can plan with a double.
    virtual bool FindPath(const Vector2& start, const Vector2& goal, Polygon& path, bool air, int32_t force);
    void LegalizeLandPoint(const Vector2& p, Vector2& q) const;
    // Whether a ground vehicle may stand at the point (its x and y): where
    // the path finder would route one (PathFinder::IsLandPointLegal).
    bool IsGroundDrivable(const Vector3& point) const;
    bool FindRecordPath(const Vector2& start, const Vector2& goal, Polygon& path, bool air);
    void RegisterBridge(Bridge* bridge);
    void RegisterRoad(R_Road* road);
    void RebuildBridgeNetwork();
    // 1 on a road, 2 in a swamp or on a bridge deck, else 0.
    int32_t GetSurfaceKind(const Vector3& point) const;
    bool IsNearBridgeEnd(const Vector3& point) const;
    void ClearBridgeUser(int32_t vehicleId);
    // Message 13: containment set-up, bridges, bridge network.
    void PreparePathfinding();
    bool DumpRoads(const char* fileName) const;

    // ---- members ------------------------------------------------------------------
    std::unique_ptr<TerrainAtlas> mAtlas;
    // Records of the nine cache slots.
    const uint8_t* mSlotRecords[TerrainAtlas::kSlots] = {};
    TerrainWater mWater;
    CloudLayer mClouds;
    // Kept from the mission file; not used.
    float mCloudUnused = 0.0f;
    // The cloud strip of the last frame.
    std::vector<ScreenVertex> mCloudStrip;
    // Settings of the frame being drawn.
    DrawSettings mLastDrawSettings;
    Material* mFogColorMaterial = nullptr;
    Material* mCloudMaterial = nullptr;
    Material* mWhiteMaterial = nullptr;
    // Pick ray and the last hit point.
    Vector3 mPickOrigin{0.0f, 0.0f, 0.0f};
    Vector3 mPickDirection{1.0f, 0.0f, 0.0f};
    Vector3 mLastHit{1.0f, 0.0f, 0.0f};
    bool mShowPickRay = false;
    // Debug polylines by slot, and the colour cycle's counter.
    std::vector<std::vector<Vertex>> mDebugPolylines;
    int32_t mDebugColor = 0;

    // Pathfinding and the registered bridges, swamps and roads (the
    // features are owned by the object manager).
    PathFinder mPathFinder;

    // From the environment record.
    int32_t mSeason = kSeasonSummer;
    EnvironmentSoundSettings mEnvironmentSounds;

private:
    // Whether a registered swamp's area holds the point.
    bool InSwamp(const Vector3& point) const;
    // Surface height and deck normal of the bridge under the point.
    static float DeckHeight(const Bridge& bridge, const Vector3& point, Vector3& normal);
};
