// The rules engine's texts shipped in data/: the screen quotes read whole,
// every objective key the bundled mission scripts push has a text, and each
// objective's text begins with its number among its force's objectives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "app/LanguageManager.h"
#include "core/PathManager.h"
#include "core/RandomGenerator.h"
#include "game/GameTestWorld.h"
#include "platform/win32/FileSystem.h"

namespace {

class BundledTextTest : public ::testing::Test
{
protected:
    BundledTextTest()
    {
        const std::string data = std::string(BRANNOCH_SOURCE_DIR) + "/data";
        mWorld.mApp.mPathManager->SetInstallFolder(String(ToWindowsPath(data).c_str()));
        mLanguages.Load(mWorld.mApp.mPathManager->mTextFolder);
        mWorld.mApp.mLanguageManager = &mLanguages;
        mWorld.mApp.mRandom = &mRandom;
    }
    ~BundledTextTest() override
    {
        mWorld.mApp.mLanguageManager = nullptr;
        mWorld.mApp.mRandom = nullptr;
    }

    // The bundled mission scripts' sources, by file name.
    static std::map<std::string, std::string> MissionScripts()
    {
        std::map<std::string, std::string> scripts;
        const std::filesystem::path folder = std::filesystem::path(BRANNOCH_SOURCE_DIR) / "tools" / "missions";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".qvs")
                continue;
            std::ifstream in(entry.path());
            scripts[entry.path().filename().string()] =
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        return scripts;
    }

    LanguageManager mLanguages;
    RandomGenerator mRandom{1};
    gametest::World mWorld;
};

TEST_F(BundledTextTest, EveryScreenQuoteCanBeDrawnWithItsAttribution)
{
    constexpr int kPairs = 6;
    RulesEngine& rules = mWorld.Rules();
    std::set<std::string> quotes;
    std::set<std::string> sources;
    std::map<int, std::string> byPick;
    for (uint32_t seed = 1; seed < 200 && static_cast<int>(quotes.size()) < kPairs; ++seed) {
        mRandom.Seed(seed);
        RandomGenerator same(seed);
        const int pick = same.UniformInt(0, kPairs - 1);
        rules.mQuote = "";
        rules.mQuoteSource = "";
        rules.PickScreenQuote();
        ASSERT_GT(rules.mQuote.Length(), 0) << "pick " << pick;
        ASSERT_GT(rules.mQuoteSource.Length(), 0) << "pick " << pick;
        // The same draw always gives the same pair.
        const std::string quote = static_cast<const char*>(rules.mQuote);
        const auto [known, fresh] = byPick.emplace(pick, quote);
        EXPECT_EQ(known->second, quote) << "pick " << pick;
        quotes.insert(quote);
        sources.insert(static_cast<const char*>(rules.mQuoteSource));
    }
    // The count matches the pairs: every pair turns up, each for one draw.
    EXPECT_EQ(quotes.size(), static_cast<size_t>(kPairs));
    EXPECT_EQ(sources.size(), static_cast<size_t>(kPairs));
}

TEST_F(BundledTextTest, ObjectiveKeysOfTheBundledMissionsHaveTexts)
{
    ASSERT_TRUE(mWorld.Rules().mStrings.Load(mWorld.mApp.GetLanguageFilePath("\\ObjectivesStrTable.txt")));
    const std::regex key(R"re(pushtext\s+"([A-Z][A-Z0-9_]+)")re");
    int keys = 0;
    for (const auto& [file, text] : MissionScripts()) {
        for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it) {
            const std::string name = (*it)[1];
            EXPECT_NE(std::string(mWorld.Rules().LookupString(name.c_str())), name) << file;
            ++keys;
        }
    }
    EXPECT_GT(keys, 0);
}

// The planning tabs and the network report name a force's objectives
// "Objective 1", "Objective 2"... in the order its mission gives them, and
// the single-player report's buttons show the first three characters of
// each text: a text begins with its number among its force's objectives.
TEST_F(BundledTextTest, EachObjectiveTextBeginsWithItsNumberAmongItsForces)
{
    ASSERT_TRUE(mWorld.Rules().mStrings.Load(mWorld.mApp.GetLanguageFilePath("\\ObjectivesStrTable.txt")));
    const std::regex added(R"re(pushtext\s+"([A-Z][A-Z0-9_]+)"\s+pushint\s+(\d+)\s+call\s+AddObjective)re");
    int objectives = 0;
    for (const auto& [file, text] : MissionScripts()) {
        std::map<int, int> perForce;
        for (std::sregex_iterator it(text.begin(), text.end(), added), end; it != end; ++it) {
            const std::string key = (*it)[1];
            const int number = ++perForce[std::stoi((*it)[2])];
            const std::string shown = static_cast<const char*>(mWorld.Rules().LookupString(key.c_str()));
            EXPECT_EQ(shown.rfind(std::to_string(number) + ". ", 0), 0u)
                << file << ": force " << (*it)[2] << "'s objective " << number << " reads \""
                << shown << "\"";
            ++objectives;
        }
    }
    EXPECT_GT(objectives, 0);
}

} // namespace
