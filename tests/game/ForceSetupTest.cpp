/*
 * Builds force setup blocks in memory form, reads them back through an Arbiter and checks the
 * forces, teams, result and file position that come out. Each test fills a ForceSetupRecord,
 * MissionWriter turns it into bytes, and Read opens those bytes and passes them to the reading or
 * the skipping method. The outcome is then looked up in the one rules engine of the fixture. That
 * engine lives as long as the test, so loops over several blocks must put back the state they
 * check.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "fixtures/ManagerScope.h"
#include "fixtures/MissionWriter.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "world/WorldAccess.h"

namespace {

// A rules engine made current for the reader.
class ForceSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The arbiter is handed no engine, so this one has to be current before the first Read.
        mManagers.Rules(&mRules);
        mRules.SetSessionMode(kSessionSinglePlayer, false);
    }

    // Reads the bytes; returns the result and how many bytes were consumed.
    std::pair<bool, long> Read(const fixtures::MissionWriter& writer, bool skip = false)
    {
        FILE* file = writer.OpenForReading();
        EXPECT_NE(file, nullptr);
        const bool ok = skip ? mArbiter.SkipForceSetup(file) : mArbiter.ReadForceSetup(file);
        // The position has to be taken before the file is closed; it counts from the start of the
        // block.
        const long consumed = std::ftell(file);
        std::fclose(file);
        return {ok, consumed};
    }

    int Team(int slot) const { return mRules.GetForceTeam(slot); }

    // Declared before mManagers, which is given its address, so the engine is destroyed after the
    // scope.
    RulesEngine mRules;
    fixtures::ManagerScope mManagers;
    Arbiter mArbiter;
};

TEST_F(ForceSetupTest, WriterMakesTheBlockSize)
{
    EXPECT_EQ(fixtures::MissionWriter().WriteForceSetup({}).Size(), Arbiter::kForceBlockSize);
}

TEST_F(ForceSetupTest, CountsTable)
{
    struct Case
    {
        int32_t count;
        bool ok;
    };
    // 0 to 4 forces are accepted; 5 and -1 are the first values outside that range on either side.
    for (const Case c : {Case{0, true}, Case{2, true}, Case{4, true}, Case{5, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.count);
        mRules.ResetForces(1);
        // Set to true so that the clearing shows: a good block resets it, a rejected count leaves
        // it alone.
        mRules.mMissionDecided = true;
        fixtures::ForceSetupRecord record;
        record.count = c.count;
        record.sides = {1, 2, 1, 2};
        record.budgetPercents = {100, 50, 75, 25};
        record.blockValue = 77;
        const auto [ok, consumed] = Read(fixtures::MissionWriter().WriteForceSetup(record));
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            EXPECT_TRUE(mRules.mMissionDecided);
            continue;
        }
        // The whole block is consumed whatever the count, so the next reader starts at the right
        // byte.
        EXPECT_EQ(consumed, 460);
        EXPECT_FALSE(mRules.mMissionDecided);
        EXPECT_EQ(mRules.mForceCount, c.count);
        EXPECT_EQ(mRules.mForceBlockValue, 77);
        // Force 0 exists even when the count is 0; the count covers only forces 1 to 4.
        ASSERT_NE(mRules.GetForce(0), nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(mRules.GetForce(0)->mName)), "Neutral");
        // Forces are numbered from 1 and the record's arrays from 0, hence i - 1. With a count of
        // 2, forces 1 and 2 exist and 3 and 4 are null.
        for (int i = 1; i <= 4; ++i) {
            Force* force = mRules.GetForce(i);
            if (i > c.count) {
                EXPECT_EQ(force, nullptr);
                continue;
            }
            ASSERT_NE(force, nullptr);
            EXPECT_EQ(std::string(static_cast<const char*>(force->mName)), "Force");
            EXPECT_EQ(force->mIndex, i);
            EXPECT_EQ(force->mSide, record.sides[i - 1]);
            EXPECT_EQ(force->mBudgetPercent, record.budgetPercents[i - 1]);
            // Single player: every force but the local force 1 is the computer's.
            EXPECT_EQ(force->mComputer, i != 1);
        }
    }
}

TEST_F(ForceSetupTest, NetworkedForcesAreTheComputersWithoutAPlayer)
{
    mRules.SetSessionMode(kSessionNetworked, true);
    // Only force 2 gets a player, so 1 and 3 fall to the computer.
    mRules.mForcePlayer[2] = 1;
    fixtures::ForceSetupRecord record;
    record.count = 3;
    ASSERT_TRUE(Read(fixtures::MissionWriter().WriteForceSetup(record)).first);
    EXPECT_TRUE(mRules.GetForce(1)->mComputer);
    EXPECT_FALSE(mRules.GetForce(2)->mComputer);
    EXPECT_TRUE(mRules.GetForce(3)->mComputer);
}

// A slot named in the list gets team 0, the others stay at 4: "1,3" gives 4,0,4,0,4. Empty, out of
// range and negative entries assign nothing. The engine is not reset between rows, so each read
// must also clear the last one's teams: slot 3 is 0 after "1,3" and 4 again after "1,".
TEST_F(ForceSetupTest, TeamListsTable)
{
    struct Case
    {
        std::string list;
        bool terminated;
        std::vector<int> teamOfSlots; // slots 0..4, team 0 list only
    };
    const std::vector<Case> cases = {
        {"1,3", true, {4, 0, 4, 0, 4}},
        {"1,", true, {4, 0, 4, 4, 4}},
        {"", true, {4, 4, 4, 4, 4}},
        {"7", true, {4, 4, 4, 4, 4}},
        {"99999999999", true, {4, 4, 4, 4, 4}},
        {"0,4,x,-2", true, {0, 4, 4, 4, 0}},
        // 32 digits and no NUL: one huge index, nothing assigned.
        {std::string(32, '2'), false, {4, 4, 4, 4, 4}},
        // 31 characters and a final 2 in the field's last byte.
        {std::string(30, ',') + ",2", false, {4, 4, 0, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        fixtures::ForceSetupRecord record;
        record.count = 4;
        // The other three lists are empty, so a changed slot can come only from the first list.
        record.teamLists = {c.list, "", "", ""};
        record.teamListsTerminated = c.terminated;
        ASSERT_TRUE(Read(fixtures::MissionWriter().WriteForceSetup(record)).first);
        for (int slot = 0; slot < 5; ++slot)
            EXPECT_EQ(Team(slot), c.teamOfSlots[slot]) << "slot " << slot;
    }
}

TEST_F(ForceSetupTest, BundledBlockGivesEachForceItsTeam)
{
    // A default record: teams count from 0 and forces from 1, so force 1 is in team 0.
    ASSERT_TRUE(Read(fixtures::MissionWriter().WriteForceSetup({})).first);
    EXPECT_EQ(Team(1), 0);
    EXPECT_EQ(Team(2), 1);
    EXPECT_EQ(mRules.GetForce(1)->mSide, 1);
    EXPECT_EQ(mRules.GetForce(2)->mSide, 2);
}

TEST_F(ForceSetupTest, ShortReadsFailAndKeepWhatWasSet)
{
    fixtures::ForceSetupRecord record;
    record.count = 2;
    // A cut inside each field: the names, count, sides, texts, budgets,
    // value, team lists and the unused tail.
    for (size_t cut : {0u, 40u, 66u, 70u, 100u, 214u, 230u, 240u, 400u, 459u}) {
        SCOPED_TRACE(cut);
        // Clears the forces of the previous cut, so that GetForce(2) below tells about this one.
        mRules.ResetForces(0);
        mRules.mMissionDecided = true;
        const auto bytes = fixtures::MissionWriter().WriteForceSetup(record).CutAt(cut);
        EXPECT_FALSE(Read(bytes).first);
        // Skipping needs the full block too: even 459 of the 460 bytes is a failure.
        EXPECT_FALSE(Read(bytes, true).first);
        EXPECT_TRUE(mRules.mMissionDecided);
        // Forces are made right after the sides: a cut after them keeps both.
        EXPECT_EQ(mRules.GetForce(2) != nullptr, cut >= 84);
    }
}

TEST_F(ForceSetupTest, BadCountIsLoggedAndSkipAcceptsIt)
{
    CapturedLog log;
    fixtures::ForceSetupRecord record;
    record.count = 5;
    const fixtures::MissionWriter bytes = fixtures::MissionWriter().WriteForceSetup(record);
    EXPECT_FALSE(Read(bytes).first);
    EXPECT_EQ(log.Count("Bad force count 5"), 1);
    // Skipping does not judge the count, so the block that was just refused is passed over in
    // full.
    const auto [ok, consumed] = Read(bytes, true);
    EXPECT_TRUE(ok);
    EXPECT_EQ(consumed, 460);
}

} // namespace
