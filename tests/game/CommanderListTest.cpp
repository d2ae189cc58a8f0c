/*
 * Writes commander lists and profile files into a temporary game folder and checks what
 * CommanderList makes of them. The fixture lays down thirty profiles, so commander k has the texts
 * "Name k" and "About k" unless a test overwrites or misnames a file. One test fills a list by
 * hand to try its lookup tables, and the last goes through RulesEngine, where CreateForce loads
 * the list of the force's side.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fixtures/LogCapture.h"
#include "game/Campaign.h"
#include "game/CommanderList.h"
#include "game/Force.h"
#include "game/InstalledGame.h"

namespace {

using gametest::Str;

// A list line of commander k and its profile file.
std::string Line(int k, const char* branch = "armor")
{
    // Line(7) gives "cmd7 face7.bmp armor 0.5 1.5 7 1": the third rating equals k and the flag is
    // set for odd k, so a test can tell which line filled a profile.
    return "cmd" + std::to_string(k) + " face" + std::to_string(k) + ".bmp " + branch + " 0.5 1.5 " +
           std::to_string(k) + " " + std::to_string(k % 2) + "\n";
}

class CommanderListTest : public ::testing::Test
{
protected:
    CommanderListTest()
    {
        for (int k = 0; k < 30; ++k)
            Folder().Write("text/english/Commanders/cmd" + std::to_string(k) + ".txt",
                           "\"Name " + std::to_string(k) + "\" \"About " + std::to_string(k) + "\"\n");
    }
    std::string Lines(int count)
    {
        std::string text;
        for (int k = 0; k < count; ++k)
            text += Line(k);
        return text;
    }
    bool LoadText(CommanderList& list, const std::string& text)
    {
        Folder().Write("text/USCommanders.txt", text);
        return list.Load(PathName(CommanderList::ListFilePath(1)));
    }
    TempFolder& Folder() { return mGame.mFolder; }

    gametest::InstalledGame mGame;
};

TEST_F(CommanderListTest, LoadsUpToTwentyTwoWithTheirProfiles)
{
    CommanderList list;
    // Twenty-five lines are offered and 22 kept. Load answers true for the full list here and
    // false for the shorter ones below, though their commanders are stored and counted.
    EXPECT_TRUE(LoadText(list, Lines(25)));
    EXPECT_EQ(list.mCount, 22);
    const CommanderProfile& p = list.GetProfile(7);
    EXPECT_STREQ(p.mText1, "Name 7");
    EXPECT_STREQ(p.mText2, "face7.bmp");
    EXPECT_STREQ(p.mText3, "About 7");
    EXPECT_EQ(p.mIndex, 7);
    EXPECT_EQ(p.mBranch, kBranchArmor);
    EXPECT_FLOAT_EQ(p.mRating1, 0.5f);
    EXPECT_FLOAT_EQ(p.mRating2, 1.5f);
    EXPECT_FLOAT_EQ(p.mRating3, 7.0f);
    EXPECT_TRUE(p.mFlag);
    EXPECT_FALSE(list.GetProfile(8).mFlag);
    EXPECT_STREQ(list.GetProfile(21).mText1, "Name 21");

    // Three commanders: count 3, profile 3 reset with its index, false.
    EXPECT_FALSE(LoadText(list, Lines(3)));
    EXPECT_EQ(list.mCount, 3);
    EXPECT_EQ(list.GetProfile(3).mIndex, 3);
    EXPECT_EQ(Str(list.GetProfile(3).mText1), "");
    EXPECT_FLOAT_EQ(list.GetProfile(3).mRating3, 0.0f);
    EXPECT_EQ(list.GetProfile(3).mBranch, kBranchOther);
    EXPECT_STREQ(list.GetProfile(4).mText1, "Name 4") << "later profiles are not touched";
}

TEST_F(CommanderListTest, ShortProfilesAndListsEndTheReading)
{
    Folder().Write("text/english/Commanders/cmd1.txt", "\"Only\"\n");
    CommanderList list;
    EXPECT_FALSE(LoadText(list, Lines(5)));
    // cmd1 has one text where two are needed, so reading stops inside commander 1 and the count
    // stays at the one finished before it.
    EXPECT_EQ(list.mCount, 1);
    EXPECT_STREQ(list.GetProfile(1).mText1, "Only") << "the commander being read keeps what it got";
    EXPECT_EQ(Str(list.GetProfile(1).mText2), "");
    EXPECT_EQ(list.GetProfile(2).mIndex, -1) << "later commanders are not read";

    // A commander of six tokens.
    EXPECT_FALSE(LoadText(list, Line(0) + "cmd2 face armor 1 2 3\n"));
    EXPECT_EQ(list.mCount, 1);
    // The seventh token, the flag, is missing: the ratings already read stay in profile 1, yet the
    // commander is not counted.
    EXPECT_FLOAT_EQ(list.GetProfile(1).mRating3, 3.0f);
}

TEST_F(CommanderListTest, MissingAndHostileProfileNamesLeaveTheTextsEmpty)
{
    // Decoys for the names that carry a path: a lookup that left the Commanders folder could find
    // one of these and show "S1" as the text.
    Folder().Write("text/english/secret.txt", "S1 S2\n");
    Folder().Write("text/secret.txt", "S1 S2\n");
    CommanderList list;
    EXPECT_FALSE(LoadText(list, "nobody face recon 1 1 1 0\n..\\secret face recon 1 1 1 0\n"
                                "C:secret face recon 1 1 1 0\nsub\\cmd4 face recon 1 1 1 0\n"));
    // A profile file that is not found leaves the texts empty but does not stop the reading,
    // unlike a short one.
    EXPECT_EQ(list.mCount, 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Str(list.GetProfile(i).mText1), "") << i;
        EXPECT_EQ(Str(list.GetProfile(i).mText3), "") << i;
    }
    EXPECT_STREQ(list.GetProfile(3).mText1, "Name 4") << "a folder in the name is dropped";

    // A missing list changes nothing.
    CapturedLog log;
    EXPECT_FALSE(list.Load(PathName(Folder().Win("text\\none.txt").c_str())));
    EXPECT_EQ(list.mCount, 4);
    EXPECT_EQ(list.GetProfile(0).mIndex, 0);
}

TEST(CommanderTablesTest, BranchesProfilesAndAvailability)
{
    const struct
    {
        const char* name;
        int32_t branch;
    } branches[] = {{"ARMOR", 1}, {"Recon", 0}, {"aircav", 2}, {"Engineer", 3}, {"Infantry", 4}, {"", 4}};
    for (const auto& b : branches)
        EXPECT_EQ(CommanderList::BranchFromName(b.name), b.branch) << b.name;

    CommanderList list;
    list.mProfiles[0].mIndex = 0;
    list.mProfiles[5].mIndex = 5;
    // Indices 22 and -1 both answer with profile 0, which was given index 0 above because an
    // unread profile holds -1.
    EXPECT_EQ(list.GetProfile(22).mIndex, 0);
    EXPECT_EQ(list.GetProfile(-1).mIndex, 0);
    EXPECT_EQ(list.GetProfile(5).mIndex, 5);

    struct Case
    {
        int commander;
        int progress;
        bool firstTable;
        bool available;
    };
    // Commander 3 opens at progress 7 by the first table and at 4 by the second; 19 is open at 5
    // by the first but needs 6 by the second. Commanders -1 and 22 are refused even at 100. The
    // largest int would overflow in a check that added to the progress.
    const Case cases[] = {
        {3, 7, true, true},   {3, 6, true, false},   {3, 4, false, true},   {3, 3, false, false},
        {19, 5, true, true},  {19, 6, false, true},  {19, 5, false, false}, {0, -1, true, true},
        {21, -2, false, false}, {22, 100, true, false}, {-1, 100, false, false}, {1, 2147483647, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.IsCommanderAvailable(c.commander, c.progress, c.firstTable), c.available)
            << c.commander << " at " << c.progress << (c.firstTable ? " first" : " second");
}

TEST_F(CommanderListTest, ForcesLoadTheirSidesList)
{
    Folder().Write("text/USCommanders.txt", Lines(2));
    Folder().Write("text/ChineseCommanders.txt", Line(9) + Line(10) + Line(11));
    RulesEngine& rules = mGame.Rules();
    rules.ResetForces(3);
    rules.CreateForce(1, 1, "Blue", false);
    rules.CreateForce(2, 2, "Red", true);
    rules.CreateForce(3, 0, "Grey", true);
    EXPECT_EQ(rules.GetCommanderList(1)->mCount, 2);
    EXPECT_STREQ(rules.GetCommanderList(2)->GetProfile(0).mText1, "Name 9");
    EXPECT_EQ(rules.GetCommanderList(3)->mCount, 3) << "side 0 loads the Chinese list";
    // Slot 4 was given no force, yet it has an empty list; 0 and 5 lie outside the slots and give
    // null.
    EXPECT_EQ(rules.GetCommanderList(4)->mCount, 0);
    EXPECT_EQ(rules.GetCommanderList(0), nullptr);
    EXPECT_EQ(rules.GetCommanderList(5), nullptr);
}

} // namespace
