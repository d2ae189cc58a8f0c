/*
 * Drives Campaign and Scenario against a temporary installation, covering the saved status, the
 * scenario lists and the briefings. A test typically writes input files below the installation
 * folder, lets a campaign read or save, and compares the members, the file contents and the
 * captured log lines. Constructing a campaign creates its folder below save/ but no status file;
 * that appears with the first save, which advancing also performs. Reading is lenient: what can be
 * read is taken, and the rest keeps its value or is left out.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "fixtures/FileSizeLimit.h"
#include "fixtures/LogCapture.h"
#include "game/Campaign.h"
#include "game/InstalledGame.h"

namespace {

namespace fs = std::filesystem;

using gametest::Str;

// The exact status file expected from a save: side, current scenario and replay flag, then 22
// commander values, one number to a line. The default of 22 is what a new campaign holds for each
// commander, so StatusText(2, 0, 1) is "2", "0", "1" and 22 lines of "22".
std::string StatusText(int side, int current, int flag, int lost = 22)
{
    std::string text = std::to_string(side) + "\n" + std::to_string(current) + "\n" + std::to_string(flag) + "\n";
    for (int i = 0; i < 22; ++i)
        text += std::to_string(lost) + "\n";
    return text;
}

// Every path below the folder.
std::set<std::string> Tree(const fs::path& root)
{
    // Paths relative to the root in a sorted set let two snapshots be compared with ==, whatever
    // order the iterator visits them in. Folders are listed as well as files.
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        paths.insert(fs::relative(entry.path(), root).string());
    return paths;
}

// Every test gets a new installation, as gtest builds a new fixture for each, so files of one test
// cannot reach another.
class CampaignTest : public ::testing::Test
{
protected:
    gametest::InstalledGame mGame;
    TempFolder& Folder() { return mGame.mFolder; }
};

TEST_F(CampaignTest, ConstructionCreatesTheFolderAndSavesTheStatusLines)
{
    Campaign campaign("Long March");
    EXPECT_TRUE(fs::is_directory(Folder().Path() / "save" / "Long March"));
    campaign.mSide = 2;
    ASSERT_TRUE(campaign.SaveCampaignStatus());
    // Only the side was set, so this also pins the values of a new campaign: current scenario 0
    // and replay flag 1.
    EXPECT_EQ(Folder().Read("save/Long March/campaign.svc"), StatusText(2, 0, 1));

    campaign.mCurrent = 3;
    campaign.mReplayFlag = 1;
    // Advancing moves 3 to 4, clears the replay flag and saves without a separate call; the file
    // is read back to show it.
    campaign.AdvanceScenario();
    const std::string saved = Folder().Read("save/Long March/campaign.svc");
    // Six characters are the first three lines: three digits, each with its newline.
    EXPECT_EQ(saved.substr(0, 6), "2\n4\n0\n");

    // A second campaign of the same name keeps the folder and its file.
    Campaign again("Long March");
    EXPECT_EQ(Folder().Read("save/Long March/campaign.svc"), saved);
}

TEST_F(CampaignTest, CompletedCountAndScenarioCopies)
{
    Campaign campaign("c");
    campaign.mCurrent = 4;
    campaign.mReplayFlag = 1;
    // The completed count leaves out the current scenario while the replay flag is set: 4 gives 3
    // with the flag and 4 without it.
    EXPECT_EQ(campaign.GetCompletedCount(), 3);
    campaign.mReplayFlag = 0;
    EXPECT_EQ(campaign.GetCompletedCount(), 4);

    Scenario first;
    first.mMissionName = "ridge1";
    campaign.mScenarios.push_back(first);
    // A negative index is answered with the first entry, unlike one past the end.
    EXPECT_STREQ(campaign.GetScenario(-5).mMissionName, "ridge1");
    // Past the end: an empty scenario, and the list does not grow.
    for (int index : {1, 2000000000}) {
        const Scenario empty = campaign.GetScenario(index);
        EXPECT_EQ(empty.mMissionName.Length(), 0) << index;
        // An empty scenario is not all zeros: its mNumber2 is 2.
        EXPECT_EQ(empty.mNumber2, 2) << index;
    }
    EXPECT_EQ(campaign.mScenarios.size(), 1u);
}

TEST_F(CampaignTest, ReadingTakesTheNumbersThereAreAndKeepsTheRest)
{
    Campaign campaign("c");
    // Marks beyond the numbers in the file, different from the default 22, to show that a short
    // file leaves them alone.
    campaign.mCommanderLost[9] = 5;
    campaign.mCommanderLost[10] = 6;
    // Ten numbers separated by a mix of spaces, LF and CR LF: side 2, current 7, flag 0, then
    // seven commander values for indexes 0 to 6. Line breaks carry no meaning to the reader.
    Folder().Write("save/c/campaign.svc", "2 7\n0\r\n3 3 3 3 3\n3 -1 \n");
    ASSERT_TRUE(campaign.ReadCampaignStatus());
    EXPECT_EQ(campaign.mSide, 2);
    EXPECT_EQ(campaign.mCurrent, 7);
    EXPECT_EQ(campaign.mReplayFlag, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(campaign.mCommanderLost[i], 3) << i;
    EXPECT_EQ(campaign.mCommanderLost[5], 3);
    EXPECT_EQ(campaign.mCommanderLost[6], -1);
    // The first index the file does not reach still has its value from construction.
    EXPECT_EQ(campaign.mCommanderLost[7], 22);
    EXPECT_EQ(campaign.mCommanderLost[9], 5);
    EXPECT_EQ(campaign.mCommanderLost[10], 6);

    // A word, or a number too large, ends the reading.
    Folder().Write("save/c/campaign.svc", "1 99999999999 4\n");
    // 99999999999 does not fit in 32 bits, so only the side is taken and the 4 after it is not
    // reached. The call still succeeds, and the current scenario stays 7 from the reading before.
    ASSERT_TRUE(campaign.ReadCampaignStatus());
    EXPECT_EQ(campaign.mSide, 1);
    EXPECT_EQ(campaign.mCurrent, 7);
}

// A current scenario with no index after it is refused where it is read:
// one line, and it and the numbers after it stay as they were.
TEST_F(CampaignTest, ACurrentScenarioWithoutANextIndexIsRefused)
{
    // The expected values after reading, and how many lines about the current scenario are logged.
    struct Case
    {
        const char* text;
        int32_t current;
        int32_t replay;
        int lines;
    };
    // 2147483647 is refused because adding one would overflow int32_t. One less is
    // kLastScenarioIndex and is accepted, as is a negative number; only the upper end is checked
    // here.
    const Case cases[] = {
        {"2 2147483647 1", 4, 0, 1},
        {"2 2147483646 1", Campaign::kLastScenarioIndex, 1, 0},
        {"2 -5 1", -5, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Campaign campaign("c");
        // Both values differ from those in the files, so a kept member can be told from one that
        // was read.
        campaign.mCurrent = 4;
        campaign.mReplayFlag = 0;
        Folder().Write("save/c/campaign.svc", c.text);
        CapturedLog log;
        // A refused scenario number does not make the reading fail, and the side before it has
        // already been taken.
        ASSERT_TRUE(campaign.ReadCampaignStatus());
        EXPECT_EQ(campaign.mSide, 2);
        EXPECT_EQ(campaign.mCurrent, c.current);
        EXPECT_EQ(campaign.mReplayFlag, c.replay);
        EXPECT_EQ(log.Count("current scenario"), c.lines);
        // Advancing never passes the largest index either.
        campaign.AdvanceScenario();
        // The second case starts at kLastScenarioIndex itself, where a plain increment would pass
        // the limit.
        EXPECT_LE(campaign.mCurrent, Campaign::kLastScenarioIndex);
    }
}

TEST_F(CampaignTest, AMissingStatusFileLogsAndKeepsTheMembers)
{
    Campaign campaign("c");
    campaign.mCurrent = 2;
    CapturedLog log;
    // The constructor made only the folder, so there is no status file to open.
    EXPECT_FALSE(campaign.ReadCampaignStatus());
    EXPECT_TRUE(log.Contains("ERROR loading file " + Folder().Win("save") + "\\c\\campaign.svc in "
                             "Campaign::ReadCampaignStatus!"));
    EXPECT_EQ(campaign.mCurrent, 2);
}

// A status that cannot be written logs the error line with the reason and
// gives the reason to the caller; the old file stays whole and no temporary
// file is left. Advancing moves the members on and says the same.
TEST_F(CampaignTest, AFailedWriteSaysWhyAndKeepsTheOldFile)
{
    // One way for a write to fail, with the reason expected in both the log and the caller's
    // string.
    struct Case
    {
        const char* name;
        const char* campaign;
        const char* folder; // the save folder below the installation; "" keeps the campaign's
        rlim_t limit;       // RLIM_INFINITY: none
        const char* reason;
    };
    // The 10-byte limit is far below the length of a status with 25 numbers. In the second case
    // "plain" is a file, so no folder can exist below it. In the third, ".." is refused as a name
    // and the campaign has no folder.
    const Case cases[] = {
        {"past the file-size limit", "c", "", 10, "The file size exceeds the limit allowed and cannot be saved."},
        {"a folder below a file", "c", "plain/c", RLIM_INFINITY, "The system cannot find the path specified."},
        {"no save folder", "..", "", RLIM_INFINITY, "The campaign has no save folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before any limit is in force, and again for each case, so that every case starts
        // with a whole old file.
        Folder().Write("save/c/campaign.svc", "1\n2\n");
        Folder().Write("plain", "a file");
        // Saves, then advances, and packs the outcome into one string: failed or written, the two
        // reasons, the current scenario and two log counts. One value serves both ways of running
        // it, directly or under the file-size limit.
        const auto save = [&] {
            Campaign campaign(c.campaign);
            if (*c.folder != '\0')
                campaign.mSaveFolder = Folder().Win(c.folder).c_str();
            campaign.mCurrent = 4;
            CapturedLog log;
            std::string saved, advanced;
            const bool written = campaign.SaveCampaignStatus(&saved);
            const bool moved = campaign.AdvanceScenario(&advanced);
            return std::string(written || moved ? "written" : "failed") + "|" + saved + "|" + advanced + "|" +
                   std::to_string(campaign.mCurrent) + "|" + std::to_string(log.Count("ERROR saving file ")) + "|" +
                   std::to_string(log.Count("SaveCampaignStatus! " + std::string(c.reason)));
        };
        // Only the first case needs the limit; an empty result means that the run did not survive
        // the write.
        const std::optional<std::string> said =
            c.limit == RLIM_INFINITY ? save() : fixtures::RunWithFileSizeLimit(c.limit, save);
        ASSERT_TRUE(said.has_value()) << "the write past the limit ended the process";
        // The current scenario is 5 although nothing was written: advancing moves on from 4 before
        // its save fails. Two failed saves log two error lines, both with the reason.
        EXPECT_EQ(*said, std::string("failed|") + c.reason + "|" + c.reason + "|5|2|2");
        EXPECT_EQ(Folder().Read("save/c/campaign.svc"), "1\n2\n");
        // The one path is campaign.svc itself.
        EXPECT_EQ(Tree(Folder().Path() / "save" / "c").size(), 1u) << "a temporary file was left";
    }
}

TEST_F(CampaignTest, HostileNamesCreateNothing)
{
    // Parent and current folder, both kinds of separator, a drive prefix, the empty name and
    // control characters.
    const char* names[] = {"..", ".", "a/b", "a\\b", "C:x", "", "\x01", "tab\there", "../../escape"};
    const std::set<std::string> before = Tree(Folder().Path());
    for (const char* name : names) {
        CapturedLog log;
        Campaign campaign(name);
        EXPECT_EQ(campaign.mSaveFolder.Length(), 0) << name;
        EXPECT_FALSE(campaign.SaveCampaignStatus()) << name;
        EXPECT_FALSE(campaign.ReadCampaignStatus()) << name;
        // The name is complained about once in total, although a save and a read follow the
        // construction; each of those logs its own error.
        EXPECT_EQ(log.Count("cannot be a folder"), 1) << name;
        EXPECT_EQ(log.Count("ERROR saving file "), 1) << name;
        EXPECT_EQ(log.Count("ERROR loading file "), 1) << name;
        EXPECT_FALSE(log.Contains("\x01")) << "control bytes are escaped in the log";
    }
    // The names were tried against one installation, so a single comparison at the end covers them
    // together.
    EXPECT_EQ(Tree(Folder().Path()), before);
    // save/../../escape would land beside the installation folder, where the comparison of the
    // trees does not look.
    EXPECT_FALSE(fs::exists(Folder().Path().parent_path() / "escape"));
}

// One list entry of 20 tokens on two lines (11 and 9 tokens).
std::string Entry(int k, const std::string& brief, bool blankAfter)
{
    // For k = 1 the mission is "mission1" and the two numbers are 10 and 11, so a value in a wrong
    // place shows which entry it came from.
    const std::string n = std::to_string(k);
    return "\"E" + n + "\" x " + brief + " L1 \"list " + n + " one\" L2 two" + n + " L3 three" + n + " L4 four" + n +
           "\nValues 1.5 2.5 M mission" + n + " N1 " + n + "0 N2 " + n + "1\n" + (blankAfter ? "\n" : "");
}

// After each entry the reader drops one more line. A blank line between entries is what it is
// meant to drop; without one, the next entry loses its first line.
TEST_F(CampaignTest, ScenarioListsKeepTheLineSwallowingRule)
{
    // Four texts: a quoted one may hold spaces, and the comment up to the end of the line is
    // skipped. No brief2.txt is written, so entry 2 has a missing briefing.
    Folder().Write("text/english/MissionBrief/brief1.txt", "\"Title one\" Body // comment\n\"Goal\" End\n");
    Folder().Write("text/english/MissionBrief/brief3.txt", "A B C D\n");
    struct Case
    {
        const char* name;
        std::string text;
        size_t scenarios;
    };
    // An entry cut short is left out, and a count far above the entries stops at the end of the
    // text.
    const Case cases[] = {
        {"count 0", "NumberScenarios 0\n" + Entry(1, "brief1.txt", true), 0},
        {"no keyword", "Scenarios 1\n" + Entry(1, "brief1.txt", true), 0},
        {"blank lines", "NumberScenarios 3\n" + Entry(1, "brief1.txt", true) + Entry(2, "brief2.txt", true) +
                            Entry(3, "brief3.txt", true), 3},
        {"no blank lines", "NumberScenarios 3\n" + Entry(1, "brief1.txt", false) + Entry(2, "brief2.txt", false) +
                               Entry(3, "brief3.txt", false), 2},
        {"incomplete last entry", "NumberScenarios 3\n" + Entry(1, "brief1.txt", true) + "\"E2\" x brief2.txt L1\n",
         1},
        {"count above the entries", "NumberScenarios 2000000000\n" + Entry(1, "brief1.txt", true), 1},
    };
    for (const Case& c : cases) {
        Campaign campaign("c");
        std::istringstream list(c.text);
        campaign.ReadScenarioList(list);
        ASSERT_EQ(campaign.mScenarios.size(), c.scenarios) << c.name;
        if (c.scenarios == 0)
            continue;
        const Scenario& first = campaign.mScenarios[0];
        // The quotes keep "list 1 one" together as one token; the labels L1 to L4 between the
        // texts are not stored.
        EXPECT_STREQ(first.mListText[0], "list 1 one") << c.name;
        EXPECT_STREQ(first.mListText[3], "four1") << c.name;
        EXPECT_FLOAT_EQ(first.mValue1, 1.5f) << c.name;
        EXPECT_FLOAT_EQ(first.mValue2, 2.5f) << c.name;
        EXPECT_STREQ(first.GetMissionFile(), "mission1") << c.name;
        EXPECT_EQ(first.mNumber1, 10) << c.name;
        EXPECT_EQ(first.mNumber2, 11) << c.name;
        EXPECT_STREQ(first.mBriefingText[0], "Title one") << c.name;
        EXPECT_STREQ(first.mBriefingText[1], "Body") << c.name;
        EXPECT_STREQ(first.mBriefingText[3], "End") << c.name;
    }

    Campaign campaign("c");
    // cases[2] and cases[3] are picked by position, so a case inserted before them changes what is
    // checked from here on.
    std::istringstream whole(cases[2].text);
    campaign.ReadScenarioList(whole);
    // Entry 2 counts even though its briefing file is missing.
    EXPECT_EQ(campaign.mScenarioCount, 3);
    // A missing briefing leaves its texts empty; the entry stays whole.
    EXPECT_STREQ(campaign.mScenarios[1].GetMissionFile(), "mission2");
    EXPECT_EQ(campaign.mScenarios[1].mBriefingText[0].Length(), 0);
    EXPECT_STREQ(campaign.mScenarios[2].mBriefingText[3], "D");

    // Without the blank line the second entry's first line is gone and its
    // tokens shift into the third entry's first line.
    std::istringstream shifted(cases[3].text);
    campaign.ReadScenarioList(shifted);
    // Two, not five: a new reading replaces the scenarios of the one before.
    ASSERT_EQ(campaign.mScenarios.size(), 2u);
    // The second scenario takes entry 2's nine remaining tokens and then eleven from entry 3. The
    // first list text is the 5th token, here "mission2", and the mission file is the 16th, here
    // "two3". Entry 3's second line is then dropped, so no third scenario follows.
    EXPECT_STREQ(campaign.mScenarios[1].mListText[0], "mission2");
    EXPECT_STREQ(campaign.mScenarios[1].GetMissionFile(), "two3");
}

// The campaign ends after the last entry read, whatever count the list
// names: a negative count is refused (once -2147483648 overflowed the end
// test), a larger one is cut to the entries there are (once the campaign
// never ended and "Next Mission" went past the list).
TEST_F(CampaignTest, ScenarioCountIsTheEntriesRead)
{
    const std::string two = Entry(1, "brief1.txt", true) + Entry(2, "brief2.txt", true);
    // The count is what must remain in mScenarioCount; logged is the number of lines reporting a
    // corrected count. Naming fewer entries than there are is valid and logs nothing.
    const struct
    {
        const char* name;
        std::string text;
        int32_t count;
        int logged;
    } cases[] = {
        {"as named", "NumberScenarios 2\n" + two, 2, 0},
        {"fewer named", "NumberScenarios 1\n" + two, 1, 0},
        {"more named", "NumberScenarios 9\n" + two, 2, 1},
        {"2^31-1 named", "NumberScenarios 2147483647\n" + two, 2, 1},
        {"-1 named", "NumberScenarios -1\n" + two, 0, 1},
        {"-2^31 named", "NumberScenarios -2147483648\n" + two, 0, 1},
        {"no keyword", "Scenarios 2\n" + two, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Campaign campaign("c");
        // A stale count, which every reading has to replace, even one that finds no keyword and
        // ends with 0.
        campaign.mScenarioCount = 5;
        CapturedLog log;
        std::istringstream list(c.text);
        campaign.ReadScenarioList(list);
        EXPECT_EQ(campaign.mScenarioCount, c.count);
        // Holding the two equal is what lets the count serve as the end of the list.
        EXPECT_EQ(campaign.mScenarios.size(), static_cast<size_t>(c.count));
        EXPECT_EQ(log.Count("Campaign::ReadScenarioList: "), c.logged) << log.Joined();
    }
}

TEST_F(CampaignTest, ScenarioListFilesBySide)
{
    // Written in capitals although the log line below names us.mis: the file is found whatever its
    // letter case.
    Folder().Write("scenarios/US.MIS", "NumberScenarios 1\n" + Entry(1, "b.txt", true));
    Folder().Write("scenarios/china.mis", "NumberScenarios 2\n" + Entry(1, "b.txt", true) + Entry(2, "b.txt", true));
    Campaign campaign("c");
    campaign.ReadScenarioList(1);
    EXPECT_EQ(campaign.mScenarios.size(), 1u);
    campaign.ReadScenarioList(2);
    EXPECT_EQ(campaign.mScenarios.size(), 2u);
    // A side without a list returns before the old one is cleared, so side 2's two scenarios
    // remain.
    campaign.ReadScenarioList(3);
    EXPECT_EQ(campaign.mScenarios.size(), 2u) << "other sides read nothing";

    std::filesystem::remove(Folder().Path() / "scenarios" / "US.MIS");
    CapturedLog log;
    campaign.ReadScenarioList(1);
    // A known side whose file is missing does clear the list, so the other side's scenarios are
    // not left in place.
    EXPECT_TRUE(campaign.mScenarios.empty());
    EXPECT_EQ(log.Count("Error loading "), 1);
    EXPECT_TRUE(log.Contains("us.mis in Campaign::ReadScenarioList."));
}

TEST_F(CampaignTest, BriefingNamesStayInTheirFolder)
{
    Folder().Write("text/english/MissionBrief/plain.txt", "P1 P2 P3 P4\n");
    // One folder above the briefings; its S1 must not turn up in any case below.
    Folder().Write("text/english/secret.txt", "S1 S2 S3 S4\n");
    Folder().Write("text/english/MissionBrief/short.txt", "one two\n");
    struct Case
    {
        const char* name;
        bool read;
        const char* first;
    };
    // Folders before the name are dropped, so "a/b/PLAIN.TXT" finds plain.txt although no such
    // folders exist. short.txt has two of the four texts: the reading reports failure but keeps
    // what it found.
    const Case cases[] = {
        {"plain.txt", true, "P1"},         {"sub\\plain.txt", true, "P1"}, {"a/b/PLAIN.TXT", true, "P1"},
        {"..\\secret.txt", false, ""},     {"C:secret.txt", false, ""},   {"..", false, ""},
        {"sub/../secret.txt", false, ""},  {"missing.txt", false, ""},    {"short.txt", false, "one"},
    };
    for (const Case& c : cases) {
        Scenario scenario;
        EXPECT_EQ(scenario.ReadBriefing(c.name), c.read) << c.name;
        EXPECT_EQ(Str(scenario.mBriefingText[0]), c.first) << c.name;
    }
}

} // namespace
