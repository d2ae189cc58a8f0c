/*
 * Reuses the briefing loading screen but offers messages to PlanningTabs first and passes the rest
 * to ProcessContainer, skipping EnterBriefing's own handling.
 */
#include "screens/EnterMPBriefing.h"

#include "screens/ComponentNames.h"
#include "screens/PlanningTabs.h"

EnterMPBriefing::EnterMPBriefing() = default;

EnterMPBriefing::~EnterMPBriefing() = default;

const String& EnterMPBriefing::GetClassName() const
{
    return kTypeEnterMPBriefing;
}

bool EnterMPBriefing::HandleMessage(const UIMessage& msg)
{
    if (PlanningTabs::OnPopupAnswer(msg))
        return true;
    return ProcessContainer::HandleMessage(msg);
}
