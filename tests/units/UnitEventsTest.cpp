// A platoon tells the interface through the application's listener: each
// vehicle it creates, its engine-sound trace lines and the loss of its last
// vehicle. No display, cursor or text panel exists in these tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/RecordingEvents.h"
#include "game/GameMessages.h"
#include "units/NamedSound.h"
#include "units/PlatoonEngineSound.h"
#include "units/Unit.h"
#include "world/PhysicalTestWorld.h"

namespace {

using physicaltest::FakeActor;

// Hands out buffers that carry their file name, so the engine-sound trace lines have a name to
// report, and claims success for each Play without making a sound.
class TracedSounds : public ZemvaraSoundManager
{
public:
    SoundBuffer* CreateSound(const char* name, DWORD, bool, bool, bool) override
    {
        // The vector owns the buffers. It may move its unique_ptrs when it grows, but the buffers
        // stay where they are, so pointers returned earlier remain valid.
        mBuffers.push_back(std::make_unique<NamedSound>(name));
        return mBuffers.back().get();
    }
    bool Play(SoundBuffer*, float, bool) override { return true; }

    std::vector<std::unique_ptr<NamedSound>> mBuffers;
};

class UnitEventsTest : public ::testing::Test
{
protected:
    UnitEventsTest()
    {
        mWorld.mApp.mState = kStateBattle;
        mPlatoon = &mWorld.Add<Unit>(Vector3(100.0f, 200.0f, 0.0f));
        mPlatoon->mForce = 1;
    }
    // Runs after each test of the fixture, so each one also shows that its events needed neither a
    // display nor a control panel.
    void TearDown() override
    {
        // Nothing of the shell was there to be told.
        EXPECT_EQ(mWorld.mApp.mDisplay, nullptr);
        EXPECT_EQ(mWorld.mApp.mControlPanel, nullptr);
    }

    physicaltest::PhysicalWorld mWorld;
    // Declared after mWorld because it is built from mWorld.mApp; it is also destroyed first,
    // while the application still exists.
    fixtures::InstalledEvents mEvents{mWorld.mApp};
    Unit* mPlatoon;
};

TEST_F(UnitEventsTest, EachVehicleThePlatoonCreatesReachesTheListener)
{
    auto* tank = new FakeActor;
    tank->mTemplateName = "Tank";
    mWorld.Objects().AddTemplate(tank);
    // A name without a template makes no vehicle and no event.
    mPlatoon->mVehicleNames = {String("Tank"), String("Ghost"), String("Tank")};
    MessageArg none;
    mPlatoon->HandleMessage(kMsgUnitsLoaded, &none, &none);

    // Three names give two vehicles, and "Ghost" leaves no empty slot between them: the second
    // tank sits in slot 1. The assertion stops the test before GetVehicle is dereferenced below.
    ASSERT_EQ(mPlatoon->mVehicleCount, 2u);
    const std::string platoon = std::to_string(mPlatoon->mId);
    const std::vector<std::string> expected = {
        "VehicleCreated " + platoon + " " + std::to_string(mPlatoon->GetVehicle(0)->mId),
        "VehicleCreated " + platoon + " " + std::to_string(mPlatoon->GetVehicle(1)->mId),
    };
    // (Joining also starts engine sounds, whose lines come in between.)
    std::vector<std::string> created;
    for (const std::string& call : mEvents->mCalls)
        if (call.starts_with("VehicleCreated "))
            created.push_back(call);
    // The vectors are compared whole, so the events must also come in slot order.
    EXPECT_EQ(created, expected);
}

TEST_F(UnitEventsTest, ThePlatoonsLossReachesTheListenerOnce)
{
    FakeActor& tank = mWorld.Add<FakeActor>(Vector3(0, 0, 0), kFlagTracked);
    tank.mForce = 1;
    ASSERT_TRUE(mPlatoon->AddVehicle(tank.mId));
    mPlatoon->Update(0.1f);
    EXPECT_EQ(mEvents->Count("PlatoonLost " + std::to_string(mPlatoon->mId)), 0);

    // The wreck stays in its slot. Taking the last vehicle out with RemoveVehicle would already
    // mark the loss as handled, and there would be nothing to report.
    tank.mDamageState = PhysicalObject::kDestroyed;
    mPlatoon->Update(0.1f);
    mPlatoon->Update(0.1f);
    EXPECT_EQ(mEvents->Count("PlatoonLost " + std::to_string(mPlatoon->mId)), 1);
}

TEST_F(UnitEventsTest, EngineSoundLinesReachTheListener)
{
    delete mWorld.mApp.mSoundManager;
    mWorld.mApp.mSoundManager = new TracedSounds;
    // RecordingSounds is gone with it.
    mWorld.mSounds = nullptr;
    struct Case
    {
        const char* name;
        MotionState state;
        std::vector<std::string> lines;
    };
    const std::string loop = "TextLine 100 Playing Unit Engine Sound: vm_mti.wav";
    const std::string ramp = "TextLine 100 Playing Unit Ramping Sound: vm_mtu.wav";
    const Case cases[] = {
        {"two idle tanks: the idle loop", kMotionIdle, {loop}},
        {"two starting tanks: the idle loop and the speed-up ramp", kMotionStarting, {loop, ramp}},
    };
    for (const Case& c : cases) {
        // The recorder keeps adding to one list, and the comparison below is against the whole
        // list.
        mEvents->mCalls.clear();
        // Two slots are filled and the rest stay null, so Choose has to pass over empty slots.
        Actor* slots[PlatoonEngineSound::kVehicleSlots] = {};
        std::vector<std::unique_ptr<FakeActor>> tanks;
        for (int i = 0; i < 2; ++i) {
            tanks.push_back(std::make_unique<FakeActor>());
            tanks.back()->mActive = true;
            tanks.back()->mMotionState = c.state;
            // Previously idle in both cases, so the second case is a change from idle to starting,
            // which adds the ramp to the loop.
            tanks.back()->mPreviousMotionState = kMotionIdle;
            slots[i] = tanks.back().get();
        }
        // A new engine sound for each case, so no loop chosen earlier can suppress a line.
        PlatoonEngineSound engine;
        engine.Choose(slots, Vector3(500.0f, 600.0f, 0.0f));
        EXPECT_EQ(mEvents->mCalls, c.lines) << c.name;
    }
}

} // namespace
