/*
 * A reference-counted clipper that does no clipping itself and only holds a window handle, which
 * DisplayState reads when it picks the window to present to. Create hands it out with one
 * reference, and the last Release deletes it.
 */
#include "platform/ddraw/MemoryClipper.h"

#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/ObjectRegistry.h"
#include "platform/win32/Window.h"

HRESULT MemoryClipper::Create(MemoryClipper** clipper)
{
    if (clipper == nullptr)
        return DDERR_INVALIDPARAMS;
    *clipper = nullptr;
    if (HRESULT fault = FaultInjector::Get().Check("CreateClipper"))
        return fault;
    *clipper = new MemoryClipper();
    return DD_OK;
}

MemoryClipper* MemoryClipper::From(IDirectDrawClipper* clipper)
{
    // Yields null for a null pointer and for a clipper of another class.
    return dynamic_cast<MemoryClipper*>(clipper);
}

MemoryClipper::MemoryClipper()
{
    ObjectRegistry::ObjectCreated();
}

MemoryClipper::~MemoryClipper()
{
    ObjectRegistry::ObjectDestroyed();
}

HRESULT MemoryClipper::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return DDERR_INVALIDPARAMS;
    if (riid == IID_IUnknown || riid == IID_IDirectDrawClipper) {
        *object = static_cast<IDirectDrawClipper*>(this);
        AddRef();
        return DD_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG MemoryClipper::AddRef()
{
    return ++mRefs;
}

ULONG MemoryClipper::Release()
{
    // The count is kept in a local because the member is gone after the delete.
    const ULONG left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT MemoryClipper::GetHWnd(HWND* window)
{
    if (window == nullptr)
        return DDERR_INVALIDPARAMS;
    *window = mWindow;
    return DD_OK;
}

HRESULT MemoryClipper::SetHWnd(DWORD, HWND window)
{
    if (HRESULT fault = FaultInjector::Get().Check("SetHWnd"))
        return fault;
    // Null is accepted and unbinds the clipper, while a rejected handle leaves the earlier binding
    // in place.
    if (window != nullptr && !IsWindow(window))
        return DDERR_INVALIDPARAMS;
    mWindow = window;
    return DD_OK;
}
