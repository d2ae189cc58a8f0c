/*
 * Drives the orders for laying and taking up a bridge through their work states in a small test
 * world. Each test places a platoon near the river, builds an order, and lets NextWaypoint choose
 * the vehicle that does the work. It then sets that vehicle's position, heading and laid flag by
 * hand and calls Update, which moves the order on when the condition of its current state is met.
 * The results are read from the order's state, the messages counted by the vehicle, and the bridge
 * itself. An order that cannot be carried out reports itself through IsValid.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/MathConstants.h"
#include "orders/DeployBridgeOrder.h"
#include "orders/RetrieveBridgeOrder.h"
#include "units/Bridgelayer.h"
#include "ScriptOrdersTestWorld.h"

namespace {

using scriptorders::ScriptOrderWorld;
using scriptorders::WorkVehicle;

TEST(BridgeHeadingTest, AHeadingIsCloseWithinTheToleranceOfZeroOrAFullTurn)
{
    struct Case
    {
        float heading;
        float wanted;
        bool close;
    };
    // The difference is taken around the circle: 6.2 and -0.05 are 6.25 apart, only 0.033 short of
    // a full turn, so they are close. 3.0 and -3.0 leave 0.283, still under 0.3, but 3.0 and -2.9
    // leave 0.383. A difference of exactly the tolerance is not close.
    const Case cases[] = {{0.0f, 0.29f, true},   {0.0f, 0.3f, false},   {6.2f, -0.05f, true},
                          {-0.05f, 6.2f, true},  {3.0f, -3.0f, true},  {3.0f, -2.9f, false},  {1.0f, 1.0f, true},
                          {0.0f, 2 * kPi - 0.31f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsHeadingClose(c.heading, c.wanted, 0.3f), c.close) << c.heading << " vs " << c.wanted;
}

class BridgeOrdersTest : public ::testing::Test
{
protected:
    // A platoon of three at the point; slots 0 and 2 can do the message.
    Unit& LayerPlatoon(const Vector3& at, int message, ScriptOrderWorld& world)
    {
        // Forgets the vehicles of an earlier call, so indexes 0 to 2 refer to the newest platoon;
        // the site test calls this once per case in the same world.
        mVehicles.clear();
        // Slot 1 gets no message it can carry out, so an order that picks it by mistake is caught.
        // The tests expect slot 2 to be chosen first and slot 0 after it.
        for (int slot = 0; slot < 3; ++slot)
            mVehicles.push_back(&world.Vehicle(at, slot == 1 ? std::vector<int>{} : std::vector<int>{message}));
        return world.Platoon(at, mVehicles);
    }

    ScriptOrderWorld mWorld;
    // Indexed by slot, so tests can reach the vehicle an order is expected to choose.
    std::vector<WorkVehicle*> mVehicles;
};

// The river runs between x = 1000 and x = 1200.
TEST_F(BridgeOrdersTest, TheSiteSpansTheGapFromTheNearBankToTheFarOne)
{
    struct Case
    {
        const char* name;
        Vector3 platoon;
        Vector2 click;
        bool found;
        float startX;
        float endX;
        float heading;
    };
    // From the near side the bridge starts 25 before the bank at 1000 and ends 15 past the one at
    // 1200, giving 975 and 1215. From the far side the same margins give 1225 and 985, and the
    // heading turns by half a circle. A click 100 units inland finds no site.
    const Case cases[] = {
        {"click on the bank", {500, 500, 0}, {990, 500}, true, 975, 1215, 0},
        {"click in the water", {500, 500, 0}, {1050, 500}, true, 975, 1215, 0},
        {"click far inland", {500, 500, 0}, {900, 500}, false, 0, 0, 0},
        {"platoon on the far bank", {1500, 500, 0}, {990, 500}, true, 1225, 985, kPi},
    };
    for (const Case& c : cases) {
        Unit& platoon = LayerPlatoon(c.platoon, kMsgOrderDeployBridge, mWorld);
        DeployBridgeOrder order(platoon.mId, c.click);
        ASSERT_EQ(order.IsValid(), c.found) << c.name;
        if (!c.found)
            continue;
        EXPECT_NEAR(order.mBridgeStart.x, c.startX, 0.5f) << c.name;
        EXPECT_NEAR(order.mBridgeEnd.x, c.endX, 0.5f) << c.name;
        // A bridge along negative x may have a heading of plus or minus pi, which are the same
        // direction, so the sign is dropped.
        EXPECT_NEAR(std::fabs(order.mBridgeHeading), c.heading, 1e-4f) << c.name;
        EXPECT_NEAR(order.mBridgeStart.y, order.mBridgeEnd.y, 0.02f) << c.name;
        EXPECT_EQ(order.mStartPoint.x, order.mBridgeStart.x) << c.name;
        EXPECT_TRUE(order.mHasFinalHeading) << c.name;
        EXPECT_EQ(order.mFinalHeading, order.mBridgeHeading) << c.name;
        // The platoon stops 200 units short of the start.
        const Vector2 end = order.mPath.mPoints.mData[order.mPath.mPoints.mCount - 1];
        // Taken without sign because the platoon comes from smaller x in some cases and from
        // larger x in the last one.
        EXPECT_NEAR(std::fabs(end.x - order.mBridgeStart.x), 200.0f, 0.5f) << c.name;
    }
}

TEST(BridgeGapTest, AGapWiderThanTheBridgeMakesNoOrder)
{
    ScriptOrderWorld wide(300.0f);
    // The vehicle can deploy a bridge, and the position and click are those of a case that finds a
    // site at the normal width, so the gap is what rules the order out.
    WorkVehicle& layer = wide.Vehicle(Vector3(500, 500, 0), {kMsgOrderDeployBridge});
    Unit& platoon = wide.Platoon(Vector3(500, 500, 0), {&layer});
    EXPECT_FALSE(DeployBridgeOrder(platoon.mId, Vector2(990, 500)).IsValid());
}

// Follows one order from kToStart through kLaying and kReturning to kFinished, checking at each
// stage what makes it move on and what keeps it waiting.
TEST_F(BridgeOrdersTest, TheLayerLaysTheBridgeReturnsAndTheOrderCompletesWithAVoice)
{
    Unit& platoon = LayerPlatoon(Vector3(500, 500, 0), kMsgOrderDeployBridge, mWorld);
    DeployBridgeOrder order(platoon.mId, Vector2(990, 500));
    ASSERT_TRUE(order.IsValid());
    order.NextWaypoint();
    ASSERT_EQ(order.mLayerId, mVehicles[2]->mId);
    WorkVehicle& layer = *mVehicles[2];
    EXPECT_EQ(order.mWorkState, DeployBridgeOrder::kToStart);
    layer.GoToStation();
    // In position but facing the wrong way: the order asks for the right heading and must not
    // begin to lay yet.
    layer.mHeading = 1.0f;
    order.Update(0.1f);
    EXPECT_EQ(layer.Count(kMsgSetDesiredHeading), 1);
    EXPECT_EQ(order.mWorkState, DeployBridgeOrder::kToStart); // still turning
    // The bridge's heading is 0, and this is 0.1 short of a full turn. It has to count as reached,
    // although plain subtraction would give about 6.18.
    layer.mHeading = 2 * kPi - 0.1f;
    order.Update(0.1f);
    EXPECT_EQ(layer.Count(kMsgBridgeExtent), 1);
    ASSERT_EQ(order.mWorkState, DeployBridgeOrder::kLaying);
    order.Update(0.1f);
    order.Update(0.1f);
    EXPECT_EQ(layer.Count(kMsgLayBridgeAt), 2); // again until it is down
    // Set by hand in place of the vehicle's own work; the next Update sees it and stops asking for
    // the bridge.
    layer.mLaid = true;
    order.Update(0.1f);
    ASSERT_EQ(order.mWorkState, DeployBridgeOrder::kReturning);
    // A bridge that is down does not end the order; the layer has to be back at its station first.
    EXPECT_FALSE(order.IsDone());
    layer.GoToStation();
    order.Update(0.1f);
    EXPECT_TRUE(order.IsDone());
    EXPECT_EQ(order.mWorkState, DeployBridgeOrder::kFinished);
    ASSERT_EQ(mWorld.mSounds->mPlayed.size(), 1u);
    const std::string voice = mWorld.mSounds->mPlayed[0].mName;
    // Any of the three recordings passes, so the test does not depend on which one is picked.
    EXPECT_TRUE(voice.find("va_bdd1.wav") != std::string::npos || voice.find("va_gd1.wav") != std::string::npos ||
                voice.find("va_gd2.wav") != std::string::npos)
        << voice;
}

TEST_F(BridgeOrdersTest, CancellingWhileLayingFoldsTheArmAndALostLayerIsReplaced)
{
    Unit& platoon = LayerPlatoon(Vector3(500, 500, 0), kMsgOrderDeployBridge, mWorld);
    DeployBridgeOrder order(platoon.mId, Vector2(990, 500));
    order.NextWaypoint();
    // Slot 2 was the chosen layer. With it destroyed, the next Update must pass over slot 1, which
    // cannot lay, and take slot 0.
    mVehicles[2]->mDamageState = PhysicalObject::kDestroyed;
    order.Update(0.1f);
    EXPECT_EQ(order.mLayerId, mVehicles[0]->mId);
    WorkVehicle& layer = *mVehicles[0];
    layer.GoToStation();
    layer.mHeading = order.mBridgeHeading;
    order.Update(0.1f);
    ASSERT_EQ(order.mWorkState, DeployBridgeOrder::kLaying);
    order.Cancel();
    // The first message was sent when laying began, the second by Cancel, so the arm is not left
    // unfolded.
    EXPECT_EQ(layer.Count(kMsgBridgeExtent), 2); // unfold, then fold back
    EXPECT_FALSE(order.IsValid());

    // Built while slot 0 still works and robbed of it afterwards. Slot 2 is already destroyed and
    // slot 1 cannot lay, so NextWaypoint finds nobody and the order gives up.
    DeployBridgeOrder lonely(platoon.mId, Vector2(990, 500));
    mVehicles[0]->mDamageState = PhysicalObject::kDestroyed;
    lonely.NextWaypoint();
    EXPECT_FALSE(lonely.IsValid()); // no able layer: cancelled
}

class RetrieveBridgeTest : public BridgeOrdersTest
{
protected:
    // A bridge from x = 990 to 1210, so its length is 220 and its centre lies 110 from either end.
    // The tests' expected points and lengths follow from these numbers.
    pathtest::TestBridge& LaidBridge()
    {
        auto& bridge = mWorld.Add<pathtest::TestBridge>(Vector3(1100, 500, 0), Vector2(990, 500), Vector2(1210, 500));
        bridge.mIsLaid = true;
        bridge.mActive = true;
        return bridge;
    }
};

TEST_F(RetrieveBridgeTest, TheLayerFacesAlongThePathFromTheNearEndWhateverThePathLength)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2> path;
        float heading;
    };
    // The heading is that of the leg arriving at the near end: from (700, 520) to (990, 500) is
    // (290, -20), about -0.07. In the second route the near end is the first point and no leg
    // arrives there, so the leg leaving it, (110, 0), gives 0.
    const Case cases[] = {
        {"long path", {{500, 500}, {700, 520}, {990, 500}, {1100, 500}}, std::atan2(-20.0f, 290.0f)},
        {"two points", {{990, 500}, {1100, 500}}, 0.0f},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps the bridge and the route of the first case out of the
        // second.
        ScriptOrderWorld world;
        auto& bridge = world.Add<pathtest::TestBridge>(Vector3(1100, 500, 0), Vector2(990, 500), Vector2(1210, 500));
        bridge.mIsLaid = true;
        WorkVehicle& layer = world.Vehicle(Vector3(500, 500, 0), {kMsgOrderRetrieveBridge});
        Unit& platoon = world.Platoon(Vector3(500, 500, 0), {&layer});
        world.mPlan.Script(Vector2(1100, 500), c.path);
        RetrieveBridgeOrder order(platoon.mId, Vector2(1100, 500), bridge.mId);
        ASSERT_TRUE(order.IsValid()) << c.name;
        EXPECT_NEAR(order.mFinalHeading, c.heading, 1e-4f) << c.name;
        EXPECT_EQ(order.mWorkPoint.x, 990.0f) << c.name;
        // The heading is worked out but not set as the platoon's final one, unlike in the deploy
        // order; here it serves the layer.
        EXPECT_FALSE(order.mHasFinalHeading) << c.name;
        // The approach point lies as far before the end as the centre is behind.
        const Vector2 end = order.mPath.mPoints.mData[order.mPath.mPoints.mCount - 1];
        // The centre at 1100 is 110 beyond the near end at 990, so the platoon stops at 990 - 110
        // = 880.
        EXPECT_NEAR(end.x, 880.0f, 0.5f) << c.name;
    }
}

TEST_F(RetrieveBridgeTest, ABridgeInUseOrNotLaidOrMissedByThePathMakesNoOrder)
{
    auto& bridge = LaidBridge();
    Unit& platoon = LayerPlatoon(Vector3(500, 500, 0), kMsgOrderRetrieveBridge, mWorld);
    // Between its last two points this route crosses x = 990 at about y = 537, some 37 units away
    // from the bridge end at y = 500.
    mWorld.mPlan.Script(Vector2(1100, 500), {{500, 500}, {800, 600}, {1100, 500}});
    EXPECT_FALSE(RetrieveBridgeOrder(platoon.mId, Vector2(), bridge.mId).IsValid()); // path misses both ends
    bridge.mUserId = 12;
    EXPECT_FALSE(RetrieveBridgeOrder(platoon.mId, Vector2(), bridge.mId).IsValid());
    bridge.mUserId = -1;
    bridge.mIsLaid = false;
    EXPECT_FALSE(RetrieveBridgeOrder(platoon.mId, Vector2(), bridge.mId).IsValid());
    EXPECT_FALSE(RetrieveBridgeOrder(platoon.mId, Vector2(), 0x7FFF0001u).IsValid());
}

// A bridge already taken up (hidden by its layer's message 25) is not there
// to take up again; shown again, it is.
TEST_F(RetrieveBridgeTest, ABridgeTakenUpMakesNoOrderUntilItIsShownAgain)
{
    auto& bridge = LaidBridge();
    Unit& platoon = LayerPlatoon(Vector3(500, 500, 0), kMsgOrderRetrieveBridge, mWorld);
    mWorld.mPlan.Script(Vector2(1100, 500), {{500, 500}, {990, 500}, {1100, 500}});
    // The first step shows that this setup does yield an order, so the refusal in the second comes
    // from the hidden bridge alone, and the third shows that it is not permanent.
    const struct
    {
        int active;
        bool ordered;
    } steps[] = {{1, true}, {0, false}, {1, true}};
    for (const auto& step : steps) {
        MessageArg active(step.active);
        bridge.HandleMessage(kMsgSetActive, &active, nullptr);
        EXPECT_EQ(RetrieveBridgeOrder(platoon.mId, Vector2(), bridge.mId).IsValid(), step.ordered) << step.active;
    }
}

TEST_F(RetrieveBridgeTest, TakingUpFoldsTheBridgeAndACancelWhileFoldingBringsItBack)
{
    auto& bridge = LaidBridge();
    Unit& platoon = LayerPlatoon(Vector3(500, 500, 0), kMsgOrderRetrieveBridge, mWorld);
    mWorld.mPlan.Script(Vector2(1100, 500), {{500, 500}, {990, 500}, {1100, 500}});
    RetrieveBridgeOrder order(platoon.mId, Vector2(), bridge.mId);
    ASSERT_TRUE(order.IsValid());
    WorkVehicle& layer = *mVehicles[2];
    // For a retrieval the flag works the other way round: it starts set, and clearing it below
    // tells the order that the bridge has been taken up.
    layer.mLaid = true;
    order.NextWaypoint();
    ASSERT_EQ(order.mLayerId, layer.mId);
    layer.GoToStation();
    // The layer must stand at its station and face along the bridge before the order starts taking
    // it up.
    layer.mHeading = order.mFinalHeading;
    order.Update(0.1f);
    ASSERT_EQ(order.mWorkState, RetrieveBridgeOrder::kTakingUp);
    EXPECT_EQ(bridge.mTargetLength, 0.0f); // folding
    order.Update(0.1f);
    EXPECT_EQ(layer.Count(kMsgRetrieveBridgeAt), 1);
    layer.mLaid = false;
    order.Update(0.1f);
    ASSERT_EQ(order.mWorkState, RetrieveBridgeOrder::kArmFolding);

    // Cancelled at the latest point, with the bridge already taken up: the order must undo the
    // work, not just stop.
    order.Cancel();
    EXPECT_FALSE(order.IsValid());
    // The only message of this kind so far, so it comes from the cancel.
    EXPECT_EQ(layer.Count(kMsgBridgeExtent), 1); // the arm unfolds again
    EXPECT_TRUE(bridge.mIsActive);
    // The full length again, 1210 - 990 = 220, after the target had been set to 0 for folding.
    EXPECT_NEAR(bridge.mTargetLength, 220.0f, 1e-3f);
}

TEST_F(RetrieveBridgeTest, TheLayerReturnsToTheFormationAndTheOrderCompletes)
{
    auto& bridge = LaidBridge();
    Unit& platoon = LayerPlatoon(Vector3(500, 500, 0), kMsgOrderRetrieveBridge, mWorld);
    mWorld.mPlan.Script(Vector2(1100, 500), {{500, 500}, {990, 500}, {1100, 500}});
    RetrieveBridgeOrder order(platoon.mId, Vector2(), bridge.mId);
    WorkVehicle& layer = *mVehicles[2];
    // State and layer are set directly to begin at the last stages; the way there is covered by
    // the test above.
    order.mWorkState = RetrieveBridgeOrder::kArmFolding;
    order.mLayerId = layer.mId;
    order.Update(0.1f);
    ASSERT_EQ(order.mWorkState, RetrieveBridgeOrder::kReturning);
    layer.GoToStation();
    order.Update(0.1f);
    EXPECT_TRUE(order.IsDone());
    EXPECT_EQ(order.mWorkState, RetrieveBridgeOrder::kFinished);
    EXPECT_TRUE(mWorld.mSounds->mPlayed.empty()); // no voice for a retrieval
}

TEST(BridgelayerDeployTest, ABridgelayerLaysAWolverineBridgeOverTheRiver)
{
    ScriptOrderWorld world(200.0f, true);
    // Registered under the name that the finished bridge is looked up by at the end.
    world.AddEffectTemplate<Bridge>("WolverineBridge");
    auto& layer = world.Add<Bridgelayer>(Vector3(500, 500, 0));
    layer.mForce = 1;
    layer.mActive = true;
    layer.mSpeedLimit = ScriptOrderWorld::kSpeed;
    layer.mController = new VehicleOrderController(layer.mId);
    Unit& platoon = world.Platoon(Vector3(500, 500, 0), {});
    // The platoon is made empty and the layer put in by hand. Slot and count must be set together,
    // since the count tells how many slots are in use.
    platoon.mVehicles[0] = &layer;
    platoon.mVehicleCount = 1;
    DeployBridgeOrder order(platoon.mId, Vector2(990, 500));
    ASSERT_TRUE(order.IsValid());
    order.NextWaypoint();
    ASSERT_EQ(order.mLayerId, layer.mId);
    Vector2 station(0, 0);
    // Asks the controller where the order has sent the layer and puts it there, so the next Update
    // finds it in place without any driving being simulated.
    layer.mController->GetPosition(station);
    layer.mPosition = Vector3(station.x, station.y, 0.0f);
    layer.mHeading = order.mBridgeHeading;
    order.Update(0.1f);
    ASSERT_EQ(order.mWorkState, DeployBridgeOrder::kLaying);
    EXPECT_TRUE(layer.mBridgeAnimating); // the arm unfolds first
    order.Update(0.1f);
    // While the arm is still moving, further updates must neither lay the bridge nor leave this
    // state.
    EXPECT_EQ(order.mWorkState, DeployBridgeOrder::kLaying);
    layer.mBridgeAnimating = false; // the animation has run
    order.Update(0.1f);
    EXPECT_EQ(order.mWorkState, DeployBridgeOrder::kReturning);
    EXPECT_TRUE(layer.mBridgeLaid);
    // Only bridges made from the template count; exactly one shows that the repeated requests to
    // lay did not create a second.
    std::vector<Bridge*> bridges;
    for (Bridge* bridge : world.All<Bridge>())
        if (bridge->mTemplateName == String("WolverineBridge"))
            bridges.push_back(bridge);
    ASSERT_EQ(bridges.size(), 1u);
    EXPECT_NEAR(bridges[0]->mPosition.x, order.mBridgeStart.x, 1e-3f);
}

} // namespace
