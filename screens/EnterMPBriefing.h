// The multiplayer briefing wait screen (screen 16): shown while every
// machine of a networked game loads the chosen mission for the planning
// phase. It is the briefing loading screen under its own name (mission
// name, status line, bar over the three steps, Escape swallowed, game
// messages only while current); the network-failure pop-up answered here
// leads to the game browser.
#pragma once

#include "screens/EnterBriefing.h"

class EnterMPBriefing : public EnterBriefing
{
public:
    EnterMPBriefing();
    ~EnterMPBriefing() override;

    const String& GetClassName() const override;
    // The pop-up's answer: after the network-failure question (5) the game
    // browser; consumed either way. Other messages go to the base handling.
    bool HandleMessage(const UIMessage& msg) override;
};
