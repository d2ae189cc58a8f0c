/*
 * Puts a scenario's briefing on screen by handing most of the work to two helpers: mPage deals
 * with the officer, the spoken text and its recording, mObjectives with the objective buttons and
 * their text. FinishLoad lets both look up their widgets, so it has to run before Show fills them.
 * Show only requests the speech; a later Paint starts it while the screen is visible, and hiding
 * the screen releases it. HandleMessage offers presses and activations to the helpers before the
 * container sees them.
 */
#include "screens/MissionBrief.h"

#include "app/RenderCallbacks.h"
#include "core/LogStream.h"
#include "game/Scenario.h"
#include "screens/ComponentNames.h"
#include "screens/ScreenSwitcher.h"

MissionBrief::MissionBrief() = default;

MissionBrief::~MissionBrief() = default;

const String& MissionBrief::GetClassName() const
{
    return kTypeMissionBrief;
}

void MissionBrief::FinishLoad()
{
    VComponent::FinishLoad();
    MissionBriefPage::SetButtonOn(FindBelow("MissionBriefBtn"), true);
    mPage.FindChildren(*this);
    mObjectives.FindChildren(*this);
}

void MissionBrief::Draw(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    VComponent::Draw(target);
    // The map lies behind every control.
    RenderStrategicFull();
    DrawChildren(target);
}

void MissionBrief::Show(bool on)
{
    ProcessContainer::Show(on);
    if (!on) {
        mPage.ReleaseSpeech();
        return;
    }
    mPage.ShowOfficer(*this);
    Scenario scenario;
    // Without rules or a campaign this fails, and the spoken text keeps what it held before.
    if (MissionBriefPage::SelectedScenario(scenario)) {
        mPage.ShowSpokenText(scenario.mBriefingText[Scenario::kBriefingPage]);
        gLogStream << "MissionBrief: " << scenario.mBriefingText[0] << " (mission " << scenario.mMissionName
                   << ")\n";
        gLogStream.Flush();
    }
    mPage.RequestOnFirstVisit(ScreenSwitcher::kMissionBrief);
    mObjectives.Refresh();
}

void MissionBrief::Paint(Surface* target, int a, int b, int c, int d)
{
    if (!IsAttribute(kAttrVisible))
        return;
    ProcessContainer::Paint(target, a, b, c, d);
    mPage.PlayIfRequested(Scenario::kBriefingPage);
}

bool MissionBrief::HandleMessage(const UIMessage& msg)
{
    // Presses also go on to the container; the activations a page answers
    // end here.
    if (msg.sender != nullptr && msg.type == kUIPressed)
        OnPressed(msg.sender);
    else if (msg.sender != nullptr && msg.type == kUIActivated && OnActivated(msg.sender))
        return true;
    return ProcessContainer::HandleMessage(msg);
}

bool MissionBrief::OnPressed(VComponent* sender)
{
    // The objectives are asked only about senders that are no page button, because || stops at the
    // first true.
    return MissionBriefPage::OnPageButton(sender, ScreenSwitcher::kMissionBrief) || mObjectives.OnPressed(sender);
}

bool MissionBrief::OnActivated(VComponent* sender)
{
    // "MajorBtn" is consumed without effect.
    return sender->mName == "MajorBtn" || mPage.OnActivated(sender);
}

bool MissionBrief::OnChar(const UIMessage& msg)
{
    return MissionBriefPage::OnChar(msg, ScreenSwitcher::kForceConfig);
}
