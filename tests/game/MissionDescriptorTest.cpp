/*
 * Exercises MissionDescriptor and MissionList along the way a mission takes: read from an index
 * file, compared with the files on disk, sent through a CommBuffer and filtered in a list. The
 * fixture tests write an index record into a temporary game folder, read it into a descriptor and
 * check the fields or the status. The wire tests encode a sample descriptor to bytes, cut or
 * change them, and read them back. Both kinds of reading share one rule: a failed read returns
 * false and leaves a cleared, invalid descriptor, whatever it held before.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "fixtures/MissionIndexWriter.h"
#include "game/InstalledGame.h"
#include "game/MissionDescriptor.h"
#include "game/MissionList.h"
#include "net/CommBuffer.h"

namespace {

using fixtures::MissionIndexRecord;

using gametest::Str;

// Gives each test a fresh temporary game, since the test framework builds a new fixture object per
// test. The helpers write into its scenarios folder, where ReadFromFile looks for index files.
class MissionDescriptorTest : public ::testing::Test
{
protected:
    // A whole index file is 984 bytes. A smaller cut truncates the record, which is how the tests
    // make short and empty files.
    void WriteIndex(const std::string& file, const MissionIndexRecord& record, size_t cut = 984)
    {
        std::vector<uint8_t> bytes = fixtures::BuildMissionIndex(record);
        bytes.resize(cut);
        Folder().Write("scenarios/" + file, std::string(bytes.begin(), bytes.end()));
    }
    // Index, mission file, both bitmaps and terrain of a complete mission.
    void WriteMission(const std::string& base, int32_t stamp, const std::string& terrain = "Map.TGF")
    {
        MissionIndexRecord record;
        record.missionFile = base + ".qve";
        record.dateStamp = stamp;
        // Only the terrain's name is recorded here; a test that needs the file itself writes it
        // into the terrain folder.
        record.terrainFile = terrain;
        WriteIndex(base + ".IDX", record);
        // The same stamp goes into the index and the head of the mission file, because
        // IsFileDateCurrent is true only while the two agree.
        Folder().Write("scenarios/" + base + ".qve", gametest::MissionFileHead(stamp));
        // These are the names a descriptor falls back to when the index names no bitmaps: the
        // mission file's base name with "hires.bmp" or "strat.bmp" added.
        Folder().Write("scenarios/" + base + "hires.bmp", "B");
        Folder().Write("scenarios/" + base + "strat.bmp", "B");
    }
    TempFolder& Folder() { return mGame.mFolder; }

    gametest::InstalledGame mGame;
};

TEST_F(MissionDescriptorTest, ReadsEveryFieldAtItsOffset)
{
    MissionIndexRecord record;
    record.missionFile = "desert1.qve";
    record.dateStamp = -123456;
    record.terrainFile = "Dunes.tgf";
    record.nameKey = std::string(32, 'N');  // fills its field: taken whole
    record.descriptionKey = "DESC";
    record.mapWidth = 96;
    record.mapHeight = 48;
    record.forceCount = 3;
    record.forces[0] = {"F1", 1, 1200, 1, 0};
    record.forces[1] = {"F2", 2, 900, 0, 1};
    record.forces[2] = {"F3", 2, -7, 0, 0};
    // This record lies past the force count of 3, yet its fields are read as well. The count
    // limits team assignment, not the reading of records.
    record.forces[3] = {"F4", 9, 5, 1, 1};
    record.trailingValue = 77;
    // A list's index is the team and its entries are force numbers counted from 1. Here list 0
    // puts forces 1 and 3 in team 0, list 1 puts force 2 in team 1, and list 3 moves force 3 to
    // team 3. Force 4 is above the count of 3 and keeps 4, the value for no team.
    record.teamLists[0] = "1, 3";
    record.teamLists[1] = "2,9,0,-1";
    record.teamLists[3] = "3";
    record.playableFlagsGiven = 1;
    WriteIndex("desert1.IDX", record);

    MissionDescriptor mission;
    // Folder and extension are dropped and ".IDX" is added, giving "Desert1.IDX". The file was
    // written as "desert1.IDX", so it must be found in spite of the different case.
    ASSERT_TRUE(mission.ReadFromFile("levels\\Desert1.qve"));
    EXPECT_TRUE(mission.mValid);
    EXPECT_STREQ(mission.mIndexFile, "Desert1.IDX");
    EXPECT_STREQ(mission.mMissionFile, "desert1.qve");
    EXPECT_EQ(mission.mDateStamp, -123456);
    EXPECT_STREQ(mission.mTerrainFile, "Dunes.tgf");
    // The lower-case "desert1" shows that default bitmap names come from the mission file named
    // inside the record, not from the name passed to ReadFromFile.
    EXPECT_STREQ(mission.mBriefingBitmap, "desert1hires.bmp");
    EXPECT_STREQ(mission.mStrategicBitmap, "desert1strat.bmp");
    EXPECT_EQ(Str(mission.mNameKey), std::string(32, 'N'));
    EXPECT_STREQ(mission.mDescriptionKey, "DESC");
    EXPECT_EQ(mission.mMapWidth, 96);
    EXPECT_EQ(mission.mMapHeight, 48);
    EXPECT_EQ(mission.mForceCount, 3);
    EXPECT_STREQ(mission.mForceNameKey[3], "F4") << "all four records are read";
    EXPECT_EQ(mission.mForceSide[1], 2);
    EXPECT_EQ(mission.mForceValue[0], 1200);
    EXPECT_EQ(mission.mForceValue[2], -7);
    EXPECT_TRUE(mission.mForceFlagA[0]);
    EXPECT_FALSE(mission.mForceFlagA[1]);
    EXPECT_TRUE(mission.mForcePlayable[1]);
    EXPECT_EQ(mission.mTrailingValue, 77);
    EXPECT_TRUE(mission.mPlayableFlagsGiven);
    // A later list wins; numbers outside 1..count assign nothing.
    EXPECT_EQ(mission.mForceTeam[0], 0);
    EXPECT_EQ(mission.mForceTeam[1], 1);
    EXPECT_EQ(mission.mForceTeam[2], 3);
    EXPECT_EQ(mission.mForceTeam[3], 4);
}

TEST_F(MissionDescriptorTest, BitmapNamesAndTeamsFollowTheirRules)
{
    struct Case
    {
        const char* name;
        const char* briefing;
        const char* strategic;
        const char* teams;
        int forceCount;
        const char* briefingBitmap;
        const char* strategicBitmap;
        int team1;
        int team2;
    };
    // A given bitmap name loses its folder and has its last extension replaced by ".bmp", so
    // "two.dots.tga" becomes "two.dots.bmp". For teams, "3,2" with two forces skips 3 and puts
    // force 2 in team 0, leaving force 1 at 4. With no forces every number is out of range.
    const Case cases[] = {
        {"defaults", "", "", "1", 2, "desert1hires.bmp", "desert1strat.bmp", 0, 4},
        {"pcx becomes bmp", "desert.pcx", "maps\\Strat.PCX", "1,3", 2, "desert.bmp", "Strat.bmp", 0, 4},
        {"no extension", "plain", "two.dots.tga", "3,2", 2, "plain.bmp", "two.dots.bmp", 4, 0},
        {"no forces", "", "", "1,2", 0, "desert1hires.bmp", "desert1strat.bmp", 4, 4},
    };
    for (const Case& c : cases) {
        MissionIndexRecord record;
        record.missionFile = "desert1.qve";
        record.briefingBitmap = c.briefing;
        record.strategicBitmap = c.strategic;
        record.teamLists[0] = c.teams;
        // With the second list empty, the expected team of a force is either 0 from the first list
        // or 4 for none.
        record.teamLists[1] = "";
        record.forceCount = c.forceCount;
        // The extension is lower case here and the read below passes no extension at all; both
        // still lead to the same file.
        WriteIndex("desert1.idx", record);
        MissionDescriptor mission;
        ASSERT_TRUE(mission.ReadFromFile("desert1")) << c.name;
        EXPECT_STREQ(mission.mBriefingBitmap, c.briefingBitmap) << c.name;
        EXPECT_STREQ(mission.mStrategicBitmap, c.strategicBitmap) << c.name;
        EXPECT_EQ(mission.mForceTeam[0], c.team1) << c.name;
        EXPECT_EQ(mission.mForceTeam[1], c.team2) << c.name;
    }
}

TEST_F(MissionDescriptorTest, BadIndexFilesLeaveAClearedDescriptor)
{
    struct Case
    {
        const char* name;
        int32_t forceCount;
        size_t size;
        bool read;
    };
    // Four forces is the largest count accepted. The rows with 5 and -1 have the full size, so the
    // count alone must make the read fail.
    const Case cases[] = {
        {"whole", 4, 984, true},        {"one byte short", 2, 983, false}, {"empty", 2, 0, false},
        {"five forces", 5, 984, false}, {"negative count", -1, 984, false},
    };
    for (const Case& c : cases) {
        MissionIndexRecord record;
        record.forceCount = c.forceCount;
        WriteIndex("m.IDX", record, c.size);
        MissionDescriptor mission;
        // A value left from earlier use, which a failed read has to reset to 0.
        mission.mMapWidth = 5;
        CapturedLog log;
        EXPECT_EQ(mission.ReadFromFile("m.qve"), c.read) << c.name;
        EXPECT_EQ(mission.mValid, c.read) << c.name;
        if (!c.read) {
            EXPECT_EQ(mission.mMapWidth, 0) << c.name;
            EXPECT_EQ(mission.mIndexFile.Length(), 0) << c.name;
            // A refused file is reported exactly once, not once per field.
            EXPECT_EQ(log.Get().size(), 1u) << c.name;
            EXPECT_FALSE(mission.AreFilesPresent()) << c.name;
        }
    }
    MissionDescriptor missing;
    // A missing file, a null name and a name made only of dots all have to end in a plain false.
    EXPECT_FALSE(missing.ReadFromFile("nothing.qve"));
    EXPECT_FALSE(missing.ReadFromFile(nullptr));
    EXPECT_FALSE(missing.ReadFromFile(".."));
}

TEST_F(MissionDescriptorTest, FileNamesAreReducedToPlainNames)
{
    // This decoy sits one folder above scenarios and does not hold an index record, so the read
    // below succeeds only if the folder part of the name is ignored.
    Folder().Write("evil.IDX", "outside the scenarios folder");
    MissionIndexRecord record;
    record.missionFile = "..\\..\\etc\\evil.qve";
    // Drive letter, backslash and forward slash are mixed on purpose: each of them ends the folder
    // part.
    record.terrainFile = "C:\\terrain/Map.TGF";
    record.briefingBitmap = "../x/brief.pcx";
    WriteIndex("evil.IDX", record);
    MissionDescriptor mission;
    ASSERT_TRUE(mission.ReadFromFile("..\\..\\evil.qve"));
    EXPECT_STREQ(mission.mIndexFile, "evil.IDX");
    EXPECT_STREQ(mission.mMissionFile, "evil.qve");
    EXPECT_STREQ(mission.mTerrainFile, "Map.TGF");
    EXPECT_STREQ(mission.mBriefingBitmap, "brief.bmp");
}

TEST_F(MissionDescriptorTest, StatusMatrix)
{
    // One way to change the files after the descriptor was read, with the answers expected from
    // the three checks and the status built on them. Status is 0 when a file is absent, 1 when all
    // are present but the index or the date disagrees, and 2 when everything agrees.
    struct Case
    {
        const char* name;
        void (*damage)(TempFolder&);
        bool present;
        bool matches;
        bool current;
        int status;
    };
    // The checks look at different files. MatchesFile compares with the index file, so a missing
    // mission file leaves it true. IsFileDateCurrent compares with the mission file, so a missing
    // index leaves it true. The packed row shows that map.tgz may stand in for map.tgf.
    const Case cases[] = {
        {"complete", [](TempFolder&) {}, true, true, true, 2},
        {"mission file of another date", [](TempFolder& f) { f.Write("scenarios/m.qve", gametest::MissionFileHead(9)); },
         true, true, false, 1},
        {"mission file without a stamp", [](TempFolder& f) { f.Write("scenarios/m.qve", gametest::MissionFileHead(0)); },
         true, true, false, 1},
        {"index file rewritten with another stamp",
         [](TempFolder& f) {
             MissionIndexRecord record;
             record.missionFile = "m.qve";
             // The descriptor was read with stamp 5, so MatchesFile must now be false. The mission
             // file still carries 5, which keeps the date current.
             record.dateStamp = 6;
             record.terrainFile = "Map.TGF";
             const auto bytes = fixtures::BuildMissionIndex(record);
             f.Write("scenarios/m.IDX", std::string(bytes.begin(), bytes.end()));
         },
         true, false, true, 1},
        {"mission file missing", [](TempFolder& f) { std::filesystem::remove(f.Path() / "scenarios/m.qve"); }, false,
         true, false, 0},
        {"strategic bitmap missing", [](TempFolder& f) { std::filesystem::remove(f.Path() / "scenarios/mstrat.bmp"); },
         false, true, true, 0},
        {"index file gone", [](TempFolder& f) { std::filesystem::remove(f.Path() / "scenarios/m.IDX"); }, false, false,
         true, 0},
        {"terrain only packed", [](TempFolder& f) { std::filesystem::rename(f.Path() / "terrain/map.tgf", f.Path() / "terrain/map.tgz"); },
         true, true, true, 2},
        {"terrain missing", [](TempFolder& f) { std::filesystem::remove(f.Path() / "terrain/map.tgf"); }, false, true,
         true, 0},
    };
    for (const Case& c : cases) {
        // Both folders are emptied first, so files removed, renamed or rewritten by one row do not
        // affect the next.
        std::filesystem::remove_all(Folder().Path() / "scenarios");
        std::filesystem::remove_all(Folder().Path() / "terrain");
        WriteMission("m", 5);
        Folder().Write("terrain/map.tgf", "T");
        MissionDescriptor mission;
        ASSERT_TRUE(mission.ReadFromFile("m.qve")) << c.name;
        // The damage comes after the read, since the checks compare the descriptor in memory with
        // the files as they are now.
        c.damage(Folder());
        EXPECT_EQ(mission.AreFilesPresent(), c.present) << c.name;
        EXPECT_EQ(mission.MatchesFile(), c.matches) << c.name;
        EXPECT_EQ(mission.IsFileDateCurrent(), c.current) << c.name;
        EXPECT_EQ(mission.GetMissionStatus(), c.status) << c.name;
    }
    MissionDescriptor cleared;
    // A descriptor that was never read answers false to every check instead of looking for files
    // with empty names.
    EXPECT_FALSE(cleared.AreFilesPresent());
    EXPECT_FALSE(cleared.MatchesFile());
    EXPECT_FALSE(cleared.IsFileDateCurrent());
}

TEST_F(MissionDescriptorTest, TheTwinOfOtherExtensionsIsNotTried)
{
    // Only .tgf and .tgz stand in for each other. The index names map.dat, so the map.tgz on disk
    // must not count as its terrain.
    WriteMission("m", 5, "map.dat");
    Folder().Write("terrain/map.tgz", "T");
    MissionDescriptor mission;
    ASSERT_TRUE(mission.ReadFromFile("m"));
    EXPECT_FALSE(mission.AreFilesPresent());
    // The opposite direction: the index names the packed form and only the unpacked file is left.
    // The upper-case name shows that case does not matter for this either.
    WriteMission("m", 5, "MAP.TGZ");
    Folder().Write("terrain/map.tgf", "T");
    // Without this removal the map.tgz from the first half would satisfy the check and prove
    // nothing about the twin.
    std::filesystem::remove(Folder().Path() / "terrain/map.tgz");
    ASSERT_TRUE(mission.ReadFromFile("m"));
    EXPECT_TRUE(mission.AreFilesPresent());
}

TEST_F(MissionDescriptorTest, PlayableForcesAndDisplayTexts)
{
    Folder().Write("text/english/ObjectivesStrTable.txt", "\"NAME\" \"Ridge Line\"\n\"F1\" \"Blue\"\n");
    // Display texts are looked up by key in this table, so it has to be loaded before the getters
    // below are called.
    mGame.Rules().mStrings.Load(String(Folder().Win("text\\english\\ObjectivesStrTable.txt").c_str()));
    MissionDescriptor mission;
    mission.mForceCount = 3;
    mission.mNameKey = "NAME";
    mission.mDescriptionKey = "NO_SUCH_KEY";
    mission.mForceNameKey[0] = "F1";
    // While no playable flags are given, force 1 is not playable and the others up to the count
    // are.
    EXPECT_FALSE(mission.IsForcePlayable(1));
    EXPECT_TRUE(mission.IsForcePlayable(2));
    EXPECT_TRUE(mission.IsForcePlayable(3));
    mission.mPlayableFlagsGiven = true;
    // Force numbers start at 1 and the arrays at 0, so entry 0 is force 1. Once flags are given
    // they alone decide, which turns the earlier answers for forces 1 and 2 around.
    mission.mForcePlayable[0] = true;
    EXPECT_TRUE(mission.IsForcePlayable(1));
    EXPECT_FALSE(mission.IsForcePlayable(2));
    // Numbers outside 1 to 4 must answer false without touching the array.
    EXPECT_FALSE(mission.IsForcePlayable(0));
    EXPECT_FALSE(mission.IsForcePlayable(5));
    EXPECT_STREQ(mission.GetDisplayName(), "Ridge Line");
    // A key missing from the table is shown as it is, so a player sees the key instead of an empty
    // text.
    EXPECT_STREQ(mission.GetDisplayDescription(), "NO_SUCH_KEY");
    EXPECT_STREQ(mission.GetForceName(1), "Blue");
    // An out-of-range force number gives an empty name.
    EXPECT_EQ(Str(mission.GetForceName(5)), "");
}

// A valid descriptor with distinct values, so fields swapped on the wire would show up. The
// negative side and value check that signs survive. Forces 3 and 4 stay cleared because only the
// records within mForceCount are sent, and ExpectSame compares all four.
MissionDescriptor SampleDescriptor()
{
    MissionDescriptor mission;
    mission.mValid = true;
    mission.mIndexFile = "ridge1.IDX";
    mission.mMissionFile = "ridge1.qve";
    mission.mBriefingBitmap = "ridge1hires.bmp";
    mission.mStrategicBitmap = "ridge1strat.bmp";
    mission.mDateStamp = 20261201;
    mission.mTerrainFile = "Sample.tgf";
    mission.mNameKey = "NAME";
    mission.mPlayableFlagsGiven = true;
    mission.mDescriptionKey = "DESC";
    mission.mMapWidth = 320;
    mission.mMapHeight = 300;
    mission.mForceCount = 2;
    mission.mForceNameKey[0] = "F1";
    mission.mForceSide[0] = 1;
    mission.mForceValue[0] = 1500;
    mission.mForceTeam[0] = 0;
    mission.mForceFlagA[0] = true;
    mission.mForcePlayable[0] = true;
    mission.mForceNameKey[1] = "F2";
    mission.mForceSide[1] = -2;
    mission.mForceValue[1] = -1;
    mission.mForceTeam[1] = 1;
    mission.mTrailingValue = 3;
    return mission;
}

// Returns the wire form as a copy, because the buffer's memory ends with this call. The check is
// the non-fatal kind, as the fatal one cannot be used in a function that returns a value.
std::vector<uint8_t> Encoded(const MissionDescriptor& mission)
{
    CommBuffer buffer;
    EXPECT_TRUE(mission.Write(buffer));
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
}

// Compares all fields, including force entries past mForceCount, so values left behind by a failed
// read are found when b is a cleared descriptor.
void ExpectSame(const MissionDescriptor& a, const MissionDescriptor& b)
{
    EXPECT_EQ(a.mValid, b.mValid);
    for (auto field : {&MissionDescriptor::mIndexFile, &MissionDescriptor::mMissionFile,
                       &MissionDescriptor::mBriefingBitmap, &MissionDescriptor::mStrategicBitmap,
                       &MissionDescriptor::mTerrainFile, &MissionDescriptor::mNameKey,
                       &MissionDescriptor::mDescriptionKey})
        EXPECT_EQ(Str(a.*field), Str(b.*field));
    EXPECT_EQ(a.mDateStamp, b.mDateStamp);
    EXPECT_EQ(a.mPlayableFlagsGiven, b.mPlayableFlagsGiven);
    EXPECT_EQ(a.mMapWidth, b.mMapWidth);
    EXPECT_EQ(a.mMapHeight, b.mMapHeight);
    EXPECT_EQ(a.mForceCount, b.mForceCount);
    for (int i = 0; i < MissionDescriptor::kForceCount; ++i) {
        EXPECT_EQ(Str(a.mForceNameKey[i]), Str(b.mForceNameKey[i])) << i;
        EXPECT_EQ(a.mForceSide[i], b.mForceSide[i]) << i;
        EXPECT_EQ(a.mForceValue[i], b.mForceValue[i]) << i;
        EXPECT_EQ(a.mForceTeam[i], b.mForceTeam[i]) << i;
        EXPECT_EQ(a.mForceFlagA[i], b.mForceFlagA[i]) << i;
        EXPECT_EQ(a.mForcePlayable[i], b.mForcePlayable[i]) << i;
    }
    EXPECT_EQ(a.mTrailingValue, b.mTrailingValue);
}

TEST(MissionDescriptorWireTest, RoundTripAndEveryCut)
{
    const MissionDescriptor sample = SampleDescriptor();
    const std::vector<uint8_t> bytes = Encoded(sample);
    CommBuffer whole;
    ASSERT_TRUE(whole.Assign(static_cast<uint16_t>(bytes.size()), bytes.data(), false));
    MissionDescriptor read;
    ASSERT_TRUE(read.Read(whole));
    ExpectSame(read, sample);

    // Each proper prefix of the encoding has to be refused, from zero bytes up to one byte short,
    // so a read may never accept a message that ends early.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CommBuffer part;
        part.Assign(static_cast<uint16_t>(cut), bytes.data(), false);
        // Starting from a filled descriptor shows that a failed read clears old values as well as
        // those it had already taken in.
        MissionDescriptor partial = SampleDescriptor();
        EXPECT_FALSE(partial.Read(part)) << cut;
        ExpectSame(partial, MissionDescriptor());
    }

    // An invalid descriptor is one byte.
    const std::vector<uint8_t> invalid = Encoded(MissionDescriptor());
    // The valid flag is written first, and when it is 0 nothing follows.
    EXPECT_EQ(invalid, std::vector<uint8_t>{0});
}

TEST(MissionDescriptorWireTest, AWriteStopsAtTheFirstRefusedField)
{
    const MissionDescriptor sample = SampleDescriptor();
    const std::vector<uint8_t> full = Encoded(sample);
    for (size_t room = 0; room < full.size(); ++room) {
        CommBuffer buffer;
        // Fill the buffer up to its largest size less the room.
        const std::string filler(CommBuffer::kMaxSize - room - 2, 'f');
        ASSERT_TRUE(buffer.WriteString(filler.c_str())) << room;
        const size_t before = buffer.Size();
        EXPECT_FALSE(sample.Write(buffer)) << room;
        const size_t written = buffer.Size() - before;
        // As room is below full.size(), this bound also keeps the comparison below inside full.
        ASSERT_LE(written, room);
        // What was written must be a prefix of the full encoding. If writing went on after a
        // refused field, a later, smaller field could still fit and the bytes would differ.
        EXPECT_TRUE(std::equal(buffer.Data() + before, buffer.Data() + buffer.Size(), full.begin())) << room;
    }
}

TEST(MissionDescriptorWireTest, HostileFormsAreRefused)
{
    MissionDescriptor sample = SampleDescriptor();
    struct Case
    {
        const char* name;
        void (*change)(MissionDescriptor&);
        bool read;
    };
    // The 255-byte limit belongs to reading: Encoded expects the longer texts to be written
    // without failure, and Read then refuses them. Four forces is the highest count that passes.
    const Case cases[] = {
        {"text of 255 bytes", [](MissionDescriptor& m) { m.mNameKey = std::string(255, 'k').c_str(); }, true},
        {"text of 256 bytes", [](MissionDescriptor& m) { m.mNameKey = std::string(256, 'k').c_str(); }, false},
        {"force name of 300 bytes", [](MissionDescriptor& m) { m.mForceNameKey[1] = std::string(300, 'k').c_str(); },
         false},
        {"four forces", [](MissionDescriptor& m) { m.mForceCount = 4; }, true},
    };
    for (const Case& c : cases) {
        MissionDescriptor changed = sample;
        c.change(changed);
        const std::vector<uint8_t> bytes = Encoded(changed);
        CommBuffer buffer;
        buffer.Assign(static_cast<uint16_t>(bytes.size()), bytes.data(), false);
        MissionDescriptor read;
        EXPECT_EQ(read.Read(buffer), c.read) << c.name;
        EXPECT_EQ(read.mValid, c.read) << c.name;
    }

    // A force count byte above 4: the byte after the map height.
    std::vector<uint8_t> bytes = Encoded(sample);
    // Counted from the end: 1 trailing byte, then two forces of 10 bytes each, then the count
    // itself, so it lies 22 bytes before the end. The 10 are a 2-byte length, the 2 letters of
    // "F1" or "F2", and 6 bytes of numbers and flags.
    const size_t countAt = bytes.size() - 1 - 2 * (2 + 2 + 1 + 2 + 1 + 1 + 1) - 1;
    // Guards the arithmetic above: if the layout changes, the test ends here instead of altering
    // some other byte.
    ASSERT_EQ(bytes[countAt], 2);
    // 5 is the first count too many, and 200 would turn negative if the byte were taken as signed,
    // passing a check against the upper limit only.
    for (uint8_t count : {5, 200}) {
        bytes[countAt] = count;
        CommBuffer buffer;
        buffer.Assign(static_cast<uint16_t>(bytes.size()), bytes.data(), false);
        MissionDescriptor read;
        CapturedLog log;
        EXPECT_FALSE(read.Read(buffer)) << static_cast<int>(count);
        EXPECT_FALSE(read.mValid);
        EXPECT_EQ(read.mForceCount, 0);
        EXPECT_EQ(log.Count("forces"), 1);
    }

    // File names from another machine are reduced to plain names.
    MissionDescriptor named = sample;
    // Names with folders do not make the read fail; they are cut down and accepted. "C:evil.IDX"
    // has no slash at all, so the colon must end the folder part too.
    named.mMissionFile = "..\\..\\etc\\passwd";
    named.mTerrainFile = "/abs/Map.TGF";
    named.mIndexFile = "C:evil.IDX";
    const std::vector<uint8_t> hostile = Encoded(named);
    CommBuffer buffer;
    buffer.Assign(static_cast<uint16_t>(hostile.size()), hostile.data(), false);
    MissionDescriptor read;
    ASSERT_TRUE(read.Read(buffer));
    EXPECT_STREQ(read.mMissionFile, "passwd");
    EXPECT_STREQ(read.mTerrainFile, "Map.TGF");
    EXPECT_STREQ(read.mIndexFile, "evil.IDX");
}

// Builds a valid list entry in memory. The description follows from the force count, "Duel" for 2
// and "Melee" otherwise, and the stamp tells apart two entries with the same name.
MissionDescriptor Listed(const char* name, const char* terrain, int forces, int32_t stamp = 0)
{
    MissionDescriptor mission;
    mission.mValid = true;
    mission.mNameKey = name;
    mission.mDescriptionKey = forces == 2 ? "Duel" : "Melee";
    mission.mTerrainFile = terrain;
    mission.mForceCount = forces;
    mission.mDateStamp = stamp;
    return mission;
}

// Collects names through GetEnabled in index order, so comparing the result checks the order of
// the entries as well as the selection.
std::vector<std::string> EnabledNames(const MissionList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetEnabledCount(); ++i)
        names.push_back(Str(list.GetEnabled(i).mNameKey));
    return names;
}

TEST(MissionListTest, AddReplacesByDisplayNameAndFiltersEnable)
{
    MissionList list;
    // Both an index of 0 and one further out must work on an empty list. The team value 4 in the
    // next check is what a cleared descriptor holds for no team.
    EXPECT_FALSE(list.GetEnabled(0).mValid) << "an empty list gives a cleared descriptor";
    EXPECT_EQ(list.GetEnabled(3).mForceTeam[0], 4);

    list.Add(Listed("A", "a.tgf", 2));
    list.Add(Listed("B", "b.tgf", 3));
    list.Add(Listed("C", "a.tgf", 4));
    // The second "B" differs only in its stamp. It takes over position 1 instead of being
    // appended, so the count stays at 3 and "C" keeps its place.
    list.Add(Listed("B", "b.tgf", 3, 42));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetEnabled(1).mDateStamp, 42) << "the same display name replaces in place";

    struct Case
    {
        const char* name;
        void (*set)(MissionList&);
        std::vector<std::string> enabled;
    };
    // Active filters are combined with "and". In the last row the terrain leaves A and C, while
    // the description and the counts 3 and 4 each leave B and C, so only C remains.
    const Case cases[] = {
        {"none", [](MissionList&) {}, {"A", "B", "C"}},
        {"terrain", [](MissionList& l) { l.mFilterByTerrain = true; l.mTerrain = "a.tgf"; }, {"A", "C"}},
        {"terrain is case-sensitive", [](MissionList& l) { l.mFilterByTerrain = true; l.mTerrain = "A.TGF"; }, {}},
        {"description", [](MissionList& l) { l.mFilterByDescription = true; l.mDescription = "Melee"; }, {"B", "C"}},
        {"force counts", [](MissionList& l) { l.mFilterByForceCount = true; l.mForceCounts = {2, 4}; }, {"A", "C"}},
        {"all three",
         [](MissionList& l) {
             l.mFilterByForceCount = true;
             l.mForceCounts = {3, 4};
             l.mFilterByDescription = true;
             l.mDescription = "Melee";
             l.mFilterByTerrain = true;
             l.mTerrain = "a.tgf";
         },
         {"C"}},
    };
    for (const Case& c : cases) {
        // The rows share one list, so the filters of the row before have to be switched off first.
        list.ResetFilters();
        c.set(list);
        list.ApplyFilters();
        EXPECT_EQ(EnabledNames(list), c.enabled) << c.name;
        EXPECT_EQ(list.GetEnabledCount(), static_cast<int>(c.enabled.size())) << c.name;
        // Past the enabled entries: the first entry.
        EXPECT_STREQ(list.GetEnabled(5).mNameKey, "A") << c.name;
    }
    list.ResetFilters();
    // Resetting the filters enables every entry again at once, without a call to ApplyFilters.
    EXPECT_EQ(list.GetEnabledCount(), 3);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetEnabledCount(), 0);
}

} // namespace
