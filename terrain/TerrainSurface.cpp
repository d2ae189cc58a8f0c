/*
 * Lights, textures, culls and draws a square window of ground cells whose south-west corner is the
 * culling origin. SetCullingOrigin only notes a new origin; the next SetView or UpdateViewVolume
 * projects the camera's view onto the ground, relights the window if the origin moved, and marks
 * the covered cells in the culling image. Draw sets the render states and then draws the cells
 * that are both marked and have a material. In software at width 640 the cells go nearest first,
 * and those below the horizon raised by nearer cells are dropped. Until an origin is set, the
 * image stays empty and nothing is drawn.
 */
#include "terrain/TerrainSurface.h"

#include <algorithm>
#include <cmath>

#include "app/GameApp.h"
#include "common/renderer/Camera.h"
#include "common/renderer/Material.h"
#include "common/renderer/Renderer.h"
#include "core/FastSqrt.h"
#include "core/MathConstants.h"
#include "core/SimpleRandom.h"
#include "world/WorldAccess.h"
#include "world/WorldSettings.h"

namespace {

// The renderer's projection for its current parameters, third row negated
// so that points in front of an observer (negative z) come out with w > 0.
Matrix4 TerrainProjection()
{
    D3DMATRIX d{};
    gRenderer.BuildProjectionMatrix(&d);
    Matrix4 m(d._11, d._12, d._13, d._14, d._21, d._22, d._23, d._24, d._31, d._32, d._33, d._34, d._41,
              d._42, d._43, d._44);
    // Points are multiplied as row vectors, so the third row is the one that scales z; negating it
    // equals flipping z before projecting.
    for (float& value : m.m[2])
        value = -value;
    return m;
}

// Cell index of an image coordinate, truncated toward zero; -1 when it is
// not a finite value inside the image.
int32_t CellIndex(double coordinate, int32_t size)
{
    // Tested before the cast, which is undefined for values an int32_t cannot hold. Truncation
    // toward zero means -0.5 still belongs to cell 0, and NaN fails the comparison and gives -1.
    if (!(coordinate > -1.0 && coordinate < static_cast<double>(size)))
        return -1;
    return static_cast<int32_t>(coordinate);
}

// The software path at 640 draws nearest first behind a horizon.
bool UsesHorizon(const TerrainSurface::DrawSettings& settings)
{
    return settings.software && settings.displayWidth == 640;
}

bool SamePoint(const Vector2& a, const Vector2& b)
{
    return a.x == b.x && a.y == b.y;
}

uint8_t Gamma(const uint8_t* table, float value)
{
    // The clamp keeps the index within 0 to 255, and the cast drops the fraction: 127.9 reads
    // entry 127.
    const float clamped = std::min(255.0f, std::max(0.0f, value));
    return table[static_cast<int32_t>(clamped)];
}

} // namespace

// Reads the projection, aspect ratio and screen size from gRenderer, so the renderer must be set
// up first. Cells start without materials and the image starts empty, so nothing can be drawn
// before an origin and materials arrive.
TerrainSurface::TerrainSurface()
    : mCellMaterials(static_cast<size_t>(kCullingSize) * kCullingSize, nullptr),
      mCullingImage(static_cast<size_t>(kCullingSize) * kCullingSize, 0),
      mVertexGrid(static_cast<size_t>(kGridSize) * kGridSize)
{
    mProjection = TerrainProjection();
    mAspect = gRenderer.mAspectRatio;
    ResetHorizon();
    // IsCellHidden reads the width and height back from planes 1 and 3 of this box.
    mScreenClipper.SetBox(0.0f, static_cast<float>(gRenderer.mCurrentWidth), 0.0f,
                          static_cast<float>(gRenderer.mCurrentHeight), 0.0f, 1.0f);
}

TerrainSurface::~TerrainSurface()
{
    // Two texture names may have yielded the same material, so duplicates are dropped first and
    // each pointer is removed once. Materials given directly through SetGroundMaterialTable or
    // AddTransition are not in this list and are left alone.
    std::sort(mOwnedMaterials.begin(), mOwnedMaterials.end());
    mOwnedMaterials.erase(std::unique(mOwnedMaterials.begin(), mOwnedMaterials.end()), mOwnedMaterials.end());
    for (Material* material : mOwnedMaterials)
        if (material != nullptr)
            gRenderer.RemoveMaterial(material);
}

// ---- view -----------------------------------------------------------------------------

void TerrainSurface::SetProjection(float fovDegrees, float aspect, float nearDistance, float farDistance)
{
    // Dividing by 360 rather than 180 gives half the angle in radians: 60 degrees becomes about
    // 0.524.
    mHalfFov = fovDegrees * kPi / 360.0f;
    // Compared before mAspect is overwritten below; a difference of 0.1 or less keeps the present
    // projection matrix.
    if (std::fabs(aspect - mAspect) > 0.1f) {
        mProjection = TerrainProjection();
        mViewChanged = true;
    }
    mAspect = aspect;
    mNear = nearDistance;
    mFar = farDistance;
}

void TerrainSurface::SetView(const Vector3& position, const Matrix4& view)
{
    // The new matrix is compared with the last one stored, not the last one passed, so a slow
    // drift is taken over once it adds up to more than 0.0001 in some element. The position and
    // the view volume are refreshed on every call regardless.
    bool changed = false;
    for (int r = 0; r < 4 && !changed; ++r)
        for (int c = 0; c < 4 && !changed; ++c)
            changed = std::fabs(view.m[r][c] - mView.m[r][c]) > 0.0001f;
    if (changed) {
        mView = view;
        mViewChanged = true;
    }
    mPosition = position;
    UpdateViewVolume();
}

// Turns the view into a ground footprint: the eye and the four far corners are taken to world
// space and dropped to x and y, then ordered into a polygon for the culling image. While a main
// camera exists its settings replace whatever SetProjection was given before.
void TerrainSurface::UpdateViewVolume()
{
    if (gGameApp != nullptr && gGameApp->mMainCamera != nullptr) {
        const Camera& camera = *gGameApp->mMainCamera;
        // The camera holds its field of view in radians, while SetProjection expects degrees.
        SetProjection(camera.mFieldOfView * 180.0f / kPi, camera.mAspectRatio, camera.mNearClip,
                      camera.mFarClip);
    }
    const float tanHalf = std::tan(mHalfFov);
    // Half the width and half the height of the far plane, each widened by 5 percent. The tangent
    // of the arctangent is just tanHalf / mAspect: at 90 degrees, aspect 4/3 and far distance
    // 1000, g is 1050 and f is 787.5.
    const float g = tanHalf * mFar * 1.05f;
    const float f = std::tan(std::atan2(tanHalf, mAspect)) * mFar * 1.05f;

    Matrix4 toWorld = mView;
    toWorld.InvertRigid();
    // The view looks along negative z, so this point lies 25 units behind the camera and the
    // footprint begins a little behind it.
    const Vector3 eye = toWorld.TransformPoint(Vector3(0.0f, 0.0f, 25.0f));
    const Vector3 c1 = toWorld.TransformPoint(Vector3(g, f, -mFar));
    const Vector3 c2 = toWorld.TransformPoint(Vector3(-g, f, -mFar));
    const Vector3 c3 = toWorld.TransformPoint(Vector3(g, -f, -mFar));
    const Vector3 c4 = toWorld.TransformPoint(Vector3(-g, -f, -mFar));
    const Vector3 centre = toWorld.TransformPoint(Vector3(0.0f, 0.0f, -mFar));

    mViewProjection = mView * mProjection;

    // The order is eye, lower left, lower right, upper right, upper left, and the eye again; the
    // index lists in mFootprintOrder below refer to these places.
    mFootprint = {Vector2(eye.x, eye.y), Vector2(c4.x, c4.y), Vector2(c3.x, c3.y),
                  Vector2(c1.x, c1.y),   Vector2(c2.x, c2.y), Vector2(eye.x, eye.y)};
    const Vector2& p0 = mFootprint[0];
    const Vector2& p1 = mFootprint[1];
    const Vector2& p2 = mFootprint[2];
    const Vector2& p3 = mFootprint[3];
    const Vector2& p4 = mFootprint[4];
    Vector2 d = 0.5f * (p1 + p2) - p0;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length > 0.0f)
        d *= 1.0f / length;
    mViewDirection = d;
    // True when p lies behind the eye along the viewing direction, since e runs from p to the eye.
    auto ahead = [&](const Vector2& p) {
        const Vector2 e = p0 - p;
        return e.x * d.x + e.y * d.y > 0.0f;
    };
    // A far corner behind the eye means a steep view whose far corners surround the eye, so the
    // four of them alone form the outline.
    if (ahead(p2) || ahead(p3)) {
        mFootprintCount = 4;
        mFootprintOrder = {1, 2, 3, 4, 0};
    } else if (SamePoint(p1, p4) && SamePoint(p2, p3)) {
        // In a level view the upper and lower corners coincide on the ground plan, leaving a
        // triangle of the eye and two corners.
        mFootprintCount = 3;
        mFootprintOrder = {0, 2, 1, 0, 0};
    } else if (centre.z >= eye.z) {
        // Looking upward, the lower corners reach farther out on the ground plan than the upper
        // ones; looking down it is the other way round. Each order goes from the eye to a near
        // corner, the two far ones and the other near one, so the outline does not cross itself.
        mFootprintCount = 5;
        mFootprintOrder = {0, 3, 2, 1, 4};
    } else {
        mFootprintCount = 5;
        mFootprintOrder = {0, 2, 3, 4, 1};
    }
    BuildCullingImage();
}

// ---- culling image ----------------------------------------------------------------------

void TerrainSurface::SetCullingOrigin(float x, float y)
{
    // Nothing is rebuilt here: the origin takes effect, together with its lighting, when
    // BuildCullingImage next runs unfrozen.
    mPendingOrigin = Vector2(x, y);
    mHasCullingOrigin = true;
}

void TerrainSurface::BuildCullingImage()
{
    // While frozen, the image, the origin and the lighting stay as they are, although the
    // footprint and the view matrices keep following the view.
    if (mFrozen)
        return;
    std::fill(mCullingImage.begin(), mCullingImage.end(), uint8_t{0});
    mCullingScale = kCullingSize / kCullingExtent;
    if (!mHasCullingOrigin)
        return;
    // The origin is stored before lighting because ComputeLighting places its vertices from it. If
    // lighting could not run, mLit stays false and the next build tries again.
    if (!mLit || !SamePoint(mPendingOrigin, mCullingOrigin)) {
        mCullingOrigin = mPendingOrigin;
        ComputeLighting();
    }

    std::array<Vector2, 5> points{};
    int32_t count = 0;
    bool allNorth = true;
    bool allSouth = true;
    for (int32_t i = 0; i < mFootprintCount; ++i) {
        const Vector2& p = mFootprint[static_cast<size_t>(mFootprintOrder[static_cast<size_t>(i)])];
        const float u = (p.x - mCullingOrigin.x) * mCullingScale;
        const float rawV = (p.y - mCullingOrigin.y) * mCullingScale;
        // Judged on the unclamped value, since after clamping a footprint off the image can no
        // longer be told from one on its edge.
        allNorth = allNorth && rawV > static_cast<float>(kCullingSize);
        allSouth = allSouth && rawV < 0.0f;
        // Only v is clamped; columns outside the image are cut off row by row in FillPolygon.
        // Clamping can make neighbouring corners equal, and such repeats are skipped below.
        const float v = std::min(static_cast<float>(kCullingSize - 1), std::max(0.0f, rawV));
        const Vector2 mapped(u, v);
        if (count > 0 && SamePoint(mapped, points[static_cast<size_t>(count - 1)]))
            continue;
        points[static_cast<size_t>(count++)] = mapped;
    }
    // Corners at the end that equal the first are dropped as well, so the count tells whether a
    // real polygon of three or more corners is left.
    while (count > 1 && SamePoint(points[static_cast<size_t>(count - 1)], points[0]))
        --count;
    // Clamping would fold a footprint lying wholly north or south of the
    // image onto its edge row.
    if (count < 3 || allNorth || allSouth)
        return;
    OrientCounterClockwise(points.data(), count);
    FillPolygon(mCullingImage.data(), kCullingSize, points.data(), count, kCullingMark);
}

// Judges the turn at the first corner only, which settles the direction for a convex polygon. For
// (0,0), (0,1), (1,0) the cross product is -1, so the order becomes (1,0), (0,1), (0,0). Reversing
// also changes which corner comes first.
void TerrainSurface::OrientCounterClockwise(Vector2* points, int32_t count)
{
    if (count < 3)
        return;
    const Vector2 first = points[1] - points[0];
    const Vector2 last = points[count - 1] - points[0];
    if (first.x * last.y - first.y * last.x < 0.0f)
        std::reverse(points, points + count);
}

// Fills one span per row between the outermost edge crossings, so the polygon should be convex: a
// notch in its side would be filled too. The direction of the corners does not matter. Marks
// outside the image are cut off and other cells keep their value.
void TerrainSurface::FillPolygon(uint8_t* image, int32_t size, const Vector2* points, int32_t count,
                                 uint8_t value)
{
    if (count < 3 || size <= 0)
        return;
    double yMin = points[0].y;
    double yMax = points[0].y;
    for (int32_t i = 1; i < count; ++i) {
        yMin = std::min(yMin, static_cast<double>(points[i].y));
        yMax = std::max(yMax, static_cast<double>(points[i].y));
    }
    if (!std::isfinite(yMin) || !std::isfinite(yMax))
        return;
    const double last = size - 1;
    // Rounded outward so that partly covered rows count: a polygon from y 2.3 to 5.8 fills rows 2
    // to 6. The centre of row 6, at 6.5, is then pulled back to 5.8 so that it still meets an
    // edge.
    const double firstRow = std::max(0.0, std::ceil(yMin - 0.5));
    const double lastRow = std::min(last, std::floor(yMax + 0.5));
    for (double row = firstRow; row <= lastRow; row += 1.0) {
        // The row's centre line, kept within the polygon's rows.
        const double y = std::min(yMax, std::max(yMin, row + 0.5));
        double xLeft = 0.0;
        double xRight = 0.0;
        bool found = false;
        for (int32_t i = 0; i < count; ++i) {
            const Vector2& a = points[i];
            const Vector2& b = points[(i + 1) % count];
            const double ya = a.y;
            const double yb = b.y;
            if (y < std::min(ya, yb) || y > std::max(ya, yb))
                continue;
            double xs[2];
            int n = 0;
            // A level edge lying on the line counts with both its ends, which also avoids dividing
            // by zero.
            if (ya == yb) {
                xs[n++] = a.x;
                xs[n++] = b.x;
            } else {
                xs[n++] = a.x + (y - ya) / (yb - ya) * (static_cast<double>(b.x) - a.x);
            }
            for (int k = 0; k < n; ++k) {
                xLeft = found ? std::min(xLeft, xs[k]) : xs[k];
                xRight = found ? std::max(xRight, xs[k]) : xs[k];
                found = true;
            }
        }
        if (!found || !std::isfinite(xLeft) || !std::isfinite(xRight))
            continue;
        // The columns whose centres lie in the span, plus one on each side, so cells that are only
        // grazed are marked: a span from 2.3 to 5.8 marks columns 1 to 6.
        const double from = std::ceil(xLeft - 0.5) - 1.0;
        const double to = std::floor(xRight - 0.5) + 1.0;
        // Spans wholly beside the image are skipped here; the rest are clamped while still
        // doubles, so the casts below stay in range.
        if (to < 0.0 || from > last)
            continue;
        const int32_t begin = static_cast<int32_t>(std::max(0.0, from));
        const int32_t end = static_cast<int32_t>(std::min(last, to));
        uint8_t* line = image + static_cast<size_t>(row) * static_cast<size_t>(size);
        std::fill(line + begin, line + end + 1, value);
    }
}

// Answers by the cell under the point, ignoring its height; a point outside the window is never in
// view.
bool TerrainSurface::IsPointInCullingImage(const Vector3& point) const
{
    const int32_t column =
        CellIndex((static_cast<double>(point.x) - mCullingOrigin.x) * mCullingScale, kCullingSize);
    const int32_t row =
        CellIndex((static_cast<double>(point.y) - mCullingOrigin.y) * mCullingScale, kCullingSize);
    if (column < 0 || row < 0)
        return false;
    return mCullingImage[static_cast<size_t>(row) * kCullingSize + static_cast<size_t>(column)] != 0;
}

bool TerrainSurface::IsSquareInCullingImage(float x, float y) const
{
    // Column and row truncated toward zero; far-off values check nothing.
    const double u = (static_cast<double>(x) - mCullingOrigin.x) * mCullingScale + 0.5;
    const double v = (static_cast<double>(y) - mCullingOrigin.y) * mCullingScale + 0.5;
    // Keeps the casts in range and lets a square through that overlaps the image from the west or
    // south. With u = -2.4 the column is -2, so the corners are columns -2 and 1 and only column 1
    // is looked up.
    if (!(u > -4.0 && u < kCullingSize && v > -4.0 && v < kCullingSize))
        return false;
    const int32_t column = static_cast<int32_t>(u);
    const int32_t row = static_cast<int32_t>(v);
    // Only the four corner cells, three apart, are read. A marked area lying wholly between them
    // is not noticed.
    static constexpr int32_t kCorners[4][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    for (const auto& corner : kCorners) {
        const int32_t c = column + corner[0];
        const int32_t r = row + corner[1];
        if (c < 0 || c >= kCullingSize || r < 0 || r >= kCullingSize)
            continue;
        if (mCullingImage[static_cast<size_t>(r) * kCullingSize + static_cast<size_t>(c)] != 0)
            return true;
    }
    return false;
}

// The outline is closed, its fifth point repeating the first. It is clipped in homogeneous
// coordinates, so points behind the eye need no division by w, and anything left after clipping
// counts as in view. The buffers leave room for the points that clipping adds.
bool TerrainSurface::IsOutlineInView(const std::array<Vector3, 5>& outline) const
{
    constexpr size_t kCount = 5;
    ViewClipper::Point a[kCount + ViewClipper::kExtraPoints];
    ViewClipper::Point b[kCount + ViewClipper::kExtraPoints];
    for (size_t i = 0; i < kCount; ++i)
        a[i] = mViewProjection.TransformVector4({outline[i].x, outline[i].y, outline[i].z, 1.0f});
    int32_t countA = static_cast<int32_t>(kCount);
    int32_t countB = 0;
    return mDeviceClipper.ClipPolygon(countA, a, countB, b);
}

bool TerrainSurface::IsRectangleInView(const Vector2& min, const Vector2& max) const
{
    const auto level = [&](float z) {
        return std::array<Vector3, 5>{{{min.x, min.y, z}, {min.x, max.y, z}, {max.x, max.y, z}, {max.x, min.y, z},
                                       {min.x, min.y, z}}};
    };
    if (IsOutlineInView(level(kRectangleTestHeight)))
        return true;
    // Below that height a camera looking down sees the ground under the
    // rectangle while the rectangle at 200 lies above its view: the box over
    // the rectangle from the lowest to the highest ground counts too, by
    // its bottom, top and four sides.
    const float low = kLowestGround;
    const float high = kHighestGround;
    if (IsOutlineInView(level(low)) || IsOutlineInView(level(high)))
        return true;
    const std::array<Vector2, 5> corners{{{min.x, min.y}, {min.x, max.y}, {max.x, max.y}, {max.x, min.y}, {min.x, min.y}}};
    // A view running between the two levels can miss both the bottom and the top and still cross a
    // side, so each wall is tested as an upright rectangle.
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        const Vector2& p = corners[i];
        const Vector2& q = corners[i + 1];
        if (IsOutlineInView({{{p.x, p.y, low}, {q.x, q.y, low}, {q.x, q.y, high}, {p.x, p.y, high}, {p.x, p.y, low}}}))
            return true;
    }
    return false;
}

// ---- lighting and materials ---------------------------------------------------------

void TerrainSurface::SetSunAzimuth(float degrees)
{
    mSunAzimuth = degrees * kPi / 180.0f;
    UpdateSunDirection();
}

void TerrainSurface::SetSunEquatorial(float degrees)
{
    mSunEquatorial = degrees * kPi / 180.0f;
    UpdateSunDirection();
}

// The angle in mSunAzimuth is measured from straight up and mSunEquatorial turns it around the
// vertical: 0 gives (0, 0, 1), and 90 degrees with equatorial 0 gives (1, 0, 0). Vertex colours
// already computed do not change until ComputeLighting runs again.
void TerrainSurface::UpdateSunDirection()
{
    Vector3 d(std::sin(mSunAzimuth) * std::cos(mSunEquatorial),
              std::sin(mSunAzimuth) * std::sin(mSunEquatorial), std::cos(mSunAzimuth));
    const float inverse = FastInvSqrt(d.Dot(d));
    mSunDirection = d * inverse;
}

// Ground type t uses the four entries from 4 * t on. Lighting runs again at once because that pass
// also assigns the cells' materials.
void TerrainSurface::SetGroundMaterialTable(std::vector<Material*> materials)
{
    mGroundMaterials = std::move(materials);
    ComputeLighting();
}

void TerrainSurface::SetGroundMaterials(const std::vector<std::string>& textureNames)
{
    // Whole groups of four only.
    const size_t usable = textureNames.size() / 4 * 4;
    std::vector<Material*> table;
    table.reserve(usable);
    for (size_t i = 0; i < usable; ++i) {
        Material* material = gRenderer.GetMaterial(textureNames[i].c_str(), true);
        // Recorded as owned so that the destructor removes it from the renderer; the table itself
        // carries no ownership.
        mOwnedMaterials.push_back(material);
        table.push_back(material);
    }
    SetGroundMaterialTable(std::move(table));
}

bool TerrainSurface::AddTransitionMaterial(int32_t storedCode, const char* textureName)
{
    // Checked first, so no material is made for a key already taken.
    if (mTransitions.count(TransitionKey(storedCode)) != 0)
        return false;
    Material* material = gRenderer.GetMaterial(textureName, true);
    mOwnedMaterials.push_back(material);
    return AddTransition(storedCode, material);
}

// Reorders a stored code, which has the north-west type in its lowest byte, into the layout of
// CellCode, and lowers each type by one to match the types read from the ground. 0x01020203
// becomes 0x02010100: north-west 2, north-east and south-east 1, south-west 0. A stored 0 wraps to
// 0xFF.
uint32_t TerrainSurface::TransitionKey(int32_t storedCode)
{
    const uint32_t c = static_cast<uint32_t>(storedCode);
    const uint32_t nw = c & 0x0Fu;
    const uint32_t ne = (c >> 8) & 0x0Fu;
    const uint32_t se = (c >> 16) & 0x0Fu;
    const uint32_t sw = (c >> 24) & 0x0Fu;
    return ((nw - 1u) & 0xFFu) << 24 | ((ne - 1u) & 0xFFu) << 16 | ((se - 1u) & 0xFFu) << 8 |
           ((sw - 1u) & 0xFFu);
}

// Must keep the same byte order as TransitionKey, north-west highest and south-west lowest, or the
// lookup in ComputeLighting finds nothing.
uint32_t TerrainSurface::CellCode(int32_t sw, int32_t se, int32_t ne, int32_t nw)
{
    auto byte = [](int32_t t) { return static_cast<uint32_t>(t) & 0xFFu; };
    return byte(nw) << 24 | byte(ne) << 16 | byte(se) << 8 | byte(sw);
}

// The first material for a key stays and a repeat returns false. Cells take up a new transition
// only at the next ComputeLighting.
bool TerrainSurface::AddTransition(int32_t storedCode, Material* material)
{
    return mTransitions.emplace(TransitionKey(storedCode), material).second;
}

uint32_t TerrainSurface::LightColor(const Vector3& normal, const uint8_t* gammaTable) const
{
    const float d = normal.Dot(mSunDirection);
    uint32_t color = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
        // Ground facing away from the sun gets the ambient part alone. With directional 200,
        // ambient 60 and d = 0.5 the value is 160, which then goes through the gamma table.
        const float value = std::min(255.0f, std::max(0.0f, mDirectional[k] * d) + mAmbient[k]);
        color |= static_cast<uint32_t>(Gamma(gammaTable, value)) << (16 - 8 * k);
    }
    return color;
}

// Fills the vertex grid with heights and colours, then picks a material for each cell. It needs
// all three ground functions and an origin; when one is missing it returns without setting mLit,
// leaving the old grid in place.
void TerrainSurface::ComputeLighting()
{
    if (!mGround.height || !mGround.normal || !mGround.groundType || !mHasCullingOrigin)
        return;
    mLit = true;
    const uint8_t* gamma = mGammaTable != nullptr ? mGammaTable : gRenderer.mGammaTable;
    const int32_t groundCount = static_cast<int32_t>(mGroundMaterials.size() / 4);
    // Every vertex's ground type, asked once: each is a corner of up to
    // four cells.
    mVertexTypes.resize(mVertexGrid.size());
    // NaN equals nothing, not even itself, so the first vertex always gets its colour computed.
    Vector3 lastNormal(NAN, NAN, NAN);
    uint32_t lastColor = 0;
    for (int32_t r = 0; r < kGridSize; ++r) {
        for (int32_t c = 0; c < kGridSize; ++c) {
            const float x = mCullingOrigin.x + kCellSize * static_cast<float>(c);
            const float y = mCullingOrigin.y + kCellSize * static_cast<float>(r);
            const size_t index = static_cast<size_t>(r) * kGridSize + static_cast<size_t>(c);
            Vertex& vertex = mVertexGrid[index];
            vertex.SetPosition(x, y, mGround.height(x, y));
            // Neighbours on even ground share their normal: the colour is
            // reused rather than worked out again.
            const Vector3 normal = mGround.normal(x, y);
            if (!(normal.x == lastNormal.x && normal.y == lastNormal.y && normal.z == lastNormal.z)) {
                lastNormal = normal;
                lastColor = LightColor(normal, gamma);
            }
            vertex.SetColor(Color(lastColor));
            vertex.SetSpecular(Color(0xFFFFFFFFu));
            if (groundCount != 0)
                mVertexTypes[index] = mGround.groundType(x, y);
        }
    }

    // The same pattern on every pass, from a sequence of its own: this runs
    // again whenever the view crosses into another quadrant, and must not
    // move the shared sequence that the battle draws from.
    PrivateSimpleRandom variation(31415);
    for (int32_t j = 0; j < kCullingSize; ++j) {
        for (int32_t i = 0; i < kCullingSize; ++i) {
            // Row i counts north and column j counts east, the same index as in the culling image,
            // so CellsToDraw can read both with one number.
            Material*& cell = mCellMaterials[static_cast<size_t>(i) * kCullingSize + static_cast<size_t>(j)];
            cell = nullptr;
            if (groundCount == 0)
                continue;
            const size_t southWest = static_cast<size_t>(i) * kGridSize + static_cast<size_t>(j);
            const size_t northWest = southWest + kGridSize;
            const Vertex& sw = mVertexGrid[southWest];
            const Vertex& se = mVertexGrid[southWest + 1];
            const Vertex& ne = mVertexGrid[northWest + 1];
            const Vertex& nw = mVertexGrid[northWest];
            const int32_t tSW = mVertexTypes[southWest];
            const int32_t tSE = mVertexTypes[southWest + 1];
            const int32_t tNE = mVertexTypes[northWest + 1];
            const int32_t tNW = mVertexTypes[northWest];
            uint32_t code = CellCode(tSW, tSE, tNE, tNW);
            // Only the low four bits of the types are compared. A cell whose corners agree there
            // gets code 0, which the lookup below skips, and so takes a plain ground material.
            if ((tSW & 0x0F) == (tSE & 0x0F) && (tSW & 0x0F) == (tNE & 0x0F) && (tSW & 0x0F) == (tNW & 0x0F))
                code = 0;
            // The signed test also skips codes whose north-west byte is 128 or more, such as 255
            // for no ground type.
            const auto transition =
                static_cast<int32_t>(code) > 0 ? mTransitions.find(code) : mTransitions.end();
            if (transition != mTransitions.end()) {
                cell = transition->second;
            } else {
                // The type is asked again at the cell's centre, halfway between the south-west and
                // north-east vertices.
                const int32_t t = mGround.groundType(0.5f * (sw.x + ne.x), 0.5f * (sw.y + ne.y));
                // Drawn for every such cell so the pattern stays the same.
                const int32_t variant = mRandomVariation ? variation.RandomUniformInt(0, 3) : 0;
                // Type 255 (no ground type) and types beyond the materials
                // leave the cell undrawn.
                if (t >= 0 && t < groundCount && t != 255)
                    cell = mGroundMaterials[static_cast<size_t>(4 * t + variant)];
            }
            // A cell with all four corners below the water is not drawn; one corner at or above it
            // keeps the cell. This comes after the random draw, so the water level does not shift
            // the pattern of the other cells.
            const float water = mGround.waterLevel;
            if (water > sw.z && water > se.z && water > ne.z && water > nw.z)
                cell = nullptr;
        }
    }
}

// ---- drawing --------------------------------------------------------------------------

TerrainSurface::DrawSettings TerrainSurface::CurrentDrawSettings()
{
    // Without a running game the settings keep their defaults.
    DrawSettings settings;
    if (gGameApp == nullptr)
        return settings;
    const WorldSettings world = WorldOptions();
    settings.antiAlias = world.mAntiAlias;
    settings.fogOn = world.mFogOn;
    settings.cloudsOn = world.mCloudsOn;
    settings.waterOn = world.mWaterOn;
    settings.software = world.mSoftwareDisplay;
    settings.displayWidth = world.mDisplayWidth;
    settings.hardware = gRenderer.CurrentDeviceIsHardware();
    return settings;
}

// A cell must be marked in the culling image and have a material. The scan gives row order, south
// to north and west to east within a row, which remains the drawing order when no horizon is used.
std::vector<int32_t> TerrainSurface::CellsToDraw(const DrawSettings& settings) const
{
    std::vector<int32_t> cells;
    for (int32_t cell = 0; cell < kCullingSize * kCullingSize; ++cell)
        if (mCullingImage[static_cast<size_t>(cell)] != 0 &&
            mCellMaterials[static_cast<size_t>(cell)] != nullptr)
            cells.push_back(cell);
    if (UsesHorizon(settings)) {
        // Nearest first by the ground distance to the cell's south-west
        // vertex, in whole units; equal distances keep row order.
        std::vector<std::pair<int32_t, int32_t>> keyed;
        keyed.reserve(cells.size());
        for (int32_t cell : cells) {
            const int32_t row = cell / kCullingSize;
            const int32_t column = cell % kCullingSize;
            const Vertex& v = mVertexGrid[static_cast<size_t>(row) * kGridSize + static_cast<size_t>(column)];
            const Vector2 offset(v.x - mPosition.x, v.y - mPosition.y);
            // The cap keeps the cast to int32_t in range. Whole units make 10.9 and 10.2 equal,
            // and the stable sort then leaves those cells in row order.
            const float distance = std::min(2.0e9f, std::sqrt(offset.x * offset.x + offset.y * offset.y));
            keyed.emplace_back(static_cast<int32_t>(distance), cell);
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            cells[i] = keyed[i].second;
    }
    return cells;
}

// BeginDraw has to come first: it can rebuild the view volume, and with it the culling image that
// DrawCells reads.
int32_t TerrainSurface::Draw(const DrawSettings& settings)
{
    BeginDraw(settings);
    return DrawCells(settings);
}

void TerrainSurface::BeginDraw(const DrawSettings& settings)
{
    mTriangleCount = 0;
    RenderStateCache& states = gRenderer.mRenderStateCache;
    // The cache's switches take 0 for on and 1 for off.
    states.SetWrapU(1);
    states.SetWrapV(1);
    states.SetAntialias(settings.antiAlias ? 0 : 1);
    states.SetSpecularEnable(1);
    states.SetCullMode(0);
    if (settings.fogOn) {
        states.SetFogEnable(0);
        states.SetFogMode(3);
        states.SetFogColor(0xFF000000u | static_cast<uint32_t>(mFogColor[0]) << 16 |
                           static_cast<uint32_t>(mFogColor[1]) << 8 | mFogColor[2]);
        states.SetFogStart(mFogNear);
        states.SetFogEnd(mFogFar);
    } else {
        states.SetFogEnable(1);
    }
    states.SetShadeMode(1);
    gRenderer.SetWorldMatrix(Transform());

    // Catches an aspect ratio that changed since the last view update. It runs before the flag is
    // tested because UpdateViewVolume may set mViewChanged itself.
    if (gRenderer.mAspectRatio != mAspect)
        UpdateViewVolume();
    if (mViewChanged) {
        mViewChanged = false;
        ResetHorizon();
    }
}

int32_t TerrainSurface::DrawCells(const DrawSettings& settings)
{
    static constexpr uint16_t kFan[6] = {0, 1, 2, 0, 2, 3};
    Material* current = nullptr;
    for (int32_t cell : VisibleCells(settings)) {
        const int32_t i = cell / kCullingSize;
        const int32_t j = cell % kCullingSize;
        Material* material = mCellMaterials[static_cast<size_t>(cell)];
        // The renderer is told only when the material differs from the previous cell's.
        if (material != current) {
            gRenderer.SetMaterial(material);
            current = material;
        }
        // Corners in the order north-west, north-east, south-east, south-west. They are copied
        // because a grid vertex shared by neighbouring cells needs different texture coordinates
        // in each; the texture's top edge lies to the north.
        Vertex quad[4] = {
            mVertexGrid[static_cast<size_t>(i + 1) * kGridSize + static_cast<size_t>(j)],
            mVertexGrid[static_cast<size_t>(i + 1) * kGridSize + static_cast<size_t>(j + 1)],
            mVertexGrid[static_cast<size_t>(i) * kGridSize + static_cast<size_t>(j + 1)],
            mVertexGrid[static_cast<size_t>(i) * kGridSize + static_cast<size_t>(j)],
        };
        quad[0].SetTextureCoords(0.0f, 0.0f);
        quad[1].SetTextureCoords(1.0f, 0.0f);
        quad[2].SetTextureCoords(1.0f, 1.0f);
        quad[3].SetTextureCoords(0.0f, 1.0f);
        if (mWireframe) {
            // "Grid": the quad's edges and diagonal as two line strips.
            static constexpr uint16_t kFirstHalf[4] = {0, 1, 2, 0};
            static constexpr uint16_t kSecondHalf[4] = {0, 2, 3, 0};
            gRenderer.DrawIndexedPrimitive(D3DPT_LINESTRIP, D3DVT_LVERTEX, quad, 4, kFirstHalf, 4, 0);
            gRenderer.DrawIndexedPrimitive(D3DPT_LINESTRIP, D3DVT_LVERTEX, quad, 4, kSecondHalf, 4, 0);
        } else {
            gRenderer.DrawIndexedTriangles(quad, 4, kFan, 6, 0);
        }
        // Two triangles are counted per cell in wireframe mode as well, although lines are drawn
        // there.
        mTriangleCount += 2;
    }
    return mTriangleCount;
}

std::vector<int32_t> TerrainSurface::VisibleCells(const DrawSettings& settings)
{
    std::vector<int32_t> cells = CellsToDraw(settings);
    if (!UsesHorizon(settings))
        return cells;
    // The horizon is built up afresh by the cells of this pass. The test changes it, so cells must
    // be visited nearest first and once each; another call on the same cell would find it level
    // with its own outline.
    ResetHorizon();
    cells.erase(std::remove_if(cells.begin(), cells.end(), [this](int32_t cell) { return IsCellHidden(cell); }),
                cells.end());
    return cells;
}

// ---- horizon --------------------------------------------------------------------------

bool TerrainSurface::IsCellHidden(int32_t cell)
{
    const size_t i = static_cast<size_t>(cell / kCullingSize);
    const size_t j = static_cast<size_t>(cell % kCullingSize);
    const Vertex* corners[4] = {&mVertexGrid[(i + 1) * kGridSize + j], &mVertexGrid[(i + 1) * kGridSize + j + 1],
                                &mVertexGrid[i * kGridSize + j + 1], &mVertexGrid[i * kGridSize + j]};
    // Brings the cell's four vertices to homogeneous device coordinates, in the same corner order
    // that DrawCells uses.
    ViewClipper::Point points[4];
    for (int k = 0; k < 4; ++k)
        points[k] = mViewProjection.TransformVector4({corners[k]->x, corners[k]->y, corners[k]->z, 1.0f});
    return IsCellHidden(points);
}

// Lays the cell's screen outline against the highest y reached so far in each column. A cell that
// raises no column lies behind nearer ground and is hidden; one that raises some is drawn and
// leaves the horizon higher for those after it.
bool TerrainSurface::IsCellHidden(const ViewClipper::Point (&corners)[4])
{
    const float width = mScreenClipper.mPlanes[1];
    const float height = mScreenClipper.mPlanes[3];
    // Without a screen there is nothing to measure against: drawn.
    if (!(width >= 1.0f && height >= 1.0f))
        return false;
    // Device coordinates to screen pixels, still homogeneous (y down), so
    // the clip against the screen box is exact.
    ViewClipper::Point a[4 + ViewClipper::kExtraPoints];
    ViewClipper::Point b[4 + ViewClipper::kExtraPoints];
    for (int k = 0; k < 4; ++k) {
        const ViewClipper::Point& p = corners[k];
        // Dividing by w later gives pixels: at width 640, x / w of -1, 0 and 1 become 0, 320 and
        // 640. For y, +1 becomes 0, the top row.
        a[k] = {(p[0] + p[3]) * 0.5f * width, (p[3] - p[1]) * 0.5f * height, p[2], p[3]};
    }
    int32_t countA = 4;
    int32_t countB = 0;
    // Nothing left after clipping means the cell is off the screen, so it is reported hidden
    // without touching the horizon.
    if (!mScreenClipper.ClipPolygon(countA, a, countB, b))
        return true;

    // Screen points with y measured up from the bottom edge.
    std::array<Vector2, 4 + ViewClipper::kExtraPoints> outline{};
    bool touchesSide = false;
    for (int32_t k = 0; k < countB; ++k) {
        const float w = b[k][3];
        // A point that cannot be divided by w gives no screen position, so the cell is drawn
        // rather than judged.
        if (!(w > 0.0f))
            return false;
        const float x = std::min(width, std::max(0.0f, b[k][0] / w));
        outline[static_cast<size_t>(k)] = Vector2(x, height - b[k][1] / w);
        touchesSide = touchesSide || x <= 0.0f || x >= width;
    }
    // Limits the columns both to the horizon array and to the screen's width.
    const int32_t lastColumn = std::min(kHorizonColumns, static_cast<int32_t>(width)) - 1;
    bool raised = false;
    for (int32_t k = 0; k < countB; ++k) {
        Vector2 left = outline[static_cast<size_t>(k)];
        // The modulo adds the edge from the last point back to the first; each edge is then turned
        // to run left to right.
        Vector2 right = outline[static_cast<size_t>((k + 1) % countB)];
        if (right.x < left.x)
            std::swap(left, right);
        // An edge from x 10.2 to 13.6 covers columns 10 to 14. The centre of column 14, at 14.5,
        // lies past the edge, so t is held at 1 and the right end's height is used.
        const int32_t first = std::max(0, static_cast<int32_t>(left.x));
        const int32_t last = std::min(lastColumn, static_cast<int32_t>(right.x + 0.5f));
        const float span = right.x - left.x;
        for (int32_t c = first; c <= last; ++c) {
            // The edge's height at the column's centre, held to the edge.
            const float t = span > 0.0f ? std::min(1.0f, std::max(0.0f, (c + 0.5f - left.x) / span)) : 0.0f;
            const float y = left.y + t * (right.y - left.y);
            float& horizon = mHorizon[static_cast<size_t>(c)];
            // Strictly greater, so a cell exactly level with the horizon does not raise it and can
            // be hidden.
            if (y > horizon) {
                horizon = y;
                raised = true;
            }
        }
    }
    // A cell touching the left or right side of the screen is kept even when it raised nothing.
    return !raised && !touchesSide;
}

// ---- debug polylines ----------------------------------------------------------------

int32_t TerrainSurface::NextDebugPolylineSlot()
{
    if (mDebugPolylineCount >= kMaxDebugPolylines)
        return -1;
    return mDebugPolylineCount++;
}

// Resetting the count makes the slots available again from 0, and the outlines are switched off
// with them.
void TerrainSurface::ClearDebugPolylines()
{
    mDebugPolylineCount = 0;
    mShowOutlines = false;
}
