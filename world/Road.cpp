/*
 * Turns a road's file record into a textured strip laid over the terrain and draws it.
 * ReadTemplate collects the centre line; BindResources pulls its ends onto junctions, registers
 * the road and has BuildMesh cut the strip into chunks; Draw shows those in view. Snapping must
 * come before the other steps, since registration and the mesh both use the moved points. A copied
 * road carries no mesh or material, so it draws nothing until its own BindResources has run. The
 * helper that holds the render state during a draw serves junctions as well.
 */
#include "world/Road.h"

#include <cmath>
#include <cstring>
#include <new>

#include "common/renderer/Color.h"
#include "common/renderer/RenderStateCache.h"
#include "common/renderer/Renderer.h"
#include "core/Distance.h"
#include "core/Transform.h"
#include "platform/ddraw/D3D.h"
#include "terrain/QVEFile.h"
#include "terrain/Terrain.h"
#include "world/ObjectManager.h"
#include "world/RoadFeatures.h"
#include "world/RoadJunction.h"
#include "world/WorldAccess.h"

namespace {

// Mitres are cut only for bends whose factor lies in this open range.
constexpr float kMitreLow = 1.2f;
// On level ground the factor is 1 / cos of half the bend, so 1.2 and 2.0 stand for bends of about
// 67 and 120 degrees.
constexpr float kMitreHigh = 2.0f;

// One cross-section of the strip: the edges are centre - offset and centre + offset, so offset
// carries the half width, or more at a mitre.
struct Row
{
    Vector3 centre;
    Vector3 offset;
};

} // namespace

// ---- shared by roads and junctions ----

Vector2 MapPointFromFile(float x, float y)
{
    const int32_t mapExtent = WorldMapExtent();
    const float extent = static_cast<float>(mapExtent);
    const float limit = mapExtent > 0 ? extent : 65536.0f;
    // A NaN fails both comparisons and becomes 0.
    auto onMap = [limit](float v) { return v > limit ? limit : (v >= 0.0f ? v : 0.0f); };
    // With an extent of 4096, a file y of 1000 becomes 3096, while 5000 gives -904 and is held at
    // 0.
    return Vector2(onMap(x), onMap(extent - y));
}

// The old filter and matrix are saved in the initializer list, before the body replaces them.
FeatureDrawState::FeatureDrawState()
    : mFilter(gRenderer.mRenderStateCache.GetValue(RenderStateCache::kTextureFilter)), mWorld(gRenderer.mWorldMatrix)
{
    gRenderer.SetWorldMatrix(Transform());
    gRenderer.mRenderStateCache.SetTextureFilter(1);
}

FeatureDrawState::~FeatureDrawState()
{
    gRenderer.mRenderStateCache.SetTextureFilter(mFilter);
    const D3DMATRIX& m = mWorld;
    gRenderer.SetWorldMatrix(
        Transform(m._11, m._12, m._13, m._21, m._22, m._23, m._31, m._32, m._33, m._41, m._42, m._43));
}

// ---- R_Road ----

R_Road::R_Road()
{
    mFlags |= kFlagRoad;
}

R_Road::R_Road(const R_Road& other)
    : VisibleObject(other), mPolyline(other.mPolyline), mFilePoints(other.mFilePoints), mWidth(other.mWidth)
{
    std::memcpy(mTextureName, other.mTextureName, sizeof mTextureName);
}

// RegisterRoad handed the terrain this pointer, so it is withdrawn before the object goes. The
// call is also made for a road that was never bound.
R_Road::~R_Road()
{
    if (Terrain* terrain = WorldTerrain())
        terrain->UnregisterRoad(this);
}

GameObject* R_Road::Clone() const
{
    return new (std::nothrow) R_Road(*this);
}

bool R_Road::ReadTemplate(FILE* file)
{
    if (!VisibleObject::ReadTemplate(file))
        return false;
    mPolyline.Clear();
    mFilePoints.clear();
    // Assigning through At at index mCount appends. The position is the first centre-line point,
    // so the base data has to be read before this.
    mPolyline.mPoints.At(mPolyline.mPoints.mCount) = MapPointFromFile(mPosition.x, mPosition.y);
    bool ended = false;
    for (int i = 0; i < kFilePointCount; ++i) {
        float x = 0.0f;
        float y = 0.0f;
        if (!ReadTemplateFloat(file, x) || !ReadTemplateFloat(file, y))
            return false;
        // The test looks at the raw file values, before mapping could clamp a -1 away. After the
        // end mark the loop still reads the remaining pairs, so that the width and name are read
        // from their own place.
        if (ended || x == -1.0f || y == -1.0f) {
            ended = true;
            continue;
        }
        const Vector2 point = MapPointFromFile(x, y);
        mFilePoints.push_back(point);
        mPolyline.mPoints.At(mPolyline.mPoints.mCount) = point;
    }
    return ReadTemplateFloat(file, mWidth) && ReadTemplateName(file, mTextureName);
}

// Tests the current ends against each junction in turn, so an end moved by one junction is what
// the next one sees. The start is caught within 100 units of the centre, the end within 200, and
// one junction can take both.
void R_Road::ConnectJunctions(const std::vector<RoadJunction*>& junctions)
{
    DynamicArray<Vector2>& points = mPolyline.mPoints;
    for (RoadJunction* junction : junctions) {
        if (junction == nullptr || points.mCount == 0)
            continue;
        const Vector2 c(junction->mPosition.x, junction->mPosition.y);
        const float a = RoadJunction::kSideReach * junction->mSize;
        const float cs = std::cos(junction->mHeading);
        const float sn = std::sin(junction->mHeading);
        // On a tie the lower side number wins, as only a strictly smaller distance replaces the
        // best.
        auto nearestSide = [](const Vector2 (&sides)[4], const Vector2& p) {
            int best = 0;
            float bestDistance = DistanceSquared(sides[0], p);
            for (int i = 1; i < 4; ++i) {
                const float d = DistanceSquared(sides[i], p);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            return best;
        };
        if (DistanceSquared(points.mData[0], c) < kStartSnapSquared) {
            const Vector2 sides[4] = {c + a * Vector2(-cs, -sn), c + a * Vector2(sn, -cs), c + a * Vector2(cs, sn),
                                      c + a * Vector2(-sn, cs)};
            const int side = nearestSide(sides, points.mData[0]);
            const Vector2 offset = sides[side] - c;
            // Shifting from the back moves each point before its slot is overwritten; the old
            // first point lands at index 1 and is then replaced. For a junction of size 64 at
            // (100, 100), heading 0, and a start at (150, 100), side 2 wins: the road begins
            // (131.36, 100), (162.72, 100), then goes on to its old second point.
            points.At(points.mCount) = Vector2();
            for (int32_t i = points.mCount - 1; i > 0; --i)
                points.mData[i] = points.mData[i - 1];
            points.mData[0] = c + offset;
            points.mData[1] = c + 2.0f * offset;
            junction->ConnectSide(side);
        }
        // Taken after the start snap, which may have added a point.
        const int32_t last = points.mCount - 1;
        if (DistanceSquared(points.mData[last], c) < kEndSnapSquared) {
            const Vector2 sides[4] = {c + Vector2(-a, 0.0f), c + Vector2(0.0f, -a), c + Vector2(a, 0.0f),
                                      c + Vector2(0.0f, a)};
            const int side = nearestSide(sides, points.mData[last]);
            const Vector2 offset = sides[side] - c;
            points.mData[last] = c + 2.0f * offset;
            points.At(points.mCount) = c + offset;
            junction->ConnectSide(side);
        }
    }
}

void R_Road::BindResources(FILE* file)
{
    VisibleObject::BindResources(file);
    std::vector<RoadJunction*> junctions;
    if (ObjectManager* objects = WorldObjects()) {
        for (GameObject* object : objects->GetAllObjects()) {
            if (object != nullptr && object->mClassName == "RoadJunction")
                if (auto* junction = dynamic_cast<RoadJunction*>(object))
                    junctions.push_back(junction);
        }
    }
    // BuildMesh follows RegisterRoad below because the road network subdivides the line, and the
    // mesh takes the points as they then stand.
    ConnectJunctions(junctions);
    mPolyline.UpdateBounds();
    if (Terrain* terrain = WorldTerrain()) {
        terrain->RegisterRoad(this);
        BuildMesh(*terrain);
    }
    mMaterial = gRenderer.GetMaterial(mTextureName, true);
}

void R_Road::BuildMesh(const Terrain& terrain)
{
    mChunks.clear();
    const int32_t count = mPolyline.mPoints.mCount;
    if (count < 2)
        return;
    const Vector2* p = mPolyline.mPoints.mData;
    auto at = [&](int32_t i) { return Vector3(p[i].x, p[i].y, terrain.GetHeight(p[i].x, p[i].y)); };
    auto sideAt = [&](const Vector3& q, const Vector3& d) {
        Vector3 n;
        terrain.GetSurfaceNormal(q, n);
        // With the normal straight up and travel along +x this is +y, so a row's first vertex lies
        // on the right of the direction of travel.
        return n.Cross(d);
    };
    const float halfWidth = 0.5f * mWidth;

    mChunks.emplace_back();
    // Each vertex takes its own terrain height, so the edges follow a cross slope and the row's z
    // is not used.
    auto emit = [&](const Row& row, float uLeft, float uCentre, float uRight) {
        Chunk& chunk = mChunks.back();
        const Vector3 points[3] = {row.centre - row.offset, row.centre, row.centre + row.offset};
        const float us[3] = {uLeft, uCentre, uRight};
        const float vs[3] = {1.0f, 0.5f, 0.0f};
        for (int i = 0; i < 3; ++i) {
            Vertex vertex{};
            vertex.SetPosition(points[i].x, points[i].y, terrain.GetHeight(points[i].x, points[i].y) + kLift);
            vertex.SetTextureCoords(us[i], vs[i]);
            vertex.SetColor(kColorWhite);
            vertex.SetSpecular(Color{0u});
            chunk.mBounds.ExtendByPoint(Vector3(vertex.x, vertex.y, vertex.z));
            chunk.mVertices.push_back(vertex);
        }
    };
    // Joins the last row to the one before, then starts a new chunk when
    // this one is full.
    auto join = [&]() {
        Chunk& chunk = mChunks.back();
        // t is the first vertex of the new row and t - 3 that of the row before, so the chunk must
        // hold two rows by now. With t = 3 the triangles are 1 2 4, 2 5 4, 0 1 3 and 1 4 3.
        const auto t = static_cast<uint16_t>(chunk.mVertices.size() - 3);
        const uint16_t indices[12] = {static_cast<uint16_t>(t - 2), static_cast<uint16_t>(t - 1),
                                      static_cast<uint16_t>(t + 1), static_cast<uint16_t>(t - 1),
                                      static_cast<uint16_t>(t + 2), static_cast<uint16_t>(t + 1),
                                      static_cast<uint16_t>(t - 3), static_cast<uint16_t>(t - 2), t,
                                      static_cast<uint16_t>(t - 2), static_cast<uint16_t>(t + 1), t};
        chunk.mIndices.insert(chunk.mIndices.end(), std::begin(indices), std::end(indices));
        // Rows add three vertices, so the split comes at 120. The new chunk repeats the last row,
        // which gives the next join its earlier row and leaves no gap. push_back may move the
        // chunks, so the chunk reference must not be used after it.
        if (chunk.mVertices.size() > static_cast<size_t>(kChunkVertexLimit)) {
            Chunk next;
            next.mVertices.assign(chunk.mVertices.end() - 3, chunk.mVertices.end());
            for (const Vertex& v : next.mVertices)
                next.mBounds.ExtendByPoint(Vector3(v.x, v.y, v.z));
            mChunks.push_back(std::move(next));
        }
    };

    float u[3] = {0.0f, 0.0f, 0.0f};
    Vector3 previous[3];
    bool started = false;
    for (int32_t b = 0; b + 1 < count; ++b) {
        const Vector3 from = at(b);
        const Vector3 to = at(b + 1);
        const Vector3 step = to - from;
        const float length = std::sqrt(step.Dot(step));
        // A segment of no length has no direction: it adds nothing.
        if (!(length > 0.0f) || !std::isfinite(length))
            continue;
        const Vector3 d = (1.0f / length) * step;
        if (!started) {
            const Row row{from, (halfWidth)*sideAt(from, d)};
            emit(row, 0.0f, 0.0f, 0.0f);
            previous[0] = row.centre - row.offset;
            previous[1] = row.centre;
            previous[2] = row.centre + row.offset;
            started = true;
        }
        const Vector3 s = sideAt(to, d);
        Row row{to, halfWidth * s};
        bool mitre = false;
        if (b + 2 < count) {
            const Vector3 back = to - at(b + 2);
            const float backLength = std::sqrt(back.Dot(back));
            if (backLength > 0.0f) {
                // back is the next direction reversed, so m bisects the corner. On a straight line
                // the two cancel and the row stays square.
                Vector3 m = d + (1.0f / backLength) * back;
                const float mLength = std::sqrt(m.Dot(m));
                if (mLength > 1e-6f) {
                    m = (1.0f / mLength) * m;
                    const float ms = m.Dot(s);
                    const float k = ms != 0.0f ? 1.0f / std::fabs(ms) : 0.0f;
                    if (k > kMitreLow && k < kMitreHigh) {
                        // Dividing by the signed ms keeps the offset on the side of s. With width
                        // 64 and a level turn from +x to +y, ms is -0.707, k is 1.41 and the
                        // offset is (-32, 32).
                        row.offset = (halfWidth / ms) * m;
                        mitre = true;
                    }
                }
            }
        }
        const Vector3 corners[3] = {row.centre - row.offset, row.centre, row.centre + row.offset};
        // u counts road widths. A mitre makes the edges unequal, so each advances by its own
        // length: if that turn ends a first segment of 160 units, u becomes 3, 2.5 and 2.
        if (mitre) {
            for (int i = 0; i < 3; ++i) {
                const Vector3 edge = corners[i] - previous[i];
                u[i] += std::sqrt(edge.Dot(edge)) / mWidth;
            }
        } else {
            const float next = u[1] + length / mWidth;
            u[0] = u[1] = u[2] = next;
        }
        emit(row, u[0], u[1], u[2]);
        join();
        // The same row again with u at 0, so the texture starts afresh on the next segment.
        // Joining the two coinciding rows gives triangles of no area.
        if (mitre) {
            emit(row, 0.0f, 0.0f, 0.0f);
            join();
            u[0] = u[1] = u[2] = 0.0f;
        }
        for (int i = 0; i < 3; ++i)
            previous[i] = corners[i];
    }
    // A split at the last row, or a line without a usable segment, leaves a final chunk with no
    // triangles.
    if (mChunks.back().mIndices.empty())
        mChunks.pop_back();
}

void R_Road::Draw(int32_t pass)
{
    if ((pass & kPassModels) == 0 || mChunks.empty())
        return;
    Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return;
    gRenderer.SetMaterial(mMaterial);
    FeatureDrawState state;
    for (auto chunk = mChunks.rbegin(); chunk != mChunks.rend(); ++chunk) {
        // For coordinates from 0 up this widens the box: 400 to 800 is tested as 300 to 1000.
        const Vector2 low(0.75f * chunk->mBounds.mMin.x, 0.75f * chunk->mBounds.mMin.y);
        const Vector2 high(1.25f * chunk->mBounds.mMax.x, 1.25f * chunk->mBounds.mMax.y);
        if (!terrain->IsRectangleInView(low, high))
            continue;
        // Heights are sampled once and kept. The bounds keep their earlier z, which the view test
        // does not use.
        if (!chunk->mOnGround) {
            for (Vertex& v : chunk->mVertices)
                v.z = terrain->GetSurfaceHeight(Vector3(v.x, v.y, v.z)) + kLift;
            chunk->mOnGround = true;
        }
        gRenderer.DrawIndexedTriangles(chunk->mVertices.data(), static_cast<int>(chunk->mVertices.size()),
                                       chunk->mIndices.data(), static_cast<int>(chunk->mIndices.size()), 0);
    }
}
