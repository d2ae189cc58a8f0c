// The span drawers of the software rasteriser: one straight-line routine per
// combination of features (depth test, depth write, colour key, modulation
// by the vertex colour in 5-6-5 or 5-5-5), plus the default drawer for masks
// without a routine of their own. Every drawer textures. Each has a fogged
// twin (mask bit 64) that blends the pixels it writes towards the fog colour
// by the vertices' fog factor, the alpha of their specular colour (255: no
// fog), stepped like a colour.
//
// A triangle is filled scanline by scanline: a row y is drawn when
// top.sy <= y <= bottom.sy, a pixel when its column lies in
// [nearest(left x), nearest(right x)). Depth (15 fraction bits), texture
// coordinates and colours (16.16) step as fixed-point accumulators.
#pragma once

#include "common/renderer/SoftwareRasterizer.h"

// Textured, depth tested, depth written before the key, colour key when
// bit 1 of the mask is set.
void DrawTriangleDefault(SoftwareRasterizer* r, const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c);
// Masks 0, 128: texel only.
void DrawTriangleTextured(SoftwareRasterizer* r, const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c);
// Masks 1, 129: texel with colour key.
void DrawTriangleKeyed(SoftwareRasterizer* r, const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c);
// Masks 16, 144: depth test.
void DrawTriangleZTest(SoftwareRasterizer* r, const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c);
// Masks 48, 176: depth test and write.
void DrawTriangleZBuffer(SoftwareRasterizer* r, const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c);
// Masks 49, 177: depth test, colour key, depth written for drawn pixels.
void DrawTriangleZBufferKeyed(SoftwareRasterizer* r, const ScreenVertex* a, const ScreenVertex* b,
                              const ScreenVertex* c);
// Mask 56 / 184: modulated 5-6-5 / 5-5-5 with depth test and write.
void DrawTriangleModulated565(SoftwareRasterizer* r, const ScreenVertex* a, const ScreenVertex* b,
                              const ScreenVertex* c);
void DrawTriangleModulated555(SoftwareRasterizer* r, const ScreenVertex* a, const ScreenVertex* b,
                              const ScreenVertex* c);
// Mask 57 / 185: as above with colour key, depth written before the key.
void DrawTriangleModulatedKeyed565(SoftwareRasterizer* r, const ScreenVertex* a, const ScreenVertex* b,
                                   const ScreenVertex* c);
void DrawTriangleModulatedKeyed555(SoftwareRasterizer* r, const ScreenVertex* a, const ScreenVertex* b,
                                   const ScreenVertex* c);
// The fogged twin of one of the drawers above; the default drawer reads the
// fog bit itself and is its own twin.
TriangleDrawer FoggedDrawer(TriangleDrawer drawer);
