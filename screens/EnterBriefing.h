// The briefing loading screen (screen 15): shown while the campaign set-up
// unloads the old mission and loads the chosen one before the briefing. It
// shows the scenario's name, a status line and a progress bar over the
// three steps of that load; the player cannot leave it with the keyboard.
#pragma once

#include "screens/ProcessContainer.h"

class EnterBriefing : public ProcessContainer
{
public:
    // The status line's place as a fraction of the display height.
    static constexpr float kLoadingTextY = 0.703125f;

    EnterBriefing();
    ~EnterBriefing() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    // A pop-up answer (a type-24 message with a sender) is swallowed.
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    void DrawImage(Surface* target) override;
    // The children, then the progress bar over the briefing load's steps.
    void DrawChildren(Surface* target) override;
    // Only while this is the current screen.
    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;

    VComponent* mLoadingText;
    VComponent* mStatusBar;
    VComponent* mScreenNameText;
};
