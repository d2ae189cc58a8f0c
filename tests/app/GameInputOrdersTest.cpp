// Arming and issuing the platoon actions: the messages each action sends,
// when an armed action stays or drops, the query barks and the click attack.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/GameInputTestWorld.h"
#include "core/SimpleRandom.h"
#include "units/Minefield.h"

namespace {

using inputtest::World;

// Each test drives the handler directly and then reads the router's record, so no mouse or window
// events are involved. The first platoon is the one that receives orders; the enemy one serves as
// a target and stays unselected. The second argument of SetPendingCommand decides whether arming
// plays its query bark, and IssueCommand is what sends the messages.
class GameInputOrdersTest : public ::testing::Test
{
  protected:
    GameInputOrdersTest()
        : mOwn(mWorld.AddPickablePlatoon(Vector2(500.0f, 500.0f), World::kLocal, 2)),
          mEnemy(mWorld.AddPickablePlatoon(Vector2(900.0f, 500.0f), World::kEnemy, 2))
    {
        // Selecting comes after both platoons exist, because SelectLocal builds the forces'
        // platoon lists from what is in the world. It also clears the router, so each test starts
        // with an empty record.
        mWorld.SelectLocal(mOwn);
        mWorld.mHandler.mTargetPoint = Vector3(700.0f, 650.0f, 0.0f);
        mWorld.mHandler.mTargetValid = true;
        // The key state is scripted through a free function rather than held in the world, so it
        // is set explicitly here and not left to whatever an earlier test scripted.
        ScriptKeyState(VK_SHIFT, false);
    }

    GameInputHandler& Handler() { return mWorld.mHandler; }
    std::vector<int> ToOwn() const { return mWorld.mRouter->NumbersTo(mOwn.mId); }
    // Needs at least one message in the record, since back() on an empty vector is undefined.
    // Tests therefore assert the sent numbers first and stop there if nothing went out.
    const orderstest::Sent& Last() const { return mWorld.mRouter->mSent.back(); }

    // Must stay declared before the two references: members are initialised in declaration order,
    // and both references come from calls on this world.
    World mWorld;
    orderstest::OrdersPlatoon& mOwn;
    orderstest::OrdersPlatoon& mEnemy;
};

TEST_F(GameInputOrdersTest, ActionsDoneAtOnceSendTheirOrderAndDrop)
{
    struct Case
    {
        const char* mName;
        int mCode;
        bool mFlagSet; // camouflaged or fortified before the order
        int mNumber;
        MessageArgType mA1Type;
        // Compared only when the type is kArgInt; the 0 in the kArgNone rows is a filler.
        int mA1;
    };
    const Case cases[] = {
        {"height", GameInputHandler::kActionHeliHeight, false, kMsgOrderSetHeight, kArgNone, 0},
        {"camo on", GameInputHandler::kActionCamo, false, kMsgOrderCamo, kArgInt, 1},
        {"camo off", GameInputHandler::kActionCamo, true, kMsgOrderCamo, kArgInt, 0},
        {"fortify on", GameInputHandler::kActionFortify, false, kMsgOrderFortify, kArgInt, 1},
        {"fortify off", GameInputHandler::kActionFortify, true, kMsgOrderFortify, kArgInt, 0},
        {"ew", GameInputHandler::kActionEWMode, false, kMsgOrderSetEWMode, kArgNone, 0},
    };
    for (const Case& c : cases) {
        mWorld.mRouter->mSent.clear();
        mWorld.mPanel.mButtonUpdates = 0;
        // Both flags take the row's value, as each order reads the state to turn round: a
        // camouflaged platoon gets kMsgOrderCamo with 0, one that is not gets it with 1. The
        // height and ew rows run with the flags clear.
        mOwn.mCamouflaged = c.mFlagSet;
        mOwn.mFortified = c.mFlagSet;
        // Another action is armed on purpose, so that the 0 expected below proves that issuing
        // dropped it and not that nothing was ever armed.
        Handler().mPendingCommand = GameInputHandler::kActionMove;
        Handler().IssueCommand(c.mCode);
        ASSERT_EQ(ToOwn(), std::vector<int>{c.mNumber}) << c.mName;
        EXPECT_EQ(Last().mA1.GetType(), c.mA1Type) << c.mName;
        if (c.mA1Type == kArgInt) {
            EXPECT_EQ(Last().mA1.GetInt(), c.mA1) << c.mName;
        }
        EXPECT_EQ(Handler().mPendingCommand, 0) << c.mName;
        // The drop refreshes the buttons, then the action once more.
        EXPECT_EQ(mWorld.mPanel.mButtonUpdates, 2) << c.mName;
    }
}

TEST_F(GameInputOrdersTest, MoveThenClickCancelsMovesAndDrops)
{
    // With Shift up, the click replaces the platoon's orders: a cancel goes out first, then the
    // move. The move's point is the fixture's target, hence x = 700, and without a heading its
    // second argument stays empty.
    Handler().SetPendingCommand(GameInputHandler::kActionMove, true);
    EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionMove);
    Handler().IssueCommand(Handler().mPendingCommand);
    EXPECT_EQ(ToOwn(), (std::vector<int>{kMsgOrderCancel, kMsgOrderMove}));
    ASSERT_NE(Last().mA1.GetVector3(), nullptr);
    EXPECT_EQ(Last().mA1.GetVector3()->x, 700.0f);
    EXPECT_EQ(Last().mA2.GetType(), kArgNone);
    EXPECT_EQ(Handler().mPendingCommand, 0);
}

TEST_F(GameInputOrdersTest, ShiftMoveQueuesEveryPointUntilShiftIsReleased)
{
    ScriptKeyState(VK_SHIFT, true);
    // Shift is given twice, as the scripted key state and as the change the handler tracks. The
    // release below does the same, so the two never disagree.
    Handler().TrackShift(true);
    Handler().SetPendingCommand(GameInputHandler::kActionMove, true);
    for (int i = 0; i < 3; ++i)
        Handler().IssueCommand(Handler().mPendingCommand);
    // Three clicks give three moves and no cancel. A cancel in front of any of them would wipe the
    // points queued before it.
    EXPECT_EQ(ToOwn(), (std::vector<int>{kMsgOrderMove, kMsgOrderMove, kMsgOrderMove}));
    EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionMove);
    ScriptKeyState(VK_SHIFT, false);
    Handler().TrackShift(false);
    EXPECT_EQ(Handler().mPendingCommand, 0);
}

TEST_F(GameInputOrdersTest, ReleasingShiftDropsOnlyMoveAndRally)
{
    struct Case
    {
        int mCode;
        int mAfter;
    };
    const Case cases[] = {{GameInputHandler::kActionMove, 0},
                          {GameInputHandler::kActionRally, 0},
                          {GameInputHandler::kActionPatrol, GameInputHandler::kActionPatrol},
                          {GameInputHandler::kActionArtillery, GameInputHandler::kActionArtillery}};
    for (const Case& c : cases) {
        Handler().SetPendingCommand(c.mCode, false);
        Handler().TrackShift(true);
        // Reporting a held Shift again must change nothing. Only the step from held to released
        // may drop the action, which is why the code is checked between the second true and the
        // false.
        Handler().TrackShift(true);
        EXPECT_EQ(Handler().mPendingCommand, c.mCode) << c.mCode;
        // Move and rally fall to 0 here, while patrol and artillery survive. A row that survives
        // leaves its action armed, and the next row's arming replaces it.
        Handler().TrackShift(false);
        EXPECT_EQ(Handler().mPendingCommand, c.mAfter) << c.mCode;
    }
}

TEST_F(GameInputOrdersTest, PatrolCancelsOnceAndStaysArmed)
{
    // Shift is up, yet the action outlives every click, unlike a move. Only the first point after
    // arming sends the cancel, so three clicks make four messages; a cancel per click would leave
    // just the last leg of the patrol.
    Handler().SetPendingCommand(GameInputHandler::kActionPatrol, true);
    for (int i = 0; i < 3; ++i)
        Handler().IssueCommand(Handler().mPendingCommand);
    EXPECT_EQ(ToOwn(), (std::vector<int>{kMsgOrderCancel, kMsgOrderPatrol, kMsgOrderPatrol, kMsgOrderPatrol}));
    EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionPatrol);
}

TEST_F(GameInputOrdersTest, RallyWithoutHeadingDragSendsThePlainOrderAndDrops)
{
    Handler().SetPendingCommand(GameInputHandler::kActionRally, false);
    Handler().IssueCommand(GameInputHandler::kActionRally);
    // The exact list also shows that a rally sends no cancel before it, so the platoon's current
    // orders are left alone. The empty second argument is the missing heading.
    EXPECT_EQ(ToOwn(), std::vector<int>{kMsgOrderRally});
    EXPECT_EQ(Last().mA2.GetType(), kArgNone);
    EXPECT_EQ(Handler().mPendingCommand, 0);
}

// A platoon that may or may not call artillery.
class SpotterPlatoon : public orderstest::OrdersPlatoon
{
  public:
    // Says yes to the artillery request alone, and only while the flag is set. The flag starts
    // false, so a platoon the test does not touch cannot call.
    bool AnyVehicleCan(int message) const override { return message == kMsgRequestArtillery && mCanCall; }
    bool mCanCall = false;
};

TEST_F(GameInputOrdersTest, ArtilleryGoesToEveryPlatoonThatCanCallIt)
{
    auto& spotter = mWorld.AddShared<SpotterPlatoon>(Vector3(100.0f, 100.0f, 0.0f));
    spotter.mForce = World::kLocal;
    spotter.mCanCall = true;
    auto& other = mWorld.AddShared<SpotterPlatoon>(Vector3(200.0f, 100.0f, 0.0f));
    other.mForce = World::kLocal;
    // The fixture built the force's list before these two platoons existed, so their ids are
    // appended by hand, each at the slot just past the end. Without this a walk over the force's
    // platoons would not meet them.
    DynamicArray<uint32_t>& platoons = mWorld.Rules().GetForce(World::kLocal)->mPlatoons;
    platoons.At(platoons.mCount) = spotter.mId;
    platoons.At(platoons.mCount) = other.mId;

    Handler().SetPendingCommand(GameInputHandler::kActionArtillery, false);
    EXPECT_EQ(Handler().mAwaitedMessage, kMsgRequestArtillery);
    Handler().IssueCommand(GameInputHandler::kActionArtillery);
    // The caller is not the selected platoon, but it is still cancelled before the request, just
    // as a platoon is before a plain move.
    EXPECT_EQ(mWorld.mRouter->NumbersTo(spotter.mId), (std::vector<int>{kMsgOrderCancel, kMsgRequestArtillery}));
    EXPECT_TRUE(mWorld.mRouter->NumbersTo(other.mId).empty());
    // The selected platoon cannot call it, so it gets nothing.
    EXPECT_TRUE(ToOwn().empty());
    EXPECT_EQ(Handler().mPendingCommand, 0);
}

TEST_F(GameInputOrdersTest, AirStrikeIsRequestedFromTheForce)
{
    Handler().SetPendingCommand(GameInputHandler::kActionAirStrike, false);
    EXPECT_EQ(mWorld.TheCursor().mKind, kCursorAirStrike);
    Handler().IssueCommand(GameInputHandler::kActionAirStrike);
    // The target in "number>target" is the force number here, not a platoon id. As the whole
    // record is compared, this also shows that the selected platoon is sent nothing.
    EXPECT_EQ(mWorld.Routed(), std::vector<std::string>{World::To(kMsgRequestCAS, World::kLocal)});
    EXPECT_EQ(Handler().mPendingCommand, 0);
}

TEST_F(GameInputOrdersTest, MinefieldOrderClearsAFieldUnderThePointElseLaysOne)
{
    auto& field = mWorld.AddShared<Minefield>(Vector3(1000.0f, 1000.0f, 0.0f), true);
    field.mForce = World::kLocal;
    // An enemy field lies on exactly the same spot, so position alone cannot tell the two apart.
    // The clear order has to name the local force's field.
    auto& foreign = mWorld.AddShared<Minefield>(Vector3(1000.0f, 1000.0f, 0.0f), true);
    foreign.mForce = World::kEnemy;
    struct Case
    {
        float mDx;
        float mDy;
        int mNumber;
    };
    // The offsets trace the edge of the field's area. (120, -120) still counts as inside although
    // it is about 170 from the centre, so the area is a square reaching 120 each way, edge
    // included, and not a circle. (-121, 0) is just outside, and (100, 130) fails on y alone.
    const Case cases[] = {{100.0f, 130.0f, kMsgOrderPlaceMines},
                          {100.0f, 100.0f, kMsgOrderClearMines},
                          {120.0f, -120.0f, kMsgOrderClearMines},
                          {-121.0f, 0.0f, kMsgOrderPlaceMines}};
    for (const Case& c : cases) {
        mWorld.mRouter->mSent.clear();
        Handler().SetPendingCommand(GameInputHandler::kActionMinefield, false);
        // The point is set anew in each row, and the test compares x with this same sum, so the
        // order must carry the clicked point and not the field's centre.
        Handler().mTargetPoint = Vector3(1000.0f + c.mDx, 1000.0f + c.mDy, 0.0f);
        Handler().IssueCommand(GameInputHandler::kActionMinefield);
        ASSERT_EQ(ToOwn(), std::vector<int>{c.mNumber}) << c.mDx << "," << c.mDy;
        ASSERT_NE(Last().mA1.GetVector2(), nullptr);
        EXPECT_EQ(Last().mA1.GetVector2()->x, 1000.0f + c.mDx);
        if (c.mNumber == kMsgOrderClearMines) {
            // The second argument depends on the order: clearing names the field by id, laying
            // carries a float.
            EXPECT_EQ(Last().mA2.GetUnsigned(), field.mId);
        } else {
            EXPECT_EQ(Last().mA2.GetType(), kArgFloat);
        }
        EXPECT_EQ(Handler().mPendingCommand, 0);
    }
}

TEST_F(GameInputOrdersTest, ABridgeOrderThePlatoonCannotTakeIsNotSentButStillDrops)
{
    // Plain tanks lay no bridges: neither over the ground nor over a bridge.
    auto& bridge = mWorld.AddShared<physicaltest::FakeBridge>(Vector3(700.0f, 650.0f, 0.0f));
    // The two passes cover both readings of a bridge click, laying one on open ground and taking
    // up the one under the pointer. Neither may reach a platoon whose vehicles can do neither.
    for (bool overBridge : {false, true}) {
        Handler().SetPendingCommand(GameInputHandler::kActionBridge, false);
        Handler().mHoverIsObject = overBridge;
        Handler().mUnderPointerId = overBridge ? bridge.mId : kNoObjectId;
        Handler().IssueCommand(GameInputHandler::kActionBridge);
        EXPECT_TRUE(ToOwn().empty()) << overBridge;
        // The action drops even though no message went out, so a refused click does not leave the
        // bridge cursor's action armed.
        EXPECT_EQ(Handler().mPendingCommand, 0) << overBridge;
    }
}

// A platoon with a bridgelayer.
class BridgePlatoon : public orderstest::OrdersPlatoon
{
  public:
    bool AnyVehicleCan(int message) const override
    {
        // Can do both, so which order goes out depends on what is under the pointer and not on the
        // platoon's abilities.
        return message == kMsgOrderDeployBridge || message == kMsgOrderRetrieveBridge;
    }
};

TEST_F(GameInputOrdersTest, ABridgelayerTakesUpALaidBridgeOrLaysOneAtTheRiver)
{
    auto& layer = mWorld.AddShared<BridgePlatoon>(Vector3(900.0f, 500.0f, 0.0f));
    layer.mForce = World::kLocal;
    // The layer was added after the fixture's selection, so it is selected here in place of the
    // first platoon. The record is cleared afterwards, as SelectLocal does, to leave only the
    // bridge orders in it.
    mWorld.Rules().GetForce(World::kLocal)->SelectPlatoon(&layer);
    auto& bridge = mWorld.AddShared<physicaltest::FakeBridge>(Vector3(1100.0f, 500.0f, 0.0f));
    bridge.mIsLaid = true;
    bridge.mUserId = -1;
    mWorld.mRouter->mSent.clear();

    Handler().SetPendingCommand(GameInputHandler::kActionBridge, false);
    Handler().mTargetPoint = Vector3(1100.0f, 500.0f, 0.0f);
    // A bridge counts as clicked through these two fields, not through the target point: the
    // second half keeps the same point and changes only them, and the order turns from retrieve
    // into deploy.
    Handler().mHoverIsObject = true;
    Handler().mUnderPointerId = bridge.mId;
    Handler().IssueCommand(GameInputHandler::kActionBridge);
    ASSERT_EQ(mWorld.mRouter->NumbersTo(layer.mId), std::vector<int>{kMsgOrderRetrieveBridge});
    EXPECT_EQ(Last().mA2.GetUnsigned(), bridge.mId);
    EXPECT_EQ(Handler().mPendingCommand, 0);

    // The first order dropped the action, so it is armed again, and the record is cleared to let
    // the exact list hold one message.
    mWorld.mRouter->mSent.clear();
    Handler().SetPendingCommand(GameInputHandler::kActionBridge, false);
    Handler().mHoverIsObject = false;
    Handler().mUnderPointerId = kNoObjectId;
    Handler().IssueCommand(GameInputHandler::kActionBridge);
    ASSERT_EQ(mWorld.mRouter->NumbersTo(layer.mId), std::vector<int>{kMsgOrderDeployBridge});
    EXPECT_EQ(Last().mA2.GetType(), kArgFloat);
    EXPECT_EQ(Handler().mPendingCommand, 0);
}

TEST_F(GameInputOrdersTest, HoldAcknowledgesThenOnlyCancels)
{
    Handler().IssueCommand(GameInputHandler::kActionHold);
    EXPECT_EQ(ToOwn(), std::vector<int>{kMsgOrderCancel});
    // Asserted, because the next line indexes the first voice. The digit is drawn at random from 1
    // to 8, so the name is matched by pattern.
    ASSERT_EQ(mWorld.Voices().size(), 1u);
    EXPECT_TRUE(std::regex_match(mWorld.Voices()[0], std::regex("va_ga[1-8]\\.wav"))) << mWorld.Voices()[0];
}

TEST_F(GameInputOrdersTest, NothingIsIssuedOrArmedWithoutAnOwnSelectedPlatoon)
{
    mWorld.Rules().GetForce(World::kLocal)->SelectPlatoon(nullptr);
    mWorld.mRouter->mSent.clear();
    // Written straight into the field, since SetPendingCommand would not arm anything without a
    // selected platoon. It gives the calls below a value they could wrongly overwrite.
    Handler().mPendingCommand = GameInputHandler::kActionPatrol;
    Handler().IssueCommand(GameInputHandler::kActionHold);
    Handler().IssueCommand(GameInputHandler::kActionCamo);
    Handler().SetPendingCommand(GameInputHandler::kActionMove, true);
    EXPECT_TRUE(mWorld.Routed().empty());
    EXPECT_TRUE(mWorld.Voices().empty());
    // Arming only refreshes the cursor and buttons; the code stays.
    EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionPatrol);
    EXPECT_GE(mWorld.mPanel.mButtonUpdates, 1);
}

TEST_F(GameInputOrdersTest, ArmingSetsCursorAndAwaitedMessage)
{
    struct Case
    {
        int mCode;
        int mCursor;
        int mAwaited;
    };
    // The awaited message is the order the armed action is waiting to give. Patrol needs no cursor
    // of its own and awaits nothing, which is -1.
    const Case cases[] = {{GameInputHandler::kActionBridge, kCursorBridge, kMsgOrderRetrieveBridge},
                          {GameInputHandler::kActionMinefield, kCursorMine, kMsgOrderPlaceMines},
                          {GameInputHandler::kActionArtillery, kCursorArtillery, kMsgRequestArtillery},
                          {GameInputHandler::kActionAirStrike, kCursorAirStrike, kMsgRequestCAS},
                          {GameInputHandler::kActionPatrol, kCursorDefault, -1}};
    for (const Case& c : cases) {
        // Put back for every row, so that a kind left by the previous row cannot pass for the one
        // expected.
        mWorld.TheCursor().SetKind(kCursorDefault);
        Handler().SetPendingCommand(c.mCode, false);
        EXPECT_EQ(mWorld.TheCursor().mKind, c.mCursor) << c.mCode;
        EXPECT_EQ(Handler().mAwaitedMessage, c.mAwaited) << c.mCode;
    }
    // Dropping lets the cursor give up the order's kind.
    Handler().SetPendingCommand(GameInputHandler::kActionAirStrike, false);
    Handler().SetPendingCommand(0, true);
    EXPECT_EQ(mWorld.TheCursor().mKind, kCursorDefault);
}

// The query barks of arming each targeted action once, from fresh seeds.
std::vector<std::string> ArmEveryAction(World& world, bool china)
{
    // The side picks the prefix of the sound names: 2 gives "ca_", 1 gives "va_".
    world.Rules().GetForce(World::kLocal)->mSide = china ? 2 : 1;
    // Both generators are seeded, the shared one and the application's, so that the list of names
    // depends on nothing drawn earlier.
    gSimpleRandom.Seed(7);
    world.mApp.mRandom->Seed(11);
    world.mSounds->mPlayed.clear();
    for (int round = 0; round < 4; ++round)
        for (int code : {4, 5, 6, 7, 8, 10, 11})
            world.mHandler.SetPendingCommand(code, true);
    return world.Voices();
}

TEST_F(GameInputOrdersTest, QueryBarksFollowTheSideAndTheSeeds)
{
    const std::vector<std::string> first = ArmEveryAction(mWorld, false);
    // Four rounds of seven codes, each arming with its bark, make 28 names. An action that stayed
    // silent would shorten the list.
    ASSERT_EQ(first.size(), 28u);
    const std::regex own("va_(mq[12]|bq1|moq1|pq1|rq1|aq[1-3]|asq1)\\.wav");
    const std::regex generic("va_gq[12]\\.wav");
    int generics = 0;
    for (const std::string& name : first) {
        EXPECT_TRUE(std::regex_match(name, own) || std::regex_match(name, generic)) << name;
        // The two patterns share no name, so each bark counts as either the action's own or a
        // generic one.
        generics += std::regex_match(name, generic) ? 1 : 0;
    }
    // About one in three, never all or none over 28 draws.
    EXPECT_GT(generics, 0);
    EXPECT_LT(generics, 28);
    // The same seeds must give the same names in the same order. That is also why the bounds on
    // the generic count cannot fail by chance.
    EXPECT_EQ(ArmEveryAction(mWorld, false), first);
    for (const std::string& name : ArmEveryAction(mWorld, true))
        EXPECT_EQ(name.substr(0, 3), "ca_") << name;
}

// The cursor re-arms the armed action every frame; that must not use up
// numbers of the game's generators, or a replay would draw differently.
TEST_F(GameInputOrdersTest, ReArmingWithoutTheBarkDrawsNothing)
{
    for (int code : {4, 5, 6, 7, 8, 10, 11}) {
        SCOPED_TRACE(code);
        // This first arming may draw for its bark, so the seeding comes after it. The five calls
        // in the loop are then true re-arms of an action already armed.
        Handler().SetPendingCommand(code, true);
        gSimpleRandom.Seed(7);
        mWorld.mApp.mRandom->Seed(11);
        for (int frame = 0; frame < 5; ++frame)
            Handler().SetPendingCommand(code, false);
        // The next number of each generator is taken after the re-arms and compared below with the
        // first number from the same seed. A single draw by any of the five calls would shift the
        // sequence and most likely show here.
        const int shared = gSimpleRandom.RandomNext();
        const int game = mWorld.mApp.mRandom->UniformInt(0, 1000000);
        gSimpleRandom.Seed(7);
        mWorld.mApp.mRandom->Seed(11);
        EXPECT_EQ(shared, gSimpleRandom.RandomNext());
        EXPECT_EQ(game, mWorld.mApp.mRandom->UniformInt(0, 1000000));
    }
}

TEST_F(GameInputOrdersTest, BarkNamesReplaceTheMarkWithTheDigit)
{
    // The prefix is put in front and the # becomes the digit: "asq#.wav" with 1 and the flag set
    // gives "ca_asq1.wav".
    EXPECT_EQ(std::string(GameInputHandler::MakeBarkName("asq#.wav", 1, true)), "ca_asq1.wav");
    EXPECT_EQ(std::string(GameInputHandler::MakeBarkName("ga#.wav", 8, false)), "va_ga8.wav");
}

TEST_F(GameInputOrdersTest, ARightButtonMoveAsksNoQuestion)
{
    // With the right button down, the move goes out without having been armed first. It is then
    // left armed, where the move issued above falls to 0, and no voice is played.
    Handler().mRightDown = true;
    Handler().IssueCommand(GameInputHandler::kActionMove);
    EXPECT_EQ(ToOwn(), (std::vector<int>{kMsgOrderCancel, kMsgOrderMove}));
    EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionMove);
    EXPECT_TRUE(mWorld.Voices().empty());
}

TEST_F(GameInputOrdersTest, ClickAttackTargetsOnlyAnotherTeam)
{
    // The attack names the attacking platoon first and then the single vehicle clicked, not the
    // enemy platoon it belongs to.
    GameObject* enemyVehicle = mEnemy.GetVehicle(0);
    Handler().IssueClickAttack(enemyVehicle);
    ASSERT_EQ(ToOwn(), std::vector<int>{kMsgOrderAttack});
    EXPECT_EQ(Last().mA1.GetUnsigned(), mOwn.mId);
    EXPECT_EQ(Last().mA2.GetUnsigned(), enemyVehicle->mId);
    mWorld.mRouter->mSent.clear();
    // The click is on the platoon's other vehicle, which is on its own team. The whole record must
    // stay empty, so not even a cancel may go out.
    Handler().IssueClickAttack(mOwn.GetVehicle(1));
    EXPECT_TRUE(mWorld.Routed().empty());
}

} // namespace
