// The battle world of the minefield, close-air-support and engine-sound
// tests: the physical-object tests' world (single player, forces of teams 1
// and 2, flat terrain, the game's random generator, recorded sounds) with a
// game clock, and a munition double that records the messages it is sent.
#pragma once

#include <string>
#include <vector>

#include "core/Clock.h"
#include "game/MessageArg.h"
#include "world/PhysicalTestWorld.h"

namespace supporttest {

// One message a munition double was sent, with owned copies of the
// arguments.
struct Received
{
    uint32_t mObject;
    int mNumber;
    MessageArg mA1;
    MessageArg mA2;
};

// Every message the munition doubles were sent, in order.
inline std::vector<Received>& Log()
{
    static std::vector<Received> log;
    return log;
}

inline std::vector<int> LoggedNumbers()
{
    std::vector<int> numbers;
    for (const Received& r : Log())
        numbers.push_back(r.mNumber);
    return numbers;
}

// A shell or bomb that records its messages instead of acting on them.
class RecordingMunition : public PhysicalObject
{
public:
    GameObject* Clone() const override { return new RecordingMunition(*this); }
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        Received r{mId, number, MessageArg(), MessageArg()};
        if (a1 != nullptr)
            r.mA1 = MessageArg(*a1).MakeOwned();
        if (a2 != nullptr)
            r.mA2 = MessageArg(*a2).MakeOwned();
        Log().push_back(std::move(r));
        return 1;
    }
};

class World : public physicaltest::PhysicalWorld
{
public:
    World()
    {
        Log().clear();
        mApp.mClock = new Clock;
        mApp.mClock->mGameTime = 0.0f;
    }
    ~World() { Log().clear(); }

    // A template of a recording munition under the name.
    void AddMunitionTemplate(const char* name)
    {
        auto* munition = new RecordingMunition;
        munition->mTemplateName = name;
        Objects().AddTemplate(munition);
    }

    // A vehicle of the force that the object manager's radius query finds.
    physicaltest::FakeActor& AddVehicle(const Vector3& position, int force, uint32_t classFlags = kFlagTracked)
    {
        auto& vehicle = Add<physicaltest::FakeActor>(position, classFlags);
        vehicle.mForce = force;
        // Driving: the motion state reads moving from the drive vector.
        vehicle.mDriveVector = Vector3(1.0f, 0.0f, 0.0f);
        vehicle.mMotionState = kMotionMoving;
        vehicle.mPreviousMotionState = kMotionMoving;
        return vehicle;
    }

    void AdvanceClock(float seconds) { mApp.mClock->mGameTime += seconds; }
};

} // namespace supporttest
