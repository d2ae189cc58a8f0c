/*
 * Creates surfaces in heap memory and carries out their attaching, locking, flipping, restoring
 * and texture loading. Create checks a request, builds the surface with its back buffers or mip
 * levels, and hands over one reference; each surface then owns references to its attachments,
 * palette and clipper until its destructor. The shared DisplayState supplies the mode, the video
 * memory budget, the texture handles and the primary slot. Pixels written to the primary reach the
 * display through Present, which the last Unlock and Flip both call. A lost surface refuses Lock,
 * Flip and Load until Restore, which brings it back with junk content.
 */
#include "platform/ddraw/MemorySurface.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/ddraw/DDrawSettings.h"
#include "platform/ddraw/DisplayState.h"
#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/MemoryClipper.h"
#include "platform/ddraw/MemoryPalette.h"
#include "platform/ddraw/ObjectRegistry.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/ddraw/SoftwareDevice.h"
#include "platform/win32/Window.h"

namespace {

// The caps that tell where the memory lies. Allocate clears them and sets its own answer, so a
// caller's request never shows up as the result.
constexpr DWORD kMemoryCaps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
constexpr uint8_t kJunkByte = 0xA5;   // content of a restored surface

bool SizeAllowed(DWORD width, DWORD height, DWORD bits)
{
    // The sides are limited first, so the product below is formed from bounded numbers only.
    if (width > DDrawSettings::kMaxSurfaceSide || height > DDrawSettings::kMaxSurfaceSide)
        return false;
    return PixelFormat::RowBytes(width, bits) * height <= DDrawSettings::kMaxSurfaceBytes;
}

// Counts the halvings of the longer side down to 1, plus the full-size level: 256 x 64 gives 9
// levels, 1 x 1 gives 1.
int MaxMipLevels(DWORD width, DWORD height)
{
    DWORD side = std::max(width, height);
    int levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

} // namespace

// ---- creation ------------------------------------------------------------------

MemorySurface::MemorySurface(const std::shared_ptr<DisplayState>& display, DWORD width, DWORD height,
                             const DDPIXELFORMAT& format, DWORD bits, DWORD caps)
    : mDisplay(display), mWidth(width), mHeight(height), mFormat(format), mBits(bits), mCaps(caps)
{
    // The format may come straight from a caller's request, so its size field is set here;
    // GetPixelFormat and FillDescription hand this copy out.
    mFormat.dwSize = sizeof(DDPIXELFORMAT);
    // Restore compares this with the display's current value to detect a mode change since
    // creation.
    mModeGeneration = display->ModeGeneration();
    ObjectRegistry::ObjectCreated();
    ObjectRegistry::AddSurface(this);
}

MemorySurface::~MemorySurface()
{
    // Closes a context still open without writing its drawing back, while the pixels and the
    // display are still there.
    CloseDC(false);
    ObjectRegistry::RemoveSurface(this);
    // Drops one reference per attachment. In a mip chain each level owns the next, so this runs
    // down the chain level by level.
    for (MemorySurface* attached : mAttached)
        attached->Release();
    mAttached.clear();
    if (mPalette != nullptr)
        mPalette->Release();
    if (mClipper != nullptr)
        mClipper->Release();
    if (mTextureHandle != 0)
        mDisplay->RemoveTextureHandle(mTextureHandle);
    // The caps alone decide this, so it also runs for a primary whose Allocate or ClaimPrimary
    // failed.
    if (IsPrimary())
        mDisplay->ReleasePrimary(this);
    if (mVideoBytes != 0)
        mDisplay->ReturnVideoMemory(mVideoBytes);
    ObjectRegistry::ObjectDestroyed();
}

// Sets the size, pitch and memory caps, then gets the pixels. wantVideo tries the video budget
// first; needVideo turns a failed try into an error instead of a fall back to system memory. The
// pixels come from the heap in both cases; video memory is only an amount reserved at the display.
HRESULT MemorySurface::Allocate(bool wantVideo, bool needVideo)
{
    const uint64_t rowBytes = PixelFormat::RowBytes(mWidth, mBits);
    mBytes = rowBytes * mHeight;
    mPitch = static_cast<LONG>(rowBytes);
    mCaps &= ~kMemoryCaps;
    if (wantVideo && mDisplay->ReserveVideoMemory(mBytes)) {
        // A nonzero value means a reservation is held, which the destructor gives back.
        mVideoBytes = mBytes;
        mCaps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    } else if (needVideo) {
        return DDERR_OUTOFVIDEOMEMORY;
    } else {
        mCaps |= DDSCAPS_SYSTEMMEMORY;
    }
    // The trailing parentheses zero the pixels, and nothrow turns a failed allocation into the
    // null tested below.
    mPixels.reset(new (std::nothrow) uint8_t[mBytes]());
    if (!mPixels) {
        if (mVideoBytes != 0)
            mDisplay->ReturnVideoMemory(mVideoBytes);
        // Cleared so that the destructor does not return the same reservation a second time.
        mVideoBytes = 0;
        return DDERR_OUTOFMEMORY;
    }
    return DD_OK;
}

HRESULT MemorySurface::Create(const std::shared_ptr<DisplayState>& display, const DDSURFACEDESC* request,
                              MemorySurface** surface)
{
    if (surface == nullptr)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (request == nullptr || request->dwSize != sizeof(DDSURFACEDESC) || !(request->dwFlags & DDSD_CAPS))
        return DDERR_INVALIDPARAMS;
    // A nonzero result from the injector ends the call as if it had failed by itself. The output
    // pointer is already null here.
    if (HRESULT fault = FaultInjector::Get().Check("CreateSurface"))
        return fault;

    const DWORD flags = request->dwFlags;
    DWORD caps = request->ddsCaps.dwCaps;
    if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY))
        return DDERR_INVALIDCAPS;
    // With neither memory flag given, wantVideo is true and needVideo false: video memory while
    // the budget lasts, system memory after that.
    const bool wantVideo = !(caps & DDSCAPS_SYSTEMMEMORY);
    const bool needVideo = (caps & DDSCAPS_VIDEOMEMORY) != 0;

    // Releases what was made so far when a later step fails.
    struct Holder
    {
        // One pointer covers everything made so far, since releasing the first surface also
        // releases what is attached to it.
        MemorySurface* surface = nullptr;
        ~Holder()
        {
            if (surface != nullptr)
                surface->Release();
        }
    } made;

    if (caps & DDSCAPS_PRIMARYSURFACE) {
        // A primary takes its size and format from the display mode, so a request that brings its
        // own is refused.
        if (flags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT))
            return DDERR_INVALIDPARAMS;
        if (caps & (DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER | DDSCAPS_MIPMAP))
            return DDERR_INVALIDCAPS;
        if (!display->CooperativeLevelSet())
            return DDERR_NOCOOPERATIVELEVELSET;
        // Either flag marks the request as flipping, and the check below then demands both, with a
        // count of 1 to 3 back buffers. FLIP without COMPLEX, for example, ends in
        // DDERR_INVALIDCAPS.
        const bool flipping = (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX)) != 0;
        DWORD backCount = 0;
        if (flipping) {
            if (!(caps & DDSCAPS_FLIP) || !(caps & DDSCAPS_COMPLEX) || !(flags & DDSD_BACKBUFFERCOUNT) ||
                request->dwBackBufferCount < 1 || request->dwBackBufferCount > 3)
                return DDERR_INVALIDCAPS;
            if (!display->Exclusive())
                return DDERR_NOEXCLUSIVEMODE;
            backCount = request->dwBackBufferCount;
        }
        if (display->Primary() != nullptr)
            return DDERR_PRIMARYSURFACEALREADYEXISTS;

        const DWORD width = display->DisplayWidth();
        const DWORD height = display->DisplayHeight();
        const DDPIXELFORMAT format = display->DisplayFormat();
        const DWORD bits = PixelFormat::BitsPerPixel(format);
        if (bits == 0)
            return DDERR_INVALIDPIXELFORMAT;
        if (!SizeAllowed(width, height, bits))
            return DDERR_OUTOFMEMORY;
        const DWORD kept = caps & DDSCAPS_3DDEVICE;
        made.surface = new MemorySurface(display, width, height, format, bits,
                                         kept | DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE |
                                             (flipping ? DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX : 0));
        // The primary must fit in the video budget, even if the request named system memory.
        if (HRESULT hr = made.surface->Allocate(true, true))
            return hr;
        for (DWORD i = 0; i < backCount; ++i) {
            auto* back = new MemorySurface(display, width, height, format, bits,
                                           kept | DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
            // The display itself is video memory; system memory asked for a
            // flipping primary puts its back buffers there.
            if (HRESULT hr = back->Allocate(wantVideo, needVideo)) {
                // Not attached yet, so the holder would not reach this back buffer; it has to be
                // released by hand.
                back->Release();
                return hr;
            }
            // mAttached and mImplicit run in parallel: entry i of one belongs to entry i of the
            // other, and both must change together.
            made.surface->mAttached.push_back(back);
            made.surface->mImplicit.push_back(true);
        }
        made.surface->mBackBufferCount = backCount;
        // Claimed last, so the display never gets a half-built primary. The claim can still fail
        // after the test above, and the holder then releases the primary with its back buffers.
        if (!display->ClaimPrimary(made.surface))
            return DDERR_PRIMARYSURFACEALREADYEXISTS;
    } else {
        if ((flags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT))
            return DDERR_INVALIDPARAMS;
        // Front and back buffers exist only as parts of a flipping primary and cannot be asked for
        // alone.
        if (caps & (DDSCAPS_BACKBUFFER | DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP))
            return DDERR_INVALIDCAPS;
        const DWORD width = request->dwWidth;
        const DWORD height = request->dwHeight;
        if (width == 0 || height == 0)
            return DDERR_INVALIDPARAMS;

        DDPIXELFORMAT format{};
        DWORD bits = 0;
        if (caps & DDSCAPS_ZBUFFER) {
            // Stays 0 when the request names no depth in either place, which the check below
            // refuses.
            DWORD depth = 0;
            if (flags & DDSD_ZBUFFERBITDEPTH)
                depth = request->dwZBufferBitDepth;
            else if ((flags & DDSD_PIXELFORMAT) && (request->ddpfPixelFormat.dwFlags & DDPF_ZBUFFER))
                depth = request->ddpfPixelFormat.dwRGBBitCount;
            if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
                return DDERR_INVALIDPIXELFORMAT;
            format = PixelFormat::ZBuffer(depth);
            // A 24-bit depth is stored in 32 bits, so a row of 100 pixels takes 400 bytes.
            bits = depth == 24 ? 32 : depth;
        } else {
            format = (flags & DDSD_PIXELFORMAT) ? request->ddpfPixelFormat : display->DisplayFormat();
            bits = PixelFormat::BitsPerPixel(format);
            if (bits == 0 || (format.dwFlags & DDPF_ZBUFFER))
                return DDERR_INVALIDPIXELFORMAT;
        }
        if (!SizeAllowed(width, height, bits))
            return DDERR_OUTOFMEMORY;

        // Stays at one level when DDSCAPS_MIPMAP comes without a count; the full chain is not
        // filled in.
        int levels = 1;
        if (caps & DDSCAPS_MIPMAP) {
            if (!(caps & DDSCAPS_TEXTURE))
                return DDERR_INVALIDCAPS;
            if (flags & DDSD_MIPMAPCOUNT) {
                if (request->dwMipMapCount < 1 ||
                    request->dwMipMapCount > static_cast<DWORD>(MaxMipLevels(width, height)))
                    return DDERR_INVALIDPARAMS;
                levels = static_cast<int>(request->dwMipMapCount);
            }
        }
        const DWORD kept = caps & ~kMemoryCaps;
        MemorySurface* previous = nullptr;
        // Each level halves both sides, but not below 1. A 64 x 16 texture with 7 levels gives 64
        // x 16, 32 x 8, 16 x 4, 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
        for (int level = 0; level < levels; ++level) {
            const DWORD w = std::max<DWORD>(1, width >> level);
            const DWORD h = std::max<DWORD>(1, height >> level);
            auto* surface = new MemorySurface(display, w, h, format, bits, kept);
            // Counts the levels from this one down, itself included: 7 at the top of a 7-level
            // chain, 1 at its end.
            surface->mMipMapCount = (caps & DDSCAPS_MIPMAP) ? static_cast<DWORD>(levels - level) : 0;
            if (previous == nullptr) {
                made.surface = surface;
            } else {
                // Attached to the level above, not to the top one, and before Allocate, so that a
                // failure below frees this level along with the chain.
                previous->mAttached.push_back(surface);
                previous->mImplicit.push_back(true);
            }
            if (HRESULT hr = surface->Allocate(wantVideo, needVideo))
                return hr;
            previous = surface;
        }
    }
    *surface = made.surface;
    // Emptied so that the holder leaves the surface alone; its first reference now belongs to the
    // caller.
    made.surface = nullptr;
    return DD_OK;
}

// A dynamic_cast of null gives null, so callers that refuse foreign pointers refuse null by the
// same test.
MemorySurface* MemorySurface::From(IDirectDrawSurface* surface)
{
    return dynamic_cast<MemorySurface*>(surface);
}

MemorySurface* MemorySurface::From(IDirect3DTexture2* texture)
{
    return dynamic_cast<MemorySurface*>(texture);
}

// ---- IUnknown --------------------------------------------------------------------

HRESULT MemorySurface::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    // All these interfaces get the same pointer, so two queries for IUnknown compare equal, as COM
    // requires for identity.
    if (riid == IID_IUnknown || riid == IID_IDirectDrawSurface || riid == IID_IDirectDrawSurface2 ||
        riid == IID_IDirectDrawSurface3) {
        if (HRESULT fault = FaultInjector::Get().Check("SurfaceQueryInterface"))
            return fault;
        *object = static_cast<IDirectDrawSurface3*>(this);
        AddRef();
        return DD_OK;
    }
    // Only surfaces created with DDSCAPS_TEXTURE answer here; others fall through to E_NOINTERFACE
    // with a null object.
    if (riid == IID_IDirect3DTexture2 && (mCaps & DDSCAPS_TEXTURE)) {
        if (HRESULT fault = FaultInjector::Get().Check("SurfaceQueryInterface"))
            return fault;
        *object = static_cast<IDirect3DTexture2*>(this);
        AddRef();
        return DD_OK;
    }
    return E_NOINTERFACE;
}

ULONG MemorySurface::AddRef()
{
    return ++mRefs;
}

ULONG MemorySurface::Release()
{
    // The count is kept in a local because the object may be gone by the time it is returned.
    const ULONG left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

// ---- attachments -------------------------------------------------------------------

MemorySurface* MemorySurface::AttachedZBuffer() const
{
    for (MemorySurface* attached : mAttached)
        if (attached->mCaps & DDSCAPS_ZBUFFER)
            return attached;
    return nullptr;
}

// Attaches a depth buffer to a surface that is not one itself, at most one through this call and
// only of equal size. Back buffers and mip levels come from Create instead.
HRESULT MemorySurface::AddAttachedSurface(LPDIRECTDRAWSURFACE surface)
{
    if (HRESULT fault = FaultInjector::Get().Check("AddAttachedSurface"))
        return fault;
    MemorySurface* other = From(surface);
    if (other == nullptr || other == this)
        return DDERR_INVALIDPARAMS;
    if (!(other->mCaps & DDSCAPS_ZBUFFER) || (mCaps & DDSCAPS_ZBUFFER))
        return DDERR_CANNOTATTACHSURFACE;
    if (AttachedZBuffer() != nullptr)
        return DDERR_SURFACEALREADYATTACHED;
    if (other->mWidth != mWidth || other->mHeight != mHeight)
        return DDERR_CANNOTATTACHSURFACE;
    // This reference is held until DeleteAttachedSurface or the destructor drops it.
    other->AddRef();
    mAttached.push_back(other);
    mImplicit.push_back(false);
    return DD_OK;
}

// Detaches the given surface, or with null each one that was added by AddAttachedSurface. Implicit
// attachments stay: naming one is an error, while the null form passes over them.
HRESULT MemorySurface::DeleteAttachedSurface(DWORD, LPDIRECTDRAWSURFACE surface)
{
    MemorySurface* other = surface != nullptr ? From(surface) : nullptr;
    if (surface != nullptr && other == nullptr)
        return DDERR_INVALIDPARAMS;
    bool found = false;
    // The index moves on only when an entry is kept, because erasing shifts the next entry into
    // the same place.
    for (size_t i = 0; i < mAttached.size();) {
        if (other != nullptr && mAttached[i] != other) {
            ++i;
            continue;
        }
        if (mImplicit[i]) {
            if (other != nullptr)
                return DDERR_CANNOTDETACHSURFACE;
            ++i;
            continue;
        }
        mAttached[i]->Release();
        mAttached.erase(mAttached.begin() + static_cast<long>(i));
        mImplicit.erase(mImplicit.begin() + static_cast<long>(i));
        found = true;
    }
    // Null with nothing to detach counts as success; a named surface that was not found does not.
    return (found || other == nullptr) ? DD_OK : DDERR_SURFACENOTATTACHED;
}

HRESULT MemorySurface::GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* surface)
{
    if (caps == nullptr || surface == nullptr)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (HRESULT fault = FaultInjector::Get().Check("GetAttachedSurface"))
        return fault;
    for (MemorySurface* attached : mAttached) {
        // Every requested bit must be present, and the first match in attachment order wins, so
        // DDSCAPS_BACKBUFFER finds the first back buffer.
        if ((attached->mCaps & caps->dwCaps) == caps->dwCaps) {
            // The caller gets a reference of its own and has to release it.
            attached->AddRef();
            *surface = static_cast<IDirectDrawSurface3*>(attached);
            return DD_OK;
        }
    }
    return DDERR_NOTFOUND;
}

// ---- descriptions ------------------------------------------------------------------

void MemorySurface::FillDescription(DDSURFACEDESC* desc) const
{
    // Wipes the whole structure, so callers must check dwSize before this and add their own fields
    // after it, as Lock does.
    std::memset(desc, 0, sizeof(DDSURFACEDESC));
    desc->dwSize = sizeof(DDSURFACEDESC);
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwHeight = mHeight;
    desc->dwWidth = mWidth;
    desc->lPitch = mPitch;
    // The optional fields are flagged only where they apply; a zero back buffer count means there
    // is nothing to report.
    if (mBackBufferCount != 0) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = mBackBufferCount;
    }
    if (mCaps & DDSCAPS_MIPMAP) {
        desc->dwFlags |= DDSD_MIPMAPCOUNT;
        desc->dwMipMapCount = mMipMapCount;
    }
    if (mCaps & DDSCAPS_ZBUFFER) {
        desc->dwFlags |= DDSD_ZBUFFERBITDEPTH;
        desc->dwZBufferBitDepth = mFormat.dwRGBBitCount;
    }
    if (mHasSourceKey) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt = mSourceKey;
    }
    if (mHasDestKey) {
        desc->dwFlags |= DDSD_CKDESTBLT;
        desc->ddckCKDestBlt = mDestKey;
    }
    desc->ddpfPixelFormat = mFormat;
    desc->ddsCaps.dwCaps = mCaps;
}

HRESULT MemorySurface::GetSurfaceDesc(LPDDSURFACEDESC desc)
{
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("GetSurfaceDesc"))
        return fault;
    FillDescription(desc);
    return DD_OK;
}

HRESULT MemorySurface::GetCaps(LPDDSCAPS caps)
{
    if (caps == nullptr)
        return DDERR_INVALIDPARAMS;
    caps->dwCaps = mCaps;
    return DD_OK;
}

HRESULT MemorySurface::GetPixelFormat(LPDDPIXELFORMAT format)
{
    if (format == nullptr)
        return DDERR_INVALIDPARAMS;
    *format = mFormat;
    return DD_OK;
}

// ---- locking -----------------------------------------------------------------------

HRESULT MemorySurface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD, HANDLE)
{
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("Lock"))
        return fault;
    if (Lost())
        return DDERR_SURFACELOST;
    uint64_t offset = 0;
    if (rect != nullptr) {
        // The rectangle must be non-empty and inside the surface. Negative values are ruled out
        // first, which keeps the casts to DWORD honest. Below 8 bits an odd left edge is refused,
        // since the returned pointer can only address whole bytes.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<DWORD>(rect->right) > mWidth || static_cast<DWORD>(rect->bottom) > mHeight ||
            (mBits < 8 && (rect->left % 2) != 0))
            return DDERR_INVALIDRECT;
        // On a 640-pixel wide 16-bit surface the pitch is 1280, so left 10, top 2 gives 2 * 1280 +
        // 20 = 2580.
        offset = static_cast<uint64_t>(rect->top) * static_cast<uint64_t>(mPitch) +
                 PixelFormat::RowBytes(static_cast<DWORD>(rect->left), mBits);
    }
    FillDescription(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = mPixels.get() + offset;
    // Locks are counted, not exclusive: a second Lock succeeds, and each one needs its own Unlock.
    ++mLockCount;
    return DD_OK;
}

HRESULT MemorySurface::Unlock(LPVOID)
{
    // The loop keeps the count from falling below zero when threads unlock at once. A failed
    // exchange reloads count, and the test for an open lock then runs again.
    int count = mLockCount.load();
    do {
        if (count <= 0)
            return DDERR_NOTLOCKED;
    } while (!mLockCount.compare_exchange_weak(count, count - 1));
    // count is the value before the decrement, so 1 means the last lock has just gone. Earlier
    // unlocks of nested locks do not present.
    if (count == 1)
        Present();
    return DD_OK;
}

// ---- loss ----------------------------------------------------------------------------

HRESULT MemorySurface::IsLost()
{
    return Lost() ? DDERR_SURFACELOST : DD_OK;
}

void MemorySurface::FillJunk()
{
    std::memset(mPixels.get(), kJunkByte, mBytes);
}

HRESULT MemorySurface::Restore()
{
    if (HRESULT fault = FaultInjector::Get().Check("Restore"))
        return fault;
    // A surface that is not lost keeps its pixels; junk is written only after a real loss.
    if (!Lost())
        return DD_OK;
    // Primary and back buffers were sized for the mode they were created in. After a mode change
    // they cannot be restored and must be created anew; other surfaces do not depend on the mode.
    if ((IsPrimary() || (mCaps & DDSCAPS_BACKBUFFER)) && mModeGeneration != mDisplay->ModeGeneration())
        return DDERR_WRONGMODE;
    // Written before the flag is cleared, so the surface does not count as restored while it still
    // shows its old content.
    FillJunk();
    mLost.store(false);
    // Back buffers and mip levels come back with their owner. A depth buffer attached by the
    // caller needs a Restore of its own.
    for (size_t i = 0; i < mAttached.size(); ++i)
        if (mImplicit[i] && mAttached[i]->Lost())
            mAttached[i]->Restore();
    return DD_OK;
}

// ---- keys, palettes, clippers --------------------------------------------------------

HRESULT MemorySurface::SetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    if (HRESULT fault = FaultInjector::Get().Check("SetColorKey"))
        return fault;
    const bool source = (flags & DDCKEY_SRCBLT) != 0;
    const bool dest = (flags & DDCKEY_DESTBLT) != 0;
    // Equal means both flags or neither; one call sets exactly one of the two keys.
    if (source == dest)
        return DDERR_INVALIDPARAMS;
    DDCOLORKEY value{};
    if (key != nullptr) {
        value = *key;
        // Without DDCKEY_COLORSPACE only the low value counts: a key of 5 to 9 is stored as 5 to
        // 5. With the flag the range is kept, and a reversed one is refused.
        if (!(flags & DDCKEY_COLORSPACE))
            value.dwColorSpaceHighValue = value.dwColorSpaceLowValue;
        else if (value.dwColorSpaceHighValue < value.dwColorSpaceLowValue)
            return DDERR_INVALIDPARAMS;
    }
    if (source) {
        // A null key removes the stored one, and the zeroed value takes its place.
        mHasSourceKey = key != nullptr;
        mSourceKey = value;
    } else {
        mHasDestKey = key != nullptr;
        mDestKey = value;
    }
    return DD_OK;
}

HRESULT MemorySurface::GetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    if (key == nullptr)
        return DDERR_INVALIDPARAMS;
    // The source key is answered first when both flags are given.
    if (flags & DDCKEY_SRCBLT) {
        if (!mHasSourceKey)
            return DDERR_NOCOLORKEY;
        *key = mSourceKey;
        return DD_OK;
    }
    if (flags & DDCKEY_DESTBLT) {
        if (!mHasDestKey)
            return DDERR_NOCOLORKEY;
        *key = mDestKey;
        return DD_OK;
    }
    return DDERR_INVALIDPARAMS;
}

HRESULT MemorySurface::SetPalette(LPDIRECTDRAWPALETTE palette)
{
    if (HRESULT fault = FaultInjector::Get().Check("SetPalette"))
        return fault;
    // Null is allowed and detaches the current palette; a palette of a foreign class is refused.
    MemoryPalette* ours = palette != nullptr ? MemoryPalette::From(palette) : nullptr;
    if (palette != nullptr && ours == nullptr)
        return DDERR_INVALIDPARAMS;
    if (ours != nullptr && !PixelFormat::IsPalettized(mFormat))
        return DDERR_NOTPALETTIZED;
    // The new reference is taken before the old one is dropped. Setting the palette already in
    // place could otherwise destroy it in between.
    if (ours != nullptr)
        ours->AddRef();
    if (mPalette != nullptr)
        mPalette->Release();
    mPalette = ours;
    return DD_OK;
}

HRESULT MemorySurface::GetPalette(LPDIRECTDRAWPALETTE* palette)
{
    if (palette == nullptr)
        return DDERR_INVALIDPARAMS;
    *palette = nullptr;
    if (mPalette == nullptr)
        return DDERR_NOPALETTEATTACHED;
    // The surface keeps its own reference; this one is for the caller to release.
    mPalette->AddRef();
    *palette = mPalette;
    return DD_OK;
}

HRESULT MemorySurface::SetClipper(LPDIRECTDRAWCLIPPER clipper)
{
    if (HRESULT fault = FaultInjector::Get().Check("SetClipper"))
        return fault;
    MemoryClipper* ours = clipper != nullptr ? MemoryClipper::From(clipper) : nullptr;
    if (clipper != nullptr && ours == nullptr)
        return DDERR_INVALIDPARAMS;
    // Same order as in SetPalette, for the same reason: the clipper may be the one already set.
    if (ours != nullptr)
        ours->AddRef();
    if (mClipper != nullptr)
        mClipper->Release();
    mClipper = ours;
    return DD_OK;
}

HRESULT MemorySurface::GetClipper(LPDIRECTDRAWCLIPPER* clipper)
{
    if (clipper == nullptr)
        return DDERR_INVALIDPARAMS;
    *clipper = nullptr;
    if (mClipper == nullptr)
        return DDERR_NOCLIPPERATTACHED;
    mClipper->AddRef();
    *clipper = mClipper;
    return DD_OK;
}

// ---- presentation --------------------------------------------------------------------

bool MemorySurface::ClipBounds(RECT* bounds) const
{
    *bounds = RECT{0, 0, static_cast<LONG>(mWidth), static_cast<LONG>(mHeight)};
    // Off-screen surfaces, and a primary whose clipper has no living window, may be written
    // everywhere.
    if (!IsPrimary() || mClipper == nullptr || mClipper->Window() == nullptr || !IsWindow(mClipper->Window()))
        return true;
    RECT client{};
    // The client rectangle starts at 0, 0, so its origin is moved to screen coordinates, which are
    // also the pixel coordinates of the primary.
    POINT origin{0, 0};
    if (!GetClientRect(mClipper->Window(), &client) || !ClientToScreen(mClipper->Window(), &origin))
        return true;
    // Done in 64 bits so that origin plus size cannot overflow. On a 640 x 480 primary, a 320 x
    // 240 client area at 500, 400 leaves 500, 400 to 640, 480.
    const int64_t left = std::max<int64_t>(bounds->left, origin.x);
    const int64_t top = std::max<int64_t>(bounds->top, origin.y);
    const int64_t right = std::min<int64_t>(bounds->right, static_cast<int64_t>(origin.x) + client.right);
    const int64_t bottom = std::min<int64_t>(bounds->bottom, static_cast<int64_t>(origin.y) + client.bottom);
    // Happens when the client area is empty or lies wholly outside the surface; bounds then still
    // holds the full surface.
    if (left >= right || top >= bottom)
        return false;
    *bounds = RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                   static_cast<LONG>(bottom)};
    return true;
}

MemorySurface::PrimaryPages::PrimaryPages(MemorySurface* target)
{
    // For other targets mMutex stays null and the destructor unlocks nothing, so blits can create
    // this object whatever they write to.
    if (target->IsPrimary()) {
        mMutex = &target->mDisplay->PageMutex();
        mMutex->lock();
    }
}

MemorySurface::PrimaryPages::~PrimaryPages()
{
    if (mMutex != nullptr)
        mMutex->unlock();
}

// Does nothing except on the primary, so Unlock can call it on any surface.
void MemorySurface::Present()
{
    if (IsPrimary())
        mDisplay->PresentPrimary(this);
}

HRESULT MemorySurface::Flip(LPDIRECTDRAWSURFACE, DWORD)
{
    if (HRESULT fault = FaultInjector::Get().Check("Flip"))
        return fault;
    // Implicit attachments come first, so on a flipping primary entry 0 is a back buffer. On a
    // primary without one it may be a depth buffer added by the caller, which mImplicit rules out.
    if (!(mCaps & DDSCAPS_FRONTBUFFER) || !(mCaps & DDSCAPS_FLIP) || mAttached.empty() || !mImplicit[0])
        return DDERR_NOTFLIPPABLE;
    // The target argument is ignored: the first back buffer is shown, also when there are several.
    MemorySurface* back = mAttached[0];
    if (Lost() || back->Lost())
        return DDERR_SURFACELOST;
    // The back buffer keeps its pixels: the game redraws every frame anyway,
    // and the surfaces' memory never moves.
    std::lock_guard<std::recursive_mutex> pages(mDisplay->PageMutex());
    // Copied and presented under one hold of the page lock, so another thread that takes it cannot
    // write the primary between the two steps.
    std::memcpy(mPixels.get(), back->mPixels.get(), std::min(mBytes, back->mBytes));
    Present();
    return DD_OK;
}

// ---- textures ------------------------------------------------------------------------

HRESULT MemorySurface::GetHandle(LPDIRECT3DDEVICE2 device, D3DTEXTUREHANDLE* handle)
{
    if (device == nullptr || handle == nullptr)
        return DDERR_INVALIDPARAMS;
    *handle = 0;
    if (HRESULT fault = FaultInjector::Get().Check("GetHandle"))
        return fault;
    SoftwareDevice* ours = SoftwareDevice::From(device);
    // Handles are registered with the display, so the device must belong to the same one as this
    // texture.
    if (ours == nullptr || ours->Display() != mDisplay)
        return DDERR_INVALIDPARAMS;
    // Made on the first call and reused afterwards; the destructor removes it from the display.
    if (mTextureHandle == 0)
        mTextureHandle = mDisplay->AddTextureHandle(this);
    *handle = mTextureHandle;
    return D3D_OK;
}

HRESULT MemorySurface::Load(LPDIRECT3DTEXTURE2 source)
{
    if (HRESULT fault = FaultInjector::Get().Check("Load"))
        return fault;
    MemorySurface* from = From(source);
    if (from == nullptr)
        return DDERR_INVALIDPARAMS;
    if (from == this)
        return D3D_OK;
    MemorySurface* to = this;
    // Pixels are copied as raw bytes without conversion, so depth, format flags and colour masks
    // must agree.
    if (from->mBits != to->mBits || from->mFormat.dwFlags != to->mFormat.dwFlags ||
        from->mFormat.dwRBitMask != to->mFormat.dwRBitMask || from->mFormat.dwGBitMask != to->mFormat.dwGBitMask ||
        from->mFormat.dwBBitMask != to->mFormat.dwBBitMask)
        return D3DERR_TEXTURE_LOAD_FAILED;
    if (from->Lost() || to->Lost())
        return DDERR_SURFACELOST;
    if (from->mPalette != nullptr && PixelFormat::IsPalettized(to->mFormat)) {
        // With palettes of equal size the entries are copied and both objects stay separate. A
        // target without one shares the source's palette, so later changes to it show in both.
        // With unequal sizes the target keeps its own.
        if (to->mPalette != nullptr && to->mPalette->Size() == from->mPalette->Size()) {
            PALETTEENTRY entries[256];
            const DWORD count = static_cast<DWORD>(from->mPalette->Size());
            from->mPalette->GetEntries(0, 0, count, entries);
            to->mPalette->SetEntries(0, 0, count, entries);
        } else if (to->mPalette == nullptr) {
            from->mPalette->AddRef();
            to->mPalette = from->mPalette;
        }
    }
    // Level by level down both mip chains, as far as both go with equal sizes.
    while (from != nullptr && to != nullptr) {
        // Checked anew at each level, so a mismatch further down is reported after the levels
        // above it have been copied.
        if (from->mWidth != to->mWidth || from->mHeight != to->mHeight)
            return D3DERR_TEXTURE_LOAD_FAILED;
        std::memcpy(to->mPixels.get(), from->mPixels.get(), std::min(from->mBytes, to->mBytes));
        // A source without a key leaves the target's key as it was.
        if (from->mHasSourceKey) {
            to->mHasSourceKey = true;
            to->mSourceKey = from->mSourceKey;
        }
        // Looks for the next level among implicit attachments only. Null ends the copy, and that
        // is no error: three levels loaded into a single-level texture copy just the top one.
        auto nextLevel = [](MemorySurface* s) -> MemorySurface* {
            for (size_t i = 0; i < s->mAttached.size(); ++i)
                if (s->mImplicit[i] && (s->mAttached[i]->mCaps & DDSCAPS_MIPMAP))
                    return s->mAttached[i];
            return nullptr;
        };
        from = nextLevel(from);
        to = nextLevel(to);
    }
    return D3D_OK;
}

// Accepts the call and ignores the range; no state of the surface changes.
HRESULT MemorySurface::PaletteChanged(DWORD, DWORD)
{
    return D3D_OK;
}
