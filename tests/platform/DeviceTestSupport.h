// Shared set-up of the software device tests: a DirectDraw object, a 16-bit
// render target with a 16-bit depth buffer, the device with one viewport
// over the whole target, vertex builders, textures, and golden images.
//
// Golden images live in tests/platform/golden/ as binary PPM files of the
// target's pixels (5-6-5 widened to 8 bits, so the comparison is exact).
// Run the tests with BRANNOCH_UPDATE_GOLDEN=1 to write them anew after an
// intended change of the device's output; the test then passes and says so.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ddraw/D3D.h"
#include "platform/ddraw/DDrawSettings.h"
#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/ddraw/SoftwareDevice.h"

namespace device_test {

// A render state's DWORD holding a float's bits.
inline DWORD FloatState(float value)
{
    // 1.0f becomes 0x3F800000, where a numeric cast would give 1.
    return std::bit_cast<DWORD>(value);
}

// Each part must lie in 0..255: nothing is masked, so a larger value spills into the part above
// it. Argb(255, 128, 0, 0) gives 0xFF800000. The casts come before the shifts, so that 255 << 24
// is done unsigned and can't overflow an int.
inline D3DCOLOR Argb(int a, int r, int g, int b)
{
    return static_cast<D3DCOLOR>(a) << 24 | static_cast<D3DCOLOR>(r) << 16 | static_cast<D3DCOLOR>(g) << 8 |
           static_cast<D3DCOLOR>(b);
}

// A vertex already in screen pixels, which skips the device's matrices. The parameter order
// differs from the struct's, so that the values tests vary most come first. With rhw 1 at every
// corner texture coordinates run linearly, and the default specular has full alpha, which Direct3D
// reads as no fog.
inline D3DTLVERTEX Tl(float x, float y, D3DCOLOR color = 0xFFFFFFFF, float z = 0.5f, float u = 0.0f, float v = 0.0f,
                      float rhw = 1.0f, D3DCOLOR specular = 0xFF000000)
{
    return D3DTLVERTEX{x, y, z, rhw, color, specular, u, v};
}

// A lit vertex still to be transformed, so its position goes through the device's matrices, unlike
// that of Tl. The 0 fills the struct's reserved field.
inline D3DLVERTEX Lv(float x, float y, float z, D3DCOLOR color = 0xFFFFFFFF, float u = 0.0f, float v = 0.0f,
                     D3DCOLOR specular = 0xFF000000)
{
    return D3DLVERTEX{x, y, z, 0, color, specular, u, v};
}

inline D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// The renderer's projection: horizontal field of view, aspect, near, far
// (points are row vectors, z / w runs 0..1 from near to far).
inline D3DMATRIX Projection(float fov, float aspect, float nearZ, float farZ)
{
    // A point at depth z gets w = z * t and depth farZ * t * (z - nearZ) / (farZ - nearZ).
    // Everything is scaled by t, so _11 can stay 1. With a field of view of 90 degrees t is 1; for
    // near 1 and far 100, z = 1 gives 0 and z = 100 gives 100 / 100 = 1. nearZ and farZ must
    // differ.
    const float t = std::tan(fov / 2.0f);
    D3DMATRIX m{};
    m._11 = 1.0f;
    m._22 = aspect;
    m._33 = farZ * t / (farZ - nearZ);
    m._34 = t;
    m._43 = -nearZ * farZ * t / (farZ - nearZ);
    return m;
}

// Scales 0..31 to 0..255 with rounding: 31 gives 255 and 16 gives 4095 / 31 = 132. Distinct inputs
// stay distinct, which keeps the golden comparison exact.
inline uint8_t Widen5(uint32_t v)
{
    return static_cast<uint8_t>((v * 255 + 15) / 31);
}

// The same for 0..63: 63 gives 255 and 32 gives 8191 / 63 = 130.
inline uint8_t Widen6(uint32_t v)
{
    return static_cast<uint8_t>((v * 255 + 31) / 63);
}

// Drops the low bits without rounding, so (128, 128, 128) gives 16, 32, 16 and thus 0x8410. Parts
// must lie in 0..255, as nothing is clamped.
inline uint16_t Pack565(int r, int g, int b)
{
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// Fixture that draws into a system-memory surface and reads the pixels back by locking it. Objects
// made through its helpers are held in mOwned until ReleaseAll, so tests use the returned pointers
// without releasing them. A fatal assertion inside a helper leaves only that helper, not the test
// that called it.
class DeviceTest : public ::testing::Test
{
protected:
    static constexpr DWORD kSize = 32;

    void SetUp() override
    {
        // Settings and injected faults are reached through shared objects, so they are reset here
        // and again in TearDown to keep one test from affecting the next.
        DDrawSettings::Get().Reset();
        FaultInjector::Get().Clear();
        ASSERT_EQ(DirectDrawCreate(nullptr, &mDirectDraw, nullptr), DD_OK);
        ASSERT_EQ(mDirectDraw->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&mDirect3D)), DD_OK);
        CreateTargetAndDevice(kSize, kSize, PixelFormat::Rgb565(), 16);
    }

    void TearDown() override
    {
        // Everything made from the two root objects goes first, then Direct3D, then DirectDraw.
        // GoogleTest calls TearDown even when SetUp failed, hence the null checks.
        ReleaseAll();
        if (mDirect3D != nullptr)
            mDirect3D->Release();
        if (mDirectDraw != nullptr)
            mDirectDraw->Release();
        mDirect3D = nullptr;
        mDirectDraw = nullptr;
        FaultInjector::Get().Clear();
        DDrawSettings::Get().Reset();
    }

    void ReleaseAll()
    {
        // Newest first, so the device goes before the depth buffer and target it was created on.
        for (auto it = mOwned.rbegin(); it != mOwned.rend(); ++it)
            (*it)->Release();
        mOwned.clear();
        // These pointers held no reference of their own, so they would dangle after the loop. A
        // null mDepth also tells ClearTo that there is no depth buffer.
        mDevice = nullptr;
        mViewport = nullptr;
        mTarget = nullptr;
        mDepth = nullptr;
    }

    // Takes over the caller's reference without adding one, so the caller must not release it as
    // well. An object reached through two interfaces is kept twice, once for each reference. Null
    // is passed through and not stored.
    template <typename T>
    T* Keep(T* object)
    {
        if (object != nullptr)
            mOwned.push_back(object);
        return object;
    }

    IDirectDrawSurface* MakeSurface(DWORD width, DWORD height, const DDPIXELFORMAT& format, DWORD caps)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddpfPixelFormat = format;
        desc.ddsCaps.dwCaps = caps;
        IDirectDrawSurface* surface = nullptr;
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. On failure the caller gets null.
        EXPECT_EQ(mDirectDraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
        return Keep(surface);
    }

    // A new target (and depth buffer of depthBits, 0 for none), device and
    // full viewport; the target is cleared to black and depth to far.
    void CreateTargetAndDevice(DWORD width, DWORD height, const DDPIXELFORMAT& format, DWORD depthBits)
    {
        // This releases all kept objects, so surfaces, textures and handles a test got earlier are
        // no longer valid after this call.
        ReleaseAll();
        mWidth = width;
        mHeight = height;
        mTarget = MakeSurface(width, height, format, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY);
        ASSERT_NE(mTarget, nullptr);
        if (depthBits != 0) {
            DDSURFACEDESC z{};
            z.dwSize = sizeof(z);
            z.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
            z.dwWidth = width;
            z.dwHeight = height;
            z.dwZBufferBitDepth = depthBits;
            z.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
            ASSERT_EQ(mDirectDraw->CreateSurface(&z, &mDepth, nullptr), DD_OK);
            Keep(mDepth);
            // The depth buffer has to be attached before the device is created, since the device
            // takes it from its target.
            ASSERT_EQ(mTarget->AddAttachedSurface(mDepth), DD_OK);
        }
        ASSERT_EQ(mDirect3D->CreateDevice(IID_IDirect3DRGBDevice, mTarget, &mDevice), D3D_OK);
        Keep(mDevice);
        ASSERT_EQ(mDirect3D->CreateViewport(&mViewport, nullptr), D3D_OK);
        Keep(mViewport);
        // A viewport must belong to the device before it can be made the current one.
        ASSERT_EQ(mDevice->AddViewport(mViewport), D3D_OK);
        SetViewport(0, 0, width, height);
        ASSERT_EQ(mDevice->SetCurrentViewport(mViewport), D3D_OK);
        // No culling unless a test asks; the other states keep the device's defaults.
        ASSERT_EQ(mDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
        ClearTo(0, 0, 0);
    }

    // Maps clip space -1..1 onto the rectangle, with y = 1 at the top. In a viewport 32 wide at x
    // 0, clip x 0 lands at pixel 16.
    void SetViewport(DWORD x, DWORD y, DWORD width, DWORD height)
    {
        D3DVIEWPORT2 data{};
        data.dwSize = sizeof(data);
        data.dwX = x;
        data.dwY = y;
        data.dwWidth = width;
        data.dwHeight = height;
        data.dvClipX = -1.0f;
        data.dvClipY = 1.0f;
        data.dvClipWidth = 2.0f;
        data.dvClipHeight = 2.0f;
        data.dvMinZ = 0.0f;
        data.dvMaxZ = 1.0f;
        ASSERT_EQ(mViewport->SetViewport2(&data), D3D_OK);
    }

    // Clears the whole target to a colour and the depth buffer to far.
    void ClearTo(int r, int g, int b)
    {
        // The viewport takes its clear colour from a background material, so each call makes one.
        // It stays in mOwned until ReleaseAll, because the viewport goes on using its handle.
        IDirect3DMaterial2* material = nullptr;
        ASSERT_EQ(mDirect3D->CreateMaterial(&material, nullptr), D3D_OK);
        Keep(material);
        D3DMATERIAL data{};
        data.dwSize = sizeof(data);
        data.diffuse = D3DCOLORVALUE{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
        ASSERT_EQ(material->SetMaterial(&data), D3D_OK);
        D3DMATERIALHANDLE handle = 0;
        ASSERT_EQ(material->GetHandle(mDevice, &handle), D3D_OK);
        ASSERT_EQ(mViewport->SetBackground(handle), D3D_OK);
        D3DRECT all{0, 0, static_cast<LONG>(mWidth), static_cast<LONG>(mHeight)};
        // The depth flag is passed only when a depth buffer exists, as clearing a missing one
        // would be an error.
        ASSERT_EQ(mViewport->Clear(1, &all, D3DCLEAR_TARGET | (mDepth != nullptr ? D3DCLEAR_ZBUFFER : 0)), D3D_OK);
    }

    void State(D3DRENDERSTATETYPE state, DWORD value) { ASSERT_EQ(mDevice->SetRenderState(state, value), D3D_OK); }

    // Takes the vertices by value because Draw needs a non-const pointer, which also lets tests
    // pass a braced list.
    HRESULT DrawTl(D3DPRIMITIVETYPE type, std::vector<D3DTLVERTEX> vertices)
    {
        return Draw(type, D3DVT_TLVERTEX, vertices.data(), static_cast<DWORD>(vertices.size()));
    }

    HRESULT DrawLit(D3DPRIMITIVETYPE type, std::vector<D3DLVERTEX> vertices)
    {
        return Draw(type, D3DVT_LVERTEX, vertices.data(), static_cast<DWORD>(vertices.size()));
    }

    // Each call is a scene of its own. The result of the draw is returned unchecked, so that a
    // test can expect a failure, and the scene is ended even then to let the next BeginScene
    // succeed.
    HRESULT Draw(D3DPRIMITIVETYPE type, D3DVERTEXTYPE kind, void* vertices, DWORD count)
    {
        EXPECT_EQ(mDevice->BeginScene(), D3D_OK);
        const HRESULT hr = mDevice->DrawPrimitive(type, kind, vertices, count, D3DDP_WAIT);
        EXPECT_EQ(mDevice->EndScene(), D3D_OK);
        return hr;
    }

    // Same scene handling as Draw. The indices are copied in because DrawIndexedPrimitive takes a
    // non-const pointer.
    HRESULT DrawIndexed(D3DPRIMITIVETYPE type, D3DVERTEXTYPE kind, void* vertices, DWORD count,
                        std::vector<WORD> indices)
    {
        EXPECT_EQ(mDevice->BeginScene(), D3D_OK);
        const HRESULT hr = mDevice->DrawIndexedPrimitive(type, kind, vertices, count, indices.data(),
                                                         static_cast<DWORD>(indices.size()), D3DDP_WAIT);
        EXPECT_EQ(mDevice->EndScene(), D3D_OK);
        return hr;
    }

    // Raw pixels of a surface, row by row (16-bit surfaces).
    static std::vector<uint16_t> Pixels16(IDirectDrawSurface* surface)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        std::vector<uint16_t> pixels(desc.dwWidth * desc.dwHeight);
        // Rows are copied one at a time since lPitch counts bytes and may exceed width * 2. The
        // result is packed, so pixel (x, y) is at y * width + x.
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            std::memcpy(&pixels[y * desc.dwWidth], static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch,
                        desc.dwWidth * 2);
        surface->Unlock(desc.lpSurface);
        return pixels;
    }

    std::vector<uint16_t> Pixels() const { return Pixels16(mTarget); }
    // Locks and copies the whole target for one pixel, so a loop over many pixels should call
    // Pixels once. The coordinates are not checked and must lie inside the target.
    uint16_t Pixel(int x, int y) const { return Pixels()[y * mWidth + x]; }

    // Pixels that differ from value, as a count.
    int CountNot(uint16_t value) const
    {
        int n = 0;
        for (uint16_t p : Pixels())
            n += p != value;
        return n;
    }

    // A texture surface filled by texel(x, y, level) -> stored value (every
    // level of a mip chain), and its handle.
    D3DTEXTUREHANDLE MakeTexture(DWORD width, DWORD height, const DDPIXELFORMAT& format,
                                 const std::function<uint32_t(int, int, int)>& texel,
                                 IDirectDrawSurface** surfaceOut = nullptr, DWORD mipLevels = 1)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddpfPixelFormat = format;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        if (mipLevels > 1) {
            desc.dwFlags |= DDSD_MIPMAPCOUNT;
            desc.dwMipMapCount = mipLevels;
            desc.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        }
        IDirectDrawSurface* surface = nullptr;
        EXPECT_EQ(mDirectDraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
        // 0 stands for no texture here; the failed EXPECT above has already marked the test.
        if (surface == nullptr)
            return 0;
        Keep(surface);
        IDirectDrawSurface* level = surface;
        // Walks the chain from the largest level, k = 0, filling each before asking for the next.
        // A texture with one level stops after the first pass; a chain stops when the last level
        // has nothing attached.
        for (int k = 0; level != nullptr; ++k) {
            FillSurface(level, [&](int x, int y) { return texel(x, y, k); });
            DDSCAPS caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP};
            IDirectDrawSurface* next = nullptr;
            if (mipLevels <= 1 || level->GetAttachedSurface(&caps, &next) != DD_OK)
                break;
            // GetAttachedSurface added a reference, which is given back at once.
            next->Release();   // the chain keeps it
            level = next;
        }
        IDirect3DTexture2* texture = nullptr;
        EXPECT_EQ(surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture)), DD_OK);
        // The texture interface carries its own reference to the surface, so it is kept beside it.
        Keep(texture);
        D3DTEXTUREHANDLE handle = 0;
        // The handle belongs to the current device and is of no use with one created later.
        EXPECT_EQ(texture->GetHandle(mDevice, &handle), D3D_OK);
        // The surface handed out is still owned by the fixture.
        if (surfaceOut != nullptr)
            *surfaceOut = surface;
        return handle;
    }

    static void FillSurface(IDirectDrawSurface* surface, const std::function<uint32_t(int, int)>& texel)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        // The pixel size comes from the locked surface, so one routine serves formats of different
        // depth. The memcpy below takes the low bytes of value, which relies on a little-endian
        // machine: for 16 bits, the low two. Formats wider than 32 bits would read past value.
        const int bytes = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount / 8);
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x) {
                const uint32_t value = texel(static_cast<int>(x), static_cast<int>(y));
                std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, &value, bytes);
            }
        surface->Unlock(desc.lpSurface);
    }

    // Compares the target with tests/platform/golden/<name>.ppm.
    void ExpectGolden(const std::string& name) const
    {
        const std::vector<uint16_t> pixels = Pixels();
        // The whole file is built in memory, so writing and comparing use the same bytes. A 32 x
        // 32 target has a 13-byte header and 3072 bytes of pixels.
        std::string image = "P6\n" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\n255\n";
        for (uint16_t p : pixels) {
            image.push_back(static_cast<char>(Widen5(p >> 11)));
            image.push_back(static_cast<char>(Widen6((p >> 5) & 63)));
            image.push_back(static_cast<char>(Widen5(p & 31)));
        }
        const std::filesystem::path golden =
            std::filesystem::path(BRANNOCH_SOURCE_DIR) / "tests/platform/golden" / (name + ".ppm");
        const char* update = std::getenv("BRANNOCH_UPDATE_GOLDEN");
        // Only the exact value 1 writes; any other setting still compares.
        if (update != nullptr && std::string(update) == "1") {
            std::filesystem::create_directories(golden.parent_path());
            std::ofstream out(golden, std::ios::binary);
            out << image;
            ASSERT_TRUE(out.good()) << "cannot write " << golden;
            std::cout << "[ golden  ] wrote " << golden << "\n";
            return;
        }
        std::ifstream in(golden, std::ios::binary);
        ASSERT_TRUE(in.good()) << "missing golden image " << golden
                               << " (run with BRANNOCH_UPDATE_GOLDEN=1 to write it)";
        std::stringstream stored;
        stored << in.rdbuf();
        const std::string expected = stored.str();
        if (expected == image)
            return;
        // Keep what was drawn beside the build for a look.
        const std::filesystem::path actual =
            std::filesystem::path(BRANNOCH_BINARY_DIR) / ("golden-actual-" + name + ".ppm");
        std::ofstream(actual, std::ios::binary) << image;
        int differing = 0, first = -1;
        // The header is what remains of the image after three bytes for each pixel. Pixels beyond
        // the end of a shorter stored file count as different.
        const size_t header = image.size() - pixels.size() * 3;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const size_t at = header + i * 3;
            if (at + 3 > expected.size() || expected.compare(at, 3, image, at, 3) != 0) {
                ++differing;
                if (first < 0)
                    first = static_cast<int>(i);
            }
        }
        // The index is turned back into coordinates: at width 32, index 70 is (6, 2).
        ADD_FAILURE() << name << ": " << differing << " pixels differ from " << golden << ", first at ("
                      << (first % static_cast<int>(mWidth)) << ", " << (first / static_cast<int>(mWidth))
                      << "); drawn image written to " << actual;
    }

    // These two are released by TearDown and outlive a change of target; the four pointers below
    // them are borrowed from mOwned.
    IDirectDraw* mDirectDraw = nullptr;
    IDirect3D2* mDirect3D = nullptr;
    IDirectDrawSurface* mTarget = nullptr;
    IDirectDrawSurface* mDepth = nullptr;
    IDirect3DDevice2* mDevice = nullptr;
    IDirect3DViewport2* mViewport = nullptr;
    DWORD mWidth = 0;
    DWORD mHeight = 0;
    // One reference for each entry, in order of creation, which ReleaseAll relies on.
    std::vector<IUnknown*> mOwned;
};

} // namespace device_test
