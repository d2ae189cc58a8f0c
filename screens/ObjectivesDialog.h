// The local force's first three objectives: one button each, and the
// chosen objective's text in a scrolling box.
#pragma once

#include "screens/InGameDialog.h"
#include "screens/MissionBriefObjectives.h"

class VButton;
class VComponent;
class VTextBtnBox;

class ObjectivesDialog : public InGameDialog
{
public:
    static constexpr int kShownObjectives = MissionBriefObjectives::kShown;

    ObjectivesDialog();
    ~ObjectivesDialog() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;

    VButton* mOkBtn;
    VComponent* mObjectivesTitle;
    VButton* mObjectiveButtons[kShownObjectives];
    VTextBtnBox* mObjectiveText;
    String mObjectiveTexts[kShownObjectives];

private:
    void FillTexts();
    void ShowObjective(int index);
};
