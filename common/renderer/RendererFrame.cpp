// The renderer's frame: the camera walk with the scene callbacks, the
// overlay, viewport clears and the debug text lines.
#include <cstdio>

#include "common/renderer/Camera.h"
#include "common/renderer/Font.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/RendererTrace.h"
#include "common/renderer/SoftwareRasterizer.h"
#include "common/renderer/Viewport.h"
#include "platform/win32/TimeFunctions.h"

// Returns whether the frame was presented, which is not the same as whether it was drawn: with
// mPresentAtEndOfFrame off it is false for a complete frame.
bool Renderer::RenderFrame()
{
    BeforeFrame();
    BeginScene();
    // Without cameras the scene is still drawn once, through the default viewport and with a null
    // camera, which the scene callback must be ready to receive.
    if (mCameras == nullptr || mCameras->mCount == 0) {
        SelectViewport(mDefaultViewport);
        if (mClearEachFrame)
            ClearViewport();
        RenderView(nullptr);
    } else {
        using Node = SinglyLinkedListNode<MappingPair<String, Camera*>>;
        Node* node = mCameras->mHead;
        while (node != nullptr) {
            Camera* camera = node->mValue.mValue;
            if (camera != nullptr && camera->mActive) {
                camera->PreRender();
                camera->Render();
                // A callback may have released the renderer and its list.
                if (mCameras == nullptr)
                    break;
                node = node->mNext;
                continue;
            }
            // An inactive camera leaves the list and is deleted.
            Node* next = node->mNext;
            // The successor was read before this point because the node must not be used once it
            // is removed. A null camera entry takes this path too, and deleting null does nothing.
            SinglyLinkedListIterator<MappingPair<String, Camera*>> it(node);
            mCameras->Remove(it);
            delete camera;
            node = next;
        }
    }
    EndScene();
    bool presented = false;
    // Runs after EndScene, so the frame rate and the overlay land on top of the finished scene and
    // before the flip.
    AfterFrame(presented);
    return presented;
}

void Renderer::BeforeFrame()
{
    // When this returns false, the counters, the frame number and mFrameInProgress keep their
    // earlier values.
    if (!RestoreLostSurfaces())
        return;
    mTrianglesDrawn = 0;
    mVerticesDrawn = 0;
    mFrameInProgress = true;
    if (mSoftwareRasterizer && mRasterizer != nullptr) {
        // These targets are held until AfterFrame releases them, so the two calls must stay paired
        // under the same condition.
        mRasterizer->SetRenderTargets(mBackBuffer.mSurface3, mZBuffer.mSurface3);
        mRasterizer->SetZTestEnable(true);
        mRasterizer->SetZWriteEnable(true);
    }
    ++mFrameNumber;
}

void Renderer::AfterFrame(bool& presented)
{
    if (mShowFrameRate)
        DrawFrameRate();
    if (mOverlayCallback != nullptr)
        mOverlayCallback();
    // The software rasterizer gives up the surfaces only after the overlay callback has run, and
    // before Flip.
    if (mSoftwareRasterizer && mRasterizer != nullptr)
        mRasterizer->ReleaseRenderTargets();
    presented = mPresentAtEndOfFrame ? Flip() : false;
    mFrameInProgress = false;
}

// Sets the view and then runs the scene callback. A null camera means a view from the origin with
// a default Quat; otherwise mUseRotation chooses between the position with rotation and the
// look-at triple.
void Renderer::RenderView(Camera* camera)
{
    if (!mReady)
        return;
    if (camera == nullptr)
        SetViewFromPose(Vector3(0.0f, 0.0f, 0.0f), Quat());
    else if (camera->mUseRotation)
        SetViewFromPose(camera->mPosition, camera->mRotation);
    else
        SetViewLookAt(camera->mPosition, camera->mTarget, camera->mUp);
    // Cleared before the callback, so that no material from an earlier view counts as current.
    mCurrentMaterial = nullptr;
    if (mSceneCallback != nullptr)
        mSceneCallback(camera);
}

// Returns true when clearing is switched off, since there is then nothing to fail.
bool Renderer::ClearViewport()
{
    if (!mClearEachFrame)
        return true;
    if (mCurrentViewport == nullptr || mCurrentViewport->mInterface == nullptr) {
        RendererTrace("Viewport clear failed.", DDERR_INVALIDOBJECT);
        return false;
    }
    const D3DVIEWPORT2& data = mCurrentViewport->mData;
    // The rectangle wants edges, not sizes: dwX 100 with dwWidth 640 runs from 100 to 740.
    D3DRECT rect{static_cast<LONG>(data.dwX), static_cast<LONG>(data.dwY), static_cast<LONG>(data.dwX + data.dwWidth),
                 static_cast<LONG>(data.dwY + data.dwHeight)};
    DWORD flags = D3DCLEAR_TARGET;
    // The depth buffer is cleared only while the cached depth-test state is exactly 1.
    if (mRenderStateCache.GetValue(RenderStateCache::kZEnable) == 1)
        flags |= D3DCLEAR_ZBUFFER;
    const HRESULT hr = mCurrentViewport->mInterface->Clear(1, &rect, flags);
    if (FAILED(hr)) {
        mLastResult = hr;
        RendererTrace("Viewport clear failed.", hr);
        return false;
    }
    return true;
}

// Clears depth alone and, unlike ClearViewport, does not look at mClearEachFrame.
bool Renderer::ClearZBuffer()
{
    if (mRenderStateCache.GetValue(RenderStateCache::kZEnable) != 1)
        return true;
    if (mCurrentViewport == nullptr || mCurrentViewport->mInterface == nullptr) {
        RendererTrace("Viewport clear failed.", DDERR_INVALIDOBJECT);
        return false;
    }
    const D3DVIEWPORT2& data = mCurrentViewport->mData;
    D3DRECT rect{static_cast<LONG>(data.dwX), static_cast<LONG>(data.dwY), static_cast<LONG>(data.dwX + data.dwWidth),
                 static_cast<LONG>(data.dwY + data.dwHeight)};
    const HRESULT hr = mCurrentViewport->mInterface->Clear(1, &rect, D3DCLEAR_ZBUFFER);
    if (FAILED(hr)) {
        mLastResult = hr;
        RendererTrace("Viewport clear failed.", hr);
        return false;
    }
    return true;
}

TextItem& Renderer::SetTextLine(const String& text, int line, int color)
{
    TextItem& item = mTextLines.At(line);
    if (item.mX == -1) {
        item.mX = 4;
        item.mY = 16 + 12 * line;
    }
    item.mText = text;
    item.mPending = true;
    item.mColor = color;
    return item;
}

void Renderer::DrawTextLines()
{
    for (TextItem& item : mTextLines) {
        if (!item.mPending || item.mX < 0)
            continue;
        DrawText(item.mText, item.mX, item.mY, "Default", nullptr, item.mColor);
        // Each text is drawn once, so a line that should stay visible has to be set again for the
        // next frame.
        item.mPending = false;
    }
}

void Renderer::DrawText(const char* text, int x, int y, const char* fontName, Surface* target, int)
{
    if (text == nullptr || fontName == nullptr || mFonts == nullptr)
        return;
    if (target == nullptr)
        target = &mBackBuffer;
    for (MappingPair<String, Font*>& entry : *mFonts) {
        if (entry.mKey == fontName) {
            if (entry.mValue != nullptr)
                entry.mValue->DrawString(text, x, y, target);
            // The search ends at the first matching name even if its font is null. An unknown name
            // draws nothing.
            return;
        }
    }
}

void Renderer::DrawFrameRate()
{
    // The rate is measured over a whole sample: 20 frames in 400 ms give 1000 / 400 * 20 = 50.
    if (++mFramesSinceSample >= mFrameRateSampleLength) {
        mFramesSinceSample = 0;
        const DWORD now = GetTickCount();
        // Unsigned subtraction keeps the difference right when the tick count wraps round to 0.
        const DWORD elapsed = now - mLastFrameRateTick;
        // Frames faster than the clock's resolution leave the last value.
        if (elapsed != 0)
            mFrameRate = static_cast<int32_t>(1000.0 / static_cast<double>(elapsed) * mFrameRateSampleLength);
        mLastFrameRateTick = now;
    }
    char line[96];
    std::snprintf(line, sizeof(line), "FPS: %02d (%d,%d)", mFrameRate, mTrianglesDrawn, mVerticesDrawn);
    mFrameRateText = line;
    DrawText(line, mFrameRateX, mFrameRateY, "Default", &mBackBuffer, 0);
}
