#include "app/RenderCallbacks.h"

#include "app/Display.h"
#include "app/GameApp.h"
#include "common/renderer/Renderer.h"
#include "screens/UIManager.h"
#include "sound/MoviePlayer.h"

void RenderEmptyScene(Camera*)
{
    gRenderer.ClearViewport();
}

void RenderMovieOverlay()
{
    if (gGameApp != nullptr && gGameApp->mMoviePlayer != nullptr)
        gGameApp->mMoviePlayer->Update();
}

void RenderShellOverlay()
{
    if (gGameApp == nullptr || gGameApp->mDisplay == nullptr)
        return;
    Display* display = gGameApp->mDisplay;
    Surface* target = &gRenderer.mBackBuffer;
    display->UpdateCursor(target);
    if (display->mUIManager != nullptr)
        display->mUIManager->Draw(target);
    display->DrawCursor(target);
}

void DoNothing() {}
