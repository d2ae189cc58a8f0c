// The strategic map: a tilted, rotatable 25 x 25 vertex model of the whole
// battle map, textured with the mission's map picture, lit by one fixed light
// and coloured by what the player may know (sensor coverage in battle,
// placement zones before it). It maps world positions to map positions and
// back, answers the ground height under a map point, picks the world point
// under a click, and draws the symbols of platoons, bridges, swamps, fords,
// minefields, strikes, routes and placement circles on top.
//
// One instance lives for the whole program (GameApp::mStrategicView). Without
// a mesh (no terrain loaded yet, or a failed build) updating, drawing and
// picking do nothing and picks answer false.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "common/renderer/Vertex.h"
#include "core/MathConstants.h"
#include "core/String.h"
#include "core/Vector3.h"

class ContainmentInfo;
class GameObject;
class Material;
class Terrain;
class Unit;

// 4 x 4 matrices of the view: 16 floats, element [r][c] at r * 4 + c, points
// as row vectors.
using Matrix4x4 = std::array<float, 16>;
void MakeIdentity4(Matrix4x4& m);
void MakeRotationX4(Matrix4x4& m, float angle);
void MakeRotationZ4(Matrix4x4& m, float angle);
// out = B x A: a point goes through B first, then A. out may not alias.
void Multiply4(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b);
// (x, y, z, 1) times the matrix, then divided by the resulting w. Inline:
// it runs for every vertex of every update.
inline void TransformPoint4(Vector3& point, const Matrix4x4& m)
{
    const float x = point.x * m[0] + point.y * m[4] + point.z * m[8] + m[12];
    const float y = point.x * m[1] + point.y * m[5] + point.z * m[9] + m[13];
    const float z = point.x * m[2] + point.y * m[6] + point.z * m[10] + m[14];
    const float w = point.x * m[3] + point.y * m[7] + point.z * m[11] + m[15];
    point.x = x / w;
    point.y = y / w;
    point.z = z / w;
}

class StrategicView
{
public:
    // Display modes, chosen by the caller of Render.
    static constexpr int kModeBattle = 0;
    static constexpr int kModePlacementInset = 1;
    static constexpr int kModeFullDisplay = 2;
    static constexpr int kModePlacementZones = 3;

    static constexpr int kColumns = 25;
    static constexpr int kRows = 25;
    static constexpr int kMaxTextPoints = 36;
    static constexpr float kMinTilt = 0.0f;
    static constexpr float kMaxTilt = 1.0471976f; // pi / 3
    static constexpr float kResetTilt = 0.5235988f; // pi / 6
    static constexpr float kResetHeading = kPi;
    // World coordinates of the playable area run from 1024 to 1024 + width.
    static constexpr float kWorldBorder = 1024.0f;
    static constexpr float kHeightScale = 3.5f;
    static constexpr float kSymbolLift = 5.0f;
    // The light, not normalised.
    static constexpr float kLightX = 2.0f;
    static constexpr float kLightY = -0.2f;
    static constexpr float kLightZ = 1.8f;
    static constexpr float kFadeStep = 0.1f;
    static constexpr float kFadeFloor = 0.4f;
    static constexpr float kBrightenStep = 0.2f;
    static constexpr float kFadeNew = 0.1f;
    // Ground-following lines: points this far apart in mesh units, at most
    // this many between the ends.
    static constexpr float kGroundLineStep = 10.0f;
    static constexpr int kMaxGroundLinePoints = 198;
    static constexpr uint32_t kGridColor = 0xFF009900u;
    static constexpr uint32_t kTextPointGridColor = 0xFF99FF99u;
    static constexpr uint32_t kRouteColor = 0xFFCC7F4Cu;
    static constexpr uint32_t kNoObject = 0xFFFFFFFFu;

    // One symbol on the map: its screen position after projection, the last
    // world position it was seen at, its object and its alpha (platoons and
    // strikes fade in and out between 0.1 and 1.0).
    struct SymbolEntry
    {
        float mDisplayX = 0.0f;
        float mDisplayY = 0.0f;
        float mDisplayZ = 0.0f;
        float mWorldX = 0.0f;
        float mWorldY = 0.0f;
        float mWorldZ = 0.0f;
        uint32_t mObjectId = kNoObject;
        float mFade = 0.0f;
    };
    using SymbolList = std::list<SymbolEntry>;

    struct Triangle
    {
        int32_t mIndex[3];
    };

    struct TextPoint
    {
        int32_t mColumnBand;
        int32_t mRowBand;
    };

    StrategicView();
    virtual ~StrategicView();

    StrategicView(const StrategicView&) = delete;
    StrategicView& operator=(const StrategicView&) = delete;

    // ---- mesh and view ----
    // Builds the mesh for the stored mode from the current terrain; without
    // a terrain or its size the view is left without a mesh. Called when a
    // mission's terrain is read and when the drawing mode changes.
    void BuildMesh();
    bool HasMesh() const { return mVertexCount > 0 && mTriangleCount > 0; }
    // The mission's map picture (file name part of the descriptor's
    // strategic bitmap, in the scenarios folder) as a material.
    void LoadMapMaterial();
    // When the display is set up again: tilt and heading back, map material
    // released, symbol lists and text points emptied, rates 0.
    void ResetView();
    void ClearSymbolLists();
    void SetTiltRate(float radiansPerSecond) { mTiltRate = radiansPerSecond; }
    void SetSpinRate(float radiansPerSecond) { mHeadingRate = radiansPerSecond; }
    void StopTilt() { mTiltRate = 0.0f; }
    void StopSpin() { mHeadingRate = 0.0f; }
    // Moves tilt and heading by the rates, re-transforms the mesh when the
    // view can have changed, relights and recolours it and refreshes the
    // symbol lists.
    void Update(float dt, bool force);

    // ---- coordinates ----
    void MapToWorld(const Vertex& mapPoint, Vector3& world) const;
    void WorldToMap(const Vector3& world, Vertex& mapPoint) const;
    // Ground height in world units under a map point; 0 (with a log line)
    // outside the mesh.
    float GetHeightOnMap(float x, float y) const;
    // The world point under a screen point; false, with the output left
    // alone, when no triangle of the mesh holds it.
    bool GetWorldPositionFromClick(int x, int y, Vector3& out) const;
    void TransformPoint(Vector3& point) const { TransformPoint4(point, mViewMatrix); }
    // View coordinates to screen coordinates for the current mode.
    void Project(Vertex& vertex) const;
    void AddTextPoint(int columnBand, int rowBand);
    void ClearTextPoints() { mTextPointCount = 0; }

    // ---- symbols and drawing ----
    // Draws inside an open scene: mesh, grid and labels, background,
    // placement circles and every symbol.
    void Render(int mode);
    // Id of the unit-list entry within 10 pixels on both axes with the
    // smallest |dx| + |dy|; kNoObject when none.
    uint32_t FindUnitMarkerAt(int x, int y) const;
    // The platoon under a screen point, or null.
    Unit* PickPlatoonAt(int x, int y) const;

    void DrawTriangle(const Triangle& triangle);
    void DrawLine(const Vector3& a, const Vector3& b, uint32_t color);
    void DrawGridLine(const Vector3& a, const Vector3& b) { DrawLine(a, b, kGridColor); }
    void DrawGroundLine(const Vector3& a, const Vector3& b, uint32_t color);
    void DrawRouteLine(const Vector3& a, const Vector3& b) { DrawGroundLine(a, b, kRouteColor); }
    void DrawSprite(float width, float height, float x, float y, float z, Material* material, float alpha);
    void DrawTintedSprite(float width, float height, float x, float y, float z, Material* material, float alpha,
                          uint32_t rgb);

    // ---- state, read by callers and tests ----
    int GetMode() const { return mMode; }
    // Sets the mode without building; Render builds when its mode differs.
    void SetMode(int mode) { mMode = mode; }
    float GetTilt() const { return mTilt; }
    float GetHeading() const { return mHeading; }
    float GetSpinRate() const { return mHeadingRate; }
    float GetTiltRate() const { return mTiltRate; }
    int GetGridInterval() const { return mGridInterval; }
    int GetVertexCount() const { return mVertexCount; }
    int GetTriangleCount() const { return mTriangleCount; }
    float GetMapWidth() const { return mMapWidth; }
    float GetMapHeight() const { return mMapHeight; }
    float GetWorldWidth() const { return mWorldWidth; }
    float GetWorldHeight() const { return mWorldHeight; }
    // Mode 0: the zoom that keeps the first view inside the 3D view (1 when
    // the map fits as it is).
    float GetBattleZoom() const { return mBattleFit.mZoom; }
    int GetTextPointCount() const { return mTextPointCount; }
    const TextPoint& GetTextPoint(int index) const { return mTextPoints[static_cast<size_t>(index)]; }
    const Vertex* GetVertices() const { return mVertices.get(); }
    const Vertex* GetViewVertices() const { return mViewVertices.get(); }
    const Triangle* GetTriangles() const { return mTriangles.get(); }
    const uint32_t* GetColors() const { return mColors.get(); }
    const SymbolList& GetUnitList() const { return mUnitList; }
    const SymbolList& GetBridgeList() const { return mBridgeList; }
    const SymbolList& GetAreaList() const { return mAreaList; }
    const SymbolList& GetMinefieldList() const { return mMinefieldList; }
    const Matrix4x4& GetViewMatrix() const { return mViewMatrix; }
    // The team colour table's entry of (team 0..4, force slot 0..4) as
    // 0xRRGGBB; white outside the table.
    static uint32_t TeamRgb(int team, int slot);
    // The "Platoon-" picture of a platoon number, clamped to A..P.
    const String& GetPlatoonBitmapName(int number) const;

    // Toggled by the console command "StratPerspective".
    bool mPerspective;

private:
    // Steps of BuildMesh.
    void CollectTextPoints();
    void FillVertices(const Terrain& terrain);
    void FillTriangles();
    // Steps of Update.
    void UpdateView(float dt, bool force);
    // Mode 0: the map is sized by the display but drawn in the 3D view beside
    // the panels; at the reset tilt and heading, perspective and heights
    // included, it would run past the view's edges. The zoom that keeps it
    // and its grid labels inside is worked out again whenever the view's
    // size, the screen size or the perspective switch has changed.
    void FitBattleMap();
    void KeepLabelsOffTheDial(const Matrix4x4& first, float viewWidth, float viewHeight);
    // Mode 0: the projection's scale at a depth, before the zoom.
    float BattleScale(float depth) const;
    void UpdateLighting();
    void UpdateColors();
    // Colour of a vertex in the placement zones of the mask (4 bits of
    // team + 1 per force slot 1..4), lit by the shade.
    static uint32_t PlacementColor(uint32_t mask, float shade);
    void RefreshSymbols();
    void AddStaticSymbol(SymbolList& list, const GameObject& object, const Vector3& world);
    bool IsPlatoonVisible(Unit& unit) const;
    void AddPlatoonSymbol(Unit& unit);
    void AddStrikeSymbol(uint32_t id, const Vector3& target);
    // A seen platoon's or strike's entry: a new one appended at 0.1, an
    // existing one brightened by 0.2.
    SymbolEntry& SeenEntry(SymbolEntry* entry);
    // World point through the map mapping, the view and the projection.
    void SetDisplayPosition(SymbolEntry& entry, const Vector3& world) const;
    // Steps of Render.
    void MakeLineMaterial();
    void DrawMesh();
    void DrawGrid();
    // Where a grid label stands on the mesh, and its picture: the rows'
    // numbers first, then the columns' letters.
    struct LabelSpot
    {
        Vector3 mMesh;
        const String* mBitmap;
    };
    std::vector<LabelSpot> LabelSpots() const;
    void DrawLabels();
    void DrawBackground();
    void DrawPlacementCircles();
    void DrawPlacementCircle(const Vector3& centre, float radius, uint32_t color);
    void DrawSymbols();
    void DrawStaticSymbols();
    void DrawContainmentOverlays();
    void DrawAreaOutlines(ContainmentInfo& areas, uint32_t color);
    void DrawUnitSymbols();
    bool IsSelectedPlatoon(const Unit& unit) const;
    void DrawSelectedOrders(Unit& unit);
    // A 16 x 16 sprite at a mesh point (lifted already) or a world point.
    void DrawSpriteAtMesh(const Vector3& mesh, Material* material);
    void DrawSpriteAtWorld(const Vector3& world, Material* material);
    // A mesh point raised by the line lift, through the view and the
    // projection, pulled 0.005 towards the viewer.
    void ToScreen(Vertex& vertex, const Vector3& mesh) const;
    Vector3 MeshPoint(int row, int column) const;
    bool IsTextPointBeside(int columnBand, int rowBand) const;
    void ReleaseMapMaterial();
    void FreeMesh();
    Terrain* CurrentTerrain() const;
    // Scaled mesh height of a ground height.
    float MeshHeight(float worldHeight) const { return worldHeight * (mMapWidth * kHeightScale / mWorldWidth); }

    Material* mMapMaterial;
    Material* mLineMaterial;
    int mColumns;
    int mRows;
    float mMapWidth;
    float mMapHeight;
    float mHighestEdge;
    float mLowestEdge;
    float mWorldWidth;
    float mWorldHeight;
    int mGridInterval;
    Matrix4x4 mViewMatrix;
    float mTiltRate;
    float mHeadingRate;
    float mTilt;
    float mHeading;
    float mFloorHeight;
    int mVertexCount;
    int mTriangleCount;
    std::unique_ptr<Vertex[]> mVertices;
    std::unique_ptr<Vertex[]> mViewVertices;
    std::unique_ptr<Triangle[]> mTriangles;
    std::unique_ptr<Vector3[]> mNormals;
    std::unique_ptr<uint32_t[]> mColors;
    // Light factor of each vertex from the last update.
    std::unique_ptr<float[]> mShades;
    float mLineLift;
    // Symbol pictures.
    String mVehicleBitmap;
    String mSwampBitmap;
    String mBridgeBitmap;
    String mFordBitmap;
    String mRallyPointBitmap;
    String mWaypointBitmap;
    String mPatrolPointBitmap;
    String mRowLabelBitmaps[6];
    String mColumnLabelBitmaps[6];
    String mPlatoonBitmaps[16];
    String mReticuleBitmap;
    String mMinefieldBitmap;
    String mBackgroundBitmapUS;
    String mBackgroundBitmapOther;
    SymbolList mUnitList;
    SymbolList mBridgeList;
    SymbolList mAreaList;
    SymbolList mMinefieldList;
    int mMode;
    // What the battle map's zoom was worked out for (a view width of -1:
    // not yet, or the mesh was built since).
    struct BattleFit
    {
        int mViewWidth = -1;
        int mViewHeight = -1;
        float mScreenScale = 0.0f;
        bool mPerspective = false;
        float mZoom = 1.0f;
        // Where the heading dial stood.
        float mDialX = 0.0f;
        float mDialY = 0.0f;
    };
    BattleFit mBattleFit;
    std::array<TextPoint, kMaxTextPoints> mTextPoints;
    int mTextPointCount;
};

// Names of the 37 symbol pictures the view draws, in the order of its table;
// the sample data writes each of them.
const std::vector<const char*>& StrategicSymbolBitmapNames();
