#include "screens/MissionBriefObjectives.h"

#include <vector>

#include "game/Objective.h"
#include "game/RulesEngine.h"
#include "screens/MissionBriefPage.h"
#include "ui/VButton.h"
#include "ui/VContainer.h"
#include "ui/VTextBtnBox.h"

const char* const MissionBriefObjectives::kButtonNames[kShown] = {"ObjBtn1", "ObjBtn2", "ObjBtn3"};

void MissionBriefObjectives::FindChildren(const VContainer& screen)
{
    for (int i = 0; i < kShown; ++i)
        mButtons[i] = dynamic_cast<VButton*>(MissionBriefPage::FindBelow(screen, kButtonNames[i]));
    mText = dynamic_cast<VTextBtnBox*>(MissionBriefPage::FindBelow(screen, "ObjectiveText"));
}

void MissionBriefObjectives::Refresh()
{
    for (String& text : mTexts)
        text = "";
    if (gRulesEngine != nullptr && gRulesEngine->mLocalForce >= 0 &&
        gRulesEngine->mLocalForce < RulesEngine::kForceSlots) {
        const std::vector<Objective*>& list = gRulesEngine->mForceObjectives[gRulesEngine->mLocalForce];
        for (size_t i = 0; i < list.size() && i < static_cast<size_t>(kShown); ++i) {
            if (list[i] != nullptr)
                mTexts[i] = list[i]->mText;
        }
    }
    ShowObjective(0);
    for (int i = 0; i < kShown; ++i) {
        VButton* button = mButtons[i];
        if (button == nullptr)
            continue;
        button->Enable(true);
        button->SetOn(i == 0);
        if (mTexts[i].Length() == 0) {
            button->SetOn(false);
            button->Enable(false);
        }
    }
}

bool MissionBriefObjectives::OnPressed(const VComponent* sender)
{
    if (sender == nullptr)
        return false;
    for (int i = 0; i < kShown; ++i) {
        if (!(sender->mName == kButtonNames[i]))
            continue;
        ShowObjective(i);
        for (int other = 0; other < kShown; ++other) {
            VButton* button = mButtons[other];
            if (other != i && button != nullptr && button->IsAttribute(kAttrEnabled))
                button->SetOn(false);
        }
        return true;
    }
    return false;
}

void MissionBriefObjectives::ShowObjective(int index)
{
    if (mText == nullptr || index < 0 || index >= kShown)
        return;
    mText->Clear();
    mText->SetWrappedText(mTexts[index]);
}
