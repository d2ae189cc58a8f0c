// What the host's set-up screen and the joining player's view have in
// common as screens: the chat panel that shows and hides with them, the
// player-assignment column, Escape back to the browser, drop-down lists
// closed by a press elsewhere, open lists that win the hit test and are
// drawn on top, and the redraw from the rules engine when the lobby's game
// messages come back.
#pragma once

#include <array>

#include "screens/MPSetupSlots.h"
#include "screens/ProcessContainer.h"

class MPSetupScreen : public ProcessContainer
{
public:
    MPSetupScreen();
    ~MPSetupScreen() override;

    void FinishLoad() override;
    // The chat panel follows; becoming visible calls OnShown.
    void Show(bool on) override;
    bool OnButtonDown(const UIMessage& msg) override;
    // Escape goes back to the game browser.
    bool OnChar(const UIMessage& msg) override;
    // Topmost child first; CoveredHit may hand the hit to an open list.
    VComponent* HitTest(int x, int y) override;
    // The screens keep their drawing order; open lists go on top in
    // DrawChildren instead.
    void BringToFront(VComponent* child) override;
    void DrawChildren(Surface* target) override;
    // Only while shown: 110 the mission and the slots, 107-109 the player
    // lists and the slots, the numbers RefreshesOn names the slots.
    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;

    virtual void ShowMission() = 0;
    virtual void RefreshForceSlots() = 0;
    // Closes every list of the screen's columns but keep's (null: all).
    virtual void CloseOtherDropDowns(const VComponent* keep);

    mpsetup::PlayerDropDowns mPlayers;
    VComponent* mChat;
    VComponent* mMiniMapBmp;
    std::array<VComponent*, mpsetup::kSlots> mForceSlotText;

protected:
    // The rules engine's mission: its picture from the scenarios folder,
    // "width x height", the number of human forces, and each force's name
    // in its team colour (empty beyond the forces). Without a mission only
    // the picture and the names are emptied.
    void ShowMissionSummary(VComponent* mapSizeText, VComponent* playersText);

    virtual void OnShown() = 0;
    // The game messages besides 107-110 that change what the slots show.
    virtual bool RefreshesOn(int number) const = 0;
    // The hit of a point on the screen's direct child; the host's screen
    // adds its other columns.
    virtual VComponent* CoveredHit(VComponent* child, VComponent* hit, int x, int y);
    // An open list drawn over the point (over the chat too), else null.
    virtual VComponent* OpenListHit(int x, int y);
    virtual void DrawOpenListsOnTop(Surface* target);
};
