// The control panel tests' battle (forces 0-2, force 1 local, a delivering
// spy router, a seeded generator, scratch options) grown for the tests of
// the platoon letters, the platoon panel, the map and the in-game dialogs:
// force 3 as an ally of force 1, platoons placed on the map with vehicles
// that know their ids, a settable millisecond clock and a sound manager
// that records the sounds asked for.
#pragma once

#include <string>
#include <vector>

#include "app/GameApp.h"
#include "platform/win32/TimeFunctions.h"
#include "screens/ControlPanelTestWorld.h"
#include "sound/ZemvaraSoundManager.h"

namespace battlepanels {

// The clock the widgets read through timeGetTime.
inline DWORD& Now()
{
    static DWORD now = 0;
    return now;
}

inline DWORD ReadNow()
{
    return Now();
}

class RecordingSounds : public ZemvaraSoundManager
{
public:
    SoundBuffer* CreateSound(const char* name, DWORD, bool, bool, bool) override
    {
        mCreated.push_back(name != nullptr ? name : "");
        return nullptr;
    }
    std::vector<std::string> mCreated;
};

class World : public paneltest::Battle
{
public:
    // Force 3 joins force 1's team 0; force 2 is team 1.
    World()
    {
        mWorld.Rules().CreateForce(3, 1, "Force", false);
        mWorld.Rules().SetForceTeam(3, 0);
        mWorld.mApp.mSoundManager = mSounds = new RecordingSounds;
        SetMillisecondSource(ReadNow);
        Now() = 100000;
    }
    ~World()
    {
        SetMillisecondSource(nullptr);
        mWorld.mApp.mSoundManager = nullptr;
        delete mSounds;
    }

    // A registered platoon of the force at (x, y) with live and destroyed
    // vehicles in its first slots (vehicle ids: platoon id x 10 + slot),
    // entered in the force's list.
    gametest::FakeUnit& AddPlatoon(uint32_t id, int force, int live, int dead = 0, float x = 0.0f, float y = 0.0f)
    {
        auto* platoon = new gametest::FakeUnit;
        platoon->mId = id;
        platoon->mForce = force;
        platoon->mActive = true;
        platoon->mPosition = Vector3(x, y, 0.0f);
        mVehicles.Fill(*platoon, live, dead);
        for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
            if (Actor* vehicle = platoon->mVehicles[slot]) {
                vehicle->mId = id * 10 + static_cast<uint32_t>(slot);
                vehicle->mOwnerUnitId = id;
                vehicle->mForce = force;
                vehicle->mActive = true;
            }
        }
        mWorld.Objects().RegisterObject(platoon);
        MessageArg arg(id);
        F(force).HandleMessage(kMsgAddPlatoon, &arg, nullptr);
        return *platoon;
    }

    Options& Opt() { return mOptions->Get(); }

    RecordingSounds* mSounds;
};

} // namespace battlepanels
