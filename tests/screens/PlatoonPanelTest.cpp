/*
 * Checks the platoon panel by building its children by hand, binding them through the finish-load
 * step and then calling the panel or its icons directly. A battle world supplies platoons, the
 * selected platoon and a record of routed messages, which the tests empty just before an action so
 * that what remains comes from that action. Most expectations sit in tables whose rows share one
 * panel, so a row can inherit state from the row before it.
 */
#include <gtest/gtest.h>

#include "BattlePanelsTestWorld.h"
#include "game/CommanderList.h"
#include "game/CommanderProfile.h"
#include "screens/ActionDialog.h"
#include "screens/CommanderFace.h"
#include "screens/HealthBtn.h"
#include "screens/PlatoonPanel.h"
#include "screens/UIManager.h"
#include "screens/VehicleBtn.h"
#include "ui/UIMessage.h"

namespace {

// A platoon panel with its portrait, five icons and five indicators, bound
// as the layout's finish-load binds them.
class PlatoonPanelTest : public ::testing::Test
{
protected:
    // Child names count from 1 while slots count from 0, so slot 0 pairs "Tank1" with "TankDam1"
    // and slot 4 pairs "Tank5" with "TankDam5". The names and slots must be set before FinishLoad,
    // which binds the children into the panel's arrays.
    PlatoonPanelTest()
    {
        mPanel.mName = "Platoon";
        mPanel.SetAttribute(kAttrVisible, true);
        auto* face = new CommanderFace;
        face->mName = "Face";
        mPanel.AddChild(face);
        for (int slot = 0; slot < PlatoonPanel::kSlots; ++slot) {
            auto* icon = new VehicleBtn;
            icon->mName = ("Tank" + std::to_string(slot + 1)).c_str();
            icon->mSlot = slot;
            icon->SetSize(32, 24);
            icon->MoveTo(10 + 40 * slot, 10);
            icon->SetAttribute(kAttrEnabled | kAttrOpaque | kAttrClipVisible, true);
            mPanel.AddChild(icon);
            auto* health = new HealthBtn;
            health->mName = ("TankDam" + std::to_string(slot + 1)).c_str();
            health->mStyle = VButton::kStyleToggle;
            health->SetAttribute(kAttrEnabled, true);
            mPanel.AddChild(health);
        }
        mPanel.FinishLoad();
    }

    bool IconShown(int slot) const { return mPanel.mVehicleButtons[slot]->IsAttribute(kAttrVisible); }
    bool HealthShown(int slot) const { return mPanel.mHealthButtons[slot]->IsAttribute(kAttrVisible); }

    // Declared before the panel, so the world exists first and is destroyed last.
    battlepanels::World mWorld;
    PlatoonPanel mPanel;
};

TEST_F(PlatoonPanelTest, BindsChildrenAndStartsEmpty)
{
    ASSERT_NE(mPanel.mFace, nullptr);
    // The fatal checks come first because the helpers dereference these pointers.
    for (int slot = 0; slot < PlatoonPanel::kSlots; ++slot) {
        ASSERT_NE(mPanel.mVehicleButtons[slot], nullptr) << slot;
        ASSERT_NE(mPanel.mHealthButtons[slot], nullptr) << slot;
        EXPECT_FALSE(IconShown(slot)) << slot;
        EXPECT_FALSE(HealthShown(slot)) << slot;
    }
}

TEST_F(PlatoonPanelTest, GapsInTheSlotsStayHiddenAndTakeADroppedIcon)
{
    // Five vehicles are created and two taken out, leaving gaps between filled slots. The panel
    // has to keep each vehicle at its own slot: closing up the gaps would show slots 0 to 2
    // instead of 0, 2 and 4.
    Unit& platoon = mWorld.AddPlatoon(100, 1, 5);
    platoon.mVehicles[1] = nullptr;
    platoon.mVehicles[3] = nullptr;
    mWorld.F(1).SelectPlatoon(&platoon);
    mWorld.mWorld.Arb().mSelectedPlatoon = &platoon;
    mPanel.ShowPlatoon(&platoon);
    const bool shown[PlatoonPanel::kSlots] = {true, false, true, false, true};
    for (int slot = 0; slot < PlatoonPanel::kSlots; ++slot) {
        EXPECT_EQ(IconShown(slot), shown[slot]) << slot;
        EXPECT_EQ(HealthShown(slot), shown[slot]) << slot;
        EXPECT_EQ(mPanel.mVehicleButtons[slot]->IsAttribute(kAttrDraggable), shown[slot]) << slot;
    }
    // The hidden slot 1 still answers the hit test and takes icon 1.
    VehicleBtn* hidden = mPanel.mVehicleButtons[1];
    EXPECT_EQ(hidden->HitTest(hidden->mX, hidden->mY), hidden);
    mWorld.TakeRouted();
    // The icon that receives the drop sends the message. The platoon is the target, the first
    // argument is the slot dragged from (0) and the second the slot dropped on (1).
    hidden->OnDrop(mPanel.mVehicleButtons[0]);
    const auto routed = mWorld.TakeRouted();
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].mNumber, kMsgSwapVehicles);
    EXPECT_EQ(routed[0].mTarget.GetUnsigned(), 100u);
    EXPECT_EQ(routed[0].mA1.GetInt(), 0);
    EXPECT_EQ(routed[0].mA2.GetInt(), 1);
}

TEST_F(PlatoonPanelTest, HealthLooksByDamageState)
{
    Unit& platoon = mWorld.AddPlatoon(110, 1, 3);
    // UpdateHealth is given a slot and no platoon, and ShowPlatoon is not called here, so the
    // selection has to be in place beforehand.
    mWorld.mWorld.Arb().mSelectedPlatoon = &platoon;
    struct Case
    {
        const char* name;
        int state;
        bool on;
        bool highlighted;
    } cases[] = {
        {"intact", PhysicalObject::kIntact, false, false},
        {"damaged", PhysicalObject::kDamaged, false, true},
        {"destroyed", PhysicalObject::kDestroyed, true, true},
    };
    // The rows run on one indicator and their order matters. Damage turns the highlight on, and
    // the destroyed row expects it still on together with the pressed state.
    for (const Case& c : cases) {
        platoon.mVehicles[0]->mDamageState = c.state;
        mPanel.UpdateHealth(0);
        EXPECT_EQ(mPanel.mHealthButtons[0]->IsOn(), c.on) << c.name;
        // A damaged look is never taken back by the panel.
        EXPECT_EQ(mPanel.mHealthButtons[0]->IsAttribute(kAttrHighlighted), c.highlighted) << c.name;
    }
}

TEST_F(PlatoonPanelTest, ClickOnAWreckTakesItOutAndAnOpenDialogBlocksClicks)
{
    // Two live vehicles and one wreck: slots 0 and 1 are intact and slot 2 is destroyed.
    Unit& platoon = mWorld.AddPlatoon(120, 1, 2, 1);
    mWorld.F(1).SelectPlatoon(&platoon);
    mWorld.mWorld.MakeScreens();
    UIManager& ui = mWorld.mWorld.Screens();
    const UIMessage press(kUIDown, 0, 0);
    struct Case
    {
        const char* name;
        int slot;
        bool dialogOpen;
        bool sends;
    } cases[] = {
        {"intact vehicle only selects", 0, false, false},
        {"destroyed vehicle is removed", 2, false, true},
        {"menu open: nothing", 2, true, false},
    };
    ProcessContainer menu;
    for (const Case& c : cases) {
        menu.Show(c.dialogOpen);
        // The manager's pointer and the menu's own shown state are changed together. The last row
        // clicks slot 2 again, so the open dialog is what sets it apart from the row before.
        ui.mActionDialog = c.dialogOpen ? &menu : nullptr;
        mWorld.TakeRouted();
        // The press counts as handled in every row, including those that send nothing.
        EXPECT_TRUE(mPanel.mVehicleButtons[c.slot]->OnButtonDown(press)) << c.name;
        const auto routed = mWorld.TakeRouted();
        ASSERT_EQ(routed.size(), c.sends ? 1u : 0u) << c.name;
        if (c.sends) {
            EXPECT_EQ(routed[0].mNumber, kMsgRemoveVehicle) << c.name;
            EXPECT_EQ(routed[0].mTarget.GetUnsigned(), 120u) << c.name;
            // The world numbers vehicles as ten times the platoon id plus the slot: 120 * 10 + 2 =
            // 1202.
            EXPECT_EQ(routed[0].mA1.GetUnsigned(), 1202u) << c.name;
        }
    }
    // The menu is a local of this test while the manager belongs to the fixture's world, which
    // outlives it, so the pointer must not stay behind.
    ui.mActionDialog = nullptr;
}

TEST_F(PlatoonPanelTest, HitsBlinkOnlyTheShownLocalPlatoonsIcon)
{
    Unit& shown = mWorld.AddPlatoon(130, 1, 3);
    Unit& other = mWorld.AddPlatoon(131, 1, 3);
    mWorld.mWorld.Arb().mSelectedPlatoon = &shown;
    mPanel.ShowPlatoon(&shown);
    // The hit vehicle belongs to the player's other platoon, in slot 1. The panel must compare
    // platoons and not just slots, or its own icon 1 would blink.
    MessageArg otherHit(static_cast<GameObject*>(other.mVehicles[1]));
    mPanel.HandleGameMessage(kRouteObject, &otherHit, kMsgDamage, nullptr, nullptr);
    for (int slot = 0; slot < PlatoonPanel::kSlots; ++slot)
        EXPECT_FALSE(mPanel.mVehicleButtons[slot]->mBlinking) << slot;
    // The message goes straight to the panel and carries no damage amount. The vehicle's state is
    // therefore set by hand, for the panel to read when it refreshes the indicator.
    shown.mVehicles[2]->mDamageState = PhysicalObject::kDamaged;
    MessageArg hit(static_cast<GameObject*>(shown.mVehicles[2]));
    mPanel.HandleGameMessage(kRouteObject, &hit, kMsgDamage, nullptr, nullptr);
    EXPECT_TRUE(mPanel.mVehicleButtons[2]->mBlinking);
    EXPECT_TRUE(mPanel.mHealthButtons[2]->IsAttribute(kAttrHighlighted));
}

TEST_F(PlatoonPanelTest, PortraitOfAnEnemyInSinglePlayerComesFromTheOwnList)
{
    Unit& enemy = mWorld.AddPlatoon(140, 2, 1);
    Unit& own = mWorld.AddPlatoon(141, 1, 1);
    enemy.mCommander = 3;
    own.mCommander = 4;
    CommanderList* ownList = mWorld.mWorld.Rules().GetCommanderList(1);
    CommanderList* enemyList = mWorld.mWorld.Rules().GetCommanderList(2);
    ASSERT_NE(ownList, nullptr);
    ASSERT_NE(enemyList, nullptr);
    struct Case
    {
        const char* name;
        int mode;
        Unit* platoon;
        const CommanderProfile* expected;
    } cases[] = {
        {"enemy in single player", kSessionSinglePlayer, &enemy, &ownList->GetProfile(21)},
        {"enemy in a networked game", kSessionNetworked, &enemy, &enemyList->GetProfile(3)},
        {"own platoon", kSessionSinglePlayer, &own, &ownList->GetProfile(4)},
    };
    // The session mode is set for each row because the choice of list depends on it. Commander 3
    // of the enemy maps to entry 21 of the player's list in single player, but to entry 3 of the
    // enemy's own list in a networked game. Comparing addresses shows which list the profile came
    // from, even if two entries hold equal data.
    for (const Case& c : cases) {
        mWorld.mWorld.Rules().mSessionMode = c.mode;
        EXPECT_EQ(PlatoonPanel::PortraitProfile(c.platoon), c.expected) << c.name;
    }
}

TEST_F(PlatoonPanelTest, VehicleGraphicsKeepTheFirstEight)
{
    // Ten names are given and the keyword is still accepted; "h" is the last one kept, at index 7,
    // and the two after it are dropped.
    EXPECT_TRUE(mPanel.ParseKeyword(String(".set_vehicle_graphics a b c d e f g h i j"), 0, 0));
    EXPECT_STREQ(mPanel.mVehicleGraphics[0], "a");
    EXPECT_STREQ(mPanel.mVehicleGraphics[7], "h");
    VehicleBtn icon;
    EXPECT_TRUE(icon.ParseKeyword(String(".set_formation_index 3"), 0, 0));
    EXPECT_EQ(icon.mSlot, 3);
}

} // namespace

#include "app/Cursor.h"
#include "app/Display.h"
#include "screens/PlatoonSelectorBtn.h"

namespace {

// Dragging an icon out of the panel shows the "cannot drop" cursor; a
// letter that would take the vehicle turns it to "can drop", and leaving
// it turns it back. Without a drag, letters never touch the cursor.
TEST_F(PlatoonPanelTest, DragCursorTable)
{
    mWorld.mWorld.MakeScreens();
    Display& display = *mWorld.mWorld.mApp.mDisplay;
    display.mCursor = new Cursor;
    Cursor& cursor = *display.mCursor;
    // All three stand on one line, so the distances from the selected platoon are 300 and 900, on
    // either side of the 500 limit for joining.
    Unit& selected = mWorld.AddPlatoon(150, 1, 3, 0, 0.0f, 0.0f); // A
    mWorld.AddPlatoon(151, 1, 2, 0, 300.0f, 0.0f);                // B: can take it
    mWorld.AddPlatoon(152, 1, 2, 0, 900.0f, 0.0f);                // C: too far
    mWorld.F(1).SelectPlatoon(&selected);
    // The size decides what counts as leaving the panel: (600, 300) lies outside 400 x 100, and
    // (20, 20) lies inside.
    mPanel.SetSize(400, 100);
    PlatoonSelectorBtn letters[3];
    for (int i = 0; i < 3; ++i) {
        letters[i].mPlatoonIndex = i;
        letters[i].SetAttribute(kAttrEnabled, true);
    }
    const UIMessage none(kUIMouseMove, 0, 0);
    // No drag: entering leaves the cursor alone.
    letters[1].OnMouseEnter(none);
    EXPECT_EQ(cursor.mKind, kCursorDefault);

    VehicleBtn& icon = *mPanel.mVehicleButtons[0];
    // No button press comes first: the move is handed directly to the icon, and its position
    // outside the panel is enough to hide the icon and change the cursor.
    icon.OnMouseMove(UIMessage(kUIMouseMove, UIMessage::PackPoint(600, 300), 0));
    EXPECT_FALSE(icon.mShown);
    EXPECT_EQ(cursor.mKind, kCursorIconGrab);
    struct Case
    {
        const char* name;
        int letter;
        int kind;
    } cases[] = {
        // The hover asks only room and range; the drop itself refuses the
        // vehicle's own platoon.
        {"own platoon's letter", 0, kCursorIconGrabHighlight},
        {"a near platoon with room", 1, kCursorIconGrabHighlight},
        {"a platoon 900 units away", 2, kCursorIconGrab},
    };
    for (const Case& c : cases) {
        letters[c.letter].OnMouseEnter(none);
        EXPECT_EQ(cursor.mKind, c.kind) << c.name;
        // Leaving must restore the plain grab cursor, which also gives the next row the same
        // starting point.
        letters[c.letter].OnMouseLeave(none);
        EXPECT_EQ(cursor.mKind, kCursorIconGrab) << c.name;
    }
    // Back over the panel: shown again with the normal cursor.
    icon.OnMouseMove(UIMessage(kUIMouseMove, UIMessage::PackPoint(20, 20), 0));
    EXPECT_TRUE(icon.mShown);
    EXPECT_EQ(cursor.mKind, kCursorDefault);
}

} // namespace
