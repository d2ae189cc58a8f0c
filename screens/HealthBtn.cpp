/*
 * Makes a button into a passive indicator: the mouse handlers decline their messages without
 * calling VButton's own handling, and SetDamageState maps a damage number onto the button's on,
 * highlighted and enabled states.
 */
#include "screens/HealthBtn.h"

#include "screens/ComponentNames.h"

HealthBtn::HealthBtn()
{
    mColor = 0;
    mPressedColor = mHighlightColor = mDisabledColor = mBackgroundColor = 0;
}

HealthBtn::~HealthBtn() = default;

const String& HealthBtn::GetClassName() const
{
    return kTypeHealthBtn;
}

bool HealthBtn::OnButtonDown(const UIMessage&)
{
    return false;
}

bool HealthBtn::OnButtonUp(const UIMessage&)
{
    return false;
}

bool HealthBtn::OnDoubleClick(const UIMessage&)
{
    return false;
}

bool HealthBtn::OnMouseEnter(const UIMessage&)
{
    return false;
}

bool HealthBtn::OnMouseLeave(const UIMessage&)
{
    return false;
}

void HealthBtn::SetDamageState(int state)
{
    // The highlight of a damaged vehicle is never taken back here.
    switch (state) {
    case 1:
        SetOn(false);
        SetAttribute(kAttrHighlighted, true);
        break;
    case 2:
        SetOn(true);
        break;
    // Values other than 1 and 2, negative ones included, are treated like 0.
    default:
        SetOn(false);
        SetAttribute(kAttrEnabled, true);
        break;
    }
}
