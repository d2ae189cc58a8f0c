// The action panel's button: its value is the tool-tip item the battle shows
// while the mouse is over it (a second item for four buttons when on), and
// its label sits in the lower left corner (the air strikes left).
#pragma once

#include "ui/VButton.h"

class SpecialActionBtn : public VButton
{
public:
    const String& GetClassName() const override;
    bool OnMouseEnter(const UIMessage& msg) override;
    bool OnMouseLeave(const UIMessage& msg) override;
    void DrawText(Surface* target) override;
    RECT PaintBounds() const override;

    // The item shown while the button of that value is on; the value itself
    // when it has no second item.
    static int OnItemOf(int value);
    // The text colour for the button's attributes, style and state.
    uint32_t LabelColor() const;
    // The label drawn now (the second one for a toggle in its on looks).
    const String& LabelText() const;
};
