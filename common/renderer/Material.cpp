/*
 * Keeps a Direct3D material record in memory and hands it to the device on request. The setters
 * change the record alone; nothing reaches the device until Update. Create comes first, since it
 * clears the record, then the setters, then Update. Colours are held as floats from 0 to 1 and
 * converted from and to bytes at the edges.
 */
#include "common/renderer/Material.h"

#include <cmath>
#include <cstring>

#include "common/renderer/Renderer.h"
#include "common/renderer/RendererTrace.h"
#include "common/renderer/Texture.h"

namespace {

// The single-precision float nearest to 1/255: bytes become 0..1 with it.
constexpr float kByteToUnit = 1.0f / 255.0f;

void ResetRecord(D3DMATERIAL& record)
{
    // Direct3D structures carry their own size, so it is put back after each clearing.
    std::memset(&record, 0, sizeof(record));
    record.dwSize = sizeof(D3DMATERIAL);
}

void SetColorValue(D3DCOLORVALUE& value, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    value.r = static_cast<float>(red) * kByteToUnit;
    value.g = static_cast<float>(green) * kByteToUnit;
    value.b = static_cast<float>(blue) * kByteToUnit;
    value.a = static_cast<float>(alpha) * kByteToUnit;
}

int ToByte(float unit)
{
    // Rounds instead of truncating, so a byte survives the trip through float: 200 is stored as
    // about 0.784 and comes back as 200. NaN and negative values give 0.
    const float scaled = std::nearbyint(unit * 255.0f);
    if (!(scaled > 0.0f))
        return 0;
    if (scaled > 255.0f)
        return 255;
    return static_cast<int>(scaled);
}

} // namespace

Material::Material()
{
    ResetRecord(mRecord);
    mRecord.ambient = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
    mRecord.diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
}

Material::~Material()
{
    if (mD3DMaterial != nullptr)
        mD3DMaterial->Release();
    mD3DMaterial = nullptr;
    ResetRecord(mRecord);
    mName = nullptr;
    if (mOwnsTexture) {
        // The back pointer is cleared only if it still names this material, as the texture may
        // have been linked to another since.
        if (mTexture != nullptr && mTexture->mMaterial == this)
            mTexture->mMaterial = nullptr;
        delete mTexture;
        mTexture = nullptr;
        mOwnsTexture = false;
    }
}

bool Material::Create()
{
    // A second Create replaces the device material of the first.
    if (mD3DMaterial != nullptr)
        mD3DMaterial->Release();
    mD3DMaterial = nullptr;
    mHandle = 0;
    if (gRenderer.mDirect3D == nullptr)
        return false;
    HRESULT hr = gRenderer.mDirect3D->CreateMaterial(&mD3DMaterial, nullptr);
    // On failure both pointer and handle are left empty, so a later Update fails cleanly.
    if (FAILED(hr) || mD3DMaterial == nullptr) {
        mD3DMaterial = nullptr;
        return false;
    }
    D3DMATERIALHANDLE handle = 0;
    hr = mD3DMaterial->GetHandle(gRenderer.mDevice, &handle);
    if (FAILED(hr))
        return false;
    mHandle = handle;
    // This also wipes the constructor's white diffuse and opaque ambient, leaving all colours at
    // zero until they are set.
    ResetRecord(mRecord);
    mRecord.dwRampSize = 1;
    return true;
}

bool Material::Update()
{
    // A missing device material is turned into an error code, so it takes the same logged path as
    // a failed call.
    const HRESULT hr = mD3DMaterial != nullptr ? mD3DMaterial->SetMaterial(&mRecord) : DDERR_INVALIDOBJECT;
    if (FAILED(hr)) {
        RendererTrace("Material::Update() - SetMaterial() failed", hr);
        return false;
    }
    return true;
}

void Material::SetDiffuse(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    SetColorValue(mRecord.diffuse, red, green, blue, alpha);
}

void Material::SetAmbient(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    SetColorValue(mRecord.ambient, red, green, blue, alpha);
}

void Material::SetSpecular(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    SetColorValue(mRecord.specular, red, green, blue, alpha);
}

void Material::SetPower(float power)
{
    mRecord.power = power;
}

void Material::SetRampSize(int32_t rampSize)
{
    mRecord.dwRampSize = static_cast<DWORD>(rampSize);
}

void Material::SetTextureHandle(D3DTEXTUREHANDLE handle)
{
    mRecord.hTexture = handle;
}

Color Material::GetDiffuseColor() const
{
    Color color;
    color.Set(ToByte(mRecord.diffuse.r), ToByte(mRecord.diffuse.g), ToByte(mRecord.diffuse.b),
              ToByte(mRecord.diffuse.a));
    return color;
}
