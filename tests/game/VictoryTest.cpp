/*
 * Checks how a mission is won and lost, from completed objectives through the forces' results to
 * the decided flag. The fixture puts a game world into the battle state, and Start gives it a
 * session mode, a number of forces and a router that delivers messages locally, so a declared
 * result comes back to the forces. Tests then either set results directly and call CheckVictory,
 * or complete objectives and let the arbiter's Update carry the outcome over several ticks. Start
 * hands the router to the arbiter, so a test that calls it again must first create a new one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/Objective.h"
#include "sound/SoundBuffer.h"
#include "sound/ZemvaraSoundManager.h"

namespace {

// Records the names of the sounds played.
class VoiceSpy : public ZemvaraSoundManager
{
public:
    // Play is given a buffer without a name, and the same buffer is returned for each sound, so
    // the name is kept here until Play files it. This works as long as each Play follows its own
    // CreateSound.
    SoundBuffer* CreateSound(const char* name, DWORD, bool, bool, bool) override
    {
        mLastName = name;
        return &mBuffer;
    }
    bool Play(SoundBuffer*, float, bool) override
    {
        mPlayed.push_back(mLastName);
        return true;
    }
    SoundBuffer mBuffer;
    std::string mLastName;
    std::vector<std::string> mPlayed;
};

class VictoryTest : public ::testing::Test
{
protected:
    VictoryTest()
    {
        mWorld.mApp.mState = kStateBattle;
        // Delivers locally, so declared results reach the forces.
        mSpy = new gametest::SpyRouter(true);
    }
    ~VictoryTest() override
    {
        // A test may have set this to a spy on its own stack, which is gone by now, while mWorld
        // is destroyed after this body and must not find the pointer.
        mWorld.mApp.mSoundManager = nullptr;
        // A router made for a next case that never came is not the arbiter's.
        if (mSpy != mWorld.Arb().mRouter)
            delete mSpy;
    }

    void Start(int mode, int forces)
    {
        mWorld.Rules().SetSessionMode(mode, true);
        // The arbiter's old router is freed and mSpy takes its place. A second Start with the same
        // mSpy would free that router and then install the dead pointer.
        delete mWorld.Arb().mRouter;
        mWorld.Arb().mRouter = mSpy;
        // One element more than there are forces, so that forces can be addressed as 1 to n.
        std::vector<int> teams(static_cast<size_t>(forces) + 1, 4);
        mWorld.MakeForces(teams);
        mWorld.Rules().mLocalForce = 1;
    }

    // 0 is undecided, 1 won, 2 lost.
    int Result(int slot) { return mWorld.Rules().GetForce(slot)->mResult; }

    gametest::World mWorld;
    gametest::SpyRouter* mSpy;
};

TEST_F(VictoryTest, ResultsDecideTheMissionTable)
{
    // In single player the local force 1 gets the opposite of force 2's result, and a result of
    // its own also decides the mission. Force 3 winning alone decides nothing, but once force 2
    // has lost, that win makes the local result 2 instead of 1. Networked, the mission stays open
    // until each force has a result.
    struct Case
    {
        const char* name;
        int mode;
        std::vector<int> results; // forces 1..n before the check
        bool decided;
        int localAfter;
    };
    const std::vector<Case> cases = {
        {"sp: enemy won", kSessionSinglePlayer, {0, 1}, true, 2},
        {"sp: enemy lost", kSessionSinglePlayer, {0, 2}, true, 1},
        {"sp: nobody decided", kSessionSinglePlayer, {0, 0}, false, 0},
        {"sp: local decided", kSessionSinglePlayer, {1, 0}, true, 1},
        {"sp: only force 3", kSessionSinglePlayer, {0, 0, 1}, false, 0},
        {"sp: 2 lost, 3 won", kSessionSinglePlayer, {0, 2, 1}, true, 2},
        {"mp: two of three", kSessionNetworked, {1, 2, 0}, false, 1},
        {"mp: all three", kSessionNetworked, {1, 2, 2}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.mode, static_cast<int>(c.results.size()));
        // Starts as the opposite of the expected value, so the check has to write the flag in both
        // directions.
        mWorld.Rules().mMissionDecided = !c.decided;
        for (size_t i = 0; i < c.results.size(); ++i)
            mWorld.Rules().GetForce(static_cast<int>(i) + 1)->mResult = c.results[i];
        mWorld.Rules().CheckVictory();
        EXPECT_EQ(mWorld.Rules().mMissionDecided, c.decided);
        EXPECT_EQ(Result(1), c.localAfter);
        // The arbiter owns the router just used, so the next Start needs a new one.
        mSpy = new gametest::SpyRouter(true);
    }
}

TEST_F(VictoryTest, CompletedObjectivesWinOnTheNextTick)
{
    Start(kSessionSinglePlayer, 2);
    // The return value is how many objectives the force has after the call, not the id, which is
    // the last argument.
    EXPECT_EQ(mWorld.Rules().AddObjective("TakeBridge", 2, 10), 1);
    EXPECT_EQ(mWorld.Rules().AddObjective("HoldTown", 2, 11), 2);
    mWorld.Rules().ObjectiveChanged(10, true);
    mWorld.Arb().Update(0.1f);
    // One of the force's two objectives is still open, so nothing is declared yet.
    EXPECT_EQ(Result(2), 0);

    mWorld.Rules().ObjectiveChanged(11, true);
    mWorld.Arb().Update(0.1f); // declares force 2 the winner
    EXPECT_EQ(Result(2), 1);
    mWorld.Arb().Update(0.1f); // and then force 1 the loser
    EXPECT_EQ(Result(1), 2);
    EXPECT_TRUE(mWorld.Rules().mMissionDecided);
}

TEST_F(VictoryTest, NoVictoryDeclaresNothing)
{
    Start(kSessionSinglePlayer, 2);
    mWorld.Rules().mVictoryCheckOff = true;
    mWorld.Rules().AddObjective("TakeBridge", 1, 1);
    mWorld.Rules().ObjectiveChanged(1, true);
    // Together with the completed objective this gives two reasons to end the mission, and the
    // flag must hold back both. Three ticks are more than the two a normal victory takes.
    mWorld.Rules().GetForce(2)->mResult = 2;
    for (int i = 0; i < 3; ++i)
        mWorld.Arb().Update(0.1f);
    EXPECT_EQ(Result(1), 0);
    EXPECT_FALSE(mWorld.Rules().mMissionDecided);
}

TEST_F(VictoryTest, DuplicateIdReplacesTheOldObjective)
{
    Start(kSessionSinglePlayer, 2);
    mWorld.Rules().mStrings.Load(String("no such file"));
    mWorld.Rules().AddObjective("First", 1, 5);
    mWorld.Rules().AddObjective("Other", 1, 6);
    // Still 2, as the id 5 was replaced and not added. The new objective also takes the old one's
    // place at the front of the list.
    EXPECT_EQ(mWorld.Rules().AddObjective("Second", 1, 5), 2);
    ASSERT_EQ(mWorld.Rules().mForceObjectives[1].size(), 2u);
    EXPECT_EQ(mWorld.Rules().mForceObjectives[1][0], mWorld.Rules().mObjectives[5]);
    EXPECT_TRUE(mWorld.Rules().mObjectives[5]->mText == "Second");
    // Moving the id to another force takes it off the first force's list.
    EXPECT_EQ(mWorld.Rules().AddObjective("Third", 2, 5), 1);
    EXPECT_EQ(mWorld.Rules().mForceObjectives[1].size(), 1u);
    // Ids 5 and 6; moving an id between forces does not duplicate it.
    EXPECT_EQ(mWorld.Rules().mObjectives.size(), 2u);

    CapturedLog log;
    EXPECT_EQ(mWorld.Rules().AddObjective("Bad", 5, 7), 0);
    EXPECT_EQ(mWorld.Rules().AddObjective("Bad", -1, 7), 0);
    EXPECT_EQ(log.Count("illegal force"), 2);
    // The refusal has to come before the id is entered, or the map would hold an objective that
    // belongs to no force.
    EXPECT_EQ(mWorld.Rules().mObjectives.count(7), 0u);
    // Unknown ids are ignored.
    mWorld.Rules().ObjectiveChanged(99, true);
}

TEST_F(VictoryTest, OnlyTheLocalForcesObjectivesAreVoiced)
{
    VoiceSpy voices;
    mWorld.mApp.mSoundManager = &voices;
    for (int side : {1, 2, 0}) {
        SCOPED_TRACE(side);
        voices.mPlayed.clear();
        Start(kSessionSinglePlayer, 2);
        mWorld.Rules().GetForce(1)->mSide = side;
        mWorld.Rules().AddObjective("Mine", 1, 1);
        mWorld.Rules().AddObjective("Theirs", 2, 2);
        // Neither the other force's success nor setting the own objective to not done may play a
        // sound.
        mWorld.Rules().ObjectiveChanged(2, true);
        mWorld.Rules().ObjectiveChanged(1, false);
        EXPECT_TRUE(voices.mPlayed.empty());
        mWorld.Rules().ObjectiveChanged(1, true);
        ASSERT_EQ(voices.mPlayed.size(), 1u);
        // Cuts off the folder. Without a backslash rfind gives npos, and npos + 1 wraps to 0,
        // which keeps the whole name.
        const std::string name = voices.mPlayed[0].substr(voices.mPlayed[0].rfind('\\') + 1);
        // Side 2 has its own voice prefix; sides 1 and 0 share the other.
        EXPECT_EQ(name, side == 2 ? "ca_o1.wav" : "va_o1.wav");
        EXPECT_TRUE(mWorld.Rules().mObjectives[1]->mDone);
        // The next side adds ids 1 and 2 again and should find neither.
        mWorld.Rules().ClearObjectives();
        mSpy = new gametest::SpyRouter(true);
    }
}

} // namespace
