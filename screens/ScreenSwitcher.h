// The front end's screen switcher: it knows the front-end screens by index
// and shows one at a time. The application holds one while the front end
// runs (GameApp::mScreenSwitcher). Only the current screen's index is
// declared so far; finding the screens and switching between them come with
// the screen base.
#pragma once

class ScreenSwitcher
{
public:
    static constexpr int kMainMenu = 0;
    static constexpr int kMultiplayerSetup = 5;
    static constexpr int kLoadScreen = 10;

    ScreenSwitcher();
    virtual ~ScreenSwitcher();

    ScreenSwitcher(const ScreenSwitcher&) = delete;
    ScreenSwitcher& operator=(const ScreenSwitcher&) = delete;

    // Index of the screen shown now.
    int mCurrentIndex;
};
