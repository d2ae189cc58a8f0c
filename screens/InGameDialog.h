// What the battle's dialogs share: centring on the 3-D view, the pause
// count they hold while open (outside networked games), handing the wheel
// and key roles back to the control panel, and Escape to close.
#pragma once

#include "screens/ProcessContainer.h"

class InGameDialog : public ProcessContainer
{
public:
    InGameDialog();
    ~InGameDialog() override;

    // Moves the dialog to the middle of the 3-D view.
    void Centre();
    // The pause count +1 (pausing at above 0) or -1 (resuming at 0 or
    // below); nothing in a networked game.
    static void PauseOnShow();
    static void ResumeOnHide();
    // The control panel takes the wheel (5) and key-focus (4) roles.
    static void RolesBack();
    // Escape (kUIChar 27) hides the dialog: true; other characters false.
    bool HideOnEscape(const UIMessage& msg);
    // The game is networked (rules engine mode 2).
    static bool IsNetworked();
    // No screen switcher: the battle runs.
    static bool InBattle();
};
