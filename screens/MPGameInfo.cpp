/*
 * Fills the planning phase's information page when it becomes visible and empties it again when it
 * is hidden. Show reads the local force, the mission name and the time limit from the rules
 * engine, and LoadObjectives takes over up to three objectives, which ShowObjective displays one
 * at a time. Button presses go through HandleMessage to OnPressed, which changes the tab, picks an
 * objective or sends the ready message. The ready button and the time left are brought up to date
 * by game messages and by Process while the page is in view.
 */
#include "screens/MPGameInfo.h"

#include "app/AppAccess.h"
#include "app/RenderCallbacks.h"
#include "core/SafeText.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/Objective.h"
#include "game/RulesEngine.h"
#include "screens/ComponentNames.h"
#include "screens/MPSetupSlots.h"
#include "screens/PlanningTabs.h"
#include "screens/ScreenSwitcher.h"
#include "screens/ScreenWidgets.h"
#include "screens/StrategicView.h"
#include "ui/VButton.h"
#include "ui/VTextBtnBox.h"
#include "ui/WidgetCalls.h"
#include "world/WorldAccess.h"

namespace {

// The order matches mObjectives: the button at index i shows the objective at index i.
const char* const kObjectiveButtonNames[MPGameInfo::kShownObjectives] = {"Objective1Btn", "Objective2Btn",
                                                                         "Objective3Btn"};

bool IsNamed(const VComponent* sender, const char* name)
{
    // A null sender matches no name, so handlers can pass on a message's sender without testing
    // it.
    return sender != nullptr && sender->mName == name;
}

// A tab button goes back up when it leaves for its tab.
void LeaveByTab(const VComponent* sender, int screen)
{
    // The handlers carry the sender as const, but raising the button changes it, hence the cast. A
    // sender that is not a VButton is left alone and the screen still changes.
    if (auto* button = dynamic_cast<VButton*>(const_cast<VComponent*>(sender)))
        button->SetOn(false);
    SwitchAppScreen(screen);
}

} // namespace

MPGameInfo::MPGameInfo() = default;

MPGameInfo::~MPGameInfo() = default;

const String& MPGameInfo::GetClassName() const
{
    return kTypeMPGameInfo;
}

void MPGameInfo::FinishLoad()
{
    VComponent::FinishLoad();
    for (int i = 0; i < kShownObjectives; ++i)
        mObjectiveButtons[i] = Find<VButton>(kObjectiveButtonNames[i]);
    mObjectiveText = Find<VTextBtnBox>("ObjectiveText");
    mReadyBtn = Find<VButton>("ReadyBtn");
    mQuitBtn = Find<VButton>("QuitBtn");
    mMapText = FindChild("MapText");
    mGameTimeLimitText = FindChild("GameTimeLimitText");
    mChat = FindChild("Chat");
    mTimeLeftTimeText = FindChild("TimeLeftTimeText");
    if (auto* own = Find<VButton>("GameInfoBtn"))
        own->SetOn(true);
}

String MPGameInfo::GameTimeLimitText()
{
    // The dashes stand for "no limit" and also cover a missing rules engine and a game that is not
    // networked.
    const RulesEngine* rules = WorldRules();
    if (rules == nullptr || rules->mSessionMode != kSessionNetworked || !rules->mTimeLimitOn)
        return String("--:--:--");
    return mpsetup::HoursMinutesSeconds(rules->mTimeLimit);
}

void MPGameInfo::Show(bool on)
{
    // Taken before the base class changes the attribute. Setting up and clearing then happen once
    // per change, which keeps the two calls of SwapQuitTexts in step: one on showing, one on
    // hiding.
    const bool wasVisible = IsAttribute(kAttrVisible);
    ProcessContainer::Show(on);
    if (mChat != nullptr)
        mChat->Show(on);
    if (on && !wasVisible) {
        mPlayerForce = WorldLocalForce();
        LoadObjectives();
        // The mission's name comes from the host.
        if (WorldRules() != nullptr)
            SetLabelText(mMapText, String(safetext::Clean(WorldRules()->mMission.GetDisplayName(),
                                                          safetext::kMaxLineBytes)
                                              .c_str()));
        SetLabelText(mGameTimeLimitText, GameTimeLimitText());
        PlanningTabs::SwapQuitTexts(mQuitBtn);
        if (StrategicView* view = AppStrategicView())
            view->ClearSymbolLists();
        PlanningTabs::ShowReady(mReadyBtn);
        SetLabelText(mTimeLeftTimeText, String(""));
    } else if (!on && wasVisible) {
        // The page does not own the force or the objectives, so it drops its pointers while hidden
        // and fetches them anew on the next showing.
        mPlayerForce = nullptr;
        for (Objective*& objective : mObjectives)
            objective = nullptr;
        PlanningTabs::SwapQuitTexts(mQuitBtn);
    }
}

void MPGameInfo::LoadObjectives()
{
    // Cleared first because a shorter list fills only the front. With two objectives,
    // mObjectives[2] stays null and the third button is hidden below.
    for (Objective*& objective : mObjectives)
        objective = nullptr;
    const Force* force = WorldLocalForce();
    // The force's index picks the objective list, so it is checked against the slot range before
    // use.
    if (force != nullptr && WorldRules() != nullptr && force->mIndex >= 0 &&
        force->mIndex < RulesEngine::kForceSlots) {
        const std::vector<Objective*>& list = WorldRules()->mForceObjectives[force->mIndex];
        for (size_t i = 0; i < list.size() && i < static_cast<size_t>(kShownObjectives); ++i)
            mObjectives[i] = list[i];
    }
    if (mObjectiveText != nullptr)
        mObjectiveText->Clear();
    for (int i = 0; i < kShownObjectives; ++i) {
        if (mObjectiveButtons[i] != nullptr)
            mObjectiveButtons[i]->Show(mObjectives[i] != nullptr);
    }
    // With no objectives at all this call returns early and the text box stays empty, as cleared
    // above.
    ShowObjective(0);
}

void MPGameInfo::ShowObjective(int index)
{
    // An index without an objective leaves the text and the pressed button as they were.
    if (index < 0 || index >= kShownObjectives || mObjectives[index] == nullptr || mObjectiveText == nullptr)
        return;
    mObjectiveText->SetWrappedText(mObjectives[index]->mText);
    for (int i = 0; i < kShownObjectives; ++i) {
        // Exactly the chosen button is down; setting all of them releases the one chosen before.
        if (mObjectiveButtons[i] != nullptr)
            mObjectiveButtons[i]->SetOn(i == index);
    }
}

bool MPGameInfo::HandleMessage(const UIMessage& msg)
{
    // Quit is handled before the popup answers and the page's own presses, and it reacts to
    // activation where the other buttons react to a press.
    if (msg.type == kUIActivated && IsNamed(msg.sender, "QuitBtn")) {
        PlanningTabs::Quit();
        return true;
    }
    if (PlanningTabs::OnPopupAnswer(msg))
        return true;
    if (msg.type == kUIPressed && OnPressed(msg.sender))
        return true;
    return ProcessContainer::HandleMessage(msg);
}

bool MPGameInfo::OnPressed(const VComponent* sender)
{
    if (IsNamed(sender, "ReadyBtn")) {
        // The button's look is not changed here; HandleGameMessage refreshes it when the ready
        // message for the local player arrives.
        PlanningTabs::SendReady();
        return true;
    }
    // This tab is already open, so the press is consumed and the page stays.
    if (IsNamed(sender, "GameInfoBtn"))
        return true;
    if (IsNamed(sender, "ForceCreationBtn")) {
        LeaveByTab(sender, ScreenSwitcher::kMPSetupForces);
        return true;
    }
    if (IsNamed(sender, "ForcePlacementBtn")) {
        LeaveByTab(sender, ScreenSwitcher::kMPForcePlacement);
        return true;
    }
    for (int i = 0; i < kShownObjectives; ++i) {
        if (IsNamed(sender, kObjectiveButtonNames[i])) {
            ShowObjective(i);
            return true;
        }
    }
    return false;
}

bool MPGameInfo::OnChar(const UIMessage& msg)
{
    // Tab leads to force creation, the next tab.
    return PlanningTabs::OnChar(msg, ScreenSwitcher::kMPSetupForces);
}

bool MPGameInfo::OnKeyDown(const UIMessage& msg)
{
    // The base class sees the key, but its answer is dropped: the page reports every key as
    // handled.
    ProcessContainer::OnKeyDown(msg);
    return true;
}

void MPGameInfo::Draw(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    // Drawn from back to front: drawing the children any earlier would let the battlefield cover
    // them.
    VComponent::Draw(target);
    // The whole battlefield lies behind the controls.
    RenderStrategicFull();
    DrawChildren(target);
}

void MPGameInfo::HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    // Ready messages about other players do not touch the button, but every message still goes on
    // to the base class.
    if (number == kMsgPlayerReady && IsShownInHierarchy() && PlanningTabs::IsAboutLocalPlayer(a1))
        PlanningTabs::ShowReady(mReadyBtn);
    ProcessContainer::HandleGameMessage(kind, target, number, a1, a2);
}

void MPGameInfo::Process(float dt)
{
    ProcessContainer::Process(dt);
    // The countdown runs only while the page is in view; Show blanks the label, so no old time
    // appears before the first update.
    if (IsShownInHierarchy() && mTimeLeftTimeText != nullptr)
        PlanningTabs::UpdateCountdown(mTimeLeftTimeText);
}
