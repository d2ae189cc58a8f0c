// The screens' side of GameEvents: what game and network code announce
// reaches the control panel, the strategic map, the screen switcher, the
// loading screen, the screens under the interface's root and the display's
// cursor and text panel. GameApp makes
// one with itself; each call does nothing while its screen does not exist.
#pragma once

#include "game/GameEvents.h"

class ScreenEvents : public GameEvents
{
public:
    void ActionButtonsChanged() override;
    void SelectionChanged() override;
    void PlatoonLost(uint32_t platoonId) override;
    void VehicleCreated(uint32_t platoonId, uint32_t vehicleId) override;
    void TextLine(const char* text, int category) override;
    void MapRebuilt() override;
    void MapMaterialsRead() override;
    void GameMessageDelivered(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;
    void ShowPopupText(const char* text) override;
    bool IsLoadScreenShown() const override;
    void PhaseEntered(int phase) override;
    void BriefingLoadStarted() override;
    void BriefingLoadStep() override;
    void BriefingLoadEnded() override;

    // The front-end screen of a network-game phase (a ScreenSwitcher index).
    static int ScreenForPhase(int phase);
};
