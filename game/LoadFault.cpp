/*
 * Keeps a single load-failure reason for the whole program and turns it into a sentence for the
 * player. The Describe functions prefer the kept reason and otherwise build a sentence from the
 * mission or journal name at hand, so a failed step that stored nothing still gets an explanation.
 * FailedStartText then joins that sentence to the caller's stock text.
 */
#include "game/LoadFault.h"

#include <algorithm>

#include "app/GameApp.h"
#include "game/RulesEngine.h"
#include "game/ScenarioFileName.h"

namespace {

// Paths are built Windows-style; the player reads them as this system spells them.
std::string Shown(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string& Kept()
{
    // Built on first use and shared by every function here. GetLoadFault hands out a reference to
    // it, so a later set or clear changes what the holder sees.
    static std::string reason;
    return reason;
}

} // namespace

const std::string& GetLoadFault()
{
    return Kept();
}

void SetLoadFault(const std::string& reason)
{
    if (Kept().empty())
        Kept() = Shown(reason);
}

void ClearLoadFault()
{
    Kept().clear();
}

std::string DescribeFailedStart(const GameApp& app)
{
    if (!Kept().empty())
        return Kept();
    if (app.mRulesEngine == nullptr)
        return "No game session to start a mission in.";
    const MissionDescriptor& mission = app.mRulesEngine->mMission;
    if (!mission.mValid) {
        if (app.mMissionFile.Length() == 0)
            return "No mission is selected.";
        // A failed index read leaves the descriptor cleared, without a name, so the application's
        // own selection is named instead.
        return Shown(std::string("The mission index file of ") + static_cast<const char*>(app.mMissionFile) +
                     " cannot be read.");
    }
    return Shown(std::string("Mission ") + static_cast<const char*>(mission.mMissionFile) + " cannot be loaded.");
}

std::string DescribeFailedJournalLoad(const char* journalFile)
{
    if (!Kept().empty())
        return Kept();
    return std::string("The saved battle ") + static_cast<const char*>(PlainFileName(journalFile)) +
           " cannot be loaded.";
}

std::string FailedStartText(const char* stock, const std::string& reason)
{
    // A std::string must not be built from null, so a null stock text counts as empty.
    const std::string text = stock != nullptr ? stock : "";
    if (reason.empty())
        return text;
    if (text.empty())
        return reason;
    return text + " " + reason;
}
