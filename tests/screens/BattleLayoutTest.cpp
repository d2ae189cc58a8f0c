// The battle layout's control panel as the bundled layouts carry it, read
// through the game's factory: every child binds, the panel takes its place
// beside the 3-D view, and a first platoon shows on the letters.
#include <gtest/gtest.h>

#include <string>

#include "common/renderer/BitmapFont.h"
#include "fixtures/BattleLayout.h"
#include "fixtures/PopupLayout.h"
#include "screens/ControlPanelTestWorld.h"
#include "screens/PlatoonPanel.h"
#include "screens/PlatoonSelectorBtn.h"
#include "screens/PlatoonSelectors.h"
#include "world/Observer.h"

namespace {

// Loads a 640 x 480 Battle root with a load screen, the control panel and a popup. Construction
// cannot stop a test, so the load result is kept in mLoaded and each test asserts it before
// touching the panel.
class BattleLayoutTest : public ::testing::Test
{
protected:
    BattleLayoutTest()
    {
        fixtures::LayoutFile file;
        file.root = {"ProcessContainer", "Battle", 0, 0, 640, 480, {},
                     {{"ProcessContainer", "LoadScreen", 0, 0, 640, 480, {}, {}}, fixtures::BattleControlPanel(""),
                      fixtures::PopupWidget("")}};
        mLoaded = mBattle.LoadInterface(fixtures::BuildLayout(file));
        mUi = mBattle.mUi;
        mBattle.mWorld.mApp.mObserver = &mCamera;
    }
    ~BattleLayoutTest() override
    {
        // Both pointers go before the members do. mCamera is declared after mBattle and so is
        // destroyed first, which would leave the application pointing at a dead camera while the
        // battle is torn down.
        mBattle.mWorld.mApp.mControlPanel = nullptr;
        mBattle.mWorld.mApp.mObserver = nullptr;
    }

    paneltest::Battle mBattle;
    Observer mCamera;
    UIManager* mUi = nullptr;
    bool mLoaded = false;
};

TEST_F(BattleLayoutTest, EveryChildBindsAndThePanelSitsBesideTheView)
{
    ASSERT_TRUE(mLoaded);
    // Entering the battle interface binds mControlPanel and places the panel, so the pointer is
    // read after this call.
    mUi->EnterBattleInterface();
    ControlPanel* panel = mBattle.mWorld.mApp.mControlPanel;
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->mMapPanel, nullptr);
    EXPECT_NE(panel->mCommandLine, nullptr);
    EXPECT_NE(panel->mStripAH, nullptr);
    EXPECT_NE(panel->mStripIP, nullptr);
    EXPECT_NE(panel->mPlatoonPanel, nullptr);
    EXPECT_NE(panel->mPlatoonActions, nullptr);
    EXPECT_NE(panel->mRoeDropDown, nullptr);
    EXPECT_NE(panel->mFormationDropDown, nullptr);
    EXPECT_NE(panel->mViewButton, nullptr);
    EXPECT_NE(panel->mNextStripButton, nullptr);
    EXPECT_NE(panel->mPrevStripButton, nullptr);
    // Action codes start at 1, so the loop runs from 1 to 12 and prints the code whose button is
    // missing.
    for (int code = 1; code <= 12; ++code)
        EXPECT_NE(panel->mPlatoonActions->GetActionButton(code), nullptr) << code;
    EXPECT_TRUE(panel->IsShownInHierarchy());
    EXPECT_EQ(panel->mX, 640 - fixtures::kBattlePanelWidth);
    EXPECT_EQ(panel->GetPlatoonPanelHeight(), fixtures::kPlatoonPanelHeight);
    EXPECT_EQ(panel->mPlatoonPanel->mX, 0);
    // The platoon panel sits on the bottom edge: its top is the screen height less its own height.
    EXPECT_EQ(panel->mPlatoonPanel->mY, 480 - fixtures::kPlatoonPanelHeight);
    // At 640 x 480 the border pieces stay hidden.
    EXPECT_FALSE(panel->FindNamed("BorderRight")->IsAttribute(kAttrVisible));
    EXPECT_FALSE(panel->FindNamed("BorderBottom")->IsAttribute(kAttrVisible));
}

TEST_F(BattleLayoutTest, FirstPlatoonOfTheSecondStripShowsThatStrip)
{
    ASSERT_TRUE(mLoaded);
    mUi->EnterBattleInterface();
    ControlPanel* panel = mBattle.mWorld.mApp.mControlPanel;
    ASSERT_NE(panel, nullptr);
    // Slots 0-8 without vehicles, slot 9 (J) with two.
    for (uint32_t i = 0; i < 9; ++i)
        mBattle.AddPlatoon(300 + i, 1, 0);
    // Platoons 300 to 308 are empty, so selection has to pass nine of them before it reaches 309.
    auto& first = mBattle.AddPlatoon(309, 1, 2);
    panel->SelectFirstPlatoon();
    EXPECT_TRUE(mCamera.mFollowing);
    EXPECT_EQ(mCamera.mFollowUnitId, first.mId);
    EXPECT_FALSE(panel->mStripAH->IsAttribute(kAttrVisible));
    EXPECT_TRUE(panel->mStripIP->IsAttribute(kAttrVisible));
    // With the second strip showing, the button back is visible and the button forward is hidden.
    EXPECT_TRUE(panel->mPrevStripButton->IsAttribute(kAttrVisible));
    EXPECT_FALSE(panel->mNextStripButton->IsAttribute(kAttrVisible));
    // The letter is looked up by the platoon's index, and a null result would mean that this strip
    // has no button for it.
    PlatoonSelectorBtn* letter = panel->mStripIP->FindButton(first.mPlatoonIndex);
    ASSERT_NE(letter, nullptr);
    EXPECT_TRUE(letter->IsOn());
}

TEST_F(BattleLayoutTest, TypedLineReachesTheConsole)
{
    ASSERT_TRUE(mLoaded);
    mUi->EnterBattleInterface();
    ControlPanel* panel = mBattle.mWorld.mApp.mControlPanel;
    ASSERT_NE(panel, nullptr);
    // Fire starts enabled so that the CeaseFire command leaves a change to check.
    mBattle.mWorld.Arb().mFireEnabled = true;
    // A font that never gets ready: the line takes characters, all 0 wide.
    panel->mCommandLine->SetFont(new BitmapFont(nullptr));
    panel->OpenCommandLine(false);
    for (const char c : std::string("CeaseFire\r"))
        EXPECT_TRUE(panel->OnChar(UIMessage(kUIChar, static_cast<unsigned char>(c))));
    // The carriage return submits the line: the command runs, the line hides, and the text is kept
    // without the return character.
    EXPECT_FALSE(mBattle.mWorld.Arb().mFireEnabled);
    EXPECT_FALSE(panel->mCommandLine->IsShownInHierarchy());
    EXPECT_STREQ(panel->mLastCommand, "CeaseFire");
}

} // namespace
