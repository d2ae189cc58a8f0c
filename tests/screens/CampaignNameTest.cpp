/*
 * Checks which campaign names may become folder names, which folders under a save folder are
 * listed, and what removing a campaign deletes. The name checks work on strings alone, while the
 * other tests build real folders, FIFOs and symbolic links in a temporary folder. Save paths go to
 * the tested functions in Windows form with a trailing backslash, and the results on disk are
 * checked through the temporary folder. The removal test also plants files outside the campaign
 * folders and reads them back to show that they were left alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "screens/CampaignName.h"

namespace {

namespace fs = std::filesystem;

// Copies the names into standard strings so that whole lists can be compared and printed by the
// test library.
std::vector<std::string> Names(const std::vector<String>& list)
{
    std::vector<std::string> names;
    for (const String& name : list)
        names.emplace_back(static_cast<const char*>(name));
    return names;
}

TEST(CampaignNameTest, SafeNamesAreSinglePlainFolderNames)
{
    struct Case
    {
        std::string name;
        bool safe;
    };
    // The length limit lies between 255 and 256 bytes. Bytes above 0x7F pass, while control bytes
    // and 0x7F itself do not. A dot is accepted inside a name but not at either end, and the same
    // goes for a blank.
    const Case cases[] = {
        {"Alpha", true},
        {"Long March", true},
        {"v1.2", true},
        {"\xC9t\xE9", true},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"...", false},
        {".hidden", false},
        {"trailing.", false},
        {" lead", false},
        {"trail ", false},
        {"a/b", false},
        {"a\\b", false},
        {"c:x", false},
        {"a*b", false},
        {"a?b", false},
        {"a\"b", false},
        {"a<b", false},
        {"a>b", false},
        {"a|b", false},
        {"tab\there", false},
        {"del\x7F", false},
        {"line\nbreak", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(campaignname::IsSafeName(c.name.c_str()), c.safe) << "'" << c.name << "'";
        // FolderPath has to agree with IsSafeName: a refused name gives an empty path, so a caller
        // can test the length.
        const String folder = campaignname::FolderPath(String("save\\"), c.name.c_str());
        EXPECT_EQ(folder.Length() > 0, c.safe) << "'" << c.name << "'";
    }
    EXPECT_FALSE(campaignname::IsSafeName(nullptr));
}

// The save folder holds: campaigns, a plain file named like a campaign, a
// FIFO in place of a status file, a linked folder, a folder whose status
// file is a link, and 150 folders more, of which only the first 99 entries
// are looked at.
TEST(CampaignNameTest, ListingTakesRealCampaignFoldersOfTheFirst99EntriesSorted)
{
    TempFolder folder("brannoch-campaigns-");
    folder.Write("save/Able/campaign.svc", "1\n");
    folder.Write("save/Baker/campaign.svc", "2\n");
    folder.Write("save/Charlie", "a file named like a campaign");
    folder.MakeDir("save/Dog");
    // Opening a FIFO for reading waits for a writer, so a listing that opened this status file
    // without checking its type would hang the test.
    ASSERT_EQ(::mkfifo(folder.Posix("save/Dog/campaign.svc").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(folder.Posix("save/Easy").c_str(), 0600), 0);
    folder.Write("outside/Fox/campaign.svc", "1\n");
    fs::create_directory_symlink(folder.Path() / "outside" / "Fox", folder.Path() / "save" / "Fox");
    folder.MakeDir("save/George");
    fs::create_symlink(folder.Path() / "outside" / "Fox" / "campaign.svc",
                       folder.Path() / "save" / "George" / "campaign.svc");
    folder.MakeDir("save/Empty");
    // These sort after the capitalised names, so they take up whatever is left of the 99 entries.
    for (int i = 0; i < 150; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%03d", i);
        folder.Write(std::string("save/") + name + "/campaign.svc", "1\n");
    }
    const String save(folder.Win("save").c_str());
    const std::vector<std::string> listed = Names(campaignname::ListCampaigns(save + "\\"));

    // Entries in name order, upper-cased: "." and "..", Able Baker Charlie
    // Dog Easy Empty Fox George, then m000.. m088 fill the 99 looked at.
    std::vector<std::string> expected = {"Able", "Baker"};
    // The two dot entries and the eight names before m000 use 10 of the 99 entries. That leaves
    // 89, which are m000 to m088.
    for (int i = 0; i <= 88; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%03d", i);
        expected.emplace_back(name);
    }
    // Comparing the whole list checks the order as well as the absence of the plain file, the
    // FIFOs and the links.
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(campaignname::ListCampaigns(String(folder.Win("missing\\").c_str())).empty());
}

TEST(CampaignNameTest, RemovingTakesOnlyTheStatusFileTheListedGamesAndAnEmptyFolder)
{
    TempFolder folder("brannoch-campaigns-");
    const String save((folder.Win("save") + "\\").c_str());
    struct Case
    {
        const char* name;
        std::vector<std::string> files; // below the campaign folder
        bool removed;
        std::vector<std::string> left;  // files expected to stay
        bool folderStays;
    };
    // The third game name climbs two levels from a campaign folder, through the save folder, to
    // the victim file written below.
    const std::vector<String> games = {String("m1.Sav"), String("m2.Sav"), String("..\\..\\victim")};
    // Notes counts as removed although its folder stays for the unlisted file, and the absent
    // m2.Sav is no failure. NoStatus lacks the status file, so even its listed game is kept.
    const Case cases[] = {
        {"Plain", {"campaign.svc", "m1.Sav", "m2.Sav"}, true, {}, false},
        {"Notes", {"campaign.svc", "m1.Sav", "notes.txt"}, true, {"notes.txt"}, true},
        {"NoStatus", {"m1.Sav"}, false, {"m1.Sav"}, true},
    };
    folder.Write("victim", "must stay");
    for (const Case& c : cases) {
        for (const std::string& file : c.files)
            folder.Write("save/" + std::string(c.name) + "/" + file, "x");
        CapturedLog log;
        EXPECT_EQ(campaignname::RemoveCampaign(save, c.name, games), c.removed) << c.name;
        EXPECT_EQ(folder.Exists("save/" + std::string(c.name)), c.folderStays) << c.name;
        for (const std::string& file : c.left)
            EXPECT_TRUE(folder.Exists("save/" + std::string(c.name) + "/" + file)) << c.name << " " << file;
    }
    EXPECT_EQ(folder.Read("victim"), "must stay");

    // A linked campaign folder and a name outside the save folder remove
    // nothing, wherever they point.
    folder.Write("outside/Linked/campaign.svc", "keep");
    fs::create_directory_symlink(folder.Path() / "outside" / "Linked", folder.Path() / "save" / "Linked");
    // The name \"..\" leads from the save folder to this one, so a status file here makes it look
    // like a campaign.
    folder.Write("campaign.svc", "keep");
    // A fresh capture, so that the count below covers just the three refusals that follow.
    CapturedLog log;
    EXPECT_FALSE(campaignname::RemoveCampaign(save, "Linked", games));
    EXPECT_FALSE(campaignname::RemoveCampaign(save, "..", games));
    EXPECT_FALSE(campaignname::RemoveCampaign(save, "", games));
    EXPECT_EQ(folder.Read("outside/Linked/campaign.svc"), "keep");
    EXPECT_EQ(folder.Read("campaign.svc"), "keep");
    // The link itself has to stay too, not just the file it leads to.
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "save" / "Linked"));
    EXPECT_EQ(log.Count("nothing removed"), 3);
}

} // namespace
