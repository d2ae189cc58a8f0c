// The planning tabs' tests: the report screens' front end around one
// planning screen, with stand-ins for the browser and the other tabs, in a
// networked game in force set-up. Force 1 (side 1, local, budget 100) has
// sixteen platoons 100..115 that answer the set-up messages as platoons
// do, and a placement radius; the world's templates make a small
// catalogue; the first platoon is selected. Messages go through a spy router that delivers them, so the
// screens see them come back as on every machine.
#pragma once

#include <string>
#include <vector>

#include "ReportScreensWorld.h"
#include "game/FakeUnits.h"
#include "game/Player.h"
#include "platform/winsock/MonotonicTime.h"
#include "ui/VButton.h"
#include "ui/VStaticText.h"
#include "world/MultiplayerPlacementRadius.h"

namespace planningtest {

// A platoon that takes the set-up messages: 98 appends a vehicle template
// name (five at most), 99 removes the first equal one, 105 sets the
// commander.
class SetupPlatoon : public gametest::FakeUnit
{
public:
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        const String* name = a2 != nullptr ? a2->GetString() : nullptr;
        switch (number) {
        case kMsgSetupAddVehicle:
            if (mVehicleNames.size() < 5 && name != nullptr)
                mVehicleNames.push_back(*name);
            return 0;
        case kMsgSetupRemoveVehicle:
            for (auto it = mVehicleNames.begin(); name != nullptr && it != mVehicleNames.end(); ++it) {
                if (*it == *name) {
                    mVehicleNames.erase(it);
                    break;
                }
            }
            return 0;
        case kMsgSetupCommander:
            if (a1 != nullptr)
                mCommander = static_cast<int32_t>(a1->GetUnsigned());
            return 0;
        default:
            return FakeUnit::HandleMessage(number, a1, a2);
        }
    }
};

// A vehicle template of a side, price and unit category.
class CatalogueVehicle : public gametest::FakeVehicle
{
public:
    CatalogueVehicle(const char* name, int32_t side, int32_t cost, int32_t category)
    {
        mTemplateName = name;
        mSide = side;
        mPointCost = cost;
        mCategory = category;
        mFlags |= kFlagActor;
    }
};

inline int64_t& FakeNow()
{
    static int64_t now = 0;
    return now;
}

inline int64_t ReadFakeNow()
{
    return FakeNow();
}

class PlanningWorld : public reporttest::ScreensWorld
{
public:
    static constexpr uint32_t kFirstPlatoon = 100;

    // host: the local player is the host (id 0) rather than a joining
    // player (id 1).
    PlanningWorld(const layouttable::Screen& screen, bool host) : ScreensWorld(screen)
    {
        for (const char* name : {"MultiplayerSetup", "MPGameInfo", "MPSetupForces", "MPForcePlacement"})
            if (screen.name != name)
                Root().AddChild(StandIn(name));
        Switcher().FindScreens();
        RulesEngine& rules = Rules();
        rules.SetSessionMode(kSessionNetworked, host);
        rules.AddPlayer(0, "Host");
        rules.AddPlayer(1, "Guest");
        rules.mLocalPlayerId = host ? 0 : 1;
        rules.mForceSetupOn = true;
        MakeForces(1);
        Own().mBudgetPercent = 100;
        mWorld.Arb().mRouter = new gametest::SpyRouter(true);
        mSession = &mWorld.MakeSession();
        AddRadius();
        for (auto* t : {new CatalogueVehicle("Tank", 1, 20, 0), new CatalogueVehicle("APC", 1, 10, 0),
                        new CatalogueVehicle("Truck", 1, 5, 6), new CatalogueVehicle("Gunship", 1, 30, 4),
                        new CatalogueVehicle("Free", 1, 0, 0), new CatalogueVehicle("EnemyTank", 2, 20, 0)})
            mWorld.Objects().AddTemplate(t);
        for (uint32_t i = 0; i < 16; ++i)
            AddSetupPlatoon(kFirstPlatoon + i);
        Own().SetSetupLocked(false);
        SelectOnForce(0);
        TakeRouted();
        SetSecondsSource(&ReadFakeNow);
    }
    ~PlanningWorld() { SetSecondsSource(nullptr); }

    static VComponent* StandIn(const char* name)
    {
        auto* screen = new ProcessContainer;
        screen->mName = String(name);
        return screen;
    }

    Force& Own() { return *Rules().GetForce(1); }
    gametest::SpyRouter& Spy() { return *static_cast<gametest::SpyRouter*>(mWorld.Arb().mRouter); }
    SetupPlatoon& Platoon(int slot)
    {
        return *static_cast<SetupPlatoon*>(mWorld.Objects().FindUnit(kFirstPlatoon + static_cast<uint32_t>(slot)));
    }
    std::vector<gametest::SeenMessage> TakeRouted()
    {
        std::vector<gametest::SeenMessage> routed;
        routed.swap(Spy().mRouted);
        return routed;
    }
    // The force selects the platoon of the slot as message 103 would.
    void SelectOnForce(int slot)
    {
        MessageArg id(kFirstPlatoon + static_cast<uint32_t>(slot));
        MessageArg target(1);
        mWorld.Arb().GetRouter()->Route(kRouteForce, &target, kMsgSetupSelectPlatoon, &id, nullptr);
    }
    void Press(VComponent& screen, const char* name)
    {
        screen.HandleMessage(UIMessage(kUIPressed, 0, 0, Find<VComponent>(name)));
    }
    std::string Label(const char* name)
    {
        const String* text = nullptr;
        if (auto* button = Find<VButton>(name))
            text = &button->mText;
        else if (auto* label = Find<VStaticText>(name))
            text = &label->mText;
        if (text == nullptr)
            return "(none)";
        return static_cast<const char*>(*text) != nullptr ? static_cast<const char*>(*text) : "";
    }

    gametest::RecordingSession* mSession = nullptr;

private:
    void AddRadius()
    {
        auto* radius = new MultiplayerPlacementRadius;
        radius->mId = 50;
        radius->mForce = 1;
        radius->mPosition = Vector3(500.0f, 500.0f, 0.0f);
        radius->mRadius = 100.0f;
        radius->mRadiusSquared = 10000.0f;
        mWorld.Objects().RegisterObject(radius);
        mWorld.Objects().mPlacementRadii.At(mWorld.Objects().mPlacementRadii.mCount) = radius;
    }
    void AddSetupPlatoon(uint32_t id)
    {
        auto* platoon = new SetupPlatoon;
        platoon->mId = id;
        platoon->mForce = 1;
        platoon->mActive = true;
        mWorld.Objects().RegisterObject(platoon);
        MessageArg arg(id);
        Own().HandleMessage(kMsgAddPlatoon, &arg, nullptr);
    }
};

} // namespace planningtest
