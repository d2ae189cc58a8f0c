// The drawing side of the terrain: the view around the camera, its 2-D
// footprint and the 128 x 128 culling image of the 32-unit cells under it,
// the 129 x 129 lit vertex grid and the material of every cell. The grid and
// the image cover the 3 x 3 quadrants cached around the camera (4096 units
// square) and move with them a quadrant at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/renderer/Vertex.h"
#include "core/Matrix4.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "terrain/ViewClipper.h"

class Material;

class TerrainSurface
{
  public:
    static constexpr int32_t kCullingSize = 128;
    static constexpr int32_t kGridSize = kCullingSize + 1;
    static constexpr float kCellSize = 32.0f;
    static constexpr float kCullingExtent = kCullingSize * kCellSize;
    static constexpr uint8_t kCullingMark = 127;
    static constexpr int32_t kMaxDebugPolylines = 1000;
    // Screen columns the software path's horizon has room for.
    static constexpr int32_t kHorizonColumns = 1025;
    static constexpr float kHorizonReset = -999.0f;

    // What the lighting pass asks of the ground at a world point (the
    // quadrant cache fills these in; tests give their own).
    struct GroundSource
    {
        std::function<float(float x, float y)> height;
        std::function<Vector3(float x, float y)> normal;
        // Material number at the point; 255 where there is none.
        std::function<int32_t(float x, float y)> groundType;
        float waterLevel = 0.0f;
    };

    TerrainSurface();
    virtual ~TerrainSurface();

    TerrainSurface(const TerrainSurface&) = delete;
    TerrainSurface& operator=(const TerrainSurface&) = delete;

    // ---- view ---------------------------------------------------------------------
    // Half the field of view in radians; the projection is rebuilt from the
    // renderer's parameters (third row negated) only when the aspect moved by
    // more than 0.1.
    void SetProjection(float fovDegrees, float aspect, float nearDistance, float farDistance);
    // Stores the camera position and the view (world to camera, the
    // observer's form: z points back) and recomputes the footprint and the
    // culling image.
    void SetView(const Vector3& position, const Matrix4& view);
    // Footprint of the view volume on the ground, then the culling image.
    void UpdateViewVolume();

    // ---- culling image ------------------------------------------------------------
    // Sets the image's south-west corner (a quadrant's record origin); a new
    // origin relights the grid. Without one (origin quadrant not cached) the
    // image stays empty.
    void SetCullingOrigin(float x, float y);
    void ClearCullingOrigin() { mHasCullingOrigin = false; }
    void BuildCullingImage();
    bool IsPointInCullingImage(const Vector3& point) const;
    bool IsSquareInCullingImage(float x, float y) const;
    // Whether the rectangle at height 200, or the ground under it, can be
    // seen.
    bool IsRectangleInView(const Vector2& min, const Vector2& max) const;
    // The heights the ground of a map spans (twice a height byte) and the
    // height at which a rectangle is tested first.
    static constexpr float kLowestGround = 0.0f;
    static constexpr float kHighestGround = 512.0f;
    static constexpr float kRectangleTestHeight = 200.0f;
    // Whether anything of the closed outline (first corner repeated) lies
    // in the view volume.
    bool IsOutlineInView(const std::array<Vector3, 5>& outline) const;
    bool ToggleFreeze()
    {
        mFrozen = !mFrozen;
        return mFrozen;
    }

    // Reverses the points when the turn at the first point, from the first
    // edge to the edge towards the last point, is clockwise.
    static void OrientCounterClockwise(Vector2* points, int32_t count);
    // Scan-converts a convex polygon (cell centres at +0.5) into a size x size
    // image, widening each row's span by one cell on each side.
    static void FillPolygon(uint8_t* image, int32_t size, const Vector2* points, int32_t count,
                            uint8_t value);

    // ---- lighting and materials ---------------------------------------------------
    void SetSunAzimuth(float degrees);
    void SetSunEquatorial(float degrees);
    void SetAmbient(float red, float green, float blue) { mAmbient = {red, green, blue}; }
    void SetDirectional(float red, float green, float blue) { mDirectional = {red, green, blue}; }
    // Four pointers per ground material: base, then variants "a", "b", "c".
    void SetGroundMaterialTable(std::vector<Material*> materials);
    // The same from texture names (four per ground material), each material
    // got from the renderer's library and made when missing; relights.
    void SetGroundMaterials(const std::vector<std::string>& textureNames);
    // AddTransition with the named material; an unused material is released.
    bool AddTransitionMaterial(int32_t storedCode, const char* textureName);
    // Enters a transition under the key of the stored code (1-based corner
    // numbers NW, NE, SE, SW in the low nibbles of its bytes, file order); a
    // key already present keeps its material and the call returns false.
    bool AddTransition(int32_t storedCode, Material* material);
    static uint32_t TransitionKey(int32_t storedCode);
    // (NW << 24) | (NE << 16) | (SE << 8) | SW of the corner ground types.
    static uint32_t CellCode(int32_t sw, int32_t se, int32_t ne, int32_t nw);
    // Colour of a vertex with that normal under the current sun and colours,
    // through the gamma table.
    uint32_t LightColor(const Vector3& normal, const uint8_t* gammaTable) const;
    // Relights the grid and chooses the cell materials for the current
    // culling origin; without a ground source nothing changes.
    void ComputeLighting();

    // ---- drawing ------------------------------------------------------------------
    // What a frame's drawing depends on outside the terrain.
    struct DrawSettings
    {
        bool antiAlias = false;
        bool fogOn = true;
        // The display's software path and its width: at 640 the cells go
        // nearest first.
        bool software = false;
        int32_t displayWidth = 0;
        // Clouds draw only when on and on a hardware device.
        bool cloudsOn = false;
        bool hardware = false;
        bool waterOn = true;
    };
    // Settings from the application's options and display.
    static DrawSettings CurrentDrawSettings();
    // Render states, then every marked cell that has a material as one
    // 4-vertex fan; returns the triangles drawn.
    int32_t Draw(const DrawSettings& settings);
    int32_t Draw() { return Draw(CurrentDrawSettings()); }
    // The two halves of Draw: the render states (and a new aspect's view
    // volume), then the cells.
    void BeginDraw(const DrawSettings& settings);
    int32_t DrawCells(const DrawSettings& settings);
    // The marked cells with a material, in drawing order (cell = row x 128
    // + column). The software path at 640 goes nearest first by the ground
    // distance (x and y only) from the camera to the cell's south-west
    // vertex: the order in which a heightfield hides itself.
    std::vector<int32_t> CellsToDraw(const DrawSettings& settings) const;
    // CellsToDraw less, on the software path at 640, the cells the horizon
    // test hides (the horizon is reset first).
    std::vector<int32_t> VisibleCells(const DrawSettings& settings);

    // ---- horizon of the software path ---------------------------------------------
    // Per screen column, the highest screen point (measured up from the
    // bottom edge) of the cells drawn so far.
    void ResetHorizon() { mHorizon.fill(kHorizonReset); }
    // Clips the cell's four corners (mViewProjection's clip coordinates)
    // against the screen, then raises the horizon under every edge of what
    // remains. Hidden: nothing remains, or no column was raised and the
    // outline touched neither screen side.
    bool IsCellHidden(const ViewClipper::Point (&corners)[4]);
    bool IsCellHidden(int32_t cell);

    // ---- debug polylines ----------------------------------------------------------
    int32_t NextDebugPolylineSlot();
    void ClearDebugPolylines();

  private:
    void UpdateSunDirection();

  public:
    // ---- members ------------------------------------------------------------------
    // View.
    Vector3 mPosition{0.0f, 0.0f, 0.0f};
    float mHalfFov = 0.5235988f;
    float mNear = 1.0f;
    float mFar = 1000.0f;
    float mAspect = 1.0f;
    Matrix4 mViewProjection;
    Matrix4 mView;
    Matrix4 mProjection;
    // Footprint: eye, the four far corners, the eye again; view direction;
    // point count (3, 4 or 5) and the points' indices in drawing order.
    std::array<Vector2, 6> mFootprint{};
    Vector2 mViewDirection{0.0f, 1.0f};
    int32_t mFootprintCount = 0;
    std::array<int32_t, 5> mFootprintOrder{};
    int32_t mTriangleCount = 0;
    ViewClipper mDeviceClipper{-1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f};
    ViewClipper mScreenClipper{0.0f, 640.0f, 0.0f, 480.0f, 0.0f, 1.0f};
    // The software path's horizon, one value per screen column.
    std::array<float, kHorizonColumns> mHorizon{};
    bool mViewChanged = true;
    // Culling image and cell materials, row-major from the south row.
    std::vector<Material*> mGroundMaterials;
    int32_t mCullingSize = kCullingSize;
    std::vector<Material*> mCellMaterials;
    std::vector<uint8_t> mCullingImage;
    Vector2 mCullingOrigin{0.0f, 0.0f};
    bool mHasCullingOrigin = false;
    // Origin handed over by the cache, taken on the next image build.
    Vector2 mPendingOrigin{0.0f, 0.0f};
    // Whether the grid was lit for mCullingOrigin.
    bool mLit = false;
    float mCullingScale = kCullingSize / kCullingExtent;
    // Debug polylines.
    bool mShowOutlines = false;
    int32_t mDebugPolylineCount = 0;
    // Lit vertex grid, row-major from the south row, and the ground type
    // at each vertex (work space of ComputeLighting).
    std::vector<Vertex> mVertexGrid;
    std::vector<int32_t> mVertexTypes;
    // Lighting (colours in 0 .. 255 units, values above saturate).
    float mSunAzimuth = 0.0f;
    float mSunEquatorial = 0.0f;
    Vector3 mSunDirection{0.0f, 0.0f, 1.0f};
    std::array<float, 3> mAmbient{180.0f, 180.0f, 180.0f};
    std::array<float, 3> mDirectional{300.0f, 300.0f, 300.0f};
    std::array<uint8_t, 3> mFogColor{0, 0, 0};
    float mFogNear = 150.0f;
    float mFogFar = 800.0f;
    bool mDrawWater = true;
    bool mRandomVariation = true;
    bool mFrozen = false;
    // "Grid": cells drawn as lines along their edges instead of filled.
    bool mWireframe = false;
    std::map<uint32_t, Material*> mTransitions;
    // Materials this surface got by name; released with it.
    std::vector<Material*> mOwnedMaterials;
    // Ground the lighting pass reads; empty until a map is loaded.
    GroundSource mGround;
    // Gamma table the lighting uses; null means the renderer's.
    const uint8_t* mGammaTable = nullptr;
};
