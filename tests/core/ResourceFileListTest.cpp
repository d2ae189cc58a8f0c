/*
 * Checks how ResourceFileList reads up to four file names from a text file and joins them to a
 * folder. Load fills the name slots, SetFolder sets the prefix, and GetPath builds the path on
 * request, falling back to a default name for an unfilled slot or an index outside 0 to 3.
 */
#include "core/ResourceFileList.h"

#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"

namespace {

// Copies the text out, because GetPath reuses one object and the next call overwrites it.
std::string PathOf(ResourceFileList& list, int index)
{
    return std::string(static_cast<const char*>(list.GetPath(index)));
}

TEST(ResourceFileList, ConstructionGivesTheDefaultBelowTheRoot)
{
    ResourceFileList list;
    EXPECT_EQ(list.mCount, 0);
    EXPECT_EQ(PathOf(list, 0), "\\zemvara.rsf");
    list.SetFolder("\\games\\brannoch");
    EXPECT_EQ(PathOf(list, 3), "\\games\\brannoch\\zemvara.rsf");
}

TEST(ResourceFileList, LoadsUpToFourNames)
{
    TempFolder temp;
    temp.Write("two.txt", "// layouts\r\nfront.rsf \"china side.rsf\"\r\n");
    temp.Write("four.txt", "a.rsf b.rsf\r\nc.rsf\td.rsf");
    temp.Write("five.txt", "a.rsf b.rsf c.rsf d.rsf e.rsf\n");
    temp.Write("empty.txt", "/* nothing */\n");
    const std::string folder = temp.Win();

    const struct {
        const char* file;
        bool result;
        int count;
        const char* names[4];
    } cases[] = {
        {"two.txt", false, 2, {"front.rsf", "china side.rsf", "zemvara.rsf", "zemvara.rsf"}},
        {"FOUR.TXT", true, 4, {"a.rsf", "b.rsf", "c.rsf", "d.rsf"}},
        {"five.txt", true, 4, {"a.rsf", "b.rsf", "c.rsf", "d.rsf"}},
        {"empty.txt", false, 0, {"zemvara.rsf", "zemvara.rsf", "zemvara.rsf", "zemvara.rsf"}},
        {"missing.txt", false, 0, {"zemvara.rsf", "zemvara.rsf", "zemvara.rsf", "zemvara.rsf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ResourceFileList list;
        list.SetFolder(folder.c_str());
        EXPECT_EQ(list.Load((folder + "\\" + c.file).c_str()), c.result);
        EXPECT_EQ(list.mCount, c.count);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(PathOf(list, i), folder + "\\" + c.names[i]);
        EXPECT_EQ(PathOf(list, -1), folder + "\\zemvara.rsf");
        EXPECT_EQ(PathOf(list, 4), folder + "\\zemvara.rsf");
    }
}

TEST(ResourceFileList, FailedOpenKeepsEarlierNames)
{
    TempFolder temp;
    temp.Write("four.txt", "a b c d");
    ResourceFileList list;
    ASSERT_TRUE(list.Load((temp.Win() + "\\four.txt").c_str()));
    EXPECT_FALSE(list.Load((temp.Win() + "\\missing.txt").c_str()));
    // A folder cannot be read as a list, so this fails like the missing file and also leaves the
    // names alone.
    EXPECT_FALSE(list.Load(temp.Win().c_str()));
    EXPECT_EQ(list.mCount, 4);
    EXPECT_EQ(PathOf(list, 2), "\\c");
}

TEST(ResourceFileList, GetPathReturnsTheSameObject)
{
    TempFolder temp;
    temp.Write("list.txt", "first.rsf second.rsf");
    ResourceFileList list;
    list.SetFolder("\\install");
    list.Load((temp.Win() + "\\list.txt").c_str());
    PathName& first = list.GetPath(0);
    PathName& second = list.GetPath(1);
    EXPECT_EQ(&first, &second);
    // The first reference now shows the second path.
    EXPECT_STREQ(static_cast<const char*>(first), "\\install\\second.rsf");
}

} // namespace
