#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "core/PathManager.h"
#include "core/RandomGenerator.h"
#include "fixtures/ManagerScope.h"
#include "game/Campaign.h"
#include "fixtures/TempFolder.h"
#include "fixtures/UnseekableStream.h"
#include "game/FakeUnits.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/Objective.h"
#include "game/RulesJournal.h"
#include "world/WorldAccess.h"

namespace {

// A second rules engine, current for its scope, in a single player's
// session: the reader of what the test world's engine wrote.
struct ReaderRules
{
    ReaderRules()
    {
        managers.Rules(&engine);
        engine.SetSessionMode(kSessionSinglePlayer, false);
    }

    RulesEngine engine;
    fixtures::ManagerScope managers;
};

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
    rules.GetForce(1)->AddLoss(5, 6);
    rules.GetForce(2)->AddKill(7, 8);
    rules.GetForce(2)->AddKill(9, 10);
    rules.GetCommanderList(1)->mProfiles[5].mLost = true;
    rules.GetCommanderList(2)->mProfiles[21].mLost = true;
    const std::string bytes = Written(rules);
    // The form, byte 0 (no mission files), decided, fog, then force 0's name.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\3\0\1\1", 4));

    // Into a second engine prepared the same way.
    ReaderRules reader;
    RulesEngine& copy = reader.engine;
    Prepare(copy);
    // A fate the load gave that the journal does not hold goes.
    copy.GetCommanderList(1)->mProfiles[3].mLost = true;
    std::istringstream in(bytes);
    EXPECT_TRUE(copy.ReadJournal(in));
    EXPECT_EQ(Written(copy), bytes);
    EXPECT_TRUE(copy.GetCommanderList(1)->mProfiles[5].mLost);
    EXPECT_TRUE(copy.GetCommanderList(2)->mProfiles[21].mLost);
    EXPECT_FALSE(copy.GetCommanderList(1)->mProfiles[3].mLost);
    EXPECT_EQ(copy.GetForce(1)->mSelectedPlatoon, 77u);
    EXPECT_FLOAT_EQ(copy.GetForce(1)->mReselectTimer, 2.5f);
    EXPECT_EQ(copy.GetForce(2)->mResult, 2);
    EXPECT_TRUE(copy.mObjectives[20]->mDone);
    EXPECT_FALSE(copy.mObjectives[10]->mDone);
    EXPECT_TRUE(copy.mVictoryCheckOff);
    ASSERT_EQ(copy.GetForce(1)->mLosses.mCount, 1);
    EXPECT_EQ(copy.GetForce(1)->mLosses.mData[0]->mKiller, 6u);
    ASSERT_EQ(copy.GetForce(2)->mKills.mCount, 2);
    EXPECT_EQ(copy.GetForce(2)->mKills.mData[1]->mVictim, 9u);

    // A cut anywhere fails.
    for (size_t cut = 0; cut < bytes.size(); cut += 97) {
        std::istringstream shortIn(bytes.substr(0, cut));
        EXPECT_FALSE(copy.ReadJournal(shortIn)) << cut;
    }
}

// The load makes the mission's world afresh, which clears the objectives:
// the journal's objectives come back whatever the loading engine holds.
TEST_F(RulesJournalTest, TheObjectivesComeBackWhateverTheLoadHolds)
{
    RulesEngine& rules = mWorld.Rules();
    Prepare(rules);
    rules.AddObjective("Later", 2, 40);
    rules.ObjectiveChanged(10, true);
    rules.ObjectiveChanged(40, true);
    const std::string bytes = Written(rules);

    struct Case
    {
        const char* name;
        std::function<void(RulesEngine&)> load; // what the loading engine holds
    };
    const Case cases[] = {
        {"none", [](RulesEngine& copy) { copy.ClearObjectives(); }},
        {"the mission's first ones", [](RulesEngine& copy) { copy.AddObjective("Key", 1, 30); }},
        {"others", [](RulesEngine& copy) {
             copy.AddObjective("Other", 3, 5);
             copy.AddObjective("Other", 1, 10);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRules reader;
        RulesEngine& copy = reader.engine;
        copy.ResetForces(2);
        copy.CreateForce(1, 1, "Force", false);
        copy.CreateForce(2, 2, "Force", true);
        copy.ClearObjectives();
        c.load(copy);
        std::istringstream in(bytes);
        EXPECT_TRUE(copy.ReadJournal(in));
        EXPECT_EQ(Written(copy), bytes);
        ASSERT_EQ(copy.mObjectives.size(), 4u);
        EXPECT_TRUE(copy.mObjectives[10]->mDone);
        EXPECT_TRUE(copy.mObjectives[40]->mDone);
        EXPECT_FALSE(copy.mObjectives[30]->mDone);
        EXPECT_STREQ(copy.mObjectives[40]->mText, "Later");
        ASSERT_EQ(copy.mForceObjectives[2].size(), 2u);
        EXPECT_EQ(copy.mForceObjectives[2][1]->mId, 40);
        EXPECT_EQ(rulesjournal::NextObjectiveId(copy), 41);
    }
}

TEST_F(RulesJournalTest, DamagedObjectivesAreRefusedWithTheReason)
{
    RulesEngine& rules = mWorld.Rules();
    Prepare(rules);
    const std::string bytes = Written(rules);
    // The objectives follow the forces: their count is the first 3 in the
    // bytes after force 2's record.
    std::ostringstream forces;
    for (const Force* force : rules.mForces)
        if (force != nullptr)
            force->WriteJournal(forces);
    const size_t count = 4 + forces.str().size();
    ASSERT_EQ(bytes[count], 3);
    const size_t firstForce = count + 4 + 4;
    ASSERT_EQ(bytes[firstForce], 1);

    struct Case
    {
        const char* name;
        std::string bytes;
        const char* reason;
        // A stream that cannot tell what is left: only the cap stops the count.
        bool unseekable = false;
    };
    std::string unknownForm = bytes;
    unknownForm[0] = 9;
    std::string badForce = bytes;
    badForce[firstForce] = 5;
    std::string hugeCount = bytes;
    hugeCount[count + 3] = 0x7F;
    std::string sameId = bytes;
    // The second objective takes the first one's id.
    std::ostringstream text;
    rules.mObjectives[30]->mText.WriteString(text);
    const size_t second = firstForce + 4 + text.str().size() + 1;
    sameId.replace(second, 4, bytes.substr(count + 4, 4));
    const Case cases[] = {
        {"empty", "", "it is empty"},
        {"an unknown form", unknownForm, "its form is unknown"},
        {"a force outside 0..4", badForce, "the objectives are short or bad"},
        {"a count beyond the bytes", hugeCount, "the objectives are short or bad"},
        {"a count beyond the bytes, unseekable", hugeCount, "the objectives are short or bad", true},
        {"two objectives of one id", sameId, "the objectives are short or bad"},
        {"cut inside the objectives", bytes.substr(0, second + 2), "the objectives are short or bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRules reader;
        RulesEngine& copy = reader.engine;
        Prepare(copy);
        std::istringstream seekable(c.bytes);
        fixtures::UnseekableStream unseekable(c.bytes);
        std::istream& in = c.unseekable ? static_cast<std::istream&>(unseekable) : seekable;
        const char* fault = nullptr;
        EXPECT_FALSE(copy.ReadJournal(in, &fault));
        ASSERT_NE(fault, nullptr);
        EXPECT_STREQ(fault, c.reason);
        // The objectives of the load stay until a whole list was read.
        EXPECT_EQ(copy.mObjectives.size(), 3u);
    }
}

// A journal of the first form (no form byte, one done byte per objective
// that exists at the load) is still read.
TEST_F(RulesJournalTest, TheFirstFormIsStillRead)
{
    RulesEngine& rules = mWorld.Rules();
    Prepare(rules);
    rules.ObjectiveChanged(20, true);
    std::string first("\0\1\0", 3);
    std::ostringstream rest;
    for (const Force* force : rules.mForces)
        if (force != nullptr)
            force->WriteJournal(rest);
    first += rest.str();
    first += std::string("\0\1\0", 3); // ids 10, 20, 30
    std::ostringstream roster;
    rules.mRoster->Write(roster);
    first += roster.str();
    first += '\1';

    rules.ObjectiveChanged(20, false);
    std::istringstream in(first);
    EXPECT_TRUE(rules.ReadJournal(in));
    EXPECT_TRUE(rules.mObjectives[20]->mDone);
    EXPECT_FALSE(rules.mObjectives[10]->mDone);
    EXPECT_FALSE(rules.mFogOfWar);
    EXPECT_TRUE(rules.mVictoryCheckOff);
}

// The commanders' fates stand between the losses and kills and the roster:
// 16 bytes, one mask for each of the four lists.
size_t FatesAt(const RulesEngine& rules, const std::string& bytes)
{
    std::ostringstream roster;
    rules.mRoster->Write(roster);
    return bytes.size() - 1 - roster.str().size() - 16;
}

// A journal of the second form (no commanders' fates) is still read, and the
// commanders keep what the load gave them; damaged fates are refused whole.
TEST_F(RulesJournalTest, TheSecondFormIsReadAndDamagedFatesAreRefused)
{
    RulesEngine& rules = mWorld.Rules();
    Prepare(rules);
    rules.GetCommanderList(1)->mProfiles[5].mLost = true;
    const std::string third = Written(rules);
    const size_t fates = FatesAt(rules, third);
    ASSERT_EQ(third.substr(fates, 4), std::string("\x20\0\0\0", 4));
    std::string second = third;
    second.erase(fates, 16);
    second[0] = 2;
    std::string badMask = third;
    badMask[fates + 2] = 0x40; // profile 22 does not exist

    struct Case
    {
        const char* name;
        std::string bytes;
        const char* fault; // null: read
    };
    const Case cases[] = {
        {"second form", second, nullptr},
        {"a mask beyond 22 profiles", badMask, "the commanders' fates are short or bad"},
        {"cut inside the fates", third.substr(0, fates + 9), "the commanders' fates are short or bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRules reader;
        RulesEngine& copy = reader.engine;
        Prepare(copy);
        copy.GetCommanderList(1)->mProfiles[3].mLost = true;
        std::istringstream in(c.bytes);
        const char* fault = nullptr;
        EXPECT_EQ(copy.ReadJournal(in, &fault), c.fault == nullptr);
        if (c.fault != nullptr) {
            ASSERT_NE(fault, nullptr);
            EXPECT_STREQ(fault, c.fault);
        }
        // The commanders stay as the load made them.
        EXPECT_TRUE(copy.GetCommanderList(1)->mProfiles[3].mLost);
        EXPECT_FALSE(copy.GetCommanderList(1)->mProfiles[5].mLost);
    }
}

// A commander of the local force who fell before the save stays lost in the
// campaign when the saved battle is the campaign's current scenario, as the
// platoon's loss marks it in a single player's battle.
TEST_F(RulesJournalTest, AFallenCommanderStaysLostInTheCampaign)
{
    RulesEngine& rules = mWorld.Rules();
    Prepare(rules);
    rules.mLocalForce = 1;
    rules.GetCommanderList(1)->mProfiles[5].mLost = true;
    rules.GetCommanderList(1)->mProfiles[6].mLost = true;
    rules.GetCommanderList(2)->mProfiles[7].mLost = true;
    const std::string bytes = Written(rules);

    struct Case
    {
        const char* name;
        int32_t session;
        int32_t scenario; // the campaign's current one is 2
        int32_t lost5;    // commander 5's entry after the load
    };
    const Case cases[] = {
        {"the current scenario", kSessionSinglePlayer, 2, 2},
        {"a replay of an earlier scenario", kSessionSinglePlayer, 1, Campaign::kNeverLost},
        {"a network game", kSessionNetworked, 2, Campaign::kNeverLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Campaign campaign("");
        campaign.mCurrent = 2;
        campaign.mCommanderLost[6] = 0; // lost in the first scenario
        RulesEngine copy;
        fixtures::ManagerScope managers;
        managers.Rules(&copy);
        Prepare(copy);
        copy.mSessionMode = c.session;
        copy.mLocalForce = 1;
        copy.mCampaign = &campaign;
        copy.mScenarioIndex = c.scenario;
        std::istringstream in(bytes);
        EXPECT_TRUE(copy.ReadJournal(in));
        copy.mCampaign = nullptr;
        EXPECT_TRUE(copy.GetCommanderList(1)->mProfiles[5].mLost);
        EXPECT_EQ(campaign.mCommanderLost[5], c.lost5);
        EXPECT_EQ(campaign.mCommanderLost[6], 0);
        // Another force's commanders are not the campaign's.
        EXPECT_EQ(campaign.mCommanderLost[7], Campaign::kNeverLost);
    }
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
