/*
 * Shows load progress before a briefing, taking layout, step count and bar drawing from
 * LoadScreen's shared functions. FinishLoad finds the widgets that Show later places and labels,
 * and DrawChildren reads the progress anew at each draw. Hiding the screen resets the step count.
 */
#include "screens/EnterBriefing.h"

#include "app/GameApp.h"
#include "app/LoadProgress.h"
#include "screens/ComponentNames.h"
#include "screens/LoadScreen.h"
#include "ui/WidgetCalls.h"

EnterBriefing::EnterBriefing() : mLoadingText(nullptr), mStatusBar(nullptr), mScreenNameText(nullptr) {}

EnterBriefing::~EnterBriefing() = default;

const String& EnterBriefing::GetClassName() const
{
    return kTypeEnterBriefing;
}

void EnterBriefing::FinishLoad()
{
    VComponent::FinishLoad();
    mLoadingText = FindChild("LoadingText");
    mStatusBar = FindChild("StatusBar");
    mScreenNameText = FindChild("ScreenNameText");
}

void EnterBriefing::Show(bool on)
{
    ProcessContainer::Show(on);
    if (!on) {
        // The next load starts with an empty bar.
        LoadScreen::ResetSteps();
        return;
    }
    // Laid out at each showing, since the place is a fraction of the display height: 0.703125 of
    // 768 rows is row 540.
    LoadScreen::LayOutStatusRows(mLoadingText, kLoadingTextY, mScreenNameText, mStatusBar);
    SetLabelText(mScreenNameText, LoadScreen::MissionName());
}

bool EnterBriefing::HandleMessage(const UIMessage& msg)
{
    if (msg.type == kUIActivated && msg.sender != nullptr)
        return true;
    return ProcessContainer::HandleMessage(msg);
}

bool EnterBriefing::OnChar(const UIMessage& msg)
{
    return LoadScreen::SwallowEscape(msg);
}

void EnterBriefing::DrawImage(Surface* target)
{
    LoadScreen::DrawStretchedImage(*this, target);
}

void EnterBriefing::DrawChildren(Surface* target)
{
    // The children come first so that the bar lies on top of them.
    ProcessContainer::DrawChildren(target);
    const LoadProgress* progress = gGameApp != nullptr ? gGameApp->mLoadProgress : nullptr;
    if (progress != nullptr)
        LoadScreen::DrawProgressBar(target, mStatusBar, LoadScreen::StepsDone(), progress->mValues[1]);
}

void EnterBriefing::HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    // Game messages that arrive while another screen is current are dropped here and don't reach
    // the children.
    if (LoadScreen::IsCurrentScreen(this))
        ProcessContainer::HandleGameMessage(kind, target, number, a1, a2);
}
