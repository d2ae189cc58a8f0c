// The bundled missions' first battle line and their briefings' opening
// sentence, checked against where the missions' platoons stand: built as
// make_sample_data builds them, loaded as a mission load reads them and
// played headless until the script shows its first line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Parser.h"
#include "fixtures/TempFolder.h"
#include "game/GameMessages.h"
#include "game/Router.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/TerrainSample.h"
#include "units/BundledBattle.h"
#include "units/Minefield.h"
#include "units/Unit.h"

namespace battlelinesruntest {

using bundledtest::BundledBattle;
using bundledtest::WriteBundled;

// The road's ends, where its junctions stand.
constexpr float kRoadWest = missions::kRoadEndsX[0];
constexpr float kRoadEast = missions::kRoadEndsX[1];
// Within this of the road's middle, or of the river's, a platoon stands on
// the road, or by the river.
constexpr float kOnTheRoad = 150.0f;
constexpr float kByTheRiver = 600.0f;

bool BeyondTheRiver(const Vector2& at)
{
    return at.x > sampledata::SampleRiverX(at.y);
}

bool OnOurSideOfTheRiver(const Vector2& at)
{
    return !BeyondTheRiver(at);
}

bool OnTheRoad(const Vector2& at)
{
    return std::abs(at.y - missions::kRoadY) <= kOnTheRoad && at.x >= kRoadWest && at.x <= kRoadEast;
}

bool ByTheRiver(const Vector2& at)
{
    return std::abs(at.x - sampledata::SampleRiverX(at.y)) <= kByTheRiver;
}

// The places a line may put the enemy in, by the words that name them, and
// whether a platoon at a point of the sample map stands there. "Our side"
// is the west bank, where force 1 starts.
struct EnemyPlace
{
    const char* words;
    bool (*holds)(const Vector2& at);
};
const EnemyPlace kEnemyPlaces[] = {
    {"far slope", BeyondTheRiver}, // the ridge rises east of the river
    {"beyond the river", BeyondTheRiver},
    {"our side of the river", OnOurSideOfTheRiver},
    {"our bank", OnOurSideOfTheRiver},
    {"road", OnTheRoad},
    {"by the river", ByTheRiver},
};

// The single player's router, keeping the script's lines in order.
class LineRecorder : public Router
{
public:
    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        if (number == kMsgScriptText && a1 != nullptr && a1->GetString() != nullptr)
            mLines.emplace_back(static_cast<const char*>(*a1->GetString()));
        return Router::Route(kind, target, number, a1, a2);
    }
    std::vector<std::string> mLines;
};

// Where the platoons of every force but the reader's stand now.
std::vector<Vector2> EnemiesOf(BundledBattle& battle, int reader)
{
    std::vector<Vector2> at;
    for (int force = 1; force <= 2; ++force)
        if (force != reader)
            for (const Unit* platoon : battle.PlacedPlatoons(force))
                at.emplace_back(platoon->mPosition.x, platoon->mPosition.y);
    return at;
}

// The places the text names, each checked against the enemy's platoons;
// how many it names.
int CheckPlaces(const std::string& text, const std::vector<Vector2>& enemies)
{
    int named = 0;
    for (const EnemyPlace& place : kEnemyPlaces) {
        if (text.find(place.words) == std::string::npos)
            continue;
        ++named;
        bool held = false;
        for (const Vector2& at : enemies)
            held = held || place.holds(at);
        EXPECT_TRUE(held) << "\"" << text << "\" names \"" << place.words << "\" for the enemy, where none stands";
    }
    return named;
}

// The briefing's situation page (empty when the mission has no briefing).
std::string SituationPage(const missions::BundledMission& mission)
{
    const std::filesystem::path file = std::filesystem::path(BRANNOCH_SOURCE_DIR) / "data" / "text" / "english" /
                                       "MissionBrief" / (std::string(mission.mName) + ".txt");
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open())
        return std::string();
    Parser parser(in);
    std::vector<std::string> pages;
    while (parser.GetToken())
        pages.emplace_back(parser.mToken);
    EXPECT_EQ(pages.size(), 4u) << file;
    return pages.size() < 2 ? std::string() : pages[1];
}

// The situation page up to its first full stop.
std::string OpeningSentence(const missions::BundledMission& mission)
{
    const std::string page = SituationPage(mission);
    return page.substr(0, page.find('.'));
}

// Every bundled mission with a briefing that places an enemy minefield
// across the road keeps the field hidden, as every placed field starts,
// and its briefing warns of mines on the road: a player who drives down it
// as the briefing sends them is not lost to a field nobody spoke of.
TEST(BattleLinesRunTest, ABriefingWarnsOfTheEnemysMinesOnTheRoad)
{
    TempFolder folder("brannoch-mines-");
    std::vector<missions::BundledMission> all(std::begin(missions::kBundledMissions),
                                              std::end(missions::kBundledMissions));
    all.insert(all.end(), std::begin(missions::kChinaCampaignMissions), std::end(missions::kChinaCampaignMissions));
    std::vector<std::string> warned;
    for (const missions::BundledMission& mission : all) {
        SCOPED_TRACE(mission.mName);
        const std::string page = SituationPage(mission);
        if (page.empty())
            continue;
        BundledBattle battle(WriteBundled(folder, mission));
        ASSERT_TRUE(battle.mLoaded);
        bool onTheRoad = false;
        for (const Minefield* field : battle.mWorld.All<Minefield>()) {
            if (field->mForce == 1)
                continue;
            // Any point of its square on the road.
            const Vector2 nearest(std::clamp(field->mPosition.x, kRoadWest, kRoadEast),
                                  std::clamp(missions::kRoadY, field->mPosition.y - Minefield::kHalfSize,
                                             field->mPosition.y + Minefield::kHalfSize));
            if (!field->Contains(Vector3(nearest.x, nearest.y, field->mPosition.z)) || !OnTheRoad(nearest))
                continue;
            onTheRoad = true;
            EXPECT_FALSE(field->IsSpottedBy(1)) << "the field at " << field->mPosition.x << " is shown at the start";
        }
        if (!onTheRoad)
            continue;
        warned.emplace_back(mission.mName);
        EXPECT_NE(page.find("mines on the road"), std::string::npos) << page;
    }
    // Far Slope's field lies on the road in both campaigns.
    EXPECT_EQ(std::count(warned.begin(), warned.end(), std::string(missions::kBundledMissions[1].mName)), 1);
    EXPECT_EQ(std::count(warned.begin(), warned.end(), std::string(missions::kChinaCampaignMissions[1].mName)), 1);
}

// Each bundled mission's first battle line, read by every side that plays
// it (the campaigns' force 1, both forces of the networked map), names
// where the enemy is, and every place it names holds a platoon of the
// reader's enemy when the line comes; the briefing's opening sentence
// holds at the start in the same way, so the two cannot disagree.
TEST(BattleLinesRunTest, TheFirstLineAndTheBriefingPutTheEnemyWhereItStands)
{
    TempFolder folder("brannoch-lines-");
    std::vector<missions::BundledMission> all(std::begin(missions::kBundledMissions),
                                              std::end(missions::kBundledMissions));
    all.insert(all.end(), std::begin(missions::kChinaCampaignMissions), std::end(missions::kChinaCampaignMissions));
    for (size_t i = 0; i < all.size(); ++i) {
        const missions::BundledMission& mission = all[i];
        SCOPED_TRACE(mission.mName);
        // Past the campaign's missions, the networked map: both forces play.
        const bool networked = i >= static_cast<size_t>(missions::kCampaignMissions) &&
                               i < std::size(missions::kBundledMissions);
        BundledBattle battle(WriteBundled(folder, mission));
        ASSERT_TRUE(battle.mLoaded);
        auto* recorder = new LineRecorder;
        delete battle.mWorld.Arb().mRouter;
        battle.mWorld.Arb().mRouter = recorder;

        const std::string opening = OpeningSentence(mission);
        CheckPlaces(opening, EnemiesOf(battle, 1));
        for (int tick = 0; tick < 100 && recorder->mLines.empty(); ++tick)
            battle.Play(1);
        ASSERT_FALSE(recorder->mLines.empty()) << "no line in 10 s";
        const std::string& line = recorder->mLines.front();
        for (int reader = 1; reader <= (networked ? 2 : 1); ++reader) {
            SCOPED_TRACE("force " + std::to_string(reader) + " reads it");
            EXPECT_GT(CheckPlaces(line, EnemiesOf(battle, reader)), 0) << "\"" << line << "\" names no place";
        }
    }
}

} // namespace battlelinesruntest
