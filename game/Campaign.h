// A named single-player campaign of one side: its scenarios in order, the
// player's progress and, per commander, the scenario in which the commander
// was lost. The progress lives in "campaign.svc" in the campaign's own
// folder below the save folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "core/String.h"
#include "game/Scenario.h"

class Campaign
{
public:
    static constexpr int kCommanderCount = 22;
    // A commander's entry while never lost.
    static constexpr int32_t kNeverLost = 22;
    // Numbers in the status file: side, current, replay flag, the 22 entries.
    static constexpr int kStatusValues = 3 + kCommanderCount;
    // The largest current scenario a status holds: the one after it can
    // still be numbered.
    static constexpr int32_t kLastScenarioIndex = INT32_MAX - 1;

    // Builds the save folder from the name and creates it when missing. A
    // name that cannot be a plain folder name (empty, "." or "..", holding
    // '/', '\', ':' or a byte below 0x20) gets no save folder: one log line,
    // nothing created, and saving or reading the status then fails.
    explicit Campaign(const String& name);
    virtual ~Campaign();

    Campaign(const Campaign&) = delete;
    Campaign& operator=(const Campaign&) = delete;

    // Reads the side's scenario list (1 "us.mis", 2 "china.mis") from the
    // scenarios folder. Other sides read nothing.
    void ReadScenarioList(int side);
    // Reads an open list: the words "NumberScenarios" and the count, then
    // the entries; an entry that ends early ends the list and the complete
    // ones stay. The scenario count is the number of entries read (a list
    // naming more or a negative count logs a line). Without the keyword
    // nothing is read.
    void ReadScenarioList(std::istream& list);
    // Writes the status file through a temporary file and a rename; on any
    // failure logs the error line with the reason and keeps the old file.
    // False on failure, with the reason (the system's text) in failure when
    // one is given.
    bool SaveCampaignStatus(std::string* failure = nullptr);
    // Reads the status numbers in order; fewer than 25 leave the rest. A
    // file that cannot be opened logs the error line and changes nothing.
    bool ReadCampaignStatus();
    // Takes the status numbers of the text in order (the reading part of
    // ReadCampaignStatus): a missing, bad or too large number ends it, and
    // so does a current scenario above kLastScenarioIndex (one log line).
    void ParseCampaignStatus(const char* text, size_t size);
    // To the next scenario: current + 1 (never above kLastScenarioIndex),
    // replay flag cleared, then saved. False when the save failed: the
    // members have moved on, the file has not (failure as for the save).
    bool AdvanceScenario(std::string* failure = nullptr);
    // Scenarios completed: current, minus 1 while the replay flag is set.
    int GetCompletedCount() const;
    // A copy of scenario i (a negative i means 0); past the end an empty
    // scenario, and the list does not grow.
    Scenario GetScenario(int i) const;
    // The status file's path; empty without a save folder.
    String GetStatusPath() const;

    // True when the name can be a folder of its own below the save folder.
    static bool IsUsableName(const char* name);
    // The folder the campaign folders live in, ending in '\'.
    static String GetSaveRoot();

    std::vector<Scenario> mScenarios;
    // Saved in "campaign.svc" (SaveCampaignStatus, ReadCampaignStatus).
    int32_t mSide;
    int32_t mCurrent;
    int32_t mReplayFlag;
    int32_t mCommanderLost[kCommanderCount];

    int32_t mScenarioCount;
    String mName;
    // Empty when the name was refused.
    String mSaveFolder;
};
