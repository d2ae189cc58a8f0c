// What the simulation and the network tell the interface: the one listener
// between game, units, orders, terrain and net code and the screens. GameApp
// installs the screens' implementation (screens/ScreenEvents.h); this base
// answers nothing, so a battle or a network session runs in a test with no
// control panel, strategic map or screens.
#pragma once

#include <cstdint>

class MessageArg;

class GameEvents
{
public:
    GameEvents() = default;
    GameEvents(const GameEvents&) = delete;
    GameEvents& operator=(const GameEvents&) = delete;
    virtual ~GameEvents() = default;

    // An order started or ended: the selected platoon's actions may differ.
    virtual void ActionButtonsChanged() {}
    // The local force moved its selection on to another platoon.
    virtual void SelectionChanged() {}
    // A platoon lost its last vehicle.
    virtual void PlatoonLost(uint32_t /*platoonId*/) {}
    // A platoon created one of its vehicles, at the mission's start or as a
    // reinforcement.
    virtual void VehicleCreated(uint32_t /*platoonId*/, uint32_t /*vehicleId*/) {}
    // A trace line for the battle's text panel, in one of its categories.
    virtual void TextLine(const char* /*text*/, int /*category*/) {}
    // The terrain reader replaced the application's terrain (the strategic
    // map is built from it), and later read that terrain's materials.
    virtual void MapRebuilt() {}
    virtual void MapMaterialsRead() {}
    // A delivered game message that this machine's screens see (the router
    // decides which: Router::IsMessageForLocalMachine).
    virtual void GameMessageDelivered(int /*kind*/, MessageArg* /*target*/, int /*number*/, MessageArg* /*a1*/,
                                      MessageArg* /*a2*/)
    {
    }
    // A line for the player in the pop-up (a network disconnect notice).
    virtual void ShowPopupText(const char* /*text*/) {}
    // Whether the mission's loading screen is what the player sees.
    virtual bool IsLoadScreenShown() const { return false; }
    // The network session entered a phase (MultiplayerSession::kPhase...).
    virtual void PhaseEntered(int /*phase*/) {}
    // The network briefing loads the mission: it started, one of its three
    // counted steps is done, it ended (however it went).
    virtual void BriefingLoadStarted() {}
    virtual void BriefingLoadStep() {}
    virtual void BriefingLoadEnded() {}
};

// The application's listener; one that answers nothing without an
// application or before one is installed.
GameEvents& TheGameEvents();
