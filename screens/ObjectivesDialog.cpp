#include "screens/ObjectivesDialog.h"

#include "game/Objective.h"
#include "game/RulesEngine.h"
#include "screens/ComponentNames.h"
#include "ui/VButton.h"
#include "ui/VTextBtnBox.h"

namespace {

const char* const kButtonNames[ObjectivesDialog::kShownObjectives] = {"ObjBtn1", "ObjBtn2", "ObjBtn3"};

} // namespace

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
    mOkBtn = dynamic_cast<VButton*>(Child("OkBtn"));
    mObjectivesTitle = Child("ObjectivesText");
    for (int i = 0; i < kShownObjectives; ++i)
        mObjectiveButtons[i] = dynamic_cast<VButton*>(Child(kButtonNames[i]));
    mObjectiveText = dynamic_cast<VTextBtnBox*>(Child("ObjectiveText"));
}

void ObjectivesDialog::FillTexts()
{
    for (String& text : mObjectiveTexts)
        text = "";
    if (gRulesEngine == nullptr || gRulesEngine->mLocalForce < 0 ||
        gRulesEngine->mLocalForce >= RulesEngine::kForceSlots)
        return;
    const std::vector<Objective*>& list = gRulesEngine->mForceObjectives[gRulesEngine->mLocalForce];
    for (size_t i = 0; i < list.size() && i < static_cast<size_t>(kShownObjectives); ++i) {
        if (list[i] != nullptr)
            mObjectiveTexts[i] = list[i]->mText;
    }
}

void ObjectivesDialog::ShowObjective(int index)
{
    if (mObjectiveText == nullptr)
        return;
    mObjectiveText->Clear();
    mObjectiveText->SetWrappedText(mObjectiveTexts[index]);
}

void ObjectivesDialog::Show(bool on)
{
    ProcessContainer::Show(on);
    if (!on) {
        if (InBattle())
            RolesBack();
        ResumeOnHide();
        return;
    }
    Centre();
    PauseOnShow();
    FillTexts();
    if (mObjectiveButtons[0] != nullptr)
        mObjectiveButtons[0]->SetOn(true);
    ShowObjective(0);
    ResetObjectiveButtons(mObjectiveButtons, mObjectiveTexts);
}

void ObjectivesDialog::ResetObjectiveButtons(VButton* const (&buttons)[kShownObjectives],
                                             const String (&texts)[kShownObjectives])
{
    for (int i = 0; i < kShownObjectives; ++i) {
        VButton* button = buttons[i];
        if (button == nullptr)
            continue;
        button->Enable(true);
        button->SetOn(i == 0);
        if (texts[i].Length() == 0) {
            button->SetOn(false);
            button->Enable(false);
        }
    }
}

void ObjectivesDialog::ReleaseOtherObjectiveButtons(VButton* const (&buttons)[kShownObjectives], int chosen)
{
    for (int other = 0; other < kShownObjectives; ++other) {
        VButton* button = buttons[other];
        if (other != chosen && button != nullptr && button->IsAttribute(kAttrEnabled))
            button->SetOn(false);
    }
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
    for (int i = 0; i < kShownObjectives; ++i) {
        if (!(msg.sender->mName == kButtonNames[i]))
            continue;
        ShowObjective(i);
        ReleaseOtherObjectiveButtons(mObjectiveButtons, i);
        return true;
    }
    return ProcessContainer::HandleMessage(msg);
}

bool ObjectivesDialog::OnChar(const UIMessage& msg)
{
    return HideOnEscape(msg);
}
