// The panel of the twelve action buttons with which the player orders the
// selected platoon: a press arms a command for the next click or issues the
// order at once through the battle's input handler.
#pragma once

#include "screens/ProcessContainer.h"

class VButton;

class PlatoonActions : public PlainPictureContainer
{
public:
    static constexpr int kFirstAction = 1;
    static constexpr int kLastAction = 12;

    const String& GetClassName() const override;
    bool SetDefaultAttributes() override;
    void FinishLoad() override;
    bool HandleMessage(const UIMessage& msg) override;
    // A press on the panel never reaches the battle.
    bool OnButtonDown(const UIMessage& msg) override;

    // The button of an action code 1-12 (GameInputHandler::ActionCode); null for other codes or a missing child.
    VButton* GetActionButton(int code) const;

    // The child name of an action code 1-12, null otherwise.
    static const char* ActionButtonName(int code);
    // The action code of a child name, 0 when it names no action button.
    static int ActionCodeOf(const String& name);
    // Issued at once (true) or armed for the next click (false).
    static bool IssuesAtOnce(int code);

private:
    // A press of a child: arms or issues its action; false for a child that
    // is no action button (which disarms).
    bool OnPressed(VComponent* sender);
};
