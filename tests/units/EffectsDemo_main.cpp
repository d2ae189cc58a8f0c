// Shows the effects in a real window: muzzle flashes, explosions, a debris
// burst with its scorch mark, two burning wrecks, missile-trail smoke, bullet
// impacts, snow and tread marks over a flat green field, replayed in a loop.
// The textures and debris kits are the bundled ones, written into a scratch
// folder first. Arguments: seconds to run (default 8) and, optionally, a
// file to save the back buffer into after two seconds. Prints "DEMO READY"
// once the first frame is shown.
//
//   Xvfb :99 -screen 0 1024x768x24 &
//   DISPLAY=:99 ./EffectsDemo_main 8 /tmp/effects.bmp &
//   sleep 3; import -window root /tmp/shot.png
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EffectsTestSupport.h"
#include "common/renderer/RenderStateCache.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Viewport.h"
#include "fixtures/TempFolder.h"
#include "platform/win32/Window.h"
#include "tools/sample_data/SampleData.h"
#include "units/EffectRandom.h"
#include "units/Explosion.h"
#include "units/Gibs.h"
#include "units/ImpactEffect.h"
#include "units/MissileTrail.h"
#include "units/MuzzleFlash.h"
#include "units/SmokeStack.h"
#include "units/Snow.h"
#include "units/TreadMark.h"
#include "world/PhysicalTestWorld.h"

namespace {

// Runs a fixed-step animation loop round the global renderer and a window of its own. main
// prepares the data folder, the window, the renderer and a test world, then builds a Show and
// registers DrawScene as the scene callback. Each turn of the loop empties the message queue,
// advances the Show and renders a frame, and the callback reads the Show and the camera through
// two global pointers. Those pointers must be set before the first frame and stay valid until the
// callback is removed.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr float kStep = 1.0f / 30.0f;
// The loop of the show, seconds.
constexpr float kCycle = 3.0f;

// Set by the window procedure or by WM_QUIT and never cleared. The loop tests it once per turn, so
// a frame already begun is still finished.
bool gQuit = false;

// The renderer sees each message first, including those Windows sends while CreateWindowExA is
// still running, before Initialize. If it returns false the demo ends; if it marks the message
// handled, its result is returned and the default procedure is skipped.
LRESULT DemoProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    LRESULT result = 0;
    if (!gRenderer.HandleWindowMessage(&handled, &result, window, message, wParam, lParam))
        gQuit = true;
    if (handled)
        return result;
    // Returning 0 keeps DefWindowProcA from destroying the window here. It must outlive the
    // renderer, so main destroys it after Release.
    if (message == WM_CLOSE) {
        gQuit = true;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Everything shown, rebuilt at the start of each cycle.
struct Show
{
    std::vector<std::unique_ptr<VisibleObject>> objects;
    std::unique_ptr<Snow> snow;

    // The returned reference stays good while further objects are added, because the vector moves
    // only the owning pointers. It dangles after the next Build, which clears the list.
    template <typename T>
    T& Add(const Vector3& at)
    {
        auto object = std::make_unique<T>();
        object->mPosition = at;
        T& made = *object;
        objects.push_back(std::move(object));
        return made;
    }

    void Build()
    {
        objects.clear();
        Add<MuzzleFlash>(Vector3(560, 520, 8));
        Add<MuzzleFlash>(Vector3(600, 540, 8));
        Add<Explosion>(Vector3(480, 600, 12));
        Add<Explosion>(Vector3(620, 640, 18));
        Gibs& gibs = Add<Gibs>(Vector3(540, 640, 0));
        gibs.Launch(6, Vector3(0, 0, 1), 1.0f, 3, 1);
        Add<SmokeStack>(Vector3(450, 680, 0)).Setup(3, 20, 2.0f, SmokeStack::kLarge);
        Add<SmokeStack>(Vector3(660, 690, 0)).Setup(3, 10, 1.0f, SmokeStack::kSmall);
        // 60 seconds is far beyond the 3-second cycle, so neither stack runs out of lifetime
        // before it is rebuilt.
        for (auto& object : objects)
            if (auto* stack = dynamic_cast<SmokeStack*>(object.get()))
                stack->mLifetime = 60.0f;
        MissileTrail& trail = Add<MissileTrail>(Vector3(430, 560, 30));
        trail.mOrientation = Quat(Vector3::kZAxis, 0.4f);
        for (int i = 0; i < 4; ++i)
            Add<ImpactEffect>(Vector3(520.0f + 12.0f * i, 580, 4)).Setup(2.0f, 0, 0, 6.0f);
        for (int side = 0; side < 2; ++side) {
            TreadMark& mark = Add<TreadMark>(Vector3(0, 0, 0));
            mark.BindResources(nullptr);
            for (int i = 0; i < 9; ++i) {
                const float x = 440.0f + 8.0f * i;
                // Each track bends along a parabola. At i = 8, x is 504 and the bend is 0.05 * 64
                // * 64 / 8 = 25.6, so the first track ends at y = 545.6 and the second, 4 units
                // over, at 549.6.
                const float y = 520.0f + 4.0f * side + 0.05f * (x - 440.0f) * (x - 440.0f) / 8.0f;
                mark.AddPoint(Vector2(x, y));
            }
        }
        // The snow is made once and kept across cycles, so its fall does not restart when the
        // other effects do.
        if (snow == nullptr) {
            snow = std::make_unique<Snow>();
            snow->mGameName = "Snow";
        }
    }

    void Update(float dt, float age)
    {
        for (auto& object : objects) {
            // The missile flies off to the right for the first second.
            if (auto* trail = dynamic_cast<MissileTrail*>(object.get()); trail != nullptr && age < 1.0f)
                trail->mPosition = trail->mPosition + Vector3(120.0f * dt, 50.0f * dt, 0);
            object->Update(dt);
        }
        snow->Update(dt);
    }

    void Draw()
    {
        // Every object finishes the models pass before one starts the effects pass, so the order
        // of Add calls cannot put a model over an effect drawn earlier.
        for (int32_t pass : {VisibleObject::kPassModels, VisibleObject::kPassEffects}) {
            for (auto& object : objects)
                object->Draw(pass);
        }
        snow->Draw(VisibleObject::kPassEffects);
    }
};

// A flat green field under the show.
void DrawField()
{
    Vertex field[4];
    const float corners[4][2] = {{300, 400}, {800, 400}, {300, 900}, {800, 900}};
    for (int i = 0; i < 4; ++i) {
        field[i].SetPosition(corners[i][0], corners[i][1], 0.0f);
        field[i].SetColor(Color(0xFF4A6A32u));
    }
    // Both triangles share the edge 1-2 and wind clockwise seen from above. Keep them alike, or
    // culling could treat the two halves differently.
    const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
    gRenderer.SetMaterial(gRenderer.GetColorMaterial(Color(0xFF4A6A32u)));
    gRenderer.SetWorldMatrix(Transform());
    gRenderer.DrawIndexedTriangles(field, 4, indices, 6, 0);
}

// Neither pointer owns anything: both point at locals of main.
Show* gShow = nullptr;
physicaltest::PhysicalWorld* gWorld = nullptr;

void DrawScene(Camera*)
{
    // The eye looks along its z axis; the shortest turn onto the view
    // leaves it upside down, so it is rolled half a turn about the view.
    const Vector3 ahead = gWorld->mCamera.mForward;
    const Quat pose = QuatMultiply(Quat(ahead, 3.14159265f), Quat(Vector3::kZAxis, ahead));
    gRenderer.SetViewFromPose(gWorld->mCamera.mPosition, pose);
    gRenderer.ClearViewport();
    DrawField();
    gShow->Draw();
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number; the loop then ends before its first frame and
    // "DEMO READY" is not printed.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 8;
    const std::string screenshot = argc > 2 ? argv[2] : "";
    if (IsHeadlessWindowing())
        std::printf("no display: the frames stay in memory\n");

    TempFolder data("brannoch-effects-demo-");
    if (!sampledata::WriteEffects(data.Path())) {
        std::fprintf(stderr, "cannot write the effects data\n");
        return 1;
    }
    // Declared after the scratch folder, so it is destroyed first on every return.
    CurrentFolderGuard inData(data.Path() / "Bitmaps" / "SpecialFX");

    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DemoProcedure;
    windowClass.lpszClassName = "EffectsDemo";
    if (RegisterClassExA(&windowClass) == 0) {
        std::fprintf(stderr, "cannot register the window class\n");
        return 1;
    }
    RECT rect{0, 0, kWidth, kHeight};
    // Grows the rectangle by the frame and caption so that the client area is 640 x 480. Left and
    // top can turn negative, hence the differences passed as the window's size.
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExA(0, "EffectsDemo", "Effects demo", WS_OVERLAPPEDWINDOW, 0, 0,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "cannot create the window\n");
        return 1;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    if (!gRenderer.Initialize(0, window, nullptr, nullptr) || !gRenderer.Window(kWidth, kHeight)) {
        std::fprintf(stderr, "renderer start failed\n");
        return 1;
    }
    unsigned kind = 4; // 4-4-4-4 textures keep the sprites' alpha
    if (!gRenderer.ChooseTextureFormat(&kind)) {
        kind = 2;
        gRenderer.ChooseTextureFormat(&kind);
    }
    gRenderer.mNearClip = 1.0f;
    gRenderer.mFarClip = 2000.0f;
    gRenderer.mAspectRatio = static_cast<float>(kHeight) / static_cast<float>(kWidth);
    // 60 degrees in radians.
    gRenderer.SetFieldOfView(1.0471976f);
    gRenderer.mDefaultViewport->SetBackgroundMaterial(gRenderer.GetColorMaterial(Color(0xFF8098B8u)));
    RenderStateCache& states = gRenderer.mRenderStateCache;
    states.SetCullMode(1);
    states.SetZEnable(1);
    states.SetFogEnable(1);

    // Seeded once, before any effect is made. Build does not seed again, so later cycles carry on
    // the sequence.
    SeedEffectRandom(2026);
    // Must exist before Build, since a tread mark picks its texture by the terrain's season when
    // it binds its resources.
    physicaltest::PhysicalWorld world;
    gWorld = &world;
    world.mCamera.mPosition = Vector3(550, 420, 120);
    // From the eye to the target is (0, 180, -120), about 216 long, which normalizes to roughly
    // (0, 0.83, -0.55).
    Vector3 ahead = Vector3(550, 600, 0) - world.mCamera.mPosition;
    ahead.Normalize();
    world.mCamera.mForward = ahead;
    effectstest::ViewWholeMap(world.mTerrain);

    Show show;
    gShow = &show;
    show.Build();
    gRenderer.SetSceneCallback(DrawScene);

    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    bool ready = false;
    bool saved = screenshot.empty();
    float age = 0.0f;
    while (!gQuit && std::chrono::steady_clock::now() < end) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                gQuit = true;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        age += kStep;
        // At 1/30 a step, a cycle lasts about 90 frames. It counts steps, not clock time, so slow
        // frames stretch the show while the run still ends on the clock.
        if (age > kCycle) {
            age = 0.0f;
            show.Build();
        }
        show.Update(kStep, age);
        gRenderer.RenderFrame();
        if (!ready) {
            std::printf("DEMO READY\n");
            // Flushed so that a script reading through a pipe sees the line at once.
            std::fflush(stdout);
            ready = true;
        }
        // Takes the first frame finished more than 400 ms after the start. The flag is set before
        // the attempt, so a failed save is reported once and not retried.
        if (!saved && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(400)) {
            saved = true;
            std::printf(gRenderer.SaveBackBuffer(screenshot.c_str()) ? "saved %s\n" : "cannot save %s\n",
                        screenshot.c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    gShow = nullptr;
    gWorld = nullptr;
    gRenderer.SetSceneCallback(nullptr);
    gRenderer.Release();
    DestroyWindow(window);
    return 0;
}
