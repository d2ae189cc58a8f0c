/*
 * Builds a small folder tree with links in it and runs the Win32-style delete calls on it,
 * checking both the return values and what is left on disk. The steps share that one tree, so
 * their order matters: each deletion sets the state that later checks rely on. The file behind the
 * links is read at the very end, after both links have been deleted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/TempFolder.h"
#include "platform/win32/FileSystem.h"

namespace {

namespace fs = std::filesystem;

// Removal never reaches through a link: a linked file or folder loses only
// the link, and a folder goes only when it is empty.
TEST(RemoveEntryTest, RemovalTakesTheEntryItselfAndNeverFollowsALink)
{
    TempFolder folder("brannoch-remove-");
    folder.Write("target/file.txt", "keep");
    folder.Write("full/inner.txt", "x");
    folder.MakeDir("empty");
    folder.Write("Plain.TXT", "x");
    fs::create_symlink(folder.Path() / "target" / "file.txt", folder.Path() / "filelink");
    fs::create_directory_symlink(folder.Path() / "target", folder.Path() / "dirlink");
    const auto win = [&](const std::string& relative) { return folder.Win(relative); };

    struct Case
    {
        const char* name;
        bool link;
    };
    for (const Case& c : {Case{"filelink", true}, Case{"dirlink", true}, Case{"target", false},
                          Case{"Plain.TXT", false}, Case{"missing", false}})
        EXPECT_EQ(IsLinkResolved(win(c.name).c_str()), c.link) << c.name;

    EXPECT_FALSE(DeleteFileA(win("target").c_str())) << "a folder is no file";
    EXPECT_FALSE(DeleteFileA(win("missing").c_str()));
    EXPECT_TRUE(DeleteFileA(win("plain.txt").c_str())) << "names match without letter case";
    EXPECT_FALSE(folder.Exists("Plain.TXT"));
    EXPECT_TRUE(DeleteFileA(win("filelink").c_str()));
    EXPECT_FALSE(fs::is_symlink(folder.Path() / "filelink"));

    EXPECT_FALSE(RemoveDirectoryA(win("dirlink").c_str())) << "a link to a folder is no folder";
    EXPECT_FALSE(RemoveDirectoryA(win("full").c_str())) << "never recursive";
    EXPECT_TRUE(folder.Exists("full/inner.txt"));
    EXPECT_TRUE(RemoveDirectoryA((win("empty") + "\\").c_str()));
    EXPECT_FALSE(folder.Exists("empty"));
    // A folder link counts as a file here, so DeleteFileA removes what RemoveDirectoryA refused
    // above.
    EXPECT_TRUE(DeleteFileA(win("dirlink").c_str()));
    EXPECT_EQ(folder.Read("target/file.txt"), "keep");
}

} // namespace
