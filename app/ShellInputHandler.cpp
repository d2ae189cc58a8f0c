/*
 * Binds five keys of the front end to command numbers; only the one for Print Screen leads to an
 * action, a saved screenshot, while the other four pass through HandleCommand without effect.
 */
#include "app/ShellInputHandler.h"

#include "app/Display.h"
#include "app/GameApp.h"
#include "platform/win32/Messages.h"

bool ShellInputHandler::Initialize()
{
    AddBinding(kCommandEscape, MakeKeyEvent(VK_ESCAPE, false, false, false, false), false);
    AddBinding(kCommandSpace, MakeKeyEvent(VK_SPACE, false, false, false, false), false);
    AddBinding(kCommandTab, MakeKeyEvent(VK_TAB, false, false, false, false), false);
    AddBinding(kCommandEnter, MakeKeyEvent(VK_RETURN, false, false, false, false), false);
    // Print Screen acts on its release: the system sends no press for it.
    AddBinding(kCommandScreenshot, MakeKeyEvent(VK_SNAPSHOT, false, false, false, true), false);
    mInitialized = true;
    return true;
}

void ShellInputHandler::HandleCommand(int command)
{
    // Without a game or a display the screenshot is dropped silently.
    if (command == kCommandScreenshot && gGameApp != nullptr && gGameApp->mDisplay != nullptr)
        gGameApp->mDisplay->SaveScreenshot();
}
