// One entry of a side's campaign: the texts the campaign screens show for it
// (four of them from a briefing file in the language's text folder), two
// values and two numbers the screens use, and the name of its mission.
#pragma once

#include <cstdint>
#include <istream>

#include "core/String.h"

class Scenario
{
public:
    static constexpr int kTextCount = 4;
    // The four texts of the briefing file and the four list texts by what
    // the campaign screens use them for: the name, then the texts of the
    // three pre-mission pages (mBriefingText) and the speech files that
    // speak them (mListText, below the speech folder).
    static constexpr int kNamePage = 0;
    static constexpr int kBriefingPage = 1;
    static constexpr int kForceConfigPage = 2;
    static constexpr int kPlacementPage = 3;
    // Tokens of one list entry.
    static constexpr int kEntryTokens = 20;

    Scenario();
    virtual ~Scenario();
    Scenario(const Scenario&) = default;
    Scenario& operator=(const Scenario&) = default;

    // Reads one entry of an open scenario list with a tokenizer of its own,
    // then the entry's briefing file. The tokenizer reads whole lines, so
    // the rest of the line of the entry's last token, and the line after it
    // when that token ends its line, are gone afterwards: entries are
    // separated by a blank line. False when the entry ends before its 20
    // tokens (the members then hold what was read). A missing briefing
    // leaves the four briefing texts empty.
    bool Read(std::istream& list);
    // Reads the four briefing texts of the named file from the language's
    // "MissionBrief" folder. A name with a drive or ".." counts as missing;
    // any other name is reduced to its base name. False when the file is
    // missing or ends early (the texts read stay).
    bool ReadBriefing(const char* fileName);

    String GetMissionFile() const { return mMissionName; }

    String mBriefingText[kTextCount];
    String mListText[kTextCount];
    float mValue1;
    float mValue2;
    String mMissionName;
    int32_t mNumber1;
    int32_t mNumber2;
};
