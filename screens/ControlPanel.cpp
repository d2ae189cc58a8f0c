/*
 * Runs the battle's control panel: the two platoon strips, the platoon panel, the map, the two
 * order lists and the command line. BindChildren looks the children up by name and has to run
 * before the rest can reach them. Input and child messages become routed orders, view changes,
 * chat or console commands, while game messages refresh the widgets or add text lines. Selection
 * changes meet in ShowPlatoon, which marks the strips, fills the platoon panel and then updates
 * the lists and action buttons.
 */
#include "screens/ControlPanel.h"

#include <vector>

#include "app/AppAccess.h"
#include "app/DebugConsole.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/TextPanel.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "core/PathName.h"
#include "core/SafeText.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Player.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "game/ScenarioFileName.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Messages.h"
#include "screens/ActionWidgets.h"
#include "screens/BattleLinks.h"
#include "screens/ChatMessages.h"
#include "screens/MapPanel.h"
#include "screens/PlatoonActions.h"
#include "screens/PlatoonPanel.h"
#include "screens/PlatoonSelectors.h"
#include "screens/ScreenWidgets.h"
#include "screens/StrategicView.h"
#include "ui/VButton.h"
#include "ui/VTextComponent.h"
#include "ui/VUIManager.h"
#include "units/Unit.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

constexpr int kBackquote = 0x60;
constexpr uint32_t kWhite = 0xFFFFFF;
// Platoon indices 0 to 7 belong to the A-H strip and 8 upward to the I-P strip, so 7 is H and 8 is
// I.
constexpr int kStripSize = 8;

// Shows the I-P strip (second) or the A-H strip, only when both exist.
void ShowStripPair(PlatoonSelectors* stripAH, PlatoonSelectors* stripIP, bool second)
{
    if (stripAH == nullptr || stripIP == nullptr)
        return;
    stripAH->Show(!second);
    stripIP->Show(second);
}

void AddTextLine(const std::string& line)
{
    // Without a text panel the line is dropped.
    if (TextPanel* panel = AppTextPanel())
        panel->AddLine(String(line.c_str()), 0, kWhite);
}

} // namespace

ControlPanel::ControlPanel()
    : mMapPanel(nullptr), mCommandLine(nullptr), mStripAH(nullptr), mStripIP(nullptr), mPlatoonPanel(nullptr),
      mPlatoonActions(nullptr), mRoeDropDown(nullptr), mFormationDropDown(nullptr), mViewButton(nullptr),
      mNextStripButton(nullptr), mPrevStripButton(nullptr), mChatToAll(false), mIgnoreNextEntry(false)
{
}

ControlPanel::~ControlPanel() = default;

VComponent* ControlPanel::FindNamed(const char* name) const { return FindChild(name); }

int ControlPanel::GetPlatoonPanelHeight() const
{
    // Looked up by name instead of through mPlatoonPanel, so the height is available before
    // BindChildren has run.
    const VComponent* platoon = FindChild("Platoon");
    return platoon != nullptr ? platoon->mHeight : 0;
}

bool ControlPanel::IsCommandLineShown() const
{
    return mCommandLine != nullptr && mCommandLine->IsShownInHierarchy();
}

// ---- binding and showing ----

void ControlPanel::BindChildren()
{
    // A child the layout lacks leaves its pointer null, which the users of these pointers have to
    // allow for.
    mCommandLine = Find<VTextComponent>("Command");
    mMapPanel = Find<MapPanel>("MapPanel");
    mStripAH = Find<PlatoonSelectors>("AThroughH");
    mStripIP = Find<PlatoonSelectors>("IThroughP");
    mPlatoonPanel = Find<PlatoonPanel>("Platoon");
    mPlatoonActions = Find<PlatoonActions>("PlatoonActions");
    if (mMapPanel != nullptr) {
        // Stays null without a rules engine, a bitmap name or an existing file. It is handed to
        // the map panel even then, so a picture from an earlier mission does not remain set.
        Surface* picture = nullptr;
        if (WorldRules() != nullptr) {
            const String name = WorldRules()->mMission.mBriefingBitmap;
            const String path = ScenarioFilePath(name);
            if (name.Length() > 0 && FileExistsResolved(PathName(path)))
                picture = gRenderer.LoadBitmapSurface(path, 0);
        }
        mMapPanel->SetMapPicture(picture);
    }
    mRoeDropDown = Find<ActionDropDown>("RoeDD");
    mFormationDropDown = Find<ActionDropDown>("FormationDD");
    mViewButton = Find<StratTacBtn>("Strat");
    mNextStripButton = Find<VButton>("NextPlatoon");
    mPrevStripButton = Find<VButton>("PrevPlatoon");
    // Reads the list pointers, so it has to follow the look-ups above.
    SyncDropDowns();
    UpdateActionButtons();
}

void ControlPanel::Show(bool on)
{
    ProcessContainer::Show(on);
    // Done for showing and hiding alike, so the panel does not come back with an open command
    // line.
    ShowIf(mCommandLine, false);
    if (!on)
        return;
    Display* display = AppDisplay();
    if (display != nullptr)
        display->mShowCursor = true;
    if (VUIManager* manager = Manager())
        manager->SetRoleComponent(this, VUIManager::kRoleWheel);
    const int w = display != nullptr ? display->mWidth : 0;
    const int h = display != nullptr ? display->mHeight : 0;
    // Puts the panel against the right edge: a display 800 wide and a panel 160 wide give x = 640.
    MoveTo(w - mWidth, 0);
    if (mCommandLine != nullptr) {
        const int viewWidth = gGameApp != nullptr ? gGameApp->GetViewWidth() : 0;
        // Centres the line in the part of the view left of the panel: with a view of 800, a line
        // of 400 and a panel of 160, x is 120, leaving 120 free on both sides.
        mCommandLine->MoveTo((viewWidth - mCommandLine->mWidth - mWidth) / 2, 0);
    }
    if (mPlatoonPanel != nullptr) {
        mPlatoonPanel->MoveTo(0, h - mPlatoonPanel->mHeight);
        if (VComponent* right = FindChild("BorderRight")) {
            // The border fills the space beside the platoon panel, which is wanted only on
            // displays wider than 640.
            if (w > 640) {
                right->MoveTo(mPlatoonPanel->mX + mPlatoonPanel->mWidth, mPlatoonPanel->mY);
                right->Show(true);
            } else {
                right->Show(false);
                right->mColor = 0;
            }
        }
    }
    if (VComponent* bottom = FindChild("BorderBottom")) {
        // The same rule for the height: the border below the panel appears only above 480 lines.
        if (h > 480) {
            bottom->MoveTo(mX, mY + mHeight);
            bottom->Show(true);
        } else {
            bottom->Show(false);
            bottom->mColor = 0;
        }
    }
}

// ---- selection ----

void ControlPanel::SelectFirstPlatoon()
{
    Force* force = WorldLocalForce();
    if (force == nullptr || force->mPlatoons.mCount == 0)
        return;
    Unit* first = nullptr;
    // Takes the lowest slot whose platoon still has vehicles. If slot 0 is empty and slot 1 holds
    // a platoon with no vehicles, slot 2 is chosen.
    for (int i = 0; i < Force::kPlatoonSlots && first == nullptr; ++i) {
        Unit* platoon = force->GetPlatoon(i);
        if (platoon != nullptr && platoon->GetVehicleCount() != 0)
            first = platoon;
    }
    if (first == nullptr)
        return;
    // The selection goes out as a message to the whole force; the camera and this panel are then
    // updated directly, without waiting for it to come back.
    if (Router* router = battle::TheRouter()) {
        MessageArg target(static_cast<int>(force->mIndex));
        MessageArg id(first->mId);
        MessageArg none;
        router->Route(kRouteForce, &target, kMsgSelectPlatoon, &id, &none);
    }
    if (Observer* camera = WorldCamera())
        camera->StartFollowing(first->mId);
    ShowPlatoon(first);
    // Only the step to the I-P strip is made here; for a lower index the strips stay as they are.
    if (first->mPlatoonIndex >= kStripSize)
        ShowSecondStrip(true);
}

void ControlPanel::ShowPlatoon(Unit* platoon)
{
    // Both strips are cleared before the new mark is set, so a mark left in the other strip goes
    // too. A null platoon skips this block and keeps the old marks and panel contents.
    if (platoon != nullptr && mStripAH != nullptr && mStripIP != nullptr && mPlatoonPanel != nullptr) {
        mStripAH->SetAllOn(false);
        mStripIP->SetAllOn(false);
        mStripAH->SetPlatoonOn(platoon->mPlatoonIndex, true);
        mStripIP->SetPlatoonOn(platoon->mPlatoonIndex, true);
        mPlatoonPanel->ShowPlatoon(platoon);
    }
    // Runs for a null platoon too, and takes its values from the local force's selected platoon
    // instead of the argument.
    SyncDropDowns();
    UpdateActionButtons();
}

void ControlPanel::RefreshSelection()
{
    for (PlatoonSelectors* strip : {mStripAH, mStripIP})
        if (strip != nullptr)
            strip->UpdateAllPlatoonButtons();
    Unit* shown = battle::ShownPlatoon();
    ShowPlatoon(shown);
    if (shown != nullptr) {
        // A strip button is visible only while its strip is not, so its visibility tells whether a
        // switch is needed. Index 9 with the next button visible brings up I-P; index 3 with the
        // previous button hidden changes nothing.
        const bool second = shown->mPlatoonIndex >= kStripSize;
        if (second && mNextStripButton != nullptr && mNextStripButton->IsShownInHierarchy())
            ShowSecondStrip(true);
        else if (!second && mPrevStripButton != nullptr && mPrevStripButton->IsShownInHierarchy())
            ShowSecondStrip(false);
    }
    if (mPlatoonPanel != nullptr)
        mPlatoonPanel->Refresh();
}

void ControlPanel::ShowSecondStrip(bool second)
{
    // The button shown is the one leading to the other strip: previous goes with I-P, next with
    // A-H.
    ShowIf(mPrevStripButton, second);
    ShowIf(mNextStripButton, !second);
    ShowIf(mStripAH, !second);
    ShowIf(mStripIP, second);
}

void ControlPanel::ReshowLocalSelection()
{
    Force* force = WorldLocalForce();
    Unit* selected = force != nullptr ? force->GetSelectedPlatoon() : nullptr;
    if (selected == nullptr)
        return;
    // The arbiter holds a selected platoon of its own, which is brought in line with the force's
    // before the panel is redrawn.
    if (WorldArbiter() != nullptr)
        WorldArbiter()->mSelectedPlatoon = selected;
    ShowPlatoon(selected);
}

void ControlPanel::SyncDropDowns()
{
    Force* force = WorldLocalForce();
    Unit* platoon = force != nullptr ? force->GetSelectedPlatoon() : nullptr;
    struct
    {
        ActionDropDown* list;
        int value;
    } lists[] = {
        {mRoeDropDown, platoon != nullptr ? platoon->mRulesOfEngagement : 0},
        {mFormationDropDown, platoon != nullptr ? platoon->mFormation : 0},
    };
    for (const auto& entry : lists) {
        if (entry.list == nullptr)
            continue;
        // Without a selected platoon the list is disabled but keeps its last choice.
        entry.list->Enable(platoon != nullptr);
        // Platoon values count from 1 and list entries from 0, so value 3 selects entry 2;
        // SendListChoice adds the 1 back.
        if (platoon != nullptr)
            entry.list->Select(entry.value - 1);
    }
}

void ControlPanel::ClearSelectorMarks()
{
    if (mStripAH != nullptr)
        mStripAH->SetAllOn(false);
    if (mStripIP != nullptr)
        mStripIP->SetAllOn(false);
}

void ControlPanel::CloseDropDownsOutside(int x, int y)
{
    VComponent* hit = HitTest(x, y);
    // A click on nothing, or on a component without a parent, lies outside both lists. This test
    // also protects the grandparent look-up below from a null parent.
    if (hit == nullptr || hit->mParent == nullptr) {
        if (mRoeDropDown != nullptr && mFormationDropDown != nullptr) {
            mRoeDropDown->SetListOpen(false);
            mFormationDropDown->SetListOpen(false);
        }
        return;
    }
    const VComponent* grandParent = hit->mParent->mParent;
    // A list stays open when the click hit the list itself or a component two levels below it; the
    // other list is closed.
    for (ActionDropDown* list : {mRoeDropDown, mFormationDropDown})
        if (list != nullptr && hit != list && grandParent != list)
            list->SetListOpen(false);
}

void ControlPanel::ToggleViewButtonText()
{
    if (mViewButton != nullptr)
        mViewButton->SwapTexts();
}

// ---- the command line ----

void ControlPanel::OpenCommandLine(bool toAll)
{
    // Set before the early return, so a call while the line is already open still changes who
    // receives the chat.
    mChatToAll = toAll;
    // Opening for everybody makes HandleMessage discard the next text-changed message instead of
    // running it as an entry.
    mIgnoreNextEntry = toAll;
    if (mCommandLine == nullptr || mCommandLine->IsShownInHierarchy())
        return;
    mCommandLine->Show(true);
    mCommandLine->SetText(String(""));
    BringToFront(mCommandLine);
    // The panel takes the key focus, not the text line, so OnChar and OnKeyDown see each key
    // before the line does.
    if (VUIManager* manager = Manager())
        manager->SetRoleComponent(this, VUIManager::kRoleKeyFocus);
}

void ControlPanel::EnterCommandLine()
{
    // Needs a bound command line; HandleMessage checks that before calling.
    const String text = mCommandLine->mText;
    const int n = text.Length();
    // An empty entry does not overwrite the line the up key recalls.
    if (n > 0)
        mLastCommand = text;
    mCommandLine->Show(false);
    const char* raw = n > 0 ? static_cast<const char*>(text) : "";
    // In a networked game a non-empty line is sent as chat and does not reach the console; it goes
    // to the team unless the line was opened for everybody.
    if (WorldRules() != nullptr && WorldRules()->mSessionMode == kSessionNetworked && n > 0) {
        chatmessage::Send(raw, !mChatToAll);
        return;
    }
    // The console splits the line in place.
    std::vector<char> buffer(raw, raw + n + 1);
    // The n + 1 bytes copied include the terminating zero, so an empty line still gives the
    // console a valid one-byte buffer.
    ExecuteConsoleCommand(buffer.data());
}

bool ControlPanel::OnChar(const UIMessage& msg)
{
    if (IsCommandLineShown()) {
        // Closes the line without running it, and the character is not added to the text.
        if (msg.param1 == kBackquote) {
            mCommandLine->Show(false);
            return false;
        }
        ProcessContainer::OnChar(msg);
        return true;
    }
    // The base class is not called, so the opening backquote does not become the first character
    // of the line.
    if (msg.param1 == kBackquote)
        OpenCommandLine(false);
    return false;
}

bool ControlPanel::OnKeyDown(const UIMessage& msg)
{
    if (!IsCommandLineShown())
        return false;
    // Only the latest entry is kept, so pressing up again gives the same text.
    if (msg.param1 == VK_UP)
        mCommandLine->SetText(mLastCommand);
    // Reports each key as handled while the line is open, even those that do nothing here.
    return true;
}

bool ControlPanel::OnKeyUp(const UIMessage& msg)
{
    const bool shown = IsCommandLineShown();
    // Windows reports Print Screen only on release, which is why it is handled here and not in
    // OnKeyDown.
    if (shown && msg.param1 == VK_SNAPSHOT) {
        if (Display* display = AppDisplay())
            display->SaveScreenshot();
    }
    return shown;
}

// ---- messages from the children ----

bool ControlPanel::HandleMessage(const UIMessage& msg)
{
    switch (msg.type) {
    case kUITextChanged:
        // The flag uses up one message: that one is dropped and clears it, and the next is entered
        // normally.
        if (mCommandLine != nullptr && !mIgnoreNextEntry)
            EnterCommandLine();
        else
            mIgnoreNextEntry = false;
        return true;
    case kUIPressed:
        // The null tests keep a message without a sender from matching a list that was not bound.
        if (msg.sender == mFormationDropDown && mFormationDropDown != nullptr)
            SendListChoice(mFormationDropDown, true);
        else if (msg.sender == mRoeDropDown && mRoeDropDown != nullptr)
            SendListChoice(mRoeDropDown, false);
        return true;
    case kUIActivated:
        return OnActivated(msg);
    default:
        return ProcessContainer::HandleMessage(msg);
    }
}

void ControlPanel::SendListChoice(ActionDropDown* list, bool formation)
{
    if (VUIManager* manager = Manager())
        manager->SetRoleComponent(this, VUIManager::kRoleKeyFocus);
    Force* force = WorldLocalForce();
    Unit* platoon = force != nullptr ? force->GetSelectedPlatoon() : nullptr;
    // Orders go only to a platoon of the local force. Otherwise the lists return to the selected
    // platoon's values, undoing the player's choice.
    if (platoon == nullptr || platoon->mForce != force->mIndex) {
        SyncDropDowns();
        return;
    }
    // Entry 0 becomes value 1. Entry 3 becomes 4, valid for a formation but above the limit of 3
    // for the other list, where it falls back to 1; an index of -1 gives 0 and falls back too.
    int value = list->GetSelectedIndex() + 1;
    const int highest = formation ? 4 : 3;
    if (value < 1 || value > highest)
        value = 1;
    MessageArg a1(static_cast<uint32_t>(value));
    MessageArg a2;
    // The order travels through the arbiter and the platoon's own fields are not changed here.
    if (WorldArbiter() != nullptr)
        WorldArbiter()->SendToObjectId(platoon->mId, formation ? kMsgSetFormation : kMsgSetROE, &a1, &a2);
}

bool ControlPanel::OnActivated(const UIMessage& msg)
{
    const VComponent* sender = msg.sender;
    const String* name = sender != nullptr ? &sender->mName : nullptr;
    // With no sender the name is null and no comparison succeeds, so such a message reaches the
    // base class.
    auto is = [name](const char* text) { return name != nullptr && *name == text; };
    if (is("DisplayMap")) {
        if (mMapPanel != nullptr)
            mMapPanel->Show(!mMapPanel->IsShownInHierarchy());
    } else if (is("Strat")) {
        SwitchView();
        ReshowLocalSelection();
    } else if (is("PrevPlatoon") || is("NextPlatoon")) {
        const bool second = is("NextPlatoon");
        ShowIf(second ? mPrevStripButton : mNextStripButton, true);
        // The sender cannot be null here, because its name has matched.
        msg.sender->Show(false);
        ShowStripPair(mStripAH, mStripIP, second);
        ReshowLocalSelection();
    } else if (is("FormationDD") || is("RoeDD")) {
        if (VUIManager* manager = Manager())
            manager->SetRoleComponent(this, VUIManager::kRoleKeyFocus);
    } else {
        return ProcessContainer::HandleMessage(msg);
    }
    return true;
}

void ControlPanel::SwitchView()
{
    if (gGameApp == nullptr)
        return;
    // Whatever is moving in the view being left is stopped first: tilt and spin when leaving mode
    // 1, the camera when entering it.
    if (gGameApp->mViewMode == 1) {
        if (gGameApp->mStrategicView != nullptr) {
            gGameApp->mStrategicView->StopTilt();
            gGameApp->mStrategicView->StopSpin();
        }
        gGameApp->SetViewMode(0, 1);
    } else {
        if (Observer* camera = WorldCamera())
            camera->StopMoving();
        gGameApp->SetViewMode(1, 1);
    }
}

// ---- mouse ----

bool ControlPanel::OnWheel(const UIMessage& msg)
{
    if (msg.param1 == 0)
        return true;
    // A positive turn brings up I-P, a negative one A-H. The buttons and the strips change only as
    // complete pairs, so a layout with one of a pair keeps it visible.
    const bool second = msg.param1 > 0;
    if (mNextStripButton != nullptr && mPrevStripButton != nullptr) {
        mPrevStripButton->Show(second);
        mNextStripButton->Show(!second);
    }
    ShowStripPair(mStripAH, mStripIP, second);
    return true;
}

VComponent* ControlPanel::HitTest(int x, int y)
{
    // The map is tested first, so it wins over any other child at the same point.
    if (mMapPanel != nullptr && mMapPanel->Contains(x, y))
        return mMapPanel;
    return ProcessContainer::HitTest(x, y);
}

void ControlPanel::Paint(Surface* target, int a, int b, int c, int d)
{
    // The map draws the same picture again as a child, over whatever this
    // one shows through; the cached layer leaves this first one out (it
    // would sit under the panel's own picture in the layer's order).
    if (mMapPanel != nullptr && PaintingCache() == nullptr)
        mMapPanel->DrawImage(target);
    ProcessContainer::Paint(target, a, b, c, d);
}

bool ControlPanel::OnButtonDown(const UIMessage& msg)
{
    // The base class gets the press first, but its result is ignored: what is returned depends
    // only on where the press fell.
    ProcessContainer::OnButtonDown(msg);
    const int x = msg.MouseX();
    const int y = msg.MouseY();
    // Without a picture the panel's whole rectangle counts as solid.
    if (mSurface == nullptr)
        return Contains(x, y);
    // The picture's own coordinates, bounded on both axes.
    const int px = x - mX;
    const int py = y - mY;
    // With the panel at x = 640, a press at 700 gives px = 60. The bounds have to hold before the
    // pixel is read, or the read would leave the surface.
    if (px < 0 || py < 0 || px >= mSurface->mWidth || py >= mSurface->mHeight)
        return false;
    // A press on a pixel of the transparent colour returns false, as if it had missed the panel.
    return battle::IsOpaquePixel(*mSurface, px, py, mTransparentRed, mTransparentGreen, mTransparentBlue);
}

// ---- game messages ----

void ControlPanel::Process(float) {}

void ControlPanel::HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    switch (number) {
    case kMsgDamage:
    case kMsgOrderSetRadar:
    case kMsgOrderSetJamming:
    case kMsgOrderSetEWMode:
        UpdateActionButtons();
        break;
    case kMsgMoveVehicleToPlatoon:
        UpdateActionButtons();
        if (mPlatoonPanel != nullptr)
            mPlatoonPanel->Refresh();
        break;
    case kMsgSwapVehicles:
        if (mPlatoonPanel != nullptr)
            mPlatoonPanel->Refresh();
        break;
    case kMsgScriptText:
        OnScriptText(a1);
        break;
    case kMsgChat:
        OnChat(a1, a2);
        break;
    case kMsgRemovePlayer:
        OnPlayerLeft(a2);
        break;
    default:
        break;
    }
    // Runs for handled numbers as well, so the base class gets each message after the panel has
    // reacted.
    ProcessContainer::HandleGameMessage(kind, target, number, a1, a2);
}

void ControlPanel::OnScriptText(const MessageArg* a1)
{
    // A missing or non-text argument gives an empty key, not a null one, for the look-up.
    const char* key = chatmessage::TextOf(a1);
    const String line = WorldRules() != nullptr ? WorldRules()->LookupString(key) : String(key);
    // Points into line, which therefore has to stay alive until the cleaned copy is made.
    const char* text = line;
    AddTextLine(safetext::Clean(text, safetext::kMaxLineBytes));
}

void ControlPanel::OnChat(const MessageArg* a1, const MessageArg* a2)
{
    // The argument order mirrors chatmessage::Send: sender first, text second.
    AddTextLine(chatmessage::ShownLine(chatmessage::SenderOf(a1), chatmessage::TextOf(a2)));
}

void ControlPanel::OnPlayerLeft(const MessageArg* a2)
{
    const char* pattern = gGameApp != nullptr ? static_cast<const char*>(gGameApp->mMiscTexts[4]) : nullptr;
    // The name comes from the message, not from the player list, so the player need not exist any
    // more.
    AddTextLine(safetext::FormatWithName(pattern, chatmessage::TextOf(a2)));
}
