/*
 * Checks a list of folders that is searched for files by name. Folder paths are normalised to one
 * lower-cased full spelling before they are stored, which is how repeats are recognised. A search
 * tries the name as given first, then its file part in each folder in the order added.
 */
#include "core/DirectoryCache.h"

#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"

namespace {

// Keeps a string without a buffer apart from an empty one, which a plain conversion could not do.
std::string Text(const String& s)
{
    return static_cast<const char*>(s) ? std::string(s) : std::string("<no buffer>");
}

bool HasUpperCase(const std::string& text)
{
    for (char c : text) {
        if (c >= 'A' && c <= 'Z')
            return true;
    }
    return false;
}

// The work is on the text alone: none of these folders is created. Only the caller's part is
// lower-cased, while the current folder put before a relative path keeps its case. ".." removes
// the part before it, a closing backslash stays, and a path starting with a backslash gets no
// folder or drive in front.
TEST(DirectoryCache, NormalisesToALowerCasedFullPath)
{
    TempFolder temp;
    CurrentFolderGuard cwd(temp.Path());
    const std::string here = temp.Win();

    const struct {
        const char* input;
        std::string expected;
    } cases[] = {
        {".\\Bitmaps", here + "\\bitmaps"},
        {"Bitmaps\\..\\Models\\", here + "\\models\\"},
        {"\\Data\\.\\Tex", "\\data\\tex"},
        {"C:\\Data\\..\\X", "c:\\x"},
    };
    for (const auto& c : cases) {
        String path(c.input);
        DirectoryCache::NormalisePath(path);
        EXPECT_EQ(Text(path), c.expected) << c.input;
    }

    // A string without a buffer must stay so, not turn into the current folder.
    String none;
    DirectoryCache::NormalisePath(none);
    EXPECT_EQ(static_cast<const char*>(none), nullptr);

    // Longer than the 256-byte buffer: made full, never cut.
    String deep(("\\" + std::string(300, 'D') + "\\x").c_str());
    DirectoryCache::NormalisePath(deep);
    EXPECT_EQ(Text(deep), "\\" + std::string(300, 'd') + "\\x");
}

// Three spellings of one folder make one entry. The missing folder makes the second, since a
// folder need not exist to be listed.
TEST(DirectoryCache, ListsEachFolderOnce)
{
    TempFolder temp;
    CurrentFolderGuard cwd(temp.Path());
    DirectoryCache cache;
    cache.AddDirectory(".\\Bitmaps");
    cache.AddDirectory(".\\bitmaps");
    cache.AddDirectory("Bitmaps\\..\\BITMAPS");
    cache.AddDirectory(".\\Missing");
    EXPECT_EQ(cache.mDirectories.mCount, 2);
    EXPECT_TRUE(cache.Contains((temp.Win() + "\\bitmaps").c_str()));
    // Contains compares the exact text and does not normalise its argument, so the capital B is
    // enough to miss.
    EXPECT_FALSE(cache.Contains((temp.Win() + "\\Bitmaps").c_str()));

    // The full spelling normalises to the same text when the current folder
    // itself is lower case, since only the caller's part is lower-cased.
    if (HasUpperCase(temp.Win()))
        GTEST_SKIP() << "temporary folder has upper-case letters";
    cache.AddDirectory((temp.Win() + "\\BITMAPS").c_str());
    EXPECT_EQ(cache.mDirectories.mCount, 2);
}

// Names match files whatever their case, but the result joins the stored folder with the name as
// the caller spelled it: "only.BMP" finds Only.bmp and comes back as "only.BMP". The missing
// folder at the head of the list is passed over.
TEST(DirectoryCache, FindsTheNameAsGivenThenInFoldersInOrder)
{
    TempFolder temp;
    temp.Write("Icon.bmp", "here");
    temp.Write("Interface/US/Icon.BMP", "us");
    temp.Write("Interface/US/Only.bmp", "us");
    temp.Write("Interface/China/Icon.bmp", "china");
    temp.Write("Interface/China/Panel.bmp", "china");
    CurrentFolderGuard cwd(temp.Path());

    DirectoryCache cache;
    cache.AddDirectory(".\\Missing");
    cache.AddDirectory(".\\Interface\\China");
    cache.AddDirectory(".\\Interface\\US");
    const std::string china = temp.Win() + "\\interface\\china\\";
    const std::string us = temp.Win() + "\\interface\\us\\";

    const struct {
        const char* name;
        bool found;
        std::string result;
    } cases[] = {
        // A name existing relative to the current folder is returned as passed.
        {"Icon.bmp", true, "Icon.bmp"},
        {"ICON.BMP", true, "ICON.BMP"},
        // The first folder added wins.
        {"Panel.bmp", true, china + "Panel.bmp"},
        {"only.BMP", true, us + "only.BMP"},
        // A stale directory part is ignored after the first try.
        {"C:\\old\\place\\Only.bmp", true, us + "Only.bmp"},
        {"\\nowhere\\panel.bmp", true, china + "panel.bmp"},
        {"Absent.bmp", false, "unchanged"},
        {"Interface\\", false, "unchanged"},
    };
    for (const auto& c : cases) {
        // The preset text shows that a failed search leaves the result alone. "Interface\" fails
        // although the folder exists, as no file name is left to look for.
        String result("unchanged");
        EXPECT_EQ(cache.FindFile(result, c.name), c.found) << c.name;
        EXPECT_EQ(Text(result), c.result) << c.name;
    }
}

// With no folders listed only the first try remains. It finds a.txt through a full path in another
// case, while a string without a buffer is simply not found.
TEST(DirectoryCache, EmptyCacheFindsOnlyExistingNames)
{
    TempFolder temp;
    temp.Write("a.txt", "");
    DirectoryCache cache;
    String result;
    EXPECT_TRUE(cache.FindFile(result, (temp.Win() + "\\A.TXT").c_str()));
    EXPECT_FALSE(cache.FindFile(result, "b.txt"));
    EXPECT_FALSE(cache.FindFile(result, String()));
}

} // namespace
