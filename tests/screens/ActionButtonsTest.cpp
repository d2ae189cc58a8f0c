// The twelve action buttons: enabled and on states from the selected
// platoon, the force and the armed command; presses that arm or issue; the
// tool-tip items of the buttons with an "on" text.
#include <gtest/gtest.h>

#include <string>

#include "app/GameApp.h"
#include "screens/ControlPanelTestWorld.h"
#include "screens/ActionBtn.h"
#include "ui/VUIManager.h"

namespace {

using Input = GameInputHandler;
using paneltest::World;

// The code must belong to an existing button, since the result is used without a null check.
bool Enabled(World& w, int code) { return w.Action(code)->IsAttribute(kAttrEnabled); }

// Each case gives a platoon a set of orders it can carry out, updates the panel once and compares
// all twelve buttons, so one that is wrongly enabled fails as surely as one that is missing.
TEST(ActionButtonsTest, CapabilityTable)
{
    struct Case
    {
        const char* name;
        bool platoon;
        std::set<int> canDo;
        int viewMode;
        std::set<int> enabled; // action codes expected enabled
    };
    const std::set<int> orders = {Input::kActionMove, Input::kActionPatrol, Input::kActionRally, Input::kActionHold};
    // Takes its set by value and adds the four basic orders, so a case lists only what it has
    // beyond them.
    auto with = [&orders](std::set<int> more) {
        more.insert(orders.begin(), orders.end());
        return more;
    };
    // Deploying and retrieving a bridge enable the same button, but only in view mode 0; in view
    // mode 1 the same ability leaves just the four orders. No case expects the air strike.
    const Case cases[] = {
        {"no platoon: nothing", false, {}, 0, {}},
        {"a platoon: the four orders", true, {}, 0, orders},
        {"helicopters", true, {kMsgOrderSetHeight}, 0, with({Input::kActionHeliHeight})},
        {"electronic warfare", true, {kMsgOrderSetEWMode}, 0, with({Input::kActionEWMode})},
        {"mines", true, {kMsgOrderClearMines}, 0, with({Input::kActionMinefield})},
        {"camouflage and fortify", true, {kMsgOrderCamo, kMsgOrderFortify}, 0,
         with({Input::kActionCamo, Input::kActionFortify})},
        {"bridge in the 3-D view", true, {kMsgOrderDeployBridge}, 0, with({Input::kActionBridge})},
        {"bridge taken up in the 3-D view", true, {kMsgOrderRetrieveBridge}, 0, with({Input::kActionBridge})},
        {"no bridge on the strategic map", true, {kMsgOrderDeployBridge}, 1, orders},
        {"artillery follows the force", true, {kMsgVehicleQuery}, 0, with({Input::kActionArtillery})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps the previous case's selected platoon out of this one.
        World w;
        w.mBattle.mWorld.mApp.mViewMode = c.viewMode;
        if (c.platoon)
            w.AddSelected(300, c.canDo);
        w.mPanel->UpdateActionButtons();
        for (int code = 1; code <= 12; ++code)
            EXPECT_EQ(Enabled(w, code), c.enabled.count(code) != 0) << PlatoonActions::ActionButtonName(code);
    }
}

TEST(ActionButtonsTest, AirStrikeLabelShowsTheChargesWithoutAPlatoon)
{
    World w;
    // A text the panel would not write itself, so the "0" below must come from the update.
    w.Action(Input::kActionAirStrike)->mText = String("x");
    w.mPanel->UpdateActionButtons();
    EXPECT_STREQ(w.Action(Input::kActionAirStrike)->mText, "0");
    EXPECT_FALSE(Enabled(w, Input::kActionAirStrike));
}

// A button's on state has two sources: the platoon's own condition for camouflage and height, and
// the armed command for orders such as Patrol and Move.
TEST(ActionButtonsTest, OnStatesFollowThePlatoonAndTheArmedCommand)
{
    World w;
    auto& platoon = w.AddSelected(300, {kMsgOrderCamo, kMsgOrderFortify, kMsgOrderSetHeight});
    platoon.mCamouflaged = true;
    platoon.mHighAltitude = true;
    w.mInput->mPendingCommand = Input::kActionPatrol;
    w.mPanel->UpdateActionButtons();
    EXPECT_TRUE(w.Action(Input::kActionCamo)->IsOn());
    // The platoon is able to fortify but has not done so: ability enables a button, it doesn't
    // turn it on.
    EXPECT_FALSE(w.Action(Input::kActionFortify)->IsOn());
    EXPECT_TRUE(w.Action(Input::kActionHeliHeight)->IsOn());
    EXPECT_TRUE(w.Action(Input::kActionPatrol)->IsOn());
    EXPECT_FALSE(w.Action(Input::kActionMove)->IsOn());
    // The second update has to turn buttons off as well as on, with the armed command moving from
    // Patrol to Move.
    platoon.mCamouflaged = false;
    w.mInput->mPendingCommand = Input::kActionMove;
    w.mPanel->UpdateActionButtons();
    EXPECT_FALSE(w.Action(Input::kActionCamo)->IsOn());
    EXPECT_TRUE(w.Action(Input::kActionMove)->IsOn());
    EXPECT_FALSE(w.Action(Input::kActionPatrol)->IsOn());
}

// A paired button has two tool-tip items: camouflage reports 12 while on and 4 while off.
TEST(ActionButtonsTest, HoverItemFollowsTheOnStateOfPairedButtons)
{
    World w;
    auto& platoon = w.AddSelected(300, {kMsgOrderCamo});
    platoon.mCamouflaged = true;
    // Must run before the mouse enters, because the item depends on the button's on state at that
    // moment.
    w.mPanel->UpdateActionButtons();
    VButton* camo = w.Action(Input::kActionCamo);
    camo->OnMouseEnter(UIMessage(kUIMouseMove));
    EXPECT_EQ(w.mInput->mHoverItem, 12);
    EXPECT_TRUE(w.mInput->mToolTipShown);
    // Leaving camouflage changes the item while the mouse stays.
    platoon.mCamouflaged = false;
    // No mouse event comes between the two checks; the update alone has to replace item 12 with 4.
    w.mPanel->UpdateActionButtons();
    EXPECT_EQ(w.mInput->mHoverItem, 4);
    camo->OnMouseLeave(UIMessage(kUIMouseMove));
    EXPECT_EQ(w.mInput->mHoverItem, Input::kNoHoverItem);
}

TEST(ActionButtonsTest, HoverOfAStrikeButtonReportsItsEnabledState)
{
    World w;
    w.AddSelected(300);
    VButton* artillery = w.Action(Input::kActionArtillery);
    // Sets the hover by hand, as if the mouse had entered earlier. The platoon was given no
    // abilities, so the update finds the button disabled and takes the tip away.
    w.mInput->mHoverItem = artillery->mValue;
    w.mInput->mToolTipShown = true;
    w.mPanel->UpdateActionButtons();
    EXPECT_FALSE(w.mInput->mToolTipShown);
}

TEST(ActionButtonsTest, EnteringWhileDraggingOnlySetsTheItem)
{
    World w;
    VButton* fortify = w.Action(Input::kActionFortify);
    VButton* other = w.Action(Input::kActionMove);
    // Any component in the drag role will do; Move has no other part in this test. Entering
    // Fortify then still records item 5, but shows no tip and returns false.
    w.mUi->SetRoleComponent(other, VUIManager::kRoleDrag);
    EXPECT_FALSE(fortify->OnMouseEnter(UIMessage(kUIMouseMove)));
    EXPECT_EQ(w.mInput->mHoverItem, 5);
    EXPECT_FALSE(w.mInput->mToolTipShown);
    w.mUi->SetRoleComponent(nullptr, VUIManager::kRoleDrag);
}

// Covers the three outcomes of a press: Patrol waits as the armed command, Hold goes out at once,
// and an unrelated child drops whatever was armed.
TEST(ActionButtonsTest, PressesArmIssueOrDisarm)
{
    World w;
    w.AddSelected(300);
    PlatoonActions* actions = w.mPanel->mPlatoonActions;
    actions->HandleMessage(UIMessage(kUIPressed, 0, 0, w.Action(Input::kActionPatrol)));
    EXPECT_EQ(w.mInput->mPendingCommand, Input::kActionPatrol);

    // Hold is issued at once and its button does not stay on.
    VButton* hold = w.Action(Input::kActionHold);
    // Turned on first, so that finding it off afterwards is the doing of the press.
    hold->SetOn(true);
    w.Routed();
    actions->HandleMessage(UIMessage(kUIPressed, 0, 0, hold));
    EXPECT_FALSE(hold->IsOn());
    EXPECT_FALSE(w.Routed().empty());

    // A press of some other child disarms.
    w.mInput->mPendingCommand = Input::kActionMove;
    // Carries a name that belongs to no action button.
    VComponent stray;
    stray.mName = String("Elsewhere");
    actions->HandleMessage(UIMessage(kUIPressed, 0, 0, &stray));
    // Requires only that Move is no longer armed, without fixing the value that replaces it.
    EXPECT_NE(w.mInput->mPendingCommand, Input::kActionMove);
    // Presses on the panel never reach the battle.
    EXPECT_TRUE(actions->OnButtonDown(UIMessage(kUIDown, UIMessage::PackPoint(600, 300), 0)));
}

// Names and codes must map onto each other both ways for 1 to 12; 0 and 13, just outside the
// range, give no button.
TEST(ActionButtonsTest, ButtonsByCodeAndName)
{
    World w;
    for (int code = 1; code <= 12; ++code) {
        const char* name = PlatoonActions::ActionButtonName(code);
        // Fatal, because the name is used to build a String on the next line.
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(PlatoonActions::ActionCodeOf(String(name)), code);
        ASSERT_NE(w.Action(code), nullptr) << name;
        EXPECT_STREQ(w.Action(code)->mName, name);
    }
    EXPECT_EQ(w.mPanel->mPlatoonActions->GetActionButton(0), nullptr);
    EXPECT_EQ(w.mPanel->mPlatoonActions->GetActionButton(13), nullptr);
    // 7 and 8 have a separate item for their on state; 3 has none and comes back unchanged.
    EXPECT_EQ(SpecialActionBtn::OnItemOf(7), 14);
    EXPECT_EQ(SpecialActionBtn::OnItemOf(8), 15);
    EXPECT_EQ(SpecialActionBtn::OnItemOf(3), 3);
}

} // namespace
