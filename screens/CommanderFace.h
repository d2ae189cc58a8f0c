// The commander's portrait on the platoon panel; presses on it are
// swallowed and it never highlights.
#pragma once

#include "ui/VButton.h"

class CommanderFace : public VButton
{
public:
    CommanderFace();
    ~CommanderFace() override;

    const String& GetClassName() const override;
    bool OnButtonDown(const UIMessage& msg) override;
    bool OnButtonUp(const UIMessage& msg) override;
    bool OnMouseEnter(const UIMessage& msg) override;
};
