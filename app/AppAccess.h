// The application's own managers as the interface and input code reach them
// through the application object; each is null while it does not exist (no
// display, no battle, or a test that did not make it).
#pragma once

#include "app/Display.h"
#include "app/GameApp.h"

class ControlPanel;
class Options;
class ScreenSwitcher;
class StrategicView;

inline Display* AppDisplay()
{
    return gGameApp != nullptr ? gGameApp->mDisplay : nullptr;
}

inline UIManager* AppUIManager()
{
    Display* display = AppDisplay();
    return display != nullptr ? display->mUIManager : nullptr;
}

inline Cursor* AppCursor()
{
    Display* display = AppDisplay();
    return display != nullptr ? display->mCursor : nullptr;
}

inline TextPanel* AppTextPanel()
{
    Display* display = AppDisplay();
    return display != nullptr ? display->mTextPanel : nullptr;
}

inline CompassDial* AppCompass()
{
    Display* display = AppDisplay();
    return display != nullptr ? display->mCompass : nullptr;
}

inline Options* AppOptions()
{
    return gGameApp != nullptr ? gGameApp->mOptions : nullptr;
}

// The battle's control panel (not owned by the application).
inline ControlPanel* AppControlPanel()
{
    return gGameApp != nullptr ? gGameApp->mControlPanel : nullptr;
}

inline StrategicView* AppStrategicView()
{
    return gGameApp != nullptr ? gGameApp->mStrategicView : nullptr;
}

// The network game's session; null without one.
inline MultiplayerSession* AppSession()
{
    return gGameApp != nullptr ? gGameApp->mSession : nullptr;
}

// The front end's screen switcher; the battle has none.
inline ScreenSwitcher* AppScreenSwitcher()
{
    return gGameApp != nullptr ? gGameApp->mScreenSwitcher : nullptr;
}
