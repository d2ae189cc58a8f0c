/*
 * Turns a growing line of ground points into a textured ribbon and draws it as one triangle strip.
 * AddPoint extends the centre line and rebuilds the whole strip, whose vertices lie in pairs: the
 * minus side at even indices, the plus side at odd ones. Draw tests the line's bounds against the
 * view, settles the heights once through Drape, then asks FirstDrawnVertex how much of the start
 * has already gone. Vertices are kept in world coordinates throughout.
 */
#include "units/TreadMark.h"

#include <cmath>
#include <new>

#include "common/renderer/Renderer.h"
#include "core/Transform.h"
#include "terrain/Polygon.h"
#include "terrain/Terrain.h"
#include "units/EffectBlending.h"
#include "world/WorldAccess.h"

namespace {

constexpr int kTriangleStrip = 5;
constexpr int kLitVertices = 2;
// Below this squared length the mitre direction is left as it is.
constexpr float kMitreEpsilon = 1.1920929e-7f;

float GroundHeight(float x, float y)
{
    const Terrain* terrain = WorldTerrain();
    return terrain != nullptr ? terrain->GetHeight(Vector3(x, y, 0.0f)) : 0.0f;
}

Vector3 GroundNormal(const Vector3& point)
{
    Vector3 normal(0.0f, 0.0f, 1.0f);
    if (const Terrain* terrain = WorldTerrain())
        terrain->GetSurfaceNormal(point, normal);
    return normal;
}

Vector3 GroundPoint(const Vector2& p)
{
    return Vector3(p.x, p.y, GroundHeight(p.x, p.y));
}

Vector3 UnitFromTo(const Vector3& from, const Vector3& to)
{
    Vector3 d = to - from;
    d.Normalize();
    return d;
}

float Distance(const Vertex& a, const Vertex& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

TreadMark::TreadMark() : mCentreLine(std::make_unique<Polygon>()) {}

// The ribbon is not copied, so the copy draws nothing until AddPoint or RebuildStrip builds one
// from the copied points.
TreadMark::TreadMark(const TreadMark& other) : VisibleObject(other), mCentreLine(std::make_unique<Polygon>())
{
    mCentreLine->Assign(*other.mCentreLine);
}

TreadMark::~TreadMark() = default;

GameObject* TreadMark::Clone() const
{
    return new (std::nothrow) TreadMark(*this);
}

void TreadMark::BindResources(FILE* file)
{
    VisibleObject::BindResources(file);
    const Terrain* terrain = WorldTerrain();
    const int32_t season = terrain != nullptr ? terrain->mSeason : Terrain::kSeasonSummer;
    const char* texture = season == Terrain::kSeasonDesert   ? "tread-desert.bmp"
                          : season != Terrain::kSeasonSummer ? "tread-winter.bmp"
                                                             : "tread-summer.bmp";
    mMaterial = gRenderer.GetMaterial(texture, true);
}

void TreadMark::AddPoint(const Vector2& point)
{
    // Writing through At() one past the end appends. The length and bounds must follow, since
    // ExtendMark ends a mark by its length and Draw culls by the bounds.
    mCentreLine->mPoints.At(mCentreLine->mPoints.mCount) = point;
    mCentreLine->UpdateLength();
    mCentreLine->UpdateBounds();
    RebuildStrip();
}

void TreadMark::Lift(Vertex& vertex)
{
    vertex.z = GroundHeight(vertex.x, vertex.y) + kLift;
}

void TreadMark::RebuildStrip()
{
    mVertices.mCount = 0;
    const int32_t n = mCentreLine->mPoints.mCount;
    if (n < 2)
        return;
    const Vector2* points = mCentreLine->mPoints.mData;
    // Lift replaces the height just set, so a sideways offset on sloping ground still ends at
    // terrain height plus kLift.
    auto place = [](Vertex& vertex, const Vector3& at) {
        vertex.SetPosition(at.x, at.y, at.z);
        vertex.SetColor(kColorWhite);
        Lift(vertex);
    };
    // Each segment adds the pair at its far end, and the first also adds the starting pair. Three
    // points give 6 vertices, or 8 when the middle joint is mitred and its pair is doubled.
    for (int32_t b = 0; b + 1 < n; ++b) {
        const Vector3 a = GroundPoint(points[b]);
        const Vector3 bPoint = GroundPoint(points[b + 1]);
        const Vector3 d = UnitFromTo(a, bPoint);
        if (b == 0) {
            // The normal crossed with the direction points sideways: on flat ground, heading along
            // x, it is +y, so the minus vertex lies at y - 0.5 and the plus vertex at y + 0.5.
            const Vector3 s0 = GroundNormal(a).Cross(d);
            place(mVertices.At(0), a - s0 * kHalfWidth);
            mVertices.At(0).SetTextureCoords(0.0f, 1.0f);
            place(mVertices.At(1), a + s0 * kHalfWidth);
            mVertices.At(1).SetTextureCoords(0.0f, 0.0f);
        }
        const int32_t i = mVertices.mCount;
        Vector3 s = GroundNormal(bPoint).Cross(d);
        bool mitred = false;
        if (b + 2 < n) {
            const Vector3 c = GroundPoint(points[b + 2]);
            // This runs backwards, from the next point to the joint, so that its sum with d lies
            // along the joint's diagonal. On a straight line the two cancel, k becomes 0 and the
            // joint is not mitred.
            const Vector3 e = UnitFromTo(c, bPoint);
            Vector3 m = (e + d) * 0.5f;
            if (m.x * m.x + m.y * m.y + m.z * m.z > kMitreEpsilon)
                m.Normalize();
            const float dot = m.x * s.x + m.y * s.y + m.z * s.z;
            const float k = dot != 0.0f ? 1.0f / dot : 0.0f;
            // For a right-angle turn from +x to +y, m is (0.71, -0.71, 0) and k is about -1.41, so
            // s becomes (-1, 1, 0) and both edges meet at the corner. On flat ground the limits
            // admit turns of roughly 67 to 120 degrees; others keep the plain cross direction.
            if (std::fabs(k) > kMitreMin && std::fabs(k) < kMitreMax) {
                s = m * k;
                mitred = true;
            }
        }
        Vertex& minus = mVertices.At(i);
        place(minus, bPoint - s * kHalfWidth);
        const Vertex& previousMinus = mVertices.mData[i - 2];
        // The texture repeats once per ribbon width, so 4 units of edge add 4 to u. Index i - 2
        // exists because the starting pair was placed first.
        minus.SetTextureCoords(previousMinus.u + Distance(previousMinus, minus) / kWidth, previousMinus.v);
        Vertex& plus = mVertices.At(i + 1);
        place(plus, bPoint + s * kHalfWidth);
        // At() may have moved the array: take the vertices again.
        const Vertex& minusNow = mVertices.mData[i];
        // At a mitred joint the inner edge is shorter than the outer one, so the plus side
        // measures its own length; otherwise it shares the u of the minus side.
        if (mitred) {
            const Vertex& previousPlus = mVertices.mData[i - 1];
            plus.SetTextureCoords(previousPlus.u + Distance(previousPlus, plus) / kWidth, previousPlus.v);
        } else {
            plus.SetTextureCoords(minusNow.u, 0.0f);
        }
        if (mitred) {
            // A duplicated pair restarts the texture for the next segment.
            Vertex first = mVertices.mData[i];
            Vertex second = mVertices.mData[i + 1];
            first.SetTextureCoords(0.0f, first.v);
            second.SetTextureCoords(0.0f, second.v);
            // Both vertices were copied out by value first, because either At() may move the
            // array. The next segment then measures its u from this pair, starting at 0.
            mVertices.At(i + 2) = first;
            mVertices.At(i + 3) = second;
        }
    }
}

int32_t TreadMark::FirstDrawnVertex() const
{
    const int32_t count = mVertices.mCount;
    // A negative lifetime, or one still longer than the number of pairs, shows the whole ribbon.
    if (mLifetime < 0.0f || mLifetime >= static_cast<float>(count) * 0.5f)
        return 0;
    // One pair a second goes from the start in the last count / 2 seconds.
    const float f = std::nearbyint(static_cast<float>(count) * 0.5f - mLifetime);
    // Stepping by whole pairs keeps the strip starting on a minus vertex. With 20 vertices and 7.4
    // s left, 10 - 7.4 rounds to 3 and drawing starts at vertex 6; at 0.4 s the result is 20, so
    // nothing is left.
    const int32_t first = 2 * static_cast<int32_t>(f);
    return first >= count ? -1 : first;
}

// Replaces the heights from GetHeight with those from GetSurfaceHeight. It runs at the first draw
// that gets past the view and pass tests, not while the ribbon is being built.
void TreadMark::Drape()
{
    mDraped = true;
    const Terrain* terrain = WorldTerrain();
    for (int32_t i = mVertices.mCount - 1; i >= 0; --i) {
        Vertex& vertex = mVertices.mData[i];
        const float ground = terrain != nullptr ? terrain->GetSurfaceHeight(Vector3(vertex.x, vertex.y, 0.0f)) : 0.0f;
        vertex.z = ground + kLift;
    }
}

void TreadMark::Draw(int32_t pass)
{
    const Terrain* terrain = WorldTerrain();
    const Polygon& line = *mCentreLine;
    if (terrain == nullptr || !terrain->IsRectangleInView(Vector2(0.9f * line.mMinX, 0.9f * line.mMinY),
                                                          Vector2(1.1f * line.mMaxX, 1.1f * line.mMaxY)))
        return;
    // A mark whose material was never chosen is left out.
    if ((pass & kPassModels) == 0 || mVertices.mCount == 0 || mMaterial == nullptr)
        return;
    if (!mDraped)
        Drape();
    const int32_t first = FirstDrawnVertex();
    // Two vertices or fewer make no triangle.
    if (first < 0 || mVertices.mCount - first < 3)
        return;
    gRenderer.SetMaterial(mMaterial);
    SavedWorldMatrix saved;
    // The vertices already hold world positions, so the mark's own position and orientation must
    // not be applied again.
    gRenderer.SetWorldMatrix(Transform());
    const int32_t count = mVertices.mCount - first;
    Vertex* vertices = mVertices.mData + first;
    // A strip of n vertices makes n - 2 triangles, counted here without the part that has already
    // gone.
    gRenderer.mTrianglesDrawn += count - 2;
    gRenderer.mVerticesDrawn += count;
    if (gRenderer.mBeforeLitDraw != nullptr)
        gRenderer.mBeforeLitDraw(vertices, count);
    gRenderer.DrawPrimitive(kTriangleStrip, kLitVertices, vertices, static_cast<unsigned>(count), 0);
    if (gRenderer.mAfterLitDraw != nullptr)
        gRenderer.mAfterLitDraw(vertices, count);
}
