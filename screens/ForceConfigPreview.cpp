// The force configuration's turning 3D model of the chosen vehicle.
#include <algorithm>

#include "app/AppAccess.h"
#include "app/RenderCallbacks.h"
#include "common/renderer/DirectionalLight.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/ModelPart.h"
#include "common/renderer/Renderer.h"
#include "core/Quat.h"
#include "core/Vector3.h"
#include "screens/ForceConfig.h"

namespace {

// The camera looks at the model from here, z up.
const Vector3 kCameraPosition(50.0f, 0.0f, 30.0f);

} // namespace

void ForceConfig::DrawPreview()
{
    Viewport* viewport = gRenderer.mCurrentViewport;
    const Display* display = AppDisplay();
    if (viewport == nullptr || display == nullptr)
        return;
    ModelKit* model = RefreshPreviewModel();
    if (model == nullptr)
        return;
    // The rectangle stays on the display.
    const int x = std::clamp(kPreviewX, 0, std::max(display->mWidth, 0));
    const int y = std::clamp(kPreviewY, 0, std::max(display->mHeight, 0));
    const int width = std::min(kPreviewWidth, display->mWidth - x);
    const int height = std::min(kPreviewHeight, display->mHeight - y);
    if (width <= 0 || height <= 0)
        return;
    PlaceViewport(*viewport, x, y, width, height);
    gRenderer.SetAspectRatio(static_cast<float>(width) / static_cast<float>(height));
    SetMapDeviceStates();
    if (!gRenderer.ClearZBuffer())
        return;
    gRenderer.BeginScene();
    gRenderer.SetViewLookAt(kCameraPosition, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
    // The parts are lit in the model's own frame: the light turns against
    // the model so that it stays put for the camera.
    const Quat turn(Vector3::kZAxis, mPreviewAngle);
    DirectionalLight light(Quat(Vector3::kZAxis, -mPreviewAngle).Rotate(Vector3(0.0f, -1.0f, -1.0f)));
    model->LightPartsAfresh(light, 0, 0);
    const Vector3 origin(0.0f, 0.0f, 0.0f);
    const Vector3 scale(mPreviewScale, mPreviewScale, mPreviewScale);
    model->Draw(origin, turn, scale, 0, 0, ModelPart::kPassOpaque);
    model->Draw(origin, turn, scale, 0, 0, ModelPart::kPassTransparent);
    gRenderer.EndScene();
    mPreviewAngle = NextPreviewAngle(mPreviewAngle);
}
