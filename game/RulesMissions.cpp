// The rules engine's mission and campaign selection and its commander lists.
#include "game/RulesEngine.h"

#include "game/Campaign.h"
#include "game/MessageArg.h"

// Slot 0 keeps its player and points. SelectMission and SetMissionDescriptor both call this first,
// so a mission chosen in a networked session starts with the other slots unassigned.
void RulesEngine::ResetNetworkedForceSlots()
{
    if (mSessionMode != kSessionNetworked)
        return;
    for (int slot = 1; slot < kForceSlots; ++slot) {
        AssignForceToPlayer(slot, kNetIdIllegal);
        mForcePoints[slot] = kDefaultForcePoints;
    }
}

bool RulesEngine::SelectMission(const char* indexFile)
{
    ResetNetworkedForceSlots();
    return mMission.ReadFromFile(indexFile);
}

void RulesEngine::SetMissionDescriptor(const MissionDescriptor& descriptor)
{
    ResetNetworkedForceSlots();
    mMission = descriptor;
}

void RulesEngine::SetCampaign(Campaign* campaign)
{
    // The engine owns the campaign and deletes the one it replaces. Passing the current pointer
    // again must skip the delete, since the object is used just below.
    if (campaign != mCampaign) {
        delete mCampaign;
        mCampaign = campaign;
    }
    if (mCampaign != nullptr)
        SelectScenario(mCampaign->mCurrent);
}

bool RulesEngine::SelectScenario(int index)
{
    mScenarioIndex = index;
    if (mCampaign == nullptr)
        return false;
    const Scenario scenario = mCampaign->GetScenario(index);
    return SelectMission(scenario.GetMissionFile());
}

CommanderList* RulesEngine::GetCommanderList(int force)
{
    if (force < 1 || force >= kForceSlots)
        return nullptr;
    // The array has no entry for force 0, so force 1 reads mCommanders[0].
    return &mCommanders[force - 1];
}
