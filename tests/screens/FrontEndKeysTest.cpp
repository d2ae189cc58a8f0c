#include <gtest/gtest.h>

#include "MenuScreensTestSupport.h"
#include "fixtures/AARLayout.h"
#include "fixtures/BriefingLayout.h"
#include "fixtures/CampaignSetupLayout.h"
#include "fixtures/CreditsLayout.h"
#include "fixtures/ForceConfigLayout.h"
#include "fixtures/MainMenuLayout.h"
#include "fixtures/OptionsLayout.h"
#include "fixtures/PlacementLayout.h"
#include "platform/win32/Messages.h"
#include "screens/MissionBrief.h"

// The front end's screens as layout 0 carries them, driven through the UI
// manager as the player's keys reach them.
// A named namespace: the test programs may be unity builds.
namespace frontendkeystest {

using menutest::MenuScreensTest;

class FrontEndKeysTest : public MenuScreensTest
{
protected:
    FrontEndKeysTest()
    {
        Load({fixtures::MainMenuScreen(), fixtures::CreditsScreen(0), fixtures::SinglePlayerSetupScreen(),
              fixtures::MissionBriefScreen(), fixtures::GameOptionsScreen(), fixtures::AARScreen(),
              fixtures::ForceConfigScreen(), fixtures::ForcePlacementScreen()});
    }
};

// Every screen that answers keys takes the key focus when it is shown, so
// that Tab and Escape reach it and not the screen shown before it.
TEST_F(FrontEndKeysTest, EveryScreenShownTakesTheKeys)
{
    for (int screen :
         {ScreenSwitcher::kMainMenu, ScreenSwitcher::kCredits, ScreenSwitcher::kSinglePlayerSetup,
          ScreenSwitcher::kMissionBrief, ScreenSwitcher::kGameOptions, ScreenSwitcher::kAAR,
          ScreenSwitcher::kForceConfig, ScreenSwitcher::kForcePlacement}) {
        ASSERT_TRUE(Switcher().SwitchTo(screen)) << screen;
        ASSERT_NE(Switcher().GetCurrentScreen(), nullptr) << screen;
        // The screen or a field of it (the new-campaign name opens at once
        // for a player without campaigns).
        const VComponent* focus = mUI->GetRoleComponent(VUIManager::kRoleKeyFocus);
        while (focus != nullptr && focus != Switcher().GetCurrentScreen())
            focus = focus->mParent;
        EXPECT_NE(focus, nullptr) << screen;
    }
}

TEST_F(FrontEndKeysTest, TabRingsThroughTheThreePreMissionPagesAndEscapeLeaves)
{
    ASSERT_TRUE(Switcher().SwitchTo(ScreenSwitcher::kMissionBrief));
    for (int expected :
         {ScreenSwitcher::kForceConfig, ScreenSwitcher::kForcePlacement, ScreenSwitcher::kMissionBrief}) {
        EXPECT_TRUE(mUI->HandleWindowMessage(WM_CHAR, 9, 0));
        EXPECT_EQ(Switcher().mCurrentIndex, expected);
    }
    for (int page :
         {ScreenSwitcher::kMissionBrief, ScreenSwitcher::kForceConfig, ScreenSwitcher::kForcePlacement}) {
        ASSERT_TRUE(Switcher().SwitchTo(page));
        EXPECT_TRUE(mUI->HandleWindowMessage(WM_CHAR, 27, 0)) << page;
        EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMainMenu) << page;
    }
}

// The briefing draws the strategic map of the whole display behind its
// controls: none of them may stand on the map's square.
TEST_F(FrontEndKeysTest, TheBriefingLeavesTheFullDisplayMapFree)
{
    auto* briefing = Find<MissionBrief>("MissionBrief");
    ASSERT_NE(briefing, nullptr);
    menutest::ExpectTheFullDisplayMapFree(*briefing);
}

} // namespace frontendkeystest
