// The front end's first screen (switcher index 0): single player,
// multiplayer, options, credits and exit, with the program's version shown
// in "VersionNum". A plain container: it takes no game messages and no
// per-frame update. It holds the key focus so that Escape quits.
#pragma once

#include "ui/VContainer.h"

class MainMenu : public VContainer
{
public:
    // Takes the current manager's key-focus role.
    MainMenu();
    ~MainMenu() override;

    const String& GetClassName() const override;
    // Shows "v" and the rules engine's game version in "VersionNum" when the
    // layout has it.
    void FinishLoad() override;
    // Button activations by exact (case-sensitive) name; an activation from
    // the pop-up is consumed; everything else goes to the container.
    bool HandleMessage(const UIMessage& msg) override;
    // Escape quits at once; no other key is handled or passed on.
    bool OnKeyDown(const UIMessage& msg) override;

private:
    bool OnButton(const String& name);
};
