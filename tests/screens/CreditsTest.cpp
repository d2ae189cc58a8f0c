/*
 * Drives the three credits pages through the screen switcher, with the main menu loaded as the
 * screen they are opened from and return to. Input goes either straight to a page's handlers or as
 * window messages to the UI manager, and the tests read back the switcher's current index and the
 * on state of a page's tabs. The same page objects serve a whole test, so a tab left on by one
 * step would show in a later one.
 */
#include <gtest/gtest.h>

#include "MenuScreensTestSupport.h"
#include "fixtures/CreditsLayout.h"
#include "fixtures/MainMenuLayout.h"
#include "platform/win32/Messages.h"
#include "screens/Credits.h"
#include "screens/MainMenu.h"
#include "ui/VButton.h"

// A named namespace: the test programs may be unity builds.
namespace creditstest {

using menutest::MenuScreensTest;

class CreditsTest : public MenuScreensTest
{
protected:
    CreditsTest()
    {
        Load({fixtures::MainMenuScreen(), fixtures::CreditsScreen(0), fixtures::CreditsScreen(1),
              fixtures::CreditsScreen(2)});
        mPages[0] = Find<CreditsPage>("Credits");
        mPages[1] = Find<CreditsPage>("Credits1");
        mPages[2] = Find<CreditsPage>("Credits2");
    }
    CreditsPage& Current()
    {
        // The check is an EXPECT because a fatal assertion cannot be used in a function that
        // returns a value. Falling back to the first page lets the test go on to report its other
        // results.
        auto* page = dynamic_cast<CreditsPage*>(Switcher().GetCurrentScreen());
        EXPECT_NE(page, nullptr);
        return page != nullptr ? *page : *mPages[0];
    }
    VButton* Tab(int page, const char* name) { return dynamic_cast<VButton*>(mPages[page]->FindChild(name)); }
    // Which tab buttons of a page are on, as "100" for the first only.
    std::string TabsOn(int page)
    {
        std::string on;
        for (const char* name : CreditsPage::kTabButtonNames) {
            VButton* tab = Tab(page, name);
            // A missing tab reads as '0', the same as one that is off, so the position of each
            // digit still matches its name in the table.
            on += tab != nullptr && tab->IsOn() ? '1' : '0';
        }
        return on;
    }

    CreditsPage* mPages[3] = {};
};

TEST_F(CreditsTest, TheFactoryBuildsThreePagesEachShowingItsOwnTab)
{
    const char* const names[] = {"Credits", "Credits1", "Credits2"};
    const char* const tabs[] = {"100", "010", "001"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(mPages[i], nullptr) << names[i];
        EXPECT_STREQ(static_cast<const char*>(mPages[i]->GetClassName()), names[i]);
        EXPECT_EQ(mPages[i]->GetPage(), i);
        EXPECT_EQ(TabsOn(i), tabs[i]) << names[i];
    }
}

TEST_F(CreditsTest, TabCyclesThroughThePagesAndEscapeReturnsToTheMenu)
{
    ASSERT_TRUE(Switcher().SwitchTo(ScreenSwitcher::kCredits));
    // Starting from the first page, the third step has to wrap round to it again.
    const int cycle[] = {ScreenSwitcher::kCredits1, ScreenSwitcher::kCredits2, ScreenSwitcher::kCredits};
    for (int expected : cycle) {
        EXPECT_TRUE(Current().OnChar(UIMessage(kUIChar, 9, 0)));
        EXPECT_EQ(Switcher().mCurrentIndex, expected);
    }
    // Other characters and other message types are not handled.
    EXPECT_FALSE(Current().OnChar(UIMessage(kUIChar, 'x', 0)));
    // The same code 9 as a key press is refused: the page acts on the character message alone.
    EXPECT_FALSE(Current().OnChar(UIMessage(kUIDown, 9, 0)));
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kCredits);
    for (int page : {ScreenSwitcher::kCredits, ScreenSwitcher::kCredits1, ScreenSwitcher::kCredits2}) {
        // Escape leaves for the menu, so each page has to be shown again before its turn.
        ASSERT_TRUE(Switcher().SwitchTo(page));
        EXPECT_TRUE(Current().OnChar(UIMessage(kUIChar, 27, 0))) << page;
        EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMainMenu) << page;
    }
}

TEST_F(CreditsTest, ThePageShownTakesTheKeys)
{
    ASSERT_TRUE(Switcher().SwitchTo(ScreenSwitcher::kCredits));
    for (int expected : {ScreenSwitcher::kCredits1, ScreenSwitcher::kCredits2, ScreenSwitcher::kCredits}) {
        EXPECT_TRUE(mUI->HandleWindowMessage(WM_CHAR, 9, 0));
        EXPECT_EQ(Switcher().mCurrentIndex, expected);
        // The key focus has to move with the switch, or the next Tab would go to the page just
        // left.
        EXPECT_EQ(mUI->GetRoleComponent(VUIManager::kRoleKeyFocus), Switcher().GetCurrentScreen());
    }
    // Back on the menu, Escape quits.
    EXPECT_TRUE(mUI->HandleWindowMessage(WM_CHAR, 27, 0));
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMainMenu);
    // Set to a known state first, so that the quit state below can only come from the key.
    mApp.mState = kStateShell;
    EXPECT_TRUE(mUI->HandleWindowMessage(WM_KEYDOWN, VK_ESCAPE, 0));
    EXPECT_EQ(mApp.mState, kStateQuit);
}

TEST_F(CreditsTest, TabButtonsAndExit)
{
    struct Case
    {
        const char* name;
        int page;          // 0..2
        const char* sender;
        int type;
        int expected;      // screen afterwards
        const char* tabs;  // the page's tabs afterwards
    };
    // Tabs act on being pressed and the exit button on being activated. The last and the sixth row
    // swap the two types and stay on their page, yet the message still counts as handled.
    const Case cases[] = {
        {"foreign tab", 0, "Credits2Btn", kUIPressed, ScreenSwitcher::kCredits2, "100"},
        {"foreign tab back", 2, "CreditsBtn", kUIPressed, ScreenSwitcher::kCredits, "001"},
        {"middle tab", 0, "Credits1Btn", kUIPressed, ScreenSwitcher::kCredits1, "100"},
        {"own tab does nothing", 1, "Credits1Btn", kUIPressed, ScreenSwitcher::kCredits1, "010"},
        {"exit", 1, "ExitBtn", kUIActivated, ScreenSwitcher::kMainMenu, "010"},
        {"another button activated", 2, "CreditsBtn", kUIActivated, ScreenSwitcher::kCredits2, "001"},
        {"exit pressed only", 0, "ExitBtn", kUIPressed, ScreenSwitcher::kCredits, "100"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Switcher().SwitchTo(CreditsPage::kPageScreens[c.page])) << c.name;
        VComponent* sender = mPages[c.page]->FindChild(c.sender);
        ASSERT_NE(sender, nullptr) << c.name;
        // The player's press turns a toggle on before the page hears of it.
        if (auto* button = dynamic_cast<VButton*>(sender); button != nullptr && c.type == kUIPressed)
            button->SetOn(true);
        EXPECT_TRUE(mPages[c.page]->HandleMessage(UIMessage(c.type, 0, 0, sender))) << c.name;
        EXPECT_EQ(Switcher().mCurrentIndex, c.expected) << c.name;
        // The page left must show its own tab again. In the first row page 0 has its third tab
        // turned on by the press, and still has to read "100" afterwards.
        EXPECT_EQ(TabsOn(c.page), c.tabs) << c.name;
    }
}

TEST_F(CreditsTest, MessagesWithoutSenderOrOfOtherTypesAreNotHandled)
{
    ASSERT_TRUE(Switcher().SwitchTo(ScreenSwitcher::kCredits1));
    for (int type : {kUIActivated, kUIPressed, kUIValueChanged, kUIDoubleClicked}) {
        EXPECT_FALSE(mPages[1]->HandleMessage(UIMessage(type, 0, 0, nullptr))) << type;
        EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kCredits1) << type;
    }
    // Here the sender is a real button, so the refusal comes from the message type.
    EXPECT_FALSE(mPages[1]->HandleMessage(UIMessage(kUIValueChanged, 0, 0, mPages[1]->FindChild("ExitBtn"))));
}

TEST_F(CreditsTest, TheMainMenuOpensTheFirstPage)
{
    auto* menu = Find<MainMenu>("MainMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Switcher().SwitchTo(ScreenSwitcher::kMainMenu));
    EXPECT_TRUE(menu->HandleMessage(UIMessage(kUIActivated, 0, 0, menu->FindChild("Credits"))));
    EXPECT_EQ(Switcher().GetCurrentScreen(), mPages[0]);
    EXPECT_TRUE(mPages[0]->IsAttribute(kAttrVisible));
    EXPECT_FALSE(menu->IsAttribute(kAttrVisible));
}

} // namespace creditstest
