// Render-state savers of the effects. EffectBlending sets what every sprite
// effect draws with: alpha blending on, source alpha over inverse source
// alpha, Z writes off, and colour keying on or (where the device can turn it
// off) off, always on on the software rasteriser, where a picture's
// see-through pixels are its key; the five states are saved first and
// restored on destruction.
// SavedWorldMatrix keeps the renderer's world matrix and puts it back.
#pragma once

#include <cstdint>

#include "platform/ddraw/D3D.h"

class EffectBlending
{
public:
    enum class ColorKey
    {
        kOn,
        kOffWhereSupported
    };

    explicit EffectBlending(ColorKey colorKey);
    ~EffectBlending();

    EffectBlending(const EffectBlending&) = delete;
    EffectBlending& operator=(const EffectBlending&) = delete;

private:
    int32_t mAlphaBlend;
    int32_t mSourceBlend;
    int32_t mDestBlend;
    int32_t mZWrite;
    int32_t mColorKey;
};

class SavedWorldMatrix
{
public:
    SavedWorldMatrix();
    ~SavedWorldMatrix();

    SavedWorldMatrix(const SavedWorldMatrix&) = delete;
    SavedWorldMatrix& operator=(const SavedWorldMatrix&) = delete;

private:
    D3DMATRIX mWorld;
};
