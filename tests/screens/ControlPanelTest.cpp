// The battle's control panel: the command and chat line, the two lists, the
// strip buttons, the drop-down closing of the UI filter, the text panel lines
// of peers' texts, and the switch into the battle interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/RenderCallbacks.h"
#include "app/TextPanel.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "game/Arbiter.h"
#include "game/Player.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/win32/Messages.h"
#include "renderer/RendererTestSupport.h"
#include "screens/ControlPanelTestWorld.h"
#include "ui/VButton.h"

namespace {

using paneltest::World;

// Reads the newest line of the text panel. An empty panel gives \"(none)\", so a test can tell it
// from a panel whose last line is empty.
std::string LastLine(World& w)
{
    const TextPanel* panel = w.mBattle.mWorld.mApp.mDisplay->mTextPanel;
    if (panel->mLineCount == 0)
        return "(none)";
    const char* text = panel->mLines.mData[panel->mLineCount - 1];
    return text != nullptr ? text : "";
}

// The argument may hold no string, or a string without characters. Both become empty text, since a
// std::string must not be built from a null pointer.
std::string TextOf(const MessageArg& arg)
{
    const String* text = arg.GetString();
    return text != nullptr && static_cast<const char*>(*text) != nullptr ? static_cast<const char*>(*text) : "";
}

TEST(ControlPanelTest, LoadsAndBindsItsChildren)
{
    World w;
    ASSERT_TRUE(w.mLoaded);
    ASSERT_NE(w.mPanel, nullptr);
    EXPECT_NE(w.mPanel->mCommandLine, nullptr);
    EXPECT_NE(w.mPanel->mPlatoonActions, nullptr);
    EXPECT_NE(w.mPanel->mRoeDropDown, nullptr);
    EXPECT_NE(w.mPanel->mFormationDropDown, nullptr);
    EXPECT_NE(w.mPanel->mViewButton, nullptr);
    // The height is 0 here, so this layout also covers a panel that reserves no room for platoons.
    EXPECT_EQ(w.mPanel->GetPlatoonPanelHeight(), 0);
    // Its class name stays the container's.
    EXPECT_STREQ(w.mPanel->GetClassName(), "ProcessContainer");
}

TEST(ControlPanelTest, CommandLineRoutesByModeAndChatTarget)
{
    struct Case
    {
        const char* name;
        int mode;
        bool toAll;
        const char* text;
        int kind;         // -1: nothing routed
        const char* sent; // the chat text routed
        bool console;     // the console ran ("CeaseFire" clears fire)
    };
    // CeaseFire serves as both command and chat text, so one table shows which way a line went.
    // The empty line expects false in the last column because it holds no command that could clear
    // fire.
    const Case cases[] = {
        {"single player runs the console", kSessionSinglePlayer, false, "CeaseFire", -1, "", true},
        {"networked team chat is bracketed", kSessionNetworked, false, "CeaseFire", kRouteTeam, "[CeaseFire]", false},
        {"networked chat to all is unchanged", kSessionNetworked, true, "CeaseFire", kRouteEverybody, "CeaseFire",
         false},
        {"networked empty line runs the console", kSessionNetworked, false, "", -1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.mBattle.mWorld.Rules().mSessionMode = c.mode;
        // The local player's id is given a known value because it must come back as the sender in
        // the routed chat message.
        w.mBattle.mWorld.Rules().mLocalPlayerId = 2;
        w.mBattle.mWorld.Arb().mFireEnabled = true;
        w.mPanel->OpenCommandLine(c.toAll);
        EXPECT_TRUE(w.mPanel->mCommandLine->IsShownInHierarchy());
        // After opening for chat to all, the first entered line is swallowed and the line stays
        // open. Without this extra entry the case's own text would be lost.
        if (c.toAll)
            w.Enter("swallowed");
        EXPECT_TRUE(w.mPanel->mCommandLine->IsShownInHierarchy());
        w.Enter(c.text);
        EXPECT_FALSE(w.mPanel->mCommandLine->IsShownInHierarchy());
        const auto routed = w.Routed();
        if (c.kind < 0) {
            EXPECT_TRUE(routed.empty());
        } else {
            ASSERT_EQ(routed.size(), 1u);
            EXPECT_EQ(routed[0].mKind, c.kind);
            EXPECT_EQ(routed[0].mNumber, kMsgChat);
            EXPECT_EQ(routed[0].mA1.GetType(), kArgNetworkID);
            EXPECT_EQ(routed[0].mA1.GetNetworkID(), 2);
            EXPECT_EQ(TextOf(routed[0].mA2), c.sent);
            // Team chat carries the local force's team as its target, passed as an unsigned
            // argument.
            if (c.kind == kRouteTeam) {
                EXPECT_EQ(routed[0].mTarget.GetType(), kArgUnsigned);
                EXPECT_EQ(routed[0].mTarget.GetInt(), w.mBattle.mWorld.Rules().GetLocalForceTeam());
            }
        }
        // Fire was enabled above, so finding it cleared shows that the console ran the text.
        EXPECT_EQ(!w.mBattle.mWorld.Arb().mFireEnabled, c.console);
    }
}

TEST(ControlPanelTest, UpRecallsTheLastLineAndBackquoteTogglesTheLine)
{
    World w;
    w.mPanel->OpenCommandLine(false);
    w.Enter("Interface");
    // Opening the line again starts it empty, and the earlier text returns only with the Up key.
    w.mPanel->OpenCommandLine(false);
    EXPECT_STREQ(w.mPanel->mCommandLine->mText, "");
    EXPECT_TRUE(w.mPanel->OnKeyDown(UIMessage(kUIDown, VK_UP)));
    EXPECT_STREQ(w.mPanel->mCommandLine->mText, "Interface");
    // Backquote hides the open line; on a hidden line it opens team chat.
    EXPECT_FALSE(w.mPanel->OnChar(UIMessage(kUIChar, '`')));
    // The backquote acts on the line although OnChar reports it as not taken.
    EXPECT_FALSE(w.mPanel->mCommandLine->IsShownInHierarchy());
    // Set to true beforehand so that the check below shows the backquote switching back to team
    // chat.
    w.mPanel->mChatToAll = true;
    EXPECT_FALSE(w.mPanel->OnChar(UIMessage(kUIChar, '`')));
    EXPECT_TRUE(w.mPanel->mCommandLine->IsShownInHierarchy());
    EXPECT_FALSE(w.mPanel->mChatToAll);
    // Keys are not the panel's while the line is hidden.
    w.mPanel->mCommandLine->Show(false);
    EXPECT_FALSE(w.mPanel->OnKeyDown(UIMessage(kUIDown, VK_UP)));
}

TEST(ControlPanelTest, ListChoicesGoToTheLocalSelectedPlatoon)
{
    struct Case
    {
        const char* name;
        bool formation;
        int row;
        int number;
        uint32_t value;
    };
    // Rows count from 0 and the values sent count from 1, so row 3 sends 4. A formation row past
    // the fourth, such as row 6, falls back to 1.
    const Case cases[] = {
        {"second formation row", true, 1, kMsgSetFormation, 2},
        {"fourth formation row", true, 3, kMsgSetFormation, 4},
        {"formation row past the four", true, 6, kMsgSetFormation, 1},
        {"third engagement row", false, 2, kMsgSetROE, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.AddSelected(300);
        // Takes away what adding and selecting the platoon routed, so that the count below covers
        // the list's choice alone.
        w.Routed();
        ActionDropDown* list = c.formation ? w.mPanel->mFormationDropDown : w.mPanel->mRoeDropDown;
        list->Select(c.row);
        // The panel tells the two lists apart by the sender of the message, so the list itself is
        // passed.
        w.mPanel->HandleMessage(UIMessage(kUIPressed, 0, 0, list));
        const auto routed = w.Routed();
        ASSERT_EQ(routed.size(), 1u);
        EXPECT_EQ(routed[0].mKind, kRouteObject);
        EXPECT_EQ(routed[0].mNumber, c.number);
        EXPECT_EQ(routed[0].mTarget.GetUnsigned(), 300u);
        EXPECT_EQ(routed[0].mA1.GetType(), kArgUnsigned);
        EXPECT_EQ(routed[0].mA1.GetUnsigned(), c.value);
    }
}

TEST(ControlPanelTest, AForeignPlatoonSnapsTheListBack)
{
    World w;
    auto& platoon = w.AddSelected(300);
    // The platoon's value counts from 1, so formation 3 shows as row 2.
    platoon.mFormation = 3;
    w.mPanel->SyncDropDowns();
    EXPECT_EQ(w.mPanel->mFormationDropDown->GetSelectedIndex(), 2);
    platoon.mForce = 2; // shown through the map, another force's
    // Row 0 is a choice the local player may not make for force 2. Nothing may be routed, and the
    // list has to return to row 2, the platoon's real formation.
    w.mPanel->mFormationDropDown->Select(0);
    w.Routed();
    w.mPanel->HandleMessage(UIMessage(kUIPressed, 0, 0, w.mPanel->mFormationDropDown));
    EXPECT_TRUE(w.Routed().empty());
    EXPECT_EQ(w.mPanel->mFormationDropDown->GetSelectedIndex(), 2);
}

// SyncDropDowns carries the selection into the lists, so it runs again after the platoon is
// selected. An engagement value of 2 then shows as row 1.
TEST(ControlPanelTest, ListsAreDisabledWithoutASelectedPlatoon)
{
    World w;
    w.mPanel->SyncDropDowns();
    EXPECT_FALSE(w.mPanel->mRoeDropDown->IsAttribute(kAttrEnabled));
    w.AddSelected(300).mRulesOfEngagement = 2;
    w.mPanel->SyncDropDowns();
    EXPECT_TRUE(w.mPanel->mRoeDropDown->IsAttribute(kAttrEnabled));
    EXPECT_EQ(w.mPanel->mRoeDropDown->GetSelectedIndex(), 1);
}

TEST(ControlPanelTest, StripButtonsAndWheelSwapEachOther)
{
    World w;
    VButton* next = w.mPanel->mNextStripButton;
    VButton* prev = w.mPanel->mPrevStripButton;
    w.mPanel->HandleMessage(UIMessage(kUIActivated, 0, 0, next));
    EXPECT_FALSE(next->IsAttribute(kAttrVisible));
    EXPECT_TRUE(prev->IsAttribute(kAttrVisible));
    // A negative wheel step goes back to the first strip and makes the next button visible again.
    w.mPanel->OnWheel(UIMessage(kUIWheel, -120));
    EXPECT_TRUE(next->IsAttribute(kAttrVisible));
    EXPECT_FALSE(prev->IsAttribute(kAttrVisible));
    // A wheel message with no movement leaves the strips as they are.
    w.mPanel->OnWheel(UIMessage(kUIWheel, 0));
    EXPECT_TRUE(next->IsAttribute(kAttrVisible));
    // The second step in the same direction must change nothing: the wheel stops at the last strip
    // and does not wrap round.
    w.mPanel->OnWheel(UIMessage(kUIWheel, 120));
    w.mPanel->OnWheel(UIMessage(kUIWheel, 120));
    EXPECT_TRUE(prev->IsAttribute(kAttrVisible));
    EXPECT_FALSE(next->IsAttribute(kAttrVisible));
}

TEST(ControlPanelTest, ViewToggleLabelsSwap)
{
    World w;
    w.mPanel->ToggleViewButtonText();
    EXPECT_STREQ(w.mPanel->mViewButton->mText, "View");
    EXPECT_STREQ(w.mPanel->mViewButton->mText2, "Map");
}

TEST(ControlPanelTest, PressesCloseTheListsTheyMiss)
{
    World w;
    ActionDropDown* roe = w.mPanel->mRoeDropDown;
    ActionDropDown* formation = w.mPanel->mFormationDropDown;
    // Both lists are forced open together, so one press can show which of them it closes.
    roe->SetListOpen(true);
    formation->SetListOpen(true);
    // On the engagement list's own box: only the other list closes.
    w.mPanel->CloseDropDownsOutside(roe->mX + 5, roe->mY + 5);
    EXPECT_TRUE(roe->mListOpen);
    EXPECT_FALSE(formation->mListOpen);
    // Outside the panel: both close.
    formation->SetListOpen(true);
    // The point lies in the battle view, left of the panel, so it misses both lists.
    w.mPanel->CloseDropDownsOutside(10, 10);
    EXPECT_FALSE(roe->mListOpen);
    EXPECT_FALSE(formation->mListOpen);
}

// A press on the panel drops a pending order, while a press in the view keeps it. The two cases
// are neighbouring columns, on either side of the border.
TEST(ControlPanelTest, UiFilterInBattleDisarmsOutsideTheView)
{
    World w;
    w.AddSelected(300);
    // The panel starts where the battle view's area ends.
    const int viewWidth = BattleViewArea().width;
    // A width of 0 would make the first case press at column -1.
    ASSERT_GT(viewWidth, 0);
    struct Case
    {
        const char* name;
        int x;
        bool disarmed;
    };
    const Case cases[] = {
        {"inside the view", viewWidth - 1, false},
        {"on the panel's first column", viewWidth, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order is armed again for each case, because both cases share one world and a press
        // may have cleared it.
        w.mInput->mPendingCommand = GameInputHandler::kActionMove;
        // The press goes in as a window message, so it passes through the UI filter as a real
        // click would.
        w.mUi->HandleWindowMessage(WM_LBUTTONDOWN, 0, static_cast<LPARAM>(UIMessage::PackPoint(c.x, 10)));
        EXPECT_EQ(w.mInput->mPendingCommand != GameInputHandler::kActionMove, c.disarmed);
    }
}

TEST(ControlPanelTest, PeerTextsAreBoundedAndNeverFormats)
{
    struct Case
    {
        const char* name;
        std::string misc5;
        std::string peerName;
        std::string expected;
    };
    // The name is inserted as plain text, so its own percent signs and a later %s stay as they
    // are. The literal with \\x1b is split in two because a B straight after it would be read as
    // another hex digit.
    const Case cases[] = {
        {"name replaces the first %s", "%s has left (100%)", "Bob", "Bob has left (100%)"},
        {"conversions in the name stay text", "%s left", "%n%s%x", "%n%s%x left"},
        {"control bytes dropped", "%s\tleft", "A\x01\x1b" "B", "ABleft"},
        {"long names cut to 31 bytes", "%s", std::string(40, 'n'), std::string(31, 'n')},
        {"second %s stays", "%s and %s", "Al", "Al and %s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        // The entry at index 4 is the text shown when a player is removed, and the peer's name is
        // put into it.
        w.mBattle.mWorld.mApp.mMiscTexts[4] = String(c.misc5.c_str());
        MessageArg id = gametest::NetId(1);
        MessageArg name = gametest::Text(c.peerName.c_str());
        w.mPanel->HandleGameMessage(kRouteEverybody, nullptr, kMsgRemovePlayer, &id, &name);
        EXPECT_EQ(LastLine(w), c.expected);
    }
}

TEST(ControlPanelTest, ChatLinesAreBoundedAndNamed)
{
    World w;
    // Player 1 gets a name and player 3 is left out, so the unknown sender's line starts with a
    // blank in place of a name.
    w.mBattle.mWorld.Rules().AddPlayer(1, "Ann");
    const std::string huge(70000, 'x');
    struct Case
    {
        const char* name;
        int8_t sender;
        std::string text;
        std::string expected;
    };
    // The limit of 255 covers the whole line: \"Ann: \" takes 5 bytes, which leaves 250 of the
    // 70,000 for the text.
    const Case cases[] = {
        {"known player", 1, "hello", "Ann: hello"},
        {"unknown sender", 3, "hi", " : hi"},
        {"control bytes dropped", 1, "a\r\nb", "Ann: ab"},
        {"70,000 bytes cut to 255", 1, huge, "Ann: " + std::string(250, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageArg id = gametest::NetId(c.sender);
        MessageArg text = gametest::Text(c.text.c_str());
        w.mPanel->HandleGameMessage(kRouteEverybody, nullptr, kMsgChat, &id, &text);
        EXPECT_EQ(LastLine(w), c.expected);
    }
}

TEST(ControlPanelTest, ScriptTextsShowTheirKeyWhenTheTableLacksIt)
{
    World w;
    // This key has no entry in the text table, so the key itself is shown, less its control byte.
    MessageArg key = gametest::Text("Reinforcements\x07 arrive");
    MessageArg none;
    w.mPanel->HandleGameMessage(kRouteEverybody, nullptr, kMsgScriptText, &key, &none);
    EXPECT_EQ(LastLine(w), "Reinforcements arrive");
    // A first argument that is no text gives an empty line.
    MessageArg number(7);
    // An empty last line means that a new line was added, since otherwise the text from the first
    // message would still be the last one.
    w.mPanel->HandleGameMessage(kRouteEverybody, nullptr, kMsgScriptText, &number, &none);
    EXPECT_EQ(LastLine(w), "");
}

TEST(ControlPanelTest, EnterBattleInterfaceBindsAndShowsThePanel)
{
    World w;
    GameApp& app = w.mBattle.mWorld.mApp;
    // The pointer is cleared and the panel hidden first, so the checks below can pass only through
    // what EnterBattleInterface does.
    app.mControlPanel = nullptr;
    w.mPanel->Show(false);
    w.mUi->EnterBattleInterface();
    EXPECT_EQ(app.mControlPanel, w.mPanel);
    EXPECT_TRUE(w.mPanel->IsAttribute(kAttrVisible));
    // Placed at the right edge of the display, the command line hidden.
    EXPECT_EQ(w.mPanel->mX, 640 - w.mPanel->mWidth);
    EXPECT_FALSE(w.mPanel->mCommandLine->IsShownInHierarchy());
}

TEST(ControlPanelTest, ALayoutWithoutAPanelGivesABattleWithoutOne)
{
    World w;
    GameApp& app = w.mBattle.mWorld.mApp;
    auto* root = dynamic_cast<VContainer*>(w.mUi->mRoot);
    ASSERT_NE(root, nullptr);
    // Renaming the panel is enough to make the battle interface miss it. The pointer must then end
    // up null and not keep a panel from before.
    w.mPanel->mName = String("Elsewhere");
    w.mUi->EnterBattleInterface();
    EXPECT_EQ(app.mControlPanel, nullptr);
}

TEST(ControlPanelTest, SelectFirstPlatoonSkipsPlatoonsWithoutVehicles)
{
    World w;
    w.mBattle.AddPlatoon(300, 1, 0);
    auto& second = w.mBattle.AddPlatoon(301, 1, 2);
    // Without a camera there is nothing to follow the platoon with, yet the selection still has to
    // be routed.
    w.mBattle.mWorld.mApp.mObserver = nullptr;
    w.Routed();
    w.mPanel->SelectFirstPlatoon();
    const auto routed = w.Routed();
    // Further messages may follow, so only the first one is looked at. It goes to force 1 and
    // names platoon 301, the first with vehicles.
    ASSERT_FALSE(routed.empty());
    EXPECT_EQ(routed[0].mNumber, kMsgSelectPlatoon);
    EXPECT_EQ(routed[0].mKind, kRouteForce);
    EXPECT_EQ(routed[0].mTarget.GetInt(), 1);
    EXPECT_EQ(routed[0].mA1.GetUnsigned(), second.mId);
}

// Needs a real surface, because the panel decides by the colour of the pixel under the press.
// Offsets in the table count from the panel's corner.
TEST(ControlPanelTest, OnlyOpaquePixelsOfThePictureTakeAPress)
{
    World w;
    // A 4 x 2 picture: the transparent colour (magenta) in its left half.
    setenv("BRANNOCH_HEADLESS", "1", 1);
    ASSERT_TRUE(gRenderer.Initialize(0, renderer_test::MakeWindow(), nullptr, nullptr));
    ASSERT_TRUE(gRenderer.Window(640, 480));
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = 4;
    desc.dwHeight = 2;
    desc.ddpfPixelFormat = PixelFormat::Rgb565();
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    Surface picture;
    ASSERT_FALSE(FAILED(gRenderer.CreateSurface(&desc, picture)));
    ASSERT_TRUE(picture.GetSurfaceDesc());
    void* bits = nullptr;
    DDSURFACEDESC locked{};
    ASSERT_TRUE(picture.Lock(&bits, &locked));
    // The key is converted by the surface itself, so it matches the 16-bit value that the pixels
    // are stored in.
    const uint16_t key = static_cast<uint16_t>(picture.ColorToValue(255, 0, 255, 0));
    // The pitch is a count of bytes and may be more than the 8 that four pixels take, so the row
    // is found in bytes before the cast to 16-bit pixels.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + y * locked.lPitch)[x] = x < 2 ? key : 0x1234;
    picture.Unlock();
    ControlPanel& panel = *w.mPanel;
    // The panel borrows a picture that lives on the test's stack, and it has to let go of it
    // before the picture is released.
    panel.mSurface = &picture;
    panel.mTransparentRed = 255;
    panel.mTransparentGreen = 0;
    panel.mTransparentBlue = 255;
    struct Case
    {
        const char* name;
        int dx, dy;
        bool taken;
    };
    // Valid columns are 0 to 3 and valid rows 0 to 1. Row 2 and column 4 are the first ones past
    // the picture, and a press there is not taken.
    const Case cases[] = {
        {"transparent pixel falls through", 0, 0, false},
        {"opaque pixel is taken", 2, 1, true},
        {"row at the picture's height", 2, 2, false},
        {"column past the picture", 4, 0, false},
        {"left of the picture", -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UIMessage press(kUIDown, UIMessage::PackPoint(panel.mX + c.dx, panel.mY + c.dy), 0);
        EXPECT_EQ(panel.OnButtonDown(press), c.taken);
    }
    // Without a picture the rectangle takes the press.
    panel.mSurface = nullptr;
    EXPECT_TRUE(panel.OnButtonDown(UIMessage(kUIDown, UIMessage::PackPoint(panel.mX + 1, panel.mY + 1), 0)));
    // One column left of the panel misses the rectangle, so the press is left to others.
    EXPECT_FALSE(panel.OnButtonDown(UIMessage(kUIDown, UIMessage::PackPoint(panel.mX - 1, panel.mY + 1), 0)));
    // The picture goes before the renderer that created it.
    picture.Release();
    renderer_test::ReleaseRenderer();
    ResetWindowing();
}

} // namespace
