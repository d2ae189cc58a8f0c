/*
 * Checks which shared engine loop and which speed-change ramp a group of vehicles gets, and how
 * loud. EngineWorld puts fake vehicles into slots, Choose reads their flags and states, and the
 * sounds it wants go through EngineSounds, which records each play for the tests to compare.
 * Upkeep then advances time and fades the loop in while a ramp runs out. The first two tests call
 * the static selection functions directly and need no world.
 */
#include "units/PlatoonEngineSound.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "units/NamedSound.h"
#include "units/SupportTestWorld.h"

namespace {

// Makes named sounds and records each play.
class EngineSounds : public ZemvaraSoundManager
{
public:
    // Holds copies taken at the moment of the play, so later changes to the buffer's volume or
    // position do not alter the record.
    struct Played
    {
        std::string mName;
        float mVolume;
        bool mLoop;
        Vector3 mPosition;
        float mMinDistance;
    };

    // The manager owns the buffers and keeps them until it is destroyed, so a test may still read
    // a sound the engine has let go. mInUse starts true and shows later whether the sound was
    // released.
    SoundBuffer* CreateSound(const char* name, DWORD, bool threeD, bool, bool) override
    {
        EXPECT_TRUE(threeD) << name;
        mBuffers.push_back(std::make_unique<NamedSound>(name));
        mBuffers.back()->mInUse = true;
        return mBuffers.back().get();
    }
    bool Play(SoundBuffer* sound, float volume, bool loop) override
    {
        // The cast holds because CreateSound makes only NamedSound objects, which derive from
        // Sound3DBuffer. Position and minimum distance must be set before Play to show up in the
        // record.
        auto* placed = static_cast<Sound3DBuffer*>(sound);
        mPlayed.push_back({std::string(sound->GetName()), volume, loop, placed->GetPosition(),
                           placed->GetMinDistance()});
        return true;
    }

    std::vector<Played> mPlayed;
    std::vector<std::unique_ptr<NamedSound>> mBuffers;
};

class EngineVehicle : public physicaltest::FakeActor
{
public:
    EngineVehicle(uint32_t classFlags, int32_t state, int32_t previous) : FakeActor(classFlags)
    {
        // An inactive vehicle does not count as running, so each one starts active. The previous
        // state matters as much as the current one, since the change between them selects the
        // ramp.
        mActive = true;
        mMotionState = static_cast<MotionState>(state);
        mPreviousMotionState = static_cast<MotionState>(previous);
    }
    // Counting instead of playing shows whether Choose left the engine sound to the vehicle or
    // silenced it in favour of the shared loop.
    void PlayEngineSounds() override { ++mOwnPlays; }
    void StopEngineSound() override { ++mOwnStops; }
    int mOwnPlays = 0;
    int mOwnStops = 0;
};

struct EngineWorld : supporttest::World
{
    EngineWorld()
    {
        // The world's own manager is deleted before its pointer is replaced, or it would leak. The
        // member sounds points to the same object as mApp.mSoundManager, typed so that tests can
        // reach the records.
        delete mApp.mSoundManager;
        sounds = new EngineSounds;
        sounds->mSoundDistances[ZemvaraSoundManager::kPlatoonEngine] = {40.0f, 900.0f};
        mApp.mSoundManager = sounds;
        // Choose plays nothing in another state, so every test that expects sound depends on this.
        mApp.mState = kStateBattle;
    }

    // Vehicles in slots 0.. of (class flags, current state, previous state).
    void SetVehicles(const std::vector<EngineVehicle*>& list)
    {
        // Writes every slot, so vehicles from an earlier call do not linger. Entries beyond
        // kVehicleSlots are dropped.
        for (int i = 0; i < PlatoonEngineSound::kVehicleSlots; ++i)
            slots[i] = i < static_cast<int>(list.size()) ? list[i] : nullptr;
    }
    EngineVehicle* Make(uint32_t classFlags, int32_t state, int32_t previous)
    {
        // The slots only borrow these vehicles. Holding them by unique_ptr keeps their addresses
        // valid when the vector grows.
        vehicles.push_back(std::make_unique<EngineVehicle>(classFlags, state, previous));
        return vehicles.back().get();
    }

    EngineSounds* sounds;
    Actor* slots[PlatoonEngineSound::kVehicleSlots] = {};
    std::vector<std::unique_ptr<EngineVehicle>> vehicles;
    PlatoonEngineSound engine;
    Vector3 reference{500.0f, 600.0f, 0.0f};
};

// The largest count wins, and a tie goes to the earlier column: {1, 0, 0, 1} gives 1 for starting,
// {0, 2, 2, 0} gives 2 for stopping. Idle is 0, also the answer when all counts are zero, and
// moving is 3.
TEST(PlatoonEngineSoundTest, PickMotionStateTable)
{
    struct Case
    {
        int starting, stopping, moving, idle, expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0}, {1, 0, 0, 1, 1}, {0, 0, 0, 5, 0}, {0, 0, 3, 2, 3}, {2, 0, 0, 3, 0},
        {0, 2, 2, 0, 2}, {0, 0, 1, 1, 3}, {1, 1, 1, 2, 0}, {0, 0, 0, 1, 0}, {3, 3, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatoonEngineSound::PickMotionState(c.starting, c.stopping, c.moving, c.idle), c.expected)
            << c.starting << c.stopping << c.moving << c.idle;
}

// The arguments count running wheeled, tracked and rotary-wing vehicles in that order. One
// helicopter outweighs the other kinds, and no vehicles give no set.
TEST(PlatoonEngineSoundTest, SetByRunningKinds)
{
    EXPECT_EQ(PlatoonEngineSound::ChooseSet(0, 2, 0), PlatoonEngineSound::kTrackedSet);
    EXPECT_EQ(PlatoonEngineSound::ChooseSet(3, 0, 0), PlatoonEngineSound::kWheeledSet);
    EXPECT_EQ(PlatoonEngineSound::ChooseSet(1, 1, 0), PlatoonEngineSound::kMixedSet);
    EXPECT_EQ(PlatoonEngineSound::ChooseSet(1, 1, 1), PlatoonEngineSound::kHelicopterSet);
    EXPECT_EQ(PlatoonEngineSound::ChooseSet(0, 0, 0), PlatoonEngineSound::kNoSet);
}

TEST(PlatoonEngineSoundTest, TwoIdleTanksPlayTheIdleLoopQuietly)
{
    EngineWorld w;
    EngineVehicle* a = w.Make(kFlagTracked, kMotionIdle, kMotionIdle);
    EngineVehicle* b = w.Make(kFlagTracked, kMotionIdle, kMotionIdle);
    w.SetVehicles({a, b});
    w.engine.Choose(w.slots, w.reference);
    ASSERT_EQ(w.sounds->mPlayed.size(), 1u);
    const auto& loop = w.sounds->mPlayed[0];
    EXPECT_EQ(loop.mName, "vm_mti.wav");
    EXPECT_TRUE(loop.mLoop);
    // The factor 0.67 applies to the idle choice, giving about 63.65. mEngineVolume keeps the same
    // product without the base of 100.
    EXPECT_FLOAT_EQ(loop.mVolume, 100.0f * 0.95f * 0.67f);
    EXPECT_EQ(loop.mPosition.x, 500.0f);
    EXPECT_EQ(loop.mMinDistance, 40.0f);
    EXPECT_FLOAT_EQ(w.engine.mEngineVolume, 0.95f * 0.67f);
    EXPECT_EQ(w.engine.mRampSound, nullptr);
    // Once the shared loop plays, each vehicle's own engine sound is stopped.
    EXPECT_EQ(a->mOwnStops, 1);
    EXPECT_EQ(b->mOwnStops, 1);

    // The same states again keep the loop.
    SoundBuffer* kept = w.engine.mEngineSound;
    w.engine.Choose(w.slots, w.reference);
    EXPECT_EQ(w.engine.mEngineSound, kept);
    EXPECT_EQ(w.sounds->mBuffers.size(), 1u);
}

TEST(PlatoonEngineSoundTest, OneStartingTankStartsTheSpeedUpRamp)
{
    EngineWorld w;
    // One starting against one idle is a tie, which starting wins, so a single tank is enough to
    // trigger the ramp.
    w.SetVehicles({w.Make(kFlagTracked, kMotionStarting, kMotionIdle), w.Make(kFlagTracked, kMotionIdle, kMotionIdle)});
    w.engine.Choose(w.slots, w.reference);
    ASSERT_NE(w.engine.mEngineSound, nullptr);
    ASSERT_NE(w.engine.mRampSound, nullptr);
    EXPECT_EQ(std::string(w.engine.mEngineSound->GetName()), "vm_mti.wav");
    EXPECT_EQ(std::string(w.engine.mRampSound->GetName()), "vm_mtu.wav");
    // The ramp's time is the sound's length, two seconds for a NamedSound.
    EXPECT_EQ(w.engine.mRampTimeLeft, 2.0f);
    ASSERT_EQ(w.sounds->mPlayed.size(), 2u);
    // The loop fades in as the ramp plays out.
    EXPECT_FLOAT_EQ(w.sounds->mPlayed[0].mVolume, 0.0f);
    EXPECT_EQ(w.sounds->mPlayed[1].mName, "vm_mtu.wav");
    EXPECT_FALSE(w.sounds->mPlayed[1].mLoop);
    EXPECT_FLOAT_EQ(w.sounds->mPlayed[1].mVolume, 100.0f);

    // Upkeep: half the ramp gone, half the loop's volume; then the ramp is
    // forgotten without being released.
    w.engine.Upkeep(1.0f, w.reference);
    EXPECT_FLOAT_EQ(w.engine.mEngineSound->GetVolume(), 100.0f * 0.95f * 0.5f);
    // Taken before the next Upkeep, which clears the member: 1.5 seconds exceed the 1.0 left. The
    // buffer itself stays with the manager.
    SoundBuffer* ramp = w.engine.mRampSound;
    w.engine.Upkeep(1.5f, w.reference);
    EXPECT_EQ(w.engine.mRampSound, nullptr);
    EXPECT_TRUE(ramp->mInUse);
    EXPECT_FLOAT_EQ(w.engine.mEngineSound->GetVolume(), 100.0f * 0.95f);
}

TEST(PlatoonEngineSoundTest, StoppingAfterMovingPlaysTheSlowDownRamp)
{
    EngineWorld w;
    // All are idle now but were moving before, and that change alone calls for the ramp. Wheeled
    // and tracked together select the mixed set.
    w.SetVehicles({w.Make(kFlagWheeled, kMotionIdle, kMotionMoving), w.Make(kFlagWheeled, kMotionIdle, kMotionMoving),
                   w.Make(kFlagTracked, kMotionIdle, kMotionMoving)});
    w.engine.Choose(w.slots, w.reference);
    ASSERT_NE(w.engine.mEngineSound, nullptr);
    ASSERT_NE(w.engine.mRampSound, nullptr);
    EXPECT_EQ(std::string(w.engine.mEngineSound->GetName()), "vm_mtwmg.wav");
    EXPECT_EQ(std::string(w.engine.mRampSound->GetName()), "vm_mtwd.wav");
}

TEST(PlatoonEngineSoundTest, HelicoptersWinAndTheMapViewHalves)
{
    EngineWorld w;
    // View mode 1 lowers the base volume from 100 to 50. An unchanged moving state brings neither
    // a ramp nor the idle factor, leaving 47.5.
    w.mApp.mViewMode = 1;
    w.SetVehicles({w.Make(kFlagRotaryWing, kMotionMoving, kMotionMoving),
                   w.Make(kFlagRotaryWing, kMotionMoving, kMotionMoving)});
    w.engine.Choose(w.slots, w.reference);
    ASSERT_EQ(w.sounds->mPlayed.size(), 1u);
    EXPECT_EQ(w.sounds->mPlayed[0].mName, "vm_mhm.wav");
    EXPECT_FLOAT_EQ(w.sounds->mPlayed[0].mVolume, 50.0f * 0.95f);
}

TEST(PlatoonEngineSoundTest, ALoneRunningVehiclePlaysItsOwn)
{
    EngineWorld w;
    EngineVehicle* a = w.Make(kFlagTracked, kMotionIdle, kMotionIdle);
    EngineVehicle* b = w.Make(kFlagTracked, kMotionIdle, kMotionIdle);
    w.SetVehicles({a, b});
    w.engine.Choose(w.slots, w.reference);
    SoundBuffer* loop = w.engine.mEngineSound;
    ASSERT_NE(loop, nullptr);

    // A destroyed vehicle no longer counts as running, which leaves one. Choose then releases the
    // shared loop and has the remaining vehicle play its own sound.
    b->mDamageState = PhysicalObject::kDestroyed;
    w.engine.Choose(w.slots, w.reference);
    EXPECT_EQ(a->mOwnPlays, 1);
    EXPECT_EQ(b->mOwnPlays, 0);
    EXPECT_EQ(w.engine.mEngineSound, nullptr);
    EXPECT_FALSE(loop->mInUse);

    // With nobody running there is neither a shared loop nor another own play, so the count stays
    // at 1.
    a->mActive = false;
    w.engine.Choose(w.slots, w.reference);
    EXPECT_EQ(a->mOwnPlays, 1);
    EXPECT_EQ(w.engine.mEngineSound, nullptr);
}

TEST(PlatoonEngineSoundTest, NothingOutsideTheBattle)
{
    EngineWorld w;
    // Overrides the battle state set by the constructor. The same two idle tanks would get a loop
    // in battle, so the silence comes from the state alone.
    w.mApp.mState = kStateShell;
    w.SetVehicles({w.Make(kFlagTracked, kMotionIdle, kMotionIdle), w.Make(kFlagTracked, kMotionIdle, kMotionIdle)});
    w.engine.Choose(w.slots, w.reference);
    EXPECT_TRUE(w.sounds->mPlayed.empty());
    EXPECT_EQ(w.engine.mEngineSound, nullptr);
}

} // namespace
