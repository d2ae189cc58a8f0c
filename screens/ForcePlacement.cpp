/*
 * Lets the player look over the platoons on a map that turns and tilts. Show fetches the local
 * force and selects the remembered platoon again; SelectPlatoon passes that choice on to the
 * force, the commander's face and the tank buttons. HandleMessage routes button messages to the
 * platoon bar first and then to the shared page code. Mouse and arrow keys do not move the map
 * themselves: they set spin and tilt rates on the application's StrategicView. FinishLoad must
 * have found the widgets before any of this.
 */
#include "screens/ForcePlacement.h"

#include "app/GameApp.h"
#include "app/RenderCallbacks.h"
#include "game/CommanderList.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "game/Scenario.h"
#include "platform/win32/Messages.h"
#include "screens/ComponentNames.h"
#include "screens/LoadScreen.h"
#include "screens/ScreenSwitcher.h"
#include "screens/StrategicView.h"
#include "ui/VButton.h"
#include "units/Unit.h"
#include "world/WorldAccess.h"

namespace {

// Looked up at each use instead of being kept; null without an application, so callers test the
// result.
StrategicView* Map()
{
    return gGameApp != nullptr ? gGameApp->mStrategicView : nullptr;
}

} // namespace

ForcePlacement::ForcePlacement()
    : mCommanderIndex(0), mPlatoonIndex(0), mVehicleIndex(0), mForce(nullptr), mPlatoon(nullptr)
{
}

ForcePlacement::~ForcePlacement() = default;

const String& ForcePlacement::GetClassName() const
{
    return kTypeForcePlacement;
}

void ForcePlacement::FinishLoad()
{
    VComponent::FinishLoad();
    MissionBriefPage::SetButtonOn(FindBelow("ForcePlacementBtn"), true);
    mPage.FindChildren(*this);
    mBar.FindChildren(*this);
}

bool ForcePlacement::ParseKeyword(const String& line, int memberIndex, int reserved)
{
    if (ProcessContainer::ParseKeyword(line, memberIndex, reserved))
        return true;
    // The bar sees only lines the base class did not take; false means neither knows the keyword.
    return mBar.ParseVehicleGraphics(line);
}

void ForcePlacement::Reset()
{
    // Only the index and the bar change here. The platoon itself is looked up by the next Show,
    // which selects mPlatoonIndex.
    mPlatoonIndex = 0;
    mBar.Reset();
}

void ForcePlacement::Show(bool on)
{
    ProcessContainer::Show(on);
    if (!on) {
        mPage.ReleaseSpeech();
        // Leaving the page stops the map turning.
        if (StrategicView* map = Map()) {
            map->StopSpin();
            map->StopTilt();
        }
        return;
    }
    mPage.ShowOfficer(*this);
    // The force must be set before SelectPlatoon, which searches it for the platoon. Selecting the
    // old index again also replaces the mPlatoon pointer of the last visit.
    mForce = WorldLocalForce();
    SelectPlatoon(mPlatoonIndex);
    if (WorldRules() != nullptr && WorldRules()->mCampaign != nullptr)
        mPage.ShowSpokenText(MissionBriefPage::ScenarioText(Scenario::kPlacementPage));
    mPage.RequestOnFirstVisit(ScreenSwitcher::kForcePlacement);
}

void ForcePlacement::SelectPlatoon(int index)
{
    if (index < 0 || index >= kPlatoonSlots)
        return;
    // The index is kept even when the slot turns out to be empty, so the next Show tries the same
    // slot.
    mPlatoonIndex = index;
    mPlatoon = ForceConfigPlatoonBar::FindPlatoon(mForce, index);
    if (mPlatoon == nullptr) {
        ClearPlatoon();
        return;
    }
    // The map shows the chosen platoon selected.
    mForce->SelectPlatoon(mPlatoon);
    SelectVehicle(mVehicleIndex);
    mCommanderIndex = mPlatoon->mCommander;
    // A platoon without vehicles shows no commander.
    CommanderList* list = WorldRules() != nullptr && ForceConfigPlatoonBar::HasVehicles(mPlatoon)
                              ? WorldRules()->GetCommanderList(mForce->mIndex)
                              : nullptr;
    mBar.ShowCommanderFace(list != nullptr ? &list->GetProfile(mCommanderIndex) : nullptr);
    // Refreshes all five buttons, so none is left from the platoon shown before.
    mBar.ShowVehicles(mPlatoon);
}

void ForcePlacement::SelectVehicle(int index)
{
    if (index < 0 || index >= kTankSlots)
        return;
    mVehicleIndex = index;
    // This page only shows the vehicles: no tank button stays pressed.
    if (mPlatoon != nullptr)
        mBar.RefreshTank(mPlatoon, index);
}

void ForcePlacement::ClearPlatoon()
{
    mBar.Clear();
}

// The order matters: the page itself first, the map inset over it, and the children last so that
// the widgets stay on top of the map.
void ForcePlacement::Draw(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    VComponent::Draw(target);
    RenderStrategicInset(false);
    DrawChildren(target);
}

void ForcePlacement::Paint(Surface* target, int a, int b, int c, int d)
{
    if (!IsAttribute(kAttrVisible))
        return;
    ProcessContainer::Paint(target, a, b, c, d);
    mPage.PlayIfRequested(Scenario::kPlacementPage);
}

// Both bounds are exclusive. On a display 800 wide, x = 4 gives -1.5, 5 to 795 give 0 and 796
// gives 1.5.
float ForcePlacement::EdgeSpinRate(int x, int width)
{
    if (x < kEdge)
        return -kEdgeSpinRate;
    if (x > width - kEdge)
        return kEdgeSpinRate;
    return 0.0f;
}

// The same rule with the slower tilt rate: at a height of 600, y = 4 gives -0.5 and y = 596 gives
// 0.5.
float ForcePlacement::EdgeTiltRate(int y, int height)
{
    if (y < kEdge)
        return -kEdgeTiltRate;
    if (y > height - kEdge)
        return kEdgeTiltRate;
    return 0.0f;
}

void ForcePlacement::OnMouseOver(const UIMessage& msg)
{
    StrategicView* map = Map();
    if (map == nullptr)
        return;
    int width = 0;
    int height = 0;
    LoadScreen::DisplaySize(width, height);
    // Both rates are set on each move, so leaving the edge brings them back to 0, and a corner
    // spins and tilts at once. A move also replaces a rate set by a held arrow key.
    map->SetSpinRate(EdgeSpinRate(msg.MouseX(), width));
    map->SetTiltRate(EdgeTiltRate(msg.MouseY(), height));
}

bool ForcePlacement::OnKeyDown(const UIMessage& msg)
{
    ProcessContainer::OnKeyDown(msg);
    StrategicView* map = Map();
    if (map == nullptr)
        return true;
    switch (msg.param1) {
    case VK_LEFT:
        map->SetSpinRate(-kKeySpinRate);
        break;
    case VK_RIGHT:
        map->SetSpinRate(kKeySpinRate);
        break;
    case VK_UP:
        map->SetTiltRate(-kKeyTiltRate);
        break;
    case VK_DOWN:
        map->SetTiltRate(kKeyTiltRate);
        break;
    default:
        break;
    }
    // Other keys are consumed too; the base class has already had its turn and its answer is not
    // used.
    return true;
}

bool ForcePlacement::OnKeyUp(const UIMessage& msg)
{
    ProcessContainer::OnKeyUp(msg);
    StrategicView* map = Map();
    switch (msg.param1) {
    case VK_LEFT:
    case VK_RIGHT:
        // Either key of the pair stops the motion, even while the opposite one is still held.
        // Without a map the arrow keys still count as handled.
        if (map != nullptr)
            map->StopSpin();
        return true;
    case VK_UP:
    case VK_DOWN:
        if (map != nullptr)
            map->StopTilt();
        return true;
    default:
        return false;
    }
}

bool ForcePlacement::OnButtonDown(const UIMessage& msg)
{
    // Nothing is placed from this page; the press ends here.
    ProcessContainer::OnButtonDown(msg);
    return true;
}

bool ForcePlacement::OnChar(const UIMessage& msg)
{
    return MissionBriefPage::OnChar(msg, ScreenSwitcher::kMissionBrief);
}

bool ForcePlacement::HandleMessage(const UIMessage& msg)
{
    // OnActivated reads the sender's name, so messages without a sender go straight to the base
    // class. A press continues to the base class even when handled here, while a handled
    // activation ends here.
    if (msg.sender != nullptr) {
        if (msg.type == kUIPressed)
            OnPressed(msg.sender);
        else if (msg.type == kUIActivated && OnActivated(msg.sender))
            return true;
    }
    return ProcessContainer::HandleMessage(msg);
}

bool ForcePlacement::OnPressed(VComponent* sender)
{
    int slot = 0;
    if (mBar.OnTogglePressed(sender, slot)) {
        // Also the current platoon again: the map shows it selected.
        SelectPlatoon(slot);
        return true;
    }
    if (mBar.OnTankPressed(sender, slot)) {
        // The bar has just made this button its current tank; SelectVehicle then switches it off
        // again.
        SelectVehicle(slot);
        return true;
    }
    return MissionBriefPage::OnPageButton(sender, ScreenSwitcher::kForcePlacement);
}

bool ForcePlacement::OnActivated(VComponent* sender)
{
    if (sender->mName == "SwitchPlatoons") {
        mBar.SwitchGroup();
        return true;
    }
    return mPage.OnActivated(sender);
}
