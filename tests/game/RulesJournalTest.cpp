#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/PathManager.h"
#include "core/RandomGenerator.h"
#include "fixtures/TempFolder.h"
#include "game/FakeUnits.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/Objective.h"

namespace {

class RulesJournalTest : public ::testing::Test
{
protected:
    RulesJournalTest()
    {
        mWorld.mApp.mPathManager->SetInstallFolder(String(mFolder.Win().c_str()));
        mWorld.mApp.mRandom = &mRandom;
        mWorld.Rules().SetSessionMode(kSessionSinglePlayer, false);
    }
    ~RulesJournalTest() override { mWorld.mApp.mRandom = nullptr; }

    // Forces 1 and 2 with a selected platoon, three objectives and a filled
    // roster.
    void Prepare(RulesEngine& rules)
    {
        rules.ResetForces(2);
        rules.CreateForce(1, 1, "Force", false);
        rules.CreateForce(2, 2, "Force", true);
        rules.SetForceTeam(1, 0);
        rules.SetForceTeam(2, 1);
        for (int id : {30, 10, 20})
            rules.AddObjective("Key", id == 20 ? 2 : 1, id);
    }

    std::string Written(const RulesEngine& rules)
    {
        std::ostringstream out;
        rules.WriteJournal(out);
        return out.str();
    }

    TempFolder mFolder;
    RandomGenerator mRandom{7};
    gametest::World mWorld;
};

TEST_F(RulesJournalTest, RoundTripIsByteIdentical)
{
    RulesEngine& rules = mWorld.Rules();
    Prepare(rules);
    auto* platoon = new gametest::FakeUnit;
    platoon->mId = 77;
    platoon->mForce = 1;
    mWorld.Objects().RegisterObject(platoon);
    rules.GetForce(1)->SelectPlatoon(platoon);
    rules.GetForce(1)->mReselectTimer = 2.5f;
    rules.GetForce(2)->mResult = 2;
    rules.ObjectiveChanged(20, true);
    rules.mMissionDecided = true;
    rules.mVictoryCheckOff = true;
    rules.mRoster->mRows[1].mPlatoons[3].mVehicleName[2] = "Tank";
    rules.mRoster->mRows[1].mVehicleTotal = 9;
    const std::string bytes = Written(rules);
    // Byte 0 (no mission files), decided, fog, then force 0's name.
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), std::string("\0\1\1", 3));

    // Into a second engine prepared the same way.
    RulesEngine copy;
    RulesEngine* saved = gRulesEngine;
    gRulesEngine = &copy;
    copy.SetSessionMode(kSessionSinglePlayer, false);
    Prepare(copy);
    std::istringstream in(bytes);
    EXPECT_TRUE(copy.ReadJournal(in));
    EXPECT_EQ(Written(copy), bytes);
    EXPECT_EQ(copy.GetForce(1)->mSelectedPlatoon, 77u);
    EXPECT_FLOAT_EQ(copy.GetForce(1)->mReselectTimer, 2.5f);
    EXPECT_EQ(copy.GetForce(2)->mResult, 2);
    EXPECT_TRUE(copy.mObjectives[20]->mDone);
    EXPECT_FALSE(copy.mObjectives[10]->mDone);
    EXPECT_TRUE(copy.mVictoryCheckOff);

    // A cut anywhere fails.
    for (size_t cut = 0; cut < bytes.size(); cut += 97) {
        std::istringstream shortIn(bytes.substr(0, cut));
        EXPECT_FALSE(copy.ReadJournal(shortIn)) << cut;
    }
    gRulesEngine = saved;
}

TEST_F(RulesJournalTest, LongForceNamesAreCut)
{
    Force force("Force", true);
    force.mName = String(std::string(3000, 'n').c_str());
    std::ostringstream out;
    force.WriteJournal(out);
    Force copy("Force", true);
    std::istringstream in(out.str());
    ASSERT_TRUE(copy.ReadJournal(in));
    EXPECT_EQ(copy.mName.Length(), 1023);
}

TEST_F(RulesJournalTest, MissionNameIsReadUpToItsZero)
{
    RulesEngine& rules = mWorld.Rules();
    rules.mMission.mMissionFile = "left over";
    std::string bytes("\1..\\..\\evil\\ridge.idx\0", 22);
    bytes += std::string("\0\1", 2);
    std::istringstream in(bytes);
    // No forces, objectives: the roster part is missing, so false at the end.
    EXPECT_FALSE(rules.ReadJournal(in));
    std::istringstream cut(std::string("\1ridge.idx", 10));
    EXPECT_FALSE(rules.ReadJournal(cut));
}

TEST_F(RulesJournalTest, ScreenQuoteTable)
{
    RulesEngine& rules = mWorld.Rules();
    auto pickFor = [](uint32_t seed, int count) {
        RandomGenerator generator(seed);
        return generator.UniformInt(0, count - 1);
    };
    // Missing file: nothing changes.
    rules.mQuote = "old";
    rules.PickScreenQuote();
    EXPECT_TRUE(rules.mQuote == "old");

    const std::string three = "3\n\"Q0\" \"A0\"\n\"Q1\" \"A1\"\n\"Q2\" \"A2\"\n";
    mFolder.Write("text/ScreenQuotes.txt", three);
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        mRandom.Seed(seed);
        rules.PickScreenQuote();
        const std::string r = std::to_string(pickFor(seed, 3));
        EXPECT_TRUE(rules.mQuote == ("Q" + r).c_str()) << seed;
        EXPECT_TRUE(rules.mQuoteSource == ("A" + r).c_str()) << seed;
    }

    // A count of 3 with 2 pairs: a pick of 2 keeps pair 1.
    mFolder.Write("text/ScreenQuotes.txt", "3\n\"Q0\" \"A0\"\n\"Q1\" \"A1\"\n");
    uint32_t seed = 1;
    while (pickFor(seed, 3) != 2)
        ++seed;
    mRandom.Seed(seed);
    rules.PickScreenQuote();
    EXPECT_TRUE(rules.mQuote == "Q1");

    // A count of 0 or less keeps the old quote.
    for (const char* text : {"0\n\"Q0\" \"A0\"\n", "-2\n\"Q0\" \"A0\"\n", ""}) {
        mFolder.Write("text/ScreenQuotes.txt", text);
        rules.mQuote = "kept";
        rules.PickScreenQuote();
        EXPECT_TRUE(rules.mQuote == "kept") << text;
    }
}

} // namespace
