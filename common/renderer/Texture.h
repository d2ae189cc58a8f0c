// A surface that Direct3D draws with: the DirectDraw surface plus its
// texture interface and the texture handle for the current device. Only the
// texture manager makes and fills textures; materials point to them.
#pragma once

#include "common/renderer/Surface.h"
#include "platform/ddraw/D3D.h"

class Material;

class Texture : public Surface
{
public:
    Texture();
    ~Texture() override;

    // Releases the texture interface and the handle, then the surface.
    virtual void Release();
    // Brings the content up to date before the texture is drawn with.
    virtual void BeforeDraw() {}

    // Fetches the handle for the renderer's current device; throws
    // RendererError (step "GetHandle()") when the device refuses.
    void GetHandle();
    // Copies the source texture into this one. False when the copy cannot be
    // done by the blitter (DDERR_NOBLTHW) or there is nothing to copy into;
    // any other failure throws RendererError (step "Load()").
    bool Load(IDirect3DTexture2* source);
    // Surface::Load stays reachable beside the texture copy.
    using Surface::Load;

    IDirect3DTexture2* mTexture = nullptr;
    D3DTEXTUREHANDLE mHandle = 0;
    Material* mMaterial = nullptr;
};
