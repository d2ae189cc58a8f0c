// What the three tabs of a network game's planning phase share (the game
// information, force creation and force placement screens): who may send
// everybody back to the lobby, the Ready toggle (message 106), messages to
// the local force, the set-up countdown, the network-failure answer and the
// Tab and Escape keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/String.h"

class Force;
class MessageArg;
class Player;
class VButton;
class VComponent;
class UIMessage;

class PlanningTabs
{
public:

    // A joining player is neither in a single-player game nor the host.
    static bool IsJoiningPlayer();
    // The rules engine's local player; null without one.
    static Player* LocalPlayer();
    static bool IsLocalPlayerReady();

    // Message 106 to everybody: the local player's network id and the
    // opposite of its ready flag. Nothing without a local player.
    static void SendReady();
    // "QuitBtn" or Escape: the host (or a single player) takes everybody
    // back to the lobby phase, a joining player leaves for the browser.
    static void Quit();
    // A joining player's "QuitBtn" reads "leave" rather than "back to the
    // lobby": its second text while a tab is shown.
    static void SwapQuitTexts(VButton* quit);
    // Routing kind 2 to the local force's index.
    static void SendToLocalForce(int number, MessageArg* a1, MessageArg* a2);

    // The pop-up's answer (a kUIActivated from the UI manager's pop-up):
    // question 5 leads to the browser, any other is only consumed. False
    // for every other message.
    static bool OnPopupAnswer(const UIMessage& msg);
    // A tab's kUIActivated: its "QuitBtn" quits, the pop-up's answer as
    // OnPopupAnswer; false for other messages.
    static bool OnActivated(const UIMessage& msg, const VComponent* quit);
    // Tab switches to the next tab's screen, Escape quits; false for other
    // characters.
    static bool OnChar(const UIMessage& msg, int tabScreen);
    // Message 106 about the local player (its first argument).
    static bool IsAboutLocalPlayer(const MessageArg* a1);
    // "ReadyBtn" pressed exactly when the local player exists and is ready.
    static void ShowReady(VButton* ready);
    // Why a player who is ready still holds the battle back: the lines the
    // chat panel shows when the force the player holds has a platoon with
    // vehicles outside every placement zone, or no vehicles at all (worded
    // for the local player or naming the other). Empty when nothing waits
    // on that force, or outside a networked game.
    static std::vector<std::string> WhyTheBattleWaits(int playerId);

    // The set-up time left at now (whole seconds of MonotonicSeconds) as
    // "%02d:%02d", minutes not wrapped, never below "00:00"; false (text
    // untouched) unless the game is networked with force set-up and a
    // set-up time limit on.
    static bool SetupTimeLeft(int64_t now, String& text);
    // The countdown label follows SetupTimeLeft at MonotonicSeconds.
    static void UpdateCountdown(VComponent* label);
};
