// The strategic map on the bundled sample map (the ground of ridge1) with 64
// platoons of five vehicles, two forces of 32:
//  - BM_StrategicUpdate: one battle-mode Update (view transform, lighting,
//    sensor colours of the 625 vertices, symbol refresh); target below
//    0.5 ms;
//  - BM_ViewTransform against BM_PlainTransform: the view's transform of the
//    625 vertices through its own 4 x 4 product and the same products in a
//    plain loop; target ratio 2 or less;
//  - BM_StrategicRender: Render(0) at 640 x 480 into the headless software
//    device (1,152 mesh triangles plus grid, labels, background and
//    symbols, the mesh textured with a map picture); compare its "fps"
//    with renderer_Device at the same size.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/Display.h"
#include "bench/BenchWorld.h"
#include "bench/HeadlessWindow.h"
#include "screens/StrategicView.h"
#include "tests/fixtures/ImageWriter.h"
#include "tests/fixtures/QuadrantWriter.h"
#include "tools/sample_data/TerrainSample.h"
#include "units/Actor.h"
#include "units/Unit.h"

namespace {

// Builds a scratch world on a sample terrain and times the strategic view in it. Each benchmark
// makes its own MapScene, whose constructor writes and loads the map, points gGameApp at the
// terrain, places the platoons and builds the mesh. A failed load is kept as a flag, so Ready has
// to be asked before the timed loop. The two transform benchmarks read vertices of the same scene
// and differ in how the matrix is applied, which makes their times comparable. The render
// benchmark also needs gRenderer started before its scene and released after it.
constexpr int kPlatoonsPerForce = 32;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

class BenchVehicle : public Actor
{
public:
    // The flags are set on construction, so the vehicle already carries them when MapScene passes
    // it to Register.
    BenchVehicle() { mFlags |= kFlagActor | kFlagTracked; }
    GameObject* Clone() const override { return new BenchVehicle(*this); }
    int32_t GetCategory() const override { return 0; }
    uint32_t GetTargetId() const override { return kNoObjectId; }
};

class MapScene : public bench::BenchWorld
{
public:
    // The base class is constructed before the members are initialised, so the display saved here
    // is the one gGameApp holds once BenchWorld is in place.
    MapScene() : BenchWorld(2024u), mSavedDisplay(gGameApp->mDisplay)
    {
        AddForces(2, false);
        // The process id keeps two runs at the same time apart. Scenes of one process share the
        // name, which works because each is destroyed, and its folder removed, before the next is
        // made.
        mFolder = std::filesystem::temp_directory_path() / ("screens_StrategicView-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        const std::filesystem::path map = mFolder / "Sample.tgf";
        sampledata::SampleQuadrantWriter().Write(map);
        // Load reports success as 0. The constructor carries on either way, and Ready passes the
        // result to the caller.
        mLoaded = mTerrain.Load(map.string().c_str(), nullptr, 0, 0) == 0;
        gGameApp->mTerrain = &mTerrain;
        // A display is made only when the world has none, and mDisplay then owns it while gGameApp
        // borrows the pointer.
        if (gGameApp->mDisplay == nullptr) {
            mDisplay = std::make_unique<Display>(kWidth, kHeight, kWidth, kHeight, false, false);
            gGameApp->mDisplay = mDisplay.get();
        }

        // The fixed seed repeats the same layout from run to run, so times can be compared. The
        // margin of 1200 keeps platoons away from the map's edges.
        std::mt19937 layout(7u);
        std::uniform_real_distribution<float> place(1200.0f, sampledata::kSampleExtent - 1200.0f);
        for (int force = 1; force <= 2; ++force) {
            for (int p = 0; p < kPlatoonsPerForce; ++p) {
                const Vector3 at(place(layout), place(layout), 0.0f);
                auto* platoon = Register(new Unit, force, at);
                // The index starts again after 16: p = 15 gives 15 and p = 16 gives 0, so two
                // platoons of a force share each index.
                platoon->mPlatoonIndex = p % 16;
                for (int v = 0; v < Unit::kVehicleSlots; ++v) {
                    // AddVehicle takes an id, so the vehicle is registered first and its mId read
                    // afterwards. The vehicles stand 8 units apart along x, starting at the
                    // platoon's own position.
                    auto* vehicle = Register(new BenchVehicle, force, at + Vector3(8.0f * v, 0.0f, 0.0f));
                    platoon->AddVehicle(vehicle->mId);
                }
            }
            // Called after the inner loop, when all the platoons of this force and their vehicles
            // are registered.
            mRules.GetForce(force)->BuildPlatoonList();
        }
        // The mesh comes last, once the terrain is loaded and reachable through gGameApp.
        mView.BuildMesh();
    }

    // The body runs before the members are destroyed, so gGameApp stops pointing at mDisplay
    // before that display is freed. The error_code overload keeps a failed delete from throwing
    // out of the destructor.
    ~MapScene()
    {
        gGameApp->mDisplay = mSavedDisplay;
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    bool Ready() const { return mLoaded && mView.HasMesh(); }
    const std::filesystem::path& Folder() const { return mFolder; }

    StrategicView mView;

private:
    Display* mSavedDisplay;
    std::unique_ptr<Display> mDisplay;
    std::filesystem::path mFolder;
    bool mLoaded = false;
};

// SkipWithError marks the run but does not leave the function, so the caller must return by itself
// when this gives false.
bool Ready(benchmark::State& state, const MapScene& scene)
{
    if (!scene.Ready())
        state.SkipWithError("the sample map did not load");
    return scene.Ready();
}

void BM_StrategicUpdate(benchmark::State& state)
{
    MapScene scene;
    if (!Ready(state, scene))
        return;
    scene.mView.SetSpinRate(0.3f);
    for (auto _ : state) {
        scene.mView.Update(bench::kFrame, false);
        // Index 312 is the middle of the 625 vertices, 0 to 624. Handing over one colour makes the
        // result of Update count as used.
        benchmark::DoNotOptimize(scene.mView.GetColors()[312]);
    }
    state.counters["symbols"] = static_cast<double>(scene.mView.GetUnitList().size());
}
BENCHMARK(BM_StrategicUpdate)->Unit(benchmark::kMicrosecond);

void BM_ViewTransform(benchmark::State& state)
{
    MapScene scene;
    if (!Ready(state, scene))
        return;
    const Vertex* vertices = scene.mView.GetVertices();
    const int count = scene.mView.GetVertexCount();
    std::vector<Vector3> out(static_cast<size_t>(count));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            // TransformPoint changes its argument in place, so it works on a copy and the mesh
            // vertices stay the same for the next pass.
            Vector3 p(vertices[i].x, vertices[i].y, vertices[i].z);
            scene.mView.TransformPoint(p);
            out[static_cast<size_t>(i)] = p;
        }
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the writes to out as visible, so that it cannot drop them
        // between passes.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ViewTransform)->Unit(benchmark::kMicrosecond);

void BM_PlainTransform(benchmark::State& state)
{
    MapScene scene;
    if (!Ready(state, scene))
        return;
    const Vertex* vertices = scene.mView.GetVertices();
    const int count = scene.mView.GetVertexCount();
    // The matrix is copied once before the loop, so fetching it is not part of the time.
    const std::array<float, 16> m = scene.mView.GetViewMatrix();
    std::vector<Vector3> out(static_cast<size_t>(count));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const float x = vertices[i].x;
            const float y = vertices[i].y;
            const float z = vertices[i].z;
            // The point is a row vector: w comes from the fourth column and the translation sits
            // in m[12] to m[14]. With an identity matrix w is 1 and the point comes out unchanged.
            const float w = x * m[3] + y * m[7] + z * m[11] + m[15];
            out[static_cast<size_t>(i)] = Vector3((x * m[0] + y * m[4] + z * m[8] + m[12]) / w,
                                                  (x * m[1] + y * m[5] + z * m[9] + m[13]) / w,
                                                  (x * m[2] + y * m[6] + z * m[10] + m[14]) / w);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainTransform)->Unit(benchmark::kMicrosecond);

// A 256 x 256 picture of soft bands.
void WriteMapPicture(const std::filesystem::path& path)
{
    fixtures::BmpLayout layout;
    layout.width = 256;
    layout.height = 256;
    std::vector<fixtures::Rgba> pixels(256 * 256);
    // Red rises across from 60 to 60 + 255 / 4 = 123 and green rises downwards from 90 to 153, one
    // step every four pixels, so both sums fit in a byte.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            pixels[static_cast<size_t>(y * 256 + x)] =
                fixtures::Rgba{static_cast<uint8_t>(60 + x / 4), static_cast<uint8_t>(90 + y / 4), 60, 255};
    std::filesystem::create_directories(path.parent_path());
    fixtures::WriteImageFile(path, fixtures::BuildBmp(layout, pixels));
}

void BM_StrategicRender(benchmark::State& state)
{
    HWND window = benchwindow::Window("screens_StrategicView");
    if (!gRenderer.Initialize(Renderer::kFlagSystemMemory | Renderer::kFlagSoftware, window, nullptr,
                              nullptr) ||
        !gRenderer.Window(kWidth, kHeight)) {
        state.SkipWithError("the renderer could not start");
        gRenderer.Release();
        return;
    }
    {
        // The inner block destroys the scene while the renderer is still running; Release follows
        // after the closing brace.
        MapScene scene;
        // The mission's map picture, so that the mesh is textured as in a
        // battle (the software rasteriser draws textured triangles only).
        const std::filesystem::path saved = std::filesystem::current_path();
        // The bitmap is named without a folder, so the current directory moves to the scene's
        // folder, which holds the scenarios folder. It is put back before the scene's destructor
        // deletes that folder.
        std::filesystem::current_path(scene.Folder());
        WriteMapPicture(scene.Folder() / "scenarios" / "strat.bmp");
        scene.mRules.mMission.mStrategicBitmap = "strat.bmp";
        if (Ready(state, scene)) {
            // One update before the loop prepares the view. The loop then calls Render without
            // Update, so the cost of updating stays out of the frame time.
            scene.mView.Update(0.0f, true);
            for (auto _ : state) {
                gRenderer.BeginScene();
                scene.mView.Render(StrategicView::kModeBattle);
                gRenderer.EndScene();
            }
            state.counters["fps"] =
                benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
            state.counters["triangles"] = static_cast<double>(scene.mView.GetTriangleCount());
        }
        std::filesystem::current_path(saved);
    }
    gRenderer.Release();
}
BENCHMARK(BM_StrategicRender)->Unit(benchmark::kMillisecond);

} // namespace
