// The router tells the screens through the application's listener: the
// delivered messages this machine's screens see, a disconnect notice's text,
// and whether the loading screen is up. No screen exists in these tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ShellInputHandler.h"
#include "core/Clock.h"
#include "fixtures/RecordingEvents.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/Router.h"

namespace {

// Keeps a world of three forces with a recording listener installed in its application. Each
// reported event becomes one line of text in mCalls, which the tests compare whole, so an extra
// event fails as surely as a missing one.
class GameEventsTest : public ::testing::Test
{
protected:
    GameEventsTest()
    {
        mWorld.Rules().SetSessionMode(kSessionSinglePlayer, false);
        mWorld.MakeForces({4, 1, 2});
        // The disconnect notice pauses this clock, so it has to exist before the message is
        // handled.
        mWorld.mApp.mClock = new Clock;
        mWorld.mApp.mInputHandler = new ShellInputHandler;
    }

    gametest::World mWorld;
    // Declared after mWorld because it is built from that world's application.
    fixtures::InstalledEvents mEvents{mWorld.mApp};
    Router mRouter;
};

TEST_F(GameEventsTest, DeliveredMessagesTheScreensSeeReachTheListener)
{
    GameObject& tank = mWorld.AddObject(7);
    struct Case
    {
        const char* name;
        int kind;
        MessageArg target;
        int number;
        bool seen;
    };
    // Being delivered is not enough: the position message reaches the tank but is not reported.
    // The last row fails earlier, as there is no force 9.
    const Case cases[] = {
        {"world loaded, to all objects", kRouteAllObjects, MessageArg(), kMsgWorldLoaded, true},
        {"damage, to an object", kRouteObject, MessageArg(&tank), kMsgDamage, true},
        {"damage, to an object by id", kRouteObject, MessageArg(uint32_t{7}), kMsgDamage, true},
        {"a position, to an object", kRouteObject, MessageArg(&tank), kMsgSetPosition, false},
        {"to everybody", kRouteEverybody, MessageArg(), kMsgWorldLoaded, true},
        {"to a force that does not exist: dropped", kRouteForce, MessageArg(9), kMsgSetupReset, false},
    };
    for (const Case& c : cases) {
        mEvents->mCalls.clear();
        // Route takes pointers to non-const arguments, so it gets a copy and the table stays
        // const.
        MessageArg target = c.target;
        MessageArg a1;
        MessageArg a2;
        mRouter.Route(c.kind, &target, c.number, &a1, &a2);
        // A message to everybody or to all objects is still reported once, not once per receiver.
        const std::vector<std::string> expected =
            c.seen ? std::vector<std::string>{"GameMessageDelivered " + std::to_string(c.kind) + " " +
                                              std::to_string(c.number)}
                   : std::vector<std::string>{};
        EXPECT_EQ(mEvents->mCalls, expected) << c.name;
    }
}

TEST_F(GameEventsTest, DisconnectNoticeGoesToThePopupUnlessTheLoadingScreenIsUp)
{
    GameApp& app = mWorld.mApp;
    // The message's first argument picks the text, here entry 8.
    app.mDisconnectTexts[8] = "The mission could not be loaded.";
    app.mState = kStateBattle;
    gametest::RecordingSession& session = mWorld.MakeSession();
    MessageArg line(8);
    MessageArg none;

    mRouter.HandleGameMessage(kMsgDisconnectNotice, &line, &none);
    EXPECT_EQ(mEvents->mCalls, std::vector<std::string>{"ShowPopupText The mission could not be loaded."});
    EXPECT_TRUE(app.mClock->mPaused);
    EXPECT_EQ(session.mShutdowns, 0);

    mEvents->mCalls.clear();
    // Undoes the pause of the first notice, so that the check below shows the second one did not
    // pause.
    app.mClock->mPaused = false;
    mEvents->mLoadScreenShown = true;
    mRouter.HandleGameMessage(kMsgDisconnectNotice, &line, &none);
    EXPECT_TRUE(mEvents->mCalls.empty());
    EXPECT_FALSE(app.mClock->mPaused);
    // With the loading screen up the session is shut down instead, and no popup appears.
    EXPECT_EQ(session.mShutdowns, 1);
}

// The force's commander-effects message writes its notice for the text
// panel, however the flag is set.
TEST_F(GameEventsTest, CommanderEffectsNoticeGoesToTheListener)
{
    Force& force = *mWorld.Rules().GetForce(1);
    for (int flag : {0, 1}) {
        mEvents->mCalls.clear();
        MessageArg a1(flag);
        force.HandleMessage(kMsgCommanderEffectsOff, &a1, nullptr);
        const std::vector<std::string> expected = {"TextLine 0 Commander effects disabled."};
        EXPECT_EQ(mEvents->mCalls, expected) << flag;
    }
    // The application has no display here, so the notice cannot depend on one.
    EXPECT_EQ(mWorld.mApp.mDisplay, nullptr);
}

} // namespace
