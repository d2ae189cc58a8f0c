/*
 * Lets the player read the objective texts one at a time by pressing buttons. Show(true) pauses,
 * copies the texts into mObjectiveTexts and selects the first one. Later presses arrive in
 * HandleMessage and read that copy, so the texts stay as they were when the dialog opened.
 * FinishLoad has to find the child widgets first, as a text is only shown once its box is known.
 */
#include "screens/ObjectivesDialog.h"

#include "screens/ComponentNames.h"
#include "ui/VButton.h"
#include "ui/VTextBtnBox.h"

ObjectivesDialog::ObjectivesDialog()
    : mOkBtn(nullptr), mObjectivesTitle(nullptr), mObjectiveButtons(), mObjectiveText(nullptr)
{
}

ObjectivesDialog::~ObjectivesDialog() = default;

const String& ObjectivesDialog::GetClassName() const
{
    return kTypeObjectivesDialog;
}

void ObjectivesDialog::FinishLoad()
{
    VComponent::FinishLoad();
    mOkBtn = Find<VButton>("OkBtn");
    mObjectivesTitle = FindChild("ObjectivesText");
    for (int i = 0; i < kShownObjectives; ++i)
        mObjectiveButtons[i] = Find<VButton>(MissionBriefObjectives::kButtonNames[i]);
    mObjectiveText = Find<VTextBtnBox>("ObjectiveText");
}

void ObjectivesDialog::FillTexts()
{
    bool done[kShownObjectives];
    // The call also fills completion flags, which this dialog drops.
    MissionBriefObjectives::ReadLocalObjectives(mObjectiveTexts, done);
}

void ObjectivesDialog::ShowObjective(int index)
{
    // The index isn't checked here: callers pass 0 or a ButtonIndex result that is not negative.
    if (mObjectiveText == nullptr)
        return;
    mObjectiveText->Clear();
    mObjectiveText->SetWrappedText(mObjectiveTexts[index]);
}

void ObjectivesDialog::Show(bool on)
{
    // A second hide (Escape's key and its character) must not resume twice.
    const bool wasShown = IsAttribute(kAttrVisible);
    ProcessContainer::Show(on);
    if (!on) {
        if (InBattle())
            RolesBack();
        if (wasShown)
            ResumeOnHide();
        return;
    }
    Centre();
    PauseOnShow();
    // The texts must be read before ShowObjective and ResetButtons, which both work from
    // mObjectiveTexts.
    FillTexts();
    if (mObjectiveButtons[0] != nullptr)
        mObjectiveButtons[0]->SetOn(true);
    ShowObjective(0);
    MissionBriefObjectives::ResetButtons(mObjectiveButtons, mObjectiveTexts);
}

bool ObjectivesDialog::HandleMessage(const UIMessage& msg)
{
    if (msg.sender == nullptr)
        return ProcessContainer::HandleMessage(msg);
    if (msg.type == kUIActivated && msg.sender->mName == "OkBtn") {
        Show(false);
        return true;
    }
    if (msg.type != kUIPressed)
        return ProcessContainer::HandleMessage(msg);
    const int index = MissionBriefObjectives::ButtonIndex(msg.sender);
    if (index < 0)
        return ProcessContainer::HandleMessage(msg);
    ShowObjective(index);
    MissionBriefObjectives::ReleaseOtherButtons(mObjectiveButtons, index);
    return true;
}

bool ObjectivesDialog::OnChar(const UIMessage& msg)
{
    return HideOnEscape(msg);
}
