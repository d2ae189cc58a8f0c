/*
 * Creates the Direct3D viewport interface, passes the D3DVIEWPORT2 record to it and derives the
 * side planes of the view volume. The owner fills mData, then calls Initialize once the renderer
 * has its Direct3D object and device, and Update after later changes. Update recomputes the planes
 * only when the device accepts the record.
 */
#include "common/renderer/Viewport.h"

#include <cmath>
#include <cstring>

#include "common/renderer/Face.h"
#include "common/renderer/Material.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/RendererTrace.h"

Viewport::Viewport(Renderer& renderer) : mRenderer(renderer)
{
    std::memset(&mData, 0, sizeof(mData));
    mData.dwSize = sizeof(D3DVIEWPORT2);
    mExtentRect.Reset();
    // Placeholder planes facing along z, in place until the first successful Update.
    for (auto& plane : mClipPlanes) {
        plane[0] = 0.0f;
        plane[1] = 0.0f;
        plane[2] = 1.0f;
        plane[3] = 0.0f;
    }
}

Viewport::~Viewport()
{
    ReleaseInterface();
}

bool Viewport::Initialize()
{
    if (mRenderer.mDirect3D == nullptr || mRenderer.mDevice == nullptr)
        return false;
    HRESULT hr = mRenderer.mDirect3D->CreateViewport(&mInterface, nullptr);
    if (FAILED(hr)) {
        mInterface = nullptr;
        RendererTrace("Viewport::Initialize:CreateViewport", hr);
        return false;
    }
    // The viewport has to belong to the device before Update can set its record.
    hr = mRenderer.mDevice->AddViewport(mInterface);
    if (FAILED(hr)) {
        RendererTrace("Viewport::Initialize:AddViewport", hr);
        ReleaseInterface();
        return false;
    }
    // The rectangle is inclusive: a 640 by 480 back buffer gives 0, 0, 639, 479.
    mClipRect.mLeft = 0;
    mClipRect.mTop = 0;
    mClipRect.mRight = mRenderer.mBackBuffer.mWidth - 1;
    mClipRect.mBottom = mRenderer.mBackBuffer.mHeight - 1;
    return Update();
}

bool Viewport::Update()
{
    if (mInterface == nullptr)
        return false;
    const HRESULT hr = mInterface->SetViewport2(&mData);
    if (FAILED(hr)) {
        RendererTrace("Viewport::Update::SetViewport2()", hr);
        // After this, further Update calls return false until Initialize makes a new interface.
        ReleaseInterface();
        return false;
    }
    ComputeClipPlanes();
    return true;
}

void Viewport::ComputeClipPlanes()
{
    const float nearClip = mRenderer.mNearClip;
    // Half the view's extent at the near plane. With t = 1, k = 1, no offset, dvClipX = -1 and
    // dvClipWidth = 2, left is -1 and right is 1. The scales and the aspect ratio must not be 0.
    const float t = nearClip * std::tan(mRenderer.mFieldOfView / 2.0f);
    const float k = mRenderer.mXScale / mRenderer.mAspectRatio;
    const float yScale = mRenderer.mYScale;
    const float left = t * (mData.dvClipX - mRenderer.mXOffset) / k;
    const float right = t * (mData.dvClipX + mData.dvClipWidth - mRenderer.mXOffset) / k;
    const float top = -t * (mData.dvClipY - mRenderer.mYOffset) / yScale;
    const float bottom = -t * (mData.dvClipY - mData.dvClipHeight - mRenderer.mYOffset) / yScale;
    const Vector3 lt(left, top, nearClip);
    const Vector3 lb(left, bottom, nearClip);
    const Vector3 rt(right, top, nearClip);
    const Vector3 rb(right, bottom, nearClip);
    auto minus = [](const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); };
    // Left, right, bottom, top. Each normal is the cross product of a near corner and the edge
    // leaving it; the edges run one way round the window, so swapping a pair would flip that
    // plane.
    const Vector3 planes[4] = {NormalizeVector(CrossProduct(lt, minus(lb, lt))),
                               NormalizeVector(CrossProduct(rb, minus(rt, rb))),
                               NormalizeVector(CrossProduct(lb, minus(rb, lb))),
                               NormalizeVector(CrossProduct(rt, minus(lt, rt)))};
    for (int i = 0; i < 4; ++i) {
        mClipPlanes[i][0] = planes[i].x;
        mClipPlanes[i][1] = planes[i].y;
        mClipPlanes[i][2] = planes[i].z;
        // The planes pass through the eye at the origin, so they have no distance term.
        mClipPlanes[i][3] = 0.0f;
    }
}

bool Viewport::SetBackgroundMaterial(Material* material)
{
    // A missing interface or material takes the same traced failure path as a device error.
    const HRESULT hr = mInterface != nullptr && material != nullptr ? mInterface->SetBackground(material->mHandle)
                                                                     : DDERR_INVALIDOBJECT;
    if (FAILED(hr)) {
        RendererTrace("Viewport::SetBackgroundMaterial()", hr);
        return false;
    }
    return true;
}

void Viewport::ReleaseInterface()
{
    if (mInterface != nullptr)
        mInterface->Release();
    // Cleared so that a second call, such as the destructor's, does not release it again.
    mInterface = nullptr;
}

// With dwX 100 and dwWidth 200 the range is 100 to 299: 50 becomes 100 and 400 becomes 299. With a
// width of 0 the upper bound wins, giving dwX - 1.
void Viewport::ClampClipRect()
{
    const int32_t left = static_cast<int32_t>(mData.dwX);
    const int32_t top = static_cast<int32_t>(mData.dwY);
    const int32_t right = static_cast<int32_t>(mData.dwX + mData.dwWidth) - 1;
    const int32_t bottom = static_cast<int32_t>(mData.dwY + mData.dwHeight) - 1;
    auto clamp = [](int32_t& v, int32_t low, int32_t high) {
        if (v < low)
            v = low;
        if (v > high)
            v = high;
    };
    clamp(mClipRect.mLeft, left, right);
    clamp(mClipRect.mRight, left, right);
    clamp(mClipRect.mTop, top, bottom);
    clamp(mClipRect.mBottom, top, bottom);
}
