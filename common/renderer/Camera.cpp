/*
 * Ties a viewport and a scene callback to the renderer. Render makes both current before it draws
 * the view, and the destructor gives the viewport up, so a camera owns the viewport it was handed.
 */
#include "common/renderer/Camera.h"

#include "common/renderer/Renderer.h"

Camera::Camera()
{
    for (auto& plane : mPlanes) {
        plane[0] = 0.0f;
        plane[1] = 0.0f;
        plane[2] = 1.0f;
        plane[3] = 0.0f;
    }
}

Camera::~Camera()
{
    gRenderer.DeleteViewport(mViewport);
    mViewport = nullptr;
    mSceneCallback = nullptr;
    mName = nullptr;
}

void Camera::Initialize(Viewport* viewport, const char* name)
{
    mViewport = viewport;
    mName = name;
}

void Camera::Render()
{
    gRenderer.SelectViewport(mViewport);
    gRenderer.SetSceneCallback(mSceneCallback);
    gRenderer.RenderView(this);
}

void Camera::SetPosition(const Vector3& position)
{
    mPosition = position;
    mUseRotation = true;
}
