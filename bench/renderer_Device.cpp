// Frames per second of the software Direct3D device on a standard scene: a
// 64 x 64-cell textured terrain grid and 160 lit boxes of 12 triangles, with
// linear fog and depth, at 640 x 480 and 1024 x 768. The same triangles are
// drawn in the same run by Mesa's llvmpipe through OSMesa with one thread
// (LP_NUM_THREADS=0) into a 5-6-5 buffer with a 16-bit depth buffer, with the
// same texture filter, fog, culling and batching.
//
// Arguments: width, height, filter (0 nearest, 1 linear). The "fps" counter
// is frames per second; compare the device and llvmpipe rows of one size,
// or better the rows of BM_DeviceAgainstLlvmpipe, which times both sides
// alternately in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/OsMesaHarness.h"
#include "bench/ThreadClock.h"
#include "platform/ddraw/D3D.h"
#include "platform/ddraw/DDrawSettings.h"
#include "platform/ddraw/PixelFormat.h"

namespace {

// The terrain is kCells * kCellSize = 512 units a side: x runs from -256 to 256 and z from 0 to
// 512. Boxes are placed well inside it, so a smaller grid could leave some standing beyond its
// edge.
constexpr int kCells = 64;
constexpr float kCellSize = 8.0f;
constexpr int kBoxCount = 160;
// Must divide kCells. MakeScene steps by this many rows and indexes one row of vertices past them,
// so with a remainder the last batch would reach beyond the end of the terrain.
constexpr int kBatchRows = 8;   // terrain rows a draw call: 65 x 9 vertices
// Linear fog keeps (kFogEnd - d) / (kFogEnd - kFogStart) of a surface's own colour: at d = 500
// that is 100 / 400, a quarter, the rest being sky colour.
constexpr float kFogStart = 200.0f;
constexpr float kFogEnd = 600.0f;
constexpr float kNear = 1.0f;
constexpr float kFar = 1000.0f;
// Radians: a third of pi, or 60 degrees, measured across the width of the picture (see
// Projection).
constexpr float kFov = 1.0471976f;
// Fog colour of both renderers. The clear colour in DeviceRig is spelled out as the same three
// bytes in its background material, so the two have to change together or distant terrain stands
// out against the sky.
const D3DCOLOR kSky = 0xFFA0B4DC;

// The scene in the device's own records, shared by both renderers.
struct Scene
{
    std::vector<D3DLVERTEX> terrain;   // (kCells + 1)^2, row by row from the near edge
    std::vector<std::vector<WORD>> batches;   // indices into a batch's own vertex range
    // First terrain row of the batch with the same index: 0, 8, ... 56. It counts rows, so drawing
    // multiplies it by kCells + 1 to get a vertex offset.
    std::vector<int> batchFirstRow;
    std::vector<D3DLVERTEX> box;   // 24 vertices
    std::vector<WORD> boxIndices;   // 36
    std::vector<D3DMATRIX> boxWorlds;
    D3DMATRIX view;
    std::vector<uint16_t> terrainTexture;   // 256 x 256, 5-6-5
    std::vector<uint16_t> boxTexture;       // 64 x 64
    // Triangles submitted per frame, before clipping and culling: 64 * 64 * 2 for the terrain plus
    // 160 * 12 for the boxes, 10112 in total.
    int triangles = 0;
};

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    return bench::MultiplyMatrices(a, b);
}

// Row-vector projection with w = z * t. Dividing by w gives x / (z * t), so the field of view is
// horizontal, and y is scaled by the aspect (4/3 at 640 x 480) to keep proportions. Depth becomes
// kFar * (z - kNear) / (z * (kFar - kNear)): 0 at the near plane, 1 at the far one. The common
// factor t cancels in the division.
D3DMATRIX Projection(float aspect)
{
    const float t = std::tan(kFov / 2.0f);
    D3DMATRIX m{};
    m._11 = 1.0f;
    m._22 = aspect;
    m._33 = kFar * t / (kFar - kNear);
    m._34 = t;
    m._43 = -kNear * kFar * t / (kFar - kNear);
    return m;
}

// A pure function of position, staying within 13 units of zero. MakeScene uses it for the
// vertices, for their normals and for the ground under the boxes, which is what keeps the three
// consistent.
float Height(float x, float z)
{
    return 9.0f * std::sin(x * 0.031f) * std::cos(z * 0.017f) + 4.0f * std::sin(z * 0.05f + x * 0.013f);
}

// Diffuse light baked into a vertex colour. The normal need not have unit length but must not be
// zero. A face turned from the sun keeps the base of 70. The tint shifts red up and blue down: the
// box top (0, 1, 0) with tint -20 has d = 0.8 and v = 218, hence red 198 and blue 238. The upper
// limit guards red and green and the lower one blue, so a negative tint needs v small enough to
// leave room for blue.
D3DCOLOR Shade(float nx, float ny, float nz, int tint)
{
    const float sun[3] = {-0.4f, 0.8f, 0.45f};
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    const float d = std::max(0.0f, (nx * sun[0] + ny * sun[1] + nz * sun[2]) / len);
    const int v = static_cast<int>(70.0f + 185.0f * d);
    const int r = std::min(255, v + tint), g = std::min(255, v), b = std::max(0, v - tint);
    return 0xFF000000u | static_cast<D3DCOLOR>(r) << 16 | static_cast<D3DCOLOR>(g) << 8 | static_cast<D3DCOLOR>(b);
}

Scene MakeScene()
{
    Scene scene;
    const float half = kCells * kCellSize / 2.0f;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i) {
            const float x = -half + i * kCellSize;
            const float z = j * kCellSize;
            const float y = Height(x, z);
            // Central differences: (h(x-1) - h(x+1), 2, h(z-1) - h(z+1)) is the surface normal
            // times two, which is why 2.0f is passed as its y part. That constant also keeps the
            // length away from zero on flat ground.
            const float nx = Height(x - 1, z) - Height(x + 1, z), nz = Height(x, z - 1) - Height(x, z + 1);
            // White specular: no vertex fog of their own, the device computes it.
            scene.terrain.push_back(D3DLVERTEX{x, y, z, 0, Shade(nx, 2.0f, nz, 10), 0xFFFFFFFF,
                                               static_cast<float>(i), static_cast<float>(j)});
        }
    // Indices count from the batch's own first vertex, so the same pattern serves all eight
    // batches. The largest is d for j = 7, i = 63: 518 + 66 = 584, the last of the 65 * 9 = 585
    // vertices handed to the draw call. Neighbouring batches share a row of vertices.
    for (int row = 0; row < kCells; row += kBatchRows) {
        std::vector<WORD> indices;
        for (int j = 0; j < kBatchRows; ++j)
            for (int i = 0; i < kCells; ++i) {
                // a and b are the near corners of the cell, c and d the far ones; a and c lie on
                // the lower x side.
                const WORD a = static_cast<WORD>(j * (kCells + 1) + i);
                const WORD b = static_cast<WORD>(a + 1);
                const WORD c = static_cast<WORD>(a + kCells + 1);
                const WORD d = static_cast<WORD>(c + 1);
                // Clockwise seen from above with the eye looking along +z.
                indices.insert(indices.end(), {c, d, b, c, b, a});
            }
        scene.triangles += static_cast<int>(indices.size() / 3);
        scene.batches.push_back(std::move(indices));
        scene.batchFirstRow.push_back(row);
    }

    // One box of side 6, lit per face.
    struct Face
    {
        // Outward normal and the two edge directions. In all six faces u cross v is -n, so u
        // points right and v up for a viewer outside the box. A face that broke this would be
        // wound the other way and be culled from outside.
        float n[3], u[3], v[3];
    };
    const Face faces[6] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Face& f : faces) {
        // Four new vertices per face, with none shared between faces, because colour and texture
        // coordinates differ from face to face at the same corner.
        const WORD base = static_cast<WORD>(scene.box.size());
        // Lower left, upper left, upper right, lower right as seen from outside: clockwise, like
        // the terrain. The indices below split them into the triangles 0 1 2 and 0 2 3.
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners) {
            // Corner = half side * (n + c0 * u + c1 * v). For the first face and corner (-1, -1)
            // this is (-3, -3, -3), with texture coordinates (0, 1), since v runs downward from
            // the top edge.
            float p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = 3.0f * (f.n[k] + c[0] * f.u[k] + c[1] * f.v[k]);
            scene.box.push_back(D3DLVERTEX{p[0], p[1], p[2], 0, Shade(f.n[0], f.n[1], f.n[2], -20), 0xFFFFFFFF,
                                           (c[0] + 1.0f) * 0.5f, (1.0f - c[1]) * 0.5f});
        }
        scene.boxIndices.insert(scene.boxIndices.end(),
                                {base, WORD(base + 1), WORD(base + 2), base, WORD(base + 2), WORD(base + 3)});
    }
    // Sixteen boxes a row, ten rows deep, nudged sideways by 0, 3 or 6 units so that columns don't
    // line up. Box 17 is in column 1, row 1: x = -150 + 20 + 6 = -124 and z = 40 + 260 / 9, about
    // 68.9.
    for (int k = 0; k < kBoxCount; ++k) {
        const float x = -150.0f + 300.0f * static_cast<float>(k % 16) / 15.0f + 3.0f * static_cast<float>(k % 3);
        const float z = 40.0f + 260.0f * static_cast<float>(k / 16) / 9.0f;
        // A different turn about the vertical axis for each box, so that their sides meet the view
        // at varied angles.
        const float a = 0.37f * static_cast<float>(k);
        D3DMATRIX world = Identity();
        world._11 = std::cos(a);
        world._13 = -std::sin(a);
        world._31 = std::sin(a);
        world._33 = std::cos(a);
        world._41 = x;
        // Half the side above the ground, which sets the bottom face at the terrain height under
        // the box's centre.
        world._42 = Height(x, z) + 3.0f;
        world._43 = z;
        scene.boxWorlds.push_back(world);
        scene.triangles += 12;
    }

    // The eye above the near edge, looking along +z and down.
    D3DMATRIX translate = Identity();
    translate._41 = 0.0f;
    // The translation is the negated eye position: the eye stands at (0, 45, -20), 20 units before
    // the grid's near edge.
    translate._42 = -45.0f;
    translate._43 = 20.0f;
    const float pitch = 0.3f;
    D3DMATRIX rotate = Identity();
    rotate._22 = std::cos(pitch);
    rotate._23 = -std::sin(pitch);
    rotate._32 = std::sin(pitch);
    rotate._33 = std::cos(pitch);
    // With row vectors the left factor applies first: the world is moved to the eye and then
    // pitched by 0.3 radians. Swapping the factors would turn the world about its origin instead
    // of about the eye.
    scene.view = Multiply(translate, rotate);

    // A fixed seed gives the same texels in each run, so results can be compared. The generator
    // returns bits 16 to 20 of its state, 0 to 31, because the low bits of such a generator repeat
    // quickly.
    uint32_t seed = 99;
    auto noise = [&seed]() {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 31);
    };
    scene.terrainTexture.resize(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int grass = ((x / 32 + y / 32) % 2) * 6;
            // The ranges are chosen to fit the 5-6-5 fields without clamping: red 8 to 21, green
            // 30 to 45, blue 6 to 13. Larger terms would spill into the neighbouring field when
            // shifted together. The 32-texel checks change red alone.
            const int r = 8 + noise() / 4 + grass, g = 30 + noise() / 2, b = 6 + noise() / 4;
            scene.terrainTexture[y * 256 + x] = static_cast<uint16_t>(r << 11 | g << 5 | b);
        }
    scene.boxTexture.resize(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            scene.boxTexture[y * 64 + x] = ((x / 8 + y / 8) % 2) ? 0x8C51 : 0x5AEB;
    return scene;
}

// With BRANNOCH_BENCH_DUMP set to a folder, each rig writes its last frame
// there, to check that both draw the same picture.
using bench::DumpFrame;

const Scene& TheScene()
{
    // Built on the first call and then shared by reference, so both renderers read identical
    // vertices, indices and texels. The rigs call this while being set up, which keeps the
    // building out of the timed loops.
    static const Scene scene = MakeScene();
    return scene;
}

// ---- the software device ------------------------------------------------------

class DeviceRig
{
public:
    // Sets up the device in stages and returns at the first one that fails, leaving ok false and
    // the later pointers null for the destructor to skip. Callers must test ok before drawing.
    DeviceRig(int width, int height, bool linear) : mWidth(width), mHeight(height)
    {
        // The settings are reached through a static accessor and so outlast a rig; they are reset
        // before DirectDraw is created, so that rigs start alike.
        DDrawSettings::Get().Reset();
        ok = DirectDrawCreate(nullptr, &mDirectDraw, nullptr) == DD_OK &&
             mDirectDraw->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&mDirect3D)) == DD_OK;
        if (!ok)
            return;
        mTarget = Surface(width, height, PixelFormat::Rgb565(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
        DDSURFACEDESC z{};
        z.dwSize = sizeof(z);
        z.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
        z.dwWidth = width;
        z.dwHeight = height;
        z.dwZBufferBitDepth = 16;
        z.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
        // The order matters: Direct3D expects the depth surface to be attached to the target
        // before a device is created on it, and a viewport to be added to the device before it is
        // given its data or made current.
        ok = mTarget != nullptr && mDirectDraw->CreateSurface(&z, &mDepth, nullptr) == DD_OK &&
             mTarget->AddAttachedSurface(mDepth) == DD_OK &&
             mDirect3D->CreateDevice(IID_IDirect3DRGBDevice, mTarget, &mDevice) == D3D_OK &&
             mDirect3D->CreateViewport(&mViewport, nullptr) == D3D_OK && mDevice->AddViewport(mViewport) == D3D_OK;
        if (!ok)
            return;
        D3DVIEWPORT2 data{};
        data.dwSize = sizeof(data);
        data.dwWidth = width;
        data.dwHeight = height;
        // The clip volume matches what Projection yields after the division: x and y from -1 to 1,
        // with y starting at the top, and depth from 0 (left by the zeroed record) to 1.
        data.dvClipX = -1.0f;
        data.dvClipY = 1.0f;
        data.dvClipWidth = 2.0f;
        data.dvClipHeight = 2.0f;
        data.dvMaxZ = 1.0f;
        ok = mViewport->SetViewport2(&data) == D3D_OK && mDevice->SetCurrentViewport(mViewport) == D3D_OK;
        IDirect3DMaterial2* material = nullptr;
        ok = ok && mDirect3D->CreateMaterial(&material, nullptr) == D3D_OK;
        if (!ok)
            return;
        // Viewport clears take their colour from a background material, so the sky colour goes in
        // through one. The rig keeps the reference until its destructor.
        mBackground = material;
        D3DMATERIAL m{};
        m.dwSize = sizeof(m);
        m.diffuse = D3DCOLORVALUE{0xA0 / 255.0f, 0xB4 / 255.0f, 0xDC / 255.0f, 1.0f};
        D3DMATERIALHANDLE handle = 0;
        ok = material->SetMaterial(&m) == D3D_OK && material->GetHandle(mDevice, &handle) == D3D_OK &&
             mViewport->SetBackground(handle) == D3D_OK;

        const Scene& scene = TheScene();
        // Needs the device to exist already, as Texture asks it for a handle.
        mTerrainTexture = Texture(256, scene.terrainTexture);
        mBoxTexture = Texture(64, scene.boxTexture);
        D3DMATRIX projection = Projection(static_cast<float>(width) / static_cast<float>(height));
        D3DMATRIX view = scene.view;
        mDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
        mDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        // The game's states for the terrain pass.
        mDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
        mDevice->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
        mDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
        mDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, linear ? D3DFILTER_LINEAR : D3DFILTER_NEAREST);
        mDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, linear ? D3DFILTER_LINEAR : D3DFILTER_NEAREST);
        mDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
        mDevice->SetRenderState(D3DRENDERSTATE_FOGCOLOR, kSky);
        mDevice->SetLightState(D3DLIGHTSTATE_FOGMODE, D3DFOG_LINEAR);
        // Light states take a DWORD, and the fog distances travel as the bit pattern of the float.
        // A numeric conversion would send the integer 200, which reads back as a float close to
        // zero.
        mDevice->SetLightState(D3DLIGHTSTATE_FOGSTART, std::bit_cast<DWORD>(kFogStart));
        mDevice->SetLightState(D3DLIGHTSTATE_FOGEND, std::bit_cast<DWORD>(kFogEnd));
        ok = ok && mTerrainTexture != 0 && mBoxTexture != 0;
    }

    ~DeviceRig()
    {
        // References go back roughly in reverse order of creation, textures first and the
        // DirectDraw object last. The null tests let this run after a constructor that stopped
        // halfway.
        for (IUnknown* object : mOwned)
            object->Release();
        if (mBackground != nullptr)
            mBackground->Release();
        if (mViewport != nullptr)
            mViewport->Release();
        if (mDevice != nullptr)
            mDevice->Release();
        if (mDepth != nullptr)
            mDepth->Release();
        if (mTarget != nullptr)
            mTarget->Release();
        if (mDirect3D != nullptr)
            mDirect3D->Release();
        if (mDirectDraw != nullptr)
            mDirectDraw->Release();
    }

    // The terrain as one fan of four vertices a cell, the way the game's
    // terrain sends it, instead of indexed batches.
    void DrawFrame(bool cellFans)
    {
        const Scene& scene = TheScene();
        D3DRECT all{0, 0, mWidth, mHeight};
        mViewport->Clear(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        mDevice->BeginScene();
        // The world matrix still holds the last box's placement from the previous frame, so it has
        // to be reset before the terrain.
        D3DMATRIX identity = Identity();
        mDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
        mDevice->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, mTerrainTexture);
        if (cellFans) {
            D3DLVERTEX fan[4];
            for (int j = 0; j < kCells; ++j)
                for (int i = 0; i < kCells; ++i) {
                    // The fan c, d, b, a splits into c d b and c b a, the same two triangles with
                    // the same winding as the indexed batches. The picture's geometry is therefore
                    // equal, but it takes 4096 draw calls instead of 8.
                    const D3DLVERTEX* row = &scene.terrain[j * (kCells + 1) + i];
                    fan[0] = row[kCells + 1];
                    fan[1] = row[kCells + 2];
                    fan[2] = row[1];
                    fan[3] = row[0];
                    mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DVT_LVERTEX, fan, 4, 0);
                }
        } else {
            for (size_t b = 0; b < scene.batches.size(); ++b) {
                // The draw calls take non-const pointers, hence the casts. The scene is shared
                // with later frames and with the other renderer, so its contents must stay as they
                // are.
                auto* first = const_cast<D3DLVERTEX*>(&scene.terrain[scene.batchFirstRow[b] * (kCells + 1)]);
                auto& indices = const_cast<std::vector<WORD>&>(scene.batches[b]);
                mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_LVERTEX, first, (kCells + 1) * (kBatchRows + 1),
                                              indices.data(), static_cast<DWORD>(indices.size()), 0);
            }
        }
        mDevice->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, mBoxTexture);
        auto* box = const_cast<D3DLVERTEX*>(scene.box.data());
        auto* boxIndices = const_cast<WORD*>(scene.boxIndices.data());
        for (const D3DMATRIX& world : scene.boxWorlds) {
            // SetTransform takes a non-const pointer, so it gets a copy rather than the shared
            // matrix.
            D3DMATRIX m = world;
            mDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &m);
            mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_LVERTEX, box, 24, boxIndices, 36, 0);
        }
        mDevice->EndScene();
    }

    // Called after the timed loop. If the target cannot be locked, no picture is written and the
    // measurement stands.
    void Dump(const char* name)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        if (mTarget->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
            return;
        DumpFrame(name, static_cast<const uint16_t*>(desc.lpSurface), mWidth, mHeight, desc.lPitch, false);
        mTarget->Unlock(desc.lpSurface);
    }

    bool ok = false;

private:
    // Makes a surface in system memory and hands its one reference to the caller, or returns null
    // on failure. The target is released by its own member, texture surfaces through mOwned.
    IDirectDrawSurface* Surface(int width, int height, const DDPIXELFORMAT& format, DWORD caps)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddpfPixelFormat = format;
        desc.ddsCaps.dwCaps = caps | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface* surface = nullptr;
        if (mDirectDraw->CreateSurface(&desc, &surface, nullptr) != DD_OK)
            return nullptr;
        return surface;
    }

    // Uploads size * size texels and returns the device's handle, or 0 on failure, which the
    // constructor turns into ok = false. The surface and its texture interface enter mOwned as
    // soon as they exist, so an early return still leaves them to the destructor.
    D3DTEXTUREHANDLE Texture(int size, const std::vector<uint16_t>& texels)
    {
        IDirectDrawSurface* surface = Surface(size, size, PixelFormat::Rgb565(), DDSCAPS_TEXTURE);
        if (surface == nullptr)
            return 0;
        mOwned.push_back(surface);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
            return 0;
        // Copied row by row because lPitch, the distance between rows in bytes, may exceed the 2 *
        // size bytes that a row of texels fills.
        for (int y = 0; y < size; ++y)
            std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch, &texels[y * size], size * 2);
        surface->Unlock(desc.lpSurface);
        IDirect3DTexture2* texture = nullptr;
        if (surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture)) != DD_OK)
            return 0;
        mOwned.push_back(texture);
        D3DTEXTUREHANDLE handle = 0;
        texture->GetHandle(mDevice, &handle);
        return handle;
    }

    LONG mWidth;
    LONG mHeight;
    IDirectDraw* mDirectDraw = nullptr;
    IDirect3D2* mDirect3D = nullptr;
    IDirectDrawSurface* mTarget = nullptr;
    IDirectDrawSurface* mDepth = nullptr;
    IDirect3DDevice2* mDevice = nullptr;
    IDirect3DViewport2* mViewport = nullptr;
    IDirect3DMaterial2* mBackground = nullptr;
    D3DTEXTUREHANDLE mTerrainTexture = 0;
    D3DTEXTUREHANDLE mBoxTexture = 0;
    // Two references per texture: the surface and the texture interface queried from it, which
    // holds a count of its own.
    std::vector<IUnknown*> mOwned;
};

void RunDevice(benchmark::State& state, bool cellFans)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    // Built outside the loop, as the library times from the loop's start to its end; the dump
    // below falls outside it too.
    DeviceRig rig(width, height, state.range(2) != 0);
    if (!rig.ok) {
        state.SkipWithError("the device could not be set up");
        return;
    }
    for (auto _ : state)
        rig.DrawFrame(cellFans);
    const bool linear = state.range(2) != 0;
    rig.Dump(cellFans ? (linear ? "device-fans-linear" : "device-fans") : (linear ? "device-linear" : "device"));
    // A rate counter is divided by the measured time, which is processor time unless a benchmark
    // asks for real time: 200 frames in 2 seconds give 100.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = TheScene().triangles;
}

void BM_DeviceFrame(benchmark::State& state)
{
    RunDevice(state, false);
}

void BM_DeviceFrameCellFans(benchmark::State& state)
{
    RunDevice(state, true);
}

BENCHMARK(BM_DeviceFrame)->Args({640, 480, 0})->Args({1024, 768, 0})->Args({640, 480, 1})->Args({1024, 768, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceFrameCellFans)->Args({640, 480, 0})->Args({1024, 768, 0})->Unit(benchmark::kMillisecond);

// ---- llvmpipe through OSMesa --------------------------------------------------

#if defined(BRANNOCH_HAVE_OSMESA)

class MesaRig
{
public:
    // GL calls act on the current context, so the target is constructed first, in the initializer
    // list, and nothing else is attempted if it failed.
    MesaRig(int width, int height, bool linear) : mTarget(width, height)
    {
        if (!mTarget.ok)
            return;
        const Scene& scene = TheScene();
        mTerrainTexture = bench::OsMesaTarget::UploadTexture(256, 256, scene.terrainTexture, linear);
        mBoxTexture = bench::OsMesaTarget::UploadTexture(64, 64, scene.boxTexture, linear);
        // Vertex arrays in GL's layout (colours as R, G, B, A bytes).
        auto convert = [](const std::vector<D3DLVERTEX>& in, std::vector<float>& xyz, std::vector<uint8_t>& rgba,
                          std::vector<float>& uv) {
            for (const D3DLVERTEX& v : in) {
                xyz.insert(xyz.end(), {v.x, v.y, v.z});
                // A D3DCOLOR is 0xAARRGGBB, while GL reads four bytes in the order R, G, B, A:
                // 0xFFA0B4DC becomes A0, B4, DC, FF. Shifting gives this order whatever the
                // machine's byte order.
                rgba.insert(rgba.end(), {static_cast<uint8_t>(v.color >> 16), static_cast<uint8_t>(v.color >> 8),
                                         static_cast<uint8_t>(v.color), static_cast<uint8_t>(v.color >> 24)});
                uv.insert(uv.end(), {v.tu, v.tv});
            }
        };
        convert(scene.terrain, mTerrainXyz, mTerrainRgba, mTerrainUv);
        convert(scene.box, mBoxXyz, mBoxRgba, mBoxUv);

        bench::OsMesaTarget::LoadProjection(Projection(static_cast<float>(width) / static_cast<float>(height)));
        bench::OsMesaTarget::SetSceneStates(kSky, kFogStart, kFogEnd);
        // Enabled once and left on; DrawFrame just moves the array pointers.
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // GL keeps an error until it is asked for, so this one test covers the texture uploads and
        // states above as well.
        ok = glGetError() == GL_NO_ERROR;
        name = mTarget.name;
    }

    void DrawFrame()
    {
        const Scene& scene = TheScene();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Direct3D's row-major matrices for row vectors have the same memory layout as GL's
        // column-major ones for column vectors, so they load without a transpose. The terrain has
        // no world matrix of its own, so the view alone serves.
        glLoadMatrixf(&scene.view._11);
        glBindTexture(GL_TEXTURE_2D, mTerrainTexture);
        for (size_t b = 0; b < scene.batches.size(); ++b) {
            // The indices are relative to the batch, so the array pointers advance instead. Batch
            // 1 starts at row 8, vertex 520, which is float 1560 of the positions, byte 2080 of
            // the colours and float 1040 of the texture coordinates.
            const size_t first = static_cast<size_t>(scene.batchFirstRow[b]) * (kCells + 1);
            glVertexPointer(3, GL_FLOAT, 0, &mTerrainXyz[first * 3]);
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, &mTerrainRgba[first * 4]);
            glTexCoordPointer(2, GL_FLOAT, 0, &mTerrainUv[first * 2]);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(scene.batches[b].size()), GL_UNSIGNED_SHORT,
                           scene.batches[b].data());
        }
        glBindTexture(GL_TEXTURE_2D, mBoxTexture);
        glVertexPointer(3, GL_FLOAT, 0, mBoxXyz.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, mBoxRgba.data());
        glTexCoordPointer(2, GL_FLOAT, 0, mBoxUv.data());
        for (const D3DMATRIX& world : scene.boxWorlds) {
            // GL has a single model-view matrix where Direct3D keeps two. World comes first for
            // row vectors; the product is computed here per box and so counts in the frame's time.
            const D3DMATRIX modelView = Multiply(world, scene.view);
            glLoadMatrixf(&modelView._11);
            glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, scene.boxIndices.data());
        }
        // Waits until the frame is fully drawn. Without it GL may still have work queued when the
        // timer stops, and that work would be charged to a later frame or to none.
        glFinish();
    }

    void Dump() { mTarget.Dump("llvmpipe"); }

    bool ok = false;
    std::string name;

private:
    bench::OsMesaTarget mTarget;
    GLuint mTerrainTexture = 0;
    GLuint mBoxTexture = 0;
    std::vector<float> mTerrainXyz, mTerrainUv, mBoxXyz, mBoxUv;
    std::vector<uint8_t> mTerrainRgba, mBoxRgba;
};

void BM_LlvmpipeFrame(benchmark::State& state)
{
    MesaRig rig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
    if (!rig.ok) {
        state.SkipWithError("OSMesa could not be set up");
        return;
    }
    for (auto _ : state)
        rig.DrawFrame();
    rig.Dump();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = TheScene().triangles;
    state.SetLabel(rig.name);
}

BENCHMARK(BM_LlvmpipeFrame)->Args({640, 480, 0})->Args({1024, 768, 0})->Args({640, 480, 1})->Args({1024, 768, 1})
    ->Unit(benchmark::kMillisecond);

// Both sides in one run, in rounds of one block of ten frames each, the
// sides alternating: llvmpipe's first frame after the other side has drawn
// is two to four times slower than its next ones, and a block carries it as
// often as a game switching between them would. The counters are medians
// over the rounds of the milliseconds a frame, on the clock (device_ms,
// llvmpipe_ms) and in this thread's processor time (device_cpu_ms,
// llvmpipe_cpu_ms, steadier on a busy machine), and llvmpipe's time over
// the device's (speedup, cpu_speedup).
constexpr int kBlockFrames = 10;

// Takes its values by copy, so sorting leaves the caller's order alone. Values 4, 1, 3, 2 give
// 2.5, the mean of the middle two; an empty list gives 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

void BM_DeviceAgainstLlvmpipe(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool linear = state.range(2) != 0;
    // Both rigs stay alive for the whole run, so that alternating between them involves no setup.
    DeviceRig device(width, height, linear);
    MesaRig mesa(width, height, linear);
    if (!device.ok || !mesa.ok) {
        state.SkipWithError("a side could not be set up");
        return;
    }
    std::vector<double> deviceMs, mesaMs, deviceCpu, mesaCpu;
    // Runs one block and appends its mean milliseconds per frame to both lists: 10 frames in 0.05
    // seconds add 5.0. The processor-time readings lie inside the wall-clock ones.
    auto block = [](auto&& frame, std::vector<double>& wall, std::vector<double>& cpu) {
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = bench::ThreadSeconds();
        for (int i = 0; i < kBlockFrames; ++i)
            frame();
        cpu.push_back(1000.0 * (bench::ThreadSeconds() - startCpu) / kBlockFrames);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                       kBlockFrames);
    };
    // Untimed rounds first: llvmpipe's frames take a hundred or so to
    // settle in a new process (its shaders are compiled as they are met).
    std::vector<double> warmUp;
    // Ten rounds of ten frames make 100 frames a side. Both kinds of time go to the same list,
    // which is never read.
    for (int round = 0; round < 10; ++round) {
        block([&device] { device.DrawFrame(false); }, warmUp, warmUp);
        block([&mesa] { mesa.DrawFrame(); }, warmUp, warmUp);
    }
    // One iteration is a block on each side, 20 frames in all, so the library's own time column is
    // not a frame time; the counters are.
    for (auto _ : state) {
        block([&device] { device.DrawFrame(false); }, deviceMs, deviceCpu);
        block([&mesa] { mesa.DrawFrame(); }, mesaMs, mesaCpu);
    }
    const double d = Median(deviceMs), m = Median(mesaMs), dc = Median(deviceCpu), mc = Median(mesaCpu);
    state.counters["device_ms"] = d;
    state.counters["llvmpipe_ms"] = m;
    // A ratio of the two medians, above 1 when the device is faster: 12 ms against 4 ms gives 3. A
    // zero median yields 0 instead of a division by zero.
    state.counters["speedup"] = d > 0.0 ? m / d : 0.0;
    state.counters["device_cpu_ms"] = dc;
    state.counters["llvmpipe_cpu_ms"] = mc;
    state.counters["cpu_speedup"] = dc > 0.0 ? mc / dc : 0.0;
    state.SetLabel(mesa.name);
}

// Nine rounds; --benchmark_repetitions gives more runs of them.
BENCHMARK(BM_DeviceAgainstLlvmpipe)->Args({640, 480, 0})->Args({1024, 768, 0})->Args({640, 480, 1})
    ->Args({1024, 768, 1})->Iterations(9)->Unit(benchmark::kMillisecond);

#endif

} // namespace
