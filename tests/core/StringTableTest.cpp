/*
 * Checks how a StringTable turns text files into key and text pairs and how it answers lookups.
 * Each test writes small files into a TempFolder, loads them by their Windows-style path and then
 * compares the load result, the pair count and the texts found. Loads add to what the table
 * already holds, so a test that needs a clean count starts with a new table. A lookup that finds
 * nothing returns the key itself, which is how the tests recognise an absent pair.
 */
#include "core/StringTable.h"

#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"

namespace {

std::string Lookup(const StringTable& table, const char* key)
{
    const String text = table.Lookup(key);
    // A String without buffer converts to a null pointer, which std::string must not be built
    // from. The marker text makes that state show up as a failed comparison.
    return static_cast<const char*>(text) ? std::string(text) : std::string("<no buffer>");
}

// A file of count pairs "Kn Tn", one pair a line.
std::string Pairs(int count, int first = 0)
{
    // Pairs(2, 5) gives "K5 T5" and "K6 T6", each ended by CR LF, so ranges that do not overlap
    // share no key.
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += "K" + std::to_string(i) + " T" + std::to_string(i) + "\r\n";
    return text;
}

TEST(StringTable, LooksUpQuotedKeysAndReturnsTheKeyWhenAbsent)
{
    TempFolder temp;
    temp.Write("Text/English/ObjectivesStrTable.txt",
               "// objective texts\r\n"
               "\"Battle Tanks\" \"Destroy the tanks\"\r\n"
               "Hold\t\"Hold the bridge\" /* two pairs\r\n on a line */ Win Victory\r\n"
               "Empty \"\"\r\n");
    StringTable table;
    // The path differs from the written one in letter case and separators, and the load must still
    // find the file.
    EXPECT_TRUE(table.Load((temp.Win() + "\\text\\english\\objectivesstrtable.TXT").c_str()));
    EXPECT_EQ(table.Count(), 4);
    EXPECT_EQ(Lookup(table, "Battle Tanks"), "Destroy the tanks");
    EXPECT_EQ(Lookup(table, "Hold"), "Hold the bridge");
    EXPECT_EQ(Lookup(table, "Win"), "Victory");
    EXPECT_EQ(Lookup(table, "Empty"), "");
    // A quoted key counts as a whole, so its first word alone is absent. The next lookup shows
    // that keys are case-sensitive.
    EXPECT_EQ(Lookup(table, "Battle"), "Battle");
    EXPECT_EQ(Lookup(table, "hold"), "hold");
}

TEST(StringTable, FirstPairForAKeyWinsWithinAndAcrossFiles)
{
    TempFolder temp;
    temp.Write("a.txt", "Key First Key Second Only A\n");
    temp.Write("b.txt", "Key Third key lower Only B\n");
    StringTable table;
    ASSERT_TRUE(table.Load((temp.Win() + "\\a.txt").c_str()));
    ASSERT_TRUE(table.Load((temp.Win() + "\\b.txt").c_str()));
    EXPECT_EQ(Lookup(table, "Key"), "First");
    EXPECT_EQ(Lookup(table, "key"), "lower");
    EXPECT_EQ(Lookup(table, "Only"), "A");
}

TEST(StringTable, BadFilesGiveTheDocumentedResult)
{
    TempFolder temp;
    temp.Write("empty.txt", "");
    temp.Write("comments.txt", "// nothing\r\n/* still\r\nnothing */\r\n");
    // Tokens pair up in order: A takes 1, and B is left without a text, so it is dropped and the
    // load still succeeds.
    temp.Write("odd.txt", "A 1 B");
    // An open quote ends with its line, giving A the text "no end" without the line break. The
    // open comment runs to the end of the file, after B 2 has been stored.
    temp.Write("unterminated.txt", "A \"no end\r\nB 2 /* open");
    // The length 12 is given because the literal holds zero bytes, at which a plain C string would
    // end.
    temp.Write("garbage.bin", std::string("\x01\xff\x00\x80 \"\t\r\n\x00zz", 12) + std::string(3000, '\xe9'));
    temp.MakeDir("Folder.txt");

    const struct {
        const char* file;
        bool result;
        int count;
    } cases[] = {
        {"empty.txt", true, 0},        {"comments.txt", true, 0}, {"odd.txt", true, 1},
        {"unterminated.txt", true, 2}, {"missing.txt", false, 0}, {"Folder.txt", false, 0},
    };
    for (const auto& c : cases) {
        StringTable table;
        EXPECT_EQ(table.Load((temp.Win() + "\\" + c.file).c_str()), c.result) << c.file;
        EXPECT_EQ(table.Count(), c.count) << c.file;
    }

    StringTable odd;
    odd.Load((temp.Win() + "\\odd.txt").c_str());
    EXPECT_EQ(Lookup(odd, "B"), "B");
    StringTable unterminated;
    unterminated.Load((temp.Win() + "\\unterminated.txt").c_str());
    EXPECT_EQ(Lookup(unterminated, "A"), "no end");
    EXPECT_EQ(Lookup(unterminated, "B"), "2");

    StringTable garbage;
    EXPECT_TRUE(garbage.Load((temp.Win() + "\\garbage.bin").c_str()));
    EXPECT_EQ(Lookup(garbage, "absent"), "absent");

    StringTable none;
    EXPECT_FALSE(none.Load(String()));
    EXPECT_EQ(Lookup(none, "Key"), "Key");
}

TEST(StringTable, PairLimit)
{
    TempFolder temp;
    const struct {
        int pairs;
        bool result;
        int stored;
    } cases[] = {
        {StringTable::kMaxPairs, true, StringTable::kMaxPairs},
        {StringTable::kMaxPairs + 1, false, StringTable::kMaxPairs + 1},
        {StringTable::kMaxPairs + 2, false, StringTable::kMaxPairs + 1},
    };
    for (const auto& c : cases) {
        temp.Write("big.txt", Pairs(c.pairs));
        StringTable table;
        EXPECT_EQ(table.Load((temp.Win() + "\\big.txt").c_str()), c.result) << c.pairs;
        EXPECT_EQ(table.Count(), c.stored) << c.pairs;
    }

    // Ignored duplicates count towards the limit of the one file, and the
    // limit starts anew with each file.
    temp.Write("dups.txt", Pairs(StringTable::kMaxPairs) + "K0 again\n");
    // Starting at 50000 keeps these keys apart from those of dups.txt while kMaxPairs is no larger
    // than that. Shared keys would be ignored and the final count would fall short of twice the
    // limit.
    temp.Write("more.txt", Pairs(StringTable::kMaxPairs, 50000));
    StringTable table;
    EXPECT_FALSE(table.Load((temp.Win() + "\\dups.txt").c_str()));
    EXPECT_EQ(table.Count(), StringTable::kMaxPairs);
    EXPECT_EQ(Lookup(table, "K0"), "T0");
    EXPECT_TRUE(table.Load((temp.Win() + "\\more.txt").c_str()));
    EXPECT_EQ(table.Count(), 2 * StringTable::kMaxPairs);
}

TEST(StringTable, OverLongTokensAreCutNotOverflowed)
{
    TempFolder temp;
    temp.Write("long.txt", std::string(3000, 'k') + " text\n");
    StringTable table;
    EXPECT_TRUE(table.Load((temp.Win() + "\\long.txt").c_str()));
    // The 3000 characters come as 1023 + 1023 + 954: two pairs, one key left.
    EXPECT_EQ(table.Count(), 2);
    // The first piece is a key and the second its text; the 954 character piece then becomes the
    // key for "text".
    EXPECT_EQ(Lookup(table, std::string(1023, 'k').c_str()), std::string(1023, 'k'));
    EXPECT_EQ(Lookup(table, std::string(954, 'k').c_str()), "text");
}

} // namespace
