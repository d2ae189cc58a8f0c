// The map's water: one flat level and square tiles of three sizes. Each size
// has one WaterSurface, a small grid mesh animated every frame (heights from
// gradient noise on hardware devices, grey shades from those heights, the
// texture scrolling) and drawn once per visible tile. TerrainWater is the
// terrain's set of the three surfaces with the mission's water settings.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/Vector3.h"

class LitTriangleListPart;
class Material;
class Mesh;

class WaterSurface
{
public:
    static constexpr int32_t kMaxMaterials = 3;

    // Noise tables reseeded from a fixed value unless told otherwise, so
    // that the shared generator (and a replayed battle) stays the same.
    static constexpr uint32_t kDefaultNoiseSeed = 1;

    // Reseeds the noise tables (and the shared generator) with the seed.
    explicit WaterSurface(uint32_t noiseSeed = kDefaultNoiseSeed);
    ~WaterSurface();

    WaterSurface(const WaterSurface&) = delete;
    WaterSurface& operator=(const WaterSurface&) = delete;

    // A grid of columns x rows vertices dx and dy apart, every face with the
    // first material; only the first three materials are kept. False for a
    // grid under 2 x 2.
    bool Build(int32_t columns, int32_t rows, float dx, float dy, int32_t materialCount,
               Material* const* materials, float uStart, float vStart);
    // Advances time by dt seconds: on hardware devices the interior vertices
    // take their noise heights and every vertex its shade; in every mode the
    // texture scrolls.
    void Update(float dt, bool hardware);
    void Update(float dt);

    void SetScroll(float u, float v);
    void SetTextureStep(float step) { mTextureStep = step; }
    // The range of gamma-table indices the shading uses.
    void SetShadeRange(int32_t low, int32_t high);
    // The mission's wave settings: kept, and nothing drawn depends on them.
    void SetWaves(const std::array<std::array<int32_t, 2>, 3>& waves) { mWaves = waves; }

    // Draws the grid with its south-west corner at the point.
    bool DrawAt(const Vector3& position);

    float mTime = 0.0f;
    std::unique_ptr<LitTriangleListPart> mPart;
    std::unique_ptr<Mesh> mMesh;
    std::array<std::array<int32_t, 2>, 3> mWaves{};
    // Texture coordinates per second.
    float mScrollU = 0.02f;
    float mScrollV = 0.02f;
    // Texture coordinates per grid column or row.
    float mTextureStep = 0.5f;
    int32_t mMaterialCount = 0;
    std::array<Material*, kMaxMaterials> mMaterials{};
    int32_t mColumns = 0;
    int32_t mRows = 0;
    int32_t mShadeMin = 55;
    int32_t mShadeMax = 255;
};

class TerrainWater
{
public:
    // Tile kinds 0, 1, 2 use surfaces of k = 8, 4, 2 cells of 16 units.
    static constexpr std::array<int32_t, 3> kSurfaceCells = {8, 4, 2};
    static constexpr float kCellSize = 16.0f;

    // Builds the three surfaces: with waterOn a (k + 1)-square grid over the
    // tile, else one quad 4 units larger than the tile whose texture step
    // grows with k / 2.
    void CreateWaterSurfaces(bool waterOn);
    // The scroll speeds reach the existing surfaces; the step waits for the
    // next CreateWaterSurfaces.
    void SetWaterTextureParameters(float step, float scrollU, float scrollV);
    void SetWaveParameters(const std::array<std::array<int32_t, 2>, 3>& waves);
    // Called every frame: remembers dt and rebuilds the surfaces when the
    // option changed since the previous call (the first call only records it).
    void UpdateWaterOption(float dt, bool waterOn);
    // Shading range 63 .. 255, then each surface advances by the last dt.
    void UpdateWater();
    // The surface for a tile kind, or null for a kind above 2 or before the
    // surfaces exist.
    WaterSurface* GetSurface(int32_t kind) const;

    // Not owned: the material library keeps them.
    std::array<Material*, WaterSurface::kMaxMaterials> mMaterials{};
    int32_t mMaterialCount = 0;
    float mTextureStep = 0.5f;
    float mScrollU = 0.02f;
    float mScrollV = 0.02f;
    std::array<std::array<int32_t, 2>, 3> mWaves{};
    std::array<std::unique_ptr<WaterSurface>, 3> mSurfaces;
    bool mDrawWater = true;
    // Seed every new surface gives the noise tables.
    uint32_t mNoiseSeed = WaterSurface::kDefaultNoiseSeed;
    float mLastStep = 0.0f;
    bool mOptionSeen = false;
    bool mWaterOn = false;
};
