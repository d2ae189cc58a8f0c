// A vehicle's ground shadow: a GroundSprite that draws nothing while the
// display runs on the software rasteriser.
#pragma once

#include "units/GroundSprite.h"

class ShadowSprite : public GroundSprite
{
public:
    void Draw(const Vector3& position, const Quat& orientation, float scaleX, float scaleY) override;
};
