/*
 * Binds three keys to a single command and stops the playing movie on that command or on a mouse
 * button's release.
 */
#include "app/MovieInputHandler.h"

#include "app/GameApp.h"
#include "platform/win32/Messages.h"
#include "sound/MoviePlayer.h"

namespace {

void StopMovie()
{
    if (gGameApp != nullptr && gGameApp->mMoviePlayer != nullptr)
        gGameApp->mMoviePlayer->Stop();
}

} // namespace

bool MovieInputHandler::Initialize()
{
    // All keys share command 0 because HandleCommand ignores the number. Modifiers are part of the
    // key, so Shift+Escape finds no binding.
    AddBinding(0, MakeKeyEvent(VK_ESCAPE, false, false, false, false), false);
    AddBinding(0, MakeKeyEvent(VK_SPACE, false, false, false, false), false);
    AddBinding(0, MakeKeyEvent(VK_RETURN, false, false, false, false), false);
    mInitialized = true;
    return true;
}

bool MovieInputHandler::MouseUp(int, int, int, bool, bool, bool)
{
    StopMovie();
    return true;
}

void MovieInputHandler::HandleCommand(int)
{
    StopMovie();
}
