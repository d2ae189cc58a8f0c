// Draws a map's ground and objects from a chosen eye point: the mission's
// terrain and objects read through the mission file reader (or a quadrant
// file with the sample map's materials), seen through an observer placed at
// the eye looking at the target, drawn into a window, or headless, and
// optionally saved as a BMP.
//
//   terrain_view data/scenarios/ridge1.qve --eye 1000 1200 400 --target 2200 3200 80 --shot view.bmp
//   terrain_view data/terrain/Sample.tgf --shot view.bmp
//
// Options: --eye x y z, --target x y z, --size width height (640 480),
// --shot file.bmp (then the program ends after the frame unless --seconds is
// given), --seconds n (how long the window stays; default 10 without a
// shot), --headless (no window), --software (the software rasteriser),
// --clouds (draw the cloud layer on any device), --no-fog, --far distance
// (1500),
// --areas (the land areas' outlines and hulls), --path x1 y1 x2 y2 (the
// path a land unit of force 1 takes, as a debug line; it prints its points).
// The data folder is the one above the map's folder (data/scenarios ->
// data); --data folder names another.
//
// Exit code 0 when the frame was drawn (and saved), 1 otherwise.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Display.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/TextureManager.h"
#include "core/DirectoryCache.h"
#include "core/LogStream.h"
#include "core/Matrix4.h"
#include "core/Transform.h"
#include "fixtures/MissionWriter.h"
#include "app/GameApp.h"
#include "common/renderer/KitLibrary.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "platform/win32/Window.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "terrain/QVEFile.h"
#include "terrain/Terrain.h"
#include "tools/sample_data/TerrainSample.h"
#include "world/WorldAccess.h"

namespace {

namespace fs = std::filesystem;

struct ViewOptions
{
    fs::path map;
    fs::path data;
    fs::path shot;
    // Over the sample map's western fields: the lake, a hill, the sky.
    Vector3 eye{1100.0f, 2600.0f, 350.0f};
    Vector3 target{1900.0f, 3500.0f, 60.0f};
    int width = 640;
    int height = 480;
    int seconds = -1;
    float farDistance = 1500.0f;
    bool headless = false;
    bool software = false;
    bool clouds = false;
    bool fog = true;
    bool areas = false;
    bool path = false;
    Vector2 pathStart{0.0f, 0.0f};
    Vector2 pathGoal{0.0f, 0.0f};
};

bool gQuit = false;
Terrain* gTerrain = nullptr;
Observer* gCamera = nullptr;
const ViewOptions* gOptions = nullptr;

void Usage()
{
    std::fprintf(stderr, "usage: terrain_view <map.qve | map.tgf> [--eye x y z] [--target x y z] [--shot file.bmp]\n"
                         "       [--size w h] [--seconds n] [--headless] [--software] [--clouds] [--no-fog]\n"
                         "       [--far d]\n"
                         "       [--data folder] [--areas] [--path x1 y1 x2 y2]\n");
}

bool ParseFloats(int argc, char** argv, int& i, float* out, int count)
{
    if (i + count >= argc)
        return false;
    for (int k = 0; k < count; ++k) {
        char* end = nullptr;
        out[k] = std::strtof(argv[i + 1 + k], &end);
        if (end == argv[i + 1 + k] || *end != '\0' || !std::isfinite(out[k]))
            return false;
    }
    i += count;
    return true;
}

bool ParseOptions(int argc, char** argv, ViewOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        float v[4];
        if (arg == "--eye" && ParseFloats(argc, argv, i, v, 3)) {
            options.eye = Vector3(v[0], v[1], v[2]);
        } else if (arg == "--target" && ParseFloats(argc, argv, i, v, 3)) {
            options.target = Vector3(v[0], v[1], v[2]);
        } else if (arg == "--size" && ParseFloats(argc, argv, i, v, 2) && v[0] >= 64 && v[1] >= 64 && v[0] <= 2048 &&
                   v[1] <= 2048) {
            options.width = static_cast<int>(v[0]);
            options.height = static_cast<int>(v[1]);
        } else if (arg == "--seconds" && ParseFloats(argc, argv, i, v, 1) && v[0] >= 0) {
            options.seconds = static_cast<int>(v[0]);
        } else if (arg == "--far" && ParseFloats(argc, argv, i, v, 1) && v[0] > 10) {
            options.farDistance = v[0];
        } else if (arg == "--shot" && i + 1 < argc) {
            options.shot = fs::absolute(argv[++i]);
        } else if (arg == "--data" && i + 1 < argc) {
            options.data = fs::absolute(argv[++i]);
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--software") {
            options.software = true;
        } else if (arg == "--clouds") {
            options.clouds = true;
        } else if (arg == "--no-fog") {
            options.fog = false;
        } else if (arg == "--areas") {
            options.areas = true;
        } else if (arg == "--path" && ParseFloats(argc, argv, i, v, 4)) {
            options.path = true;
            options.pathStart = Vector2(v[0], v[1]);
            options.pathGoal = Vector2(v[2], v[3]);
        } else if (!arg.empty() && arg[0] != '-' && options.map.empty()) {
            options.map = fs::absolute(arg);
        } else {
            std::fprintf(stderr, "terrain_view: bad option %s\n", arg.c_str());
            return false;
        }
    }
    if (options.map.empty())
        return false;
    if (options.data.empty())
        options.data = options.map.parent_path().parent_path();
    if (options.seconds < 0)
        options.seconds = options.shot.empty() ? 10 : 0;
    return true;
}

LRESULT ViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    LRESULT result = 0;
    if (!gRenderer.HandleWindowMessage(&handled, &result, window, message, wParam, lParam))
        gQuit = true;
    if (handled)
        return result;
    if (message == WM_CLOSE) {
        gQuit = true;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow(int width, int height)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = ViewProcedure;
    windowClass.lpszClassName = "TerrainView";
    if (RegisterClassExA(&windowClass) == 0)
        return nullptr;
    RECT rect{0, 0, width, height};
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExA(0, "TerrainView", "Terrain view", WS_OVERLAPPEDWINDOW, 0, 0, rect.right - rect.left,
                                  rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    if (window != nullptr)
        ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

// The environment the bundled missions are written with (noon, fog 400 /
// 1500, drifting clouds, the three water textures), as its record.
EnvironInfo SampleEnvironment()
{
    fixtures::MissionWriter writer;
    writer.WriteEnvironment("", 0, fixtures::EnvironmentRecord());
    EnvironInfo record;
    const std::vector<uint8_t>& bytes = writer.Data();
    std::copy(bytes.end() - EnvironInfo::kBytes, bytes.end(), record.bytes.begin());
    return record;
}

// A quadrant file on its own: the sample map's ground types, materials and
// transitions, and the bundled missions' environment.
bool LoadQuadrantFile(const fs::path& map, Terrain& terrain)
{
    const std::vector<uint8_t> groundTypes = sampledata::SampleMaterialMap();
    auto copy = std::make_unique<uint8_t[]>(groundTypes.size());
    std::memcpy(copy.get(), groundTypes.data(), groundTypes.size());
    if (terrain.Load(map.string().c_str(), std::move(copy), groundTypes.size(), 3) != 0)
        return false;
    for (const sampledata::SampleTransition& t : sampledata::SampleTransitions())
        terrain.AddTransitionMaterial(t.code, t.texture.c_str());
    std::vector<std::string> names;
    for (const sampledata::SampleGroundMaterial& m : sampledata::kSampleGroundMaterials)
        for (const std::string& name : QVEFile::MaterialTextureNames(m.texture))
            names.push_back(name);
    terrain.SetGroundMaterials(names);
    terrain.ApplyEnvironment(SampleEnvironment());
    return true;
}

bool LoadMap(const ViewOptions& options, std::unique_ptr<Terrain>& terrain)
{
    std::string extension = options.map.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".tgf") {
        terrain = std::make_unique<Terrain>();
        return LoadQuadrantFile(options.map, *terrain);
    }
    QVEFile reader;
    const std::string name = options.map.string();
    return reader.ReadTerrain(name.c_str(), terrain) && terrain != nullptr &&
           reader.ReadTerrainMaterials(name.c_str(), *terrain);
}

// The world the mission's objects are read into: rules, arbiter, object
// manager and kit library of an application that is never started, with the
// terrain and the camera. A mission whose objects cannot be read still
// shows its ground.
bool LoadObjects(const ViewOptions& options, GameApp& app, Terrain& terrain)
{
    gGameApp = &app;
    app.mTerrain = &terrain;
    app.mRulesEngine = new RulesEngine;
    app.mArbiter = new Arbiter;
    app.mObjectManager = new ObjectManager;
    app.mKitLibrary = new KitLibrary;
    std::string extension = options.map.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool read = true;
    if (extension != ".tgf") {
        QVEFile reader;
        read = reader.ReadObjects(options.map.string().c_str(), true, true);
        if (!read)
            std::printf("terrain_view: the mission's objects could not be read (see Debug.txt)\n");
    }
    // As after a mission load: every object binds its models.
    for (GameObject* object : app.mObjectManager->GetAllObjects()) {
        MessageArg none1;
        MessageArg none2;
        object->HandleMessage(kMsgWorldLoaded, &none1, &none2);
    }
    // The camera at the eye, looking at the target; free to go anywhere on
    // the map at any height, pitched up to 80 degrees.
    gCamera = app.mArbiter->CreateObserver();
    if (gCamera == nullptr)
        return false;
    float width = 0.0f;
    float height = 0.0f;
    if (terrain.GetWorldSize(width, height))
        gCamera->SetMapLimits(Vector2(0.0f, 0.0f), Vector2(width, height));
    gCamera->SetMinHeight(0.0f);
    gCamera->SetMaxHeight(1.0e6f);
    gCamera->SetMinPitch(-80.0f);
    gCamera->SetMaxPitch(80.0f);
    gCamera->mFollowing = false;
    Vector3 direction = options.target - options.eye;
    direction.Normalize();
    Quat orientation;
    Observer::LookAlong(direction, orientation);
    gCamera->PlaceAt(options.eye, orientation);
    app.mObserver = gCamera;
    std::printf("terrain_view: %d objects\n", static_cast<int>(app.mObjectManager->GetAllObjects().size()));
    return read;
}

void UnloadObjects(GameApp& app)
{
    gCamera = nullptr;
    // The terrain belongs to the caller; the shutdown deletes the rest.
    app.mTerrain = nullptr;
    app.Shutdown();
    gGameApp = nullptr;
}

// The areas made legal as at battle start, then their outlines and the
// path as the terrain's debug lines.
void AddDebugLines(const ViewOptions& options, Terrain& terrain)
{
    terrain.mPathFinder.PreparePathfinding(nullptr);
    if (options.areas) {
        std::vector<std::vector<Vector2>> outlines;
        terrain.mPathFinder.CollectAreaOutlines(false, outlines);
        terrain.AddAreaOutlines(outlines);
    }
    if (options.path) {
        Polygon path;
        const bool reached = terrain.FindPath(options.pathStart, options.pathGoal, path, false, 1);
        std::printf("terrain_view: path of %d points, %.1f long, %s\n", path.mPoints.mCount,
                    static_cast<double>(path.mLength), reached ? "reaches the goal" : "stops short of the goal");
        for (int32_t i = 0; i < path.mPoints.mCount; ++i)
            std::printf("  %.1f %.1f\n", static_cast<double>(path.mPoints.mData[i].x),
                        static_cast<double>(path.mPoints.mData[i].y));
        const int32_t slot = terrain.NextDebugPolylineSlot();
        if (slot >= 0)
            terrain.AddDebugPolyline(slot, path.mPoints.mCount, path.mPoints.mData);
    }
}

void DrawScene(Camera*)
{
    const ViewOptions& options = *gOptions;
    // The terrain takes the observer's view (z pointing back), the renderer
    // the same with its z column negated.
    Transform view;
    gCamera->BuildViewMatrix(view);
    gTerrain->SetView(gCamera->mPosition, Matrix4(view));
    for (int row = 0; row < 4; ++row)
        view.Row(row).z = -view.Row(row).z;
    gRenderer.SetViewMatrix(view);
    TerrainSurface::DrawSettings settings = TerrainSurface::CurrentDrawSettings();
    settings.fogOn = options.fog;
    settings.software = options.software;
    settings.displayWidth = options.width;
    settings.cloudsOn = true;
    settings.hardware = options.clouds || gRenderer.CurrentDeviceIsHardware();
    gTerrain->Draw(settings);
    if (WorldObjects() != nullptr)
        WorldObjects()->DrawObjects();
}

} // namespace

int main(int argc, char** argv)
{
    ViewOptions options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return 1;
    }
    gOptions = &options;
    if (options.headless)
        setenv("BRANNOCH_HEADLESS", "1", 1);
    std::error_code error;
    fs::current_path(options.data, error);
    if (error) {
        std::fprintf(stderr, "terrain_view: cannot enter the data folder %s\n", options.data.string().c_str());
        return 1;
    }
    if (IsHeadlessWindowing() && !options.headless)
        std::printf("terrain_view: no display, drawing headless\n");

    HWND window = MakeWindow(options.width, options.height);
    if (window == nullptr) {
        std::fprintf(stderr, "terrain_view: cannot create the window\n");
        return 1;
    }
    if (!gRenderer.Initialize(options.software ? 7 : 0, window, nullptr, nullptr) ||
        !gRenderer.Window(options.width, options.height)) {
        std::fprintf(stderr, "terrain_view: the renderer did not start (see Debug.txt)\n");
        return 1;
    }
    // The software rasteriser reads 16-bit textures only: take the front
    // buffer's layout, as the display does on its software path.
    if (options.software) {
        const DDPIXELFORMAT& primary = gRenderer.mFrontBuffer.mDesc.ddpfPixelFormat;
        unsigned kind = primary.dwRBitMask == 0x7C00 && primary.dwGBitMask == 0x3E0
                            ? static_cast<unsigned>(TextureManager::kKind555)
                            : static_cast<unsigned>(TextureManager::kKind565);
        if (!gRenderer.ChooseTextureFormat(&kind)) {
            std::fprintf(stderr, "terrain_view: no 16-bit texture format for the software rasteriser\n");
            gRenderer.Release();
            return 1;
        }
    }
    DirectoryCache textureFolders;
    for (const char* folder : Display::kTextureFolders)
        textureFolders.AddDirectory(folder);
    gRenderer.mDirectoryCache = &textureFolders;

    const float aspect = static_cast<float>(options.width) / static_cast<float>(options.height);
    gRenderer.mNearClip = 1.0f;
    gRenderer.mFarClip = options.farDistance;
    gRenderer.mAspectRatio = aspect;
    gRenderer.SetFieldOfView(60.0f * 3.14159265f / 180.0f);

    std::unique_ptr<Terrain> terrain;
    if (!LoadMap(options, terrain)) {
        std::fprintf(stderr, "terrain_view: cannot load %s (see Debug.txt)\n", options.map.string().c_str());
        gRenderer.mDirectoryCache = nullptr;
        gRenderer.Release();
        return 1;
    }
    gTerrain = terrain.get();
    GameApp app;
    if (!LoadObjects(options, app, *terrain) && gCamera == nullptr) {
        std::fprintf(stderr, "terrain_view: cannot place the camera\n");
        UnloadObjects(app);
        gRenderer.mDirectoryCache = nullptr;
        gRenderer.Release();
        return 1;
    }
    if (options.areas || options.path)
        AddDebugLines(options, *terrain);
    // The projection is taken from the renderer whenever the aspect moves.
    terrain->mAspect = 0.0f;
    terrain->SetProjection(60.0f, aspect, 1.0f, options.farDistance);
    terrain->Update(0.0f);

    gRenderer.SetSceneCallback(DrawScene);
    bool ok = gRenderer.RenderFrame() || gRenderer.mReady;
    std::printf("terrain_view: %d triangles (the renderer counted %d)\n", terrain->mTriangleCount,
                static_cast<int>(gRenderer.mTrianglesDrawn));
    if (ok && !options.shot.empty()) {
        ok = gRenderer.SaveBackBuffer(String(options.shot.string().c_str()));
        std::printf("terrain_view: %s %s\n", ok ? "wrote" : "could not write", options.shot.string().c_str());
    }

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
    auto last = std::chrono::steady_clock::now();
    while (!gQuit && std::chrono::steady_clock::now() < end) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                gQuit = true;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        const auto now = std::chrono::steady_clock::now();
        terrain->Update(std::chrono::duration<float>(now - last).count());
        last = now;
        gRenderer.RenderFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }

    gRenderer.SetSceneCallback(nullptr);
    UnloadObjects(app);
    gTerrain = nullptr;
    terrain.reset();
    gRenderer.mDirectoryCache = nullptr;
    gRenderer.Release();
    DestroyWindow(window);
    return ok ? 0 : 1;
}
