/*
 * Keeps a D3DMATERIAL that callers write and read as a whole record, and gives it a handle under
 * which the display can find it again. The handle is made on the first GetHandle and withdrawn in
 * the destructor, so it does not outlive the object. The last Release ends that life.
 */
#include "platform/ddraw/SoftwareMaterial.h"

#include "platform/ddraw/DisplayState.h"
#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/ObjectRegistry.h"
#include "platform/ddraw/SoftwareDevice.h"

HRESULT SoftwareMaterial::Create(const std::shared_ptr<DisplayState>& display, SoftwareMaterial** material)
{
    if (material == nullptr)
        return DDERR_INVALIDPARAMS;
    *material = nullptr;
    if (HRESULT fault = FaultInjector::Get().Check("CreateMaterial"))
        return fault;
    *material = new SoftwareMaterial(display);
    return D3D_OK;
}

// Gives null for a null pointer or another implementation of the interface, and adds no reference.
SoftwareMaterial* SoftwareMaterial::From(IDirect3DMaterial2* material)
{
    return dynamic_cast<SoftwareMaterial*>(material);
}

SoftwareMaterial::SoftwareMaterial(const std::shared_ptr<DisplayState>& display) : mDisplay(display)
{
    mData.dwSize = sizeof(D3DMATERIAL);
    ObjectRegistry::ObjectCreated();
}

SoftwareMaterial::~SoftwareMaterial()
{
    if (mHandle != 0)
        mDisplay->RemoveMaterialHandle(mHandle);
    ObjectRegistry::ObjectDestroyed();
}

HRESULT SoftwareMaterial::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return DDERR_INVALIDPARAMS;
    if (riid == IID_IUnknown || riid == IID_IDirect3DMaterial2) {
        *object = static_cast<IDirect3DMaterial2*>(this);
        AddRef();
        return D3D_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG SoftwareMaterial::AddRef()
{
    return ++mRefs;
}

ULONG SoftwareMaterial::Release()
{
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const ULONG left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT SoftwareMaterial::SetMaterial(LPD3DMATERIAL data)
{
    if (data == nullptr || data->dwSize != sizeof(D3DMATERIAL))
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("SetMaterial"))
        return fault;
    mData = *data;
    return D3D_OK;
}

HRESULT SoftwareMaterial::GetMaterial(LPD3DMATERIAL data)
{
    // The caller must fill in dwSize even for a read, since the whole record is copied over its
    // buffer.
    if (data == nullptr || data->dwSize != sizeof(D3DMATERIAL))
        return DDERR_INVALIDPARAMS;
    *data = mData;
    return D3D_OK;
}

HRESULT SoftwareMaterial::GetHandle(LPDIRECT3DDEVICE2 device, D3DMATERIALHANDLE* handle)
{
    if (device == nullptr || handle == nullptr)
        return DDERR_INVALIDPARAMS;
    *handle = 0;
    if (HRESULT fault = FaultInjector::Get().Check("MaterialGetHandle"))
        return fault;
    SoftwareDevice* ours = SoftwareDevice::From(device);
    if (ours == nullptr || ours->Display() != mDisplay)
        return DDERR_INVALIDPARAMS;
    // Zero means no handle yet; later calls, from whichever device of this display, get the same
    // one.
    if (mHandle == 0)
        mHandle = mDisplay->AddMaterialHandle(this);
    *handle = mHandle;
    return D3D_OK;
}
