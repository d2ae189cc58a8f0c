// The local force's first three objectives: one button each, and the
// chosen objective's text in a scrolling box.
#pragma once

#include "screens/InGameDialog.h"

class VButton;
class VComponent;
class VTextBtnBox;

class ObjectivesDialog : public InGameDialog
{
public:
    static constexpr int kShownObjectives = 3;

    ObjectivesDialog();
    ~ObjectivesDialog() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;

    // Shared with the other screens that show three objectives: every
    // button enabled, the first on, and those of empty texts off and
    // disabled (null buttons skipped).
    static void ResetObjectiveButtons(VButton* const (&buttons)[kShownObjectives],
                                      const String (&texts)[kShownObjectives]);
    // The chosen objective's button was pressed: the other enabled ones go
    // off.
    static void ReleaseOtherObjectiveButtons(VButton* const (&buttons)[kShownObjectives], int chosen);

    VButton* mOkBtn;
    VComponent* mObjectivesTitle;
    VButton* mObjectiveButtons[kShownObjectives];
    VTextBtnBox* mObjectiveText;
    String mObjectiveTexts[kShownObjectives];

private:
    void FillTexts();
    void ShowObjective(int index);
};
