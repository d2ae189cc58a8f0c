// The battle's control panel loaded from a small layout into a UI manager,
// over the platoon test world: the command line, the two lists (rules of
// engagement with 3 rows, formation with 8 so that a row past the four
// formations can be chosen), the twelve action buttons, the view toggle and
// the strip buttons. A battle input handler is the application's.
#pragma once

#include <memory>
#include <set>
#include <vector>
#include <sstream>
#include <string>

#include "TestDisplay.h"
#include "app/Display.h"
#include "app/GameInputHandler.h"
#include "fixtures/LayoutWriter.h"
#include "screens/ActionWidgets.h"
#include "core/RandomGenerator.h"
#include "game/FakeUnits.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/OptionsScope.h"
#include "screens/ControlPanel.h"
#include "screens/PlatoonActions.h"
#include "screens/UIManager.h"
#include "ui/LayoutReader.h"
#include "ui/VTextComponent.h"

namespace paneltest {

// A platoon that can carry out the messages of a set.
class CapablePlatoon : public gametest::FakeUnit
{
public:
    bool AnyVehicleCan(int message) const override { return mCanDo.count(message) != 0 && CountLiveVehicles() > 0; }
    std::set<int> mCanDo;
};

inline fixtures::LayoutWidget ListWidget(const std::string& name, int y, int rows)
{
    fixtures::LayoutWidget box{"VTextBtnBox", "DDBox", 0, 18, 124, rows * 16, {}, {}};
    for (int row = 1; row <= rows; ++row)
        box.children.push_back({"VButton", "TextBtn" + std::to_string(row), 0, (row - 1) * 16, 124, 16,
                                {".set_text Row" + std::to_string(row)}, {}});
    return {"ActionDropDown",
            name,
            2,
            y,
            124,
            18,
            {".set_value 16"},
            {{"VButton", "TextAreaBtn", 0, 0, 108, 18, {}, {}}, {"VButton", "DDArrowButton", 108, 0, 16, 18, {}, {}},
             box}};
}

inline std::string PanelLayout()
{
    fixtures::LayoutWidget actions{"PlatoonActions", "PlatoonActions", 0, 190, 128, 150, {}, {}};
    const int values[13] = {0, 7, 4, 5, 0, 1, 2, 3, 6, 8, 9, 10, 11};
    for (int code = 1; code <= 12; ++code) {
        std::vector<std::string> keywords = {".set_value " + std::to_string(values[code])};
        if (code != 11)
            keywords.push_back(".set_style BUTTON_TOGGLE");
        actions.children.push_back({"SpecialActionBtn", PlatoonActions::ActionButtonName(code), ((code - 1) % 3) * 42,
                                    ((code - 1) / 3) * 36, 40, 34, keywords, {}});
    }
    fixtures::LayoutWidget panel{"ControlPanel", "ControlPanel", 512, 0, 128, 480, {},
                                 {{"VTextComponent", "Command", 0, 0, 300, 18, {".set_attributes -VISIBLE"}, {}},
                                  {"StratTacBtn", "Strat", 66, 130, 60, 16, {".set_text Map", ".set_text2 View"}, {}},
                                  {"VButton", "DisplayMap", 2, 130, 60, 16, {}, {}},
                                  {"VButton", "NextPlatoon", 2, 172, 124, 14, {}, {}},
                                  {"VButton", "PrevPlatoon", 2, 172, 124, 14, {".set_attributes -VISIBLE"}, {}},
                                  actions,
                                  ListWidget("RoeDD", 345, 3),
                                  ListWidget("FormationDD", 390, 8)}};
    fixtures::LayoutFile file;
    file.root = {"ProcessContainer", "Root", 0, 0, 640, 480, {}, {panel}};
    return fixtures::BuildLayout(file);
}

// Force 0 neutral, force 1 (local, team 0), force 2 (team 1); single
// player; a spy router that delivers as the single-player router does.
class Battle
{
public:
    Battle()
    {
        mWorld.Rules().SetSessionMode(kSessionSinglePlayer, false);
        mWorld.MakeForces({4, 0, 1});
        mWorld.Rules().mLocalForce = 1;
        mSpy = new gametest::SpyRouter(true);
        mWorld.Arb().mRouter = mSpy;
        mWorld.mApp.mRandom = new RandomGenerator(1234);
        mOptions = std::make_unique<OptionsScope>(mWorld.mApp);
    }
    ~Battle() { mOptions.reset(); }
    Battle(const Battle&) = delete;
    Battle& operator=(const Battle&) = delete;

    Force& F(int slot) { return *mWorld.Rules().GetForce(slot); }
    // A registered platoon of the force with live vehicles, in its list.
    template <typename T = gametest::FakeUnit> T& AddPlatoon(uint32_t id, int force, int live)
    {
        auto* platoon = new T;
        platoon->mId = id;
        platoon->mForce = force;
        platoon->mActive = true;
        mVehicles.Fill(*platoon, live);
        mWorld.Objects().RegisterObject(platoon);
        MessageArg arg(id);
        MessageArg none;
        F(force).HandleMessage(kMsgAddPlatoon, &arg, &none);
        return *platoon;
    }
    std::vector<gametest::SeenMessage> TakeRouted()
    {
        std::vector<gametest::SeenMessage> routed;
        routed.swap(mSpy->mRouted);
        return routed;
    }

    // A 640 x 480 display with a UI manager whose root is read from the
    // layout text; false when the layout does not read.
    bool LoadInterface(const std::string& layout)
    {
        GameApp& app = mWorld.mApp;
        mUi = screentest::AttachTestDisplay(app);
        std::istringstream in(layout);
        LayoutReader reader(*mUi, String("battle.rsf"));
        const bool loaded = reader.ReadFrom(in);
        mUi->ActivateRoot();
        app.mState = kStateBattle;
        return loaded;
    }

    gametest::World mWorld;
    gametest::SpyRouter* mSpy;
    gametest::VehiclePool mVehicles;
    std::unique_ptr<OptionsScope> mOptions;
    UIManager* mUi = nullptr; // the display's
};

class World
{
public:
    World()
    {
        GameApp& app = mBattle.mWorld.mApp;
        mLoaded = mBattle.LoadInterface(PanelLayout());
        mUi = mBattle.mUi;
        auto* root = dynamic_cast<VContainer*>(mUi->mRoot);
        mPanel = root != nullptr ? dynamic_cast<ControlPanel*>(root->FindChild("ControlPanel")) : nullptr;
        app.mControlPanel = mPanel;
        mInput = new GameInputHandler;
        app.mInputHandler = mInput;
        if (mPanel != nullptr)
            mPanel->BindChildren();
    }
    ~World() { mBattle.mWorld.mApp.mControlPanel = nullptr; }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // A local platoon (force 1) with one live vehicle, selected.
    CapablePlatoon& AddSelected(uint32_t id, std::set<int> canDo = {})
    {
        auto& platoon = mBattle.AddPlatoon<CapablePlatoon>(id, 1, 1);
        platoon.mCanDo = std::move(canDo);
        mBattle.F(1).SelectPlatoon(&platoon);
        return platoon;
    }

    VButton* Action(int code) { return mPanel->mPlatoonActions->GetActionButton(code); }
    // Types a line into the command line and presses Enter on it.
    void Enter(const char* text)
    {
        mPanel->mCommandLine->SetText(String(text));
        mPanel->HandleMessage(UIMessage(kUITextChanged, 0, 0, mPanel->mCommandLine));
    }
    std::vector<gametest::SeenMessage> Routed() { return mBattle.TakeRouted(); }

    Battle mBattle;
    UIManager* mUi = nullptr;
    ControlPanel* mPanel = nullptr;
    GameInputHandler* mInput = nullptr;
    bool mLoaded = false;
};

} // namespace paneltest
