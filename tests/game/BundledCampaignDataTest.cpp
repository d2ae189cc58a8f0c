// The campaign texts shipped in data/ read whole: both scenario lists with
// their briefings, both commander lists with every profile, and the mission
// keys of the objectives table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LanguageManager.h"
#include "core/PathManager.h"
#include "game/Campaign.h"
#include "game/CommanderList.h"
#include "game/GameTestWorld.h"
#include "platform/win32/FileSystem.h"

namespace {

// Points the test world's application at the repository's data folder, so that the production
// loaders read the shipped texts. mLanguages is declared before mWorld and therefore outlives it:
// members are destroyed in reverse order.
class BundledCampaignDataTest : public ::testing::Test
{
protected:
    BundledCampaignDataTest()
    {
        const std::string data = std::string(BRANNOCH_SOURCE_DIR) + "/data";
        // The path goes in as a Windows path. The install folder has to be set before the next
        // line, which loads from the path manager's mTextFolder.
        mWorld.mApp.mPathManager->SetInstallFolder(String(ToWindowsPath(data).c_str()));
        mLanguages.Load(mWorld.mApp.mPathManager->mTextFolder);
        mWorld.mApp.mLanguageManager = &mLanguages;
    }
    // The application holds a plain pointer to this fixture's member. Clearing it here, before the
    // members are destroyed, leaves mWorld's teardown nothing of the fixture's to touch.
    ~BundledCampaignDataTest() override { mWorld.mApp.mLanguageManager = nullptr; }

    LanguageManager mLanguages;
    gametest::World mWorld;
};

TEST_F(BundledCampaignDataTest, ScenarioListsNameTheBundledMissions)
{
    struct Case
    {
        int side;
        std::vector<std::string> missions;
    };
    // The second side's missions carry the first side's names with "cn" appended.
    const Case cases[] = {{1, {"ridge1", "ridge2", "ridge3"}}, {2, {"ridge1cn", "ridge2cn", "ridge3cn"}}};
    for (const Case& c : cases) {
        // A refused name: the campaign creates no folder in data/.
        Campaign campaign("");
        campaign.ReadScenarioList(c.side);
        // A fatal check, because the loop below indexes mScenarios by the expected count and would
        // run past a shorter list.
        ASSERT_EQ(campaign.mScenarios.size(), c.missions.size()) << c.side;
        EXPECT_EQ(campaign.mScenarioCount, static_cast<int>(c.missions.size())) << c.side;
        for (size_t i = 0; i < c.missions.size(); ++i) {
            const Scenario& scenario = campaign.mScenarios[i];
            EXPECT_STREQ(scenario.GetMissionFile(), c.missions[i].c_str());
            for (int t = 0; t < Scenario::kTextCount; ++t) {
                // A briefing file that cannot be read leaves its texts empty, so this also proves
                // that the file named by the list entry exists.
                EXPECT_GT(scenario.mBriefingText[t].Length(), 0) << c.missions[i] << " briefing " << t;
                EXPECT_GT(scenario.mListText[t].Length(), 0) << c.missions[i] << " list text " << t;
            }
        }
    }
}

TEST_F(BundledCampaignDataTest, CommanderListsHoldTwentyTwoProfiledCommanders)
{
    for (int side : {1, 2}) {
        CommanderList list;
        EXPECT_TRUE(list.Load(PathName(CommanderList::ListFilePath(side)))) << side;
        // A full list is required: the loop below visits kMaxCommanders profiles, not mCount.
        EXPECT_EQ(list.mCount, CommanderList::kMaxCommanders) << side;
        for (int i = 0; i < CommanderList::kMaxCommanders; ++i) {
            const CommanderProfile& p = list.GetProfile(i);
            EXPECT_GT(p.mText1.Length(), 0) << side << " " << i;
            EXPECT_GT(p.mText3.Length(), 0) << side << " " << i;
            EXPECT_GT(p.mRating1, 0.0f) << side << " " << i;
        }
    }
}

TEST_F(BundledCampaignDataTest, MissionKeysHaveTexts)
{
    StringTable table;
    ASSERT_TRUE(table.Load(mWorld.mApp.GetLanguageFilePath("\\ObjectivesStrTable.txt")));
    for (const char* key : {"MISSION_RIDGE1_NAME", "MISSION_RIDGE1_DESC", "MISSION_RIDGE2_NAME", "MISSION_RIDGE2_DESC",
                            "MISSION_GORGE1_NAME", "MISSION_GORGE1_DESC", "MISSION_RIVER4_NAME", "MISSION_RIVER4_DESC",
                            "MISSION_RIDGE1CN_DESC", "MISSION_RIDGE2CN_DESC", "MISSION_RIDGE3CN_DESC",
                            "FORCE_UNITED_STATES", "FORCE_CHINA"})
        EXPECT_NE(std::string(table.Lookup(key)), key);
    // Every bundled mission adds this objective first; the report's
    // buttons show the text's first three characters as its number.
    EXPECT_EQ(std::string(table.Lookup("OBJ_DESTROY_ALL")).substr(0, 3), "1. ");
}

} // namespace
