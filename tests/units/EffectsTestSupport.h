// Helpers shared by the effects tests and the effects demo.
#pragma once

#include "terrain/Terrain.h"

namespace effectstest {

// A view-projection that puts every map point of 0 to 1000 on x and y
// inside the terrain's view, so rectangle-in-view tests pass without a
// camera set-up.
inline void ViewWholeMap(Terrain& terrain)
{
    Matrix4& clip = terrain.mViewProjection;
    for (auto& row : clip.m)
        for (float& value : row)
            value = 0.0f;
    clip.m[0][0] = 0.001f;
    clip.m[1][1] = 0.001f;
    clip.m[3][2] = 0.5f;
    clip.m[3][3] = 1.0f;
}

} // namespace effectstest
