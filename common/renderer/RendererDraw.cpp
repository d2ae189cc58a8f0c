// The renderer's primitive drawing and material binding: the two draw calls
// (forwarded to the device, or transformed, clipped and rasterised on the
// software path), the counting draw, textures and materials, the forwarding
// to the material library and the bitmap-surface cache, the box mesh and
// the screenshot writer.
#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/renderer/BitmapImage.h"
#include "common/renderer/ClipVertex.h"
#include "common/renderer/Clipper.h"
#include "common/renderer/Material.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/RenderStateCache.h"
#include "common/renderer/RendererFiles.h"
#include "common/renderer/RendererTrace.h"
#include "common/renderer/ScreenVertex.h"
#include "common/renderer/SoftwareRasterizer.h"
#include "common/renderer/SurfaceCache.h"
#include "common/renderer/Texture.h"
#include "common/renderer/Vertex.h"
#include "common/renderer/Viewport.h"
#include "core/LogStream.h"

namespace {

// These four values equal the Direct3D constants for triangle list, strip and fan and for the
// transformed-and-lit vertex type, so the same int can be compared here and cast straight to the
// device's enums when a call is forwarded.
constexpr int kTriangleList = 4;
constexpr int kTriangleStrip = 5;
constexpr int kTriangleFan = 6;
constexpr int kScreenVertices = 3;

// The software path's transform buffer: one call transforms at most this
// many lit vertices at a time; longer calls go through it in windows.
constexpr unsigned kTransformBufferSize = 1024;
// Both draw calls overwrite this one static array, so its contents hold only within a single lit
// draw, and two draws must not overlap.
ClipVertex sTransformBuffer[kTransformBufferSize];

// Lit, screen and clip-space vertices all share this stride. ConvertScreenVertices relies on it to
// write each converted vertex over its source.
constexpr size_t kVertexBytes = 32;

// Reads an element that is already in clip space, so on the screen-vertex path it must come after
// ConvertScreenVertices. Copying the bytes out avoids any alignment demand on the caller's array.
ClipVertex LoadClipVertex(const void* vertices, unsigned i)
{
    ClipVertex v;
    std::memcpy(&v, static_cast<const unsigned char*>(vertices) + static_cast<size_t>(i) * kVertexBytes, sizeof(v));
    return v;
}

// The software path's fog for the call being drawn: in linear fog mode a
// lit vertex gets its fog factor from its depth, as the device computes it;
// otherwise every vertex brings its own in its specular alpha.
struct SoftwareFog
{
    // When false, TransformVertex leaves the specular alpha as the vertex supplied it.
    bool linear = false;
    float start = 0.0f;
    float end = 1.0f;
    // The view-space depth of a model-space point: x, y, z, 1 times these.
    float depth[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
// Set by PrepareSoftwareFog at the start of each software draw and read by TransformVertex and
// LinearFogFactor, so it must be filled before the first vertex is transformed.
SoftwareFog sFog;

// The rasteriser's fog switch and colour from the render-state cache (fog
// enable 0 is on, fog mode 3 linear).
void PrepareSoftwareFog(Renderer& renderer)
{
    RenderStateCache& states = renderer.mRenderStateCache;
    const bool on = states.GetValue(RenderStateCache::kFogEnable) == 0;
    if (renderer.mRasterizer != nullptr) {
        renderer.mRasterizer->SetFogEnable(on);
        renderer.mRasterizer->SetFogColor(static_cast<uint32_t>(states.GetValue(RenderStateCache::kFogColor)));
    }
    sFog.linear = on && states.GetValue(RenderStateCache::kFogMode) == 3;
    // The cache stores render states as integers, and the fog distances are floats kept as raw bit
    // patterns. A numeric cast would give a wildly different distance.
    sFog.start = std::bit_cast<float>(states.GetValue(RenderStateCache::kFogStart));
    sFog.end = std::bit_cast<float>(states.GetValue(RenderStateCache::kFogEnd));
    if (sFog.linear) {
        const D3DMATRIX& w = renderer.mWorldMatrix;
        const D3DMATRIX& v = renderer.mViewMatrix;
        // Only the third column of world times view is worked out, since that column alone yields
        // the view-space z. With an identity world and a view that only moves z by 10, the four
        // values are 0, 0, 1, 10, and a point at z = 5 gets depth 15.
        sFog.depth[0] = w._11 * v._13 + w._12 * v._23 + w._13 * v._33 + w._14 * v._43;
        sFog.depth[1] = w._21 * v._13 + w._22 * v._23 + w._23 * v._33 + w._24 * v._43;
        sFog.depth[2] = w._31 * v._13 + w._32 * v._23 + w._33 * v._33 + w._34 * v._43;
        sFog.depth[3] = w._41 * v._13 + w._42 * v._23 + w._43 * v._33 + w._44 * v._43;
    }
}

// 255 (clear) nearer than the fog start, 0 beyond its end, linear between.
uint32_t LinearFogFactor(float depth)
{
    float f;
    // Equal start and end would divide by zero, so that case becomes a hard step at the end
    // distance. Otherwise, with start 10, end 50 and depth 20, f is 30 / 40 = 0.75 and the result
    // is 191.
    if (sFog.end != sFog.start)
        f = (sFog.end - depth) / (sFog.end - sFog.start);
    else
        f = depth < sFog.end ? 1.0f : 0.0f;
    // Written as a negated comparison so that a NaN also ends here as 0 and never reaches the
    // integer conversion below, which would be undefined for it.
    if (!(f > 0.0f))
        return 0;
    return f >= 1.0f ? 255u : static_cast<uint32_t>(f * 255.0f + 0.5f);
}

// (x, y, z, 1) x m into the first four fields; the rest as they are, but
// for the fog factor of linear fog, from the depth in view space.
ClipVertex TransformVertex(const void* vertices, unsigned i, const D3DMATRIX& m)
{
    Vertex in;
    std::memcpy(&in, static_cast<const unsigned char*>(vertices) + static_cast<size_t>(i) * kVertexBytes, sizeof(in));
    ClipVertex out;
    // Row-vector convention: the translation sits in the fourth row of the matrix. The result is
    // not divided by w, because clipping works on the undivided coordinates.
    out.x = in.x * m._11 + in.y * m._21 + in.z * m._31 + m._41;
    out.y = in.x * m._12 + in.y * m._22 + in.z * m._32 + m._42;
    out.z = in.x * m._13 + in.y * m._23 + in.z * m._33 + m._43;
    out.w = in.x * m._14 + in.y * m._24 + in.z * m._34 + m._44;
    out.color = in.color.mValue;
    out.specular = in.specular.mValue;
    if (sFog.linear) {
        const float depth = in.x * sFog.depth[0] + in.y * sFog.depth[1] + in.z * sFog.depth[2] + sFog.depth[3];
        // The fog factor replaces just the top byte of the specular colour; the lower three bytes
        // keep the vertex's own red, green and blue.
        out.specular = (out.specular & 0x00FFFFFFu) | LinearFogFactor(depth) << 24;
    }
    out.u = in.u;
    out.v = in.v;
    return out;
}

// The three vertex indices of triangle t of a list, strip or fan.
void TriangleIndices(int type, unsigned t, unsigned index[3])
{
    if (type == kTriangleList) {
        index[0] = 3 * t;
        index[1] = 3 * t + 1;
        index[2] = 3 * t + 2;
    } else if (type == kTriangleStrip) {
        index[0] = t;
        // Odd strip triangles swap their last two vertices so that all triangles keep the same
        // winding: t = 0 gives 0, 1, 2 and t = 1 gives 1, 3, 2. Without the swap every other
        // triangle would face the opposite way.
        index[1] = (t & 1) ? t + 2 : t + 1;
        index[2] = (t & 1) ? t + 1 : t + 2;
    } else {
        // Each fan triangle shares vertex 0, so t = 2 gives 0, 3, 4.
        index[0] = 0;
        index[1] = t + 1;
        index[2] = t + 2;
    }
}

// A list of 9 vertices makes 3 triangles, a strip or fan of 5 also makes 3. For strips and fans
// the count must be at least 2, or the unsigned subtraction wraps; DrawPrimitive rejects counts
// below 3 before calling this.
unsigned TriangleCount(int type, unsigned count)
{
    return type == kTriangleList ? count / 3 : count - 2;
}

} // namespace

// ---- primitives ---------------------------------------------------------------------

namespace {

// Hands the clipper one triangle as a complete Begin/End sequence. Strips and fans are split up by
// the callers, so exactly three vertices go in per sequence whatever the kind.
void FeedTriangle(Clipper& clipper, int kind, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
{
    clipper.Begin(kind);
    clipper.AddVertex(a);
    clipper.AddVertex(b);
    clipper.AddVertex(c);
    clipper.End();
}

// Pre-transformed vertices become clip-space vertices in the caller's own
// array. False (nothing converted) without a viewport of some width.
bool ConvertScreenVertices(void* vertices, unsigned count, const Viewport* viewport, float aspect)
{
    if (viewport == nullptr || viewport->mData.dwWidth == 0)
        return false;
    const float x0 = static_cast<float>(viewport->mData.dwX);
    const float y0 = static_cast<float>(viewport->mData.dwY);
    // Horizontal pixels map to -1..1 across the viewport. For a viewport at x = 0 that is 640
    // wide, sx = 320 gives 0 and sx = 640 gives 1, before the multiplication by w.
    const float scale = 2.0f / static_cast<float>(viewport->mData.dwWidth);
    auto* bytes = static_cast<unsigned char*>(vertices);
    for (unsigned i = 0; i < count; ++i) {
        ScreenVertex s;
        std::memcpy(&s, bytes + static_cast<size_t>(i) * kVertexBytes, sizeof(s));
        // Screen vertices carry the reciprocal of w. The position is multiplied back by w so that
        // the later perspective divide returns the same screen point.
        const float w = 1.0f / s.rhw;
        ClipVertex c;
        c.x = w * (scale * (s.sx - x0) - 1.0f);
        // Vertical pixels use the width-based scale too, corrected by the aspect ratio, and are
        // negated because screen y grows downwards. With a 640x480 viewport at the origin and an
        // aspect of 640 / 480, sy = 240 gives 0 and sy = 0 gives +w.
        c.y = -w * (scale * ((s.sy - y0) * aspect) - 1.0f);
        c.z = w * s.sz;
        c.w = w;
        c.color = s.color;
        c.specular = s.specular;
        c.u = s.tu;
        c.v = s.tv;
        // The source vertex is gone after this. A caller that wants to draw the same array again
        // as screen vertices has to refill it first, or clip-space values would be converted a
        // second time.
        std::memcpy(bytes + static_cast<size_t>(i) * kVertexBytes, &c, sizeof(c));
    }
    return true;
}

} // namespace

// Only triangle lists, strips and fans take the software path; other primitive types go to the
// device even when the software rasteriser is on. The stricter count and pointer checks below
// therefore apply to software drawing alone.
HRESULT Renderer::DrawPrimitive(int type, int vertexType, void* vertices, unsigned count, unsigned flags)
{
    if (count == 0)
        return E_INVALIDARG;
    if (!mSoftwareRasterizer || (type != kTriangleList && type != kTriangleStrip && type != kTriangleFan)) {
        if (mDevice == nullptr)
            return DDERR_INVALIDOBJECT;
        return mDevice->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(type), static_cast<D3DVERTEXTYPE>(vertexType),
                                      vertices, count, flags);
    }
    if (type == kTriangleList && count % 3 != 0)
        return E_INVALIDARG;
    if (count < 3 || vertices == nullptr)
        return E_INVALIDARG;
    // Without a clipper nothing is drawn, yet the call reports success. The same holds for screen
    // vertices that have no usable viewport.
    if (mPolygonClipper == nullptr)
        return D3D_OK;
    Clipper& clipper = *mPolygonClipper;
    // Has to come before any TransformVertex call, which takes its fog settings from here.
    PrepareSoftwareFog(*this);
    const unsigned triangles = TriangleCount(type, count);
    unsigned index[3];

    if (vertexType == kScreenVertices) {
        if (!ConvertScreenVertices(vertices, count, mCurrentViewport, mAspectRatio))
            return D3D_OK;
        for (unsigned t = 0; t < triangles; ++t) {
            TriangleIndices(type, t, index);
            FeedTriangle(clipper, type, LoadClipVertex(vertices, index[0]), LoadClipVertex(vertices, index[1]),
                         LoadClipVertex(vertices, index[2]));
        }
        return D3D_OK;
    }

    // Lit vertices go through the transform buffer in windows of at most
    // its size; a fan keeps its centre vertex aside.
    const D3DMATRIX& m = mWorldViewProjectionMatrix;
    // Every fan triangle needs vertex 0. Holding it outside the buffer lets the window move along
    // the rim; otherwise a long fan could not keep both its centre and its later vertices in one
    // window.
    ClipVertex centre{};
    if (type == kTriangleFan)
        centre = TransformVertex(vertices, 0, m);
    unsigned windowStart = 0;
    unsigned windowCount = 0;
    for (unsigned t = 0; t < triangles; ++t) {
        TriangleIndices(type, t, index);
        unsigned low = type == kTriangleFan ? index[1] : std::min({index[0], index[1], index[2]});
        unsigned high = std::max({index[0], index[1], index[2]});
        // A triangle must lie wholly inside the window; if not, the window restarts at its lowest
        // vertex. In a list of 3000 vertices the first window holds 0 to 1023. Triangle 341 needs
        // 1023 to 1025, so the next window starts at 1023 and vertex 1023 is transformed twice.
        // The initial count of 0 makes the first triangle fill the buffer.
        if (low < windowStart || high >= windowStart + windowCount) {
            windowStart = low;
            windowCount = std::min(kTransformBufferSize, count - low);
            for (unsigned i = 0; i < windowCount; ++i)
                sTransformBuffer[i] = TransformVertex(vertices, windowStart + i, m);
        }
        // Turns a vertex number of the whole call into a buffer slot. The references it returns
        // are good only until the window is refilled.
        auto at = [&](unsigned i) -> const ClipVertex& {
            return (type == kTriangleFan && i == 0) ? centre : sTransformBuffer[i - windowStart];
        };
        FeedTriangle(clipper, type, at(index[0]), at(index[1]), at(index[2]));
    }
    return D3D_OK;
}

// Unlike DrawPrimitive, this sends strips and fans to the device as well; only indexed triangle
// lists are drawn in software.
HRESULT Renderer::DrawIndexedPrimitive(int type, int vertexType, void* vertices, unsigned count,
                                       const uint16_t* indices, unsigned indexCount, unsigned flags)
{
    if (!mSoftwareRasterizer || type != kTriangleList) {
        if (mDevice == nullptr)
            return DDERR_INVALIDOBJECT;
        return mDevice->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(type),
                                             static_cast<D3DVERTEXTYPE>(vertexType), vertices, count,
                                             const_cast<WORD*>(indices), indexCount, flags);
    }
    // Leftover indices that do not complete a triangle are ignored: 8 indices draw two triangles.
    // Fewer than 3 count as a successful empty draw, even with null pointers.
    const unsigned used = indexCount - indexCount % 3;
    if (used == 0)
        return D3D_OK;
    if (vertices == nullptr || indices == nullptr)
        return E_INVALIDARG;
    // An index past the vertices would read outside the caller's array.
    for (unsigned i = 0; i < used; ++i)
        if (indices[i] >= count)
            return E_INVALIDARG;
    if (mPolygonClipper == nullptr)
        return D3D_OK;
    Clipper& clipper = *mPolygonClipper;
    PrepareSoftwareFog(*this);

    if (vertexType == kScreenVertices) {
        // The whole array is converted once, before any triangle is fed. Converting triangle by
        // triangle would run shared vertices through the conversion more than once.
        if (!ConvertScreenVertices(vertices, count, mCurrentViewport, mAspectRatio))
            return D3D_OK;
        for (unsigned i = 0; i < used; i += 3)
            FeedTriangle(clipper, kTriangleList, LoadClipVertex(vertices, indices[i]),
                         LoadClipVertex(vertices, indices[i + 1]), LoadClipVertex(vertices, indices[i + 2]));
        return D3D_OK;
    }

    const D3DMATRIX& m = mWorldViewProjectionMatrix;
    // When all vertices fit, each is transformed once however many triangles share it, and the
    // indices address the buffer directly.
    if (count <= kTransformBufferSize) {
        for (unsigned i = 0; i < count; ++i)
            sTransformBuffer[i] = TransformVertex(vertices, i, m);
        for (unsigned i = 0; i < used; i += 3)
            FeedTriangle(clipper, kTriangleList, sTransformBuffer[indices[i]], sTransformBuffer[indices[i + 1]],
                         sTransformBuffer[indices[i + 2]]);
        return D3D_OK;
    }
    // More vertices than the buffer holds: each triangle transforms its own.
    for (unsigned i = 0; i < used; i += 3)
        FeedTriangle(clipper, kTriangleList, TransformVertex(vertices, indices[i], m),
                     TransformVertex(vertices, indices[i + 1], m), TransformVertex(vertices, indices[i + 2], m));
    return D3D_OK;
}

// Draws lit triangles while keeping the statistics and calling the optional hooks around the draw.
HRESULT Renderer::DrawIndexedTriangles(Vertex* vertices, int count, const uint16_t* indices, int indexCount,
                                       unsigned flags)
{
    // The counts are cast to unsigned further down, where a negative value would turn into a huge
    // one.
    if (count < 0 || indexCount < 0)
        return E_INVALIDARG;
    // Counted before drawing, so a draw that fails is still included. A partial triangle is not: 8
    // indices add 2.
    mTrianglesDrawn += indexCount / 3;
    mVerticesDrawn += count;
    if (mBeforeLitDraw != nullptr)
        mBeforeLitDraw(vertices, count);
    const HRESULT hr = DrawIndexedPrimitive(kTriangleList, D3DVT_LVERTEX, vertices, static_cast<unsigned>(count),
                                           indices, static_cast<unsigned>(indexCount), flags);
    // Runs whether or not the draw succeeded, so a before-hook is matched by its after-hook
    // whenever both are set.
    if (mAfterLitDraw != nullptr)
        mAfterLitDraw(vertices, count);
    return hr;
}

// ---- textures and materials -------------------------------------------------------------

bool Renderer::SetTexture(Texture* texture)
{
    // The rasteriser's texture is cleared first, so passing null or having textures switched off
    // leaves it untextured instead of still using the previous texture.
    if (mSoftwareRasterizer && mRasterizer != nullptr)
        mRasterizer->ClearTexture();
    HRESULT hr;
    if (mTexturesOn && texture != nullptr) {
        texture->BeforeDraw();
        hr = mDevice != nullptr ? mDevice->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, texture->mHandle)
                                : DDERR_INVALIDOBJECT;
        // Recorded even if the device call above failed, and the rasteriser is still given the
        // texture. The failure shows only in the return value and mLastResult.
        mCurrentTexture = texture;
        if (mSoftwareRasterizer && mRasterizer != nullptr) {
            mRasterizer->SetTexture(texture->mSurface3);
            DDCOLORKEY key{};
            IDirectDrawSurface3* surface = texture->mSurface3;
            // DirectDraw reports an error when a surface has no source colour key, so success here
            // is the test for a keyed texture.
            const bool keyed = surface != nullptr && SUCCEEDED(surface->GetColorKey(DDCKEY_SRCBLT, &key));
            if (keyed)
                mRasterizer->SetColorKey(static_cast<uint16_t>(key.dwColorSpaceLowValue));
            // Keying on, a texture without a key would lose the texels that
            // match the key of the one before.
            mTextureUnkeyed = !keyed;
            // As with the fog switch, a cached value of 0 means on. The rasteriser keys only when
            // the state asks for it and the texture has a key.
            const bool keying = mRenderStateCache.GetValue(RenderStateCache::kColorKeyEnable) == 0;
            mRasterizer->SetColorKeyEnable(keyed && keying);
        }
    } else {
        hr = mDevice != nullptr ? mDevice->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0) : DDERR_INVALIDOBJECT;
        mCurrentTexture = nullptr;
    }
    if (FAILED(hr)) {
        mLastResult = hr;
        RendererTrace("Renderer::SetTexture() failed", hr);
        return false;
    }
    return true;
}

bool Renderer::SetMaterial(Material* material)
{
    // A null material is valid: it selects handle 0 and, with texturing on, also unbinds the
    // texture.
    const D3DMATERIALHANDLE handle = material != nullptr ? material->mHandle : 0;
    const HRESULT hr = mDevice != nullptr ? mDevice->SetLightState(D3DLIGHTSTATE_MATERIAL, handle) : DDERR_INVALIDOBJECT;
    if (FAILED(hr)) {
        mLastResult = hr;
        RendererTrace("Renderer::SetMaterial() failed", hr);
        return false;
    }
    // Two separate flags matter here: mTexturingOn decides whether a material changes the texture
    // at all, and mTexturesOn decides inside SetTexture whether the given texture is bound or
    // none. If this step fails, mCurrentMaterial keeps its old value although the device already
    // has the new handle.
    if (mTexturingOn && !SetTexture(material != nullptr ? material->mTexture : nullptr))
        return false;
    mCurrentMaterial = material;
    return true;
}

Material* Renderer::GetMaterial(const char* name, bool loadTexture)
{
    return mMaterialLibrary != nullptr ? mMaterialLibrary->GetMaterial(name, loadTexture) : nullptr;
}

bool Renderer::RemoveMaterial(Material* material)
{
    return mMaterialLibrary != nullptr && mMaterialLibrary->RemoveMaterial(material);
}

Material* Renderer::GetColorMaterial(const Color& color)
{
    return mMaterialLibrary != nullptr ? mMaterialLibrary->GetColorMaterial(color) : nullptr;
}

Surface* Renderer::LoadBitmapSurface(const char* fileName, int memoryKind)
{
    if (mSurfaceCache == nullptr || fileName == nullptr)
        return nullptr;
    return mSurfaceCache->Load(PathName(fileName), memoryKind != 0);
}

void Renderer::ReleaseBitmapSurface(Surface* surface)
{
    if (mSurfaceCache != nullptr)
        mSurfaceCache->Release(surface);
}

void Renderer::CreateDefaultMaterial()
{
    // Owned through mDefaultMaterial until DeleteDefaultMaterial. The pointer is overwritten
    // without deleting what it held, so the two calls must be paired.
    auto* material = new Material();
    material->Create();
    material->SetDiffuse(0, 0, 0, 255);
    material->Update();
    mDefaultMaterial = material;
}

void Renderer::DeleteDefaultMaterial()
{
    // Dropped before the delete so that mCurrentMaterial is not left pointing at freed memory.
    if (mCurrentMaterial == mDefaultMaterial)
        mCurrentMaterial = nullptr;
    delete mDefaultMaterial;
    mDefaultMaterial = nullptr;
}

// ---- the box mesh ----------------------------------------------------------------------

void Renderer::BuildBoxMesh(float width, float height, float depth, Mesh* mesh)
{
    // The mesh must already have room for 8 vertices, 6 vertex records and 12 faces; this only
    // fills them in. The box is centred on the origin.
    if (mesh == nullptr)
        return;
    const float hx = width / 2.0f;
    const float hy = height / 2.0f;
    const float hz = depth / 2.0f;
    // The bits of the index choose the corner: 4 negates x, 2 negates y and 1 negates z. Vertex 5
    // is therefore (-hx, hy, -hz).
    for (int i = 0; i < 8; ++i)
        mesh->SetVertexPositionXYZ(i, (i & 4) ? -hx : hx, (i & 2) ? -hy : hy, (i & 1) ? -hz : hz);
    // The order matters, as the last column of kFaces refers to these by position.
    const Vector3 normals[6] = {{0.0f, 0.0f, 1.0f},  {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f},
                                {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f},  {-1.0f, 0.0f, 0.0f}};
    for (int i = 0; i < 6; ++i) {
        VertexRecord& record = mesh->GetVertexRecord(i);
        record.mNormal = normals[i];
        record.mColor.Set(100, 100, 100, 255);
    }
    // Each row holds three corner numbers and then the normal they share. Row 0 uses corners 0, 2
    // and 1, all on the +x side, with normal 4, which is +x. Every triangle is wound so that the
    // cross product of its first two edges, taken from the first corner, points along that normal;
    // changing the order of corners would turn a face inside out.
    static const int kFaces[12][4] = {{0, 2, 1, 4}, {3, 1, 2, 4}, {1, 3, 7, 1}, {7, 5, 1, 1},
                                      {7, 6, 5, 5}, {4, 5, 6, 5}, {0, 4, 2, 0}, {6, 2, 4, 0},
                                      {0, 1, 4, 2}, {1, 5, 4, 2}, {6, 3, 2, 3}, {6, 7, 3, 3}};
    for (int i = 0; i < 12; ++i) {
        Face& face = mesh->GetFace(i);
        face.mOwner = mesh;
        face.SetVertexIndices(kFaces[i][0], kFaces[i][1], kFaces[i][2]);
        face.SetNormalIndices(kFaces[i][3], kFaces[i][3], kFaces[i][3]);
    }
}

// ---- screenshots ----------------------------------------------------------------------

bool Renderer::SaveBackBuffer(const String& fileName)
{
    return SaveSurfaceToBitmap(&mBackBuffer, fileName);
}

// Builds the whole 24-bit bitmap in memory, releases the surface and only then opens the file, so
// the surface is not held locked during disk work. Unsuccessful locking does not fail the call:
// the picture is written black.
bool Renderer::SaveSurfaceToBitmap(Surface* surface, const String& fileName)
{
    if (surface == nullptr) {
        gLogStream << "renderer: SaveSurfaceToBitmap passed a null surface" << "\n";
        gLogStream.Flush();
        return false;
    }
    const int32_t height = surface->mHeight > 0 ? surface->mHeight : 0;
    const int32_t sourceWidth = surface->mWidth > 0 ? surface->mWidth : 0;
    // Rounding the width up to a multiple of 4 makes each row of 3-byte pixels a multiple of 4
    // bytes long, as the format demands. A width of 641 becomes 644, or 1932 bytes, and the extra
    // columns are part of the saved image.
    const int32_t width = (sourceWidth + 3) / 4 * 4;
    BitmapImage image;
    // The letters BM as stored in little-endian order.
    image.mFileHeader.bfType = 0x4D42;
    image.mFileHeader.bfReserved1 = 0;
    image.mFileHeader.bfReserved2 = 0;
    // The pixels follow the 14-byte file header and the 40-byte info header directly, with no
    // palette between.
    image.mFileHeader.bfOffBits = 54;
    const DWORD imageSize = static_cast<DWORD>(3) * static_cast<DWORD>(width) * static_cast<DWORD>(height);
    image.mFileHeader.bfSize = imageSize + 54;
    image.mInfoHeader.biSize = 40;
    image.mInfoHeader.biWidth = width;
    image.mInfoHeader.biHeight = height;
    image.mInfoHeader.biPlanes = 1;
    image.mInfoHeader.biBitCount = 24;
    image.mInfoHeader.biCompression = 0;
    image.mInfoHeader.biSizeImage = imageSize;
    image.mInfoHeader.biXPelsPerMeter = 4740;
    image.mInfoHeader.biYPelsPerMeter = 4740;
    image.mInfoHeader.biClrUsed = 0;
    image.mInfoHeader.biClrImportant = 0;
    image.mPaletteCount = 0;
    // Zero filling makes anything not copied below black: the padding columns, palettised surfaces
    // and surfaces that could not be locked.
    image.mPixels.assign(imageSize, 0);

    void* bits = nullptr;
    DDSURFACEDESC desc{};
    if (height > 0 && sourceWidth > 0 && surface->Lock(&bits, &desc) && bits != nullptr) {
        const DDPIXELFORMAT& format = desc.ddpfPixelFormat;
        if (!(format.dwFlags & DDPF_PALETTEINDEXED8)) {
            const DWORD masks[3] = {format.dwRBitMask, format.dwGBitMask, format.dwBBitMask};
            int shifts[3];
            DWORD scales[3];
            for (int c = 0; c < 3; ++c) {
                // Finds each channel's position and the factor that stretches it towards 255. A
                // red mask of 0xF800 gives shift 11, top 31 and scale 8, so full red becomes 248.
                // An empty mask gets scale 0 and that channel stays 0. The limit of 31 keeps the
                // shift within the width of the mask.
                shifts[c] = 0;
                while (masks[c] != 0 && shifts[c] < 31 && !((masks[c] >> shifts[c]) & 1u))
                    ++shifts[c];
                const DWORD top = masks[c] >> shifts[c];
                scales[c] = top != 0 ? 255u / top : 0u;
            }
            const bool wide = format.dwRGBBitCount == 32;
            const int32_t rows = std::min<int32_t>(height, static_cast<int32_t>(desc.dwHeight));
            const int32_t columns = std::min<int32_t>(sourceWidth, static_cast<int32_t>(desc.dwWidth));
            const auto* base = static_cast<const unsigned char*>(bits);
            for (int32_t i = 0; i < rows; ++i) {
                // A bitmap with positive height is stored bottom row first, so for a height of 480
                // output row 0 comes from surface row 479. Surface rows are lPitch bytes apart,
                // which can be more than the visible pixels need.
                const unsigned char* row = base + static_cast<size_t>(height - 1 - i) * static_cast<size_t>(desc.lPitch);
                uint8_t* out = image.mPixels.data() + static_cast<size_t>(i) * static_cast<size_t>(width) * 3;
                for (int32_t x = 0; x < columns; ++x) {
                    DWORD pixel;
                    if (wide) {
                        uint32_t value;
                        std::memcpy(&value, row + static_cast<size_t>(x) * 4, 4);
                        pixel = value;
                    } else {
                        uint16_t value;
                        std::memcpy(&value, row + static_cast<size_t>(x) * 2, 2);
                        pixel = value;
                    }
                    // Bitmap pixels are stored blue, green, red, the reverse of the order of the
                    // masks array.
                    out[3 * x + 0] = static_cast<uint8_t>(((pixel & masks[2]) >> shifts[2]) * scales[2]);
                    out[3 * x + 1] = static_cast<uint8_t>(((pixel & masks[1]) >> shifts[1]) * scales[1]);
                    out[3 * x + 2] = static_cast<uint8_t>(((pixel & masks[0]) >> shifts[0]) * scales[0]);
                }
            }
        }
        surface->Unlock();
    }

    std::ofstream out;
    if (!CreateRendererFile(out, fileName)) {
        gLogStream << "Unable to open file [" << fileName << "]" << "\n";
        gLogStream.Flush();
        return false;
    }
    // The explicit flush brings errors in buffered data to light here; left to the stream's
    // destructor, they would go unnoticed and the call would return true.
    if (image.Write(out) != BitmapImage::kOk || !out.flush()) {
        gLogStream << "An error occurred writing file " << fileName << "." << "\n";
        gLogStream.Flush();
        return false;
    }
    return true;
}
