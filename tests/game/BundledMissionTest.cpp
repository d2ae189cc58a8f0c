// The bundled missions, built as make_sample_data builds them, and ridge1's
// and the four-force map's scripts played headless against a small world of
// fake platoons.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Parser.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/FakeUnits.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/Objective.h"
#include "terrain/QVEFile.h"
#include "tools/missions/BundledMissions.h"

namespace {

// Writes the bundled mission into the folder; returns its path.
std::string WriteBundled(const TempFolder& folder, const missions::BundledMission& mission)
{
    std::string source;
    EXPECT_TRUE(missions::ReadMissionSource(BRANNOCH_SOURCE_DIR, mission, source));
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(missions::BuildMissionFile(mission, source, missions::SampleElevationLayer(), bytes, error)) << error;
    const std::string name = std::string(mission.mName) + ".qve";
    folder.Write(name, std::string(bytes.begin(), bytes.end()));
    return folder.Posix(name);
}

TEST(BundledMissionTest, EachFileCarriesItsStampAndAScriptOfTwoBlocks)
{
    TempFolder folder;
    for (const missions::BundledMission& mission : missions::kBundledMissions) {
        SCOPED_TRACE(mission.mName);
        const std::string path = WriteBundled(folder, mission);
        QVEFile reader;
        EXPECT_EQ(reader.ReadTimeStamp(path.c_str()), mission.mTimeStamp);

        ScriptVM vm;
        int32_t missionBlock = -2;
        std::string error;
        ASSERT_TRUE(script_asm::LoadMissionScript(path.c_str(), vm, missionBlock, error)) << error;
        EXPECT_EQ(missionBlock, missions::kMissionBlock);
        ASSERT_EQ(vm.mBlockCount.size(), 2u);
        for (int event : {0, 1, 2})
            EXPECT_GE(vm.GetEventHandler(event), 0) << "event " << event;
        EXPECT_EQ(vm.GetEventHandler(6), -1);
        // The second block waits for the platoon template: its first entry
        // is for event 6, a platoon lost (Gorge Road's has more).
        ASSERT_GE(vm.mBlockCount[1], 1);
        EXPECT_EQ(vm.mEntryEvent[static_cast<size_t>(vm.mBlockFirst[1])], 6);
    }
}

class Ridge1Test : public ::testing::Test
{
protected:
    Ridge1Test()
    {
        mWorld.mApp.mState = kStateBattle;
        mWorld.Rules().SetSessionMode(kSessionSinglePlayer, true);
        mSpy = new gametest::SpyRouter(false);
        delete mWorld.Arb().mRouter;
        mWorld.Arb().mRouter = mSpy;
    }

    // A platoon of the force with `live` vehicles left of three.
    void AddPlatoon(uint32_t id, int force, int live)
    {
        auto* platoon = new gametest::FakeUnit;
        platoon->mId = id;
        platoon->mForce = force;
        mPool.Fill(*platoon, live, 3 - live);
        mWorld.Objects().RegisterObject(platoon);
    }

    // Reads ridge1's bundled file as a mission load does (forces, objects,
    // script), starts the battle and plays `seconds` of half-second ticks.
    void Play(float seconds, const missions::BundledMission& mission = missions::kBundledMissions[0])
    {
        const std::string path = WriteBundled(mFolder, mission);
        QVEFile reader;
        ASSERT_TRUE(reader.ReadObjects(path.c_str(), true, true));
        // The file's force block: force 1 the United States, force 2 China.
        ASSERT_NE(mWorld.Rules().GetForce(2), nullptr);
        EXPECT_EQ(mWorld.Rules().GetForce(1)->mSide, 1);
        EXPECT_EQ(mWorld.Rules().GetForce(2)->mSide, 2);
        Start(2, seconds);
    }

    // Builds the forces' platoon lists, binds the script and plays.
    void Start(int forces, float seconds)
    {
        mWorld.Rules().mLocalForce = 1;
        for (int force = 1; force <= forces; ++force)
            mWorld.Rules().GetForce(force)->BuildPlatoonList();
        mWorld.Arb().mScriptVM.BindObjectHandlers();
        mWorld.Arb().mScriptVM.QueueEvent10();
        mWorld.Arb().QueueEvent0();
        Tick(seconds);
    }

    void Tick(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.5f)
            mWorld.Arb().Update(0.5f);
    }

    std::vector<int> RoutedNumbers() const
    {
        std::vector<int> numbers;
        for (const gametest::SeenMessage& seen : mSpy->mRouted)
            numbers.push_back(seen.mNumber);
        return numbers;
    }

    TempFolder mFolder;
    gametest::World mWorld;
    gametest::VehiclePool mPool;
    gametest::SpyRouter* mSpy = nullptr;
};

TEST_F(Ridge1Test, ForceTwoWithoutLivePlatoonsGivesForceOneTheObjectiveAndTheWin)
{
    AddPlatoon(10, 1, 3);
    AddPlatoon(20, 2, 0);
    AddPlatoon(21, 2, 0);
    Play(2.5f);
    // Event 10 made objective 0 for force 1; event 0 sent nothing, as force 1
    // has no platoon in slot 1 to send.
    ASSERT_EQ(mWorld.Rules().mForceObjectives[1].size(), 1u);
    EXPECT_EQ(mWorld.Rules().mForceObjectives[1][0]->mId, 0);
    ASSERT_EQ(RoutedNumbers(), std::vector<int>{});

    Tick(0.5f); // 3 s: event 1
    ASSERT_EQ(RoutedNumbers(), (std::vector<int>{kMsgObjectiveState, kMsgForceResult}));
    const gametest::SeenMessage& objective = mSpy->mRouted[0];
    EXPECT_EQ(objective.mKind, kRouteEverybody);
    EXPECT_EQ(objective.mA1.GetInt(), 0);
    EXPECT_EQ(objective.mA2.GetInt(), 1);
    const gametest::SeenMessage& result = mSpy->mRouted[1];
    EXPECT_EQ(result.mKind, kRouteForce);
    EXPECT_EQ(result.mTarget.GetInt(), 1);
    EXPECT_EQ(result.mA1.GetInt(), 1);

    // The 3,000 ms timer (due a hair after 3 s in float) brings the text to
    // everybody; once decided, the periodic check stays quiet.
    Tick(3.0f);
    ASSERT_EQ(RoutedNumbers(), (std::vector<int>{kMsgObjectiveState, kMsgForceResult, kMsgScriptText}));
    EXPECT_EQ(mSpy->mRouted[2].mKind, kRouteEverybody);
}

TEST_F(Ridge1Test, ForceOneWithoutLivePlatoonsLoses)
{
    AddPlatoon(10, 1, 0);
    AddPlatoon(20, 2, 2);
    Play(3.0f);
    ASSERT_EQ(RoutedNumbers(), (std::vector<int>{kMsgForceResult}));
    EXPECT_EQ(mSpy->mRouted[0].mTarget.GetInt(), 1);
    EXPECT_EQ(mSpy->mRouted[0].mA1.GetInt(), 2);
}

// Ridge1's force 2 is its one platoon on the road: only force 1's platoon
// of slot 1 (the force's list takes the newest first: platoon 10) is sent.
TEST_F(Ridge1Test, GameStartSendsForceOnesPlatoonOfSlotOneToTheCompound)
{
    AddPlatoon(10, 1, 3);
    AddPlatoon(11, 1, 3);
    AddPlatoon(20, 2, 3);
    AddPlatoon(21, 2, 3);
    Play(0.5f);
    ASSERT_EQ(RoutedNumbers(), (std::vector<int>{kMsgMoveLocation}));
    EXPECT_EQ(mSpy->mRouted[0].mTarget.GetObject()->mId, 10u);
    EXPECT_EQ(mSpy->mRouted[0].mA1.GetUnsigned(), missions::kMoveTargetId);
    EXPECT_FLOAT_EQ(mSpy->mRouted[0].mA2.GetFloat(), 90.0f);
}

// A new player is told by the briefing, of either side, what the script
// does at the start: the platoon it sends (by the letter the control panel
// shows for its slot) drives into the compound by itself.
// Each bundled mission whose script sends one of the player's platoons into
// the compound at the start says so in its briefings (the player's and the
// other side's copy of it), naming that platoon.
class CompoundBriefingTest : public Ridge1Test, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(CompoundBriefingTest, TheBriefingNamesThePlatoonTheScriptSendsIntoTheCompound)
{
    const missions::BundledMission& mission = missions::kBundledMissions[GetParam()];
    SCOPED_TRACE(mission.mName);
    // Five platoons a side: as many as any bundled mission's script names.
    for (uint32_t i = 0; i < 5; ++i) {
        AddPlatoon(10 + i, 1, 3);
        AddPlatoon(20 + i, 2, 3);
    }
    Play(0.5f, mission);
    std::string platoon;
    for (const gametest::SeenMessage& seen : mSpy->mRouted) {
        const GameObject* target = seen.mTarget.GetObject();
        if (seen.mNumber != kMsgMoveLocation || seen.mA1.GetUnsigned() != missions::kMoveTargetId ||
            target == nullptr)
            continue;
        const int slot = mWorld.Rules().GetForce(1)->GetPlatoonSlot(target->mId);
        if (slot >= 0)
            platoon = std::string("platoon ") + static_cast<char>('A' + slot);
    }
    if (platoon.empty())
        GTEST_SKIP() << "the script sends no platoon of the player's into the compound";
    const std::string base = mission.mSource != nullptr ? mission.mSource : mission.mName;
    const std::filesystem::path folder =
        std::filesystem::path(BRANNOCH_SOURCE_DIR) / "data" / "text" / "english" / "MissionBrief";
    int read = 0;
    for (const std::string& name : {base + ".txt", base + "cn.txt"}) {
        SCOPED_TRACE(name);
        std::ifstream in(folder / name, std::ios::binary);
        if (!in.is_open())
            continue;
        ++read;
        Parser parser(in);
        std::vector<std::string> pages;
        while (parser.GetToken())
            pages.emplace_back(parser.mToken);
        // Title, situation, force configuration, placement.
        ASSERT_EQ(pages.size(), 4u);
        const std::string& situation = pages[1];
        const size_t named = situation.find(platoon);
        ASSERT_NE(named, std::string::npos) << situation;
        EXPECT_NE(situation.find("compound", named), std::string::npos) << situation;
    }
    EXPECT_GT(read, 0) << "no briefing for " << base;
}

INSTANTIATE_TEST_SUITE_P(BundledMissions, CompoundBriefingTest,
                         ::testing::Range<size_t>(0, std::size(missions::kBundledMissions)));

// The timer's line tells the player where mission 1's only enemy platoon
// stands, as the briefing does: on the road, not dug in on a ridge.
TEST_F(Ridge1Test, WhileBothFightOnlyTheTimersTextGoesOut)
{
    AddPlatoon(10, 1, 1);
    AddPlatoon(20, 2, 1);
    Play(6.0f);
    ASSERT_EQ(RoutedNumbers(), (std::vector<int>{kMsgScriptText}));
    const String* text = mSpy->mRouted[0].mA1.GetString();
    ASSERT_NE(text, nullptr);
    const std::string line = static_cast<const char*>(*text);
    EXPECT_NE(line.find("road"), std::string::npos) << line;
    EXPECT_EQ(line.find("ridge"), std::string::npos) << line;
    EXPECT_EQ(line.find("dug in"), std::string::npos) << line;
}

// The four-force map's file and script: forces 1 and 3 (United States)
// against 2 and 4 (China); a side wins once the other has no live platoon.
struct River4Case
{
    const char* name;
    std::array<int, 4> live; // live vehicles of one platoon of forces 1..4
    std::vector<int> winners;
    std::vector<int> losers;
};

class River4Test : public Ridge1Test, public ::testing::WithParamInterface<River4Case>
{
protected:
    void Play(float seconds)
    {
        std::string source;
        ASSERT_TRUE(missions::ReadMissionSource(BRANNOCH_SOURCE_DIR, missions::kFourForceMission, source));
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(missions::BuildMissionFile(missions::kFourForceMission, source, missions::SampleElevationLayer(),
                                               bytes, error, {}, {}, missions::FourForceSetup()))
            << error;
        mFolder.Write("river4.qve", std::string(bytes.begin(), bytes.end()));
        QVEFile reader;
        ASSERT_TRUE(reader.ReadObjects(mFolder.Posix("river4.qve").c_str(), true, true));
        for (int force = 1; force <= 4; ++force) {
            ASSERT_NE(mWorld.Rules().GetForce(force), nullptr) << force;
            EXPECT_EQ(mWorld.Rules().GetForce(force)->mSide, force % 2 == 1 ? 1 : 2) << force;
            EXPECT_EQ(mWorld.Rules().GetForceTeam(force), force % 2 == 1 ? 0 : 1) << force;
        }
        Start(4, seconds);
    }

    // The forces the check declared won (or lost), in order.
    std::vector<int> Winners(int result = Force::kWon) const
    {
        std::vector<int> winners;
        for (const gametest::SeenMessage& seen : mSpy->mRouted)
            if (seen.mNumber == kMsgForceResult && seen.mA1.GetInt() == result)
                winners.push_back(seen.mTarget.GetInt());
        return winners;
    }
};

TEST_P(River4Test, ASideWinsOnceBothForcesOfTheOtherHaveNoLivePlatoon)
{
    const River4Case& c = GetParam();
    for (int force = 1; force <= 4; ++force)
        AddPlatoon(static_cast<uint32_t>(10 * force), force, c.live[static_cast<size_t>(force - 1)]);
    Play(2.5f);
    // Every force has the objective.
    for (size_t force = 1; force <= 4; ++force)
        EXPECT_EQ(mWorld.Rules().mForceObjectives[force].size(), 1u) << force;
    Tick(0.5f); // 3 s: event 1
    EXPECT_EQ(Winners(), c.winners);
    // The other side loses, so that a networked game, which is decided once
    // every force has a result, ends too.
    EXPECT_EQ(Winners(Force::kLost), c.losers);
    // Once decided, the check stays quiet.
    Tick(3.0f);
    EXPECT_EQ(Winners(), c.winners);
    EXPECT_EQ(Winners(Force::kLost), c.losers);
}

INSTANTIATE_TEST_SUITE_P(Sides, River4Test,
                         ::testing::Values(River4Case{"the east is out", {3, 0, 1, 0}, {1, 3}, {2, 4}},
                                           River4Case{"the west is out", {0, 2, 0, 1}, {2, 4}, {1, 3}},
                                           River4Case{"one force of each side is out", {0, 2, 1, 0}, {}, {}},
                                           River4Case{"force 3 alone holds the west", {0, 0, 2, 0}, {1, 3}, {2, 4}}),
                         [](const ::testing::TestParamInfo<River4Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 if (*p != ' ')
                                     name += *p;
                             return name;
                         });

} // namespace

// The networked two-force map: once a side has no live platoon left (its
// player gone, whose vehicles the host destroys, or beaten), both forces get
// their results and the networked game is decided for every machine.
struct Gorge1Case
{
    const char* name;
    int live1;
    int live2;
    int result1;
    int result2;
};

class Gorge1Test : public Ridge1Test, public ::testing::WithParamInterface<Gorge1Case>
{
};

TEST_P(Gorge1Test, ASideWithoutLivePlatoonsDecidesTheNetworkedGame)
{
    const Gorge1Case& c = GetParam();
    mWorld.Rules().SetSessionMode(kSessionNetworked, true);
    AddPlatoon(10, 1, c.live1);
    AddPlatoon(20, 2, c.live2);
    const std::string path = WriteBundled(mFolder, missions::kBundledMissions[3]);
    QVEFile reader;
    ASSERT_TRUE(reader.ReadObjects(path.c_str(), true, true));
    ASSERT_EQ(mWorld.Rules().mForceCount, 2);
    // Results arrive through the spy router only; deliver them as the host
    // does so that the rules engine sees them.
    Start(2, 3.0f);
    for (const gametest::SeenMessage& seen : mSpy->mRouted)
        if (seen.mNumber == kMsgForceResult) {
            MessageArg result(seen.mA1.GetInt());
            mWorld.Rules().GetForce(seen.mTarget.GetInt())->HandleMessage(kMsgForceResult, &result, nullptr);
        }
    mWorld.Rules().CheckVictory();
    EXPECT_EQ(mWorld.Rules().GetForce(1)->mResult, c.result1);
    EXPECT_EQ(mWorld.Rules().GetForce(2)->mResult, c.result2);
    EXPECT_EQ(mWorld.Rules().mMissionDecided, c.result1 != Force::kUndecided);
}

INSTANTIATE_TEST_SUITE_P(Sides, Gorge1Test,
                         ::testing::Values(Gorge1Case{"force two is out", 2, 0, Force::kWon, Force::kLost},
                                           Gorge1Case{"force one is out", 0, 3, Force::kLost, Force::kWon},
                                           Gorge1Case{"both fight on", 1, 1, Force::kUndecided, Force::kUndecided}),
                         [](const ::testing::TestParamInfo<Gorge1Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 if (*p != ' ')
                                     name += *p;
                             return name;
                         });
