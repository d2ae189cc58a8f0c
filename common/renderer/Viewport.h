// A Direct3D viewport of the renderer: the device's viewport interface, its
// D3DVIEWPORT2 record, the clip rectangle and the four clip planes.
#pragma once

#include "common/renderer/BoundingRect.h"
#include "platform/ddraw/D3D.h"

class Material;
class Renderer;

class Viewport
{
public:
    explicit Viewport(Renderer& renderer);
    ~Viewport();

    Viewport(const Viewport&) = delete;
    Viewport& operator=(const Viewport&) = delete;

    // Creates the interface on the renderer's Direct3D object, adds it to
    // the device, sets the clip rectangle to the whole back buffer and hands
    // the record to the device. Any failure releases the interface: false.
    bool Initialize();
    // Hands the record to the device; a failure releases the interface.
    bool Update();
    void ReleaseInterface();
    // Left and right into [dwX, dwX + dwWidth - 1], top and bottom into
    // [dwY, dwY + dwHeight - 1] (raised first, then lowered).
    void ClampClipRect();
    // The four side planes of the view volume from the renderer's projection
    // parameters and this viewport's clip window; a point inside gives a
    // positive value with each.
    void ComputeClipPlanes();
    bool SetBackgroundMaterial(Material* material);

    IDirect3DViewport2* mInterface = nullptr;
    D3DVIEWPORT2 mData;
    BoundingRect mClipRect;
    BoundingRect mExtentRect;
    float mClipPlanes[4][4];

private:
    Renderer& mRenderer;
};
