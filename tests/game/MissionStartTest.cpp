// The application's side of the game messages: the mission start, the front
// end's recovery when it fails, the end countdown, leaving a battle and the
// networked game's activation rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/InputHandler.h"
#include "app/ShellInputHandler.h"
#include "fixtures/JournalWorld.h"
#include "fixtures/LogCapture.h"
#include "game/GameMessages.h"
#include "game/LoadFault.h"
#include "game/GameTestWorld.h"
#include "screens/ScreenSwitcher.h"

using gametest::SpyRouter;
using gametest::World;

namespace {

// A router that records the load series and answers it as a load that
// succeeds would: 121 starts the load, 124 starts the game.
class SucceedingLoadRouter : public SpyRouter
{
public:
    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        // The base class records the message before it is answered, so mRouted holds it whatever
        // the answer changes in the load.
        SpyRouter::Route(kind, target, number, a1, a2);
        fixtures::AnswerLoadMessage(number);
        return true;
    }
};

class MissionStartTest : public ::testing::Test
{
protected:
    MissionStartTest()
    {
        mWorld.Arb().SetSessionMode(kSessionSinglePlayer, false);
        mWorld.MakeForces({4, 1, 2});
        mWorld.Rules().mMission.mMissionFile = "ridge1.qve";
        mWorld.mApp.mInputHandler = new ShellInputHandler;
    }
    // Deletes the world's current router before putting the new one in its place. The returned
    // reference, and whatever was read from its mRouted, ends with the next call, so a test that
    // loops over cases gets an empty record each time.
    template <typename T>
    T& UseRouter()
    {
        delete mWorld.Arb().mRouter;
        auto* router = new T;
        mWorld.Arb().mRouter = router;
        return *router;
    }

    World mWorld;
};

TEST_F(MissionStartTest, StartMissionSendsTheLoadSeries)
{
    auto& router = UseRouter<SucceedingLoadRouter>();
    // A leftover pause count of 2 shows that a start clears the count outright, not by one step.
    mWorld.mApp.mPauseCount = 2;
    EXPECT_TRUE(mWorld.mApp.StartMission());
    EXPECT_EQ(mWorld.mApp.mPauseCount, 0);

    struct Expected
    {
        int kind;
        int number;
        int target;
    };
    // The order here is the order of sending. Messages without a target are expected to read as 0
    // through GetInt; only the forces message names one, kEveryForce.
    const std::vector<Expected> expected = {
        {kRouteEverybody, kMsgLoadStart, 0},   {kRouteEverybody, kMsgLoadObjects, 0},
        {kRouteEverybody, kMsgLoadTerrain, 0}, {kRouteEverybody, kMsgPostLoad, 0},
        {kRouteAllObjects, kMsgWorldLoaded, 0}, {kRouteEverybody, kMsgTerrainChanged, 0},
        {kRouteAllObjects, kMsgUnitsLoaded, 0}, {kRouteAllObjects, kMsgCreateWeapons, 0},
        {kRouteForce, kMsgForcesLoaded, kEveryForce}, {kRouteEverybody, kMsgGameStart, 0},
    };
    ASSERT_EQ(router.mRouted.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& seen = router.mRouted[i];
        EXPECT_EQ(seen.mKind, expected[i].kind);
        EXPECT_EQ(seen.mNumber, expected[i].number);
        EXPECT_EQ(seen.mTarget.GetInt(), expected[i].target);
        // The first three messages carry the mission file's bare name, the remaining seven no
        // argument at all.
        if (i < 3) {
            ASSERT_NE(seen.mA1.GetString(), nullptr);
            EXPECT_STREQ(*seen.mA1.GetString(), "ridge1.qve");
        } else {
            EXPECT_EQ(seen.mA1.GetType(), kArgNone);
        }
        EXPECT_EQ(seen.mA2.GetType(), kArgNone);
    }
}

TEST_F(MissionStartTest, StartMissionStopsAtTheFirstFailedStep)
{
    CapturedLog log;
    // With CreateWorld failing the recorded calls end there: no LoadMissionData follows, and the
    // bare name ridge1.qve has become a full path under scenarios.
    mWorld.mApp.mCreateWorldResult = false;
    EXPECT_FALSE(mWorld.mApp.StartMission());
    EXPECT_EQ(mWorld.mApp.mCalls, (std::vector<std::string>{"PrepareMissionLoad",
                                                            "CreateWorld C:\\game\\scenarios\\ridge1.qve"}));
    EXPECT_EQ(log.Count("[MISSION LOAD]: Unable to load game objects and templates\n"), 1);

    // Without a session there is nothing to start.
    mWorld.Arb().SetSessionMode(kSessionNone, false);
    EXPECT_FALSE(mWorld.mApp.StartMission());
}

TEST_F(MissionStartTest, AFailedStartFromTheFrontEndShowsTheStockTextAndTheReason)
{
    gametest::RecordingApp& app = mWorld.mApp;
    mWorld.MakeScreens();
    mWorld.Screens().mDialogTexts[2] = "The mission could not be started.";
    app.mScreenSwitcher = new ScreenSwitcher;
    // UpdateShell acts on this flag and must also clear it, or the next frame would try the failed
    // start again.
    app.mStartMissionRequested = true;
    app.mCreateWorldResult = false;

    EXPECT_FALSE(app.UpdateShell(0.1f));
    EXPECT_FALSE(app.mStartMissionRequested);
    EXPECT_FALSE(app.mDisplay->mShowCursor);
    EXPECT_EQ(app.mScreenSwitcher, nullptr);
    // No battle was fought: the front end comes back without a battle's end.
    EXPECT_EQ(app.mCalls.back(), "EndFailedStart");
    EXPECT_EQ(app.mInputHandler->mFrontEndStatus, 4);
    EXPECT_TRUE(mWorld.Screens().mRootDialog->IsShownInHierarchy());
    const std::string shown = static_cast<const char*>(mWorld.Screens().GetPopupText());
    // rfind with position 0 can match only at the start, so this is a prefix check; the reason's
    // wording after the colon is left open.
    EXPECT_EQ(shown.rfind("The mission could not be started. Mission ridge1.qve cannot be loaded: ", 0), 0u)
        << shown;
    EXPECT_EQ(mWorld.Screens().GetPopupMode(), 0);
}

TEST_F(MissionStartTest, TheFailedStartTextIsTheStockTextThenTheReason)
{
    struct Case
    {
        const char* name;
        const char* stock;
        const char* reason;
        const char* shown;
    };
    // One space joins the two texts only when both have words: "Not started." with an empty reason
    // gets no trailing space, and a null stock text counts like an empty one.
    const Case cases[] = {
        {"both", "Not started.", "Mission a.qve cannot be loaded.", "Not started. Mission a.qve cannot be loaded."},
        {"no reason", "Not started.", "", "Not started."},
        {"no stock text", "", "Mission a.qve cannot be loaded.", "Mission a.qve cannot be loaded."},
        {"no stock text at all", nullptr, "Why.", "Why."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FailedStartText(c.stock, c.reason), c.shown) << c.name;
}

TEST_F(MissionStartTest, TheEndCountdownSendsTheGameEndOnce)
{
    gametest::RecordingApp& app = mWorld.mApp;
    auto& router = UseRouter<SpyRouter>();
    app.mState = kStateBattle;
    app.mFlags |= kAppDamageEnabled;

    // Undecided: nothing counts.
    EXPECT_TRUE(app.UpdateBattle(1.0f));
    // 0 means the countdown has not begun; the -1 checked further down means it is over.
    EXPECT_EQ(app.mEndDelay, 0.0f);

    // Force 2 wins: the victory check gives the local force 1 the loss
    // and decides the mission on the next tick.
    mWorld.Rules().GetForce(2)->mResult = Force::kWon;
    EXPECT_TRUE(app.UpdateBattle(1.0f));
    EXPECT_TRUE(mWorld.Rules().mMissionDecided);
    EXPECT_EQ(mWorld.Rules().GetForce(1)->mResult, Force::kLost);
    // The countdown starts with the next frame.
    EXPECT_TRUE(app.UpdateBattle(1.0f));
    // With frames of 1.0 the four that follow take 4.5 down to 0.5 and send nothing. The fifth
    // passes zero, sends the game end and returns false.
    EXPECT_EQ(app.mEndDelay, 4.5f);
    EXPECT_EQ(app.mFlags & kAppDamageEnabled, 0u);
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_TRUE(app.UpdateBattle(1.0f));
    EXPECT_TRUE(router.mRouted.empty());

    EXPECT_FALSE(app.UpdateBattle(1.0f));
    EXPECT_EQ(app.mEndDelay, -1.0f);
    ASSERT_EQ(router.mRouted.size(), 1u);
    EXPECT_EQ(router.mRouted[0].mKind, kRouteEverybody);
    EXPECT_EQ(router.mRouted[0].mNumber, kMsgGameEnd);
    EXPECT_EQ(router.mRouted[0].mTarget.GetType(), kArgNone);

    // The spent delay of -1 must not start another countdown, so three more frames return true and
    // add no message.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(app.UpdateBattle(1.0f));
    EXPECT_EQ(router.mRouted.size(), 1u);
}

TEST_F(MissionStartTest, LeavingTheBattleDefeatsTheLocalForceOrEveryForceOnTheHost)
{
    struct Case
    {
        const char* name;
        int mode;
        bool server;
        std::vector<int> defeated;
        bool textSent;
    };
    // The host gives the loss to both forces, a single player only to force 1. A client sends
    // neither a result nor the text.
    const std::vector<Case> cases = {
        {"single player", kSessionSinglePlayer, false, {1}, true},
        {"host", kSessionNetworked, true, {1, 2}, true},
        {"client", kSessionNetworked, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mWorld.Rules().SetSessionMode(c.mode, c.server);
        mWorld.MakeForces({4, 1, 2});
        // Set before each case so the check at the end can tell a cleared flag from an untouched
        // one: single player clears it, both networked cases leave it on.
        mWorld.Rules().mVictoryCheckOff = true;
        mWorld.mApp.mMiscTexts[0] = "The commander has left the field.";
        auto& router = UseRouter<SpyRouter>();

        InputHandler& handler = *mWorld.mApp.mInputHandler;
        // The status is not set again between the two answers, so declining must send nothing and
        // still leave the accepting answer able to work.
        handler.mFrontEndStatus = 3;
        handler.AnswerDialog(false);
        EXPECT_TRUE(router.mRouted.empty());
        handler.AnswerDialog(true);

        std::vector<int> defeated;
        bool textSent = false;
        for (const auto& seen : router.mRouted) {
            if (seen.mNumber == kMsgScriptText) {
                textSent = true;
                EXPECT_EQ(seen.mKind, kRouteEverybody);
                ASSERT_NE(seen.mA1.GetString(), nullptr);
                EXPECT_STREQ(*seen.mA1.GetString(), "The commander has left the field.");
            } else {
                // Whatever is not the text must be a force result, so an unexpected message fails
                // here instead of slipping past.
                EXPECT_EQ(seen.mNumber, kMsgForceResult);
                EXPECT_EQ(seen.mA1.GetInt(), Force::kLost);
                defeated.push_back(seen.mTarget.GetInt());
            }
        }
        EXPECT_EQ(textSent, c.textSent);
        EXPECT_EQ(defeated, c.defeated);
        EXPECT_EQ(mWorld.Rules().mVictoryCheckOff, c.mode != kSessionSinglePlayer);
    }
}

TEST_F(MissionStartTest, ANetworkedGameIsNotPausedInTheBackground)
{
    gametest::RecordingApp& app = mWorld.mApp;
    // Without the full-screen flag, losing the focus pauses a single-player game. Resume below
    // undoes that, so the networked check starts from an unpaused application.
    app.mFlags &= ~kAppFullScreen;
    app.OnActivateApp(nullptr, false);
    EXPECT_TRUE(app.mPaused);
    app.Resume();

    mWorld.Rules().SetSessionMode(kSessionNetworked, true);
    app.OnActivateApp(nullptr, false);
    EXPECT_FALSE(app.mPaused);
}

TEST_F(MissionStartTest, AbortingALoadReturnsToTheFrontEndOnlyFromIt)
{
    gametest::RecordingApp& app = mWorld.mApp;
    app.mState = kStateBattle;
    // Outside the shell state the abort reports false and touches nothing; the empty call list is
    // what proves the mission was not unloaded.
    EXPECT_FALSE(app.AbortMissionLoad());
    EXPECT_TRUE(app.mCalls.empty());

    app.mState = kStateShell;
    EXPECT_TRUE(app.AbortMissionLoad());
    EXPECT_EQ(app.mCalls, std::vector<std::string>{"UnloadMission"});
    EXPECT_NE(app.mKitLibrary, nullptr);
    EXPECT_EQ(app.mInputHandler->mFrontEndStatus, 5);
}

} // namespace
