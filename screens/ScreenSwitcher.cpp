#include "screens/ScreenSwitcher.h"

ScreenSwitcher::ScreenSwitcher() : mCurrentIndex(kMainMenu) {}

ScreenSwitcher::~ScreenSwitcher() = default;
