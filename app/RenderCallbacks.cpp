#include "app/RenderCallbacks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/AppAccess.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/GameInputHandler.h"
#include "app/Options.h"
#include "app/TextPanel.h"
#include "common/renderer/Camera.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Viewport.h"
#include "core/Angles.h"
#include "core/MathConstants.h"
#include "core/Transform.h"
#include "screens/CompassDial.h"
#include "screens/ControlPanel.h"
#include "screens/StrategicView.h"
#include "screens/UIManager.h"
#include "sound/MoviePlayer.h"
#include "terrain/Terrain.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

// Colour of the statistics lines and the tooltip.
constexpr uint32_t kWhite = 0xFFFFFF;
// The largest "ScreenSize": the view fills the whole area.
constexpr int kFullScreenSize = 10;
// The view loses this share of the area per step below the full size.
constexpr float kScreenSizeStep = 0.05f;
// The part of a force-placement screen the strategic map is drawn into.
constexpr int kInsetX = 20;
constexpr int kInsetY = 19;
constexpr int kInsetWidth = 411;
constexpr int kInsetHeight = 316;
// Seconds the placement screens advance the strategic map per draw.
constexpr float kPlacementMapStep = 0.06f;

int ScreenSizeOption()
{
    return gGameApp != nullptr && gGameApp->mOptions != nullptr ? gGameApp->mOptions->mScreenSize
                                                                 : kFullScreenSize;
}

void AddStatisticsLine(TextPanel& panel, const char* text)
{
    panel.AddOverlayLine(String(text), kWhite);
}

// The empty line, the camera position and the texture memory; the tactical
// view puts its terrain triangle count between the first two.
void AddStatistics(TextPanel& panel, const int* terrainTriangles)
{
    char line[128];
    AddStatisticsLine(panel, "");
    if (terrainTriangles != nullptr) {
        std::snprintf(line, sizeof(line), "TERRAIN TRIANGLES: %d", *terrainTriangles);
        AddStatisticsLine(panel, line);
    }
    const Observer* observer = gGameApp->mObserver;
    const Vector3 position = observer != nullptr ? observer->mPosition : Vector3(0.0f, 0.0f, 0.0f);
    std::snprintf(line, sizeof(line), "POSITION: %3.1f %3.1f %3.1f", static_cast<double>(position.x),
                  static_cast<double>(position.y), static_cast<double>(position.z));
    AddStatisticsLine(panel, line);
    unsigned total = 0;
    unsigned free = 0;
    gRenderer.GetAvailableTextureMemory(&total, &free, 0);
    AddStatisticsLine(panel, TextureMemoryLine(total, free).c_str());
}

// The hovered action's tooltip in the corner of the view, when the options
// want tooltips and the battle's input handler shows one.
void AddToolTip(TextPanel& panel)
{
    if (gGameApp->mOptions == nullptr || gGameApp->mOptions->mActionToolTipsOn == 0)
        return;
    const auto* input = dynamic_cast<const GameInputHandler*>(gGameApp->mInputHandler);
    if (input == nullptr || !input->mToolTipShown)
        return;
    const int item = input->mHoverItem;
    if (item < 0 || item >= GameInputHandler::kNoHoverItem)
        return;
    panel.AddCornerText(input->mToolTips[item], kWhite);
}

// Statistics (when the console's "FPS" is on), tooltip, and the text panel's
// lines handed to the renderer.
void FinishViewText(const int* terrainTriangles)
{
    TextPanel* panel = AppTextPanel();
    if (panel == nullptr)
        return;
    if (gRenderer.mShowFrameRate)
        AddStatistics(*panel, terrainTriangles);
    AddToolTip(*panel);
    panel->Update();
}

// The renderer's view from the observer: its view transform with the z
// column turned round, as the device looks down +z.
void SetObserverView()
{
    const Observer* observer = gGameApp->mObserver;
    if (observer == nullptr)
        return;
    Transform view;
    observer->BuildViewMatrix(view);
    view.mX.z *= -1.0f;
    view.mY.z *= -1.0f;
    view.mZ.z *= -1.0f;
    view.mT.z *= -1.0f;
    gRenderer.SetViewMatrix(view);
}

// The observer's heading: the angle of its view direction in the ground plane.
float ObserverHeading()
{
    const Observer* observer = gGameApp->mObserver;
    if (observer == nullptr)
        return 0.0f;
    Vector3 target;
    observer->GetLookAtPoint(target);
    const Vector3 d = target - observer->mPosition;
    return std::atan2(d.y, d.x);
}

} // namespace

void PlaceViewport(Viewport& viewport, int x, int y, int width, int height)
{
    viewport.mData.dwX = static_cast<DWORD>(x);
    viewport.mData.dwY = static_cast<DWORD>(y);
    viewport.ClampClipRect();
    viewport.mData.dwWidth = static_cast<DWORD>(std::max(width, 0));
    viewport.mData.dwHeight = static_cast<DWORD>(std::max(height, 0));
    viewport.ClampClipRect();
    viewport.Update();
}

namespace {

void ResizeViewport(Viewport& viewport, int width, int height)
{
    viewport.mData.dwWidth = static_cast<DWORD>(std::max(width, 0));
    viewport.mData.dwHeight = static_cast<DWORD>(std::max(height, 0));
    viewport.ClampClipRect();
    viewport.Update();
}

void SetAspect(int width, int height)
{
    if (height > 0)
        gRenderer.SetAspectRatio(static_cast<float>(width) / static_cast<float>(height));
}

void FillIfNotEmpty(Surface& target, LONG left, LONG top, LONG right, LONG bottom)
{
    left = std::max<LONG>(left, 0);
    top = std::max<LONG>(top, 0);
    right = std::min<LONG>(right, target.mWidth);
    bottom = std::min<LONG>(bottom, target.mHeight);
    if (right <= left || bottom <= top)
        return;
    const RECT rect{left, top, right, bottom};
    target.Fill(&rect, 0);
}

} // namespace

// The placement and information screens draw the map outside the battle's
// frame: these states go straight to the device, not through the cache.
void SetMapDeviceStates()
{
    IDirect3DDevice2* device = gRenderer.mDevice;
    if (device == nullptr)
        return;
    device->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
}

void RenderEmptyScene(Camera*)
{
    gRenderer.ClearViewport();
}

void RenderMovieOverlay()
{
    if (gGameApp != nullptr && gGameApp->mMoviePlayer != nullptr)
        gGameApp->mMoviePlayer->Update();
}

void RenderShellOverlay()
{
    Display* display = AppDisplay();
    if (display == nullptr)
        return;
    Surface* target = &gRenderer.mBackBuffer;
    display->UpdateCursor(target);
    if (display->mUIManager != nullptr)
        display->mUIManager->Draw(target);
    display->DrawCursor(target);
}

void DoNothing() {}

void RenderTacticalScene(Camera*)
{
    if (gGameApp == nullptr || gRenderer.mMinimized)
        return;
    if (!gRenderer.ClearViewport())
        return;
    SetObserverView();
    gRenderer.mRenderStateCache.SetColorKeyEnable(0);
    int triangles = 0;
    if (gGameApp->mTerrain != nullptr)
        triangles = gGameApp->mTerrain->Draw();
    const bool mipMapping = gGameApp->mOptions != nullptr && gGameApp->mOptions->mUseMipMapping;
    gRenderer.mRenderStateCache.SetTextureFilter(mipMapping ? 3 : 1);
    if (WorldObjects() != nullptr)
        WorldObjects()->DrawObjects();
    if (CompassDial* compass = AppCompass())
        compass->Draw(ObserverHeading());
    FinishViewText(&triangles);
}

void RenderStrategicScene(Camera*)
{
    if (gGameApp == nullptr)
        return;
    RenderStateCache& states = gRenderer.mRenderStateCache;
    states.SetFogEnable(1);
    states.SetZWriteEnable(1);
    states.SetZEnable(1);
    states.SetZFunc(3);
    states.SetCullMode(0);
    StrategicView* map = gGameApp->mStrategicView;
    if (gRenderer.ClearZBuffer() && map != nullptr)
        map->Render(StrategicView::kModeBattle);
    if (CompassDial* compass = AppCompass())
        compass->Draw(StrategicCompassAngle(map != nullptr ? map->GetHeading() : 0.0f));
    FinishViewText(nullptr);
}

void RenderBattleOverlay()
{
    Display* display = AppDisplay();
    if (display == nullptr)
        return;
    Surface* target = &gRenderer.mBackBuffer;
    if (ScreenSizeOption() < kFullScreenSize)
        ClearViewportBorder();
    if ((gGameApp->mFlags & kAppShowInterface) != 0 && display->mUIManager != nullptr) {
        // The 3-D view (or the strategic map) is drawn anew under this area
        // every frame; the panels beside it come from the cached layer.
        const ViewRect area = BattleViewArea();
        display->mUIManager->DrawLayered(target, RECT{0, 0, area.width, area.height});
    }
    if (gRenderer.mShowFrameRate || (display->mTextPanel != nullptr && display->mTextPanel->mVisible))
        gRenderer.DrawTextLines();
    display->DrawCursor(target);
}

void ClearViewportBorder()
{
    const Viewport* viewport = gRenderer.mCurrentViewport;
    if (AppDisplay() == nullptr || viewport == nullptr)
        return;
    const ViewRect area = BattleViewArea();
    const LONG areaWidth = area.width;
    const LONG areaHeight = area.height;
    const LONG w = static_cast<LONG>(std::min<DWORD>(viewport->mData.dwWidth, 0x7FFFFFFF));
    const LONG h = static_cast<LONG>(std::min<DWORD>(viewport->mData.dwHeight, 0x7FFFFFFF));
    const LONG left = (areaWidth - w) / 2;
    const LONG strip = (areaHeight - h) / 2;
    Surface& target = gRenderer.mBackBuffer;
    FillIfNotEmpty(target, left, 0, left + w, strip);
    FillIfNotEmpty(target, left, strip + h, left + w, areaHeight);
    FillIfNotEmpty(target, 0, 0, left, areaHeight);
    FillIfNotEmpty(target, left + w, 0, areaWidth, areaHeight);
}

void RenderStrategicInset(bool multiplayer)
{
    Viewport* viewport = gRenderer.mCurrentViewport;
    if (gGameApp == nullptr || viewport == nullptr)
        return;
    PlaceViewport(*viewport, kInsetX, kInsetY, kInsetWidth, kInsetHeight);
    SetAspect(kInsetWidth, kInsetHeight);
    SetMapDeviceStates();
    if (!gRenderer.ClearViewport())
        return;
    // The map is drawn one row shorter than the cleared rectangle.
    ResizeViewport(*viewport, kInsetWidth, kInsetHeight - 1);
    SetAspect(kInsetWidth, kInsetHeight - 1);
    StrategicView* map = gGameApp->mStrategicView;
    if (map == nullptr)
        return;
    map->Update(kPlacementMapStep, false);
    gRenderer.BeginScene();
    map->Render(multiplayer ? StrategicView::kModePlacementZones : StrategicView::kModePlacementInset);
    gRenderer.EndScene();
}

void RenderStrategicFull()
{
    Viewport* viewport = gRenderer.mCurrentViewport;
    Display* display = AppDisplay();
    if (display == nullptr || viewport == nullptr)
        return;
    PlaceViewport(*viewport, 0, 0, display->mWidth, display->mHeight);
    SetAspect(display->mWidth, display->mHeight);
    SetMapDeviceStates();
    if (!gRenderer.ClearZBuffer())
        return;
    StrategicView* map = gGameApp->mStrategicView;
    if (map == nullptr)
        return;
    gRenderer.BeginScene();
    map->Render(StrategicView::kModeFullDisplay);
    gRenderer.EndScene();
    // The information screen advances the map after drawing it.
    map->Update(kPlacementMapStep, false);
}

ViewRect BattleViewArea()
{
    ViewRect area;
    const Display* display = AppDisplay();
    if (display == nullptr)
        return area;
    int panelWidth = 0;
    int panelHeight = 0;
    if (const ControlPanel* panel = gGameApp->mControlPanel) {
        panelWidth = panel->mWidth;
        panelHeight = panel->GetPlatoonPanelHeight();
    }
    area.width = std::max(display->mWidth - panelWidth, 0);
    area.height = std::max(display->mHeight - panelHeight, 0);
    return area;
}

bool IsOverBattleInterface(int x, int y)
{
    const ViewRect area = BattleViewArea();
    return x >= area.width || y >= area.height;
}

ViewRect ScaledViewRect(int areaWidth, int areaHeight, int screenSize)
{
    const int size = std::clamp(screenSize, 0, kFullScreenSize);
    const unsigned width = static_cast<unsigned>(std::max(areaWidth, 0));
    const unsigned height = static_cast<unsigned>(std::max(areaHeight, 0));
    // The step is the single-precision 0.05; the product is kept in double.
    const double scale = 1.0 - static_cast<double>(kFullScreenSize - size) * static_cast<double>(kScreenSizeStep);
    const unsigned x = (width - static_cast<unsigned>(width * scale)) / 2;
    const unsigned y = (height - static_cast<unsigned>(height * scale)) / 2;
    ViewRect view;
    view.x = static_cast<int>(x);
    view.y = static_cast<int>(y);
    view.width = static_cast<int>(width - 2 * x);
    view.height = static_cast<int>(height - 2 * y);
    return view;
}

float StrategicCompassAngle(float heading)
{
    // A heading that is not finite counts as 0.
    return WrapTurn(heading) + kTwoPi - 0.5f * kPi;
}

std::string TextureMemoryLine(unsigned total, unsigned free)
{
    const unsigned used = total - std::min(free, total);
    const int percent = total != 0 ? static_cast<int>(used * 100.0 / total) : 0;
    char line[128];
    std::snprintf(line, sizeof(line), "TEXTURE MEM: %d total %d used (%d%%) %d free", static_cast<int>(total),
                  static_cast<int>(used), percent, static_cast<int>(free));
    return line;
}
