// A 640 x 480 display that is never started, given to the application with
// a fresh user interface manager of the game's kind (its root not loaded).
#pragma once

#include "app/Display.h"
#include "app/GameApp.h"
#include "screens/UIManager.h"

namespace screentest {

inline UIManager* AttachTestDisplay(GameApp& app)
{
    app.mDisplay = new Display(640, 480, 640, 480, false, false);
    app.mDisplay->mWidth = 640;
    app.mDisplay->mHeight = 480;
    auto* ui = new UIManager;
    app.mDisplay->mUIManager = ui;
    ui->VUIManager::Initialize();
    return ui;
}

} // namespace screentest
