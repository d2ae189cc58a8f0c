// One Direct3D material as the program uses it: the D3DMATERIAL record, the
// device's material object and handle, the texture it shows, and the few
// values the drawing code reads beside them (light colour, illumination,
// alpha, double-sided). Materials are made and shared by the material
// library; the renderer makes one current with Renderer::SetMaterial.
#pragma once

#include <cstdint>

#include "common/renderer/Color.h"
#include "core/PathName.h"
#include "platform/ddraw/D3D.h"

class Texture;

class Material
{
public:
    Material();
    ~Material();

    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // Makes the device material and fetches its handle for the current
    // device, then resets the record (size 80, ramp size 1): colours set
    // before Create are lost.
    bool Create();
    // Writes the record to the device material.
    bool Update();

    void SetDiffuse(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    void SetAmbient(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    void SetSpecular(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    void SetPower(float power);
    void SetRampSize(int32_t rampSize);
    void SetTextureHandle(D3DTEXTUREHANDLE handle);

    // The diffuse colour as bytes (each channel rounded and clamped).
    Color GetDiffuseColor() const;

    Texture* mTexture = nullptr;
    PathName mName;
    IDirect3DMaterial2* mD3DMaterial = nullptr;
    D3DMATERIALHANDLE mHandle = 0;
    D3DMATERIAL mRecord;
    Color mLightColor{0xFF000000u};
    float mIllumination = 0.0f;
    int32_t mAlpha = 255;
    bool mDoubleSided = false;
    int32_t mReserved = 0;
    int32_t mSerialNumber = 0;
    bool mMipMapped = false;
    // The 8 x 8 texture of a flat-colour material belongs to the material
    // (the texture manager does not list it) and goes with it.
    bool mOwnsTexture = false;
};
