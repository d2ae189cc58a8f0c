// Small calls the screens make on widgets a layout may leave out (null
// pointers are skipped), on the display's cursor and on the front end's
// screen switcher.
#pragma once

#include <string>

#include "app/AppAccess.h"
#include "core/String.h"
#include "screens/ScreenSwitcher.h"
#include "ui/WidgetCalls.h"

// Shows the front-end screen of that ScreenSwitcher index; nothing while the
// application has no switcher (in battle).
inline void SwitchAppScreen(int index)
{
    if (ScreenSwitcher* switcher = AppScreenSwitcher())
        switcher->SwitchTo(index);
}

// The mouse cursor over the front end; nothing without a display.
inline void SetCursorShown(bool shown)
{
    if (Display* display = AppDisplay())
        display->mShowCursor = shown;
}

// The text as a std::string; a String without buffer reads as empty.
inline std::string StdText(const String& text)
{
    const char* bytes = text;
    return bytes != nullptr ? bytes : "";
}
