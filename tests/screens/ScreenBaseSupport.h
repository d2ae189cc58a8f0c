// A front end for the screen-base tests: an application object of the
// test's own (reached through gGameApp), a user-interface manager holding a
// layout with the pop-up, and recording screens added under its root.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/GameApp.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/PopupLayout.h"
#include "game/RulesEngine.h"
#include "screens/DialogOkPopup.h"
#include "screens/ProcessContainer.h"
#include "screens/ScreenSwitcher.h"
#include "screens/UIManager.h"
#include "ui/VButton.h"
#include "world/WorldAccess.h"

namespace screentest {

// What reached a recording screen, in order, across all screens.
inline std::vector<std::string>& Calls()
{
    // One list per program, because the function is inline and the list a function-local static.
    // It outlives a single test, so the ScreenBaseTest constructor empties it.
    static std::vector<std::string> calls;
    return calls;
}

// Notes each call before handing it to the base class, so a parent stands ahead of the children it
// passes the call on to.
class RecordingScreen : public ProcessContainer
{
public:
    explicit RecordingScreen(const char* name) { mName = String(name); }

    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        Calls().push_back(std::string(mName) + " message " + std::to_string(number));
        ProcessContainer::HandleGameMessage(kind, target, number, a1, a2);
    }
    void Process(float dt) override
    {
        Calls().push_back(std::string(mName) + " process " + std::to_string(dt));
        ProcessContainer::Process(dt);
    }
    bool HandleMessage(const UIMessage& msg) override
    {
        // An activation stops here and counts as handled; other messages go on to
        // ProcessContainer.
        if (msg.type == kUIActivated) {
            mAnswers.push_back(static_cast<int>(msg.param1));
            mAnswerSenders.push_back(msg.sender);
            // Runs after both lists have grown, so the callback already finds the answer it was
            // called for.
            if (mOnAnswer)
                mOnAnswer();
            return true;
        }
        return ProcessContainer::HandleMessage(msg);
    }

    // Filled in step with mAnswerSenders: the same index gives an answer and the component that
    // sent it.
    std::vector<int> mAnswers;
    std::vector<VComponent*> mAnswerSenders;
    void (*mOnAnswer)() = nullptr;
};

class ScreenBaseTest : public ::testing::Test
{
protected:
    ScreenBaseTest() : mFolder(mDir.Path()), mSavedApp(gGameApp)
    {
        ::setenv("BRANNOCH_HEADLESS", "1", 1);
        Calls().clear();
        // Set before the manager is made, so that code reaching for the application during
        // Initialize finds this one.
        gGameApp = &mApp;
        mUI = new UIManager;
        mUI->Initialize();
    }
    ~ScreenBaseTest() override
    {
        // The switcher goes while the screens it points at still exist. Its pointer is cleared so
        // that Shutdown does not meet a deleted object, and gGameApp changes back last because the
        // steps before may still use it.
        delete mApp.mScreenSwitcher;
        mApp.mScreenSwitcher = nullptr;
        delete mUI;
        mApp.Shutdown();
        gGameApp = mSavedApp;
    }

    // A root with the pop-up, then the named recording screens.
    VContainer& LoadScreens(const std::vector<const char*>& screens)
    {
        fixtures::LayoutFile file;
        file.root = {"ProcessContainer", "Screens", 0, 0, 640, 480, {}, {fixtures::PopupWidget("")}};
        mDir.Write("screens.rsf", fixtures::BuildLayout(file));
        EXPECT_TRUE(mUI->LoadLayout(String("screens.rsf")));
        auto* root = dynamic_cast<VContainer*>(mUI->mRoot);
        EXPECT_NE(root, nullptr);
        // Added by hand because the layout describes only the root and the pop-up. Call this
        // before MakeSwitcher, which looks the screens up by name.
        for (const char* name : screens)
            root->AddChild(new RecordingScreen(name));
        return *root;
    }
    RecordingScreen* Screen(const char* name)
    {
        auto* root = dynamic_cast<VContainer*>(mUI->mRoot);
        // Null for a missing root, an unknown name, or a component of another type.
        return root != nullptr ? dynamic_cast<RecordingScreen*>(root->FindChild(name)) : nullptr;
    }
    DialogOkPopup* Popup() { return dynamic_cast<DialogOkPopup*>(mUI->mRootDialog); }
    ScreenSwitcher& MakeSwitcher()
    {
        delete mApp.mScreenSwitcher;
        mApp.mScreenSwitcher = new ScreenSwitcher;
        return *mApp.mScreenSwitcher;
    }

    // Members are built in this order and destroyed in reverse: mFolder needs the path of mDir, so
    // mDir has to stay ahead of it.
    apptest::TempDir mDir;
    apptest::CurrentFolderGuard mFolder;
    GameApp* mSavedApp;
    GameApp mApp;
    UIManager* mUI = nullptr;
};

} // namespace screentest
