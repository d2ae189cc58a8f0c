/*
 * Draws a textured decal that follows the ground, as a triangle fan built anew for each draw. The
 * constructor fixes the colours and texture coordinates, Initialize stores the size and finds the
 * material, and BuildFan fills in only the positions, so Initialize has to come before a draw.
 * DrawFan then sets up blending, world matrix and material and hands the six vertices to the
 * renderer. The vertices are members that the next BuildFan overwrites, so they describe the
 * latest build alone.
 */
#include "units/GroundSprite.h"

#include "common/renderer/Material.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/Renderer.h"
#include "core/LogStream.h"
#include "core/PathName.h"
#include "core/Transform.h"
#include "terrain/Terrain.h"
#include "units/EffectBlending.h"
#include "world/WorldAccess.h"

namespace {

constexpr int kTriangleFan = 6;
constexpr int kLitVertices = 2;

// Without a terrain the ground counts as height 0, so the fan is still built, flat but for its two
// lifts.
float GroundHeight(float x, float y)
{
    const Terrain* terrain = WorldTerrain();
    return terrain != nullptr ? terrain->GetHeight(Vector3(x, y, 0.0f)) : 0.0f;
}

} // namespace

GroundSprite::GroundSprite()
{
    // In the order of BuildFan's vertices: the centre, the four corners, and the first corner's
    // pair again to close the fan. Together with the corner order there, u grows along the decal's
    // y axis and v along its x axis; changing one order without the other twists the picture.
    static const float kCoords[kVertexCount][2] = {{0.5f, 0.5f}, {0.0f, 1.0f}, {0.0f, 0.0f},
                                                  {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < kVertexCount; ++i) {
        mVertices[i].SetColor(kColorWhite);
        mVertices[i].SetSpecular(kColorBlack);
        mVertices[i].SetTextureCoords(kCoords[i][0], kCoords[i][1]);
    }
}

bool GroundSprite::Initialize(const char* texture, float halfWidth, float halfHeight, bool loadMaterials, int)
{
    // The name is used below for the path, the lookup and the log, so a null pointer is replaced
    // first.
    if (texture == nullptr)
        texture = "";
    mHalfWidth = halfWidth;
    mHalfHeight = halfHeight;
    if (loadMaterials && gRenderer.mMaterialLibrary != nullptr) {
        // The material file shares the texture's name: "scorch.tga" leads to "scorch.cxp". It is
        // read before the lookup so that its materials can be found there.
        PathName materials(texture);
        materials.SetExtension("cxp");
        gRenderer.mMaterialLibrary->ReadMaterialFile(materials);
    }
    mMaterial = gRenderer.GetMaterial(texture, true);
    if (mMaterial == nullptr) {
        gLogStream << "WorldSprite::Initialize. Material: " << texture << " was not found!\n";
        gLogStream.Flush();
        return false;
    }
    // A material without a texture reports false but stays in mMaterial, so BuildFan, which tests
    // the pointer alone, would still go ahead.
    return mMaterial->mTexture != nullptr;
}

bool GroundSprite::BuildFan(const Vector3& position, const Quat& orientation, float scaleX, float scaleY)
{
    if (mMaterial == nullptr)
        return false;
    const float a = scaleX * mHalfWidth;
    const float b = scaleY * mHalfHeight;
    // The corners go round the rectangle in one direction, which the fan needs; with a or b of
    // opposite sign the turn reverses.
    const Vector3 corners[4] = {Vector3(a, -b, 0.0f), Vector3(-a, -b, 0.0f), Vector3(-a, b, 0.0f), Vector3(a, b, 0.0f)};
    mVertices[0].SetPosition(position.x, position.y, GroundHeight(position.x, position.y) + kCentreLift);
    for (int i = 0; i < 4; ++i) {
        // Only x and y of the turned corner are used, since the height comes from the terrain. A
        // tilt therefore shortens the decal: a half width of 4 pitched by 60 degrees covers 2.
        const Vector3 turned = orientation.Rotate(corners[i]);
        const float x = position.x + turned.x;
        const float y = position.y + turned.y;
        mVertices[i + 1].SetPosition(x, y, GroundHeight(x, y) + kCornerLift);
    }
    // Copied from vertex 1 rather than computed again, so the last triangle meets the first
    // without a gap.
    mVertices[5].SetPosition(mVertices[1].x, mVertices[1].y, mVertices[1].z);
    return true;
}

void GroundSprite::Draw(const Vector3& position, const Quat& orientation, float scaleX, float scaleY)
{
    DrawFan(position, orientation, scaleX, scaleY, EffectBlending::ColorKey::kOffWhereSupported);
}

void GroundSprite::DrawFan(const Vector3& position, const Quat& orientation, float scaleX, float scaleY,
                           EffectBlending::ColorKey colorKey)
{
    // Tested before any render state is touched, so a sprite without a material changes nothing.
    if (!BuildFan(position, orientation, scaleX, scaleY))
        return;
    EffectBlending blending(colorKey);
    // The current matrix must be kept before the next line replaces it. The vertices already hold
    // world positions, so they are drawn with a default transform; the vehicle's own matrix would
    // move them twice.
    SavedWorldMatrix saved;
    gRenderer.SetWorldMatrix(Transform());
    gRenderer.SetMaterial(mMaterial);
    // Through the renderer rather than the device alone, so the software
    // rasteriser shows the decal too. That rasteriser fills only triangles
    // of the opposite turn to the device's kept ones: it gets the corners in
    // reverse order.
    Vertex reversed[kVertexCount];
    Vertex* fan = mVertices;
    if (gRenderer.mSoftwareRasterizer) {
        reversed[0] = mVertices[0];
        // The centre must stay first in a fan, so only the rim is turned round: places 1 to 5 take
        // vertices 5 to 1, which are the first corner, the fourth, third and second, and the first
        // again.
        for (int i = 1; i < kVertexCount; ++i)
            reversed[i] = mVertices[kVertexCount - i];
        fan = reversed;
    }
    if (FAILED(gRenderer.DrawPrimitive(kTriangleFan, kLitVertices, fan, kVertexCount, 0))) {
        gLogStream << "ZUT! GroundSprite::Draw() failed.  Fix it.\n";
        gLogStream.Flush();
    }
}
