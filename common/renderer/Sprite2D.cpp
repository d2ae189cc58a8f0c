/*
 * Prepares a four-vertex quad once and repositions it on each draw. The constructor fixes colours,
 * texture coordinates and indices; SetAngle only stores the sine and cosine, which Draw uses to
 * place the corners around the centre. A sprite without a material never becomes ready, and both
 * methods then do nothing.
 */
#include "common/renderer/Sprite2D.h"

#include <bit>
#include <cmath>

#include "common/renderer/Material.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Texture.h"

namespace {

constexpr float kDepth = 0.1f;
// The texture coordinates stop short of the far edges.
constexpr float kEdge = 0.99f;

} // namespace

Sprite2D::Sprite2D(const char* materialName)
{
    for (Vertex& v : mVertices)
        v.Clear();
    mMaterial = materialName != nullptr ? gRenderer.GetMaterial(materialName, true) : nullptr;
    if (mMaterial == nullptr)
        return;
    // Two triangles that share the edge between vertices 1 and 2 and wind the same way.
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    for (int i = 0; i < 6; ++i)
        mIndices[i] = indices[i];
    // Without a texture the size stays 0 by 0, yet the sprite still becomes ready.
    if (mMaterial->mTexture != nullptr) {
        mWidth = static_cast<float>(mMaterial->mTexture->mWidth);
        mHeight = static_cast<float>(mMaterial->mTexture->mHeight);
    }
    const float corners[4][4] = {
        {mWidth, mHeight, kEdge, kEdge},
        {0.0f, mHeight, 0.0f, kEdge},
        {mWidth, 0.0f, kEdge, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    Color colour;
    colour.Set(255, 255, 255, 128);
    for (int i = 0; i < 4; ++i) {
        Vertex& v = mVertices[i];
        v.SetPosition(corners[i][0], corners[i][1], kDepth);
        // The reserved word of a pre-transformed vertex is its 1 / w.
        v.SetReserved(std::bit_cast<int32_t>(1.0f));
        v.SetColor(colour);
        v.SetSpecular(colour);
        v.SetTextureCoords(corners[i][2], corners[i][3]);
    }
    mCos = 1.0f;
    mSin = 0.0f;
    mReady = true;
}

Sprite2D::~Sprite2D()
{
    // The material is only borrowed from the renderer, so it is not deleted here.
    mMaterial = nullptr;
}

void Sprite2D::SetAngle(float angle)
{
    if (!mReady)
        return;
    mCos = std::cos(angle);
    mSin = std::sin(angle);
}

bool Sprite2D::Draw(uint32_t x, uint32_t y)
{
    if (!mReady)
        return false;
    const float hw = mWidth * 0.5f;
    const float hh = mHeight * 0.5f;
    const float cx = static_cast<float>(x) + hw;
    const float cy = static_cast<float>(y) + hh;
    const float offsets[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    // Turns each corner offset about the centre. A 64 by 32 sprite at (100, 50) has its centre at
    // (132, 66); after a quarter turn the offset (-32, -16) becomes (16, -32), which puts vertex 0
    // at (148, 34).
    for (int i = 0; i < 4; ++i) {
        const float dx = offsets[i][0];
        const float dy = offsets[i][1];
        mVertices[i].SetPosition(cx + dx * mCos - dy * mSin, cy + dx * mSin + dy * mCos, kDepth);
    }
    if (!gRenderer.SetMaterial(mMaterial))
        return false;
    RenderStateCache& states = gRenderer.mRenderStateCache;
    // Read after SetMaterial, so the values put back below are those in force once the material is
    // set. A failed draw restores them too, because the result is checked last.
    const int32_t filter = states.GetValue(RenderStateCache::kTextureFilter);
    const int32_t fog = states.GetValue(RenderStateCache::kFogEnable);
    states.SetTextureFilter(0);
    states.SetFogEnable(1);
    gRenderer.mTrianglesDrawn += 2;
    gRenderer.mVerticesDrawn += 4;
    if (gRenderer.mBeforeScreenDraw != nullptr)
        gRenderer.mBeforeScreenDraw(mVertices, 4);
    const HRESULT hr = gRenderer.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, mVertices, 4, mIndices, 6, 0);
    if (gRenderer.mAfterScreenDraw != nullptr)
        gRenderer.mAfterScreenDraw(mVertices, 4);
    states.SetTextureFilter(filter);
    states.SetFogEnable(fog);
    return SUCCEEDED(hr);
}
