// The renderer: the one object through which the program draws. It owns the
// DirectDraw and Direct3D objects, the front, back and depth buffers, the
// display mode and device choice, and the resource managers.
//
// Set-up steps throw RendererError; the public entry points (Initialize,
// Fullscreen, Window, HandleWM_SIZE) catch it, write its two log lines and
// return false. Per-frame calls report through the trace function instead.
#pragma once

#include <cstdint>

#include "common/renderer/Color.h"
#include "common/renderer/DeviceInfo.h"
#include "common/renderer/DisplayMode.h"
#include "common/renderer/RenderStateCache.h"
#include "common/renderer/Surface.h"
#include "common/renderer/TextItem.h"
#include "core/DynamicArray.h"
#include "core/Quat.h"
#include "core/SinglyLinkedList.h"
#include "core/String.h"
#include "core/Transform.h"
#include "core/Vector3.h"
#include "platform/ddraw/D3D.h"

class Camera;
class DirectoryCache;
class Clipper;
class RendererError;
struct TextureFormat;
class Font;
class Material;
class MaterialLibrary;
class Mesh;
class Vertex;
class Scene;
class SoftwareRasterizer;
class SurfaceCache;
class Texture;
class TextureManager;
class Viewport;

class Renderer
{
public:
    static constexpr int kMaxDisplayModes = 50;
    static constexpr int kMaxDevices = 5;
    static constexpr int kMinBufferSize = 50;

    // Initialize's flags: system-memory surfaces and the software path.
    static constexpr int kFlagSystemMemory = 1;
    static constexpr int kFlagSoftware = 2;

    using DeviceCreatedCallback = bool (*)(int width, int height);
    using DeviceDestroyedCallback = bool (*)();
    using DrawHook = void (*)(void* vertices, int count);
    using SceneCallback = void (*)(Camera* camera);
    using OverlayCallback = void (*)();

    Renderer();
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // ---- object, initialisation and release ----
    bool Initialize(int flags, HWND window, DeviceCreatedCallback created, DeviceDestroyedCallback destroyed);
    bool Release();
    bool GetAvailableTextureMemory(unsigned* total, unsigned* free, DWORD caps);
    HRESULT CreateSurface(DDSURFACEDESC* desc, Surface& surface);
    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc, Surface& surface);
    bool CallDeviceCreateCallback(int width, int height);
    bool CallDeviceDestroyCallback();
    // The texture manager's choice of texture format by kind (0 4-bit
    // palette, 1 8-bit palette, 2 5-6-5, 3 5-5-5, 4 4-4-4-4, 5 1-5-5-5).
    bool ChooseTextureFormat(unsigned* kind);

    // ---- enumeration (tables filled by Initialize) ----
    static DWORD BitDepthToFlag(int depth);
    bool FindDevice(const GUID& guid, unsigned depthFlags, int* index);
    bool ChooseDevice(int* index, unsigned depthFlags);
    bool FindDisplayMode(int* index, int width, int height, int depth);
    // Throws RendererError with the step "PickDriverAndMode()".
    void PickDriverAndMode(int* device, int* mode, bool window, int width, int height, int depth);

    static BOOL DriverEnumCallback(GUID* guid, LPSTR description, LPSTR name, LPVOID context);
    static HRESULT DisplayModeEnumCallback(LPDDSURFACEDESC mode, LPVOID context);
    static HRESULT DeviceEnumCallback(GUID* guid, LPSTR description, LPSTR name, LPD3DDEVICEDESC hardwareDesc,
                                      LPD3DDEVICEDESC emulationDesc, LPVOID context);
    // Context: a TextureFormatEnumContext.
    static HRESULT TextureFormatEnumCallback(LPDDSURFACEDESC format, LPVOID context);

    // ---- display modes, buffers and presentation ----
    bool Fullscreen(int width, int height, int bitDepth);
    bool Window(int width, int height);
    bool HandleWindowMessage(bool* handled, LRESULT* result, HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam);
    bool HandleWM_SIZE(LRESULT* result, UINT message, WPARAM wParam, LPARAM lParam);
    bool Flip();
    bool RestoreLostSurfaces();
    // Throws RendererError on a failed description or fill.
    void ClearBuffers();

    // ---- scenes and viewports ----
    bool BeginScene();
    bool EndScene();
    // Null (and the renderer released) when the viewport cannot be made.
    Viewport* CreateViewport(int x, int y, int width, int height);
    void SelectViewport(Viewport* viewport);
    void DeleteViewport(Viewport* viewport);

    // ---- frames, cameras and debug text ----
    // One frame: restore, scene per camera (or the default viewport), the
    // overlay, present. The result is the present's (false when off).
    bool RenderFrame();
    void SetSceneCallback(SceneCallback callback) { mSceneCallback = callback; }
    void SetOverlayCallback(OverlayCallback callback) { mOverlayCallback = callback; }
    // Sets the view of the camera (none: the origin, unrotated) and calls
    // the scene callback with it.
    void RenderView(Camera* camera);
    bool ClearViewport();
    bool ClearZBuffer();
    TextItem& SetTextLine(const String& text, int line, int color);
    // Draws every pending line with x of 0 or more in the "Default" font
    // and clears its pending flag.
    void DrawTextLines();
    // Null target: the back buffer. The colour is the font's own.
    void DrawText(const char* text, int x, int y, const char* fontName, Surface* target, int color);
    void DrawFrameRate();

    // ---- transforms, projection and picking ----
    bool SetNearClip(float distance);
    bool SetFarClip(float distance);
    bool SetFieldOfView(float radians);
    bool SetAspectRatio(float aspect);
    bool SetProjectionMatrix();
    void BuildProjectionMatrix(D3DMATRIX* out) const;
    bool SetViewMatrix(const Transform& view);
    bool SetWorldMatrix(const Transform& world);
    // Throw RendererError when the device refuses the transform.
    void SetMatrix(const Transform& transform, D3DTRANSFORMSTATETYPE state);
    void SetMatrix4(const D3DMATRIX& matrix, D3DTRANSFORMSTATETYPE state);
    // Projection from the parameters, identity world and view; throws.
    void SetDefaultTransforms();
    bool SetViewLookAt(const Vector3& eye, const Vector3& target, const Vector3& up);
    bool SetViewFromPose(const Vector3& position, const Quat& rotation);
    // Screen position of a world point (the world matrix is not applied).
    void ProjectToScreen(const Viewport& viewport, const Vector3& point, float out[2]) const;
    // Unit world direction of the ray through a screen point.
    Vector3 ScreenToWorldDirection(const Viewport& viewport, const float point[2]) const;
    // Values of 0 or less (and non-numbers) are ignored.
    void SetGamma(float gamma);
    // out = a x b (a applied first); out may be a or b.
    static void MultiplyMatrices(D3DMATRIX& out, const D3DMATRIX& a, const D3DMATRIX& b);
    static void TransformToMatrix(const Transform& transform, D3DMATRIX& out);

    // ---- primitives and materials ----
    HRESULT DrawPrimitive(int type, int vertexType, void* vertices, unsigned count, unsigned flags);
    HRESULT DrawIndexedPrimitive(int type, int vertexType, void* vertices, unsigned count, const uint16_t* indices,
                                 unsigned indexCount, unsigned flags);
    // The counting draw of lit vertices, with the lit-draw hooks around it.
    HRESULT DrawIndexedTriangles(Vertex* vertices, int count, const uint16_t* indices, int indexCount,
                                 unsigned flags);
    bool SetTexture(Texture* texture);
    bool SetMaterial(Material* material);
    Material* GetMaterial(const char* name, bool loadTexture);
    bool RemoveMaterial(Material* material);
    Material* GetColorMaterial(const Color& color);
    // memoryKind non-zero: video memory.
    Surface* LoadBitmapSurface(const char* fileName, int memoryKind);
    void ReleaseBitmapSurface(Surface* surface);
    void CreateDefaultMaterial();
    void DeleteDefaultMaterial();
    // 8 positions, 6 records, 12 faces of a width x height x depth box.
    static void BuildBoxMesh(float width, float height, float depth, Mesh* mesh);
    bool SaveBackBuffer(const String& fileName);
    bool SaveSurfaceToBitmap(Surface* surface, const String& fileName);

    // ---- facts the render-state cache asks at each call ----
    bool CurrentDeviceHasZBuffer() const { return mCurrentDevice != nullptr && mCurrentDevice->mHasZBuffer; }
    bool CurrentDeviceIsHardware() const { return mCurrentDevice != nullptr && mCurrentDevice->mIsHardware; }
    bool CurrentDeviceCanDisableColorKey() const
    {
        return mCurrentDevice != nullptr && mCurrentDevice->mCanDisableColorKey;
    }

    // ---- fields ----
    Material* mDefaultMaterial = nullptr;
    MaterialLibrary* mMaterialLibrary = nullptr;
    TextureManager* mTextureManager = nullptr;
    Scene* mScene = nullptr;
    Texture* mCurrentTexture = nullptr;
    SinglyLinkedList<MappingPair<String, Camera*>>* mCameras = nullptr;
    SinglyLinkedList<MappingPair<String, Font*>>* mFonts = nullptr;
    SurfaceCache* mSurfaceCache = nullptr;
    SoftwareRasterizer* mRasterizer = nullptr;
    HWND mWindow = nullptr;
    int32_t mFrameRateX = 4;
    int32_t mFrameRateY = 4;
    int32_t mFrameRateSampleLength = 40;
    bool mPresentAtEndOfFrame = true;
    Viewport* mDefaultViewport = nullptr;
    Viewport* mCurrentViewport = nullptr;
    int32_t mTrianglesDrawn = 0;
    int32_t mVerticesDrawn = 0;
    bool mUseConvertedImageCache = true;
    bool mWriteCacheBesideSource = false;
    String mCacheFolder;
    // The folders searched for image, converted-image, materials and kit
    // files named by file name only (not owned); null: names as given.
    DirectoryCache* mDirectoryCache = nullptr;
    Color mAmbientColor{0xFF808080u};
    float mGamma = 1.0f;
    uint8_t mGammaTable[256];
    DrawHook mBeforeLitDraw = nullptr;
    DrawHook mAfterLitDraw = nullptr;
    DrawHook mBeforeScreenDraw = nullptr;
    DrawHook mAfterScreenDraw = nullptr;
    IDirectDraw* mDirectDraw = nullptr;
    IDirectDraw2* mDirectDraw2 = nullptr;
    IDirect3D2* mDirect3D = nullptr;
    IDirect3DDevice2* mDevice = nullptr;
    IDirectDrawClipper* mClipper = nullptr;
    IDirectDrawPalette* mPalette = nullptr;
    int32_t mDisplayModeCount = 0;
    int32_t mCurrentModeIndex = 0;
    DisplayMode mDisplayModes[kMaxDisplayModes];
    DisplayMode* mCurrentMode = nullptr;
    int32_t mDesktopWidth = 0;
    int32_t mDesktopHeight = 0;
    int32_t mDesktopDepth = 0;
    int32_t mDeviceCount = 0;
    DeviceInfo mDevices[kMaxDevices];
    int32_t mCurrentDeviceIndex = 0;
    DeviceInfo* mCurrentDevice = nullptr;
    Material* mCurrentMaterial = nullptr;
    bool mIsPrimary = true;
    RenderStateCache mRenderStateCache;
    bool mUsePrimaryDisplay = false;
    bool mUseDisplayDeviceGuid = false;
    GUID mDisplayDeviceGuid = {};
    Surface mFrontBuffer;
    Surface mBackBuffer;
    bool mBackBufferInVideoMemory = false;
    bool mClearEachFrame = true;
    DWORD mLastFrameRateTick = 0;
    int32_t mFramesSinceSample = 0;
    int32_t mFrameRate = 0;
    int32_t mFrameNumber = 0;
    Surface mZBuffer;
    bool mZBufferInVideoMemory = false;
    int32_t mWindowOriginX = 0;
    int32_t mWindowOriginY = 0;
    bool mFullScreen = false;
    int32_t mCurrentWidth = 0;
    int32_t mCurrentHeight = 0;
    int32_t mSavedWindowWidth = 0;
    int32_t mSavedWindowHeight = 0;
    int32_t mBufferWidth = 0;
    int32_t mBufferHeight = 0;
    bool mMinimized = false;
    bool mBusy = false;
    bool mTexturingOn = true;
    bool mApplicationActive = true;
    bool mReady = false;
    bool mSystemMemorySurfaces = false;
    bool mSoftwareRasterizer = false;
    // The software rasteriser's bound texture has no colour key: it keys
    // nothing out, as a device keys nothing of such a texture.
    bool mTextureUnkeyed = false;
    bool mInScene = false;
    bool mFrameInProgress = false;
    bool mTexturesOn = true;
    bool mShowFrameRate = false;
    DeviceDestroyedCallback mDeviceDestroyedCallback = nullptr;
    DeviceCreatedCallback mDeviceCreatedCallback = nullptr;
    bool mPalettized = false;
    bool mPaletteMade = false;
    PALETTEENTRY mPaletteEntries[256];
    PALETTEENTRY mSavedSystemPalette[256];
    HRESULT mLastResult = 0;
    int32_t mDeviceCreatedCount = 0;
    // Counts restores of lost surfaces and reloads of the cached bitmaps:
    // pictures kept from before (the widgets' cached layer) are stale.
    uint32_t mSurfaceRestores = 0;
    SceneCallback mSceneCallback = nullptr;
    OverlayCallback mOverlayCallback = nullptr;
    // Projection parameters.
    float mNearClip = 1.0f;
    float mFarClip = 500.0f;
    float mFieldOfView = 1.5707964f;
    float mAspectRatio = 1.0f;
    float mXScale = 1.0f;
    float mYScale = -1.0f;
    float mXOffset = 0.0f;
    float mYOffset = 0.0f;
    // Matrices (points are row vectors) and the adjustment applied after
    // the inverse camera pose.
    D3DMATRIX mProjectionMatrix;
    D3DMATRIX mWorldMatrix;
    D3DMATRIX mViewMatrix;
    D3DMATRIX mViewProjectionMatrix;
    D3DMATRIX mWorldViewProjectionMatrix;
    Transform mViewAdjust;
    DynamicArray<TextItem> mTextLines{1};
    // The frame-rate line as last drawn.
    String mFrameRateText;
    bool mKeepDepthWritesForBlended = false;
    Clipper* mPolygonClipper = nullptr;

private:
    // The frame's opening and closing steps.
    void BeforeFrame();
    void AfterFrame(bool& presented);
    // Both delete the objects with their lists.
    void DeleteCameraList();
    void DeleteFontList();

    // Initialisation steps.
    void CreateResourceManagers();
    void DeleteResourceManagers();
    void CreateDirectDraw(int options);
    void RememberWindowsMode();
    void EnumerateDisplayModes();
    void CreateDirect3D();
    void EnumerateDirect3DDevices();
    void CreateDevice(DeviceInfo* device);
    void SetRenderState();

    // Display steps.
    void CreateBuffers(int width, int height, bool fullScreen, bool hardware);
    void CreateBuffersSteps(int width, int height, bool fullScreen, bool hardware);
    void CheckForPalettized();
    void CreateZBuffer(int width, int height, DeviceInfo* device);
    void SetCoopLevel(HWND window, bool fullScreen);
    void SetDisplayMode(int width, int height, int depth);
    bool RestoreDisplayMode();
    void SetWindowClientSize(HWND window, int width, int height);
    void UpdateWindowGeometry(HWND window);
    // Releases device, Z buffer, palette, clipper, back and front buffers.
    void ReleaseDisplayObjects();
    // Everything of DirectX the renderer holds, whatever its state: the
    // clean-up of a set-up that failed before the renderer became ready.
    void ReleaseDirectX();
    // Around a switch of display mode or window: every texture's and cached
    // bitmap's surface given up, and loaded again once the new back buffer
    // and device exist (the reload throws RendererError).
    void ReleaseResourceSurfaces();
    void ReloadResourceSurfaces();
    // Every loaded texture's handle for the current device; throws.
    void FetchTextureHandles();
    // The start of Fullscreen and Window: the device-destroy callback, then
    // the default viewport, resource surfaces and display objects given up;
    // throws.
    void ReleaseForDisplaySwitch();
    // Buffers, Z buffer, device and default viewport for a new size; throws.
    void CreateDisplayObjects(int width, int height, bool fullScreen, DeviceInfo* device);
    // The end of both: resource surfaces back, the device-create callback
    // told this size, render states set and the renderer ready; throws.
    void CompleteDisplaySwitch(int width, int height);
    // The catch of Fullscreen and Window.
    bool FailDisplaySwitch(const char* prefix, const RendererError& error);
};

// The enumeration context of TextureFormatEnumCallback: the table to fill
// (never past its capacity) and the preferred index (-1 at the start).
struct TextureFormatEnumContext
{
    TextureFormat* table;
    int* count;
    int capacity;
    int preferred;
};

extern Renderer gRenderer;
