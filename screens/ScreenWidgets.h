// Small calls the screens make on widgets a layout may leave out (null
// pointers are skipped), and on the display's cursor.
#pragma once

#include <string>

#include "app/AppAccess.h"
#include "core/String.h"
#include "ui/VComponent.h"

inline void ShowIf(VComponent* component, bool on)
{
    if (component != nullptr)
        component->Show(on);
}

inline void EnableIf(VComponent* component, bool on)
{
    if (component != nullptr)
        component->Enable(on);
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
