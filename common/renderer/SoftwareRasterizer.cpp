/*
 * Holds the state that the triangle drawers read and keeps mDrawer matched to the state mask. The
 * constructor fills the drawer table once; afterwards the enable setters reach SetBit, which picks
 * the entry for the new mask. Targets and textures both pass through LockAddress, which reduces a
 * surface to an address and a row length. The surfaces are stored without taking a reference, so
 * each must outlive its use here or be dropped first.
 */
#include "common/renderer/SoftwareRasterizer.h"

#include <cstring>

#include "common/renderer/TriangleDrawers.h"
#include "core/LogStream.h"

namespace {

// The reciprocal tables cover spans up to this many pixels before the first
// target is known.
constexpr int kInitialSpanTable = 640;

// Locks the whole surface once for its address and description. The
// stand-in's surface memory stays where it is until the surface goes, so the
// address serves until the next call; null when the surface cannot be
// locked or is not 16 bits a pixel.
uint16_t* LockAddress(IDirectDrawSurface3* surface, DDSURFACEDESC& desc, int32_t& pitch)
{
    pitch = 0;
    if (surface == nullptr)
        return nullptr;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(DDSURFACEDESC);
    if (FAILED(surface->Lock(nullptr, &desc, 0, nullptr)))
        return nullptr;
    surface->Unlock(desc.lpSurface);
    const DWORD bits = (desc.ddsCaps.dwCaps & DDSCAPS_ZBUFFER) && desc.dwZBufferBitDepth != 0
                           ? desc.dwZBufferBitDepth
                           : desc.ddpfPixelFormat.dwRGBBitCount;
    // The pitch must hold a full row of 16-bit pixels and be even, since it is handed on in 16-bit
    // units: 1280 bytes become 640. The signed comparison also turns away a negative pitch.
    if (desc.lpSurface == nullptr || bits != 16 || desc.dwWidth == 0 || desc.dwHeight == 0 ||
        desc.lPitch < static_cast<LONG>(2 * desc.dwWidth) || (desc.lPitch & 1) != 0)
        return nullptr;
    pitch = desc.lPitch / 2;
    return static_cast<uint16_t*>(desc.lpSurface);
}

} // namespace

SoftwareRasterizer::SoftwareRasterizer()
{
    std::memset(&mTargetDesc, 0, sizeof(mTargetDesc));
    std::memset(&mZDesc, 0, sizeof(mZDesc));
    std::memset(&mTextureDesc, 0, sizeof(mTextureDesc));
    // Every mask starts with the default drawer, so a combination that the table below leaves out
    // still has something to call.
    for (TriangleDrawer& drawer : mDrawers)
        drawer = DrawTriangleDefault;
    const struct
    {
        uint32_t mask;
        TriangleDrawer drawer;
    } table[] = {
        {0, DrawTriangleTextured},         {128, DrawTriangleTextured},
        {1, DrawTriangleKeyed},            {129, DrawTriangleKeyed},
        {16, DrawTriangleZTest},           {144, DrawTriangleZTest},
        {48, DrawTriangleZBuffer},         {176, DrawTriangleZBuffer},
        {49, DrawTriangleZBufferKeyed},    {177, DrawTriangleZBufferKeyed},
        {56, DrawTriangleModulated565},    {57, DrawTriangleModulatedKeyed565},
        {184, DrawTriangleModulated555},   {185, DrawTriangleModulatedKeyed555},
    };
    // Each row fills two entries, the plain mask and the same mask with the fog bit. Mask 57 is
    // colour key 1, modulate 8, depth test 16 and depth write 32; its fogged twin is 57 + 64 =
    // 121.
    for (const auto& entry : table) {
        mDrawers[entry.mask] = entry.drawer;
        mDrawers[entry.mask | kRasterFog] = FoggedDrawer(entry.drawer);
    }
    BuildReciprocals(kInitialSpanTable);
    mStateMask = 0;
    mDrawer = mDrawers[0];
}

SoftwareRasterizer::~SoftwareRasterizer()
{
    ReleaseRenderTargets();
}

// Only ever grows the tables, and resizes both together, so checking one size is enough. The extra
// element makes n = width a valid index; entry 0 stays 0 to avoid a division by zero. For n = 4
// the entries are 8192 and 16384.
void SoftwareRasterizer::BuildReciprocals(int width)
{
    const size_t size = static_cast<size_t>(width) + 1;
    if (mSpanReciprocals.size() >= size)
        return;
    mDepthReciprocals.assign(size, 0.0f);
    mSpanReciprocals.assign(size, 0.0f);
    for (size_t n = 1; n < size; ++n) {
        mDepthReciprocals[n] = 32768.0f / static_cast<float>(n);
        mSpanReciprocals[n] = 65536.0f / static_cast<float>(n);
    }
}

void SoftwareRasterizer::SetRenderTargets(IDirectDrawSurface3* target, IDirectDrawSurface3* depth)
{
    // Dropping the old targets first means that a failure below leaves null addresses rather than
    // stale ones.
    ReleaseRenderTargets();
    mTargetPixels = LockAddress(target, mTargetDesc, mTargetPitch);
    if (mTargetPixels == nullptr) {
        if (target != nullptr) {
            gLogStream << "SoftwareRasterizer: the colour target cannot be drawn into\n";
            gLogStream.Flush();
        }
        return;
    }
    mTargetSurface = target;
    mWidth = static_cast<int32_t>(mTargetDesc.dwWidth);
    mHeight = static_cast<int32_t>(mTargetDesc.dwHeight);
    // Cannot wrap below zero, because LockAddress refuses a surface of height 0.
    mLastRow = static_cast<uint32_t>(mHeight - 1);
    BuildReciprocals(mWidth);

    mZPixels = LockAddress(depth, mZDesc, mZPitch);
    // The depth surface must cover the colour target.
    if (mZPixels != nullptr && (static_cast<int32_t>(mZDesc.dwWidth) < mWidth ||
                                static_cast<int32_t>(mZDesc.dwHeight) < mHeight)) {
        gLogStream << "SoftwareRasterizer: the depth surface is smaller than the colour target\n";
        gLogStream.Flush();
        mZPixels = nullptr;
        mZPitch = 0;
    }
    mZSurface = mZPixels != nullptr ? depth : nullptr;
}

void SoftwareRasterizer::ReleaseRenderTargets()
{
    mTargetSurface = nullptr;
    mTargetPixels = nullptr;
    mZSurface = nullptr;
    mZPixels = nullptr;
    mTargetPitch = 0;
    mZPitch = 0;
}

void SoftwareRasterizer::SetTexture(IDirectDrawSurface3* texture)
{
    ClearTexture();
    int32_t pitch = 0;
    uint16_t* texels = LockAddress(texture, mTextureDesc, pitch);
    if (texels == nullptr)
        return;
    mTextureSurface = texture;
    mTexels = texels;
    mTexturePitch = pitch;
    mTextureWidth = static_cast<int32_t>(mTextureDesc.dwWidth);
    mTextureHeight = static_cast<int32_t>(mTextureDesc.dwHeight);
    // Size minus one works as a wrapping mask only for powers of two: 256 gives 0xFF.
    mTextureWidthMask = static_cast<uint32_t>(mTextureWidth - 1);
    mTextureHeightMask = static_cast<uint32_t>(mTextureHeight - 1);
}

void SoftwareRasterizer::ClearTexture()
{
    mTextureSurface = nullptr;
    mTexels = nullptr;
}

void SoftwareRasterizer::SetBit(uint32_t bit, bool on)
{
    mStateMask = on ? (mStateMask | bit) : (mStateMask & ~bit);
    // The choice is made after each single bit, so the order of setters matters. From mask 0,
    // depth test then depth write passes through 16 to 48, both in the table; the other order
    // passes through 32, which selects the default drawer and logs the warning.
    mDrawer = mDrawers[mStateMask & 0xFF];
    if (mDrawer == DrawTriangleDefault) {
        gLogStream << "WARNING! Using default drawer! Talk to Varsk!" << "\n";
        gLogStream.Flush();
    }
}
