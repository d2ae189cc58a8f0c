/*
 * Runs orders that place and clear mines through their work states: approach, to the site,
 * working, returning, finished. The tests skip the drive by ending the approach directly, then
 * move the chosen vehicle by hand and set the game clock, so each state change happens in a known
 * update. Work lasts thirty seconds of game time from the moment the vehicle is noticed at the
 * site, and its result is a message to the force or a flag on the minefield. Further tests cover a
 * lost vehicle, saving and loading, the log of state changes and orders that cannot start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "orders/ClearMinesOrder.h"
#include "orders/OrderSupport.h"
#include "orders/PlaceMinesOrder.h"
#include "units/Minefield.h"
#include "ScriptOrdersTestWorld.h"

namespace {

using scriptorders::ScriptOrderWorld;
using scriptorders::WorkVehicle;

constexpr int kMines = kMsgOrderPlaceMines;

// Call MinePlatoon once per test: it appends to mVehicles and hands the whole list to the platoon,
// so a second call would pass the first four vehicles again.
class MineOrdersTest : public ::testing::Test
{
protected:
    // A platoon at (100, 300) whose slots 1 and 3 can lay mines.
    Unit& MinePlatoon()
    {
        // Slots 0 and 2 get no ability, so a choice that ignored abilities would pick a wrong
        // vehicle and be noticed.
        for (int slot = 0; slot < 4; ++slot) {
            std::vector<int> able;
            if (slot == 1 || slot == 3)
                able.push_back(kMines);
            mVehicles.push_back(&mWorld.Vehicle(Vector3(100, 300, 0), able));
        }
        return mWorld.Platoon(Vector3(100, 300, 0), mVehicles);
    }
    // Runs the order's end of approach and brings the mine vehicle to the
    // site.
    WorkVehicle& ReachSite(MineWorkOrder& order)
    {
        // Ends the approach without driving it. The order picks its vehicle here and gives it the
        // site as its station.
        order.NextWaypoint();
        EXPECT_EQ(order.mWorkState, MineWorkOrder::kToSite);
        // The cast holds because the fixture creates its vehicles as WorkVehicle.
        auto* vehicle = static_cast<WorkVehicle*>(mWorld.Objects().FindActor(order.mVehicleId));
        // The vehicle must stand at its station before the update, because it is the update that
        // notices the arrival and starts the thirty seconds at the current game time.
        vehicle->GoToStation();
        order.Update(0.1f);
        EXPECT_EQ(order.mWorkState, MineWorkOrder::kWorking);
        return *vehicle;
    }

    ScriptOrderWorld mWorld;
    std::vector<WorkVehicle*> mVehicles;
    const Vector2 mSite{500.0f, 300.0f};
};

TEST_F(MineOrdersTest, PlacingUsesTheHighestAbleSlotWandersForThirtySecondsThenLaysTheField)
{
    Unit& platoon = MinePlatoon();
    mWorld.SetTime(100.0f);
    PlaceMinesOrder order(platoon.mId, mSite, 1.25f);
    ASSERT_TRUE(order.IsValid());
    EXPECT_EQ(order.GetType(), kOrderPlaceMines);
    ASSERT_GT(order.mPath.mPoints.mCount, 1);
    // The approach ends 200 units from the site toward the platoon.
    const Vector2 end = order.mPath.mPoints.mData[order.mPath.mPoints.mCount - 1];
    // The site is at x 500 and the platoon at x 100 on the same y, so 200 units short of the site
    // is (300, 300).
    EXPECT_NEAR(end.x, 300.0f, 0.5f);
    EXPECT_NEAR(end.y, 300.0f, 0.5f);

    WorkVehicle& layer = ReachSite(order);
    // Slots 1 and 3 are both able; the order takes the higher one.
    EXPECT_EQ(&layer, mVehicles[3]);
    // Work began at time 100, so it ends at 100 + 30 = 130.
    EXPECT_FLOAT_EQ(order.mWorkEnd, 130.0f);
    // The loop includes t = 130 itself: the work is over only once the clock has passed its end,
    // so the order is still working in that update.
    for (float t = 101.0f; t <= 130.0f; t += 1.0f) {
        mWorld.SetTime(t);
        order.Update(1.0f);
        ASSERT_EQ(order.mWorkState, MineWorkOrder::kWorking) << t;
        // While it works, the vehicle is given stations inside a square that reaches 120 units to
        // each side of the site.
        const Vector2 wander = layer.Station();
        EXPECT_LE(std::fabs(wander.x - mSite.x), 120.0f);
        EXPECT_LE(std::fabs(wander.y - mSite.y), 120.0f);
        layer.GoToStation();
    }
    EXPECT_EQ(mWorld.ForceMessages(kMsgCreateMinefield), 0);
    mWorld.SetTime(130.5f);
    order.Update(0.5f);
    EXPECT_EQ(mWorld.ForceMessages(kMsgCreateMinefield), 1);
    ASSERT_EQ(order.mWorkState, MineWorkOrder::kReturning);
    // Laying the field does not finish the order. The vehicle has to come back first, which the
    // next move and update provide.
    EXPECT_FALSE(order.IsDone());
    layer.GoToStation();
    order.Update(0.1f);
    EXPECT_TRUE(order.IsDone());
    EXPECT_EQ(order.mWorkState, MineWorkOrder::kFinished);
    ASSERT_EQ(mWorld.mSounds->mPlayed.size(), 1u);
    const std::string voice = mWorld.mSounds->mPlayed[0].mName;
    EXPECT_EQ(voice.find('#'), std::string::npos) << voice;
    EXPECT_TRUE(voice.find("va_mdd1.wav") != std::string::npos || voice.find("va_gd1.wav") != std::string::npos ||
                voice.find("va_gd2.wav") != std::string::npos)
        << voice;
}

TEST_F(MineOrdersTest, TheWorkEndHoldsAcrossASaveAndLoadInBothForms)
{
    Unit& platoon = MinePlatoon();
    mWorld.SetTime(10.0f);
    PlaceMinesOrder order(platoon.mId, mSite, 0.5f);
    ReachSite(order);
    // The saved order itself is never updated in the loop, so both forms store the same state.
    for (bool binary : {true, false}) {
        std::stringstream stored;
        if (binary)
            order.WriteBinary(stored);
        else
            order.WriteText(stored);
        std::unique_ptr<Order> loaded = CreateOrderOfKind(kOrderPlaceMines);
        ASSERT_TRUE(binary ? loaded->ReadBinary(stored) : loaded->ReadText(stored));
        auto& read = static_cast<PlaceMinesOrder&>(*loaded);
        EXPECT_EQ(read.mWorkState, MineWorkOrder::kWorking);
        // The end is kept as a point in game time, 10 + 30 = 40, so loading neither restarts nor
        // shortens the work.
        EXPECT_FLOAT_EQ(read.mWorkEnd, 40.0f);
        // The message count runs on through both passes, so each pass compares against its own
        // starting count.
        const int before = mWorld.ForceMessages(kMsgCreateMinefield);
        mWorld.SetTime(39.0f);
        read.Update(0.1f);
        EXPECT_EQ(mWorld.ForceMessages(kMsgCreateMinefield), before);
        mWorld.SetTime(40.5f);
        read.Update(0.1f);
        EXPECT_EQ(mWorld.ForceMessages(kMsgCreateMinefield), before + 1) << (binary ? "binary" : "text");
        // Turns the clock back from 40.5 so that the second form is loaded at the same time as the
        // first.
        mWorld.SetTime(10.0f);
    }
}

TEST_F(MineOrdersTest, ALostVehicleIsReplacedAndTheThirtySecondsStartAgain)
{
    Unit& platoon = MinePlatoon();
    PlaceMinesOrder order(platoon.mId, mSite, 0.0f);
    WorkVehicle& first = ReachSite(order);
    mWorld.SetTime(20.0f);
    first.mDamageState = PhysicalObject::kDestroyed;
    order.Update(0.1f);
    // Losing the vehicle takes two updates: this one only leaves the working state, and the next
    // one picks the replacement and sends it.
    EXPECT_EQ(order.mWorkState, MineWorkOrder::kToSite);
    order.Update(0.1f);
    EXPECT_EQ(order.mVehicleId, mVehicles[1]->mId);
    mVehicles[1]->GoToStation();
    order.Update(0.1f);
    EXPECT_EQ(order.mWorkState, MineWorkOrder::kWorking);
    // The replacement arrives at time 20 and gets the full thirty seconds, 20 + 30 = 50, not what
    // was left of the first vehicle's time.
    EXPECT_FLOAT_EQ(order.mWorkEnd, 50.0f);

    mVehicles[1]->mDamageState = PhysicalObject::kDestroyed;
    order.Update(0.1f);
    order.Update(0.1f); // nobody left: cancelled
    EXPECT_TRUE(order.IsDone());
    EXPECT_EQ(mWorld.ForceMessages(kMsgCreateMinefield), 0);
}

TEST_F(MineOrdersTest, EveryWorkStateChangeIsLoggedWithItsReason)
{
    // Must be set before the order runs, since state changes are not kept at the default level.
    LogLevelScope verbose(kLogVerbose);
    Unit& platoon = MinePlatoon();
    PlaceMinesOrder order(platoon.mId, mSite, 0.0f);
    CapturedLog log;
    ReachSite(order);
    mVehicles[3]->mDamageState = PhysicalObject::kDestroyed;
    order.Update(0.1f);
    // Time 31 is past the first vehicle's end at 30, but the replacement starts its own thirty
    // seconds, so the last line expected is a change to working and not to returning.
    mWorld.SetTime(31.0f);
    order.Update(0.1f);
    mVehicles[1]->GoToStation();
    order.Update(0.1f);

    const std::string who = "PlaceMinesOrder: platoon " + std::to_string(platoon.mId) + " work ";
    // The loss gives two lines, one for leaving the work and one for sending the next vehicle,
    // although the second goes from a state to the same state.
    const std::vector<std::string> expected = {
        who + "approach -> to-site (vehicle sent to the site)\n",
        who + "to-site -> working (vehicle at the site)\n",
        who + "working -> to-site (vehicle lost at work)\n",
        who + "to-site -> to-site (vehicle sent to the site)\n",
        who + "to-site -> working (vehicle at the site)\n",
    };
    std::vector<std::string> seen;
    for (const std::string& line : log.Get())
        if (line.find("MinesOrder: ") != std::string::npos)
            seen.push_back(line);
    EXPECT_EQ(seen, expected);
}

// Work states change every few battle frames: their lines are kept only in
// a verbose log.
TEST(WorkStateLogTest, ChangesAreLoggedOnlyAtTheVerboseLevel)
{
    struct Case
    {
        const char* name;
        int level;
        size_t lines;
    };
    // The verbose level is a lower bound: a change is logged at that level and above it.
    const Case cases[] = {
        {"default", 0, 0},
        {"verbose", kLogVerbose, 1},
        {"above verbose", kLogVerbose + 1, 1},
    };
    for (const Case& c : cases) {
        LogLevelScope level(c.level);
        CapturedLog log;
        // The function needs only names and a number, so no platoon 7 has to exist.
        LogWorkStateChange("PlaceMinesOrder", 7, "approach", "to-site", "vehicle sent to the site");
        EXPECT_EQ(log.Count("PlaceMinesOrder: platoon 7 work approach -> to-site (vehicle sent to the site)"),
                  static_cast<int>(c.lines))
            << c.name;
    }
}

TEST_F(MineOrdersTest, ClearingTellsTheFieldAndCancelsWhenTheFieldIsGone)
{
    Unit& platoon = MinePlatoon();
    Minefield& field = mWorld.Add<Minefield>(Vector3(520, 310, 0));
    field.mActive = true;
    ClearMinesOrder order(platoon.mId, mSite, field.mId);
    ASSERT_TRUE(order.IsValid());
    // The order was given (500, 300) but takes the field's own position, (520, 310), as its site.
    EXPECT_FLOAT_EQ(order.mSite.x, 520.0f);
    EXPECT_FLOAT_EQ(order.mSite.y, 310.0f);
    ReachSite(order);
    mWorld.SetTime(31.0f);
    order.Update(0.1f);
    EXPECT_TRUE(field.mCleared);
    EXPECT_EQ(order.mWorkState, MineWorkOrder::kReturning);

    ClearMinesOrder gone(platoon.mId, mSite, field.mId);
    // The clock goes back to 0 so that this order's work also ends at 30 and time 31 is past it.
    mWorld.SetTime(0.0f);
    ReachSite(gone);
    gone.mMinefieldId = 0x7FFF1234u; // names nothing any more
    mWorld.SetTime(31.0f);
    gone.Update(0.1f);
    EXPECT_TRUE(gone.IsDone());
    // A cancelled order keeps its last work state, so whether it has ended must be read from
    // IsDone and not from the state.
    EXPECT_EQ(gone.mWorkState, MineWorkOrder::kWorking);

    ClearMinesOrder none(platoon.mId, mSite, 0x7FFF1234u);
    EXPECT_FALSE(none.IsValid());
}

TEST_F(MineOrdersTest, WithoutAnApproachPathTheClearingOrderStartsFromTheSite)
{
    Unit& platoon = MinePlatoon();
    Minefield& field = mWorld.Add<Minefield>(Vector3(500, 300, 0));
    // Planning is refused only while the order is constructed; the order is valid all the same,
    // with a path of no points.
    mWorld.mPlan.mRefuse = true;
    ClearMinesOrder order(platoon.mId, mSite, field.mId);
    mWorld.mPlan.mRefuse = false;
    EXPECT_TRUE(order.IsValid());
    EXPECT_EQ(order.mPath.mPoints.mCount, 0);
    // The move update does not step on the missing path: it retires.
    order.Update(0.1f);
    EXPECT_FALSE(order.IsValid());
}

TEST_F(MineOrdersTest, NoMinesInsideALakeAndNoPlatoonMeansNoOrder)
{
    Unit& platoon = MinePlatoon();
    pathtest::AddArea(mWorld.mLand, pathtest::Box(600, 600, 700, 700), false);
    // The new area counts only after the legal ground has been worked out again, so this must come
    // before the orders are made.
    ASSERT_TRUE(mWorld.mLand.ComputeLegal());
    EXPECT_FALSE(PlaceMinesOrder(platoon.mId, Vector2(650, 650), 0.0f).IsValid());
    // Fifty units west of the lake's edge at x 600 the same order is accepted.
    EXPECT_TRUE(PlaceMinesOrder(platoon.mId, Vector2(550, 650), 0.0f).IsValid());
    EXPECT_FALSE(PlaceMinesOrder(0xFFFFFFFFu, mSite, 0.0f).IsValid());
}

// Here the force acts on the message and a real Minefield appears, where the other placing tests
// only count the messages.
TEST(MineFieldTest, TheForceLaysAMinefieldAfterThirtySecondsAlsoAcrossASaveAndLoad)
{
    ScriptOrderWorld world(200.0f, true);
    world.AddEffectTemplate<Minefield>("Minefield");
    WorkVehicle& sapper = world.Vehicle(Vector3(100, 300, 0), {kMines});
    Unit& platoon = world.Platoon(Vector3(100, 300, 0), {&sapper});
    PlaceMinesOrder order(platoon.mId, Vector2(500, 300), 0.75f);
    order.NextWaypoint();
    sapper.GoToStation();
    // The work starts at time 0 and so ends at 30; the save at 15 falls in the middle of it.
    order.Update(0.1f);
    world.SetTime(15.0f);
    order.Update(0.1f);

    std::stringstream saved;
    order.WriteBinary(saved);
    std::unique_ptr<Order> loaded = CreateOrderOfKind(kOrderPlaceMines);
    // From here only the loaded order is updated, so the single field found at the end is its
    // doing.
    ASSERT_TRUE(loaded->ReadBinary(saved));
    EXPECT_TRUE(world.All<Minefield>().empty());
    world.SetTime(29.9f);
    loaded->Update(0.1f);
    EXPECT_TRUE(world.All<Minefield>().empty());
    world.SetTime(30.1f);
    loaded->Update(0.1f);
    const std::vector<Minefield*> fields = world.All<Minefield>();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_NEAR(fields[0]->mPosition.x, 500.0f, 1e-3f);
    EXPECT_NEAR(fields[0]->mPosition.y, 300.0f, 1e-3f);
    EXPECT_EQ(fields[0]->mForce, 1);
}

} // namespace
