/*
 * Generates a flat grid mesh for water and, on each update, rewrites the lit vertices of the part
 * made from it. TerrainWater creates three such surfaces, as full grids or as single quads, and
 * passes its settings on to them. Build writes the texture step into the vertices, so
 * SetTextureStep has to come first. In a frame, UpdateWaterOption has to run before UpdateWater,
 * because it stores the time step the surfaces advance by.
 */
#include "terrain/WaterSurface.h"

#include <algorithm>
#include <cmath>

#include "common/renderer/Color.h"
#include "common/renderer/LitTriangleListPart.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/ModelPart.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Vertex.h"
#include "core/LogStream.h"
#include "core/Quat.h"
#include "terrain/PerlinNoise.h"

namespace
{
// The shading range the terrain's update gives every surface.
constexpr int32_t kUpdateShadeMin = 63;
constexpr int32_t kUpdateShadeMax = 255;
// Without animation a surface is one quad this much larger than its tile.
constexpr float kQuadMargin = 4.0f;
} // namespace

WaterSurface::WaterSurface(uint32_t noiseSeed)
{
    PerlinInit(noiseSeed);
}

WaterSurface::~WaterSurface()
{
    // The part refers to the mesh: it goes first.
    mPart.reset();
    mMesh.reset();
}

bool WaterSurface::Build(int32_t columns, int32_t rows, float dx, float dy, int32_t materialCount,
                         Material* const* materials, float uStart, float vStart)
{
    // Checked before any member changes, so a refused call leaves an earlier grid as it was.
    if (columns < 2 || rows < 2)
        return false;
    // The old part refers to the old mesh, so it goes before the mesh is replaced below.
    mPart.reset();
    mTime = 0.0f;
    mColumns = columns;
    mRows = rows;
    mMesh = std::make_unique<Mesh>();
    for (int32_t r = 0; r < rows; ++r)
    {
        for (int32_t c = 0; c < columns; ++c)
        {
            // Vertices run row by row; Update recovers column and row from the index by the same
            // rule.
            const int32_t i = r * columns + c;
            mMesh->SetVertexPositionXYZ(i, static_cast<float>(c) * dx, static_cast<float>(r) * dy, 0.0f);
            VertexRecord& record = mMesh->GetVertexRecord(i);
            record.u = uStart + static_cast<float>(c) * mTextureStep;
            record.v = vStart + static_cast<float>(r) * mTextureStep;
            record.mColor = kColorWhite;
            record.mNormal = Vector3::kZAxis;
        }
    }

    if (materialCount > kMaxMaterials)
    {
        gLogStream << "hey! i can only handle " << kMaxMaterials << " water materials...\n";
        gLogStream.Flush();
        materialCount = kMaxMaterials;
    }
    // A null list or a negative count means no materials, and the faces below are then given none.
    mMaterialCount = materials != nullptr ? std::max(materialCount, 0) : 0;
    mMaterials.fill(nullptr);
    for (int32_t i = 0; i < mMaterialCount; ++i)
    {
        mMaterials[static_cast<size_t>(i)] = materials[i];
        mMesh->AddMaterial(materials[i]);
    }

    // Two faces per grid square, the south-west to north-east diagonal
    // shared; corner m is the square's south-east vertex.
    int32_t face = 0;
    for (int32_t r = 0; r + 1 < rows; ++r)
    {
        for (int32_t c = 0; c + 1 < columns; ++c)
        {
            // With three columns the first square has m = 1 and yields faces (1, 0, 3) and (4, 1,
            // 3), which share the edge 1-3.
            const int32_t m = r * columns + c + 1;
            const int32_t corners[2][3] = {{m, m - 1, m + columns - 1},
                                           {m + columns, m, m + columns - 1}};
            for (const auto& k : corners)
            {
                Face& f = mMesh->GetFace(face++);
                f.mOwner = mMesh.get();
                f.SetVertexIndices(k[0], k[1], k[2]);
                f.SetNormalIndices(k[0], k[1], k[2]);
                if (mMaterialCount > 0)
                    f.SetMaterial(mMaterials[0]);
            }
        }
    }
    // Taken from the flat grid, before Update gives any vertex a height.
    mMesh->ComputeBounds();

    mPart = std::make_unique<LitTriangleListPart>();
    return mPart->Build(mMesh.get(), nullptr);
}

void WaterSurface::Update(float dt)
{
    // Takes the mode from the current device; the other overload does the work and lets a caller
    // choose either mode.
    Update(dt, gRenderer.CurrentDeviceIsHardware());
}

void WaterSurface::Update(float dt, bool hardware)
{
    // Time advances even when nothing is built, but a later Build sets it back to zero.
    mTime += dt;
    if (mMesh == nullptr || mPart == nullptr)
        return;
    const int32_t count = mColumns * mRows;
    for (int32_t i = 0; i < count; ++i)
    {
        // A mesh position without a lit vertex has nothing to update.
        if (static_cast<size_t>(i) >= mPart->mPositionVertices.size() ||
            mPart->mPositionVertices[static_cast<size_t>(i)].empty())
            continue;
        Vertex& lit = *mPart->mPositionVertices[static_cast<size_t>(i)].front();
        Vector3& p = mMesh->GetVertexPosition(i);
        if (hardware)
        {
            // The surfaces are square: mColumns serves both directions.
            const int32_t c = i % mColumns;
            const int32_t r = i / mColumns;
            // Border vertices keep the zero height from Build, so neighbouring tiles meet without
            // gaps. A 2 x 2 quad is all border and stays flat.
            const bool border = c == 0 || c == mColumns - 1 || r == 0 || r == mColumns - 1;
            // Gradient noise vanishes at whole-number coordinates, and the grids built here are
            // spaced 16 units apart; the offsets move the samples off those points in x and y. The
            // cosine keeps the height in -1 .. 1, which the shade formula relies on.
            if (!border)
                p.z = std::cos(10.0f * PerlinNoise3(p.x + 0.1f, p.y + 0.11f, mTime * 0.1f));
            // Maps height -1 .. 1 onto the shade range: with 63 .. 255, height 0 gives 96 + 63 =
            // 159.
            const long shade = std::lround((p.z + 1.0f) / 2.0f * static_cast<float>(mShadeMax - mShadeMin));
            const uint8_t grey = gRenderer.mGammaTable[std::clamp<long>(shade + mShadeMin, 0, 255)];
            Color colour;
            colour.Set(grey, grey, grey, 255);
            lit.SetPosition(p.x, p.y, p.z);
            lit.SetColor(colour);
        }
        // The scroll accumulates in the lit vertices, in both modes; the mesh records are not
        // touched.
        lit.SetTextureCoords(lit.u + dt * mScrollU, lit.v + dt * mScrollV);
    }
    mPart->SyncVertices();
}

void WaterSurface::SetScroll(float u, float v)
{
    mScrollU = u;
    mScrollV = v;
}

void WaterSurface::SetShadeRange(int32_t low, int32_t high)
{
    mShadeMin = low;
    mShadeMax = high;
}

bool WaterSurface::DrawAt(const Vector3& position)
{
    if (mPart == nullptr)
        return false;
    return mPart->DrawAt(position, Quat(), Vector3(1.0f, 1.0f, 1.0f), 0,
                         ModelPart::kPassOpaque | ModelPart::kPassTransparent);
}

void TerrainWater::CreateWaterSurfaces(bool waterOn)
{
    for (size_t s = 0; s < mSurfaces.size(); ++s)
    {
        // The old surface dies here, so a pointer from GetSurface must not be kept across a
        // rebuild.
        mSurfaces[s].reset();
        auto surface = std::make_unique<WaterSurface>(mNoiseSeed);
        surface->SetScroll(mScrollU, mScrollV);
        surface->SetWaves(mWaves);
        const int32_t k = kSurfaceCells[s];
        if (waterOn)
        {
            surface->SetTextureStep(mTextureStep);
            surface->Build(k + 1, k + 1, kCellSize, kCellSize, mMaterialCount, mMaterials.data(), 0.0f, 0.0f);
        }
        else
        {
            // For k = 8 the quad is 16 * 8 + 4 = 132 units wide, and a step of 0.5 becomes 4 * 0.5
            // = 2 across it.
            const float side = kCellSize * static_cast<float>(k) + kQuadMargin;
            surface->SetTextureStep(static_cast<float>(k / 2) * mTextureStep);
            surface->Build(2, 2, side, side, mMaterialCount, mMaterials.data(), 0.0f, 0.0f);
        }
        mSurfaces[s] = std::move(surface);
    }
}

void TerrainWater::SetWaterTextureParameters(float step, float scrollU, float scrollV)
{
    mTextureStep = step;
    mScrollU = scrollU;
    mScrollV = scrollV;
    for (auto& surface : mSurfaces)
        if (surface != nullptr)
            surface->SetScroll(scrollU, scrollV);
}

void TerrainWater::SetWaveParameters(const std::array<std::array<int32_t, 2>, 3>& waves)
{
    mWaves = waves;
    for (auto& surface : mSurfaces)
        if (surface != nullptr)
            surface->SetWaves(waves);
}

void TerrainWater::UpdateWaterOption(float dt, bool waterOn)
{
    mLastStep = dt;
    // Calls with true, true, false rebuild once, on the third.
    const bool changed = mOptionSeen && waterOn != mWaterOn;
    mOptionSeen = true;
    mWaterOn = waterOn;
    if (changed)
        CreateWaterSurfaces(waterOn);
}

void TerrainWater::UpdateWater()
{
    for (auto& surface : mSurfaces)
    {
        if (surface == nullptr)
            continue;
        // Repeated on every call, so a range set directly on one of these surfaces lasts only
        // until the next update.
        surface->SetShadeRange(kUpdateShadeMin, kUpdateShadeMax);
        surface->Update(mLastStep);
    }
}

WaterSurface* TerrainWater::GetSurface(int32_t kind) const
{
    if (kind < 0 || kind >= static_cast<int32_t>(mSurfaces.size()))
        return nullptr;
    return mSurfaces[static_cast<size_t>(kind)].get();
}
