// The joining screen (screen 11): shown while this machine connects to a
// host. When the host asks for a password (game message 93) it opens its
// "PasswordDialog"; OK sends the typed password to the host (94) and the
// connection waits for admission again. Cancel goes back to the browser.
#pragma once

#include "screens/ProcessContainer.h"

class VTextComponent;

class JoiningMPGame : public ProcessContainer
{
  public:
    JoiningMPGame();
    ~JoiningMPGame() override;

    const String& GetClassName() const override;
    // Marks the dialog to pass its buttons' messages on, and masks the
    // password field.
    void FinishLoad() override;
    // Showing starts with the dialog hidden.
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    // Escape does nothing here.
    bool OnChar(const UIMessage& msg) override;
    void DrawImage(Surface* target) override;
    // 93 opens the dialog; every message then goes on to the children.
    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;

    // Sends the field's text to the host (94), empties the field and hides
    // the dialog. The text is never logged.
    void SendPassword();

    VContainer* PasswordDialog() const;
    VTextComponent* PasswordEntry() const;
};
