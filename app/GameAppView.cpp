// GameApp's battle view: the switch between the tactical 3D view and the
// strategic map, and the size of the 3D view beside the control panel.
#include "app/GameApp.h"

#include "app/Display.h"
#include "app/GameInputHandler.h"
#include "app/Options.h"
#include "app/RenderCallbacks.h"
#include "common/renderer/Camera.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Viewport.h"
#include "core/LogStream.h"
#include "screens/CompassDial.h"
#include "screens/ControlPanel.h"

namespace {

// The compass sits this many pixels in from the view's right and bottom edges.
constexpr float kCompassMargin = 10.0f;
// The frame-rate text's offset from the view's top left corner.
constexpr int kFrameRateInset = 4;

} // namespace

void GameApp::SetViewMode(int mode, int)
{
    if (mode == mViewMode)
        return;
    // Only the two battle views exist; anything else would flip the view
    // button's label without changing the view.
    if (mode != 0 && mode != 1) {
        gLogStream << "SetViewMode: no view mode " << mode << "\n";
        gLogStream.Flush();
        return;
    }
    if (auto* input = dynamic_cast<GameInputHandler*>(mInputHandler))
        input->SetPendingCommand(0, true);
    if (mControlPanel != nullptr)
        mControlPanel->ToggleViewButtonText();

    const Renderer::SceneCallback scene = mode == 0 ? RenderTacticalScene : RenderStrategicScene;
    mViewMode = mode;
    gRenderer.SetSceneCallback(scene);
    gRenderer.SetOverlayCallback(RenderBattleOverlay);
    if (mMainCamera != nullptr)
        mMainCamera->mSceneCallback = scene;

    if (mControlPanel != nullptr)
        mControlPanel->UpdateActionButtons();
}

void GameApp::UpdateViewport()
{
    Viewport* viewport = gRenderer.mCurrentViewport;
    if (mDisplay == nullptr || viewport == nullptr)
        return;
    const ViewRect area = BattleViewArea();
    const int screenSize = mOptions != nullptr ? mOptions->mScreenSize : 10;
    const ViewRect view = ScaledViewRect(area.width, area.height, screenSize);

    PlaceViewport(*viewport, view.x, view.y, view.width, view.height);

    if (CompassDial* compass = mDisplay->mCompass) {
        const float c = compass->mWidth * 0.5f;
        compass->mCentreX = static_cast<float>(view.x + view.width) - c - kCompassMargin;
        compass->mCentreY = static_cast<float>(view.y + view.height) - c - kCompassMargin;
    }

    // An empty view keeps the previous aspect rather than an infinite one.
    if (view.height > 0) {
        const float aspect = static_cast<float>(view.width) / static_cast<float>(view.height);
        gRenderer.SetAspectRatio(aspect);
        if (mMainCamera != nullptr)
            mMainCamera->mAspectRatio = aspect;
    }
    gRenderer.mFrameRateX = view.x + kFrameRateInset;
    gRenderer.mFrameRateY = view.y + kFrameRateInset;
}
