#include "units/EffectBlending.h"

#include "common/renderer/RenderStateCache.h"
#include "common/renderer/Renderer.h"
#include "core/Transform.h"

namespace {

// The cache's values: 0 is on for the switches, 1 on for the depth states;
// 2 and 3 are source alpha and inverse source alpha in its blend tables.
constexpr int32_t kOn = 0;
constexpr int32_t kOff = 1;
constexpr int32_t kBlendSourceAlpha = 2;
constexpr int32_t kBlendInverseSourceAlpha = 3;
constexpr int32_t kDepthWritesOff = 0;

} // namespace

EffectBlending::EffectBlending(ColorKey colorKey)
{
    RenderStateCache& states = gRenderer.mRenderStateCache;
    mAlphaBlend = states.GetValue(RenderStateCache::kAlphaBlendEnable);
    mSourceBlend = states.GetValue(RenderStateCache::kSourceBlend);
    mDestBlend = states.GetValue(RenderStateCache::kDestBlend);
    mZWrite = states.GetValue(RenderStateCache::kZWriteEnable);
    mColorKey = states.GetValue(RenderStateCache::kColorKeyEnable);
    states.SetAlphaBlendEnable(kOn);
    states.SetSourceBlend(kBlendSourceAlpha);
    states.SetDestBlend(kBlendInverseSourceAlpha);
    states.SetZWriteEnable(kDepthWritesOff);
    // The software rasteriser blends no alpha: there the see-through
    // pixels of a picture are its colour key, and keying stays on.
    if (colorKey == ColorKey::kOn || gRenderer.mSoftwareRasterizer)
        states.SetColorKeyEnable(kOn);
    else if (gRenderer.CurrentDeviceCanDisableColorKey())
        states.SetColorKeyEnable(kOff);
}

EffectBlending::~EffectBlending()
{
    RenderStateCache& states = gRenderer.mRenderStateCache;
    states.SetAlphaBlendEnable(mAlphaBlend);
    states.SetSourceBlend(mSourceBlend);
    states.SetDestBlend(mDestBlend);
    states.SetZWriteEnable(mZWrite);
    states.SetColorKeyEnable(mColorKey);
}

SavedWorldMatrix::SavedWorldMatrix() : mWorld(gRenderer.mWorldMatrix) {}

SavedWorldMatrix::~SavedWorldMatrix()
{
    const D3DMATRIX& m = mWorld;
    gRenderer.SetWorldMatrix(
        Transform(m._11, m._12, m._13, m._21, m._22, m._23, m._31, m._32, m._33, m._41, m._42, m._43));
}
