/*
 * Drives the load screen in two ways: as part of a world built from its layout, and through its
 * static drawing helpers on a 640 x 480 surface in memory. In the first group, messages, keys and
 * pop-up answers go straight to the screen or through the router, and the tests read back the
 * status text, the step count, the presented frames and what a recording child received. Step
 * counts and frames live outside the screen, so these tests switch screens first and count from
 * there. The second group paints into a cleared surface and reads pixels back, with black standing
 * for "not drawn".
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "ReportScreensWorld.h"
#include "app/ShellInputHandler.h"
#include "fixtures/LoadScreenLayout.h"
#include "fixtures/MemorySurface.h"
#include "platform/win32/Window.h"
#include "renderer/RendererTestSupport.h"
#include "screens/LoadScreen.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"

namespace {

using reporttest::PresentedFrames;

class LoadScreenTest : public ::testing::Test
{
protected:
    LoadScreenTest() : mWorld(fixtures::LoadScreenScreen())
    {
        // The texts are numbered from one while the array starts at zero, so "misc 7" in the tests
        // below is mMiscTexts[6].
        for (int i = 0; i < GameApp::kMiscTextCount; ++i)
            mWorld.App().mMiscTexts[i] = String(("misc " + std::to_string(i + 1)).c_str());
        mScreen = mWorld.Find<LoadScreen>("LoadScreen");
        mChild = new reporttest::RecordingPanel;
        // A constructor cannot use the ASSERT macros, so a missing screen just leaves mScreen null
        // here. Tests that use the screen therefore assert the pointer before calling Send or
        // Status, which dereference it unchecked.
        if (mScreen != nullptr)
            mScreen->AddChild(mChild);
    }
    // Gives an empty string for a blank line, for a missing widget and for one that is not a
    // VStaticText. An expected "" therefore does not prove that the widget exists; the layout test
    // covers that.
    std::string Status() const
    {
        const auto* text = dynamic_cast<VStaticText*>(mScreen->mLoadingText);
        const char* bytes = text != nullptr ? static_cast<const char*>(text->mText) : nullptr;
        return bytes != nullptr ? bytes : "";
    }
    // Calls the screen directly, without the router or the switcher, so a message arrives even
    // while another screen is current.
    void Send(int number)
    {
        MessageArg target;
        MessageArg none;
        mScreen->HandleGameMessage(4, &target, number, &none, &none);
    }

    reporttest::ScreensWorld mWorld;
    LoadScreen* mScreen = nullptr;
    reporttest::RecordingPanel* mChild = nullptr;
};

TEST_F(LoadScreenTest, TheLayoutBuildsTheScreenWithItsChildren)
{
    ASSERT_TRUE(mWorld.mLoaded);
    ASSERT_NE(mScreen, nullptr);
    EXPECT_NE(mScreen->mLoadingText, nullptr);
    EXPECT_NE(mScreen->mScreenNameText, nullptr);
    EXPECT_NE(mScreen->mStatusBar, nullptr);
    EXPECT_NE(mScreen->mQuoteText, nullptr);
    EXPECT_NE(mScreen->mQuoteName, nullptr);
    EXPECT_EQ(mWorld.Switcher().GetScreen(ScreenSwitcher::kLoadScreen), mScreen);
}

// Each loading step counts once, shows its status line and presents a
// frame; other messages only reach the children.
TEST_F(LoadScreenTest, LoadingStepsShowTheirStatusLinesAndPresentEach)
{
    ASSERT_NE(mScreen, nullptr);
    mWorld.SwitchAndCount(ScreenSwitcher::kLoadScreen);
    // The rows are one running sequence, so their order matters: steps is the total after that
    // message. Message 15 and kMsgGameEnd leave both the text and the total of 8 alone, while
    // kMsgGameStart clears the text yet still counts, taking the total to 9.
    struct Case
    {
        int message;
        const char* status;
        float steps;
    };
    const Case cases[] = {
        {kMsgLoadStart, "misc 7", 1},     {kMsgLoadObjects, "misc 8", 2},   {kMsgLoadTerrain, "misc 9", 3},
        {kMsgPostLoad, "misc 10", 4},     {kMsgWorldLoaded, "misc 11", 5},  {kMsgTerrainChanged, "misc 12", 6},
        {kMsgUnitsLoaded, "misc 13", 7},  {kMsgCreateWeapons, "misc 14", 8}, {15, "misc 14", 8},
        {kMsgGameEnd, "misc 14", 8},      {kMsgGameStart, "", 9},
    };
    // Starts at zero because the switch above must not leave a presented frame in the tally.
    int frames = 0;
    for (const Case& c : cases) {
        const bool step = LoadScreen::StatusTextFor(c.message) != LoadScreen::kNotAStep;
        Send(c.message);
        frames += step ? 1 : 0;
        EXPECT_EQ(Status(), c.status) << "message " << c.message;
        EXPECT_FLOAT_EQ(mWorld.Steps(), c.steps) << "message " << c.message;
        EXPECT_EQ(PresentedFrames(), frames) << "message " << c.message;
        // Must be fatal: calling back() on an empty list is undefined.
        ASSERT_FALSE(mChild->mNumbers.empty());
        EXPECT_EQ(mChild->mNumbers.back(), c.message);
    }
}

// The arbiter's messages after a load reach the screen through the
// single-player router: five more steps, the last status line.
TEST_F(LoadScreenTest, TheArbitersLoadMessagesCountThroughTheRouter)
{
    ASSERT_NE(mScreen, nullptr);
    mWorld.mWorld.Arb().mRouter = new Router; // the arbiter's, deleted with it
    mWorld.SwitchAndCount(ScreenSwitcher::kLoadScreen);
    // The line belongs to the message and not to the count: "misc 14" is the eighth step in the
    // table above but the fifth here.
    mWorld.mWorld.Arb().SendPostLoadMessages();
    EXPECT_FLOAT_EQ(mWorld.Steps(), 5.0f);
    EXPECT_EQ(Status(), "misc 14");
    EXPECT_EQ(PresentedFrames(), 5);
}

// The load message is neither counted nor shown, and it is not passed on to the children either.
TEST_F(LoadScreenTest, ANotCurrentScreenIgnoresGameMessages)
{
    ASSERT_NE(mScreen, nullptr);
    mWorld.SwitchAndCount(ScreenSwitcher::kMainMenu);
    Send(kMsgLoadStart);
    EXPECT_FLOAT_EQ(mWorld.Steps(), 0.0f);
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(PresentedFrames(), 0);
    EXPECT_TRUE(mChild->mNumbers.empty());
}

TEST_F(LoadScreenTest, HidingResetsTheStepsSoTheNextLoadStartsEmpty)
{
    ASSERT_NE(mScreen, nullptr);
    mWorld.SwitchAndCount(ScreenSwitcher::kLoadScreen);
    Send(kMsgLoadStart);
    Send(kMsgLoadObjects);
    EXPECT_FLOAT_EQ(mWorld.Steps(), 2.0f);
    // Leaving the screen is what clears the two counted steps; no further message is sent.
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kMainMenu);
    EXPECT_FLOAT_EQ(mWorld.Steps(), 0.0f);
}

TEST_F(LoadScreenTest, EscapeIsSwallowedAndOtherKeysRefused)
{
    ASSERT_NE(mScreen, nullptr);
    struct Case
    {
        int type;
        int code;
        bool consumed;
    };
    // Code 27 is Escape and 13 is Return. The same 27 sent as kUIDown is refused, so the message
    // type decides as well as the code.
    const Case cases[] = {{kUIChar, 27, true}, {kUIChar, 13, false}, {kUIChar, 'q', false}, {kUIDown, 27, false}};
    for (const Case& c : cases)
        EXPECT_EQ(mScreen->OnChar(UIMessage(c.type, c.code)), c.consumed) << c.type << " " << c.code;
}

// The layout follows the display's size; positions are cut to pixels.
TEST_F(LoadScreenTest, ShowingLaysTheChildrenOutForTheDisplay)
{
    ASSERT_NE(mScreen, nullptr);
    // The size and the quote have to be in place before SwitchTo, since showing the screen is what
    // computes the positions and fills the texts.
    mWorld.App().mDisplay->mWidth = 800;
    mWorld.App().mDisplay->mHeight = 600;
    mWorld.Rules().mQuote = String("A short saying about war and patience.");
    mWorld.Rules().mQuoteSource = String("Someone");
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kLoadScreen);
    EXPECT_EQ(mScreen->mLoadingText->mX, 0);
    EXPECT_EQ(mScreen->mLoadingText->mY, 390);
    EXPECT_EQ(mScreen->mLoadingText->mWidth, 800);
    EXPECT_EQ(mScreen->mScreenNameText->mWidth, 800);
    EXPECT_EQ(mScreen->mStatusBar->mX, (800 - fixtures::kStatusBarWidth) / 2);
    EXPECT_EQ(mScreen->mStatusBar->mY, 337);
    EXPECT_EQ(mScreen->mQuoteText->mX, 160);
    EXPECT_EQ(mScreen->mQuoteText->mY, 461);
    EXPECT_EQ(mScreen->mQuoteName->mX, 160 + 35);
    EXPECT_EQ(mScreen->mQuoteName->mY, 555);
    EXPECT_STREQ(mScreen->mQuoteText->GetRowText(0), "A short saying about war and patience.");
    EXPECT_STREQ(dynamic_cast<VStaticText*>(mScreen->mQuoteName)->mText, "Someone");
}

TEST_F(LoadScreenTest, TheMissionNameAndBackgroundFollowTheGame)
{
    // A networked session wins over everything else. Otherwise the local force's side beats the
    // switcher's, as in "campaign, US" with sides 1 and 2, and the switcher's side counts when
    // there is no local force. Side 0 falls back to the China picture. The title needs a
    // single-player campaign: the networked row has a campaign too and stays blank.
    struct Case
    {
        const char* name;
        int session;
        int localSide;   // 0: no local force
        int switcherSide;
        bool campaign;
        const char* title;
        const char* background;
    };
    const Case cases[] = {
        {"networked", kSessionNetworked, 1, 1, true, "", "LoadMission-Multi.CVB"},
        {"campaign, US", kSessionSinglePlayer, 1, 2, true, "Scenario 1", "LoadMission-US.CVB"},
        {"campaign, China", kSessionSinglePlayer, 2, 1, true, "Scenario 1", "LoadMission-CH.CVB"},
        {"no force, switcher US", kSessionSinglePlayer, 0, 1, false, "", "LoadMission-US.CVB"},
        {"no force, switcher China", kSessionSinglePlayer, 0, 2, false, "", "LoadMission-CH.CVB"},
        {"no force, no side", kSessionSinglePlayer, 0, 0, false, "", "LoadMission-CH.CVB"},
    };
    for (const Case& c : cases) {
        // A fresh world for each row keeps forces and campaigns from leaking into the next one.
        reporttest::ScreensWorld world(fixtures::LoadScreenScreen());
        world.Rules().mSessionMode = c.session;
        world.Rules().mLocalForce = -1;
        if (c.localSide != 0)
            world.MakeForces(c.localSide);
        if (c.campaign)
            world.MakeCampaign(3, 1, 1);
        world.Switcher().mSide = c.switcherSide;
        // This static call is given no world, so it works from shared state, and the session,
        // force and side must be set before it.
        EXPECT_STREQ(LoadScreen::BackgroundName(), c.background) << c.name;
        world.Switcher().SwitchTo(ScreenSwitcher::kLoadScreen);
        auto* screen = world.Find<LoadScreen>("LoadScreen");
        ASSERT_NE(screen, nullptr);
        EXPECT_STREQ(dynamic_cast<VStaticText*>(screen->mScreenNameText)->mText, c.title) << c.name;
    }
}

TEST_F(LoadScreenTest, TheNetworkFailurePopupEndsTheSession)
{
    ASSERT_NE(mScreen, nullptr);
    gametest::RecordingSession& session = mWorld.mWorld.MakeSession();
    auto* input = new ShellInputHandler;
    mWorld.App().mInputHandler = input;
    struct Case
    {
        int question;
        bool fromPopup;
        int shutdowns;
    };
    // The shutdown count is cumulative. Question 5 answered from the pop-up raises it to 1;
    // question 4, and question 5 sent by another component, must leave it there.
    const Case cases[] = {{5, true, 1}, {4, true, 1}, {5, false, 1}};
    for (const Case& c : cases) {
        input->mFrontEndStatus = c.question;
        VComponent* sender = c.fromPopup ? mWorld.mUi->mRootDialog : mScreen->mStatusBar;
        const bool handled = mScreen->HandleMessage(UIMessage(kUIActivated, 1, 0, sender));
        if (c.fromPopup) {
            EXPECT_TRUE(handled) << c.question;
        }
        EXPECT_EQ(session.mShutdowns, c.shutdowns) << c.question << " " << c.fromPopup;
    }
}

// The bar on a real 640 x 480 surface.
class LoadScreenBarTest : public ::testing::Test
{
protected:
    // The window and renderer come up before the surface is made. A failed ASSERT here skips the
    // test body, so the tests can use mTarget unchecked.
    void SetUp() override
    {
        ::setenv("BRANNOCH_HEADLESS", "1", 1);
        ASSERT_TRUE(gRenderer.Initialize(0, renderer_test::MakeWindow(), nullptr, nullptr));
        ASSERT_TRUE(gRenderer.Window(640, 480));
        mTarget = fixtures::MakeMemorySurface565(640, 480);
        ASSERT_NE(mTarget, nullptr);
        mTarget->Fill(nullptr, 0);
    }
    // Also runs after a failed SetUp, when mTarget may still be null; reset() then does nothing.
    void TearDown() override
    {
        mTarget.reset();
        renderer_test::ReleaseRenderer();
        ResetWindowing();
    }
    int Pixel(int x, int y)
    {
        void* bits = nullptr;
        DDSURFACEDESC desc{};
        if (!mTarget->Lock(&bits, &desc))
            return -1;
        // lPitch is in bytes and may exceed the visible width, so it is halved to step in 16-bit
        // pixels. The coordinates are not checked; callers must stay inside 640 x 480.
        const int value = static_cast<const uint16_t*>(bits)[y * (desc.lPitch / 2) + x];
        mTarget->Unlock();
        return value;
    }
    int Expected(int column)
    {
        int red = 0;
        int green = 0;
        int blue = 0;
        LoadScreen::BarColumnColor(column, red, green, blue);
        // Converting through the surface gives the colour the same loss of precision as a drawn
        // pixel, and the mask cuts it to the 16 bits Pixel returns.
        return static_cast<int>(mTarget->ColorToValue(static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                                      static_cast<uint8_t>(blue), 0) &
                                0xFFFF);
    }
    // The number of bar columns on row y from x on.
    int CountColumns(int x, int y)
    {
        // Counts up to the first black pixel, so the surface must be cleared beforehand. The limit
        // of 640 keeps Pixel within the row.
        int n = 0;
        while (x + n < 640 && Pixel(x + n, y) != 0)
            ++n;
        return n;
    }

    std::unique_ptr<Surface> mTarget;
};

TEST_F(LoadScreenBarTest, TheBarFollowsTheStepsAndShadesToDeepGreen)
{
    int red = 0;
    int green = 0;
    int blue = 0;
    LoadScreen::BarColumnColor(0, red, green, blue);
    EXPECT_EQ(red, 142);
    EXPECT_EQ(green, 203);
    EXPECT_EQ(blue, 139);
    // A full bar is 422 columns, numbered 0 to 421, so this is its last one.
    LoadScreen::BarColumnColor(421, red, green, blue);
    EXPECT_EQ(red, 39);
    EXPECT_EQ(blue, 29);

    VComponent frame;
    frame.mX = 100;
    frame.mY = 200;
    struct Case
    {
        float steps;
        int total;
        int columns;
    };
    // One of three briefing steps is 140 pixels; the mission bar has no
    // upper limit of its own but stops at the surface's edge.
    const Case cases[] = {{1, 3, 140}, {3, 3, 422}, {8, 8, 422}, {9, 8, 474}, {0, 8, 0}, {-2, 8, 0},
                          {1000, 3, 640 - 106}, {std::numeric_limits<float>::quiet_NaN(), 3, 0}, {2, 0, 0}};
    // The bar starts 6 pixels right of and below the frame, at 106, 206. Its length is 422 * steps
    // / total with the fraction cut: 1 of 3 gives 140.67, so 140, and 9 of 8 gives 474.75, so 474.
    // Negative steps, NaN and a total of zero all draw nothing.
    for (const Case& c : cases) {
        // Without clearing, the columns of a longer bar from the previous row would be counted
        // again.
        mTarget->Fill(nullptr, 0);
        LoadScreen::DrawProgressBar(mTarget.get(), &frame, c.steps, c.total);
        EXPECT_EQ(CountColumns(106, 206), c.columns) << c.steps << "/" << c.total;
        if (c.columns > 0) {
            EXPECT_EQ(Pixel(106, 206 + 21), Expected(0));
            EXPECT_EQ(Pixel(106, 206 + 22), 0) << "22 pixels high";
            EXPECT_EQ(Pixel(106 + c.columns - 1, 206), Expected(c.columns - 1));
        }
    }
}

TEST_F(LoadScreenBarTest, WithoutStatusBarTheBarIsCentredAndOffSurfaceColumnsAreSkipped)
{
    LoadScreen::DrawProgressBar(mTarget.get(), nullptr, 3, 3);
    EXPECT_EQ(CountColumns((640 - 422) / 2, 303), 422);

    // A frame hanging over the bottom edge draws nothing; one over the
    // left edge draws only the columns on the surface.
    VComponent low;
    // The bar would cover rows 476 to 497 while the surface ends at 479. It is left out whole, not
    // clipped to the four rows that fit.
    low.mX = 100;
    low.mY = 470;
    mTarget->Fill(nullptr, 0);
    LoadScreen::DrawProgressBar(mTarget.get(), &low, 3, 3);
    EXPECT_EQ(CountColumns(106, 476), 0);
    VComponent left;
    // The bar starts at -206 + 6 = -200, so 200 of its 422 columns are lost and 222 remain. The
    // shading is not restarted at the edge: pixel 0 has the colour of column 200.
    left.mX = -206;
    left.mY = 10;
    LoadScreen::DrawProgressBar(mTarget.get(), &left, 3, 3);
    EXPECT_EQ(CountColumns(0, 16), 222);
    EXPECT_EQ(Pixel(0, 16), Expected(200));
}

// The background covers the whole display whatever its own size.
TEST_F(LoadScreenBarTest, TheBackgroundIsStretchedOverTheDisplay)
{
    // At 4 x 3 the picture would leave the far corner black if it were copied unscaled, so
    // checking two opposite corners shows the stretch.
    std::unique_ptr<Surface> picture = fixtures::MakeMemorySurface565(4, 3);
    ASSERT_NE(picture, nullptr);
    picture->Fill(nullptr, 0x07E0);
    VComponent screen;
    screen.SetAttribute(kAttrVisible, true);
    screen.SetSurface(picture.get());
    LoadScreen::DrawStretchedImage(screen, mTarget.get());
    EXPECT_EQ(Pixel(0, 0), 0x07E0);
    EXPECT_EQ(Pixel(639, 479), 0x07E0);
    // The unique_ptr keeps ownership of the picture, so the component drops its plain pointer
    // before both go out of scope.
    screen.SetSurface(nullptr);
}

} // namespace
