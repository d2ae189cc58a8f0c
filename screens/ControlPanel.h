// The battle's interface frame around the 3-D view: map panel, platoon
// selector strips, platoon panel and action buttons. Only what the game
// rules call is declared here; the battle interface implements it.
#pragma once

#include "screens/ProcessContainer.h"

class ControlPanel : public ProcessContainer
{
public:
    // Re-shows the platoon the arbiter has selected: the selector strip of
    // its slot (A-H or I-P) and the platoon panel.
    virtual void RefreshSelection() = 0;
    // Shows the action buttons the selected platoon can use now (support
    // strikes left, orders its vehicles accept); the battle interface
    // implements it.
    virtual void UpdateActionButtons() {}
};
