/*
 * Turns the terrain into a square grid mesh and shows it as a tilted, turning map with shading and
 * colours for sensor range or placement zones. BuildMesh must succeed first: it sizes the map,
 * samples the heights and ends with a forced Update. After that, Update turns the mesh, fits it to
 * the battle view, lights it, colours it and refreshes the symbols, in that order. The unturned
 * vertices stay as the reference for all coordinate conversions, while a second array with the
 * same indices holds the turned copy that Project moves to the screen. Map x runs against world x,
 * so conversions in both directions mirror that axis.
 */
#include "screens/StrategicView.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <sstream>

#include "app/AppAccess.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "common/renderer/Material.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Viewport.h"
#include "core/LogStream.h"
#include "core/Quat.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "game/ScenarioFileName.h"
#include "screens/CompassDial.h"
#include "terrain/QuadrantFile.h"
#include "terrain/Terrain.h"
#include "world/GameObject.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

// Playable size = the terrain's size less a border of 1024 on each side.
constexpr float kBorderTotal = 2048.0f;
// The battle map's width as a share of the display's: 1024 pixels give 665.6 map units.
constexpr float kMapWidthShare = 0.65f;
constexpr float kInsetMapSize = 287.7f;
constexpr float kFullMapSize = 256.0f;
constexpr float kLineLift = 0.5f;
// Added to the light of every vertex, so slopes turned away from the light stay visible.
constexpr float kAmbientShade = 0.2f;
// Grey level, out of 255, of battle map vertices outside the local force's sensor range.
constexpr float kDarkGrey = 100.0f;
// Pixels kept free inside each edge of the battle's 3D view for the grid's
// letters and numbers, which stand 15 map units and half a 16-pixel picture
// outside the map.
constexpr float kLabelRoom = 28.0f;
// Distance from a label's centre to its picture's corner (16 x 16), and
// the steps by which the map shrinks to keep labels off the heading dial.
constexpr float kLabelClearance = 11.5f;
// From a zoom of 1.0 it takes at most 69 steps of 0.98 to get down to the minimum of 0.25, which
// bounds the loop that uses them.
constexpr float kZoomStep = 0.98f;
constexpr float kMinBattleZoom = 0.25f;

// The projection's depth of a view z: the nearer, the larger.
float ViewDepth(float z)
{
    // A point at z 0 has depth 0.5 and one at z 500 has 1.0; from z -500 down the depth stays 0
    // and does not turn negative.
    return z + 500.0f > 0.0f ? (z + 500.0f) * 0.001f : 0.0f;
}

// The view matrix: the heading's turn first, then the tilt.
void MakeViewMatrix4(Matrix4x4& out, float tilt, float heading)
{
    Matrix4x4 tiltTurn;
    Matrix4x4 headingTurn;
    MakeRotationX4(tiltTurn, -tilt);
    MakeRotationZ4(headingTurn, -heading);
    // Multiply4 puts its last argument on the left, so this is headingTurn times tiltTurn;
    // swapping the two would reverse the order of the turns.
    Multiply4(out, tiltTurn, headingTurn);
}

// "ScreenSize" as the projection's factor: 10 gives 1.0, 0 gives 0.5.
float ScreenScale()
{
    // Without a game or its options the setting counts as 10, the full scale.
    const int screenSize = gGameApp != nullptr && gGameApp->mOptions != nullptr ? gGameApp->mOptions->mScreenSize : 10;
    // Each step below 10 takes off 0.05, so 7 gives 0.85; values outside 0 to 10 are clamped
    // first.
    return 1.0f - static_cast<float>(10 - std::clamp(screenSize, 0, 10)) * 0.05f;
}

uint8_t ColorByte(float value)
{
    // Rounds to the nearest whole number, in the default rounding mode with halves going to the
    // even one: 127.5 gives 128, 0.5 gives 0.
    const float rounded = std::nearbyint(value);
    // Written as a negated comparison so that a NaN also ends as 0 and does not reach the cast.
    if (!(rounded > 0.0f))
        return 0;
    return rounded >= 255.0f ? 255 : static_cast<uint8_t>(rounded);
}

// An opaque grey with the same byte in all three channels: level 128 gives 0xFF808080.
uint32_t PackGrey(float level)
{
    const uint32_t g = ColorByte(level);
    return 0xFF000000u | (g << 16) | (g << 8) | g;
}

// Barycentric test in two dimensions: p = a + u (b - a) + v (c - a).
bool InsideTriangle(float px, float py, const Vertex& a, const Vertex& b, const Vertex& c, float& u, float& v)
{
    // The equations are solved for v first and then for u by dividing by b.x - a.x, so a vertical
    // edge a-b needs the other branch. With a (0,0), b (4,0), c (0,4) and p (1,2) the denominator
    // is 16, v is 0.5 and u is 0.25: inside.
    if (b.x != a.x) {
        const float denominator = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // Zero means that the three corners lie on one line, so no point has a unique u and v.
        if (denominator == 0.0f)
            return false;
        v = ((b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x)) / denominator;
        if (!(v >= 0.0f && v <= 1.0f))
            return false;
        u = ((px - a.x) - (c.x - a.x) * v) / (b.x - a.x);
    } else {
        // With a and b at the same x, the x equation holds v alone. It has no solution if c shares
        // that x too, and u has none if a and b coincide.
        if (c.x == a.x || b.y == a.y)
            return false;
        v = (px - a.x) / (c.x - a.x);
        if (!(v >= 0.0f && v <= 1.0f))
            return false;
        u = ((py - a.y) - (c.y - a.y) * v) / (b.y - a.y);
    }
    // The edges count as inside, so a point on an edge shared by two triangles belongs to both and
    // callers get the one they test first.
    return u >= 0.0f && u + v <= 1.0f;
}

} // namespace

// ---- 4 x 4 matrices ---------------------------------------------------------------------

void MakeIdentity4(Matrix4x4& m)
{
    // The matrix is stored row by row, so element (r, c) is at r * 4 + c and the diagonal is at 0,
    // 5, 10 and 15.
    m.fill(0.0f);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Angle in radians. The x row and column stay those of the identity, so a point's x does not
// change.
void MakeRotationX4(Matrix4x4& m, float angle)
{
    MakeIdentity4(m);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m[5] = c;
    m[6] = -s;
    m[9] = s;
    m[10] = c;
}

void MakeRotationZ4(Matrix4x4& m, float angle)
{
    MakeIdentity4(m);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m[0] = c;
    m[1] = -s;
    m[4] = s;
    m[5] = c;
}

// Computes b times a, not a times b. The result is written while both inputs are still being read,
// so out must be neither of them.
void Multiply4(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += b[static_cast<size_t>(r * 4 + k)] * a[static_cast<size_t>(k * 4 + c)];
            out[static_cast<size_t>(r * 4 + c)] = sum;
        }
}

// ---- construction -----------------------------------------------------------------------

StrategicView::StrategicView()
    : mPerspective(true), mMapMaterial(nullptr), mLineMaterial(nullptr), mColumns(kColumns), mRows(kRows),
      mMapWidth(1.0f), mMapHeight(1.0f), mHighestEdge(0.0f), mLowestEdge(1000000.0f), mWorldWidth(8192.0f),
      mWorldHeight(8192.0f), mGridInterval(4), mTiltRate(0.0f), mHeadingRate(0.0f), mTilt(kResetTilt),
      mHeading(kResetHeading), mFloorHeight(0.0f), mVertexCount(0), mTriangleCount(0), mLineLift(kLineLift),
      mMode(kModeBattle), mTextPoints{}, mTextPointCount(0)
{
    // Gives the matrix a valid value for the time before the first UpdateView.
    MakeIdentity4(mViewMatrix);
    // The names are taken strictly in table order, and the label arrays take as many as they have
    // elements. A name added to or moved in the table needs the same change here, or every later
    // bitmap shifts.
    const std::vector<const char*>& names = StrategicSymbolBitmapNames();
    size_t next = 0;
    mVehicleBitmap = names[next++];
    mSwampBitmap = names[next++];
    mBridgeBitmap = names[next++];
    mFordBitmap = names[next++];
    mRallyPointBitmap = names[next++];
    mWaypointBitmap = names[next++];
    mPatrolPointBitmap = names[next++];
    for (String& name : mRowLabelBitmaps)
        name = names[next++];
    for (String& name : mColumnLabelBitmaps)
        name = names[next++];
    for (String& name : mPlatoonBitmaps)
        name = names[next++];
    mReticuleBitmap = names[next++];
    mMinefieldBitmap = names[next++];
    mBackgroundBitmapUS = "stratback-us.bmp";
    mBackgroundBitmapOther = "stratback-china.bmp";
}

StrategicView::~StrategicView()
{
    ReleaseMapMaterial();
    FreeMesh();
    ClearSymbolLists();
    // The line material is deleted directly, while the map material goes back through the renderer
    // that handed it out.
    delete mLineMaterial;
}

const std::vector<const char*>& StrategicSymbolBitmapNames()
{
    // Order matters to the constructor: 7 symbols, 6 row labels, 6 column labels, 16 platoons,
    // then the reticule and the minefield, 37 names in all. The table is built at the first call
    // and lives until the program ends, so the returned reference stays valid.
    static const std::vector<const char*> kNames = {
        "Vehicle.bmp",     "Swamp.bmp",       "Bridge.bmp",      "Ford.bmp",        "RallyPoint.bmp",
        "Waypoint.bmp",    "Patrolpoint.bmp", "MapText-1.bmp",   "MapText-2.bmp",   "MapText-3.bmp",
        "MapText-4.bmp",   "MapText-5.bmp",   "MapText-6.bmp",   "MapText-A.bmp",   "MapText-B.bmp",
        "MapText-C.bmp",   "MapText-D.bmp",   "MapText-E.bmp",   "MapText-F.bmp",   "Platoon-A.bmp",
        "Platoon-B.bmp",   "Platoon-C.bmp",   "Platoon-D.bmp",   "Platoon-E.bmp",   "Platoon-F.bmp",
        "Platoon-G.bmp",   "Platoon-H.bmp",   "Platoon-I.bmp",   "Platoon-J.bmp",   "Platoon-K.bmp",
        "Platoon-L.bmp",   "Platoon-M.bmp",   "Platoon-N.bmp",   "Platoon-O.bmp",   "Platoon-P.bmp",
        "StratReticule.bmp", "Minefield.bmp",
    };
    return kNames;
}

const String& StrategicView::GetPlatoonBitmapName(int number) const
{
    // Numbers out of range take the nearest picture: -1 gives Platoon-A and 20 gives Platoon-P.
    return mPlatoonBitmaps[static_cast<size_t>(std::clamp(number, 0, 15))];
}

Terrain* StrategicView::CurrentTerrain() const
{
    return WorldTerrain();
}

void StrategicView::ReleaseMapMaterial()
{
    if (mMapMaterial != nullptr)
        gRenderer.RemoveMaterial(mMapMaterial);
    // Clearing the pointer lets this be called repeatedly, as ResetView, BuildMesh and the
    // destructor do, without removing the material twice.
    mMapMaterial = nullptr;
}

void StrategicView::FreeMesh()
{
    // The counts go to zero together with the arrays, because the per-vertex loops trust
    // mVertexCount and do not test the pointers.
    mVertexCount = 0;
    mTriangleCount = 0;
    mVertices.reset();
    mViewVertices.reset();
    mTriangles.reset();
    mNormals.reset();
    mColors.reset();
    mShades.reset();
}

void StrategicView::ClearSymbolLists()
{
    mUnitList.clear();
    mBridgeList.clear();
    mAreaList.clear();
    mMinefieldList.clear();
}

// The mesh is kept, but its map picture is released and has to be loaded again. The turned
// vertices keep the old angles until UpdateView next does its work, which outside the battle mode
// takes a forced Update once the rates are zero.
void StrategicView::ResetView()
{
    mTilt = mMode == kModeFullDisplay ? 0.0f : kResetTilt;
    mHeading = kResetHeading;
    ReleaseMapMaterial();
    ClearSymbolLists();
    ClearTextPoints();
    mTiltRate = 0.0f;
    mHeadingRate = 0.0f;
}

void StrategicView::LoadMapMaterial()
{
    if (WorldRules() == nullptr)
        return;
    const String path = ScenarioFilePath(PlainFileName(WorldRules()->mMission.mStrategicBitmap));
    if (path.Length() == 0)
        return;
    Material* material = gRenderer.GetMaterial(path, true);
    // The new material is fetched before the old one is let go, so a failed fetch keeps the
    // present picture. When the same material comes back it must not be released, since it stays
    // in use.
    if (material != nullptr && material != mMapMaterial) {
        ReleaseMapMaterial();
        mMapMaterial = material;
    }
}

void StrategicView::AddTextPoint(int columnBand, int rowBand)
{
    // The array has a fixed size; further points are dropped with a log line and those already
    // stored stay.
    if (mTextPointCount >= kMaxTextPoints) {
        LogLine("OOPS! Map has exceeded maximum amount of TextPoints.");
        return;
    }
    mTextPoints[static_cast<size_t>(mTextPointCount++)] = TextPoint{columnBand, rowBand};
}

// ---- mesh -------------------------------------------------------------------------------

void StrategicView::BuildMesh()
{
    // BuildMesh sets the angles, the map size and the grid interval before anything is sampled,
    // since the later steps divide by them or use them as they are.
    mTilt = mMode == kModeFullDisplay ? 0.0f : kResetTilt;
    mHeading = kResetHeading;
    mColumns = kColumns;
    mRows = kRows;
    mGridInterval = 4;
    if (mMode == kModeBattle) {
        // Without a display the width is 0, and the size check further down then ends the build.
        const Display* display = AppDisplay();
        mMapWidth = kMapWidthShare * static_cast<float>(display != nullptr ? display->mWidth : 0);
    } else {
        mMapWidth = mMode == kModeFullDisplay ? kFullMapSize : kInsetMapSize;
    }
    mMapHeight = mMapWidth;

    // Done before the first early return, so a build that stops leaves no mesh of the former map
    // behind.
    FreeMesh();
    ReleaseMapMaterial();
    mHighestEdge = 0.0f;
    mLowestEdge = 1000000.0f;

    Terrain* terrain = CurrentTerrain();
    float width = 0.0f;
    float height = 0.0f;
    if (terrain == nullptr || !terrain->GetWorldSize(width, height))
        return;
    // One grid band per quadrant of the playable area: 6144 units give 6,
    // 8192 give 4, the 5120 of the bundled map 8. A width whose quadrants do
    // not share the mesh's columns evenly keeps the default.
    const float playable = (width - kBorderTotal) / QuadrantFile::kQuadrantSize;
    const int bands = static_cast<int>(playable);
    // The lower bound comes first so that the remainder is never taken by zero. The comparison
    // with bands demands a whole number of quadrants, and the remainder test makes the grid lines
    // fall on mesh columns.
    if (playable >= 1.0f && playable <= static_cast<float>(mColumns - 1) && static_cast<float>(bands) == playable &&
        (mColumns - 1) % bands == 0)
        mGridInterval = (mColumns - 1) / bands;
    else
        LogLine("WARNING: Unexpected map size, using default grid interval.");
    // A map with no playable area, or no display to size the map by, gets
    // no mesh: every mapping would divide by zero.
    if (width <= kBorderTotal || height <= kBorderTotal || !(mMapWidth > 0.0f))
        return;
    mWorldWidth = width - kBorderTotal;
    mWorldHeight = height - kBorderTotal;

    // Needs the grid interval and the world size set above, as it divides by both.
    CollectTextPoints();
    const QuadrantFile* file = terrain->GetQuadrantFile();
    // Must be known before FillVertices, which raises lower ground to it.
    mFloorHeight = file != nullptr ? file->GetWaterLevel() : 0.0f;

    const int vertexCount = mColumns * mRows;
    // Two triangles per cell: a mesh of 5 by 5 vertices has 4 by 4 cells and 32 triangles.
    const int triangleCount = (2 * mColumns - 2) * (mRows - 1);
    // Allocation failures give null instead of an exception. If one of the six arrays is missing,
    // all are freed, so the mesh is either complete or absent.
    mVertices.reset(new (std::nothrow) Vertex[static_cast<size_t>(vertexCount)]);
    mViewVertices.reset(new (std::nothrow) Vertex[static_cast<size_t>(vertexCount)]);
    mTriangles.reset(new (std::nothrow) Triangle[static_cast<size_t>(triangleCount)]);
    mNormals.reset(new (std::nothrow) Vector3[static_cast<size_t>(vertexCount)]);
    mColors.reset(new (std::nothrow) uint32_t[static_cast<size_t>(vertexCount)]);
    mShades.reset(new (std::nothrow) float[static_cast<size_t>(vertexCount)]);
    if (!mVertices || !mViewVertices || !mTriangles || !mNormals || !mColors || !mShades) {
        FreeMesh();
        return;
    }
    FillVertices(*terrain);
    FillTriangles();
    mVertexCount = vertexCount;
    mTriangleCount = triangleCount;
    // The former fit was worked out for another mesh, so it is dropped before the Update below.
    mBattleFit = BattleFit();

    LoadMapMaterial();
    // The force flag is needed because, outside the battle mode and with both rates zero,
    // UpdateView would return at once and leave the vertices unturned.
    Update(0.0f, true);
}

void StrategicView::CollectTextPoints()
{
    ClearTextPoints();
    const ObjectManager* objects = WorldObjects();
    if (objects == nullptr)
        return;
    const int columnBands = (mColumns - 1) / mGridInterval;
    for (const GameObject* object : objects->GetAllObjects()) {
        if ((object->mFlags & kFlagTextPoint) == 0)
            continue;
        const float x = object->mPosition.x;
        const float y = object->mPosition.y;
        // Columns count against world x. With 4 bands and a point a quarter of the way along the
        // playable width, (1 - 0.25) * 4 gives column 3.
        const int column = static_cast<int>((1.0f - (x - kWorldBorder) / mWorldWidth) * static_cast<float>(columnBands));
        // The point's share of the playable height times the number of row bands: halfway up, with
        // 24 cell rows and an interval of 4, it is row 3.
        const int row = static_cast<int>((y - kWorldBorder) * static_cast<float>(mRows - 1) /
                                         (static_cast<float>(mGridInterval) * mWorldHeight));
        AddTextPoint(column, row);
    }
}

void StrategicView::FillVertices(const Terrain& terrain)
{
    const float last = static_cast<float>(mColumns - 1);
    const float lastRow = static_cast<float>(mRows - 1);
    for (int r = 0; r < mRows; ++r)
        for (int c = 0; c < mColumns; ++c) {
            const size_t i = static_cast<size_t>(r * mColumns + c);
            const float fc = static_cast<float>(c);
            const float fr = static_cast<float>(r);
            // Column 0 samples the largest world x and the last column the smallest; rows follow
            // world y. MapToWorld and WorldToMap rely on the same mirroring.
            const Vector3 sample((last - fc) / last * mWorldWidth + kWorldBorder,
                                 fr / lastRow * mWorldHeight + kWorldBorder, 0.0f);
            // Ground below the water level is lifted to it, so water appears as a flat surface.
            const float ground = std::max(terrain.GetHeight(sample), mFloorHeight);
            const float z = MeshHeight(ground);
            if (c == 0 || r == 0 || c == mColumns - 1 || r == mRows - 1) {
                if (z > mHighestEdge)
                    mHighestEdge = z;
                else if (z < mLowestEdge)
                    mLowestEdge = z;
            }
            Vertex& vertex = mVertices[i];
            vertex.Clear();
            // The mesh is centred on the origin, so the view matrix turns it about its middle: a
            // width of 256 runs from -128 to 128.
            vertex.SetPosition((fc - last * 0.5f) * mMapWidth / last, (fr - lastRow * 0.5f) * mMapHeight / lastRow,
                               z);
            // Both texture axes run against the mesh, so column 0 of row 0 takes the corner (1,
            // 1).
            vertex.SetTextureCoords(1.0f - fc / last, 1.0f - fr / lastRow);
            vertex.SetColor(Color(0xFFFFFFFFu));
            // The copy supplies the texture coordinates for good; later updates replace just its
            // position and colour.
            mViewVertices[i] = vertex;
            terrain.GetSurfaceNormal(sample, mNormals[i]);
            mColors[i] = 0xFFFFFFFFu;
            mShades[i] = 1.0f;
        }
}

void StrategicView::FillTriangles()
{
    // The upper triangles of all cells come first and the lower ones follow after an offset of
    // cells, so a cell's two triangles can be found from its number alone. In a mesh of 5 by 5
    // vertices, row 1, column 2 is cell 6: triangle 6 is {7, 8, 12} and triangle 22 is {8, 13,
    // 12}. Both wind the same way.
    const int cellColumns = mColumns - 1;
    const int cells = cellColumns * (mRows - 1);
    for (int r = 0; r < mRows - 1; ++r)
        for (int c = 0; c < cellColumns; ++c) {
            const int k = r * cellColumns + c;
            const int a = r * mColumns + c;
            const int below = (r + 1) * mColumns + c;
            mTriangles[static_cast<size_t>(k)] = Triangle{{a, a + 1, below}};
            mTriangles[static_cast<size_t>(k + cells)] = Triangle{{a + 1, below + 1, below}};
        }
}

// ---- view update ------------------------------------------------------------------------

void StrategicView::Update(float dt, bool force)
{
    if (!HasMesh())
        return;
    if (mMode == kModeFullDisplay)
        mTilt = 0.0f;
    // The order counts: this step sets the angles the lighting uses, and the lighting sets the
    // shades that UpdateColors multiplies in.
    UpdateView(dt, force);
    if (mMode == kModeBattle)
        FitBattleMap();
    UpdateLighting();
    UpdateColors();
    Terrain* terrain = CurrentTerrain();
    if (terrain != nullptr) {
        float width = 0.0f;
        float height = 0.0f;
        // When the size cannot be read, the symbols are left as they were too.
        if (!terrain->GetWorldSize(width, height))
            return;
        // Sizes that leave no playable area keep the last good ones.
        if (width > kBorderTotal && height > kBorderTotal) {
            mWorldWidth = width - kBorderTotal;
            mWorldHeight = height - kBorderTotal;
        }
    }
    RefreshSymbols();
}

void StrategicView::UpdateView(float dt, bool force)
{
    // The battle map is turned anew at every call; the other modes do so while a rate is set or
    // when forced.
    if (mMode != kModeBattle && mTiltRate == 0.0f && mHeadingRate == 0.0f && !force)
        return;
    mTilt = std::clamp(mTilt + dt * mTiltRate, kMinTilt, kMaxTilt);
    if (mMode == kModeFullDisplay)
        mTilt = 0.0f;
    // A positive rate lowers the heading. Unlike the tilt it has no limits, so the map can turn
    // round and round.
    mHeading -= dt * mHeadingRate;
    MakeViewMatrix4(mViewMatrix, mTilt, mHeading);
    for (int i = 0; i < mVertexCount; ++i) {
        // Starts from the unturned vertex each time, so rounding errors do not add up over many
        // frames.
        const Vertex& source = mVertices[static_cast<size_t>(i)];
        Vector3 p(source.x, source.y, source.z);
        TransformPoint4(p, mViewMatrix);
        Vertex& target = mViewVertices[static_cast<size_t>(i)];
        target.SetPosition(p.x, p.y, p.z);
    }
}

void StrategicView::FitBattleMap()
{
    const int viewWidth = gGameApp != nullptr ? gGameApp->GetViewWidth() : 0;
    const int viewHeight = gGameApp != nullptr ? gGameApp->GetViewHeight() : 0;
    const float screenScale = ScreenScale();
    BattleFit& fit = mBattleFit;
    const CompassDial* dial = AppCompass();
    const float dialX = dial != nullptr ? dial->mCentreX : 0.0f;
    const float dialY = dial != nullptr ? dial->mCentreY : 0.0f;
    // The fit walks the whole mesh, so it is repeated only when one of these inputs has changed.
    if (fit.mViewWidth == viewWidth && fit.mViewHeight == viewHeight && fit.mScreenScale == screenScale &&
        fit.mPerspective == mPerspective && fit.mDialX == dialX && fit.mDialY == dialY)
        return;
    // The inputs are stored with a zoom of 1 before the checks below, so a view without room is
    // not tried again until something changes.
    fit = BattleFit{viewWidth, viewHeight, screenScale, mPerspective, 1.0f, dialX, dialY};
    // Half the view less the label margin: a view 800 pixels wide leaves 372 on either side of its
    // centre.
    const float roomX = static_cast<float>(viewWidth) * 0.5f - kLabelRoom;
    const float roomY = static_cast<float>(viewHeight) * 0.5f - kLabelRoom;
    if (!(roomX > 0.0f) || !(roomY > 0.0f))
        return;
    // The map turns about the view's centre, so the zoom is taken from the
    // first view only: turned later, its corners may still swing out.
    Matrix4x4 first;
    MakeViewMatrix4(first, kResetTilt, kResetHeading);
    for (int i = 0; i < mVertexCount; ++i) {
        const Vertex& source = mVertices[static_cast<size_t>(i)];
        Vector3 p(source.x, source.y, source.z);
        TransformPoint4(p, first);
        const float scale = BattleScale(ViewDepth(p.z));
        const float dx = std::fabs(scale * p.x);
        const float dy = std::fabs(scale * p.y);
        // The zoom can only shrink here. With 372 pixels of room a vertex 465 pixels out brings it
        // to 0.8, and later vertices are measured with that value.
        if (dx * fit.mZoom > roomX)
            fit.mZoom = roomX / dx;
        if (dy * fit.mZoom > roomY)
            fit.mZoom = roomY / dy;
    }
    // Comes after the fit to the edges, because the labels' places depend on the zoom reached so
    // far.
    KeepLabelsOffTheDial(first, static_cast<float>(viewWidth), static_cast<float>(viewHeight));
}

void StrategicView::KeepLabelsOffTheDial(const Matrix4x4& first, float viewWidth, float viewHeight)
{
    // The heading dial sits in the view's lower right corner, where the
    // last letter of the near edge falls at small displays: the map is
    // zoomed out until every label clears the dial's circle.
    const CompassDial* dial = AppCompass();
    if (dial == nullptr || !(dial->mWidth > 0.0f))
        return;
    // The dial's centre counts from the window's corner and the map's points from the view's
    // centre, so the viewport's offset is taken off as well.
    const Viewport* viewport = gRenderer.mCurrentViewport;
    const float left = viewport != nullptr ? static_cast<float>(viewport->mData.dwX) : 0.0f;
    const float top = viewport != nullptr ? static_cast<float>(viewport->mData.dwY) : 0.0f;
    // The dial's centre relative to the view's centre, where the zoom acts.
    const float dialX = dial->mCentreX - left - viewWidth * 0.5f;
    const float dialY = dial->mCentreY - top - viewHeight * 0.5f;
    // The dial's radius plus the label's own reach: a dial 100 wide keeps label centres 61.5
    // pixels away.
    const float clear = dial->mWidth * 0.5f + kLabelClearance;
    float& zoom = mBattleFit.mZoom;
    for (const LabelSpot& spot : LabelSpots()) {
        Vector3 p = spot.mMesh;
        TransformPoint4(p, first);
        const float scale = BattleScale(ViewDepth(p.z));
        const float x = scale * p.x;
        const float y = scale * p.y;
        // A smaller zoom draws the label towards the view's centre and so away from the dial in
        // the corner. The zoom carries over from one label to the next, and at the minimum the
        // loop gives up even if a label still touches.
        while (zoom > kMinBattleZoom && std::hypot(zoom * x - dialX, zoom * y - dialY) < clear)
            zoom *= kZoomStep;
    }
}

float StrategicView::BattleScale(float depth) const
{
    // Depth 0.5, that of a point at z 0, gives just the screen scale; without perspective the
    // option has no effect. The fit and Project share this factor, so the map is measured as it is
    // placed.
    return mPerspective ? ScreenScale() * (depth + 0.5f) : 1.0f;
}

void StrategicView::UpdateLighting()
{
    // The light is turned once by the view's angles in place of turning the normal of every
    // vertex, so the shading changes as the map turns.
    Quat rotation(Vector3(0.0f, 0.0f, 1.0f), -mHeading);
    rotation *= Quat(Vector3(1.0f, 0.0f, 0.0f), -mTilt);
    const Vector3 light = rotation.Rotate(Vector3(kLightX, kLightY, kLightZ));
    for (int i = 0; i < mVertexCount; ++i) {
        // Shades end between 0.2 and 1: a product of -0.3 counts as 0 and gives 0.2, 0.5 gives
        // 0.7, and 0.9 is cut off at 1.
        float s = light.Dot(mNormals[static_cast<size_t>(i)]);
        if (s < 0.0f)
            s = 0.0f;
        s += kAmbientShade;
        mShades[static_cast<size_t>(i)] = s > 1.0f ? 1.0f : s;
    }
}

void StrategicView::UpdateColors()
{
    // The full display keeps the plain white that FillVertices gave each vertex, so its picture is
    // not darkened.
    if (mMode == kModeFullDisplay)
        return;
    const Force* local = nullptr;
    if (mMode == kModeBattle)
        local = WorldLocalForce();
    const ObjectManager* objects = WorldObjects();
    for (int i = 0; i < mVertexCount; ++i) {
        const size_t index = static_cast<size_t>(i);
        const float s = mShades[index];
        uint32_t color = PackGrey(255.0f * s);
        if (mMode == kModeBattle) {
            Vector3 world;
            // Takes the unturned vertex, since the turned one no longer matches a place in the
            // world.
            MapToWorld(mVertices[index], world);
            const bool seen = local != nullptr && local->IsPointInSensorRange(&world);
            // At shade 0.5 a vertex in sensor range gets level 128 and one out of range 50.
            // Without a local force the whole map is dark.
            color = PackGrey((seen ? 255.0f : kDarkGrey) * s);
        } else if (mMode == kModePlacementZones) {
            Vector3 world;
            MapToWorld(mVertices[index], world);
            // Without an object manager the mask is 0, which gives the neutral grey.
            color = PlacementColor(objects != nullptr ? objects->GetPlacementTeamsAt(world) : 0u, s);
        }
        mColors[index] = color;
        mViewVertices[index].SetColor(Color(color));
    }
}

uint32_t StrategicView::TeamRgb(int team, int slot)
{
    // The table is read as five teams of five slots; a pair outside it gives white.
    if (team < 0 || team > 4 || slot < 0 || slot > 4)
        return 0xFFFFFFu;
    // The side colour table packs its bytes blue first.
    const uint32_t packed = SideColors[team * 5 + slot];
    // Swaps the first and third bytes and drops the top one: 0x112233 becomes 0x332211.
    return ((packed & 0xFFu) << 16) | (packed & 0xFF00u) | ((packed >> 16) & 0xFFu);
}

uint32_t StrategicView::PlacementColor(uint32_t mask, float shade)
{
    float rgb[3] = {0.6f, 0.6f, 0.6f};
    // A mask with bits set starts from black, so that the team colours add up without the neutral
    // grey.
    if (mask != 0)
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
    for (int slot = 1; slot <= 4; ++slot) {
        // Each slot has four bits, slot 1 the lowest, holding the team number plus one, or 0 for
        // none. Mask 0x31 means team 0 in slot 1 and team 2 in slot 2; their colours are added.
        const uint32_t n = (mask >> (4 * (slot - 1))) & 0xFu;
        if (n == 0 || n > 5)
            continue;
        const uint32_t color = TeamRgb(static_cast<int>(n) - 1, slot);
        rgb[0] += static_cast<float>((color >> 16) & 0xFFu) / 256.0f;
        rgb[1] += static_cast<float>((color >> 8) & 0xFFu) / 256.0f;
        rgb[2] += static_cast<float>(color & 0xFFu) / 256.0f;
    }
    // A bit in the upper half of the mask doubles the sum before it is capped at 1: 0.3 becomes
    // 0.6, and 0.7 becomes 1.
    const float scale = (mask & 0xFFFF0000u) != 0 ? 2.0f : 1.0f;
    uint32_t color = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
        const float value = std::min(rgb[k] * scale, 1.0f);
        // The shade is applied after the cap, so zones with full colours still show the relief.
        // The shifts are 16, 8 and 0 for red, green and blue.
        color |= static_cast<uint32_t>(ColorByte(value * shade * 255.0f)) << (16 - 8 * k);
    }
    return color;
}

// ---- coordinates ------------------------------------------------------------------------

void StrategicView::MapToWorld(const Vertex& mapPoint, Vector3& world) const
{
    const float x0 = -mMapWidth * 0.5f;
    const float y0 = -mMapHeight * 0.5f;
    // The left edge of the map gives the largest world x. On a map 256 wide over 4096 units, x 64
    // lies 1024 units inside the border.
    world.x = (1.0f - (mapPoint.x - x0) / mMapWidth) * mWorldWidth + kWorldBorder;
    world.y = (mapPoint.y - y0) * mWorldHeight / mMapHeight + kWorldBorder;
    const Terrain* terrain = CurrentTerrain();
    // The height comes from the terrain itself, not from the coarser mesh.
    world.z = terrain != nullptr ? terrain->GetSurfaceHeight(Vector3(world.x, world.y, 0.0f)) : 0.0f;
}

void StrategicView::WorldToMap(const Vector3& world, Vertex& mapPoint) const
{
    const float halfWidth = mMapWidth * 0.5f;
    const float halfHeight = mMapHeight * 0.5f;
    mapPoint.Clear();
    // Positions in the border strip are held at the map's edge, which also keeps the lookup below
    // within the mesh.
    mapPoint.x = std::clamp((1.0f - (world.x - kWorldBorder) / mWorldWidth) * mMapWidth - halfWidth, -halfWidth,
                            halfWidth);
    mapPoint.y =
        std::clamp((world.y - kWorldBorder) * mMapHeight / mWorldHeight - halfHeight, -halfHeight, halfHeight);
    // Needs x and y set first. The height is read from the mesh, not the terrain, so that a symbol
    // sits on the surface as drawn, raised a little above it.
    mapPoint.z = MeshHeight(std::max(GetHeightOnMap(mapPoint.x, mapPoint.y), mFloorHeight)) + kSymbolLift;
}

float StrategicView::GetHeightOnMap(float x, float y) const
{
    const Terrain* terrain = CurrentTerrain();
    float width = 0.0f;
    float height = 0.0f;
    if (terrain == nullptr || !terrain->GetWorldSize(width, height)) {
        LogLine("ERROR getting map size in StrategicView::GetHeightOnMap");
        return 0.0f;
    }
    if (!HasMesh())
        return 0.0f;
    // Counts from the mesh's corner instead of its centre, so that dividing by the map's size
    // gives the cell.
    const float dx = x + mMapWidth * 0.5f;
    const float dy = y + mMapHeight * 0.5f;
    const int cellColumns = mColumns - 1;
    const int cellRows = mRows - 1;
    int rowBand = static_cast<int>(static_cast<float>(cellRows) * dy / mMapHeight);
    int columnBand = static_cast<int>(static_cast<float>(cellColumns) * dx / mMapWidth);
    // Points on the far edges (where mapped positions are clamped to) take
    // the last cell.
    if (rowBand == cellRows && dy <= mMapHeight)
        rowBand = cellRows - 1;
    if (columnBand == cellColumns && dx <= mMapWidth)
        columnBand = cellColumns - 1;
    if (rowBand < 0 || rowBand >= cellRows || columnBand < 0 || columnBand >= cellColumns) {
        std::ostringstream line;
        line << "[ERROR] Bad location for GetHeightOnMap(" << dx << ", " << dy << ")";
        LogLine(line.str().c_str());
        return 0.0f;
    }
    const int k = rowBand * cellColumns + columnBand;
    float u = 0.0f;
    float v = 0.0f;
    // The cell's upper triangle is tried first, then the lower one, found by adding the number of
    // cells.
    const Triangle* triangle = &mTriangles[static_cast<size_t>(k)];
    const Vertex* a = &mVertices[static_cast<size_t>(triangle->mIndex[0])];
    if (!InsideTriangle(x, y, *a, mVertices[static_cast<size_t>(triangle->mIndex[1])],
                        mVertices[static_cast<size_t>(triangle->mIndex[2])], u, v)) {
        triangle = &mTriangles[static_cast<size_t>(k + cellColumns * cellRows)];
        a = &mVertices[static_cast<size_t>(triangle->mIndex[0])];
        if (!InsideTriangle(x, y, *a, mVertices[static_cast<size_t>(triangle->mIndex[1])],
                            mVertices[static_cast<size_t>(triangle->mIndex[2])], u, v)) {
            // When rounding leaves the point in neither triangle, zero weights give the height of
            // the lower triangle's first corner.
            u = 0.0f;
            v = 0.0f;
        }
    }
    const Vertex& b = mVertices[static_cast<size_t>(triangle->mIndex[1])];
    const Vertex& c = mVertices[static_cast<size_t>(triangle->mIndex[2])];
    const float z = a->z + (c.z - a->z) * v + (b.z - a->z) * u;
    // Turns the mesh height back into world units by the ratio of world to map width and the
    // height scale.
    return z * mWorldWidth / (mMapWidth * kHeightScale);
}

bool StrategicView::GetWorldPositionFromClick(int x, int y, Vector3& out) const
{
    const Terrain* terrain = CurrentTerrain();
    float width = 0.0f;
    float height = 0.0f;
    if (terrain == nullptr || !terrain->GetWorldSize(width, height)) {
        LogLine("ERROR getting map size in StrategicView::GetWorldPositionFromClick");
        return false;
    }
    if (!HasMesh() || mRows < 2)
        return false;
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    const int cellColumns = mColumns - 1;
    const int cells = cellColumns * (mRows - 1);
    // Tests the triangles of the turned mesh, cell by cell in row order, and stops at the first
    // one that holds the clicked point.
    for (int k = 0; k < cells; ++k)
        for (int second = 0; second < 2; ++second) {
            const Triangle& triangle = mTriangles[static_cast<size_t>(k + second * cells)];
            Vertex screen[3];
            for (int j = 0; j < 3; ++j) {
                // Works on a copy, because Project overwrites the position it is given.
                screen[j] = mViewVertices[static_cast<size_t>(triangle.mIndex[j])];
                Project(screen[j]);
            }
            float u = 0.0f;
            float v = 0.0f;
            if (!InsideTriangle(px, py, screen[0], screen[1], screen[2], u, v))
                continue;
            const Vertex& a = mVertices[static_cast<size_t>(triangle.mIndex[0])];
            const Vertex& b = mVertices[static_cast<size_t>(triangle.mIndex[1])];
            const Vertex& c = mVertices[static_cast<size_t>(triangle.mIndex[2])];
            // The weights found on the screen are applied to the same triangle's unturned corners,
            // which undoes the tilt and heading without inverting the matrix.
            const float mx = a.x + (c.x - a.x) * v + (b.x - a.x) * u;
            const float my = a.y + (c.y - a.y) * v + (b.y - a.y) * u;
            const float mz = a.z + (c.z - a.z) * v + (b.z - a.z) * u;
            // The map's centre, x 0, gives half the world width plus the border, and larger map x
            // gives smaller world x, as in MapToWorld.
            out.x = mWorldWidth * 0.5f - mx * mWorldWidth / mMapWidth + kWorldBorder;
            out.y = my * mWorldHeight / mMapHeight + mWorldHeight * 0.5f + kWorldBorder;
            out.z = mz;
            return true;
        }
    return false;
}

void StrategicView::Project(Vertex& vertex) const
{
    // Taken before z is overwritten at the end; projecting a vertex twice would therefore give a
    // wrong place.
    const float depth = ViewDepth(vertex.z);
    const float x = vertex.x;
    const float y = vertex.y;
    const Display* display = AppDisplay();
    const float displayWidth = static_cast<float>(display != nullptr ? display->mWidth : 0);
    const float displayHeight = static_cast<float>(display != nullptr ? display->mHeight : 0);
    switch (mMode) {
    case kModeBattle: {
        const float viewWidth = static_cast<float>(gGameApp != nullptr ? gGameApp->GetViewWidth() : 0);
        const float viewHeight = static_cast<float>(gGameApp != nullptr ? gGameApp->GetViewHeight() : 0);
        const Viewport* viewport = gRenderer.mCurrentViewport;
        const float left = viewport != nullptr ? static_cast<float>(viewport->mData.dwX) : 0.0f;
        const float top = viewport != nullptr ? static_cast<float>(viewport->mData.dwY) : 0.0f;
        // The zoom from FitBattleMap acts about the view's centre, the same point its measurements
        // start from.
        const float scale = BattleScale(depth) * mBattleFit.mZoom;
        vertex.x = viewWidth * 0.5f + scale * x + left;
        vertex.y = viewHeight * 0.5f + scale * y + top;
        break;
    }
    case kModePlacementInset:
    case kModePlacementZones: {
        // Without perspective the inset keeps its centre at scale 1.
        const float scale = mPerspective ? depth + 0.5f : 1.0f;
        // On a display of 1024 by 768 the inset's centre comes to about (369, 279).
        vertex.x = displayWidth * 0.38f + x * scale - 20.0f;
        vertex.y = displayHeight * 0.35f + y * scale + 10.0f;
        break;
    }
    default:
        // No scale is applied here: one map unit is one pixel, about a centre at x 750.7 on a
        // display 1024 wide.
        vertex.x = x + displayWidth * 0.7331f;
        vertex.y = y + displayHeight * 0.358f;
        break;
    }
    // Nearer points have the larger depth, so this gives them the smaller z; a point at view z 0
    // gets 0.5.
    vertex.z = 1.0f - depth;
    // Stores the bit pattern of the float 1.0, 0x3F800000, in the integer field; a plain
    // conversion would store the integer 1.
    vertex.reserved = std::bit_cast<uint32_t>(1.0f);
}
