#include <gtest/gtest.h>

#include "MenuScreensTestSupport.h"
#include "fixtures/MainMenuLayout.h"
#include "platform/win32/Messages.h"
#include "screens/MainMenu.h"
#include "ui/VButton.h"
#include "ui/VStaticText.h"
#include "world/WorldAccess.h"

// A named namespace: the test programs may be unity builds.
namespace mainmenutest {

using menutest::MenuScreensTest;
using menutest::StandInScreen;

class MainMenuTest : public MenuScreensTest
{
protected:
    // Loads the layout with the names of three target screens, then switches to the main menu.
    // MultiplayerSetup is not among the names. A failed switch is reported without ending the
    // test, and the result can be null, so callers assert on it before use.
    MainMenu* LoadMenu(const layouttable::Screen& screen = fixtures::MainMenuScreen())
    {
        Load({screen}, {"Credits", "SinglePlayerSetup", "GameOptions"});
        EXPECT_TRUE(Switcher().SwitchTo(ScreenSwitcher::kMainMenu));
        return Find<MainMenu>("MainMenu");
    }
    bool Activate(MainMenu& menu, VComponent* sender)
    {
        return menu.HandleMessage(UIMessage(kUIActivated, 0, 0, sender));
    }
};

TEST_F(MainMenuTest, EachButtonOpensItsScreenOrQuits)
{
    struct Case
    {
        const char* button;
        int screen;     // the switcher's screen afterwards
        bool quits;
        const char* logged; // a line the switch logs, or null
    };
    const Case cases[] = {
        {"SinglePlayer", ScreenSwitcher::kSinglePlayerSetup, false, nullptr},
        {"GameOptions", ScreenSwitcher::kGameOptions, false, nullptr},
        {"Credits", ScreenSwitcher::kCredits, false, nullptr},
        // The multiplayer screens are not in this front end yet.
        {"MultiPlayer", ScreenSwitcher::kMainMenu, false, "no screen MultiplayerSetup (5)"},
        {"Exit", ScreenSwitcher::kMainMenu, true, nullptr},
    };
    for (const Case& c : cases) {
        // Loaded again for each button, because the case before may have left the main menu or
        // quit.
        MainMenu* menu = LoadMenu();
        ASSERT_NE(menu, nullptr) << c.button;
        mApp.mState = kStateShell;
        // Created after loading, so that only lines logged from the press onwards count.
        apptest::LogCapture log;
        // The press counts as handled even when the switch fails: MultiPlayer returns true, logs
        // one line and stays on the main menu.
        EXPECT_TRUE(Activate(*menu, menu->FindChild(c.button))) << c.button;
        EXPECT_EQ(Switcher().mCurrentIndex, c.screen) << c.button;
        EXPECT_EQ(mApp.mState == kStateQuit, c.quits) << c.button;
        if (c.logged != nullptr) {
            EXPECT_EQ(log.Count("ScreenSwitcher"), 1) << c.button << ": " << log.Joined();
            EXPECT_TRUE(log.Contains(c.logged)) << c.button << ": " << log.Joined();
        }
    }
}

TEST_F(MainMenuTest, SinglePlayerDropsAnEarlierSessionBeforeTheCampaignScreenShows)
{
    MainMenu* menu = LoadMenu();
    ASSERT_NE(menu, nullptr);
    WorldRules()->mSessionMode = kSessionNetworked;
    EXPECT_TRUE(Activate(*menu, menu->FindChild("SinglePlayer")));
    auto* setup = Find<StandInScreen>("SinglePlayerSetup");
    ASSERT_NE(setup, nullptr);
    ASSERT_EQ(setup->mShownInMode.size(), 1u);
    EXPECT_EQ(setup->mShownInMode[0], kSessionSinglePlayer);
}

TEST_F(MainMenuTest, NamesAreComparedWithLetterCaseAndOtherSendersGoToTheContainer)
{
    MainMenu* menu = LoadMenu();
    ASSERT_NE(menu, nullptr);
    mApp.mState = kStateShell;
    for (const char* name : {"singleplayer", "EXIT", "credits", "Options"}) {
        // This button is no child of the menu, so only its name could match. "Options" is a near
        // miss for GameOptions; the others differ from real names in letter case alone.
        VButton stray;
        stray.mName = String(name);
        Activate(*menu, &stray);
        EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMainMenu) << name;
        EXPECT_EQ(mApp.mState, kStateShell) << name;
    }
    // No sender: not a button press at all.
    EXPECT_EQ(menu->HandleMessage(UIMessage(kUIActivated, 0, 0, nullptr)),
              menu->VContainer::HandleMessage(UIMessage(kUIActivated, 0, 0, nullptr)));
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMainMenu);
}

TEST_F(MainMenuTest, ThePopUpsAnswerIsConsumed)
{
    MainMenu* menu = LoadMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(mUI->mRootDialog, nullptr);
    mApp.mState = kStateShell;
    EXPECT_TRUE(Activate(*menu, mUI->mRootDialog));
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMainMenu);
    EXPECT_EQ(mApp.mState, kStateShell);
}

TEST_F(MainMenuTest, EscapeQuitsAtOnceThroughTheKeyFocus)
{
    MainMenu* menu = LoadMenu();
    ASSERT_NE(menu, nullptr);
    // The Escape below enters as a window message to the UI manager, so this role is what brings
    // it to the menu.
    EXPECT_EQ(mUI->GetRoleComponent(VUIManager::kRoleKeyFocus), menu);
    mApp.mState = kStateShell;
    // Other keys are neither handled nor passed on.
    EXPECT_FALSE(menu->OnKeyDown(UIMessage(kUIDown, 'A', 0)));
    EXPECT_FALSE(menu->OnKeyDown(UIMessage(kUIDown, 13, 0)));
    EXPECT_EQ(mApp.mState, kStateShell);
    EXPECT_TRUE(mUI->HandleWindowMessage(WM_KEYDOWN, VK_ESCAPE, 0));
    EXPECT_EQ(mApp.mState, kStateQuit);
}

TEST_F(MainMenuTest, VersionTextIsShownWhenTheLayoutHasIt)
{
    MainMenu* menu = LoadMenu();
    ASSERT_NE(menu, nullptr);
    auto* version = dynamic_cast<VStaticText*>(menu->FindChild("VersionNum"));
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(static_cast<const char*>(version->mText), "v001.01");

    // Without the text the menu loads and works.
    layouttable::Screen bare = fixtures::MainMenuScreen();
    bare.rows.pop_back();
    // Confirms that the row just removed was the version text: had the fixture gained a row after
    // it, Exit would not be last now.
    ASSERT_EQ(bare.rows.back().name, "Exit");
    menu = LoadMenu(bare);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->FindChild("VersionNum"), nullptr);
    mApp.mState = kStateShell;
    EXPECT_TRUE(Activate(*menu, menu->FindChild("Credits")));
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kCredits);
}

} // namespace mainmenutest
