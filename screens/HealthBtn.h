// A vehicle's health under its icon: the normal look for an intact
// vehicle, the highlighted one for a damaged and the pressed one for a
// destroyed vehicle. It never reacts to the mouse.
#pragma once

#include "ui/VButton.h"

class HealthBtn : public VButton
{
public:
    HealthBtn();
    ~HealthBtn() override;

    const String& GetClassName() const override;
    bool OnButtonDown(const UIMessage& msg) override;
    bool OnButtonUp(const UIMessage& msg) override;
    bool OnDoubleClick(const UIMessage& msg) override;
    bool OnMouseEnter(const UIMessage& msg) override;
    bool OnMouseLeave(const UIMessage& msg) override;
    // Shows a damage state: 0 intact, 1 damaged, 2 destroyed.
    void SetDamageState(int state);
};
