/*
 * Builds and takes down the renderer's DirectDraw and Direct3D objects and handles its surfaces,
 * scenes and viewports. Initialize makes the DirectDraw and Direct3D objects but no device;
 * CreateDevice adds one once a back buffer exists, and SetRenderState gives it its starting states
 * through the cache. Release takes down a renderer that is ready, while ReleaseDirectX clears
 * whatever a half-finished set-up holds, so Initialize and the destructor call both, in that
 * order.
 */
#include "common/renderer/Renderer.h"

#include <cstring>

#include "common/renderer/Camera.h"
#include "common/renderer/Clipper.h"
#include "common/renderer/Font.h"
#include "common/renderer/Material.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/RendererError.h"
#include "common/renderer/RendererTrace.h"
#include "common/renderer/Scene.h"
#include "common/renderer/SoftwareRasterizer.h"
#include "common/renderer/SurfaceCache.h"
#include "common/renderer/TextureManager.h"
#include "common/renderer/Viewport.h"
#include "core/LogStream.h"

// Constructed during static initialisation, so the constructor and what it creates cannot count on
// globals of other source files being ready.
Renderer gRenderer;

namespace {

// Context of the driver enumeration: where the chosen object goes.
struct DriverEnumContext
{
    Renderer* renderer;
    // Points at CreateDirectDraw's local pointer; the callback stores an object there together
    // with its reference.
    IDirectDraw** chosen;
};

// Takes the pointer by reference so that the caller's own variable becomes null. The clean-up
// paths overlap and rely on a second call doing nothing.
template <typename T>
void ReleaseInterface(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

} // namespace

Renderer::Renderer() : mCacheFolder("."), mRenderStateCache(*this)
{
    for (int i = 0; i < 256; ++i)
        mGammaTable[i] = static_cast<uint8_t>(i);
    TransformToMatrix(Transform(), mProjectionMatrix);
    mWorldMatrix = mProjectionMatrix;
    mViewMatrix = mProjectionMatrix;
    mViewProjectionMatrix = mProjectionMatrix;
    mWorldViewProjectionMatrix = mProjectionMatrix;
    std::memset(mPaletteEntries, 0, sizeof(mPaletteEntries));
    std::memset(mSavedSystemPalette, 0, sizeof(mSavedSystemPalette));
    // Comes last because the texture manager and the clipper are handed a reference to this
    // object.
    CreateResourceManagers();
}

Renderer::~Renderer()
{
    DeleteResourceManagers();
    Release();
    // A renderer that never became ready (or failed a mode switch) still
    // holds its DirectDraw objects; nothing may outlive it.
    ReleaseDirectX();
    // Release returns early when the renderer is not ready or the destroy callback answers false,
    // and then both lists are still here. The device is null by now, so DeleteViewport skips its
    // device call.
    DeleteCameraList();
    DeleteFontList();
}

// ---- resource managers ---------------------------------------------------------

void Renderer::CreateResourceManagers()
{
    // Deleting before creating lets this run both on null pointers, as in the constructor, and on
    // managers that are still alive. The camera list is not made here but at the end of
    // Initialize.
    delete mScene;
    mScene = new Scene();
    delete mTextureManager;
    mTextureManager = new TextureManager(*this);
    delete mMaterialLibrary;
    mMaterialLibrary = new MaterialLibrary();
    DeleteFontList();
    mFonts = new SinglyLinkedList<MappingPair<String, Font*>>();
    delete mSurfaceCache;
    mSurfaceCache = new SurfaceCache();
    delete mPolygonClipper;
    mPolygonClipper = new Clipper(*this);
    delete mRasterizer;
    mRasterizer = new SoftwareRasterizer();
}

void Renderer::DeleteResourceManagers()
{
    delete mMaterialLibrary;
    mMaterialLibrary = nullptr;
    delete mScene;
    mScene = nullptr;
    delete mTextureManager;
    mTextureManager = nullptr;
    delete mSurfaceCache;
    mSurfaceCache = nullptr;
    delete mPolygonClipper;
    mPolygonClipper = nullptr;
    delete mRasterizer;
    mRasterizer = nullptr;
}

void Renderer::DeleteCameraList()
{
    if (mCameras == nullptr)
        return;
    // Unlink first: a camera's destructor deletes its viewport through the
    // renderer, which must not meet a half-deleted list.
    SinglyLinkedList<MappingPair<String, Camera*>>* cameras = mCameras;
    mCameras = nullptr;
    for (MappingPair<String, Camera*>& entry : *cameras)
        delete entry.mValue;
    delete cameras;
}

void Renderer::DeleteFontList()
{
    if (mFonts == nullptr)
        return;
    for (MappingPair<String, Font*>& entry : *mFonts)
        delete entry.mValue;
    delete mFonts;
    mFonts = nullptr;
}

// ---- initialisation ----------------------------------------------------------------

bool Renderer::Initialize(int flags, HWND window, DeviceCreatedCallback created, DeviceDestroyedCallback destroyed)
{
    try {
        // For a ready renderer this deletes several managers, which is why CreateResourceManagers
        // has to follow.
        Release();
        // What an earlier, never completed set-up left behind.
        ReleaseDirectX();
        CreateResourceManagers();

        mPalettized = false;
        mPaletteMade = false;
        mBusy = false;
        mApplicationActive = true;
        std::memset(mPaletteEntries, 0, sizeof(mPaletteEntries));
        std::memset(mSavedSystemPalette, 0, sizeof(mSavedSystemPalette));
        mLastResult = 0;
        // Null until every step below has succeeded, so a set-up that fails cannot reach either
        // callback.
        mDeviceCreatedCallback = nullptr;
        mDeviceDestroyedCallback = nullptr;

        mSystemMemorySurfaces = false;
        mSoftwareRasterizer = false;
        // Flag 1 brings the software path with it; flag 2 selects that path without forcing
        // surfaces into system memory.
        if (flags & kFlagSystemMemory) {
            mSystemMemorySurfaces = true;
            mSoftwareRasterizer = true;
        }
        if (flags & kFlagSoftware)
            mSoftwareRasterizer = true;

        mWindow = window;
        // Must be the first step, since RememberWindowsMode and CreateDirect3D call through
        // mDirectDraw. Option 4 skips the search for a 3D driver and takes the default one.
        CreateDirectDraw(mSoftwareRasterizer ? 4 : 0);
        RememberWindowsMode();
        EnumerateDisplayModes();
        CreateDirect3D();
        EnumerateDirect3DDevices();

        mDeviceCreatedCallback = created;
        mDeviceDestroyedCallback = destroyed;
        // An old list can still exist if Release returned early. The new one is made only after
        // the steps that can throw.
        DeleteCameraList();
        mCameras = new SinglyLinkedList<MappingPair<String, Camera*>>();
        return true;
    } catch (const RendererError& error) {
        LogRendererError("Renderer::Initialize() failed during ", error);
        Release();
        ReleaseDirectX();
        return false;
    }
}

void Renderer::CreateDirectDraw(int options)
{
    IDirectDraw* chosen = nullptr;
    HRESULT hr = DD_OK;
    // The sources are tried in order: the primary display or the given GUID if asked for, then
    // enumeration. A source that yields an object makes the later ones unnecessary, as each of
    // them tests chosen for null.
    if (!(options & 4)) {
        if (mUsePrimaryDisplay) {
            hr = DirectDrawCreate(nullptr, &chosen, nullptr);
            if (FAILED(hr))
                THROW_RENDERER_ERROR("DirectDrawEnumerate() in Renderer::CreateDirectDraw()", hr);
        } else if (mUseDisplayDeviceGuid) {
            GUID guid = mDisplayDeviceGuid;
            hr = DirectDrawCreate(&guid, &chosen, nullptr);
            if (FAILED(hr))
                THROW_RENDERER_ERROR("DirectDrawEnumerate() in Renderer::CreateDirectDraw()", hr);
        }
        if (chosen == nullptr) {
            DriverEnumContext context{this, &chosen};
            hr = DirectDrawEnumerateA(DriverEnumCallback, &context);
            if (FAILED(hr)) {
                // The callback may already have stored an object. Until mDirectDraw is assigned,
                // only this local refers to it, so no other clean-up would release it.
                ReleaseInterface(chosen);
                THROW_RENDERER_ERROR("DirectDrawEnumerate() in Renderer::CreateDirectDraw()", hr);
            }
        }
    }
    // Still null when option 4 was given, or when enumeration met no secondary driver with 3D
    // support; the default display driver is then used.
    if (chosen == nullptr) {
        mIsPrimary = true;
        hr = DirectDrawCreate(nullptr, &chosen, nullptr);
        if (FAILED(hr))
            THROW_RENDERER_ERROR("DirectDrawCreate() in Renderer::CreateDirectDraw()", hr);
    }
    mDirectDraw = chosen;

    GetSystemPaletteEntries(nullptr, 0, 256, mSavedSystemPalette);
    std::memcpy(mPaletteEntries, mSavedSystemPalette, sizeof(mPaletteEntries));

    // From here on a throw leaves mDirectDraw set, and the catch in Initialize releases it through
    // ReleaseDirectX.
    hr = mDirectDraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&mDirectDraw2));
    if (FAILED(hr)) {
        mDirectDraw2 = nullptr;
        THROW_RENDERER_ERROR("QueryInterface( DirectDraw2 ) in Renderer::CreateDirectDraw()", hr);
    }
    unsigned total = 0, free = 0;
    GetAvailableTextureMemory(&total, &free, 0);
}

// TRUE moves on to the next driver and FALSE ends the enumeration, so the first suitable driver
// wins. One that cannot be opened or queried is passed over without an error.
BOOL Renderer::DriverEnumCallback(GUID* guid, LPSTR, LPSTR, LPVOID context)
{
    auto* enumContext = static_cast<DriverEnumContext*>(context);
    if (guid == nullptr || enumContext == nullptr)
        return TRUE;   // the primary display driver
    IDirectDraw* directDraw = nullptr;
    if (FAILED(DirectDrawCreate(guid, &directDraw, nullptr)) || directDraw == nullptr)
        return TRUE;
    DDCAPS driverCaps{};
    driverCaps.dwSize = sizeof(DDCAPS);
    DDCAPS emulationCaps{};
    emulationCaps.dwSize = sizeof(DDCAPS);
    // Only the hardware capabilities decide: a driver that offers 3D in emulation alone is passed
    // over.
    if (SUCCEEDED(directDraw->GetCaps(&driverCaps, &emulationCaps)) && (driverCaps.dwCaps & DDCAPS_3D)) {
        // The reference is handed to the context on this path, hence no Release; a rejected driver
        // is released below.
        enumContext->renderer->mIsPrimary = false;
        *enumContext->chosen = directDraw;
        return FALSE;
    }
    directDraw->Release();
    return TRUE;
}

void Renderer::RememberWindowsMode()
{
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(DDSURFACEDESC);
    const HRESULT hr = mDirectDraw->GetDisplayMode(&desc);
    if (FAILED(hr))
        THROW_RENDERER_ERROR("RememberWindowsMode() - mDirectDraw->GetDisplayMode()", hr);
    mDesktopWidth = static_cast<int32_t>(desc.dwWidth);
    mDesktopHeight = static_cast<int32_t>(desc.dwHeight);
    mDesktopDepth = static_cast<int32_t>(desc.ddpfPixelFormat.dwRGBBitCount);
}

void Renderer::CreateDirect3D()
{
    const HRESULT hr = mDirectDraw->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&mDirect3D));
    if (FAILED(hr)) {
        mDirect3D = nullptr;
        THROW_RENDERER_ERROR("CreateDirect3D()", hr);
    }
}

void Renderer::CreateDevice(DeviceInfo* device)
{
    ReleaseInterface(mDevice);
    if (device == nullptr)
        THROW_RENDERER_ERROR("CreateDevice()", 0);
    // A hardware device cannot draw into a back buffer in system memory, so this fails before
    // Direct3D is asked.
    if (device->mIsHardware && !mBackBufferInVideoMemory) {
        gLogStream << "Could not fit the rendering surfaces in video memory for this hardware device." << "\n";
        gLogStream.Flush();
        THROW_RENDERER_ERROR("CreateDevice()", 0);
    }
    // Pointer subtraction, so device must be an element of mDevices: &mDevices[2] gives 2. Both
    // fields keep the new choice even if creation fails below.
    mCurrentDeviceIndex = static_cast<int32_t>(device - mDevices);
    mCurrentDevice = device;
    if (mDirect3D == nullptr || mBackBuffer.mSurface == nullptr)
        THROW_RENDERER_ERROR("CreateDevice() : CreateDevice()", DDERR_INVALIDOBJECT);
    HRESULT hr = mDirect3D->CreateDevice(device->mGuid, mBackBuffer.mSurface, &mDevice);
    if (FAILED(hr)) {
        mDevice = nullptr;
        THROW_RENDERER_ERROR("CreateDevice() : CreateDevice()", hr);
    }
    if (mTextureManager != nullptr) {
        // Texture formats belong to one device, so the count starts again and stays 0 for a device
        // without textures.
        mTextureManager->mFormatCount = 0;
        if (device->mHasTextures && !mTextureManager->EnumerateTextureFormats()) {
            ReleaseInterface(mDevice);
            THROW_RENDERER_ERROR("CreateDevice() : EnumerateTextureFormats()", mLastResult);
        }
    }
    // The matrices are device state, so each new device needs them set again, after mDevice is
    // valid.
    SetDefaultTransforms();
    // Every new device gets a new default material, before the device is
    // announced.
    DeleteDefaultMaterial();
    CreateDefaultMaterial();
}

void Renderer::SetRenderState()
{
    // A viewport must be selected beforehand; without one no state is sent and the cache stays as
    // it was.
    if (mCurrentViewport == nullptr)
        return;
    BeginScene();
    if (mDevice != nullptr) {
        const HRESULT hr = mDevice->SetCurrentViewport(mCurrentViewport->mInterface);
        if (FAILED(hr)) {
            // Closes the scene opened above before the throw leaves the function.
            EndScene();
            THROW_RENDERER_ERROR("Renderer::SetRenderState()", hr);
        }
    }
    RenderStateCache& cache = mRenderStateCache;
    // Without this, values equal to those sent to the previous device would be skipped and the new
    // device would keep its own defaults.
    cache.InvalidateAll();
    // Here 1 turns on depth testing and perspective, while for the later switches other than depth
    // writes it means off. Of the modes, shade 1 is Gouraud, fill 2 is solid and depth function 3
    // is less-or-equal. Fog mode is not set, so its slot keeps the forget value 4 until SetFogMode
    // is called.
    cache.SetZEnable(1);
    cache.SetTexturePerspective(1);
    cache.SetShadeMode(1);
    cache.SetTextureFilter(0);
    cache.SetTextureMapBlend(1);
    cache.SetFillMode(2);
    cache.SetDitherEnable(1);
    cache.SetSpecularEnable(1);
    cache.SetAntialias(1);
    cache.SetFogEnable(1);
    cache.SetZFunc(3);
    cache.SetCullMode(0);
    cache.SetWrapU(1);
    cache.SetWrapV(1);
    cache.SetAlphaBlendEnable(1);
    cache.SetColorKeyEnable(1);
    cache.SetStippleEnable(1);
    cache.SetSourceBlend(0);
    cache.SetDestBlend(0);
    // SetZEnable(1) has already turned depth writes on at the device but left their cached value
    // at 2; this brings the cache into step.
    cache.SetZWriteEnable(1);
    EndScene();
}

// ---- device callbacks --------------------------------------------------------------

bool Renderer::CallDeviceDestroyCallback()
{
    if (mDeviceDestroyedCallback == nullptr)
        return true;
    // A destroy is announced only for a create that was announced. The count drops before the
    // call, so an answer of false still uses up the pair.
    if (mDeviceCreatedCount <= 0)
        return true;
    --mDeviceCreatedCount;
    return mDeviceDestroyedCallback();
}

bool Renderer::CallDeviceCreateCallback(int width, int height)
{
    if (mDeviceCreatedCallback == nullptr)
        return true;
    // Raised before the call, so a create callback that answers false is still matched by a later
    // destroy call.
    ++mDeviceCreatedCount;
    return mDeviceCreatedCallback(width, height);
}

bool Renderer::ChooseTextureFormat(unsigned* kind)
{
    if (kind == nullptr || mTextureManager == nullptr || *kind > 5)
        return false;
    return mTextureManager->ChooseTextureFormat(static_cast<int>(*kind));
}

// ---- release -----------------------------------------------------------------------

bool Renderer::Release()
{
    if (!mReady)
        return true;
    // Cleared first, so that a nested Release, for example from the destroy callback, returns at
    // once.
    mReady = false;
    DeleteDefaultMaterial();
    // On false everything below stays in place and a second Release does nothing; ReleaseDirectX
    // is then what frees the DirectX objects.
    if (!CallDeviceDestroyCallback())
        return false;
    // Cameras and the default viewport go while mDevice is alive, because DeleteViewport detaches
    // a viewport from the device.
    DeleteCameraList();
    delete mTextureManager;
    mTextureManager = nullptr;
    delete mSurfaceCache;
    mSurfaceCache = nullptr;
    delete mMaterialLibrary;
    mMaterialLibrary = nullptr;
    DeleteFontList();
    DeleteViewport(mDefaultViewport);
    mDefaultViewport = nullptr;
    ReleaseInterface(mDevice);
    ReleaseInterface(mPalette);
    ReleaseInterface(mClipper);
    mZBuffer.Release();
    mBackBuffer.Release();
    mFrontBuffer.Release();
    // Has to come before mWindow and the DirectDraw objects are given up. mFullScreen keeps its
    // value, but ReleaseDirectX then finds mDirectDraw null and does not restore the mode a second
    // time.
    if (mFullScreen) {
        RestoreDisplayMode();
        SetCoopLevel(mWindow, false);
    }
    mWindow = nullptr;
    ReleaseInterface(mDirect3D);
    ReleaseInterface(mDirectDraw2);
    ReleaseInterface(mDirectDraw);
    mBeforeLitDraw = nullptr;
    mAfterLitDraw = nullptr;
    mBeforeScreenDraw = nullptr;
    mAfterScreenDraw = nullptr;
    return true;
}

void Renderer::ReleaseDisplayObjects()
{
    // The default material belongs to the device.
    DeleteDefaultMaterial();
    // The device goes before the buffers it draws into. DirectDraw and Direct3D stay, so new
    // buffers and a new device can be made from them.
    ReleaseInterface(mDevice);
    mZBuffer.Release();
    ReleaseInterface(mPalette);
    ReleaseInterface(mClipper);
    mBackBuffer.Release();
    mFrontBuffer.Release();
}

void Renderer::ReleaseDirectX()
{
    // This and the steps below tolerate null pointers, so the function works after any stage of
    // set-up and after a full Release.
    if (mDefaultViewport != nullptr) {
        DeleteViewport(mDefaultViewport);
        mDefaultViewport = nullptr;
    }
    ReleaseDisplayObjects();
    if (mFullScreen && mDirectDraw != nullptr) {
        RestoreDisplayMode();
        SetCoopLevel(mWindow, false);
    }
    mFullScreen = false;
    ReleaseInterface(mDirect3D);
    ReleaseInterface(mDirectDraw2);
    ReleaseInterface(mDirectDraw);
}

// ---- surfaces and memory -----------------------------------------------------------

bool Renderer::GetAvailableTextureMemory(unsigned* total, unsigned* free, DWORD caps)
{
    // Both outputs are zeroed before any check, so a failed query leaves 0 in them.
    if (total != nullptr)
        *total = 0;
    if (free != nullptr)
        *free = 0;
    if (mDirectDraw2 == nullptr || total == nullptr || free == nullptr)
        return false;
    DDSCAPS query{caps | DDSCAPS_TEXTURE};
    DWORD totalBytes = 0, freeBytes = 0;
    const HRESULT hr = mDirectDraw2->GetAvailableVidMem(&query, &totalBytes, &freeBytes);
    if (FAILED(hr)) {
        mLastResult = hr;
        return false;
    }
    *total = totalBytes;
    *free = freeBytes;
    return true;
}

HRESULT Renderer::CreateSurface(DDSURFACEDESC* desc, Surface& surface)
{
    // A surface object may be reused: whatever it held goes first.
    surface.Release();
    if (desc == nullptr || mDirectDraw == nullptr) {
        mLastResult = DDERR_INVALIDOBJECT;
        RendererTrace("CreateSurface failed (CreateSurface()).", mLastResult);
        return mLastResult;
    }
    // Writes into the caller's description, so the flag is still there if the same one is used
    // again.
    if (mSystemMemorySurfaces)
        desc->ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    HRESULT hr = mDirectDraw->CreateSurface(desc, &surface.mSurface, nullptr);
    if (FAILED(hr)) {
        surface.mSurface = nullptr;
        mLastResult = hr;
        RendererTrace("CreateSurface failed (CreateSurface()).", hr);
        return hr;
    }
    hr = surface.mSurface->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&surface.mSurface3));
    if (FAILED(hr)) {
        surface.mSurface3 = nullptr;
        // Nothing half made stays in the surface object.
        surface.Release();
        mLastResult = hr;
        RendererTrace("CreateSurface failed (QueryInterface on IID_IDirectDrawSurface3!)", hr);
        return hr;
    }
    surface.GetSurfaceDesc();
    return DD_OK;
}

HRESULT Renderer::GetSurfaceDesc(DDSURFACEDESC* desc, Surface& surface)
{
    if (desc == nullptr)
        return DDERR_INVALIDPARAMS;
    std::memset(desc, 0, sizeof(DDSURFACEDESC));
    desc->dwSize = sizeof(DDSURFACEDESC);
    // An empty surface still leaves the caller with a cleared description whose dwSize is set.
    if (surface.mSurface == nullptr)
        return DDERR_INVALIDOBJECT;
    return surface.mSurface->GetSurfaceDesc(desc);
}

// ---- scenes and viewports ----------------------------------------------------------

bool Renderer::BeginScene()
{
    if (mDevice == nullptr)
        return false;
    const HRESULT hr = mDevice->BeginScene();
    if (FAILED(hr)) {
        mLastResult = hr;
        RendererTrace("BeginScene()", hr);
        return false;
    }
    // mInScene follows successful calls only: a BeginScene or EndScene that fails leaves it as it
    // was.
    mInScene = true;
    return true;
}

bool Renderer::EndScene()
{
    if (mDevice == nullptr)
        return false;
    const HRESULT hr = mDevice->EndScene();
    if (FAILED(hr)) {
        mLastResult = hr;
        RendererTrace("EndScene()", hr);
        return false;
    }
    mInScene = false;
    return true;
}

Viewport* Renderer::CreateViewport(int x, int y, int width, int height)
{
    auto* viewport = new Viewport(*this);
    viewport->mData.dwX = static_cast<DWORD>(x);
    viewport->mData.dwY = static_cast<DWORD>(y);
    viewport->ClampClipRect();
    viewport->mData.dwWidth = static_cast<DWORD>(width);
    viewport->mData.dwHeight = static_cast<DWORD>(height);
    viewport->ClampClipRect();
    // The clip volume runs in x from -1 to -1 + 2 = 1 and in y from 1 down to 1 - 2 = -1, with
    // depth from 0 to 1.
    viewport->mData.dvClipX = -1.0f;
    viewport->mData.dvClipY = 1.0f;
    viewport->mData.dvClipWidth = 2.0f;
    viewport->mData.dvClipHeight = 2.0f;
    viewport->mData.dvMinZ = 0.0f;
    viewport->mData.dvMaxZ = 1.0f;
    if (!viewport->Initialize()) {
        // Neither renderer pointer refers to this viewport yet, so Release does not delete it and
        // it is deleted here. A caller that gets null must expect a ready renderer to have been
        // taken down.
        Release();
        delete viewport;
        return nullptr;
    }
    return viewport;
}

void Renderer::SelectViewport(Viewport* viewport)
{
    if (mDevice != nullptr && viewport != nullptr) {
        const HRESULT hr = mDevice->SetCurrentViewport(viewport->mInterface);
        if (FAILED(hr)) {
            mLastResult = hr;
            RendererTrace("SetCurrentViewport() failed", hr);
        }
    }
    // Stored even when the device refuses it or there is no device yet; SetRenderState hands it to
    // the device again.
    mCurrentViewport = viewport;
}

void Renderer::DeleteViewport(Viewport* viewport)
{
    if (viewport == nullptr)
        return;
    // Detaching needs the viewport's interface, so it comes before that is released. The
    // renderer's own pointers are cleared before the delete, so neither is left pointing at a dead
    // viewport.
    if (mDevice != nullptr && viewport->mInterface != nullptr)
        mDevice->DeleteViewport(viewport->mInterface);
    viewport->ReleaseInterface();
    if (mCurrentViewport == viewport)
        mCurrentViewport = nullptr;
    if (mDefaultViewport == viewport)
        mDefaultViewport = nullptr;
    delete viewport;
}
