/*
 * Checks how a language list is read from text/languages.dir and matched against the folders
 * beside it. The fixture gives each test its own scratch folder; the test fills it with language
 * folders and, where wanted, a list file, then runs a LanguageManager on TextFolder() and compares
 * the resulting entries. Load reads the list, and UseFirstFolderWhenEmpty, called after it,
 * supplies an entry from the folders only when there is no list. The index tests rely on what
 * these two calls left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LanguageManager.h"
#include "AppTestSupport.h"

namespace {

std::vector<std::string> Entries(const LanguageManager& languages)
{
    std::vector<std::string> entries;
    for (int i = 0; i < languages.mCount; ++i) {
        const char* text = languages.mLanguages[i];
        entries.push_back(text ? text : "<none>");
    }
    return entries;
}

class LanguageManagerTest : public ::testing::Test
{
protected:
    // Only builds the path; the folder exists once a test puts something below it.
    String TextFolder() const { return mDir.Win("text").c_str(); }

    apptest::TempDir mDir;
};

TEST_F(LanguageManagerTest, MissingFoldersPointAtTheFirstExistingOne)
{
    mDir.MakeDir("text/german");
    // "english" is listed first but has no folder, so its entry takes the first listed name that
    // has one, "german".
    mDir.Write("text/languages.dir", "2\nenglish\ngerman\n");
    LanguageManager languages;
    EXPECT_TRUE(languages.Load(TextFolder()));
    EXPECT_EQ(Entries(languages), (std::vector<std::string>{"german", "german"}));
}

TEST_F(LanguageManagerTest, FileReadCases)
{
    struct Case
    {
        const char* name;
        // A std::string rather than a char pointer, so that the binary case can hold a zero byte.
        std::string file;
        bool result;
        // The count kept after the load, which can differ from the names read: "3 english german"
        // keeps 3, and "-3 english" keeps -3.
        int count;
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases = {
        {"short list", "3 english german", false, 3, {"english", "english", "english"}},
        {"zero", "0\nenglish\n", true, 0, {}},
        {"comment and quotes", "/* list */ 2 // count\r\n\"english\" \"Old Norse\"\r\n", true, 2,
         {"english", "Old Norse"}},
        {"CR LF", "1\r\nenglish\r\n", true, 1, {"english"}},
        {"extra names unread", "1 german english", true, 1, {"german"}},
        {"no number", "english german", true, 0, {}},
        {"empty", "", false, 0, {}},
        {"negative", "-3 english", false, -3, {}},
        {"huge count", "2147483647 english", false, 0, {}},
        {"binary", std::string("\x01\xff\x00\x10\x80", 5), true, 0, {}},
    };
    // No "german" folder exists, so "3 english german" ends as three times "english". In "1 german
    // english" the second name is never read, no listed folder exists, and "german" stays.
    mDir.MakeDir("text/english");
    mDir.MakeDir("text/Old Norse");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mDir.Write("text/languages.dir", c.file);
        LanguageManager languages;
        EXPECT_EQ(languages.Load(TextFolder()), c.result);
        EXPECT_EQ(languages.mCount, c.count);
        if (c.count > 0) {
            EXPECT_EQ(Entries(languages), c.entries);
        }
        // Whatever the file held, every index reads inside the list.
        for (int index : {-1, 0, 1, 7, 1 << 30})
            EXPECT_NE(static_cast<const char*>(languages.GetFolder(index)), nullptr);
    }
}

TEST_F(LanguageManagerTest, OverLongNameIsReadInPieces)
{
    mDir.MakeDir("text/english");
    // 5000 characters make four pieces of 1023 and one of 908, so the count of 2 is used up by the
    // first two pieces.
    mDir.Write("text/languages.dir", "2\n" + std::string(5000, 'q') + "\nenglish\n");
    LanguageManager languages;
    languages.Load(TextFolder());
    ASSERT_EQ(languages.mCount, 2);
    // The line comes in pieces of 1023 characters, each a token; "english"
    // is never reached, and with no entry's folder existing both stay.
    EXPECT_EQ(Entries(languages), (std::vector<std::string>(2, std::string(1023, 'q'))));
}

TEST_F(LanguageManagerTest, MissingFileLeavesNoList)
{
    LanguageManager languages;
    EXPECT_FALSE(languages.Load(TextFolder()));
    EXPECT_EQ(languages.mCount, 0);
    EXPECT_EQ(languages.mLanguages, nullptr);
    EXPECT_STREQ(languages.GetFolder(3), "");
}

TEST_F(LanguageManagerTest, WithoutAListTheFirstLanguageFolderIsUsed)
{
    // "font" sorts before "french", so the expected "french" shows that it is passed over and not
    // taken for a language.
    mDir.MakeDir("text/font");
    mDir.MakeDir("text/interface");
    mDir.MakeDir("text/french");
    mDir.MakeDir("text/spanish");
    mDir.Write("text/readme.txt", "not a folder");

    apptest::LogCapture log;
    LanguageManager languages;
    // Fails for want of a list file and leaves the count at 0, which lets the next call act.
    languages.Load(TextFolder());
    languages.UseFirstFolderWhenEmpty(TextFolder());
    EXPECT_EQ(Entries(languages), (std::vector<std::string>{"french"}));
    EXPECT_EQ(log.Get().size(), 1u);
    EXPECT_TRUE(log.Contains("french"));
    EXPECT_STREQ(languages.GetFolder(5), "french");
}

TEST_F(LanguageManagerTest, WithoutListOrFolderTheEntryIsEmpty)
{
    mDir.MakeDir("text/font");
    apptest::LogCapture log;
    LanguageManager languages;
    languages.UseFirstFolderWhenEmpty(TextFolder());
    // The list then holds one empty string, so the count is 1 and not 0.
    EXPECT_EQ(Entries(languages), (std::vector<std::string>{""}));
    EXPECT_EQ(log.Get().size(), 1u);
}

TEST_F(LanguageManagerTest, AListIsKeptAsItIs)
{
    mDir.MakeDir("text/english");
    // Sorts before "english", so it would show up if the folder search replaced the loaded list.
    mDir.MakeDir("text/aaa");
    mDir.Write("text/languages.dir", "1 english");
    apptest::LogCapture log;
    LanguageManager languages;
    languages.Load(TextFolder());
    languages.UseFirstFolderWhenEmpty(TextFolder());
    EXPECT_EQ(Entries(languages), (std::vector<std::string>{"english"}));
    EXPECT_TRUE(log.Get().empty());
}

TEST_F(LanguageManagerTest, ClampIndexKeepsInsideTheList)
{
    mDir.MakeDir("text/a");
    mDir.MakeDir("text/b");
    mDir.MakeDir("text/c");
    mDir.Write("text/languages.dir", "3 a b c");
    LanguageManager languages;
    ASSERT_TRUE(languages.Load(TextFolder()));
    // Negative indexes go to 0 and those past the end to the last entry: with three entries, 3 is
    // the first one moved, to 2.
    const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {2, 2}, {3, 2}, {1 << 30, 2}};
    for (const auto& [index, expected] : cases)
        EXPECT_EQ(languages.ClampIndex(index), expected) << index;
    EXPECT_STREQ(languages.GetFolder(99), "c");

    LanguageManager empty;
    EXPECT_EQ(empty.ClampIndex(4), 0);
}

} // namespace
