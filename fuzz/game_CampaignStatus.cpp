// Reads arbitrary bytes as a campaign's scenario list (up to the first NUL)
// and its status file (the rest) the way the game takes a campaign up: the
// list, the status numbers, then the rules engine selecting the current
// scenario, asks what the report and the campaign's end test ask, and moves
// on to the next scenario. The campaign has no save folder, so nothing is
// written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "RulesEngineScope.h"
#include "game/Campaign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RulesEngineScope scope;
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(text, 0, size);
    const size_t listSize = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size;
    const size_t statusAt = nul != nullptr ? listSize + 1 : size;

    auto* campaign = new Campaign(String(""));
    std::istringstream list(std::string(text, listSize));
    campaign->ReadScenarioList(list);
    if (campaign->mScenarioCount < 0 || static_cast<size_t>(campaign->mScenarioCount) != campaign->mScenarios.size())
        std::abort();
    campaign->ParseCampaignStatus(text + statusAt, size - statusAt);
    campaign->GetCompletedCount();
    campaign->GetScenario(campaign->mCurrent);
    // The rules engine owns the campaign from here.
    scope.mRules.SetCampaign(campaign);
    scope.mRules.SelectScenario(campaign->mCurrent);
    // A won battle moves the campaign on (the status may hold the largest number).
    campaign->AdvanceScenario();
    scope.mRules.SelectScenario(campaign->mCurrent);
    return 0;
}
