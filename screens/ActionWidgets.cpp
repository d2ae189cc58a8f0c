/*
 * Lets battle widgets react to the mouse without losing track of the local force's platoon. A
 * button release is first handled by the base widget and then passed to ReselectLocalPlatoon,
 * which brings the arbiter and the control panel back to the force's own selection. The drop-down
 * also reports its tool-tip item on entry and clears it on exit, and the view toggle ignores entry
 * during a drag.
 */
#include "screens/ActionWidgets.h"

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "app/GameInputHandler.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "screens/BattleLinks.h"
#include "screens/ComponentNames.h"
#include "screens/ControlPanel.h"
#include "world/WorldAccess.h"

namespace {

constexpr int kLeftButton = 0;

} // namespace

void ReselectLocalPlatoon(const UIMessage& msg)
{
    // Releases of other buttons leave the shown platoon alone.
    if (msg.param2 != kLeftButton)
        return;
    Force* force = WorldLocalForce();
    Unit* selected = force != nullptr ? force->GetSelectedPlatoon() : nullptr;
    // Without a selection of its own the force changes nothing, and a platoon already shown is not
    // set up again.
    if (selected == nullptr || selected == battle::ShownPlatoon())
        return;
    // The arbiter is updated before the panel, so code the panel runs that asks for the shown
    // platoon already finds the new one.
    if (WorldArbiter() != nullptr)
        WorldArbiter()->mSelectedPlatoon = selected;
    if (ControlPanel* panel = AppControlPanel())
        panel->ShowPlatoon(selected);
}

const String& ActionComponent::GetClassName() const { return kTypeActionComponent; }

bool ActionComponent::OnButtonUp(const UIMessage& msg)
{
    const bool result = VComponent::OnButtonUp(msg);
    ReselectLocalPlatoon(msg);
    return result;
}

const String& ActionDropDown::GetClassName() const { return kTypeActionDropDown; }

bool ActionDropDown::OnButtonUp(const UIMessage& msg)
{
    // The list handles the release first, so its own choice is made while the previous platoon is
    // still the shown one.
    const bool result = VDropDownListBox::OnButtonUp(msg);
    ReselectLocalPlatoon(msg);
    return result;
}

// A double click is reported as not handled and never reaches the base list.
bool ActionDropDown::OnDoubleClick(const UIMessage&) { return false; }

bool ActionDropDown::OnMouseEnter(const UIMessage& msg)
{
    if (GameInputHandler* input = battle::BattleInput()) {
        input->SetHoverItem(mValue);
        // The item is set for a disabled list too, but its tool tip is marked as shown only for an
        // enabled one.
        input->mToolTipShown = IsAttribute(kAttrEnabled);
    }
    return VDropDownListBox::OnMouseEnter(msg);
}

bool ActionDropDown::OnMouseLeave(const UIMessage& msg)
{
    if (GameInputHandler* input = battle::BattleInput())
        input->SetHoverItem(GameInputHandler::kNoHoverItem);
    return VDropDownListBox::OnMouseLeave(msg);
}

const String& StratTacBtn::GetClassName() const { return kTypeStratTacBtn; }

bool StratTacBtn::OnMouseEnter(const UIMessage& msg)
{
    if (battle::SomethingDragged())
        return false;
    return VButton::OnMouseEnter(msg);
}
