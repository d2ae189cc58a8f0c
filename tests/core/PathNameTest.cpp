/*
 * Checks how a path is split into parts, rebuilt by its setters and looked up on disk. The first
 * tests work on text alone and tell a part without buffer (null) from an empty one, with
 * ExpectText making that difference. The setter table applies one change to a fresh path and
 * compares the whole result. The last tests create files in a TempFolder and reach them through
 * backslash paths in another letter case.
 */
#include "core/PathName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "TempFolder.h"

namespace {

// Null stands for a String without buffer.
void ExpectText(const String& actual, const char* expected, const char* what)
{
    const char* text = actual;
    if (!expected) {
        EXPECT_EQ(text, nullptr) << what << " should have no buffer";
        return;
    }
    // ASSERT_NE leaves this helper, not the calling test, so the other parts of the path are still
    // checked.
    ASSERT_NE(text, nullptr) << what << " should have a buffer";
    EXPECT_STREQ(text, expected) << what;
}

// One path with its expected parts. A null part must have no buffer; drive uses "" for both an
// empty drive and one without buffer.
struct PartsCase
{
    const char* path;
    const char* drive;
    const char* directory;
    const char* fileName;
    const char* extension;
    const char* baseName;
};

TEST(PathName, SplitsIntoParts)
{
    // Only a backslash divides folders, so a/b.c is all file name, and the directory keeps its
    // closing backslash. C:name has a drive but no backslash, and its file name still includes C:.
    // With C:\dir.old\readme the last dot lies in the folder name, so the extension is old\readme
    // and the base name dir.
    const PartsCase cases[] = {
        {"C:\\games\\data\\map.qve", "C:", "\\games\\data\\", "map.qve", "qve", "map"},
        {"map.qve", "", nullptr, "map.qve", "qve", "map"},
        // The last '.' of the whole path counts, not only of the file name.
        {".\\Bitmaps\\icon", "", ".\\Bitmaps\\", "icon", "\\Bitmaps\\icon", ""},
        {"C:\\dir.old\\readme", "C:", "\\dir.old\\", "readme", "old\\readme", "dir"},
        {"C:name", "C:", nullptr, "C:name", nullptr, "C:name"},
        {"\\tmp\\game\\", "", "\\tmp\\game\\", "", nullptr, ""},
        {"a/b.c", "", nullptr, "a/b.c", "c", "a/b"},
    };
    for (const auto& c : cases) {
        const PathName path(c.path);
        SCOPED_TRACE(c.path);
        // Maps a drive without buffer to "", because EXPECT_STREQ treats null and "" as different.
        EXPECT_STREQ(static_cast<const char*>(path.GetDrive()) ? static_cast<const char*>(path.GetDrive()) : "",
                     c.drive);
        ExpectText(path.GetDirectory(), c.directory, "directory");
        ExpectText(path.GetFileName(), c.fileName, "file name");
        ExpectText(path.GetExtension(), c.extension, "extension");
        ExpectText(path.GetBaseName(), c.baseName, "base name");
    }
}

TEST(PathName, PathWithoutBufferGivesPartsWithoutBuffer)
{
    const PathName path;
    ExpectText(path.GetDrive(), nullptr, "drive");
    ExpectText(path.GetDirectory(), nullptr, "directory");
    ExpectText(path.GetFileName(), nullptr, "file name");
    ExpectText(path.GetExtension(), nullptr, "extension");
    ExpectText(path.GetBaseName(), nullptr, "base name");
}

// Lets a table row choose which setter the test calls.
enum class Setter { Drive, Directory, FileName, BaseName, Extension };

struct SetterCase
{
    const char* path;
    Setter setter;
    const char* argument;
    const char* result;
};

TEST(PathName, SettersRebuildThePath)
{
    const SetterCase cases[] = {
        {"C:\\dir\\name.tga", Setter::Extension, "bmp", "C:\\dir\\name.bmp"},
        {"C:\\dir\\name", Setter::Extension, "bmp", "C:\\dir\\name.bmp"},
        {"C:\\dir\\name", Setter::Extension, "", "C:\\dir\\name."},
        {"C:\\dir\\name", Setter::BaseName, "x", "C:\\dir\\x."},
        {"C:\\dir\\name.tga", Setter::BaseName, "x", "C:\\dir\\x.tga"},
        {"C:\\dir\\name.bmp", Setter::Directory, "D:\\other", "D:\\other\\name.bmp"},
        {"C:\\dir\\name.bmp", Setter::Directory, "\\other\\", "C:\\other\\name.bmp"},
        {"C:\\dir\\name.bmp", Setter::Directory, "", "C:\\dir\\name.bmp"},
        {"C:\\dir\\name.bmp", Setter::Directory, "D:", "C:\\dir\\name.bmp"},
        {"C:\\dir\\name.bmp", Setter::Drive, "", "C:\\dir\\name.bmp"},
        {"C:\\dir\\name.bmp", Setter::Drive, "E:", "E:\\dir\\name.bmp"},
        {"C:name", Setter::Drive, "D:", "D:C:name"},
        {"C:\\dir\\name.bmp", Setter::FileName, "x.y", "C:\\dir\\x.y"},
        {"name.bmp", Setter::Directory, "\\tmp\\game", "\\tmp\\game\\name.bmp"},
    };
    for (const auto& c : cases) {
        PathName path(c.path);
        const String argument(c.argument);
        switch (c.setter) {
        case Setter::Drive: path.SetDrive(argument); break;
        case Setter::Directory: path.SetDirectory(argument); break;
        case Setter::FileName: path.SetFileName(argument); break;
        case Setter::BaseName: path.SetBaseName(argument); break;
        case Setter::Extension: path.SetExtension(argument); break;
        }
        EXPECT_STREQ(static_cast<const char*>(path), c.result) << c.path << " with " << c.argument;
    }
}

TEST(PathName, DirectoryThenFileNameOnAPathWithoutBuffer)
{
    PathName path;
    // The directory comes first and leaves a closing backslash, to which the file name is then
    // joined.
    path.SetDirectory("C:\\text");
    EXPECT_STREQ(static_cast<const char*>(path), "C:\\text\\");
    path.SetFileName("languages.dir");
    EXPECT_STREQ(static_cast<const char*>(path), "C:\\text\\languages.dir");
}

TEST(PathName, DestroyedThroughAStringPointer)
{
    // The pointer deletes a PathName as a String, which is well defined only if the destructor of
    // String is virtual.
    std::unique_ptr<String> path = std::make_unique<PathName>("C:\\a\\b.c");
    EXPECT_STREQ(static_cast<const char*>(*path), "C:\\a\\b.c");
}

TEST(PathName, ExistsResolvesMixedCaseAndBackslashes)
{
    TempFolder temp;
    temp.Write("Data/Sub/ReadMe.TXT", "x");

    EXPECT_TRUE(PathName((temp.Win() + "\\Data").c_str()).Exists());
    // A closing backslash makes the lookup fail, though the same folder is found without it.
    EXPECT_FALSE(PathName((temp.Win() + "\\Data\\").c_str()).Exists());
    EXPECT_TRUE(PathName((temp.Win() + "\\DATA\\sub\\readme.txt").c_str()).Exists());
    EXPECT_TRUE(PathName(("C:" + temp.Win() + "\\data\\SUB\\README.txt").c_str()).Exists());
    // A wildcard in the last part matches without regard to case: *.txt finds ReadMe.TXT.
    EXPECT_TRUE(PathName((temp.Win() + "\\data\\sub\\*.txt").c_str()).Exists());
    EXPECT_FALSE(PathName((temp.Win() + "\\data\\sub\\*.bmp").c_str()).Exists());
    EXPECT_FALSE(PathName((temp.Win() + "\\data\\missing.txt").c_str()).Exists());
    EXPECT_FALSE(PathName().Exists());

    // The relative paths below are looked up from the temporary folder.
    CurrentFolderGuard cwd(temp.Path());
    EXPECT_TRUE(PathName(".\\data\\sub\\readme.txt").Exists());
    EXPECT_TRUE(PathName("DATA").Exists());
}

TEST(PathName, IsOlderThanComparesLastWriteTimes)
{
    TempFolder temp;
    temp.Write("Old.txt", "a");
    temp.Write("New.txt", "b");
    temp.Write("Same.txt", "c");
    // One time serves all three files, so New.txt and Same.txt get equal stamps whatever the speed
    // of the writes above.
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(temp.Path() / "Old.txt", now - std::chrono::hours(2));
    std::filesystem::last_write_time(temp.Path() / "New.txt", now - std::chrono::hours(1));
    std::filesystem::last_write_time(temp.Path() / "Same.txt", now - std::chrono::hours(1));

    const PathName older((temp.Win() + "\\old.TXT").c_str());
    const String newer((temp.Win() + "\\NEW.txt").c_str());
    const String same((temp.Win() + "\\same.txt").c_str());
    const String missing((temp.Win() + "\\missing.txt").c_str());

    EXPECT_TRUE(older.IsOlderThan(newer));
    EXPECT_FALSE(PathName(newer).IsOlderThan(older));
    // Equal times do not count as older, and a missing file on either side gives false.
    EXPECT_FALSE(PathName(newer).IsOlderThan(same));
    EXPECT_FALSE(older.IsOlderThan(missing));
    EXPECT_FALSE(PathName(missing).IsOlderThan(newer));
}

} // namespace
