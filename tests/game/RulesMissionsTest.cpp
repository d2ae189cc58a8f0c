/*
 * Checks how the rules engine takes up a mission by name, through a campaign or from a ready
 * descriptor, and how it reports a mission's files to the other side of a networked game. Small
 * scenario files go into the fixture's game folder, and the date stamp read back tells which index
 * the engine used. Sessions are networked or single player by test, because selecting a mission
 * touches the force slots in the networked one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/MissionIndexWriter.h"
#include "game/Campaign.h"
#include "game/GameMessages.h"
#include "game/InstalledGame.h"
#include "game/Player.h"

namespace {

class RulesMissionsTest : public ::testing::Test
{
protected:
    // The stamp is the fingerprint: giving each index its own number lets a test see from
    // mMission.mDateStamp which file was read.
    void WriteIndex(const std::string& base, int32_t stamp)
    {
        fixtures::MissionIndexRecord record;
        record.missionFile = base + ".qve";
        record.dateStamp = stamp;
        const std::vector<uint8_t> bytes = fixtures::BuildMissionIndex(record);
        mGame.mFolder.Write("scenarios/" + base + ".IDX", std::string(bytes.begin(), bytes.end()));
    }
    gametest::InstalledGame mGame;
};

TEST_F(RulesMissionsTest, SelectingAMissionReadsItsIndexAndFreesNetworkedSlots)
{
    RulesEngine& rules = mGame.Rules();
    WriteIndex("ridge1", 11);
    rules.SetSessionMode(kSessionNetworked, true);
    rules.AddPlayer(0, "Host");
    rules.AddPlayer(1, "Guest");
    rules.AssignForceToPlayer(1, 0);
    rules.AssignForceToPlayer(2, 1);
    // 150 differs from the 100 expected after the selection, so the check proves a reset and not
    // an untouched default.
    rules.mForcePoints[2] = 150;
    EXPECT_TRUE(rules.SelectMission("ridge1.qve"));
    EXPECT_EQ(rules.mMission.mDateStamp, 11);
    EXPECT_EQ(rules.mForcePlayer[1], kNetIdIllegal);
    EXPECT_EQ(rules.mForcePlayer[2], kNetIdIllegal);
    EXPECT_EQ(rules.mForcePoints[2], 100);
    EXPECT_EQ(rules.mLocalForce, RulesEngine::kNoForce);

    // A failed selection does not keep the previous mission: the descriptor with stamp 11 is no
    // longer valid afterwards.
    EXPECT_FALSE(rules.SelectMission("missing.qve"));
    EXPECT_FALSE(rules.mMission.mValid);

    MissionDescriptor given;
    given.mValid = true;
    given.mDateStamp = 99;
    // The earlier selection emptied the slots, so one is filled again to show that a descriptor
    // handed in directly frees it too.
    rules.AssignForceToPlayer(3, 1);
    rules.SetMissionDescriptor(given);
    EXPECT_EQ(rules.mMission.mDateStamp, 99);
    EXPECT_EQ(rules.mForcePlayer[3], kNetIdIllegal);

    // Single player keeps the slots.
    rules.SetSessionMode(kSessionSinglePlayer, false);
    rules.mForcePoints[1] = 50;
    EXPECT_TRUE(rules.SelectMission("ridge1"));
    EXPECT_EQ(rules.mForcePoints[1], 50);
}

TEST_F(RulesMissionsTest, ACampaignSelectsTheMissionOfItsCurrentScenario)
{
    RulesEngine& rules = mGame.Rules();
    rules.SetSessionMode(kSessionSinglePlayer, false);
    WriteIndex("ridge1", 1);
    WriteIndex("ridge2", 2);
    EXPECT_FALSE(rules.SelectScenario(0)) << "no campaign";

    auto* campaign = new Campaign("c");
    for (const char* mission : {"ridge1", "ridge2"}) {
        Scenario scenario;
        scenario.mMissionName = mission;
        campaign->mScenarios.push_back(scenario);
    }
    // Index 1 is the second scenario, so SetCampaign alone must load ridge2 with stamp 2, without
    // a call to SelectScenario.
    campaign->mCurrent = 1;
    rules.SetCampaign(campaign);
    EXPECT_EQ(rules.mCampaign, campaign);
    EXPECT_EQ(rules.mScenarioIndex, 1);
    EXPECT_EQ(rules.mMission.mDateStamp, 2);

    EXPECT_TRUE(rules.SelectScenario(0));
    EXPECT_EQ(rules.mMission.mDateStamp, 1);
    EXPECT_FALSE(rules.SelectScenario(7)) << "past the end: an empty scenario names no mission";
    EXPECT_FALSE(rules.mMission.mValid);

    // Setting the same campaign again keeps it.
    rules.SetCampaign(campaign);
    EXPECT_EQ(rules.mCampaign, campaign);
    rules.SetCampaign(nullptr);
    EXPECT_EQ(rules.mCampaign, nullptr);
}

TEST_F(RulesMissionsTest, TheMissionStatusOfMessage111ComesFromTheFiles)
{
    struct Case
    {
        const char* name;
        int32_t fileStamp;
        bool terrain;
        int status;
    };
    // The index holds stamp 11 on each pass. A mission file of 11 is current, one of 12 is merely
    // present, and missing terrain outweighs the matching date.
    const Case cases[] = {
        {"current", 11, true, Player::kFilesCurrent},
        {"another date", 12, true, Player::kFilesPresent},
        {"terrain missing", 11, false, Player::kFilesMissing},
    };
    gametest::SpyRouter router;
    for (const Case& c : cases) {
        // The folder is shared by the cases, so terrain written by an earlier pass would hide the
        // missing one.
        std::filesystem::remove_all(mGame.mFolder.Path() / "terrain");
        WriteIndex("ridge1", 11);
        mGame.mFolder.Write("scenarios/ridge1.qve", gametest::MissionFileHead(c.fileStamp));
        mGame.mFolder.Write("scenarios/ridge1hires.bmp", "B");
        mGame.mFolder.Write("scenarios/ridge1strat.bmp", "B");
        if (c.terrain)
            mGame.mFolder.Write("terrain/map.tgz", "T");
        RulesEngine& rules = mGame.Rules();
        rules.SetSessionMode(kSessionNetworked, false);
        rules.mLocalPlayerId = 1;
        rules.AddPlayer(1, "Guest");
        router.mRouted.clear();
        MessageArg file;
        file.SetString("ridge1.qve");
        MessageArg none;
        router.HandleGameMessage(kMsgSelectMission, &file, &none);
        ASSERT_EQ(router.mRouted.size(), 1u) << c.name;
        EXPECT_EQ(router.mRouted[0].mNumber, kMsgMissionStatus) << c.name;
        EXPECT_EQ(router.mRouted[0].mA2.GetInt(), c.status) << c.name;
    }
}

} // namespace
