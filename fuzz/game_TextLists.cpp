// Reads arbitrary bytes as a text list: the first byte picks the scenario
// list, the commander list or the campaign status file, the rest is the
// file's text.
#include <cstdint>
#include <sstream>
#include <string>

#include "RulesEngineScope.h"
#include "game/Campaign.h"
#include "game/CommanderList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    RulesEngineScope scope;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // A refused name: the campaign touches no folder.
    Campaign campaign("");
    switch (data[0] % 3) {
    case 0: {
        std::istringstream list(text);
        campaign.ReadScenarioList(list);
        for (int i = -1; i <= static_cast<int>(campaign.mScenarios.size()); ++i)
            campaign.GetScenario(i).GetMissionFile();
        break;
    }
    case 1: {
        std::istringstream list(text);
        CommanderList commanders;
        commanders.Load(list);
        for (int i = -1; i <= CommanderList::kMaxCommanders; ++i)
            commanders.IsCommanderAvailable(i, commanders.GetProfile(i).mIndex, i % 2 == 0);
        break;
    }
    default:
        campaign.ParseCampaignStatus(text.data(), text.size());
        campaign.GetCompletedCount();
        campaign.AdvanceScenario();
        campaign.GetScenario(campaign.mCurrent);
        break;
    }
    return 0;
}
