/*
 * Drives the force placement page by handing UI messages straight to the screen, then checks the
 * map's spin and tilt rates, the chosen platoon and vehicle, and the current page. The fixture
 * loads the page's layout into a small world, and its helpers send button messages with the named
 * button as sender. Tests that need platoons make the forces first, then add templates and
 * platoons, and only then switch to the page. Several tables run as sequences, so a row can depend
 * on the state left by the row before.
 */
#include <gtest/gtest.h>

#include <string>

#include "NamePlateSupport.h"
#include "ReportScreensWorld.h"
#include "fixtures/PlacementLayout.h"
#include "game/CommanderList.h"
#include "platform/win32/Messages.h"
#include "screens/ForcePlacement.h"
#include "ui/VButton.h"

namespace {

class ForcePlacementTest : public ::testing::Test
{
protected:
    ForcePlacementTest() : mWorld(fixtures::ForcePlacementScreen())
    {
        mScreen = mWorld.Find<ForcePlacement>("ForcePlacement");
    }
    VButton* Button(const char* name) { return mWorld.Find<VButton>(name); }
    // Sends the pressed message as if the button had sent it; the button's own state is not
    // touched here. Activate does the same with the activated message and also returns whether the
    // screen handled it.
    void Press(const char* name) { mScreen->HandleMessage(UIMessage(kUIPressed, 0, 0, Button(name))); }
    bool Activate(const char* name)
    {
        return mScreen->HandleMessage(UIMessage(kUIActivated, 0, 0, Button(name)));
    }
    // Enabled tank buttons as a string of 1 and 0; every one must be off.
    std::string EnabledTanks()
    {
        // Tank1 comes first, so "11000" means that only Tank1 and Tank2 are enabled. The check for
        // pressed buttons runs on each call, whatever string the caller expects.
        std::string enabled;
        for (int i = 1; i <= 5; ++i) {
            VButton* tank = Button(("Tank" + std::to_string(i)).c_str());
            EXPECT_FALSE(tank->IsOn()) << "Tank" << i;
            enabled += tank->IsAttribute(kAttrEnabled) ? '1' : '0';
        }
        return enabled;
    }

    reporttest::ScreensWorld mWorld;
    ForcePlacement* mScreen = nullptr;
};

TEST_F(ForcePlacementTest, TheMouseAtTheEdgesAndTheArrowsTurnTheMap)
{
    ASSERT_TRUE(mWorld.mLoaded);
    ASSERT_NE(mScreen, nullptr);
    struct Move
    {
        int x;
        int y;
        float spin;
        float tilt;
    };
    // The edge is five pixels wide on a 640 x 480 screen: x 0 to 4 turns left and 636 upwards
    // turns right, while 5 and 635 already give 0. Rows work the same way with 4 and 476. A corner
    // sets both rates, and a position left of or above the screen counts as the edge.
    const Move moves[] = {
        {0, 240, -1.5f, 0.0f},  {4, 240, -1.5f, 0.0f},   {5, 240, 0.0f, 0.0f},  {635, 240, 0.0f, 0.0f},
        {636, 240, 1.5f, 0.0f}, {320, 4, 0.0f, -0.5f},   {320, 5, 0.0f, 0.0f},  {320, 475, 0.0f, 0.0f},
        {320, 476, 0.0f, 0.5f}, {639, 479, 1.5f, 0.5f}, {-3, -3, -1.5f, -0.5f},
    };
    for (const Move& m : moves) {
        mScreen->OnMouseOver(UIMessage(kUIMouseMove, UIMessage::PackPoint(m.x, m.y)));
        EXPECT_FLOAT_EQ(mWorld.Map().GetSpinRate(), m.spin) << m.x << "," << m.y;
        EXPECT_FLOAT_EQ(mWorld.Map().GetTiltRate(), m.tilt) << m.x << "," << m.y;
    }

    struct Key
    {
        bool down;
        int code;
        bool handled;
        float spin;
        float tilt;
    };
    // Each row starts from the rates the row before left. A press sets the rate of its own axis
    // and a release sets it to 0, leaving the other axis alone. Releasing Down stops the tilt even
    // though Up had started it. Another key changes neither rate, but its press is reported as
    // handled and its release is not.
    const Key keys[] = {
        {true, VK_LEFT, true, -2.5f, 0.0f},  {true, VK_UP, true, -2.5f, -1.0f}, {false, VK_LEFT, true, 0.0f, -1.0f},
        {true, VK_RIGHT, true, 2.5f, -1.0f}, {false, VK_DOWN, true, 2.5f, 0.0f}, {true, VK_DOWN, true, 2.5f, 1.0f},
        {false, 'A', false, 2.5f, 1.0f},     {true, 'A', true, 2.5f, 1.0f},     {false, VK_RIGHT, true, 0.0f, 1.0f},
    };
    // The last mouse row leaves the map turning on both axes, so both are stopped before the keys
    // are tried.
    mWorld.Map().StopSpin();
    mWorld.Map().StopTilt();
    for (const Key& k : keys) {
        const UIMessage msg(k.down ? kUIDown : kUIUp, k.code);
        EXPECT_EQ(k.down ? mScreen->OnKeyDown(msg) : mScreen->OnKeyUp(msg), k.handled) << k.down << " " << k.code;
        EXPECT_FLOAT_EQ(mWorld.Map().GetSpinRate(), k.spin) << k.down << " " << k.code;
        EXPECT_FLOAT_EQ(mWorld.Map().GetTiltRate(), k.tilt) << k.down << " " << k.code;
    }
}

TEST_F(ForcePlacementTest, LeavingThePageStopsTheMap)
{
    ASSERT_NE(mScreen, nullptr);
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kForcePlacement);
    // The mouse at the top edge gives the tilt and the Left key the spin. The key comes second
    // because a mouse move in the middle columns sets the spin to 0.
    mScreen->OnMouseOver(UIMessage(kUIMouseMove, UIMessage::PackPoint(320, 1)));
    mScreen->OnKeyDown(UIMessage(kUIDown, VK_LEFT));
    ASSERT_NE(mWorld.Map().GetSpinRate(), 0.0f);
    ASSERT_NE(mWorld.Map().GetTiltRate(), 0.0f);
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kMissionBrief);
    EXPECT_EQ(mWorld.Map().GetSpinRate(), 0.0f);
    EXPECT_EQ(mWorld.Map().GetTiltRate(), 0.0f);
}

// The tank buttons follow the chosen platoon's templates, are never left
// pressed, and a slot without a platoon disables all five.
TEST_F(ForcePlacementTest, PlatoonTogglesSelectThePlatoonAndItsTanks)
{
    ASSERT_NE(mScreen, nullptr);
    mWorld.MakeForces(1);
    mWorld.mWorld.AddTemplate("T1");
    mWorld.mWorld.AddTemplate("T2");
    // "Unknown" has no template, so the third name enables no button and the result is "11000".
    gametest::FakeUnit& first = mWorld.AddPlatoon(100, {"T1", "T2", "Unknown"});
    gametest::FakeUnit& second = mWorld.AddPlatoon(101, {"T2"});
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kForcePlacement);
    EXPECT_EQ(mWorld.Rules().GetForce(1)->mSelectedPlatoon, first.mId);
    EXPECT_EQ(EnabledTanks(), "11000");

    Press("PlatoonToggleB");
    EXPECT_EQ(mWorld.Rules().GetForce(1)->mSelectedPlatoon, second.mId);
    EXPECT_EQ(EnabledTanks(), "10000");
    EXPECT_EQ(mScreen->mPlatoonIndex, 1);

    Press("PlatoonToggleC");
    EXPECT_EQ(EnabledTanks(), "00000");
    EXPECT_EQ(mWorld.Find<VComponent>("CommanderFace")->mSurface, nullptr);

    // Back to platoon A first, since slot C has no tanks to choose from. Tank2 then becomes
    // vehicle index 1, yet the button itself must not stay pressed.
    Press("PlatoonToggleA");
    Press("Tank2");
    EXPECT_EQ(mScreen->mVehicleIndex, 1);
    EXPECT_EQ(EnabledTanks(), "11000");
}

// The commander's face shows only for a platoon with vehicles, as on the
// force configuration page.
TEST_F(ForcePlacementTest, APlatoonWithoutVehiclesShowsNoFace)
{
    ASSERT_NE(mScreen, nullptr);
    nameplatetest::PlateFolder faces;
    ASSERT_TRUE(faces.mStarted);
    faces.WritePlate("face.bmp", 8, 8, nameplatetest::kLightFace);
    mWorld.MakeForces(1);
    // Every commander used here has a picture that can be read, so a missing face can only be due
    // to the missing vehicles.
    for (int i = 0; i < 3; ++i)
        mWorld.Rules().GetCommanderList(1)->GetProfile(i).mText2 = "face.bmp";
    mWorld.mWorld.AddTemplate("T1");
    mWorld.AddPlatoon(100, {"T1"}).mCommander = 1;
    gametest::FakeUnit& empty = mWorld.AddPlatoon(101, {});
    empty.mCommander = 2;
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kForcePlacement);
    const VComponent* face = mWorld.Find<VComponent>("CommanderFace");
    struct Case
    {
        const char* toggle;
        bool face;
    };
    // A comes round again to show that the face returns after platoon B has cleared it.
    const Case cases[] = {{"PlatoonToggleA", true}, {"PlatoonToggleB", false}, {"PlatoonToggleA", true}};
    for (const Case& c : cases) {
        Press(c.toggle);
        EXPECT_EQ(face->mSurface != nullptr, c.face) << c.toggle;
    }
    // The table ended on platoon A, so pressing B chooses it anew, now with a vehicle to its name.
    empty.mVehicleNames.emplace_back("T1");
    Press("PlatoonToggleB");
    EXPECT_NE(face->mSurface, nullptr) << "with vehicles";
}

TEST_F(ForcePlacementTest, ClicksPlaceNothingAndKeysAndButtonsLeaveThePage)
{
    ASSERT_NE(mScreen, nullptr);
    mWorld.MakeForces(1);
    mWorld.AddPlatoon(100, {});
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kForcePlacement);
    const uint32_t selected = mWorld.Rules().GetForce(1)->mSelectedPlatoon;
    EXPECT_TRUE(mScreen->OnButtonDown(UIMessage(kUIDown, UIMessage::PackPoint(200, 150))));
    EXPECT_EQ(mWorld.Rules().GetForce(1)->mSelectedPlatoon, selected);

    struct Case
    {
        const char* name;
        int type;  // kUIChar: code is the character; else a button's message
        int code;
        const char* button;
        int screen;
    };
    const Case cases[] = {
        {"Tab", kUIChar, 9, nullptr, ScreenSwitcher::kMissionBrief},
        {"Escape", kUIChar, 27, nullptr, ScreenSwitcher::kMainMenu},
        {"briefing page", kUIPressed, 0, "MissionBriefBtn", ScreenSwitcher::kMissionBrief},
        {"configuration page", kUIPressed, 0, "ForceConfigBtn", ScreenSwitcher::kForceConfig},
        {"main menu", kUIActivated, 0, "ReturnToMM", ScreenSwitcher::kMainMenu},
    };
    // Each row leaves the page, so it is shown again before the next one.
    for (const Case& c : cases) {
        mWorld.Switcher().SwitchTo(ScreenSwitcher::kForcePlacement);
        if (c.type == kUIChar) {
            EXPECT_TRUE(mScreen->OnChar(UIMessage(kUIChar, c.code))) << c.name;
        } else {
            // Switched on by hand, so that finding it off afterwards proves the screen released
            // it.
            Button(c.button)->SetOn(true);
            mScreen->HandleMessage(UIMessage(c.type, 0, 0, Button(c.button)));
            EXPECT_FALSE(Button(c.button)->IsOn()) << c.name;
        }
        EXPECT_EQ(mWorld.Switcher().mCurrentIndex, c.screen) << c.name;
    }
    EXPECT_FALSE(mScreen->OnChar(UIMessage(kUIChar, 'x')));

    mWorld.Switcher().SwitchTo(ScreenSwitcher::kForcePlacement);
    EXPECT_TRUE(Activate("EnterMission"));
    EXPECT_TRUE(mWorld.App().mStartMissionRequested);
}

TEST_F(ForcePlacementTest, ResetGoesBackToPlatoonA)
{
    ASSERT_NE(mScreen, nullptr);
    Press("PlatoonToggleK");
    Activate("SwitchPlatoons");
    EXPECT_EQ(mScreen->mPlatoonIndex, 10);
    mScreen->Reset();
    EXPECT_EQ(mScreen->mPlatoonIndex, 0);
    EXPECT_TRUE(Button("PlatoonToggleA")->IsOn());
    EXPECT_FALSE(Button("PlatoonToggleK")->IsOn());
    EXPECT_TRUE(mWorld.Find<VComponent>("AtoH")->IsAttribute(kAttrVisible));
    EXPECT_FALSE(mWorld.Find<VComponent>("ItoP")->IsAttribute(kAttrVisible));
}

} // namespace
