/*
 * Looks key events up in a map from key to command number and passes the command to the derived
 * class's HandleCommand; mouse operations default to unhandled. A yes to the open message box acts
 * on mFrontEndStatus: 3 gives the battle up, 5 closes the network session. Giving up takes one of
 * three courses, for a single player, a host or a networked client.
 */
#include "app/InputHandler.h"

#include "app/GameApp.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "net/MultiplayerSession.h"

#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"
#include "world/WorldAccess.h"

namespace {

// Down is the high bit of the state; Windows also sets bit 7 with it.
bool KeyIsDown(int virtualKey)
{
    // The cast to 16 bits drops the sign extension of the SHORT. The toggle state in bit 0 is
    // masked out: a released but toggled key gives 0x0001 & 0x8080 = 0, so it counts as up.
    return (static_cast<uint16_t>(GetKeyState(virtualKey)) & 0x8080u) != 0;
}

} // namespace

InputHandler::InputHandler() : mInitialized(false), mFrontEndStatus(0) {}

InputHandler::~InputHandler() = default;

bool InputHandler::AddDefaultBindings()
{
    return true;
}

bool InputHandler::HandleKey(const KeyEvent& key)
{
    const auto found = mBindings.find(key);
    if (found == mBindings.end())
        return false;
    // True means the key was bound, whatever the command then did.
    HandleCommand(found->second);
    return true;
}

bool InputHandler::MouseMove(int, int, bool, bool, bool)
{
    return false;
}

bool InputHandler::MouseDown(int, int, int, bool, bool, bool)
{
    return false;
}

bool InputHandler::MouseUp(int, int, int, bool, bool, bool)
{
    return false;
}

bool InputHandler::DoubleClick(int, int, int, bool, bool, bool)
{
    return false;
}

void InputHandler::GetAnchorPosition(float& x, float& y)
{
    // Client coordinates start at 0, so -1, -1 is no point of the client area.
    x = -1.0f;
    y = -1.0f;
}

void InputHandler::GetMousePosition(float& x, float& y)
{
    x = -1.0f;
    y = -1.0f;
}

bool InputHandler::IsDragging()
{
    return false;
}

void InputHandler::Poll() {}

bool InputHandler::AddBinding(int command, const KeyEvent& key, bool replace)
{
    const auto found = mBindings.find(key);
    if (found != mBindings.end()) {
        if (!replace)
            return false;
        // The old entry has to go first, because emplace leaves an existing key untouched and the
        // new command would be lost.
        mBindings.erase(found);
    }
    mBindings.emplace(key, command);
    return true;
}

void InputHandler::AnswerDialog(bool yes)
{
    if (!yes)
        return;
    switch (mFrontEndStatus) {
    case 3:
        LeaveBattle();
        break;
    case 5:
        // A network disconnection notice.
        ShutDownSession();
        break;
    default:
        break;
    }
}

void InputHandler::LeaveBattle()
{
    // Without both objects nothing happens at all, and the session stays open too.
    if (WorldRules() == nullptr || WorldArbiter() == nullptr)
        return;
    RulesEngine& rules = *WorldRules();
    const bool singlePlayer = rules.mSessionMode == kSessionSinglePlayer;
    // A networked client leaves by shutting its session down. Nothing of the
    // host reaches it after that: it settles its force as the host settles
    // a leaver's, for its report, which it stays on.
    if (!singlePlayer && !(rules.mSessionMode == kSessionNetworked && rules.mIsServer)) {
        ShutDownSession();
        WorldArbiter()->SettleOwnDeparture();
        if (gGameApp != nullptr)
            gGameApp->mLeftBattle = true;
        // Returning here keeps a client from routing the text or declaring a defeat through the
        // arbiter's calls below.
        return;
    }
    if (singlePlayer)
        rules.mVictoryCheckOff = false;
    if (Router* router = WorldArbiter()->GetRouter()) {
        MessageArg target;
        MessageArg text;
        text.SetString(gGameApp != nullptr ? static_cast<const char*>(gGameApp->mMiscTexts[0]) : nullptr);
        MessageArg none;
        router->Route(kRouteEverybody, &target, kMsgScriptText, &text, &none);
    }
    // A single player loses only the local force; the return skips the loop over all forces.
    if (singlePlayer) {
        WorldArbiter()->DeclareDefeat(rules.mLocalForce);
        return;
    }
    // The host gives the battle up for every force.
    for (int force = 1; force <= rules.mForceCount; ++force)
        WorldArbiter()->DeclareDefeat(force);
}

void InputHandler::ShutDownSession()
{
    if (gGameApp != nullptr && gGameApp->mSession != nullptr)
        gGameApp->mSession->Shutdown();
}

bool InputHandler::IsShiftDown()
{
    return KeyIsDown(VK_SHIFT);
}

bool InputHandler::IsControlDown()
{
    return KeyIsDown(VK_CONTROL);
}

bool InputHandler::IsAltDown()
{
    return KeyIsDown(VK_MENU);
}
