// The battle map panel's frame: the 128-pixel map picture and the markers
// of 64 platoons of 5 vehicles each, on a 640 x 480 target (target: under
// 0.1 ms a frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "HeadlessWindow.h"
#include "app/GameApp.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "fixtures/MemorySurface.h"
#include "game/RulesEngine.h"
#include "screens/MapPanel.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

// Times a map panel drawing into an off-screen 565 surface. The benchmark puts its own GameApp in
// gGameApp, gives it two forces and registers the platoons, and the timed loop then calls
// DrawImage with that state in place. BenchVehicle adds just enough to Actor to be created here:
// it gives no clone, category 0 and no target. The earlier gGameApp pointer is saved before the
// swap and put back after the app has shut down.
class BenchVehicle : public Actor
{
public:
    GameObject* Clone() const override { return nullptr; }
    int32_t GetCategory() const override { return 0; }
    uint32_t GetTargetId() const override { return kNoObjectId; }
};

void BM_MapPanelFrame(benchmark::State& state)
{
    gRenderer.Initialize(0, benchwindow::Window("MapPanelBench"), nullptr, nullptr);
    gRenderer.Window(640, 480);
    GameApp* saved = gGameApp;
    GameApp app;
    gGameApp = &app;
    app.mObjectManager = new ObjectManager;
    app.mRulesEngine = new RulesEngine;
    app.mRulesEngine->SetSessionMode(kSessionSinglePlayer, false);
    app.mRulesEngine->ResetForces(2);
    app.mRulesEngine->CreateForce(1, 1, "Blue", false);
    app.mRulesEngine->CreateForce(2, 2, "Red", false);
    std::vector<std::unique_ptr<BenchVehicle>> vehicles;
    for (uint32_t i = 0; i < 64; ++i) {
        auto* platoon = new Unit;
        platoon->mId = 1000 + i;
        platoon->mFlags |= kFlagUnit;
        // The remainder alternates the forces: i = 0 gives force 1 and i = 1 gives force 2, so
        // each side gets 32 platoons.
        platoon->mForce = 1 + static_cast<int32_t>(i % 2);
        platoon->mActive = true;
        // X runs from 1024 to 1024 + 220 * 63 = 14884 and y from 2000 to 2600, so each platoon
        // lies inside the 16384 world size set on the panel below.
        platoon->mPosition = Vector3(1024.0f + 220.0f * static_cast<float>(i), 2000.0f + 100.0f * (i % 7), 0.0f);
        for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
            vehicles.push_back(std::make_unique<BenchVehicle>());
            // The vector owns the vehicle and the slot borrows it. The pointer stays valid when
            // the vector grows, because only the unique_ptr moves and not the vehicle.
            platoon->mVehicles[slot] = vehicles.back().get();
        }
        platoon->mVehicleCount = Unit::kVehicleSlots;
        app.mObjectManager->RegisterObject(platoon);
    }
    std::unique_ptr<Surface> target = fixtures::MakeMemorySurface565(640, 480);
    std::unique_ptr<Surface> picture = fixtures::MakeMemorySurface565(128, 128);
    MapPanel map;
    map.MoveTo(500, 340);
    map.SetAttribute(kAttrVisible, true);
    map.SetMapPicture(picture.get());
    map.SetWorldSize(16384.0f, 16384.0f);
    for (auto _ : state)
        map.DrawImage(target.get());
    // The platoons go with the object manager, before the vehicles they
    // point to.
    app.Shutdown();
    gGameApp = saved;
    target.reset();
    picture.reset();
    gRenderer.Release();
}
BENCHMARK(BM_MapPanelFrame)->Unit(benchmark::kMicrosecond);

} // namespace
