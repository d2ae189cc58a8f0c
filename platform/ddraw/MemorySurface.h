// A DirectDraw surface in heap memory. Rows are packed (the pitch is the row
// length), and the memory stays where it is for the surface's whole life.
// Texture surfaces also answer as IDirect3DTexture2.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ddraw/D3D.h"

class DisplayState;
class MemoryPalette;
class MemoryClipper;

class MemorySurface final : public IDirectDrawSurface3, public IDirect3DTexture2
{
public:
    // IDirectDraw::CreateSurface: the surface with its implicit attachments
    // (back buffers of a flipping primary, the levels of a mip chain).
    static HRESULT Create(const std::shared_ptr<DisplayState>& display, const DDSURFACEDESC* request,
                          MemorySurface** surface);
    // Null for a pointer that is not one of ours.
    static MemorySurface* From(IDirectDrawSurface* surface);
    static MemorySurface* From(IDirect3DTexture2* texture);

    // IUnknown (shared by both interfaces)
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IDirectDrawSurface
    HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE surface) override;
    HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags,
                LPDDBLTFX fx) override;
    HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags) override;
    HRESULT DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE surface) override;
    HRESULT Flip(LPDIRECTDRAWSURFACE target, DWORD flags) override;
    HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* surface) override;
    HRESULT GetCaps(LPDDSCAPS caps) override;
    HRESULT GetClipper(LPDIRECTDRAWCLIPPER* clipper) override;
    HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    // A GDI memory context over a 32-bit copy of the pixels; ReleaseDC
    // writes what was drawn back into the surface (RGB and 8-bit palettised
    // surfaces; depth buffers and 4-bit surfaces have no context).
    HRESULT GetDC(HDC* dc) override;
    HRESULT GetPalette(LPDIRECTDRAWPALETTE* palette) override;
    HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override;
    HRESULT IsLost() override;
    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT Restore() override;
    HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override;
    HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT SetPalette(LPDIRECTDRAWPALETTE palette) override;
    HRESULT Unlock(LPVOID bits) override;

    // IDirect3DTexture2
    HRESULT GetHandle(LPDIRECT3DDEVICE2 device, D3DTEXTUREHANDLE* handle) override;
    HRESULT Load(LPDIRECT3DTEXTURE2 source) override;
    HRESULT PaletteChanged(DWORD start, DWORD count) override;

    // For the stand-in's own objects (device, viewports, presentation).
    DWORD Width() const { return mWidth; }
    DWORD Height() const { return mHeight; }
    LONG Pitch() const { return mPitch; }
    DWORD BitsPerPixel() const { return mBits; }
    const DDPIXELFORMAT& Format() const { return mFormat; }
    DWORD Caps() const { return mCaps; }
    uint8_t* Pixels() { return mPixels.get(); }
    bool Lost() const { return mLost.load(); }
    void MarkLost() { mLost.store(true); }
    const std::shared_ptr<DisplayState>& Display() const { return mDisplay; }
    MemoryPalette* Palette() const { return mPalette; }
    MemoryClipper* Clipper() const { return mClipper; }
    // The attached depth buffer, or null (no reference added).
    MemorySurface* AttachedZBuffer() const;
    bool HasSourceKey() const { return mHasSourceKey; }
    DDCOLORKEY SourceKey() const { return mSourceKey; }

private:
    MemorySurface(const std::shared_ptr<DisplayState>& display, DWORD width, DWORD height,
                  const DDPIXELFORMAT& format, DWORD bits, DWORD caps);
    ~MemorySurface() override;

    HRESULT Allocate(bool wantVideo, bool needVideo);
    void FillDescription(DDSURFACEDESC* desc) const;
    bool IsPrimary() const { return (mCaps & DDSCAPS_PRIMARYSURFACE) != 0; }
    // Holds the display's page lock while a blit writes the primary
    // surface, which a repaint timer may write and presentation reads.
    class PrimaryPages
    {
    public:
        explicit PrimaryPages(MemorySurface* target);
        ~PrimaryPages();
        PrimaryPages(const PrimaryPages&) = delete;
        PrimaryPages& operator=(const PrimaryPages&) = delete;

    private:
        std::recursive_mutex* mMutex = nullptr;
    };
    // Where blits may write: the surface, narrowed for a primary surface
    // with a clipper to its window's client area. False when nothing is left.
    bool ClipBounds(RECT* bounds) const;
    void Present();
    void FillJunk();

    std::atomic<ULONG> mRefs{1};
    std::shared_ptr<DisplayState> mDisplay;
    DWORD mWidth;
    DWORD mHeight;
    DDPIXELFORMAT mFormat;
    DWORD mBits;
    LONG mPitch = 0;
    DWORD mCaps;
    std::unique_ptr<uint8_t[]> mPixels;
    uint64_t mBytes = 0;
    uint64_t mVideoBytes = 0;
    std::atomic<bool> mLost{false};
    std::atomic<int> mLockCount{0};
    unsigned mModeGeneration = 0;
    bool mHasSourceKey = false;
    bool mHasDestKey = false;
    DDCOLORKEY mSourceKey{};
    DDCOLORKEY mDestKey{};
    MemoryPalette* mPalette = nullptr;
    MemoryClipper* mClipper = nullptr;
    DWORD mBackBufferCount = 0;
    DWORD mMipMapCount = 0;
    // Owned references: implicit surfaces (back buffers, next mip level)
    // first, then those added by AddAttachedSurface.
    std::vector<MemorySurface*> mAttached;
    std::vector<bool> mImplicit;
    DWORD mTextureHandle = 0;
    // The open device context of GetDC, if any.
    HDC mDC = nullptr;
    void* mDCBitmap = nullptr;
    void* mDCOldBitmap = nullptr;
    uint32_t* mDCBits = nullptr;
    void CloseDC(bool writeBack);
};
