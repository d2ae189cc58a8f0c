/*
 * Turns letter presses into platoon selections and game messages into blinking or greyed letters.
 * A PlatoonSelectorBtn reports its press through HandleMessage, and OnLetterPressed routes the
 * selection, moves the camera and refreshes the panels before the button toggles itself. Messages
 * that damage, move, add or remove vehicles end in UpdatePlatoonButton, which recounts the live
 * vehicles and sets the button's mAlive. Buttons are found by their mPlatoonIndex, but a press
 * takes its platoon from the letter in the sender's name.
 */
#include "screens/PlatoonSelectors.h"

#include "app/AppAccess.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "screens/ComponentNames.h"
#include "screens/ControlPanel.h"
#include "screens/PlatoonPanel.h"
#include "screens/PlatoonPanelLinks.h"
#include "screens/PlatoonSelectorBtn.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/WorldAccess.h"

using namespace PlatoonPanelLinks;

PlatoonSelectors::PlatoonSelectors() = default;

PlatoonSelectors::~PlatoonSelectors() = default;

const String& PlatoonSelectors::GetClassName() const
{
    return kTypePlatoonSelectors;
}

bool PlatoonSelectors::SetDefaultAttributes()
{
    return VComponent::SetDefaultAttributes();
}

void PlatoonSelectors::FinishLoad()
{
    VComponent::FinishLoad();
}

// A drop on the strip between the letters does nothing; the letters handle drops themselves.
void PlatoonSelectors::OnDrop(VComponent*) {}

bool PlatoonSelectors::OnButtonDown(const UIMessage& msg)
{
    VComponent::OnButtonDown(msg);
    return true;
}

// Children of other types are skipped. A strip holds only some of the letters, so null is a normal
// answer for a platoon shown elsewhere.
PlatoonSelectorBtn* PlatoonSelectors::FindButton(int platoonIndex) const
{
    for (int i = 0; i < ChildCount(); ++i) {
        auto* button = dynamic_cast<PlatoonSelectorBtn*>(GetChild(i));
        if (button != nullptr && button->mPlatoonIndex == platoonIndex)
            return button;
    }
    return nullptr;
}

void PlatoonSelectors::SetAllOn(bool on)
{
    for (int i = 0; i < ChildCount(); ++i) {
        if (auto* button = dynamic_cast<PlatoonSelectorBtn*>(GetChild(i)))
            button->SetOn(on);
    }
}

void PlatoonSelectors::SetPlatoonOn(int index, bool on)
{
    if (PlatoonSelectorBtn* button = FindButton(index))
        button->SetOn(on);
}

void PlatoonSelectors::UpdatePlatoonButton(GameObject* object)
{
    auto* platoon = dynamic_cast<Unit*>(object);
    // Also stops a null object or one that is not a Unit: the cast gives null, which
    // IsLocalPlatoon refuses before the platoon is used below.
    if (!IsLocalPlatoon(platoon))
        return;
    if (PlatoonSelectorBtn* button = FindButton(platoon->mPlatoonIndex))
        button->mAlive = platoon->CountLiveVehicles() > 0;
}

void PlatoonSelectors::UpdateAllPlatoonButtons()
{
    Force* force = WorldLocalForce();
    if (force == nullptr)
        return;
    // Empty slots need no test here, because UpdatePlatoonButton ignores null.
    for (int slot = 0; slot < Force::kPlatoonSlots; ++slot)
        UpdatePlatoonButton(force->GetPlatoon(slot));
}

bool PlatoonSelectors::HandleMessage(const UIMessage& msg)
{
    // The length of the name separates platoon letters from other senders, whose presses go to the
    // base handling.
    if (msg.type == kUIPressed && msg.sender != nullptr && msg.sender->mName.Length() == 1)
        return OnLetterPressed(msg.sender);
    return ProcessContainer::HandleMessage(msg);
}

bool PlatoonSelectors::OnLetterPressed(VComponent* sender)
{
    auto* letter = dynamic_cast<VButton*>(sender);
    // 'A' gives 0 and 'I' gives 8, so the second strip continues the numbering. Characters before
    // 'A' give a negative index and count as no platoon.
    const int index = static_cast<unsigned char>(sender->mName[0]) - 'A';
    Force* force = WorldLocalForce();
    Unit* platoon = force != nullptr && index >= 0 ? force->GetPlatoon(index) : nullptr;
    // The button's own press handling runs after this and toggles it: a
    // letter preset to on ends off, so a dead platoon's letter never stays
    // pressed.
    if (platoon == nullptr || platoon->CountLiveVehicles() == 0) {
        if (letter != nullptr)
            letter->SetOn(true);
        return true;
    }
    auto* panel = dynamic_cast<ControlPanel*>(mParent);
    // A letter that is still off means a new selection. The other marks are cleared here, ahead of
    // the button's own toggle, which then turns this letter on.
    if (letter != nullptr && !letter->IsOn()) {
        if (panel != nullptr)
            panel->ClearSelectorMarks();
        RouteSelectPlatoon(force->mIndex, platoon->mId);
        // In single player the message has already made it the selection.
        Unit* selected = force->GetSelectedPlatoon();
        // The camera stays where it is when the selected platoon holds no vehicles.
        if (selected != nullptr && selected->GetVehicleCount() != 0)
            FocusAndFollow(selected);
        if (ControlPanel* app = AppControlPanel()) {
            app->SyncDropDowns();
            app->UpdateActionButtons();
        }
    } else if (letter != nullptr) {
        // A press on the letter already selected: switched off here, it is toggled back on by the
        // button and stays marked. No selection message is sent and the camera does not move.
        letter->SetOn(false);
    }
    // Reached after a new selection and a repeated press alike, so pressing the same letter again
    // still refreshes the platoon panel.
    if (panel != nullptr) {
        panel->SyncDropDowns();
        if (panel->mPlatoonPanel != nullptr)
            panel->mPlatoonPanel->Refresh();
    }
    return true;
}

void PlatoonSelectors::HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    switch (number) {
    case kMsgDamage:
        if (auto* vehicle = dynamic_cast<Actor*>(ObjectOfArg(target))) {
            Unit* platoon = FindPlatoon(vehicle->mOwnerUnitId);
            if (IsLocalPlatoon(platoon)) {
                if (PlatoonSelectorBtn* button = FindButton(platoon->mPlatoonIndex))
                    button->StartBlink(true);
            }
            // Outside the local test because UpdatePlatoonButton makes its own check and accepts
            // null. When the last live vehicle is lost, this is what greys the letter.
            UpdatePlatoonButton(platoon);
        }
        break;
    case kMsgMoveVehicleToPlatoon:
        // The target is the platoon being left and a2 the one joined. Both are recounted, since a
        // move can empty one and revive the other.
        UpdatePlatoonButton(ObjectOfArg(target));
        UpdatePlatoonButton(ObjectOfArg(a2));
        break;
    case kMsgAddVehicle:
    case kMsgRemoveVehicle:
        UpdatePlatoonButton(ObjectOfArg(target));
        break;
    default:
        break;
    }
    // Passed on for every message, handled above or not, so that child containers receive it too.
    ProcessContainer::HandleGameMessage(kind, target, number, a1, a2);
}
