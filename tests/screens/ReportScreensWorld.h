// The front end around one screen under test: the game test world (its
// application records the mission steps), a 640 x 480 display that is never
// started, the loading-progress record, the strategic map view, a user
// interface whose root holds the pop-up, the screen under test and plain
// stand-ins for the screens it switches to, and the screen switcher; text
// boxes get fonts of zero-width characters, so a wrapped text is one line.
// Frames presented while it lives are counted through the renderer's
// overlay callback.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "BriefingTestWorld.h"
#include "TestDisplay.h"
#include "app/Display.h"
#include "app/LoadProgress.h"
#include "common/renderer/Renderer.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/PopupLayout.h"
#include "game/Campaign.h"
#include "game/FakeUnits.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "screens/ScreenSwitcher.h"
#include "screens/StrategicView.h"
#include "screens/UIManager.h"
#include "tools/LayoutTable.h"
#include "ui/LayoutReader.h"
#include "ui/VContainer.h"

namespace reporttest {

inline int& PresentedFrames()
{
    static int frames = 0;
    return frames;
}

inline void CountFrame()
{
    ++PresentedFrames();
}

// A screen that records the game messages handed to it.
class RecordingPanel : public ProcessContainer
{
public:
    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        mNumbers.push_back(number);
        ProcessContainer::HandleGameMessage(kind, target, number, a1, a2);
    }
    std::vector<int> mNumbers;
};

class ScreensWorld
{
public:
    // The screens the tests switch to, as plain containers.
    static constexpr const char* kStandIns[] = {"MainMenu", "MissionBrief", "ForceConfig", "EnterBriefing"};

    explicit ScreensWorld(const layouttable::Screen& screen)
    {
        ::setenv("BRANNOCH_HEADLESS", "1", 1);
        GameApp& app = mWorld.mApp;
        app.mLoadProgress = new LoadProgress;
        app.mStrategicView = new StrategicView;
        mUi = screentest::AttachTestDisplay(app);

        fixtures::LayoutFile file;
        layouttable::Style style;
        style.font = "";
        file.root = {"ProcessContainer", "Root", 0, 0, 640, 480, {}, {}};
        for (const char* name : kStandIns) {
            if (screen.name != name)
                file.root.children.push_back({"ProcessContainer", name, 0, 0, 640, 480, {}, {}});
        }
        file.root.children.push_back(layouttable::BuildScreen(screen, style));
        file.root.children.push_back(fixtures::PopupWidget(""));
        std::istringstream in(fixtures::BuildLayout(file));
        LayoutReader reader(*mUi, String("front.rsf"));
        mLoaded = reader.ReadFrom(in);
        mUi->ActivateRoot();
        if (auto* root = dynamic_cast<VContainer*>(mUi->mRoot))
            briefingtest::GiveTextBoxesFonts(*root);
        app.mScreenSwitcher = new ScreenSwitcher;
        PresentedFrames() = 0;
    }
    ~ScreensWorld() { gRenderer.SetOverlayCallback(nullptr); }

    ScreensWorld(const ScreensWorld&) = delete;
    ScreensWorld& operator=(const ScreensWorld&) = delete;

    GameApp& App() { return mWorld.mApp; }
    RulesEngine& Rules() { return mWorld.Rules(); }
    ScreenSwitcher& Switcher() { return *mWorld.mApp.mScreenSwitcher; }
    StrategicView& Map() { return *mWorld.mApp.mStrategicView; }
    VContainer& Root() { return *dynamic_cast<VContainer*>(mUi->mRoot); }
    template <typename T> T* Find(const char* name)
    {
        return dynamic_cast<T*>(FindBelow(Root(), name));
    }
    static VComponent* FindBelow(VContainer& container, const char* name)
    {
        for (int i = 0; i < container.ChildCount(); ++i) {
            VComponent* child = container.GetChild(i);
            if (child != nullptr && child->mName == name)
                return child;
            if (auto* inner = dynamic_cast<VContainer*>(child))
                if (VComponent* found = FindBelow(*inner, name))
                    return found;
        }
        return nullptr;
    }
    // Shows the screen and counts every frame presented from now on.
    void SwitchAndCount(int screen)
    {
        Switcher().SwitchTo(screen);
        gRenderer.SetOverlayCallback(CountFrame);
        PresentedFrames() = 0;
    }
    float Steps() const { return mWorld.mApp.mLoadProgress->mStepCount; }

    // A campaign of `scenarios` scenarios named "Scenario <n>" at the
    // current index, and the rules engine at the selected index.
    Campaign& MakeCampaign(int scenarios, int current, int selected)
    {
        // An empty name has no save folder: nothing is written to disk.
        auto* campaign = new Campaign(String(""));
        for (int i = 0; i < scenarios; ++i) {
            Scenario scenario;
            scenario.mBriefingText[0] = String(("Scenario " + std::to_string(i)).c_str());
            campaign->mScenarios.push_back(scenario);
        }
        campaign->mScenarioCount = scenarios;
        campaign->mCurrent = current;
        campaign->mReplayFlag = 0;
        campaign->mSide = 1;
        Rules().mCampaign = campaign;
        Rules().mScenarioIndex = selected;
        return *campaign;
    }
    // Local force 1 of the side and team 0; the enemy, force 2, of the
    // other side and team 1.
    void MakeForces(int localSide)
    {
        Rules().ResetForces(2);
        Rules().CreateForce(1, localSide, "Own", false);
        Rules().CreateForce(2, localSide == 1 ? 2 : 1, "Enemy", true);
        Rules().SetForceTeam(1, 0);
        Rules().SetForceTeam(2, 1);
        Rules().mLocalForce = 1;
    }
    // A platoon of the local force in its next slot with the vehicle
    // template names (a name has a template only after AddTemplate).
    gametest::FakeUnit& AddPlatoon(uint32_t id, const std::vector<const char*>& vehicles)
    {
        auto* platoon = new gametest::FakeUnit;
        platoon->mId = id;
        platoon->mForce = 1;
        platoon->mActive = true;
        for (const char* name : vehicles)
            platoon->mVehicleNames.emplace_back(name);
        mWorld.Objects().RegisterObject(platoon);
        MessageArg arg(id);
        MessageArg none;
        Rules().GetForce(1)->HandleMessage(kMsgAddPlatoon, &arg, &none);
        return *platoon;
    }

    gametest::World mWorld;
    UIManager* mUi = nullptr; // the display's
    bool mLoaded = false;
};

} // namespace reporttest
