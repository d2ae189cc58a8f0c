// The mission briefing, the first pre-mission page of a campaign scenario
// (screen 3): the strategic map over the whole display behind the controls,
// the officer of the player's side speaking the briefing, and the first
// three objectives of the player's force, one at a time.
#pragma once

#include "screens/MissionBriefObjectives.h"
#include "screens/MissionBriefPage.h"
#include "screens/ProcessContainer.h"

class MissionBrief : public ProcessContainer
{
public:
    MissionBrief();
    ~MissionBrief() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    // Starts a requested speech after painting, only while visible.
    void Paint(Surface* target, int a, int b, int c, int d) override;
    // Itself, then the map over the whole display, then the children.
    void Draw(Surface* target) override;

    MissionBriefObjectives mObjectives;
    MissionBriefPage mPage;

private:
    bool OnPressed(VComponent* sender);
    bool OnActivated(VComponent* sender);
};
