/*
 * Builds a junction's square from its file record, keeps track of the sides that roads have
 * joined, and draws the square with a texture to match. ReadTemplate sets the corners,
 * BindResources finds the materials, and R_Road::ConnectJunctions calls ConnectSide while a road
 * is being bound. The side flags link these steps: ConnectSide derives texture coordinates from
 * them and Draw picks the material by their count, so materials found after a side was connected
 * still take effect.
 */
#include "world/RoadJunction.h"

#include <cmath>
#include <new>

#include "common/renderer/Color.h"
#include "common/renderer/Renderer.h"
#include "terrain/QVEFile.h"
#include "terrain/Terrain.h"
#include "world/RoadFeatures.h"
#include "world/WorldAccess.h"

namespace {

// Texture coordinates of corners 0, 3, 1, 2 for orientations 1 to 3.
constexpr float kTurnedCoords[3][4][2] = {
    {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}},
    {{1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}},
    {{1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}},
};

} // namespace

RoadJunction::RoadJunction() = default;

RoadJunction::RoadJunction(const RoadJunction& other) : VisibleObject(other) {}

GameObject* RoadJunction::Clone() const
{
    return new (std::nothrow) RoadJunction(*this);
}

void RoadJunction::BindResources(FILE* file)
{
    VisibleObject::BindResources(file);
    for (int i = 0; i < 4; ++i)
        mMaterials[i] = gRenderer.GetMaterial(mTextureNames[i], true);
    mMaterial = mMaterials[0];
}

bool RoadJunction::ReadTemplate(FILE* file)
{
    if (!VisibleObject::ReadTemplate(file) || !ReadTemplateFloat(file, mSize))
        return false;
    const float extent = static_cast<float>(WorldMapExtent());
    const float cs = std::cos(mHeading);
    const float sn = std::sin(mHeading);
    const float h = mSize * cs;
    const float m = mSize * sn;
    // Steps back from the mirrored centre by half of each edge, then walks round the square. With
    // size 64, heading 0, extent 4096 and position (100, 200), the centre is (100, 3896) and c0 is
    // (68, 3864).
    const Vector2 c0(mPosition.x - 0.5f * (h - m), extent - mPosition.y - 0.5f * mSize * (cs + sn));
    const Vector2 c1 = c0 + Vector2(h, m);
    const Vector2 c2 = c1 + Vector2(-m, h);
    const Vector2 c3 = c2 - Vector2(h, m);
    const Vector2 corners[4] = {c0, c3, c1, c2};
    const float coords[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        mCorners[i].SetPosition(corners[i].x, corners[i].y, 0.0f);
        mCorners[i].SetTextureCoords(coords[i][0], coords[i][1]);
        mCorners[i].SetColor(kColorWhite);
    }
    for (TemplateName& name : mTextureNames) {
        if (!ReadTemplateName(file, name))
            return false;
    }
    return true;
}

int32_t RoadJunction::GetConnectedCount() const
{
    int32_t n = 0;
    for (uint8_t connected : mSideConnected)
        n += connected != 0 ? 1 : 0;
    return n;
}

void RoadJunction::ConnectSide(int32_t side)
{
    if (side < 0 || side > 3)
        return;
    mSideConnected[side] = 1;
    const int32_t n = GetConnectedCount();
    // The flag was just set, so n is at least 1 and the index stays within 0 to 3. Connecting a
    // side twice leaves the count unchanged.
    mMaterial = mMaterials[n - 1];
    int32_t orientation = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const bool connected = mSideConnected[i] != 0;
        // Up to two sides, the highest connected one decides; with three, the open one does. Sides
        // 0 and 2 give 2; sides 0, 1 and 2 give 3.
        if ((n <= 2 && connected) || (n == 3 && !connected))
            orientation = i;
    }
    if (orientation == 0)
        return;
    for (int i = 0; i < 4; ++i)
        mCorners[i].SetTextureCoords(kTurnedCoords[orientation - 1][i][0], kTurnedCoords[orientation - 1][i][1]);
}

void RoadJunction::Draw(int32_t pass)
{
    if ((pass & kPassModels) == 0)
        return;
    Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return;
    FeatureDrawState state;
    const int32_t n = GetConnectedCount();
    // With no side connected the one-side material is used.
    gRenderer.SetMaterial(mMaterials[n > 0 ? n - 1 : 0]);
    for (Vertex& corner : mCorners)
        corner.z = terrain->GetTerrainHeight(corner.x, corner.y) + kLift;
    gRenderer.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_LVERTEX, mCorners, 4, 0);
}
