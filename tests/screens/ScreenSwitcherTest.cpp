/*
 * Checks how calls travel down a tree of screens, how the switcher finds, shows and remembers
 * screens, which music a change of screen asks for, and which names count as having text. The
 * switcher tests load a small set of recording screens first and make the switcher afterwards,
 * since it collects its screens from the root that exists at that time. Music is covered in two
 * halves: a table checks the cue worked out from the two screens, the side and the result, then a
 * real CD player on generated tracks has such cues applied to it. The screen numbers written as
 * plain figures in the tables are indices into the switcher's name table.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fixtures/WaveWriter.h"
#include "platform/mci/Mci.h"
#include "screens/NameCheck.h"
#include "screens/ScreenBaseSupport.h"
#include "sound/CDAudio.h"
#include "sound/SoundTestSupport.h"

namespace {

using screentest::Calls;
using screentest::RecordingScreen;
using screentest::ScreenBaseTest;

using SwitcherTest = ScreenBaseTest;

// Calls the root directly, without a switcher: passing on depends on the container types alone,
// not on which screen is shown.
TEST_F(SwitcherTest, GameMessagesAndUpdatesReachProcessContainersLastFirst)
{
    VContainer& root = LoadScreens({"MainMenu", "AAR"});
    // A plain container hides its children from the pass-on; a
    // ProcessContainer passes on to its own.
    auto* plain = new VContainer;
    // This screen must be absent from the expected list; if a plain VContainer began to pass calls
    // on, its two extra lines would show up there.
    plain->AddChild(new RecordingScreen("UnderPlain"));
    root.AddChild(plain);
    auto* nested = new RecordingScreen("Outer");
    nested->AddChild(new RecordingScreen("Inner"));
    root.AddChild(nested);

    auto* screens = dynamic_cast<ProcessContainer*>(mUI->mRoot);
    ASSERT_NE(screens, nullptr);
    screens->HandleGameMessage(4, nullptr, 89, nullptr, nullptr);
    screens->Process(0.5f);
    // The root's children were added as MainMenu, AAR, plain, Outer and are visited backwards.
    // Outer notes itself before its own child Inner. The time prints with six decimals because
    // std::to_string does so.
    const std::vector<std::string> expected = {
        "Outer message 89", "Inner message 89", "AAR message 89", "MainMenu message 89",
        "Outer process 0.500000", "Inner process 0.500000", "AAR process 0.500000", "MainMenu process 0.500000",
    };
    EXPECT_EQ(Calls(), expected);
}

TEST_F(SwitcherTest, ScreensAreFoundByTheirNames)
{
    LoadScreens({"MainMenu", "MissionBrief", "AAR", "LoadScreen", "Credits2"});
    ScreenSwitcher& switcher = MakeSwitcher();
    EXPECT_TRUE(switcher.IsReady());
    // The index names the main menu from the start although no screen is current yet, so the index
    // alone does not tell that a screen is being shown.
    EXPECT_EQ(switcher.mCurrentIndex, ScreenSwitcher::kMainMenu);
    EXPECT_EQ(switcher.GetCurrentScreen(), nullptr);
    EXPECT_EQ(switcher.GetScreen(ScreenSwitcher::kMainMenu), Screen("MainMenu"));
    EXPECT_EQ(switcher.GetScreen(ScreenSwitcher::kCredits2), Screen("Credits2"));
    // A valid index whose screen the layout lacks gives null, the same answer as an index outside
    // the table.
    EXPECT_EQ(switcher.GetScreen(ScreenSwitcher::kMPAAR), nullptr);
    EXPECT_EQ(switcher.GetScreen(-1), nullptr);
    EXPECT_EQ(switcher.GetScreen(21), nullptr);
    EXPECT_STREQ(ScreenSwitcher::kScreenNames[16], "EnterMPBriefing");
    EXPECT_STREQ(ScreenSwitcher::kScreenNames[19], "Credits1");

    // Looking the screens up again also drops a half-written chat line, so the text put here has
    // to be gone afterwards.
    switcher.mChatDraft = String("half a line");
    EXPECT_TRUE(switcher.FindScreens());
    EXPECT_EQ(switcher.mChatDraft.Length(), 0);

    // Without a root nothing is found and the switcher is not ready.
    mUI->DeleteRoot();
    // The second search must forget the screens found before: DeleteRoot has removed them, and
    // kept pointers would dangle.
    EXPECT_FALSE(switcher.FindScreens());
    EXPECT_FALSE(switcher.IsReady());
    EXPECT_EQ(switcher.GetScreen(ScreenSwitcher::kMainMenu), nullptr);
}

// A switch hides the screen that was current and shows the target, so the old one has to lose its
// visible attribute in the same call.
TEST_F(SwitcherTest, SwitchShowsOneScreenAtATime)
{
    LoadScreens({"MainMenu", "MissionBrief", "LoadScreen"});
    ScreenSwitcher& switcher = MakeSwitcher();
    ASSERT_TRUE(switcher.SwitchTo(ScreenSwitcher::kMainMenu));
    EXPECT_EQ(switcher.GetCurrentScreen(), Screen("MainMenu"));
    EXPECT_TRUE(Screen("MainMenu")->IsAttribute(kAttrVisible));

    ASSERT_TRUE(switcher.SwitchTo(ScreenSwitcher::kMissionBrief));
    EXPECT_EQ(switcher.mCurrentIndex, ScreenSwitcher::kMissionBrief);
    EXPECT_FALSE(Screen("MainMenu")->IsAttribute(kAttrVisible));
    EXPECT_TRUE(Screen("MissionBrief")->IsAttribute(kAttrVisible));

    // Leaves no current screen, yet the loading screen can be fetched by its index afterwards.
    switcher.FindLoadScreen();
    EXPECT_EQ(switcher.GetCurrentScreen(), nullptr);
    EXPECT_EQ(switcher.GetScreen(ScreenSwitcher::kLoadScreen), Screen("LoadScreen"));
}

// A refused switch returns false before it touches the current screen, so the index, the screen
// and its visibility stay as they were.
TEST_F(SwitcherTest, BadTargetsLogOneLineAndChangeNothing)
{
    LoadScreens({"MainMenu"});
    ScreenSwitcher& switcher = MakeSwitcher();
    ASSERT_TRUE(switcher.SwitchTo(ScreenSwitcher::kMainMenu));
    struct Case
    {
        const char* name;
        int index;
        const char* logged;
    };
    // Covers both ends of the table, an index far beyond it, and one that is in the table but has
    // no screen in this layout; the last is logged with name and number.
    const Case cases[] = {
        {"negative", -1, "no screen has the index -1"},
        {"past the table", 21, "no screen has the index 21"},
        {"huge", 1 << 30, "no screen has the index"},
        {"missing from the layout", ScreenSwitcher::kMPSetupOptions, "no screen MPSetupOptions (7)"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the count of one belongs to this switch alone.
        apptest::LogCapture log;
        EXPECT_FALSE(switcher.SwitchTo(c.index)) << c.name;
        EXPECT_EQ(log.Count("ScreenSwitcher"), 1) << c.name;
        EXPECT_TRUE(log.Contains(c.logged)) << c.name << ": " << log.Joined();
        EXPECT_EQ(switcher.mCurrentIndex, ScreenSwitcher::kMainMenu) << c.name;
        EXPECT_EQ(switcher.GetCurrentScreen(), Screen("MainMenu")) << c.name;
        EXPECT_TRUE(Screen("MainMenu")->IsAttribute(kAttrVisible)) << c.name;
    }
}

// Setting a flag is accepted quietly for an index that keeps none; reading it back then gives
// false.
TEST_F(SwitcherTest, VisitedFlagsAreKeptForThreeScreensAndClearedAtMenuAndReport)
{
    LoadScreens({"MainMenu", "SinglePlayerSetup", "AAR", "MPAAR"});
    ScreenSwitcher& switcher = MakeSwitcher();
    // Runs from one below the table to one past its end, so the two indices outside it are tried
    // as well.
    for (int index = -1; index <= 21; ++index)
        switcher.SetScreenVisited(index, true);
    for (int index = -1; index <= 21; ++index) {
        // In the cue table below these are the briefing (3), force configuration (13) and force
        // placement (14).
        const bool kept = index == 3 || index == 13 || index == 14;
        EXPECT_EQ(switcher.IsScreenVisited(index), kept) << index;
    }
    struct Case
    {
        const char* name;
        int target;
        bool cleared;
    };
    // The two reports differ: kAAR clears the flags, the network report kMPAAR keeps them.
    const Case cases[] = {
        {"campaign set-up", ScreenSwitcher::kSinglePlayerSetup, false},
        {"network report", ScreenSwitcher::kMPAAR, false},
        {"main menu", ScreenSwitcher::kMainMenu, true},
        {"report", ScreenSwitcher::kAAR, true},
    };
    for (const Case& c : cases) {
        // Set again for each case, because a clearing case would otherwise leave nothing for the
        // next one to lose.
        for (int index : {3, 13, 14})
            switcher.SetScreenVisited(index, true);
        ASSERT_TRUE(switcher.SwitchTo(c.target)) << c.name;
        for (int index : {3, 13, 14})
            EXPECT_EQ(switcher.IsScreenVisited(index), !c.cleared) << c.name << " " << index;
    }
    switcher.SetScreenVisited(13, true);
    switcher.SetScreenVisited(13, false);
    EXPECT_FALSE(switcher.IsScreenVisited(13));
}

// MusicCueFor gets plain values and returns a cue, so no player or screen is needed here. In the
// reports the track depends on side and result: side 1 gives 19 for a win and 18 for a loss, side
// 2 gives 17 and 16. Side 0 with a win gets 17, the same as side 2.
TEST(ScreenSwitcherMusic, CueTable)
{
    using Cue = ScreenSwitcher::MusicCue;
    struct Case
    {
        const char* name;
        int from;
        int to;
        int side;
        bool won;
        bool stop;
        // Zero means the cue starts no track; the mode is then not compared.
        int track;
        int mode;
        int allowedCount;
        bool clearVisited;
    };
    constexpr int kNext = CDAudio::kModeNext;
    constexpr int kRepeat = CDAudio::kModeRepeat;
    // The menu depends on where one comes from: out of 2 or 4 the music plays on, out of the other
    // screens listed it stops and starts again with track 2. Re-entering 10 or 15 from itself
    // changes nothing, so a loop is not restarted, while 15 to 16 does restart track 13.
    const Case cases[] = {
        {"menu from campaign set-up keeps playing", 2, 0, 1, false, false, 0, 0, 0, true},
        {"menu from options keeps playing", 4, 0, 1, false, false, 0, 0, 0, true},
        {"menu from briefing restarts", 3, 0, 1, false, true, 2, kNext, 2, true},
        {"menu from report restarts", 9, 0, 2, true, true, 2, kNext, 2, true},
        {"menu from force configuration", 13, 0, 1, false, true, 2, kNext, 2, true},
        {"menu from force placement", 14, 0, 1, false, true, 2, kNext, 2, true},
        {"briefing stops", 15, 3, 1, false, true, 0, 0, 0, false},
        {"force configuration stops", 3, 13, 1, false, true, 0, 0, 0, false},
        {"force placement stops", 3, 14, 1, false, true, 0, 0, 0, false},
        {"US won", 10, 9, 1, true, true, 19, kRepeat, 0, true},
        {"US lost", 10, 9, 1, false, true, 18, kRepeat, 0, true},
        {"China won", 10, 9, 2, true, true, 17, kRepeat, 0, true},
        {"China lost", 10, 9, 2, false, true, 16, kRepeat, 0, true},
        {"network report US won", 10, 12, 1, true, true, 19, kRepeat, 0, false},
        {"network report without a side", 10, 12, 0, true, true, 17, kRepeat, 0, false},
        {"loading screen", 3, 10, 1, false, true, 6, kRepeat, 0, false},
        {"loading screen again", 10, 10, 1, false, false, 0, 0, 0, false},
        {"briefing wait", 2, 15, 1, false, true, 13, kRepeat, 0, false},
        {"briefing wait again", 15, 15, 1, false, false, 0, 0, 0, false},
        {"network briefing wait from the other", 15, 16, 1, false, true, 13, kRepeat, 0, false},
        {"credits", 0, 1, 1, false, false, 0, 0, 0, false},
        {"network set-up", 5, 7, 1, false, false, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const Cue cue = ScreenSwitcher::MusicCueFor(c.from, c.to, c.side, c.won);
        EXPECT_EQ(cue.mStop, c.stop) << c.name;
        EXPECT_EQ(cue.mTrack, c.track) << c.name;
        // A cue that starts a track also empties the list of allowed tracks first, so an earlier
        // menu list cannot outlast it.
        EXPECT_EQ(cue.mClearAllowed, c.track != 0) << c.name;
        if (c.track != 0) {
            EXPECT_EQ(cue.mMode, c.mode) << c.name;
        }
        EXPECT_EQ(cue.mAllowedCount, c.allowedCount) << c.name;
        // Guards the two entries below: with a count of zero they have no meaning.
        if (c.allowedCount == 2) {
            EXPECT_EQ(cue.mAllowed[0], 2) << c.name;
            EXPECT_EQ(cue.mAllowed[1], 5) << c.name;
        }
        EXPECT_EQ(cue.mClearVisited, c.clearVisited) << c.name;
    }
}

// A CD of 19 short tracks played through the loopback output.
class MusicCueTest : public ::testing::Test
{
protected:
    // The folder is filled before it is announced, and the test makes its CDAudio after that, so
    // the player finds all the tracks. The names run from Track01.wav to Track19.wav, which covers
    // the highest track a cue asks for.
    void SetUp() override
    {
        std::filesystem::create_directories(mDir.Path() / "Music");
        for (int n = 1; n <= 19; ++n) {
            char name[32];
            std::snprintf(name, sizeof(name), "Track%02d.wav", n);
            fixtures::WaveLayout layout;
            layout.sampleRate = 22050;
            ASSERT_TRUE(fixtures::WriteWaveFile(mDir.Path() / "Music" / name, layout,
                                                fixtures::SineWave16(22050, 0.05, 220.0, 0.5)));
        }
        SetCdAudioFolder(mDir.Path().string().c_str());
    }
    // The folder is a global setting, so it is moved off the temporary folder before that folder
    // goes away.
    void TearDown() override { SetCdAudioFolder("."); }

    soundtest::LoopbackOutput mOutput{22050};
    soundtest::TempDir mDir;
};

// The steps share one player and build on each other: each cue meets the track, mode and list the
// step before left, so their order matters.
TEST_F(MusicCueTest, CuesDriveThePlayer)
{
    CDAudio cd;
    ASSERT_TRUE(cd.IsDeviceOpen());
    ASSERT_EQ(cd.GetTrackCount(), 19);

    // Back to the menu from the briefing: tracks 2 and 5 allowed, 2 plays on.
    ScreenSwitcher::ApplyMusicCue(ScreenSwitcher::MusicCueFor(3, 0, 1, false), &cd, true);
    EXPECT_EQ(cd.GetCurrentTrack(), 2);
    EXPECT_EQ(cd.GetMode(), CDAudio::kModeNext);
    // Stops the test on a wrong count, since At(0) and At(1) below need two entries.
    ASSERT_EQ(cd.AllowedTracks().mCount, 2);
    EXPECT_EQ(cd.AllowedTracks().At(0), 2);
    EXPECT_EQ(cd.AllowedTracks().At(1), 5);

    // The report of a won US battle empties the list and repeats track 19.
    ScreenSwitcher::ApplyMusicCue(ScreenSwitcher::MusicCueFor(10, 9, 1, true), &cd, true);
    EXPECT_EQ(cd.GetCurrentTrack(), 19);
    EXPECT_EQ(cd.GetMode(), CDAudio::kModeRepeat);
    EXPECT_EQ(cd.AllowedTracks().mCount, 0);
    EXPECT_TRUE(cd.IsPlaying());

    // The briefing only stops the music.
    ScreenSwitcher::ApplyMusicCue(ScreenSwitcher::MusicCueFor(9, 3, 1, true), &cd, true);
    EXPECT_FALSE(cd.IsPlaying());

    // Music off: the loading screen stops what plays and starts nothing.
    ASSERT_TRUE(cd.PlayTrack(4, CDAudio::kModeRepeat));
    ScreenSwitcher::ApplyMusicCue(ScreenSwitcher::MusicCueFor(3, 10, 1, false), &cd, false);
    EXPECT_FALSE(cd.IsPlaying());
    EXPECT_EQ(cd.GetCurrentTrack(), 4);

    // Without a player nothing happens.
    ScreenSwitcher::ApplyMusicCue(ScreenSwitcher::MusicCueFor(3, 10, 1, false), nullptr, true);
}

// One ASCII letter or digit anywhere in the text is enough.
TEST(NameCheck, NeedsAnAsciiLetterOrDigit)
{
    struct Case
    {
        const char* text;
        bool expected;
    };
    // Bytes above 127 do not count, even where a code page has letters there: three of them alone
    // fail, while one followed by z passes because of the z.
    const Case cases[] = {
        {"", false},           {"   ", false},         {"-- !? --", false}, {"a", true},
        {"  7", true},         {"Captain Doe", true},  {"\xC0\xE9\xFF", false}, {"\xE9z", true},
        {"\t\r\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasAlphanumeric(String(c.text)), c.expected) << '"' << c.text << '"';
    // A String made without any text takes another constructor than the empty literal, so it is
    // tried separately.
    EXPECT_FALSE(HasAlphanumeric(String()));
}

} // namespace
