/*
 * Shows up to three objectives of the local force, one at a time, behind three toggle buttons.
 * Refresh copies texts and done flags from the rules into members; later presses read these
 * copies, so a change in the rules appears only after another Refresh. FindChildren has to come
 * first, as the widget pointers are null until then and null ones are skipped. The static
 * functions work on arrays passed in, so a screen with its own arrays can use them too.
 */
#include "screens/MissionBriefObjectives.h"

#include <vector>

#include "game/Objective.h"
#include "game/RulesEngine.h"
#include "screens/MissionBriefPage.h"
#include "ui/VButton.h"
#include "ui/VContainer.h"
#include "ui/VTextBtnBox.h"
#include "world/WorldAccess.h"

const char* const MissionBriefObjectives::kButtonNames[kShown] = {"ObjBtn1", "ObjBtn2", "ObjBtn3"};

void MissionBriefObjectives::FindChildren(const VContainer& screen)
{
    for (int i = 0; i < kShown; ++i)
        mButtons[i] = screen.FindBelow<VButton>(kButtonNames[i]);
    mText = screen.FindBelow<VTextBtnBox>("ObjectiveText");
}

void MissionBriefObjectives::Refresh()
{
    ReadLocalObjectives(mTexts, mDone);
    ShowObjective(0);
    ResetButtons(mButtons, mTexts);
}

bool MissionBriefObjectives::OnPressed(const VComponent* sender)
{
    const int index = ButtonIndex(sender);
    if (index < 0)
        return false;
    ShowObjective(index);
    ReleaseOtherButtons(mButtons, index);
    return true;
}

void MissionBriefObjectives::ReadLocalObjectives(String (&texts)[kShown], bool (&done)[kShown])
{
    // Cleared first, so that the early return below and a short list leave empty texts instead of
    // those from an earlier call.
    for (int i = 0; i < kShown; ++i) {
        texts[i] = "";
        done[i] = false;
    }
    const int slot = WorldLocalForceSlot();
    if (slot < 0 || slot >= RulesEngine::kForceSlots)
        return;
    const std::vector<Objective*>& list = WorldRules()->mForceObjectives[slot];
    // A null entry keeps its place: with a null at index 1, the third objective still belongs to
    // "ObjBtn3".
    for (size_t i = 0; i < list.size() && i < static_cast<size_t>(kShown); ++i) {
        if (list[i] == nullptr)
            continue;
        texts[i] = list[i]->mText;
        done[i] = list[i]->mDone;
    }
}

void MissionBriefObjectives::ResetButtons(VButton* const (&buttons)[kShown], const String (&texts)[kShown])
{
    for (int i = 0; i < kShown; ++i) {
        VButton* button = buttons[i];
        if (button == nullptr)
            continue;
        button->Enable(true);
        // The first button matches the objective that Refresh shows; it goes off again below if
        // its text is empty.
        button->SetOn(i == 0);
        // A tab without an objective is not shown: an empty tab reads as
        // a missing text.
        button->Show(texts[i].Length() != 0);
        if (texts[i].Length() == 0) {
            button->SetOn(false);
            button->Enable(false);
        }
    }
}

void MissionBriefObjectives::ReleaseOtherButtons(VButton* const (&buttons)[kShown], int chosen)
{
    for (int other = 0; other < kShown; ++other) {
        VButton* button = buttons[other];
        if (other != chosen && button != nullptr && button->IsAttribute(kAttrEnabled))
            button->SetOn(false);
    }
}

int MissionBriefObjectives::ButtonIndex(const VComponent* sender)
{
    if (sender == nullptr)
        return -1;
    for (int i = 0; i < kShown; ++i) {
        // The result is an array index, so "ObjBtn2" gives 1.
        if (sender->mName == kButtonNames[i])
            return i;
    }
    return -1;
}

void MissionBriefObjectives::ShowObjective(int index)
{
    if (mText == nullptr || index < 0 || index >= kShown)
        return;
    mText->Clear();
    mText->SetWrappedText(mTexts[index]);
}
