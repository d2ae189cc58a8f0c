// A view onto the world: where the eye is (position with a rotation, or a
// look-at target and up vector), the viewport it draws into and the scene
// callback that draws for it. The renderer keeps its cameras in a list and
// draws through each active one every frame; clearing the active flag makes
// the renderer delete the camera at the next frame.
#pragma once

#include "core/Quat.h"
#include "core/String.h"
#include "core/Vector3.h"

class Viewport;

class Camera
{
public:
    using SceneCallback = void (*)(Camera* camera);

    Camera();
    // Deletes the viewport through the renderer.
    virtual ~Camera();

    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // Called before Render each frame; nothing in the base camera.
    virtual void PreRender() {}
    virtual void Initialize(Viewport* viewport, const char* name);
    // Selects the viewport, installs the scene callback and draws the view.
    virtual void Render();

    void SetViewport(Viewport* viewport) { mViewport = viewport; }
    // Also switches the view to position and rotation.
    void SetPosition(const Vector3& position);

    float mPlanes[6][4];
    Vector3 mPosition{0.0f, 0.0f, 0.0f};
    Quat mRotation;
    bool mActive = true;
    String mName;
    Viewport* mViewport = nullptr;
    SceneCallback mSceneCallback = nullptr;
    bool mUseRotation = true;
    Vector3 mTarget{1.0f, 0.0f, 0.0f};
    Vector3 mUp{0.0f, 0.0f, 1.0f};
    float mFieldOfView = 1.562981f;
    float mAspectRatio = 1.0f;
    float mNearClip = 1.0f;
    float mFarClip = 5000.0f;
};
