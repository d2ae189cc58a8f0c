// Input of the front end. The screens take their keys and clicks from the
// user interface before this handler; only the screenshot key does anything
// here.
#pragma once

#include "app/InputHandler.h"

class ShellInputHandler : public InputHandler
{
public:
    // The commands of the shell's bindings.
    static constexpr int kCommandTab = 0;
    static constexpr int kCommandEnter = 1;
    static constexpr int kCommandEscape = 2;
    static constexpr int kCommandSpace = 3;
    static constexpr int kCommandScreenshot = 4;

    bool Initialize() override;
    void HandleCommand(int command) override;
};
