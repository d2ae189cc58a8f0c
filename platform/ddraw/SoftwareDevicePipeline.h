// The drawing half of the software device: DrawPrimitive and
// DrawIndexedPrimitive. Takes the device's render states, light states,
// transforms, current viewport, texture handle and render target, transforms
// the vertices (lit and unlit vertices through world x view x projection,
// transformed vertices as they are), assembles points, lines and triangles,
// clips them against the viewport's clip volume, culls, and hands them to
// the rasteriser.
//
// Clipping is exact against the near and far planes and against a guard band
// round the viewport; what lies between the viewport and the guard band is
// cut by the rasteriser's clip rectangle, so nothing is ever written outside
// the viewport or the surfaces.
#pragma once

#include <vector>

#include "platform/ddraw/D3D.h"
#include "platform/ddraw/RasterTexture.h"
#include "platform/ddraw/Rasterizer.h"

class SoftwareDevice;

class SoftwareDevicePipeline
{
public:
    // Most vertices one call may pass (the count the device's caps report).
    static constexpr DWORD kMaxVertexCount = 1024;

    SoftwareDevicePipeline();

    // Draws one call with the device's current state. indices null: the
    // vertices in order. Checks the counts and indices first and draws
    // nothing when they are wrong.
    HRESULT Draw(SoftwareDevice& device, D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, const void* vertices,
                 DWORD vertexCount, const WORD* indices, DWORD indexCount);

private:
    // A vertex in homogeneous clip space with its attributes (colours 0..255).
    struct ClipVertex
    {
        float x, y, z, w;
        float r, g, b, a;
        float sr, sg, sb;
        float fog;
        float u, v;
    };

    // a x + b y + c z + d w + e >= 0 is inside.
    struct Plane
    {
        float a, b, c, d, e;
        float Distance(const ClipVertex& v) const { return a * v.x + b * v.y + c * v.z + d * v.w + e; }
    };

    static constexpr int kPlaneCount = 7;
    // Largest polygon clipping a triangle can give.
    static constexpr int kMaxPolygon = 3 + kPlaneCount;

    HRESULT Prepare(SoftwareDevice& device, D3DVERTEXTYPE vertexType);
    void LoadVertices(SoftwareDevice& device, D3DVERTEXTYPE vertexType, const void* vertices, DWORD count);
    static ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t);
    RasterVertex Project(const ClipVertex& v) const;
    // Fog factor (0..255, 255: clear) at this depth in the current fog mode.
    float FogFactor(float distance) const;
    void DrawTriangle(int i0, int i1, int i2);
    void DrawClippedTriangle(int i0, int i1, int i2);
    void DrawEdge(int i0, int i1, int colorFrom);
    void DrawVertexPoint(int index);
    void RasterizeTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, int colorFrom);
    // Wireframe and point fill of a triangle; false for solid fill.
    bool DrawOutline(int i0, int i1, int i2);
    // Flat shading: the colours of the vertex that gives them.
    static void TakeFlatColour(RasterVertex& v, const ClipVertex& from);
    bool CullsArea(float area) const;

    Rasterizer mRasterizer;
    RasterTexture mTexture;

    // Per call.
    std::vector<ClipVertex> mClip;
    std::vector<RasterVertex> mScreen;
    std::vector<uint8_t> mClipCodes;     // planes a vertex is outside (guard band, near, far, w)
    std::vector<uint8_t> mRejectCodes;   // the same with the viewport's own sides
    Plane mClipPlanes[kPlaneCount] = {};
    Plane mRejectPlanes[kPlaneCount] = {};
    float mScaleX = 1, mOffsetX = 0, mScaleY = 1, mOffsetY = 0, mScaleZ = 1, mOffsetZ = 0;
    DWORD mFogMode = D3DFOG_NONE;   // D3DFOG_NONE: the vertices carry their fog
    float mFogStart = 0;
    float mFogEnd = 1;
    float mFogDensity = 1;
    bool mFlat = false;
    DWORD mCull = D3DCULL_NONE;
    DWORD mFill = D3DFILL_SOLID;
};
