/*
 * Gives in-game dialogs their shared behaviour: centring, pausing, returning input roles to the
 * control panel and closing on Escape. PauseOnShow and ResumeOnHide work on one pause count in the
 * app and have to be called in pairs, so with two dialogs open the game resumes after both have
 * closed.
 */
#include "screens/InGameDialog.h"

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Viewport.h"
#include "screens/ControlPanel.h"
#include "screens/PlatoonPanelLinks.h"
#include "ui/VUIManager.h"

InGameDialog::InGameDialog() = default;

InGameDialog::~InGameDialog() = default;

bool InGameDialog::IsNetworked()
{
    return PlatoonPanelLinks::IsNetworked();
}

bool InGameDialog::InBattle()
{
    return gGameApp == nullptr || gGameApp->mScreenSwitcher == nullptr;
}

void InGameDialog::Centre()
{
    if (gGameApp == nullptr)
        return;
    int originX = 0;
    int originY = 0;
    if (gRenderer.mCurrentViewport != nullptr) {
        originX = static_cast<int>(gRenderer.mCurrentViewport->mData.dwX);
        originY = static_cast<int>(gRenderer.mCurrentViewport->mData.dwY);
    }
    // In a view 640 wide with its origin at 0, a dialog 200 wide lands at x = (640 - 200) / 2 =
    // 220.
    MoveTo(originX + (gGameApp->GetViewWidth() - mWidth) / 2, originY + (gGameApp->GetViewHeight() - mHeight) / 2);
}

void InGameDialog::PauseOnShow()
{
    // A networked game is not paused, and ResumeOnHide makes the same test so the count stays
    // balanced.
    if (gGameApp == nullptr || IsNetworked())
        return;
    gGameApp->mPauseCount += 1;
    if (gGameApp->mPauseCount > 0)
        gGameApp->Pause();
}

void InGameDialog::ResumeOnHide()
{
    if (gGameApp == nullptr || IsNetworked())
        return;
    gGameApp->mPauseCount -= 1;
    if (gGameApp->mPauseCount <= 0)
        gGameApp->Resume();
}

void InGameDialog::RolesBack()
{
    VUIManager* manager = VUIManager::Current();
    ControlPanel* panel = AppControlPanel();
    if (manager == nullptr || panel == nullptr)
        return;
    manager->SetRoleComponent(panel, VUIManager::kRoleWheel);
    manager->SetRoleComponent(panel, VUIManager::kRoleKeyFocus);
}

bool InGameDialog::HideOnEscape(const UIMessage& msg)
{
    if (msg.type != kUIChar || msg.param1 != kKeyEscape)
        return false;
    Show(false);
    return true;
}
