/*
 * Shows one of two labels at the end of a mission, depending on the local force's result.
 * FinishLoad looks up the labels and keeps their captions; Show reads the result anew at each
 * opening, so the result has to be set before the dialog is shown.
 */
#include "screens/MissionEndDialog.h"

#include "game/Force.h"
#include "screens/ComponentNames.h"
#include "screens/PlatoonPanelLinks.h"
#include "ui/VButton.h"
#include "ui/VStaticText.h"
#include "world/WorldAccess.h"

namespace {

// The label's text, whichever kind of label the layout uses.
String LabelText(const VComponent* label)
{
    if (const auto* text = dynamic_cast<const VStaticText*>(label))
        return text->mText;
    if (const auto* button = dynamic_cast<const VButton*>(label))
        return button->mText;
    // A null label fails both casts and ends here with an empty caption.
    return String("");
}

} // namespace

MissionEndDialog::MissionEndDialog() : mWonText(nullptr), mLostText(nullptr) {}

MissionEndDialog::~MissionEndDialog() = default;

const String& MissionEndDialog::GetClassName() const
{
    return kTypeMissionEndDialog;
}

void MissionEndDialog::FinishLoad()
{
    VComponent::FinishLoad();
    mWonText = FindChild("WonText");
    mLostText = FindChild("LostText");
    mWonCaption = LabelText(mWonText);
    mLostCaption = LabelText(mLostText);
}

void MissionEndDialog::Show(bool on)
{
    ProcessContainer::Show(on);
    if (!on)
        return;
    Centre();
    const Force* local = WorldLocalForce();
    // A missing local force counts as not won, so "LostText" appears.
    const bool won = local != nullptr && local->mResult == Force::kWon;
    if (mWonText != nullptr)
        mWonText->Show(won);
    if (mLostText != nullptr)
        mLostText->Show(!won);
}
