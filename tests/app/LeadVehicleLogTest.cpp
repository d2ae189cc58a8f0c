// The log line that shows a reader of Debug.txt where the camera's platoon
// drives: its lead vehicle's place when the camera takes it up and after
// every 100 units it drives, and nothing while it stands.
#include "app/LeadVehicleLog.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/LogCapture.h"
#include "game/FakeUnits.h"
#include "game/GameTestWorld.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"

namespace leadvehiclelogtest {

// Platoon 300 with vehicle 301 at (1000, 2000) and vehicle 302 at (1000, 2020), followed by the
// camera. The members are public because the steps' lambdas reach them through a base class
// reference, which protected access would not allow from a derived test.
class LeadVehicleLogTest : public ::testing::Test
{
public:
    LeadVehicleLogTest()
    {
        mWorld.mApp.mObserver = &mCamera;
        mPlatoon = new gametest::FakeUnit;
        mPlatoon->mId = 300;
        mWorld.Objects().RegisterObject(mPlatoon);
        for (int slot = 0; slot < 2; ++slot) {
            auto* vehicle = new gametest::FakeVehicle;
            vehicle->mId = 301 + static_cast<uint32_t>(slot);
            vehicle->mPosition = Vector3(1000.0f, 2000.0f + 20.0f * static_cast<float>(slot), 0.0f);
            mWorld.Objects().RegisterObject(vehicle);
            mPlatoon->mVehicles[slot] = vehicle;
            ++mPlatoon->mVehicleCount;
        }
        mCamera.StartFollowing(mPlatoon->mId);
    }
    // mCamera is destroyed before mWorld, so the application must let go of it here or it would
    // hold a dangling pointer while the world is torn down.
    ~LeadVehicleLogTest() override { mWorld.mApp.mObserver = nullptr; }

    Actor& Vehicle(int slot) { return *mPlatoon->mVehicles[slot]; }

    gametest::World mWorld;
    Observer mCamera;
    gametest::FakeUnit* mPlatoon = nullptr;
};

TEST_F(LeadVehicleLogTest, LogsThePlaceOfTheCamerasLeadVehicleAsItDrives)
{
    struct Step
    {
        const char* name;
        float time;
        // A plain function pointer, so the lambdas capture nothing and get the fixture as their
        // argument.
        void (*act)(LeadVehicleLogTest&);
        const char* line; // the line logged, or "" for none
    };
    // The steps build on each other and their order matters. After 99 units in x nothing is
    // logged; 15 more in y put the vehicle at (1099, 1985), about 100.1 from the place last
    // logged, and the line appears.
    const Step steps[] = {
        {"the camera takes the platoon up", 0.5f, [](LeadVehicleLogTest&) {},
         "View: following vehicle 301 of platoon 300 at 1000,2000 after 0.5 s\n"},
        {"standing", 1.0f, [](LeadVehicleLogTest&) {}, ""},
        {"driven 99 units", 9.0f, [](LeadVehicleLogTest& t) { t.Vehicle(0).mPosition.x += 99.0f; }, ""},
        {"driven 100 units in all", 10.0f, [](LeadVehicleLogTest& t) { t.Vehicle(0).mPosition.y -= 15.0f; },
         "View: following vehicle 301 of platoon 300 at 1099,1985 after 10 s\n"},
        {"the lead destroyed: the next vehicle leads", 11.0f,
         [](LeadVehicleLogTest& t) { t.Vehicle(0).mDamageState = PhysicalObject::kDestroyed; },
         "View: following vehicle 302 of platoon 300 at 1000,2020 after 11 s\n"},
        {"the camera in free flight", 12.0f,
         [](LeadVehicleLogTest& t) {
             t.mCamera.mFollowing = false;
             // Far more than 100 units, yet no line is due while the camera follows nobody.
             t.Vehicle(1).mPosition.x += 500.0f;
         },
         ""},
        {"a new battle, the camera following again", 1.0f,
         [](LeadVehicleLogTest& t) {
             t.mCamera.StartFollowing(300);
             // Brings the vehicle back to the place logged last, so the line expected here comes
             // from the camera following anew and not from distance driven.
             t.Vehicle(1).mPosition.x -= 500.0f;
         },
         "View: following vehicle 302 of platoon 300 at 1000,2020 after 1 s\n"},
    };
    // One object for all steps, as it has to remember the vehicle and place it logged last.
    LeadVehicleLog log;
    for (const Step& step : steps) {
        step.act(*this);
        // Made after the step's action and anew for each step, so it holds only what this one
        // Update logs.
        CapturedLog captured;
        log.Update(step.time);
        EXPECT_EQ(captured.Joined(), step.line) << step.name;
    }
}

} // namespace leadvehiclelogtest
