// One frame of the object manager over 10,000 physical objects without
// models: Update (every object's update; one in ten is moving, so it runs
// the rigid-body step and follows the flat ground) followed by DrawObjects
// (two walks over the visible objects; those within 1024 units of the camera
// choose their level of detail and follow the ground for drawing). The
// objects stand on a 4096 x 4096 square with the camera over its middle.
#include "app/GameApp.h"
#include "core/BoundingBox.h"
#include "core/Vector3.h"
#include "terrain/Terrain.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/PhysicalObject.h"
#include "tests/fixtures/ManagerScope.h"
#include "world/WorldAccess.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kObjectCount = 10000;
constexpr float kSquare = 4096.0f;
constexpr float kFrame = 1.0f / 30.0f;

// Flat ground at height 0, every point in view.
class FlatGround : public Terrain
{
public:
    float GetHeight(const Vector3&) const override { return 0.0f; }
    float GetSurfaceHeight(const Vector3&) const override { return 0.0f; }
    void GetSurfaceNormal(const Vector3&, Vector3& normal) const override { normal = Vector3::kZAxis; }
    Bridge* FindBridgeAt(const Vector3&) const override { return nullptr; }
    float GetWaterLevel() const override { return -100.0f; }
    bool IsPointInCullingImage(const Vector3&) const override { return true; }
};

// A camera that stays where it is put.
class StillCamera : public Observer
{
public:
    void FocusOnObject(GameObject*) override {}
};

class FrameScene
{
public:
    FrameScene()
        : mOldTerrain(gGameApp->mTerrain), mOldObserver(gGameApp->mObserver)
    {
        mManagers.Objects(&mManager);
        gGameApp->mTerrain = &mGround;
        mCamera.mPosition = Vector3(0.5f * kSquare, 0.5f * kSquare, 150.0f);
        gGameApp->mObserver = &mCamera;
        std::mt19937 random(31u);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < kObjectCount; ++i) {
            auto* object = new PhysicalObject;
            object->mId = mManager.NextObjectId(true);
            object->mPosition = Vector3(kSquare * unit(random), kSquare * unit(random), 0.5f);
            object->mBoxMin = Vector3(-2.0f, -1.0f, -0.5f);
            object->mBoxMax = Vector3(2.0f, 1.0f, 0.5f);
            object->mBox = BoundingBox(object->mBoxMin, object->mBoxMax);
            object->ChooseSupportFace();
            if (i % 10 == 0) {
                object->mAtRest = false;
                object->mVelocity = Vector3(5.0f, 0.0f, 0.0f);
            }
            mManager.RegisterObject(object);
        }
    }
    ~FrameScene()
    {
        gGameApp->mTerrain = mOldTerrain;
        gGameApp->mObserver = mOldObserver;
    }
    FrameScene(const FrameScene&) = delete;
    FrameScene& operator=(const FrameScene&) = delete;

    ObjectManager mManager;
    FlatGround mGround;
    StillCamera mCamera;

private:
    Terrain* mOldTerrain;
    Observer* mOldObserver;
    // Last: the old manager is back before this one is destroyed.
    fixtures::ManagerScope mManagers;
};

void BM_UpdateAndDraw(benchmark::State& state)
{
    FrameScene scene;
    for (auto _ : state) {
        scene.mManager.Update(kFrame);
        scene.mManager.DrawObjects();
    }
}
BENCHMARK(BM_UpdateAndDraw)->Unit(benchmark::kMillisecond);

void BM_UpdateOnly(benchmark::State& state)
{
    FrameScene scene;
    for (auto _ : state)
        scene.mManager.Update(kFrame);
}
BENCHMARK(BM_UpdateOnly)->Unit(benchmark::kMillisecond);

void BM_DrawOnly(benchmark::State& state)
{
    FrameScene scene;
    for (auto _ : state)
        scene.mManager.DrawObjects();
}
BENCHMARK(BM_DrawOnly)->Unit(benchmark::kMillisecond);

} // namespace
