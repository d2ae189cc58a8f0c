// The switch from the front end to the battle's interface.
#include "app/Display.h"
#include "app/GameApp.h"
#include "core/LogStream.h"
#include "screens/ComponentNames.h"
#include "screens/ControlPanel.h"
#include "screens/ScreenSwitcher.h"
#include "screens/UIManager.h"
#include "ui/VContainer.h"

// Works on the layout root that is current at the call, so the battle layout has to be in place
// first. Wherever the application exists its panel pointer is rewritten, to null if there is no
// root or no panel, so it cannot keep pointing into an earlier layout.
void UIManager::EnterBattleInterface()
{
    auto* root = dynamic_cast<VContainer*>(mRoot);
    if (root == nullptr || gGameApp == nullptr) {
        if (gGameApp != nullptr)
            gGameApp->mControlPanel = nullptr;
        gLogStream << "EnterBattleInterface: no layout root; the battle runs without a control panel\n";
        gLogStream.Flush();
        return;
    }
    if (gGameApp->mDisplay != nullptr)
        root->SetSize(gGameApp->mDisplay->mWidth, gGameApp->mDisplay->mHeight);
    // A layout without a control panel gives a battle without one.
    auto* panel = root->FindOptional<ControlPanel>(kTypeControlPanel);
    gGameApp->mControlPanel = panel;
    if (panel != nullptr) {
        // Binding comes before Show(true) below, so the panel has its children by the time it
        // appears.
        panel->BindChildren();
    } else {
        gLogStream << "EnterBattleInterface: the layout has no ControlPanel\n";
        gLogStream.Flush();
    }
    if (gGameApp->mScreenSwitcher != nullptr) {
        if (VComponent* screen = gGameApp->mScreenSwitcher->GetCurrentScreen())
            screen->Show(false);
    }
    if (panel != nullptr)
        panel->Show(true);
}
