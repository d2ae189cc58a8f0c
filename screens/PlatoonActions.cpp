/*
 * Turns a press on a child button into an order for the battle's input handler. HandleMessage
 * passes the press to OnPressed, which finds the action code by the child's name and either issues
 * the command or leaves it pending. The name table is indexed by code, so its order must match
 * GameInputHandler's action codes. After each message the control panel refreshes the action
 * buttons.
 */
#include "screens/PlatoonActions.h"

#include "app/AppAccess.h"
#include "app/GameInputHandler.h"
#include "screens/BattleLinks.h"
#include "screens/ComponentNames.h"
#include "screens/ControlPanel.h"
#include "ui/VButton.h"

namespace {

// Child names by action code 1-12.
const char* const kActionButtonNames[PlatoonActions::kLastAction + 1] = {
    nullptr,       "StHeliHeight", "StCamo",     "StFortify",   "StMove",      "StBridge",    "StMinefield",
    "StPatrol",    "StRally",      "StEWMode",   "StArtillery", "StAirstrike", "StHold",
};

} // namespace

const String& PlatoonActions::GetClassName() const { return kTypePlatoonActions; }

bool PlatoonActions::SetDefaultAttributes() { return VComponent::SetDefaultAttributes(); }

void PlatoonActions::FinishLoad() { VComponent::FinishLoad(); }

const char* PlatoonActions::ActionButtonName(int code)
{
    return code >= kFirstAction && code <= kLastAction ? kActionButtonNames[code] : nullptr;
}

int PlatoonActions::ActionCodeOf(const String& name)
{
    // Starts at 1 because entry 0 of the table is null and cannot be compared with a name.
    for (int code = kFirstAction; code <= kLastAction; ++code)
        if (name == kActionButtonNames[code])
            return code;
    return GameInputHandler::kActionNone;
}

bool PlatoonActions::IssuesAtOnce(int code)
{
    switch (code) {
    case GameInputHandler::kActionHeliHeight:
    case GameInputHandler::kActionCamo:
    case GameInputHandler::kActionFortify:
    case GameInputHandler::kActionEWMode:
    case GameInputHandler::kActionHold:
        return true;
    default:
        return false;
    }
}

VButton* PlatoonActions::GetActionButton(int code) const
{
    const char* name = ActionButtonName(code);
    return name != nullptr ? Find<VButton>(name) : nullptr;
}

bool PlatoonActions::HandleMessage(const UIMessage& msg)
{
    bool handled = false;
    if (msg.type == kUIPressed && msg.sender != nullptr)
        handled = OnPressed(msg.sender);
    // Runs after OnPressed, so the refresh sees the command just issued or armed, and before the
    // base class gets an unhandled message.
    if (ControlPanel* panel = AppControlPanel())
        panel->UpdateActionButtons();
    return handled ? true : ProcessContainer::HandleMessage(msg);
}

bool PlatoonActions::OnPressed(VComponent* sender)
{
    auto* button = dynamic_cast<VButton*>(sender);
    // The class name is compared as well because the cast also accepts classes derived from
    // VButton, which are not switched on here.
    if (button != nullptr && sender->GetClassName() == "VButton")
        button->SetOn(true);
    GameInputHandler* input = battle::BattleInput();
    const int code = ActionCodeOf(sender->mName);
    // A child that is no action button replaces the pending command with hold, and the false
    // result lets the base class handle the press too.
    if (code == GameInputHandler::kActionNone) {
        if (input != nullptr)
            input->SetPendingCommand(GameInputHandler::kActionHold, true);
        return false;
    }
    // Without an input handler no order is given, but the press still counts as handled.
    if (input != nullptr) {
        if (IssuesAtOnce(code))
            input->IssueCommand(code);
        else
            input->SetPendingCommand(code, true);
    }
    // Hold is issued at once and leaves nothing armed, so its button does not stay pressed.
    if (code == GameInputHandler::kActionHold && button != nullptr)
        button->SetOn(false);
    return true;
}

bool PlatoonActions::OnButtonDown(const UIMessage& msg)
{
    // The base class's result is ignored: the panel consumes the press whatever it returns.
    VComponent::OnButtonDown(msg);
    return true;
}
