// A front end for the main menu, credits and options tests: an application
// object of the test's own with options, paths, an arbiter, a rules engine
// and a display holding the UI manager, and layout 0's screens as the
// fixture tables write them (no fonts), beside the pop-up and recording
// screens standing in for the screens of other tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "common/renderer/Vertex.h"
#include "core/PathManager.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/PopupLayout.h"
#include "game/Arbiter.h"
#include "game/RulesEngine.h"
#include "screens/ProcessContainer.h"
#include "screens/ScreenSwitcher.h"
#include "screens/StrategicView.h"
#include "screens/UIManager.h"
#include "tools/LayoutTable.h"
#include "world/WorldAccess.h"

namespace menutest {

// A screen of another test: records the session mode seen when shown.
class StandInScreen : public ProcessContainer
{
public:
    explicit StandInScreen(const char* name) { mName = String(name); }
    void Show(bool on) override
    {
        if (on)
            mShownInMode.push_back(WorldRules() != nullptr ? WorldRules()->mSessionMode : -1);
        ProcessContainer::Show(on);
    }
    std::vector<int> mShownInMode;
};

class MenuScreensTest : public ::testing::Test
{
protected:
    MenuScreensTest()
        : mFolder(mDir.Path()), mSavedApp(gGameApp)
    {
        ::setenv("BRANNOCH_HEADLESS", "1", 1);
        gGameApp = &mApp;
        mApp.mPathManager = new PathManager;
        mApp.mPathManager->SetInstallFolder(String("."));
        mApp.mOptions = new Options(String("."));
        mApp.mRulesEngine = new RulesEngine;
        mApp.mArbiter = new Arbiter;
        mApp.mDisplay = new Display(640, 480, 640, 480, false, false);
        mUI = new UIManager;
        mUI->Initialize();
        mApp.mDisplay->mUIManager = mUI;
    }
    ~MenuScreensTest() override
    {
        delete mApp.mScreenSwitcher;
        mApp.mScreenSwitcher = nullptr;
        // The display owns the manager and deletes it in the shutdown.
        mApp.Shutdown();
        gGameApp = mSavedApp;
    }

    // Layout 0 reduced to the given screens, the pop-up and stand-ins for
    // the named screens of other tests; then the switcher shows screen 0
    // or the first screen given.
    VContainer& Load(const std::vector<layouttable::Screen>& screens, const std::vector<const char*>& standIns = {})
    {
        layouttable::Style style;
        style.font = "";
        fixtures::LayoutFile file;
        file.root = {"ProcessContainer", "Root", 0, 0, 640, 480, {}, {}};
        for (const layouttable::Screen& screen : screens)
            file.root.children.push_back(layouttable::BuildScreen(screen, style));
        file.root.children.push_back(fixtures::PopupWidget(""));
        mDir.Write("frontend.rsf", fixtures::BuildLayout(file));
        EXPECT_TRUE(mUI->LoadLayout(String("frontend.rsf")));
        auto* root = dynamic_cast<VContainer*>(mUI->mRoot);
        EXPECT_NE(root, nullptr);
        for (const char* name : standIns)
            root->AddChild(new StandInScreen(name));
        delete mApp.mScreenSwitcher;
        mApp.mScreenSwitcher = new ScreenSwitcher;
        return *root;
    }
    template <typename T>
    T* Find(const char* name) const
    {
        auto* root = dynamic_cast<VContainer*>(mUI->mRoot);
        return root != nullptr ? dynamic_cast<T*>(root->FindChild(name)) : nullptr;
    }
    ScreenSwitcher& Switcher() { return *mApp.mScreenSwitcher; }
    Options& AppOptionsRef() { return *mApp.mOptions; }

    apptest::TempDir mDir;
    apptest::CurrentFolderGuard mFolder;
    GameApp* mSavedApp;
    GameApp mApp;
    UIManager* mUI = nullptr;
};

// Screens drawn over the strategic map of the whole display: none of their
// direct children may stand on the map's square.
inline void ExpectTheFullDisplayMapFree(const VContainer& screen)
{
    StrategicView map;
    map.SetMode(StrategicView::kModeFullDisplay);
    Vertex low;
    low.SetPosition(-128.0f, -128.0f, 0.0f);
    Vertex high;
    high.SetPosition(128.0f, 128.0f, 0.0f);
    map.Project(low);
    map.Project(high);
    ASSERT_GT(high.x - low.x, 200.0f);
    ASSERT_GT(high.y - low.y, 200.0f);
    for (int i = 0; i < screen.ChildCount(); ++i) {
        const VComponent* child = screen.GetChild(i);
        const bool apart = child->mX + child->mWidth <= low.x || child->mX >= high.x ||
                           child->mY + child->mHeight <= low.y || child->mY >= high.y;
        EXPECT_TRUE(apart) << static_cast<const char*>(screen.mName) << ": "
                           << static_cast<const char*>(child->mName) << " at " << child->mX << ", "
                           << child->mY;
    }
    EXPECT_GT(screen.ChildCount(), 10);
}

} // namespace menutest
