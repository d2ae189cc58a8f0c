// Plain records shared by the software device's vertex pipeline and its
// rasteriser: a vertex in screen space, the pixel state of one draw call and
// the surfaces it writes.
#pragma once

#include <cstdint>

// A vertex after projection. x and y are pixels with pixel centres on whole
// numbers; z is the depth in 0..1; rhw is 1/w (> 0). Colours, the specular
// colour and the fog factor are 0..255 (fog 255: no fog). u and v are
// texture coordinates, one unit spanning the texture.
struct RasterVertex
{
    float x;
    float y;
    float z;
    float rhw;
    float r;
    float g;
    float b;
    float a;
    float sr;
    float sg;
    float sb;
    float fog;
    float u;
    float v;
};

// A pixel format reduced to what the rasteriser needs: where each channel
// sits and how wide it is (width 0: absent).
struct RasterChannels
{
    int bytes = 0;   // 1..4
    int shift[4] = {};   // alpha, red, green, blue
    int width[4] = {};
    uint32_t mask[4] = {};
};

// What one draw call writes to.
struct RasterTarget
{
    uint8_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    RasterChannels channels;
    bool rgb565 = false;   // the common case, written without the masks

    uint8_t* depth = nullptr;   // null: no depth buffer
    int depthPitch = 0;
    int depthBytes = 0;   // 2, 3 or 4

    // Pixels outside this rectangle are never written (right and bottom
    // exclusive); always inside both surfaces.
    int clipLeft = 0;
    int clipTop = 0;
    int clipRight = 0;
    int clipBottom = 0;
};

// Texture blending as the device understands it.
enum class RasterTextureBlend : uint8_t
{
    kNone,        // no texture: the vertex colour
    kDecal,       // texel colour and alpha
    kModulate,    // texel x vertex colour; texel alpha when it has one
    kDecalAlpha,  // vertex colour blended towards the texel by its alpha
    kModulateAlpha,
    kAdd,
};

// The pixel state of one draw call, taken from the device's render states.
struct RasterState
{
    bool zTest = false;
    bool zWrite = false;
    uint8_t zFunc = 8;   // D3DCMP_*
    RasterTextureBlend textureBlend = RasterTextureBlend::kNone;
    bool perspective = true;
    bool linearMag = false;
    bool linearMin = false;
    bool mipMaps = false;
    bool colorKey = false;
    bool alphaBlend = false;
    uint8_t sourceBlend = 2;   // D3DBLEND_*
    uint8_t destBlend = 1;
    bool alphaTest = false;
    uint8_t alphaFunc = 8;
    int alphaRef = 0;
    bool fog = false;
    uint8_t fogRed = 0;
    uint8_t fogGreen = 0;
    uint8_t fogBlue = 0;
    bool specular = false;
};
