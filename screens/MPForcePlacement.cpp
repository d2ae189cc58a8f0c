/*
 * Turns input on the placement page into game messages and map motion. A press on a platoon toggle
 * or a click on the map changes nothing locally: it sends a message to the local force, and the
 * page follows when the selection message comes back through HandleGameMessage. Show picks up the
 * local force and its selected platoon, and SelectPlatoon brings toggle, row, vehicle, commander
 * and bar into line with one slot. Mouse position and arrow keys set spin and tilt rates on the
 * shared strategic map, which Show stops when the page is left.
 */
#include "screens/MPForcePlacement.h"

#include "app/AppAccess.h"
#include "app/RenderCallbacks.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "game/CommanderList.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "platform/win32/Messages.h"
#include "screens/ComponentNames.h"
#include "screens/ForcePlacement.h"
#include "screens/LoadScreen.h"
#include "screens/MissionBriefPage.h"
#include "screens/PlanningTabs.h"
#include "screens/ScreenSwitcher.h"
#include "screens/StrategicView.h"
#include "ui/UIMessage.h"
#include "ui/VButton.h"
#include "ui/WidgetCalls.h"
#include "units/Unit.h"
#include "world/WorldAccess.h"

namespace {

// The id in the force's platoon list at the slot; false past its end.
bool PlatoonIdAt(const Force* force, int slot, uint32_t& id)
{
    // A slot past the end of the platoon list is an ordinary case, as a force may have fewer
    // platoons than the page has toggles. The id is then left untouched.
    if (force == nullptr || slot < 0 || slot >= force->GetPlatoonCount())
        return false;
    id = force->mPlatoons.mData[slot];
    return true;
}

} // namespace

MPForcePlacement::MPForcePlacement()
    : mCommanderIndex(0), mCurrentPlatoon(0), mCurrentVehicle(0), mPlayerForce(nullptr), mShownPlatoon(nullptr),
      mReadyBtn(nullptr), mQuitBtn(nullptr), mChat(nullptr), mTimeLeft(nullptr)
{
}

MPForcePlacement::~MPForcePlacement() = default;

const String& MPForcePlacement::GetClassName() const
{
    return kTypeMPForcePlacement;
}

void MPForcePlacement::FinishLoad()
{
    VComponent::FinishLoad();
    mReadyBtn = FindBelow<VButton>("ReadyBtn");
    mQuitBtn = FindBelow<VButton>("QuitBtn");
    mChat = FindBelow("Chat");
    mTimeLeft = FindBelow("TimeLeftTimeText");
    // Marks this page's own tab button as pressed, since this is the tab in view.
    MissionBriefPage::SetButtonOn(FindBelow("ForcePlacementBtn"), true);
    // The bar forwards its containers' messages and presses "PlatoonToggleA".
    mBar.FindChildren(*this);
    // The row can be chosen only after the bar has found its children.
    ShowPlatoonRow(true);
}

void MPForcePlacement::Show(bool on)
{
    // Read before the base class changes the visibility. The work below runs only when the state
    // really changes, so a repeated Show(true) does not swap the quit button's texts a second
    // time.
    const bool wasShown = IsShownInHierarchy();
    ProcessContainer::Show(on);
    if (mChat != nullptr)
        mChat->Show(on);
    if (on && !wasShown) {
        mPlayerForce = WorldLocalForce();
        const Unit* selected = mPlayerForce != nullptr ? mPlayerForce->GetSelectedPlatoon() : nullptr;
        const int slot = selected != nullptr ? mPlayerForce->GetPlatoonSlot(selected->mId) : -1;
        // Without a selected platoon the page opens on slot 0.
        SelectPlatoon(slot >= 0 ? slot : 0);
        PlanningTabs::SwapQuitTexts(mQuitBtn);
        ShowReady();
        SetLabelText(mTimeLeft, String(""));
    } else if (!on && wasShown) {
        mPlayerForce = nullptr;
        if (StrategicView* map = AppStrategicView()) {
            // The map is shared with other pages and would go on turning if the player left with a
            // key held down or the mouse at an edge.
            map->StopSpin();
            map->StopTilt();
        }
        PlanningTabs::SwapQuitTexts(mQuitBtn);
    }
}

void MPForcePlacement::ShowPlatoonRow(bool first)
{
    mBar.ShowGroup(first);
}

void MPForcePlacement::SelectPlatoon(int index)
{
    if (index < 0 || index >= kPlatoonSlots)
        return;
    mCurrentPlatoon = index;
    mBar.PressToggle(index);
    // Each row holds eight platoons: slot 7 is the last of the first row, slot 8 the first of the
    // second.
    ShowPlatoonRow(index < 8);
    if (mPlayerForce == nullptr)
        return;
    mShownPlatoon = ForceConfigPlatoonBar::FindPlatoon(mPlayerForce, index);
    // An empty slot keeps its toggle pressed but empties the bar, so the previous platoon's data
    // does not linger.
    if (mShownPlatoon == nullptr) {
        ClearPlatoonBar();
        return;
    }
    // The vehicle index is kept from one platoon to the next, so the same position stays chosen.
    SelectVehicle(mCurrentVehicle);
    mCommanderIndex = mShownPlatoon->mCommander;
    ShowCommander();
    mBar.ShowVehicles(mShownPlatoon);
}

void MPForcePlacement::SelectVehicle(int index)
{
    if (index < 0 || index >= kTankSlots)
        return;
    mCurrentVehicle = index;
    if (mShownPlatoon != nullptr)
        mBar.RefreshTank(mShownPlatoon, index);
}

void MPForcePlacement::ClearPlatoonBar()
{
    mBar.Clear();
}

void MPForcePlacement::ShowCommander()
{
    CommanderList* list =
        WorldRules() != nullptr ? WorldRules()->GetCommanderList(WorldRules()->mLocalForce) : nullptr;
    // The face is given a null profile when the rules engine or the local force's commander list
    // is absent.
    mBar.ShowCommanderFace(list != nullptr ? &list->GetProfile(mCommanderIndex) : nullptr);
}

void MPForcePlacement::ShowReady()
{
    PlanningTabs::ShowReady(mReadyBtn);
}

bool MPForcePlacement::HandleMessage(const UIMessage& msg)
{
    // The shared planning handling gets the message first; what it takes never reaches this page's
    // buttons.
    if (PlanningTabs::OnActivated(msg, mQuitBtn))
        return true;
    // OnPressed reads the sender's name at once, so a null sender has to be ruled out here.
    if (msg.type == kUIPressed && msg.sender != nullptr && OnPressed(msg.sender))
        return true;
    return ProcessContainer::HandleMessage(msg);
}

bool MPForcePlacement::OnPressed(VComponent* sender)
{
    const String& name = sender->mName;
    if (sender == mReadyBtn) {
        PlanningTabs::SendReady();
        return true;
    }
    if (name == "GameInfoBtn" || name == "ForceCreationBtn") {
        MissionBriefPage::GoToPage(sender, name == "GameInfoBtn" ? ScreenSwitcher::kMPGameInfo
                                                                 : ScreenSwitcher::kMPSetupForces);
        return true;
    }
    // The page is already open, so the press is used up without any action.
    if (name == "ForcePlacementBtn")
        return true;
    if (name == "SwitchPlatoons") {
        // Flips the rows: the first row is shown if it is hidden now, otherwise the second.
        ShowPlatoonRow(mBar.mAtoH == nullptr || !mBar.mAtoH->IsShownInHierarchy());
        return true;
    }
    int vehicle = 0;
    if (mBar.OnTankPressed(sender, vehicle)) {
        SelectVehicle(vehicle);
        return true;
    }
    for (VButton* toggle : mBar.mToggles) {
        if (toggle == nullptr || sender != toggle)
            continue;
        // Only the force selects: the toggles and the bar follow when 103
        // comes back.
        uint32_t id = 0;
        // The toggle's value is its platoon slot. For an empty slot no message is sent, but the
        // press still counts as handled.
        if (PlatoonIdAt(mPlayerForce, toggle->mValue, id)) {
            MessageArg platoon(id);
            PlanningTabs::SendToLocalForce(kMsgSetupSelectPlatoon, &platoon, nullptr);
        }
        return true;
    }
    return false;
}

bool MPForcePlacement::OnButtonDown(const UIMessage& msg)
{
    const StrategicView* map = AppStrategicView();
    Vector3 world;
    uint32_t id = 0;
    // The message needs a click that hits the map and a platoon in the current slot; if either
    // fails, nothing is sent.
    if (map != nullptr && map->GetWorldPositionFromClick(msg.MouseX(), msg.MouseY(), world) &&
        PlatoonIdAt(mPlayerForce, mCurrentPlatoon, id)) {
        MessageArg platoon(id);
        MessageArg position;
        // Only x and y travel in the message; the height of the clicked point is dropped.
        position.SetVector2(Vector2(world.x, world.y));
        PlanningTabs::SendToLocalForce(kMsgSetupPlacePlatoon, &platoon, &position);
    }
    VComponent::OnButtonDown(msg);
    return true;
}

void MPForcePlacement::OnMouseOver(const UIMessage& msg)
{
    StrategicView* map = AppStrategicView();
    if (map == nullptr)
        return;
    int width = 0;
    int height = 0;
    LoadScreen::DisplaySize(width, height);
    // The horizontal position sets the spin and the vertical one the tilt, both measured against
    // the current display size.
    map->SetSpinRate(ForcePlacement::EdgeSpinRate(msg.MouseX(), width));
    map->SetTiltRate(ForcePlacement::EdgeTiltRate(msg.MouseY(), height));
}

bool MPForcePlacement::OnKeyDown(const UIMessage& msg)
{
    ProcessContainer::OnKeyDown(msg);
    StrategicView* map = AppStrategicView();
    if (map == nullptr)
        return true;
    // The rate set here stays in force until OnKeyUp stops it. The chat panel also calls this
    // handler with arrow keys typed into its entry.
    switch (msg.param1) {
    case VK_LEFT:
        map->SetSpinRate(-ForcePlacement::kKeySpinRate);
        break;
    case VK_RIGHT:
        map->SetSpinRate(ForcePlacement::kKeySpinRate);
        break;
    case VK_UP:
        map->SetTiltRate(-ForcePlacement::kKeyTiltRate);
        break;
    case VK_DOWN:
        map->SetTiltRate(ForcePlacement::kKeyTiltRate);
        break;
    default:
        break;
    }
    return true;
}

bool MPForcePlacement::OnKeyUp(const UIMessage& msg)
{
    ProcessContainer::OnKeyUp(msg);
    StrategicView* map = AppStrategicView();
    // Each axis stops by itself: releasing Left ends the spin but leaves a tilt started with Up
    // running.
    if (map != nullptr && (msg.param1 == VK_LEFT || msg.param1 == VK_RIGHT))
        map->StopSpin();
    if (map != nullptr && (msg.param1 == VK_UP || msg.param1 == VK_DOWN))
        map->StopTilt();
    return true;
}

bool MPForcePlacement::OnChar(const UIMessage& msg)
{
    return PlanningTabs::OnChar(msg, ScreenSwitcher::kMPGameInfo);
}

void MPForcePlacement::Draw(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    // The order matters: the page itself, then the map inset over it, then the controls on top.
    VComponent::Draw(target);
    RenderStrategicInset(true);
    DrawChildren(target);
}

void MPForcePlacement::HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    if (IsShownInHierarchy()) {
        if (number == kMsgSetupSelectPlatoon && mPlayerForce != nullptr) {
            // The slot is read from the force, not from the message's arguments, so the force must
            // have taken the selection before this runs. A negative slot is ignored by
            // SelectPlatoon.
            if (const Unit* selected = mPlayerForce->GetSelectedPlatoon())
                SelectPlatoon(mPlayerForce->GetPlatoonSlot(selected->mId));
        } else if (number == kMsgPlayerReady && PlanningTabs::IsAboutLocalPlayer(a1)) {
            ShowReady();
        }
    }
    ProcessContainer::HandleGameMessage(kind, target, number, a1, a2);
}

void MPForcePlacement::Process(float dt)
{
    ProcessContainer::Process(dt);
    if (IsShownInHierarchy())
        PlanningTabs::UpdateCountdown(mTimeLeft);
}
