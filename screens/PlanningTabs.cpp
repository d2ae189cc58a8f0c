/*
 * Gives the planning screens their common behaviour as static functions that keep no state of
 * their own. Each call reads the rules engine afresh, and orders leave through the arbiter as
 * messages or a phase change. Screens pass their messages to OnActivated and OnChar, which end in
 * Quit, a screen switch or the pop-up's answer, and return false for what the screen must handle
 * itself. WhyTheBattleWaits and SetupTimeLeft only turn the rules' state into text. The world may
 * be absent, so the functions check for it before use.
 */
#include "screens/PlanningTabs.h"

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "app/InputHandler.h"
#include "core/SafeText.h"
#include "core/Vector2.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Player.h"
#include "game/RulesEngine.h"
#include "platform/winsock/MonotonicTime.h"
#include "screens/MPSetupSlots.h"
#include "screens/ScreenSwitcher.h"
#include "screens/ScreenWidgets.h"
#include "screens/UIManager.h"
#include "ui/UIMessage.h"
#include "ui/VButton.h"
#include "ui/WidgetCalls.h"
#include "units/Unit.h"
#include "world/WorldAccess.h"

namespace {

constexpr int kLobbyPhase = 1;

} // namespace

bool PlanningTabs::IsJoiningPlayer()
{
    // Without a rules engine nobody counts as joining, so Quit then takes the host's branch, which
    // does nothing when there is no arbiter.
    return WorldRules() != nullptr && WorldRules()->mSessionMode != kSessionSinglePlayer && !WorldRules()->mIsServer;
}

Player* PlanningTabs::LocalPlayer()
{
    return WorldRules() != nullptr ? WorldRules()->GetPlayer(WorldRules()->mLocalPlayerId) : nullptr;
}

bool PlanningTabs::IsLocalPlayerReady()
{
    const Player* player = LocalPlayer();
    return player != nullptr && player->mReady;
}

void PlanningTabs::SendReady()
{
    // A local player exists only when there is a rules engine, so this check also covers the
    // WorldRules() use below.
    if (WorldArbiter() == nullptr || LocalPlayer() == nullptr)
        return;
    MessageArg id;
    id.SetNetworkID(WorldRules()->mLocalPlayerId);
    // The local flag is not changed here. A second call before the flag changes sends the same
    // value again rather than toggling back.
    MessageArg ready(IsLocalPlayerReady() ? 0 : 1);
    WorldArbiter()->SendToEverybody(kMsgPlayerReady, &id, &ready);
}

void PlanningTabs::Quit()
{
    if (IsJoiningPlayer()) {
        SwitchAppScreen(ScreenSwitcher::kMultiplayerSetup);
        return;
    }
    if (WorldArbiter() != nullptr)
        WorldArbiter()->SetNetworkPhase(kLobbyPhase);
}

void PlanningTabs::SwapQuitTexts(VButton* quit)
{
    if (quit != nullptr && IsJoiningPlayer())
        quit->SwapTexts();
}

void PlanningTabs::SendToLocalForce(int number, MessageArg* a1, MessageArg* a2)
{
    if (WorldArbiter() != nullptr && WorldRules() != nullptr)
        WorldArbiter()->SendToForce(WorldRules()->mLocalForce, number, a1, a2);
}

bool PlanningTabs::OnPopupAnswer(const UIMessage& msg)
{
    const UIManager* ui = AppUIManager();
    if (msg.type != kUIActivated || msg.sender == nullptr || ui == nullptr || msg.sender != ui->mRootDialog)
        return false;
    const InputHandler* input = gGameApp != nullptr ? gGameApp->mInputHandler : nullptr;
    // Only the network-failure question leaves the screen; other answers stay here but still count
    // as handled.
    if (input != nullptr && input->mFrontEndStatus == InputHandler::kNetworkFailureQuestion)
        SwitchAppScreen(ScreenSwitcher::kMultiplayerSetup);
    return true;
}

bool PlanningTabs::OnActivated(const UIMessage& msg, const VComponent* quit)
{
    if (msg.type != kUIActivated || msg.sender == nullptr)
        return false;
    // A null quit button never matches, since the sender is known to be set by now.
    if (msg.sender == quit) {
        Quit();
        return true;
    }
    return OnPopupAnswer(msg);
}

bool PlanningTabs::OnChar(const UIMessage& msg, int tabScreen)
{
    if (msg.type != kUIChar)
        return false;
    if (msg.param1 == kKeyTab) {
        SwitchAppScreen(tabScreen);
        return true;
    }
    if (msg.param1 == kKeyEscape) {
        Quit();
        return true;
    }
    return false;
}

bool PlanningTabs::IsAboutLocalPlayer(const MessageArg* a1)
{
    // The argument's type is checked before its network id is read.
    return a1 != nullptr && WorldRules() != nullptr && a1->GetType() == kArgNetworkID &&
           a1->GetNetworkID() == WorldRules()->mLocalPlayerId;
}

void PlanningTabs::ShowReady(VButton* ready)
{
    if (ready != nullptr)
        ready->SetOn(IsLocalPlayerReady());
}

bool PlanningTabs::SetupTimeLeft(int64_t now, String& text)
{
    const RulesEngine* rules = WorldRules();
    if (rules == nullptr || rules->mSessionMode != kSessionNetworked || !rules->mForceSetupOn ||
        !rules->mSetupTimeLimitOn)
        return false;
    // All three values are in seconds: a start at 1000 with a limit of 300 leaves 225 at 1075,
    // shown as "03:45".
    text = mpsetup::MinutesSeconds(rules->mSetupStartTime + rules->mSetupTimeLimit - now);
    return true;
}

void PlanningTabs::UpdateCountdown(VComponent* label)
{
    String text;
    // When no countdown applies, the label keeps the text it had.
    if (label != nullptr && SetupTimeLeft(MonotonicSeconds(), text))
        SetLabelText(label, text);
}

std::vector<std::string> PlanningTabs::WhyTheBattleWaits(int playerId)
{
    const RulesEngine* rules = WorldRules();
    if (rules == nullptr || rules->mSessionMode != kSessionNetworked)
        return {};
    const Player* player = rules->GetPlayer(playerId);
    const Force* force = nullptr;
    // Slot 0 is not searched. The loop ends at the first force the player holds, and goes on if a
    // matching slot has no force.
    for (int slot = 1; slot < RulesEngine::kForceSlots && force == nullptr; ++slot) {
        if (rules->mForcePlayer[slot] == playerId)
            force = rules->GetForce(slot);
    }
    if (player == nullptr || force == nullptr || force->ArePlatoonsPlaced())
        return {};
    std::string letters;
    int unplaced = 0;
    for (int slot = 0; slot < Force::kPlatoonSlots; ++slot) {
        const Unit* platoon = force->GetPlatoon(slot);
        // Empty slots and platoons without vehicles are left out, as there is nothing to place.
        if (platoon == nullptr || platoon->mVehicleNames.empty())
            continue;
        const Vector2 at(platoon->mPosition.x, platoon->mPosition.y);
        if (force->IsPointInPlacementArea(&at))
            continue;
        // The letter comes from the slot, not from the count, so a platoon keeps its letter
        // whatever the others do. With slots 0 and 2 unplaced the text becomes "platoons A, C".
        letters += std::string(unplaced > 0 ? ", " : "") + static_cast<char>('A' + slot);
        ++unplaced;
    }
    const std::string platoons = (unplaced > 1 ? "platoons " : "platoon ") + letters;
    if (playerId != rules->mLocalPlayerId) {
        const std::string name = safetext::Clean(player->mName, safetext::kMaxNameBytes);
        // Reached when the force does not count as placed and yet no platoon with vehicles lies
        // outside the zones; the wording takes this to mean that it has no vehicles.
        if (unplaced == 0)
            return {name + " is ready, but has no vehicles: the battle waits."};
        return {name + " is ready, but " + platoons + (unplaced > 1 ? " are" : " is") +
                " not placed: the battle waits."};
    }
    if (unplaced == 0)
        return {"Your force has no vehicles: buy some under Forces.",
                "The battle starts when every force is placed and ready."};
    return {"Not placed: " + platoons + ". Click the map under Placement.",
            "The battle starts when every force is placed and ready."};
}
