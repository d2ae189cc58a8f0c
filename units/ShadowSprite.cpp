#include "units/ShadowSprite.h"

#include "common/renderer/Renderer.h"

void ShadowSprite::Draw(const Vector3& position, const Quat& orientation, float scaleX, float scaleY)
{
    // Shadows are left out on the software rasteriser.
    if (gRenderer.mSoftwareRasterizer)
        return;
    GroundSprite::Draw(position, orientation, scaleX, scaleY);
}
