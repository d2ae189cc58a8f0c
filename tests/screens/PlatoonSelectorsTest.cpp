/*
 * Tests the strip of platoon letters at two levels. The fixture tests call letters and strip
 * directly, feeding in presses, drops and game messages, then look at the routed messages, the
 * sounds created and each letter's state. The last test loads a whole battle interface and sends
 * window messages through the manager, so that selection, control panel and camera are checked
 * together. A letter stands for an index in the local force's platoon list, so the order in which
 * a test adds platoons decides which letter each one gets.
 */
#include <gtest/gtest.h>

#include "BattlePanelsTestWorld.h"
#include "screens/ComponentNames.h"
#include "screens/PlatoonSelectorBtn.h"
#include "screens/PlatoonSelectors.h"
#include "screens/VehicleBtn.h"
#include "ui/UIMessage.h"

namespace {

using battlepanels::Now;

// A strip with the letters A-D (platoon indices 0-3), toggle radio buttons
// as the battle layout makes them.
class PlatoonSelectorsTest : public ::testing::Test
{
protected:
    // The strip is put under a root and the letters under the strip, while mLetters keeps plain
    // pointers for the tests. Index and name are set together, so letter 'C' is index 2.
    PlatoonSelectorsTest()
    {
        mRoot.AddChild(mStrip);
        for (int i = 0; i < 4; ++i) {
            auto* letter = new PlatoonSelectorBtn;
            const char name[2] = {static_cast<char>('A' + i), '\0'};
            letter->mName = name;
            letter->mPlatoonIndex = i;
            letter->mStyle = VButton::kStyleToggle | VButton::kStyleRadio;
            letter->SetAttribute(kAttrEnabled | kAttrVisible, true);
            mStrip->AddChild(letter);
            mLetters[i] = letter;
        }
    }

    // Calls the letter's handler directly, with no manager and no button release.
    bool Press(int letter) { return mLetters[letter]->OnButtonDown(UIMessage(kUIDown, 0, 0)); }
    // Builds the target of a damage message, which is the vehicle that was hit and not its
    // platoon.
    MessageArg Damage(Unit& platoon, int slot) { return MessageArg(static_cast<GameObject*>(platoon.mVehicles[slot])); }

    battlepanels::World mWorld;
    ProcessContainer mRoot;
    PlatoonSelectors* mStrip = new PlatoonSelectors;
    PlatoonSelectorBtn* mLetters[4] = {};
};

TEST_F(PlatoonSelectorsTest, LetterPressTable)
{
    mWorld.AddPlatoon(100, 1, 3);    // A: alive
    mWorld.AddPlatoon(101, 1, 0, 2); // B: every vehicle lost
    mWorld.AddPlatoon(102, 1, 1);    // C: alive, selected below
    mWorld.F(1).SelectPlatoon(mWorld.F(1).GetPlatoon(2));
    // The selection was made directly on the force and there is no control panel here to mark the
    // letter, so the test presses it by hand.
    mLetters[2]->SetOn(true);
    struct Case
    {
        const char* name;
        int letter;
        bool routed;
        bool onAfter;
        uint32_t selectedAfter;
    } cases[] = {
        {"dead platoon sends nothing, letter unpressed", 1, false, false, 102},
        {"the selected platoon's letter stays pressed", 2, false, true, 102},
        {"letter beyond the force's list", 3, false, false, 102},
        {"a live platoon is selected through the router", 0, true, true, 100},
    };
    // The row that changes the selection comes last. The three before it expect platoon 102 to
    // stay selected, and they would fail if platoon 100 were chosen earlier.
    for (const Case& c : cases) {
        mWorld.TakeRouted();
        EXPECT_TRUE(Press(c.letter)) << c.name;
        const auto routed = mWorld.TakeRouted();
        ASSERT_EQ(routed.size(), c.routed ? 1u : 0u) << c.name;
        if (c.routed) {
            EXPECT_EQ(routed[0].mNumber, kMsgSelectPlatoon) << c.name;
            EXPECT_EQ(routed[0].mKind, kRouteForce) << c.name;
            EXPECT_EQ(routed[0].mTarget.GetInt(), 1) << c.name;
            EXPECT_EQ(routed[0].mA1.GetUnsigned(), 100u) << c.name;
        }
        // These are toggle buttons, so a press that selects nothing must still end in the right
        // state: up for a dead or unused letter, down for the one already selected.
        EXPECT_EQ(mLetters[c.letter]->IsOn(), c.onAfter) << c.name;
        ASSERT_NE(mWorld.F(1).GetSelectedPlatoon(), nullptr) << c.name;
        EXPECT_EQ(mWorld.F(1).GetSelectedPlatoon()->mId, c.selectedAfter) << c.name;
    }
}

TEST_F(PlatoonSelectorsTest, HitsBlinkWithOneRadioCallPerQuietSpell)
{
    // Occupies index 0, so that the hit has to be traced from vehicle to platoon to letter B. A
    // strip that marked its first letter would fail.
    Unit& b = mWorld.AddPlatoon(200, 1, 0); // A: no vehicles
    Unit& platoon = mWorld.AddPlatoon(201, 1, 3); // B
    (void)b;
    MessageArg hit = Damage(platoon, 0);
    mStrip->HandleGameMessage(kRouteObject, &hit, kMsgDamage, nullptr, nullptr);
    EXPECT_TRUE(mLetters[1]->mBlinking);
    EXPECT_TRUE(mLetters[1]->mAlive);
    // The second hit comes one second after the first. It prolongs the blink but must not create a
    // second sound.
    Now() += 1000;
    mStrip->HandleGameMessage(kRouteObject, &hit, kMsgDamage, nullptr, nullptr);
    ASSERT_EQ(mWorld.mSounds->mCreated.size(), 1u);
    const std::string call = mWorld.mSounds->mCreated[0];
    // "va_fuf" is 6 characters, the digit 1 and ".wav" 4, which makes 11. Taking the tail ignores
    // any folder in front of the name, and the length check keeps the subtraction from wrapping.
    ASSERT_GE(call.size(), 11u);
    const std::string file = call.substr(call.size() - 11);
    EXPECT_EQ(file.substr(0, 6), "va_fuf");
    EXPECT_GE(file[6], '1');
    EXPECT_LE(file[6], '5');
    EXPECT_EQ(file.substr(7), ".wav");

    // The blink runs until 2.4 s after the second hit, white in alternate
    // phases of more than 200 ms.
    int whitePhases = 0;
    // 23 steps of 100 ms reach 2300 ms after the second hit, just short of the 2400 ms limit.
    // Drawing is what moves the blink along, so every step draws. The loose bounds accept 6 to 17
    // white draws, enough to prove alternation without fixing where a phase begins.
    for (int step = 0; step < 23; ++step) {
        Now() += 100;
        mLetters[1]->DrawImage(nullptr);
        whitePhases += mLetters[1]->LabelColor() == 0x00FFFFFFu ? 1 : 0;
    }
    EXPECT_TRUE(mLetters[1]->mBlinking);
    EXPECT_GT(whitePhases, 5);
    EXPECT_LT(whitePhases, 18);
    // This brings the time to 2500 ms after the second hit, past the limit, and the next draw ends
    // the blink.
    Now() += 200;
    mLetters[1]->DrawImage(nullptr);
    EXPECT_FALSE(mLetters[1]->mBlinking);

    // Long after, a hit calls again.
    Now() += 7000;
    // The clock now stands 9500 ms after the previous hit (2300 + 200 + 7000), against the 1000 ms
    // that kept the second hit silent.
    mStrip->HandleGameMessage(kRouteObject, &hit, kMsgDamage, nullptr, nullptr);
    EXPECT_EQ(mWorld.mSounds->mCreated.size(), 2u);
}

TEST_F(PlatoonSelectorsTest, RadioCallNamesBySide)
{
    // The first argument is the side and the second the number in the file name. Side 2 has its
    // own prefix, while sides 1 and 0 share the other.
    EXPECT_STREQ(PlatoonSelectorBtn::RadioCallName(2, 3), "ca_fuf3.wav");
    EXPECT_STREQ(PlatoonSelectorBtn::RadioCallName(1, 5), "va_fuf5.wav");
    EXPECT_STREQ(PlatoonSelectorBtn::RadioCallName(0, 1), "va_fuf1.wav");
}

TEST_F(PlatoonSelectorsTest, DeadLetterGreysAndForeignPlatoonsAreIgnored)
{
    Unit& own = mWorld.AddPlatoon(300, 1, 1);
    Unit& enemy = mWorld.AddPlatoon(301, 2, 1);
    mStrip->UpdatePlatoonButton(&own);
    EXPECT_TRUE(mLetters[0]->mAlive);
    own.mVehicles[0]->mDamageState = PhysicalObject::kDestroyed;
    // Here the message's target is the platoon itself, unlike a damage message. The wreck is still
    // in its slot, so the letter must go by live vehicles and not by filled slots.
    MessageArg target(&own);
    mStrip->HandleGameMessage(kRouteObject, &target, kMsgRemoveVehicle, nullptr, nullptr);
    EXPECT_FALSE(mLetters[0]->mAlive);
    EXPECT_EQ(mLetters[0]->LabelColor(), mLetters[0]->mDisabledColor);
    // Force 2's first platoon has index 0 too: it never marks the letter.
    mStrip->UpdatePlatoonButton(&enemy);
    EXPECT_FALSE(mLetters[0]->mAlive);
}

// A loaded battle makes its platoons alive, then takes their vehicles'
// damage from the journal without a message: the letters are marked again
// from what each platoon holds.
TEST_F(PlatoonSelectorsTest, EveryLetterIsMarkedAgainFromItsPlatoon)
{
    Unit& lost = mWorld.AddPlatoon(500, 1, 2);
    Unit& live = mWorld.AddPlatoon(501, 1, 2);
    // Force 2's first platoon has index 0 as well, and a live vehicle.
    mWorld.AddPlatoon(502, 2, 2);
    // Both letters start out alive, so the dead one below can only result from the update that
    // follows.
    for (Unit* platoon : {&lost, &live})
        mStrip->UpdatePlatoonButton(platoon);
    ASSERT_TRUE(mLetters[0]->mAlive);
    ASSERT_TRUE(mLetters[1]->mAlive);
    for (Actor* vehicle : lost.mVehicles)
        if (vehicle != nullptr)
            vehicle->mDamageState = PhysicalObject::kDestroyed;
    // One of two vehicles is lost, which is not enough to grey the letter.
    live.mVehicles[0]->mDamageState = PhysicalObject::kDestroyed;
    mStrip->UpdateAllPlatoonButtons();
    EXPECT_FALSE(mLetters[0]->mAlive);
    EXPECT_EQ(mLetters[0]->LabelColor(), mLetters[0]->mDisabledColor);
    EXPECT_TRUE(mLetters[1]->mAlive);
}

TEST_F(PlatoonSelectorsTest, DropTable)
{
    struct Case
    {
        const char* name;
        int targetLive;
        float distance;
        bool joins;
    } cases[] = {
        {"full platoon nearby", 5, 10.0f, false},
        {"empty platoon far away", 0, 5000.0f, true},
        {"three vehicles 600 units away", 3, 600.0f, false},
        {"three vehicles 400 units away", 3, 400.0f, true},
        {"four vehicles just inside 500", 4, 499.5f, true},
        {"four vehicles at exactly 500", 4, 500.0f, false},
    };
    // Each row takes two fresh ids, 400 and 401, then 402 and 403, so earlier platoons do not get
    // in the way.
    uint32_t id = 400;
    for (const Case& c : cases) {
        Unit& selected = mWorld.AddPlatoon(id, 1, 2, 0, 1000.0f, 1000.0f);
        Unit& target = mWorld.AddPlatoon(id + 1, 1, c.targetLive, 0, 1000.0f + c.distance, 1000.0f);
        EXPECT_EQ(PlatoonSelectorBtn::CanJoin(&selected, &target), c.joins) << c.name;
        id += 2;
    }
}

TEST_F(PlatoonSelectorsTest, DroppedIconMovesTheVehicle)
{
    Unit& selected = mWorld.AddPlatoon(500, 1, 3, 0, 0.0f, 0.0f); // A
    mWorld.AddPlatoon(501, 1, 2, 0, 300.0f, 0.0f);                // B
    mWorld.AddPlatoon(502, 1, 5, 0, 0.0f, 0.0f);                  // C: full
    mWorld.F(1).SelectPlatoon(&selected);
    // The icon belongs to no panel; its slot is what tells the letter which vehicle of the
    // selected platoon is meant.
    VehicleBtn icon;
    icon.mSlot = 1;
    struct Case
    {
        const char* name;
        int letter;
        bool sent;
    } cases[] = {
        {"onto its own platoon", 0, false},
        {"onto a near platoon", 1, true},
        {"onto a full platoon", 2, false},
        {"onto a letter without a platoon", 3, false},
    };
    // Platoon A has room and is at distance 0, so its row is refused for being the vehicle's own
    // platoon, not by the joining rule.
    for (const Case& c : cases) {
        mWorld.TakeRouted();
        mLetters[c.letter]->OnDrop(&icon);
        const auto routed = mWorld.TakeRouted();
        ASSERT_EQ(routed.size(), c.sent ? 1u : 0u) << c.name;
        if (c.sent) {
            EXPECT_EQ(routed[0].mNumber, kMsgMoveVehicleToPlatoon) << c.name;
            EXPECT_EQ(routed[0].mTarget.GetUnsigned(), 500u) << c.name;
            // Slot 1 of platoon 500 holds vehicle 500 * 10 + 1 = 5001. The message goes to the
            // platoon that gives the vehicle up and names the receiving one last.
            EXPECT_EQ(routed[0].mA1.GetUnsigned(), 5001u) << c.name;
            EXPECT_EQ(routed[0].mA2.GetUnsigned(), 501u) << c.name;
        }
    }
}

} // namespace

#include "fixtures/BattleLayout.h"
#include "fixtures/PopupLayout.h"
#include "platform/win32/Messages.h"
#include "screens/ControlPanel.h"
#include "screens/ControlPanelTestWorld.h"
#include "screens/UIManager.h"
#include "world/Observer.h"

namespace {

// The letters in the bundled control panel, clicked through the manager:
// the selection goes through the router, the control panel marks the
// selected letter and the press's own toggle must not undo that.
TEST(PlatoonLettersInThePanelTest, ClicksSelectAndLeaveOnlyTheSelectedLetterPressed)
{
    paneltest::Battle battle;
    Observer camera;
    fixtures::LayoutFile file;
    file.root = {"ProcessContainer", "Battle", 0, 0, 640, 480, {},
                 {fixtures::BattleControlPanel(""), fixtures::PopupWidget("")}};
    ASSERT_TRUE(battle.LoadInterface(fixtures::BuildLayout(file)));
    // The camera is attached before the battle interface is entered and before anything is
    // selected, so it can follow each selection.
    battle.mWorld.mApp.mObserver = &camera;
    battle.mUi->EnterBattleInterface();
    ControlPanel* panel = battle.mWorld.mApp.mControlPanel;
    ASSERT_NE(panel, nullptr);
    battle.AddPlatoon(400, 1, 2); // A
    battle.AddPlatoon(401, 1, 3); // B
    battle.AddPlatoon(402, 1, 0); // C: no vehicles
    panel->SelectFirstPlatoon();
    auto click = [&](char name) {
        const char text[2] = {name, '\0'};
        auto* letter = dynamic_cast<PlatoonSelectorBtn*>(panel->mStripAH->FindChild(text));
        EXPECT_NE(letter, nullptr) << name;
        if (letter == nullptr)
            return;
        // Two pixels in from the corner lands inside the letter. Both press and release are sent,
        // as a real click would do.
        const LPARAM point = MAKELPARAM(letter->mX + 2, letter->mY + 2);
        battle.mUi->HandleWindowMessage(WM_LBUTTONDOWN, 0, point);
        battle.mUi->HandleWindowMessage(WM_LBUTTONUP, 0, point);
    };
    auto pressed = [&](char name) {
        const char text[2] = {name, '\0'};
        auto* letter = dynamic_cast<PlatoonSelectorBtn*>(panel->mStripAH->FindChild(text));
        return letter != nullptr && letter->IsOn();
    };
    struct Case
    {
        const char* name;
        char letter;
        uint32_t selected;
        const char* on;
    } cases[] = {
        {"B selected", 'B', 401, "B"},
        {"B again", 'B', 401, "B"},
        {"C has no vehicles", 'C', 401, "B"},
        {"back to A", 'A', 400, "A"},
    };
    // Each row continues from the selection the last one left. Clicking B twice is the telling
    // case: a bare toggle would release the letter while its platoon stays selected.
    for (const Case& c : cases) {
        click(c.letter);
        ASSERT_NE(battle.F(1).GetSelectedPlatoon(), nullptr) << c.name;
        EXPECT_EQ(battle.F(1).GetSelectedPlatoon()->mId, c.selected) << c.name;
        EXPECT_EQ(camera.mFollowUnitId, c.selected) << c.name;
        // Checks all three letters, so a previous letter left pressed fails the row as well.
        for (char letter : {'A', 'B', 'C'})
            EXPECT_EQ(pressed(letter), letter == c.on[0]) << c.name << ": letter " << letter;
    }
    battle.mWorld.mApp.mControlPanel = nullptr;
    // The camera was declared after the battle and is therefore destroyed before it; clearing the
    // pointer keeps the battle's teardown from reaching a dead object.
    battle.mWorld.mApp.mObserver = nullptr;
}

} // namespace
