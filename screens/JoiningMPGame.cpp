/*
 * Handles the wait for a host's admission, with a password dialog that stays closed until the host
 * asks for one. The request arrives in HandleGameMessage, which opens the dialog; its button
 * presses reach HandleMessage because FinishLoad sets the dialog to forward them. OK runs
 * SendPassword, which routes the text to the server and sets the session's user state to pending
 * entry, so a further request can open the dialog again. Cancel switches to the multiplayer setup
 * screen. The dialog and its field are looked up by name at each use, so no pointer to them is
 * kept.
 */
#include "screens/JoiningMPGame.h"

#include "app/AppAccess.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "net/MultiplayerSession.h"
#include "screens/ComponentNames.h"
#include "screens/LoadScreen.h"
#include "screens/PlanningTabs.h"
#include "screens/ScreenSwitcher.h"
#include "ui/VTextComponent.h"
#include "world/WorldAccess.h"

namespace {

bool IsNamed(const VComponent* sender, const char* name)
{
    return sender != nullptr && sender->mName == name;
}

void GoToBrowser()
{
    if (ScreenSwitcher* switcher = AppScreenSwitcher())
        switcher->SwitchTo(ScreenSwitcher::kMultiplayerSetup);
}

} // namespace

JoiningMPGame::JoiningMPGame() = default;

JoiningMPGame::~JoiningMPGame() = default;

const String& JoiningMPGame::GetClassName() const
{
    return kTypeJoiningMPGame;
}

VContainer* JoiningMPGame::PasswordDialog() const
{
    return Find<VContainer>("PasswordDialog");
}

VTextComponent* JoiningMPGame::PasswordEntry() const
{
    VContainer* dialog = PasswordDialog();
    return dialog != nullptr ? dialog->Find<VTextComponent>("PassEntry") : nullptr;
}

void JoiningMPGame::FinishLoad()
{
    VComponent::FinishLoad();
    if (VContainer* dialog = PasswordDialog())
        dialog->mForwardToParent = true;
    // The field holds a secret: drawn masked, never copied or cut.
    if (VTextComponent* entry = PasswordEntry())
        entry->SetMasked(true);
}

void JoiningMPGame::Show(bool on)
{
    if (on) {
        // Closed before the base shows the screen, so a dialog left open on an earlier visit does
        // not come back with it.
        if (VContainer* dialog = PasswordDialog())
            dialog->Show(false);
    }
    ProcessContainer::Show(on);
}

bool JoiningMPGame::HandleMessage(const UIMessage& msg)
{
    // The two buttons are told apart by name, and their presses end here: the base does not see
    // them.
    if (msg.type == kUIPressed && IsNamed(msg.sender, "OkBtn")) {
        SendPassword();
        return true;
    }
    if (msg.type == kUIPressed && IsNamed(msg.sender, "CancelBtn")) {
        GoToBrowser();
        return true;
    }
    // The network-failure pop-up's answer leads to the browser; the base
    // sees the message either way.
    PlanningTabs::OnPopupAnswer(msg);
    return ProcessContainer::HandleMessage(msg);
}

bool JoiningMPGame::OnChar(const UIMessage& msg)
{
    return LoadScreen::SwallowEscape(msg);
}

void JoiningMPGame::DrawImage(Surface* target)
{
    LoadScreen::DrawStretchedImage(*this, target);
}

void JoiningMPGame::HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1,
                                      MessageArg* a2)
{
    if (number == kMsgPasswordRequest) {
        if (VContainer* dialog = PasswordDialog())
            dialog->Show(true);
    }
    ProcessContainer::HandleGameMessage(kind, target, number, a1, a2);
}

void JoiningMPGame::SendPassword()
{
    VContainer* dialog = PasswordDialog();
    VTextComponent* entry = PasswordEntry();
    MessageArg password;
    // Taken before the field is emptied below; in the other order an empty password would go out.
    // Without the field an empty string is sent.
    password.SetString(entry != nullptr ? entry->mText : String(""));
    if (entry != nullptr)
        entry->SetText(String(""));
    if (dialog != nullptr)
        dialog->Show(false);
    if (Router* router = WorldArbiter() != nullptr ? WorldArbiter()->GetRouter() : nullptr) {
        MessageArg host;
        host.SetNetworkID(kNetIdServer);
        MessageArg none;
        router->Route(kRouteMachine, &host, kMsgPasswordReply, &password, &none);
    }
    // The password has gone: the host's answer (admission) is awaited.
    if (MultiplayerSession* session = AppSession())
        session->SetUserState(kNetIdServer, kUserPendingEntry, nullptr);
}
