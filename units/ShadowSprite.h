// A vehicle's ground shadow: a GroundSprite that, on the software
// rasteriser (which blends no alpha), draws with colour keying on, so the
// texture's key colour marks where the shadow ends.
#pragma once

#include "units/GroundSprite.h"

class ShadowSprite : public GroundSprite
{
public:
    void Draw(const Vector3& position, const Quat& orientation, float scaleX, float scaleY) override;
};
