// The battle input's test world: the orders test world (recording router,
// camera, recorded sounds, seeded generator; force 1 local on team 1, force
// 2 on team 2) with a display, a cursor, a user interface, a control panel
// that counts its button refreshes, and a battle input handler whose pointer
// ray and ground hit are set by the test instead of a renderer and a map.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Cursor.h"
#include "app/Display.h"
#include "app/GameInputHandler.h"
#include "app/Options.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "orders/OrdersTestWorld.h"
#include "platform/win32/Window.h"
#include "screens/ControlPanel.h"
#include "screens/StrategicView.h"
#include "screens/UIManager.h"
#include "world/PickIndex.h"

namespace inputtest {

// The handler with the two world queries answered by the test.
class TestHandler : public GameInputHandler
{
  public:
    float Now() const override { return mSeconds; }
    bool GetPointerRay(Vector3& direction) const override
    {
        if (mRendererRay)
            return GameInputHandler::GetPointerRay(direction);
        direction = mRay;
        return mInView;
    }
    bool IntersectGround(const Vector3&, Vector3& hit) override
    {
        if (!mGroundHit)
            return false;
        hit = mGroundPoint;
        return true;
    }

    float mSeconds = 100.0f;
    Vector3 mRay{1.0f, 0.0f, 0.0f};
    bool mInView = true;
    // The ray is the renderer's through the current viewport instead.
    bool mRendererRay = false;
    bool mGroundHit = false;
    Vector3 mGroundPoint{0.0f, 0.0f, 0.0f};
};

class CountingPanel : public ControlPanel
{
  public:
    void UpdateActionButtons() override { ++mButtonUpdates; }
    int mButtonUpdates = 0;
};

class World : public orderstest::World
{
  public:
    static constexpr int kLocal = 1;
    static constexpr int kEnemy = 2;

    World()
    {
        ResetWindowing();
        MakeScreens();
        mApp.mDisplay->mCursor = new Cursor;
        mApp.mOptions = &mOptions;
        mOptions.mUseEdgeBumping = 1;
        mApp.mControlPanel = &mPanel;
        mApp.mViewMode = 0;
        mCamera.mPosition = Vector3(0.0f, 0.0f, 100.0f);
        mHandler.mInitialized = true;
        mApp.mInputHandler = &mHandler;
    }
    ~World()
    {
        mApp.mInputHandler = nullptr;
        mApp.mControlPanel = nullptr;
        mApp.mOptions = nullptr;
        ResetWindowing();
    }

    // A platoon whose vehicles the pointer can hit.
    orderstest::OrdersPlatoon& AddPickablePlatoon(const Vector2& at, int force, int vehicles)
    {
        orderstest::OrdersPlatoon& platoon = AddPlatoon(at, force, vehicles);
        for (int slot = 0; slot < vehicles; ++slot) {
            auto& vehicle = VehicleOf(platoon, slot);
            vehicle.mActive = true;
            vehicle.mRadius = 10.0f;
            vehicle.mBox = BoundingBox(Vector3(-5.0f, -5.0f, -5.0f), Vector3(5.0f, 5.0f, 5.0f));
            NotePickBoundsChanged(vehicle);
        }
        return platoon;
    }

    // After the platoons: the forces list them and force 1 selects one.
    void SelectLocal(Unit& platoon)
    {
        Rules().GetForce(kLocal)->BuildPlatoonList();
        Rules().GetForce(kEnemy)->BuildPlatoonList();
        Rules().GetForce(kLocal)->SelectPlatoon(&platoon);
        mRouter->mSent.clear();
    }

    // The pointer ray runs from the camera to the point.
    void Aim(const Vector3& point)
    {
        Vector3 d = point - mCamera.mPosition;
        mHandler.mRay = d * (1.0f / d.Length());
    }
    void AimAway() { mHandler.mRay = Vector3(0.0f, 0.0f, 1.0f); }

    void SetSeconds(float seconds) { mHandler.mSeconds = seconds; }

    // Messages routed, as "number>target" strings in order.
    std::vector<std::string> Routed() const
    {
        std::vector<std::string> out;
        for (const orderstest::Sent& sent : mRouter->mSent)
            out.push_back(std::to_string(sent.mNumber) + ">" + std::to_string(sent.mTo));
        return out;
    }
    static std::string To(int number, uint32_t target) { return std::to_string(number) + ">" + std::to_string(target); }

    Cursor& TheCursor() { return *mApp.mDisplay->mCursor; }

    TempFolder mInstall;
    Options mOptions{String(mInstall.Posix().c_str())};
    CountingPanel mPanel;
    TestHandler mHandler;
};

// The strategic map of a flat 8 x 8 quadrant terrain, the application's
// while it lives, seen without fog of war on the 640 x 480 display.
class FlatMap
{
  public:
    explicit FlatMap(World& world) : mWorld(world)
    {
        fixtures::QuadrantWriter writer(8, 8);
        writer.tiles.assign(64, {});
        writer.Write(mFolder.Path() / "map.tgf");
        EXPECT_EQ(world.mRiver.Load(mFolder.Win("map.tgf").c_str(), nullptr, 0, 0), 0);
        mView.BuildMesh();
        world.Rules().mFogOfWar = false;
        world.mApp.mStrategicView = &mView;
        mView.Update(0.0f, false);
    }
    ~FlatMap() { mWorld.mApp.mStrategicView = nullptr; }

    // Beside the map's picture (its dark margin), and two points on it.
    static constexpr POINT kMargin{2, 2};
    static constexpr POINT kRest{320, 240};
    static constexpr POINT kGround{280, 260};

    World& mWorld;
    TempFolder mFolder;
    StrategicView mView;
};

} // namespace inputtest
