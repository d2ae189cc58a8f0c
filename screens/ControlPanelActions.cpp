// The action buttons' enabled and on states, recomputed from the selected
// platoon, the force's support and the armed command each time.
#include <string>

#include "app/GameApp.h"
#include "app/GameInputHandler.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "orders/Order.h"
#include "orders/PlatoonOrderController.h"
#include "screens/BattleLinks.h"
#include "screens/ControlPanel.h"
#include "screens/PlatoonActions.h"
#include "screens/ActionBtn.h"
#include "ui/VButton.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/WorldAccess.h"

namespace {

using Input = GameInputHandler;

// Enables the button; only an enabled button's on state follows `on`.
void SetState(VButton* button, bool enabled, bool on)
{
    if (button == nullptr)
        return;
    button->Enable(enabled);
    if (enabled)
        button->SetOn(on);
}

// The order buttons: enabled with a platoon, on state set either way.
void SetOrderState(VButton* button, bool enabled, bool on)
{
    if (button == nullptr)
        return;
    button->Enable(enabled);
    button->SetOn(on);
}

// An absent button counts as disabled, so pointing at its item can't bring up a tool tip.
bool IsEnabled(const VButton* button) { return button != nullptr && button->IsAttribute(kAttrEnabled); }

// One vehicle is enough to light the button. It must be able to take the EW order and be jamming
// at the same time, and empty slots are passed over.
bool AnyVehicleInEWMode(const Unit& platoon)
{
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        const Actor* vehicle = platoon.GetVehicle(slot);
        if (vehicle != nullptr && vehicle->CanPerformAction(kMsgOrderSetEWMode) && vehicle->mJamming)
            return true;
    }
    return false;
}

bool RallyPending(const Unit& platoon)
{
    return platoon.mOrderController != nullptr && platoon.mOrderController->IsRallyArmed();
}

} // namespace

// Button states are set first and the tool tip last, because the tool tip part reads the enabled
// and on states back from the buttons.
void ControlPanel::UpdateActionButtons()
{
    if (mPlatoonActions == nullptr)
        return;
    // Each lookup has a neutral fallback: without a force there is no platoon, without a platoon
    // the order is kOrderNone, and without an input handler nothing is armed. The lines below can
    // therefore compare values without testing each source again.
    Force* force = WorldLocalForce();
    Unit* p = force != nullptr ? force->GetSelectedPlatoon() : nullptr;
    Input* input = battle::BattleInput();
    const int armed = input != nullptr ? input->mPendingCommand : Input::kActionNone;
    const int hover = input != nullptr ? input->mHoverItem : Input::kNoHoverItem;
    const int order = p != nullptr ? p->GetCurrentOrderType() : kOrderNone;
    auto button = [this](int code) { return mPlatoonActions->GetActionButton(code); };
    // False without a selected platoon, which disables each button whose enabled state rests on it
    // alone.
    auto can = [p](int message) { return p != nullptr && p->AnyVehicleCan(message); };

    SetOrderState(button(Input::kActionMove), p != nullptr, armed == Input::kActionMove);
    // Lit in two phases: while the command is armed and waits for its target, and afterwards while
    // the platoon's current order is a patrol.
    SetOrderState(button(Input::kActionPatrol), p != nullptr, armed == Input::kActionPatrol || order == kOrderPatrol);
    SetOrderState(button(Input::kActionRally), p != nullptr,
             armed == Input::kActionRally || (p != nullptr && RallyPending(*p)));
    // Hold gets only its enabled state here; its on state is left alone.
    if (VButton* hold = button(Input::kActionHold))
        hold->Enable(p != nullptr);

    VButton* airStrike = button(Input::kActionAirStrike);
    if (airStrike != nullptr) {
        const int charges = force != nullptr ? force->GetSupportCharges() : 0;
        // Called on every game message: the count is written only when it changed.
        const String count(std::to_string(charges).c_str());
        if (!(airStrike->mText == count))
            airStrike->SetText(count);
        SetState(airStrike, force != nullptr && force->HasSupportReady(), armed == Input::kActionAirStrike);
    }
    // Artillery belongs to the force, not to the selected platoon, so it can be enabled with
    // nothing selected.
    SetState(button(Input::kActionArtillery), force != nullptr && force->HasPlatoonWithCapability(),
             armed == Input::kActionArtillery || (force != nullptr && force->HasPlatoonWithOpenType6Order()));
    SetState(button(Input::kActionEWMode), can(kMsgOrderSetEWMode), p != nullptr && AnyVehicleInEWMode(*p));
    SetState(button(Input::kActionHeliHeight), can(kMsgOrderSetHeight), p != nullptr && p->mHighAltitude);
    // One button stands for both mine orders, so either of them lights it, while enabling asks
    // only for the ability to clear.
    SetState(button(Input::kActionMinefield), can(kMsgOrderClearMines),
             order == kOrderPlaceMines || order == kOrderClearMines);
    // Without a game object this is false, which keeps the bridge button disabled just as outside
    // view mode 0.
    const bool tactical = gGameApp != nullptr && gGameApp->mViewMode == 0;
    SetState(button(Input::kActionBridge),
             (can(kMsgOrderDeployBridge) || can(kMsgOrderRetrieveBridge)) && tactical,
             order == kOrderDeployBridge || order == kOrderRetrieveBridge);
    SetState(button(Input::kActionCamo), can(kMsgOrderCamo), p != nullptr && p->mCamouflaged);
    SetState(button(Input::kActionFortify), can(kMsgOrderFortify), p != nullptr && p->mFortified);

    if (input == nullptr)
        return;
    // The tool tip follows the button under the pointer.
    for (int code : {Input::kActionAirStrike, Input::kActionArtillery, Input::kActionMinefield, Input::kActionBridge}) {
        const VButton* b = button(code);
        if (b != nullptr && b->mValue == hover)
            input->mToolTipShown = IsEnabled(b);
    }
    for (int code : {Input::kActionEWMode, Input::kActionHeliHeight, Input::kActionCamo, Input::kActionFortify}) {
        const VButton* b = button(code);
        if (b == nullptr)
            continue;
        // These toggles own two hover items, mValue for off and onItem for on, and the pointer may
        // be resting on either. If a button switches on under a still pointer, hover still equals
        // mValue, so the item is replaced by onItem and the tip matches the new state.
        const int onItem = SpecialActionBtn::OnItemOf(b->mValue);
        if (hover != b->mValue && hover != onItem)
            continue;
        input->SetHoverItem(b->IsOn() ? onItem : b->mValue);
        input->mToolTipShown = IsEnabled(b);
    }
}
