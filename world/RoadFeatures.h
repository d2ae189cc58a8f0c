// Pieces shared by roads and junctions.
#pragma once

#include "core/Vector2.h"
#include "platform/ddraw/D3D.h"

// A point of a feature record (y from the north edge) as a world point,
// kept on the map.
Vector2 MapPointFromFile(float x, float y);

// While alive: the world matrix is the identity and the texture filter
// linear; both are put back afterwards.
class FeatureDrawState
{
public:
    FeatureDrawState();
    ~FeatureDrawState();
    FeatureDrawState(const FeatureDrawState&) = delete;
    FeatureDrawState& operator=(const FeatureDrawState&) = delete;

private:
    int32_t mFilter;
    D3DMATRIX mWorld;
};
