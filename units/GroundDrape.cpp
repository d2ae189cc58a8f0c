#include "units/GroundDrape.h"

#include <algorithm>
#include <cmath>

#include "common/renderer/Renderer.h"
#include "common/renderer/RendererTrace.h"
#include "core/Transform.h"
#include "terrain/Terrain.h"
#include "units/EffectBlending.h"
#include "world/WorldAccess.h"

namespace {

constexpr float kCell = TerrainSurface::kCellSize;
// A pull never brings a point more than this share of the way to the eye.
constexpr float kMaxPull = 0.25f;
constexpr float kDepthBufferSteps = 65535.0f;
// A triangle cut by the quad's four sides has at most seven corners.
constexpr int kMaxPiecePoints = 7;

float Cross(const Vector2& a, const Vector2& b)
{
    return a.x * b.y - a.y * b.x;
}

} // namespace

float GroundDrape::FloorHeight(float x, float y)
{
    const Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return 0.0f;
    const float ground = terrain->GetHeight(Vector3(x, y, 0.0f));
    const float water = terrain->GetWaterLevel();
    return water >= 0.0f ? std::max(ground, water) : ground;
}

bool GroundDrape::Build(const Vertex (&corners)[4], float lowest)
{
    mVertices.clear();
    mIndices.clear();
    if (WorldTerrain() == nullptr)
        return false;
    Vector2 at[4];
    for (int i = 0; i < 4; ++i)
        at[i] = Vector2(corners[i].x, corners[i].y);
    // Texture coordinates from a point's offset from corner 0, along the
    // sides to corners 1 and 3.
    const Vector2 first = at[1] - at[0];
    const Vector2 second = at[3] - at[0];
    const float area = Cross(first, second);
    if (!(std::fabs(area) > 1.0e-3f))
        return false;
    const Vector2 alongFirst(second.y / area, -second.x / area);
    const Vector2 alongSecond(-first.y / area, first.x / area);
    const float du1 = corners[1].u - corners[0].u;
    const float dv1 = corners[1].v - corners[0].v;
    const float du3 = corners[3].u - corners[0].u;
    const float dv3 = corners[3].v - corners[0].v;
    mUGradient = du1 * alongFirst + du3 * alongSecond;
    mVGradient = dv1 * alongFirst + dv3 * alongSecond;
    mOrigin = at[0];
    mTextureOrigin = Vector2(corners[0].u, corners[0].v);
    mLook = corners[0];
    mLowest = lowest;
    mTurn = area > 0.0f ? 1.0f : -1.0f;
    for (int i = 0; i < 4; ++i) {
        mSideStart[i] = at[i];
        mSideDirection[i] = at[(i + 1) % 4] - at[i];
    }

    float minX = at[0].x, maxX = at[0].x, minY = at[0].y, maxY = at[0].y;
    for (const Vector2& p : at) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const float firstColumn = std::floor(minX / kCell);
    const float firstRow = std::floor(minY / kCell);
    const float columnSpan = std::floor(maxX / kCell) - firstColumn + 1.0f;
    const float rowSpan = std::floor(maxY / kCell) - firstRow + 1.0f;
    // Also refuses NaN corners.
    if (!(columnSpan >= 1.0f && columnSpan <= kMaxCells && rowSpan >= 1.0f && rowSpan <= kMaxCells))
        return false;
    const int columns = static_cast<int>(columnSpan);
    const int rows = static_cast<int>(rowSpan);
    // The heights of the cells' corners, each asked once.
    std::vector<float> heights(static_cast<size_t>((columns + 1) * (rows + 1)));
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            heights[static_cast<size_t>(r * (columns + 1) + c)] = FloorHeight(
                (firstColumn + static_cast<float>(c)) * kCell, (firstRow + static_cast<float>(r)) * kCell);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const float west = (firstColumn + static_cast<float>(c)) * kCell;
            const float south = (firstRow + static_cast<float>(r)) * kCell;
            const auto corner = [&](int dc, int dr) {
                return Point{west + static_cast<float>(dc) * kCell, south + static_cast<float>(dr) * kCell,
                             heights[static_cast<size_t>((r + dr) * (columns + 1) + c + dc)]};
            };
            const Point northWest = corner(0, 1);
            const Point southEast = corner(1, 0);
            // The cell's two triangles as the terrain draws them, each
            // going clockwise seen from above.
            const Point northEastHalf[3] = {northWest, corner(1, 1), southEast};
            const Point southWestHalf[3] = {northWest, southEast, corner(0, 0)};
            AddPiece(northEastHalf, 3);
            AddPiece(southWestHalf, 3);
        }
    }
    if (mIndices.empty())
        return false;
    PullTowardsEye();
    return true;
}

void GroundDrape::AddPiece(const Point* points, int count)
{
    // The triangle cut by each side of the quad in turn; the heights follow
    // the triangle's plane.
    Point a[kMaxPiecePoints];
    Point b[kMaxPiecePoints];
    std::copy(points, points + count, a);
    int n = count;
    for (int side = 0; side < 4 && n > 0; ++side) {
        const Vector2& start = mSideStart[side];
        const Vector2& direction = mSideDirection[side];
        const auto inside = [&](const Point& p) {
            return mTurn * Cross(direction, Vector2(p.x - start.x, p.y - start.y));
        };
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const Point& p = a[i];
            const Point& q = a[(i + 1) % n];
            const float sp = inside(p);
            const float sq = inside(q);
            if (sp >= 0.0f && m < kMaxPiecePoints)
                b[m++] = p;
            if (((sp >= 0.0f) != (sq >= 0.0f)) && m < kMaxPiecePoints) {
                const float t = sp / (sp - sq);
                b[m++] = Point{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
            }
        }
        std::copy(b, b + m, a);
        n = m;
    }
    if (n < 3)
        return;
    const auto first = static_cast<uint16_t>(mVertices.size());
    for (int i = 0; i < n; ++i) {
        Vertex v = mLook;
        const Vector2 offset(a[i].x - mOrigin.x, a[i].y - mOrigin.y);
        v.SetPosition(a[i].x, a[i].y, std::max(a[i].z, mLowest));
        v.SetTextureCoords(mTextureOrigin.x + mUGradient.x * offset.x + mUGradient.y * offset.y,
                           mTextureOrigin.y + mVGradient.x * offset.x + mVGradient.y * offset.y);
        mVertices.push_back(v);
    }
    // The device keeps the ground's turn; the software rasteriser fills
    // only the other.
    const bool reversed = gRenderer.mSoftwareRasterizer;
    for (int i = 1; i + 1 < n; ++i) {
        mIndices.push_back(first);
        mIndices.push_back(static_cast<uint16_t>(first + (reversed ? i + 1 : i)));
        mIndices.push_back(static_cast<uint16_t>(first + (reversed ? i : i + 1)));
    }
}

void GroundDrape::PullTowardsEye()
{
    // The view is a turn (perhaps mirrored) and a shift: the eye is where
    // it takes the origin from.
    const D3DMATRIX& view = gRenderer.mViewMatrix;
    const Vector3 x(view._11, view._12, view._13);
    const Vector3 y(view._21, view._22, view._23);
    const Vector3 z(view._31, view._32, view._33);
    const Vector3 shift(view._41, view._42, view._43);
    const Vector3 eye(-x.Dot(shift), -y.Dot(shift), -z.Dot(shift));
    const float nearClip = gRenderer.mNearClip;
    const float farClip = gRenderer.mFarClip;
    if (!(nearClip > 0.0f && farClip > nearClip))
        return;
    // A point at depth d moves one step of the buffer when it comes
    // d * d * (far - near) / (far * near * steps) nearer: the share of d
    // that takes kDepthSteps steps grows with d.
    const float perDepth = kDepthSteps * (farClip - nearClip) / (farClip * nearClip * kDepthBufferSteps);
    for (Vertex& v : mVertices) {
        const float depth = v.x * view._13 + v.y * view._23 + v.z * view._33 + view._43;
        if (!(depth > nearClip))
            continue;
        const float share = std::min(kMaxPull, depth * perDepth);
        v.SetPosition(v.x + (eye.x - v.x) * share, v.y + (eye.y - v.y) * share, v.z + (eye.z - v.z) * share);
    }
}

void GroundDrape::Draw(Material* material)
{
    if (material == nullptr || mIndices.empty())
        return;
    SavedWorldMatrix saved;
    gRenderer.SetWorldMatrix(Transform());
    gRenderer.SetMaterial(material);
    const HRESULT hr = gRenderer.DrawIndexedTriangles(mVertices.data(), static_cast<int>(mVertices.size()),
                                                      mIndices.data(), static_cast<int>(mIndices.size()), 0);
    if (FAILED(hr))
        RendererTrace("Unable to Draw() the triangle list for worldsprite", hr);
}
