// Small widget types of the battle layout: a plain component and a
// drop-down list that give the interface back the local force's selected
// platoon on a left release, and the strategic/tactical view toggle.
#pragma once

#include "ui/VButton.h"
#include "ui/VComponent.h"
#include "ui/VDropDownListBox.h"

class ActionComponent : public VComponent
{
public:
    const String& GetClassName() const override;
    bool OnButtonUp(const UIMessage& msg) override;
};

class ActionDropDown : public VDropDownListBox
{
public:
    const String& GetClassName() const override;
    bool OnButtonUp(const UIMessage& msg) override;
    bool OnDoubleClick(const UIMessage& msg) override;
    // Reports the value as the battle's hovered tool-tip item.
    bool OnMouseEnter(const UIMessage& msg) override;
    bool OnMouseLeave(const UIMessage& msg) override;
};

class StratTacBtn : public VButton
{
public:
    const String& GetClassName() const override;
    // No highlight while something is being dragged.
    bool OnMouseEnter(const UIMessage& msg) override;
};

// After a left release on a battle widget: when the local force's selected
// platoon is not the one the interface shows, it becomes the shown one.
void ReselectLocalPlatoon(const UIMessage& msg);
