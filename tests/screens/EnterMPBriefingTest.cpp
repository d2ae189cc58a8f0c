// The multiplayer briefing wait screen: the mission's name, the keys and the
// pop-up answers it swallows and the game messages it lets through.
#include <gtest/gtest.h>

#include <cstdint>

#include "ReportScreensWorld.h"
#include "app/LoadProgress.h"
#include "app/ShellInputHandler.h"
#include "fixtures/EnterMPBriefingLayout.h"
#include "fixtures/MemorySurface.h"
#include "platform/win32/Window.h"
#include "renderer/RendererTestSupport.h"
#include "screens/EnterMPBriefing.h"
#include "screens/LoadScreen.h"
#include "ui/VStaticText.h"

namespace {

// Keeps the last message number that reached it; 0 means that none has, so the test must send a
// number other than 0.
class MPWaitTestPanel : public ProcessContainer
{
public:
    void HandleGameMessage(int, MessageArg*, int number, MessageArg*, MessageArg*) override { mLast = number; }
    int mLast = 0;
};

class EnterMPBriefingTest : public ::testing::Test
{
protected:
    EnterMPBriefingTest() : mWorld(fixtures::EnterMPBriefingScreen())
    {
        mScreen = mWorld.Find<EnterMPBriefing>("EnterMPBriefing");
        // The game browser the failure answer leads to.
        auto* browser = new ProcessContainer;
        browser->mName = String("MultiplayerSetup");
        mWorld.Root().AddChild(browser);
        // Runs after the browser has its name and its place in the tree, so that the switcher can
        // find it. The pop-up test needs it as the target of kMultiplayerSetup.
        mWorld.Switcher().FindScreens();
        // Both are set before any test shows the screen: the session is networked and the
        // mission's key is the very text the first test expects as the name.
        mWorld.Rules().mSessionMode = kSessionNetworked;
        mWorld.Rules().mMission.mNameKey = String("Hill 402");
    }

    reporttest::ScreensWorld mWorld;
    EnterMPBriefing* mScreen = nullptr;
};

TEST_F(EnterMPBriefingTest, ShowingNamesTheNetworkGamesMissionAndHidingEmptiesTheBar)
{
    ASSERT_TRUE(mWorld.mLoaded);
    ASSERT_NE(mScreen, nullptr);
    ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kEnterMPBriefing));
    const auto* name = dynamic_cast<const VStaticText*>(mScreen->mScreenNameText);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->mText, "Hill 402");
    ASSERT_NE(mScreen->mStatusBar, nullptr);
    EXPECT_EQ(mScreen->mStatusBar->mY, 270);
    // Written while the screen is showing, so the 0 after the switch must come from hiding it.
    mWorld.App().mLoadProgress->mStepCount = 2.0f;
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kMainMenu);
    EXPECT_EQ(mWorld.Steps(), 0.0f);
}

// The bar inside the frame grows by a third of 422 columns per loading step.
TEST_F(EnterMPBriefingTest, TheBarCountsTheThreeBriefingSteps)
{
    ASSERT_NE(mScreen, nullptr);
    ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kEnterMPBriefing));
    ASSERT_NE(mScreen->mStatusBar, nullptr);
    ASSERT_TRUE(gRenderer.Initialize(0, renderer_test::MakeWindow(), nullptr, nullptr));
    // Cleans up at the end of the test, also when a later ASSERT returns early. The renderer is
    // released before the windowing is reset. The target surface is declared after the guard and
    // is therefore destroyed before both.
    struct RendererGuard
    {
        ~RendererGuard()
        {
            renderer_test::ReleaseRenderer();
            ResetWindowing();
        }
    } guard;
    ASSERT_TRUE(gRenderer.Window(640, 480));
    auto target = fixtures::MakeMemorySurface565(640, 480);
    ASSERT_NE(target, nullptr);
    // Columns from the frame's inner corner in the bar's shades.
    auto barColumns = [&]() {
        const int x = mScreen->mStatusBar->mX + 6;
        const int y = mScreen->mStatusBar->mY + 6;
        void* bits = nullptr;
        DDSURFACEDESC desc{};
        // -1 matches no row of the table, so a failed lock fails the comparison instead of passing
        // as an empty bar.
        if (!target->Lock(&bits, &desc))
            return -1;
        // lPitch counts bytes and a 565 pixel takes two, so half the pitch is one row in uint16_t
        // steps.
        const auto* row = static_cast<const uint16_t*>(bits) + y * (desc.lPitch / 2);
        int n = 0;
        // Walks right until a pixel differs from the shade expected for its column. n is both the
        // column asked for and the count, so a bar of the right length with a wrong shade at
        // column 10 gives 10. The limit of 640 keeps the walk inside the row.
        for (; x + n < 640; ++n) {
            int red = 0;
            int green = 0;
            int blue = 0;
            LoadScreen::BarColumnColor(n, red, green, blue);
            // The shade goes through the surface's own colour conversion, so it is compared in the
            // form in which the pixels are stored.
            const uint32_t shade = target->ColorToValue(static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                                        static_cast<uint8_t>(blue), 0);
            if (row[x + n] != (shade & 0xFFFF))
                break;
        }
        target->Unlock();
        return n;
    };
    const struct
    {
        float steps;
        // 422 x steps / 3 with the fraction dropped: 140.67 gives 140, 281.33 gives 281, and three
        // steps fill all 422.
        int columns;
    } cases[] = {{0, 0}, {1, 140}, {2, 281}, {3, 422}};
    for (const auto& c : cases) {
        // Wiped before each draw, so columns left by the row before cannot be counted again.
        target->Fill(nullptr, 0);
        mWorld.App().mLoadProgress->mStepCount = c.steps;
        mScreen->DrawChildren(target.get());
        EXPECT_EQ(barColumns(), c.columns) << c.steps << " of 3";
    }
}

TEST_F(EnterMPBriefingTest, EscapeStaysAndOnlyTheFailureAnswerLeadsToTheBrowser)
{
    ASSERT_NE(mScreen, nullptr);
    auto* input = new ShellInputHandler;
    mWorld.App().mInputHandler = input;
    ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kEnterMPBriefing));
    // Escape is swallowed and Enter (13) is left unhandled; the screen must stay current after
    // both.
    EXPECT_TRUE(mScreen->OnChar(UIMessage(kUIChar, 27, 0)));
    EXPECT_FALSE(mScreen->OnChar(UIMessage(kUIChar, 13, 0)));
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kEnterMPBriefing);

    struct Case
    {
        int question;
        bool fromPopup;
        int screen;
    };
    // Leaving takes both question 5 and the pop-up as sender; the first two rows each lack one of
    // them. The row that leaves must stay last, because the loop does not show the screen again
    // between rows.
    const Case cases[] = {
        {3, true, ScreenSwitcher::kEnterMPBriefing},
        {5, false, ScreenSwitcher::kEnterMPBriefing},
        {5, true, ScreenSwitcher::kMultiplayerSetup},
    };
    for (const Case& c : cases) {
        input->mFrontEndStatus = c.question;
        VComponent* sender = c.fromPopup ? mWorld.mUi->mRootDialog : mScreen->mStatusBar;
        const bool handled = mScreen->HandleMessage(UIMessage(kUIActivated, 1, 0, sender));
        // For a sender other than the pop-up only the current screen is checked, not the return
        // value.
        if (c.fromPopup) {
            EXPECT_TRUE(handled) << c.question;
        }
        EXPECT_EQ(mWorld.Switcher().mCurrentIndex, c.screen) << c.question << " " << c.fromPopup;
    }
}

TEST_F(EnterMPBriefingTest, GameMessagesReachTheChildrenOnlyWhileItIsCurrent)
{
    ASSERT_NE(mScreen, nullptr);
    auto* panel = new MPWaitTestPanel;
    mScreen->AddChild(panel);
    // Sent before the screen has been shown at all, so the panel must still hold its initial 0.
    mScreen->HandleGameMessage(kRouteEverybody, nullptr, 111, nullptr, nullptr);
    EXPECT_EQ(panel->mLast, 0);
    ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kEnterMPBriefing));
    mScreen->HandleGameMessage(kRouteEverybody, nullptr, 111, nullptr, nullptr);
    EXPECT_EQ(panel->mLast, 111);
}

} // namespace
