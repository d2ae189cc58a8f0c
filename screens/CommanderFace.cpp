/*
 * Consumes presses and releases by returning true without calling VButton, so no button behaviour
 * runs, and leaves the mouse's entry unhandled.
 */
#include "screens/CommanderFace.h"

#include "screens/ComponentNames.h"

CommanderFace::CommanderFace() = default;

CommanderFace::~CommanderFace() = default;

const String& CommanderFace::GetClassName() const
{
    return kTypeCommanderFace;
}

bool CommanderFace::OnButtonDown(const UIMessage&)
{
    return true;
}

bool CommanderFace::OnButtonUp(const UIMessage&)
{
    return true;
}

bool CommanderFace::OnMouseEnter(const UIMessage&)
{
    return false;
}
