#include "units/ShadowSprite.h"

#include "common/renderer/Renderer.h"

void ShadowSprite::Draw(const Vector3& position, const Quat& orientation, float scaleX, float scaleY)
{
    // The software rasteriser blends no alpha: there the shadow is a hard
    // one, its texture's key colour (where it fades out) left out.
    if (gRenderer.mSoftwareRasterizer)
        DrawFan(position, orientation, scaleX, scaleY, EffectBlending::ColorKey::kOn);
    else
        GroundSprite::Draw(position, orientation, scaleX, scaleY);
}
