/*
 * Ties the life of a Direct3D texture interface and its device handle to the surface beneath them,
 * and turns failed Direct3D calls into renderer errors.
 */
#include "common/renderer/Texture.h"

#include "common/renderer/Renderer.h"
#include "common/renderer/RendererError.h"
#include "core/LogStream.h"

Texture::Texture() = default;

Texture::~Texture()
{
    // A virtual call in a destructor stops at this class, so this runs the Release below even for
    // a derived texture.
    Release();
}

void Texture::Release()
{
    if (mTexture != nullptr) {
        mTexture->Release();
        mTexture = nullptr;
    }
    mHandle = 0;
    Surface::Release();
}

void Texture::GetHandle()
{
    // Preset to an error, so a missing texture or device fails like a refused call.
    HRESULT hr = DDERR_INVALIDOBJECT;
    D3DTEXTUREHANDLE handle = 0;
    if (mTexture != nullptr && gRenderer.mDevice != nullptr)
        hr = mTexture->GetHandle(gRenderer.mDevice, &handle);
    if (FAILED(hr)) {
        mHandle = 0;
        gLogStream << "Texture [" << mFileName << "] failed in DetermineHandle\n";
        gLogStream.Flush();
        THROW_RENDERER_ERROR("GetHandle()", hr);
    }
    mHandle = handle;
}

bool Texture::Load(IDirect3DTexture2* source)
{
    if (mTexture == nullptr || source == nullptr)
        return false;
    const HRESULT hr = mTexture->Load(source);
    if (hr == DDERR_NOBLTHW)
        return false;
    if (FAILED(hr))
        THROW_RENDERER_ERROR("Load()", hr);
    return true;
}
