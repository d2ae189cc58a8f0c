// Small calls on widgets a layout may leave out or make of another class:
// null pointers are skipped.
#pragma once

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

// The text of a label whichever widget the layout made it: static texts and
// buttons take it as it is, text boxes wrap it into their rows, text fields
// hold it; the widget is then drawn again. Other widgets and null: nothing.
void SetLabelText(VComponent* label, const String& text);
