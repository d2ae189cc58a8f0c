/*
 * Sends order messages to a platoon's controller and checks what becomes of its order queue, its
 * target list and its rally state. The fixture supplies the world, the platoon and the controller,
 * and a test mans the platoon before it gives orders. Messages act at once, while dropping
 * finished orders, pruning targets and the timed acquisition cycle wait for Update. The cycle
 * compares the game clock with the time of its last run, so tests that need it set the clock
 * first. The last test calls the choice of acknowledgement voice directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "fixtures/LogCapture.h"
#include "fixtures/RecordingEvents.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/ControllersTestWorld.h"
#include "orders/MoveOrder.h"
#include "orders/PatrolOrder.h"
#include "orders/PlatoonOrderController.h"
#include "units/Minefield.h"
#include "world/ObjectManager.h"

namespace {

using controllertest::ControllerWorld;
using controllertest::FakeActor;

using controllertest::kHere;

// Crew and Send work on the platoon and controller of the base fixture, so a test that replaces
// the controller has to repoint mController as well.
class PlatoonOrderControllerTest : public controllertest::PlatoonTest
{
protected:
    // Occupied slots with the given damage states.
    std::vector<FakeActor*> Crew(const std::vector<int32_t>& damage)
    {
        std::vector<FakeActor*> crew;
        for (int32_t state : damage) {
            FakeActor& vehicle = mWorld.Vehicle(kHere, 1);
            vehicle.mDamageState = state;
            crew.push_back(&vehicle);
        }
        // The vehicles go in together, in the order of the damage list, and the same pointers are
        // returned so that a test can reach each one.
        mWorld.Man(*mPlatoon, crew);
        return crew;
    }
    // The arguments are taken by value because the handler wants pointers it may write through.
    // One left out arrives as an empty argument, not as a null pointer.
    int Send(int number, MessageArg a1 = MessageArg(), MessageArg a2 = MessageArg())
    {
        return mController->HandleMessage(number, &a1, &a2);
    }
};

TEST_F(PlatoonOrderControllerTest, MovesMakeAppendOrClearAsTheFrontOrderSays)
{
    Crew({0});
    EXPECT_EQ(Send(kMsgOrderMove, MessageArg(Vector3(2000, 1500, 0))), 1);
    ASSERT_EQ(mController->GetOrderCount(), 1);
    ASSERT_EQ(mController->GetFrontOrderType(), kOrderMove);
    // The pointer is kept to show that the second move extends the running order: the same object
    // stays in front and its route grows from 1 to 2 points. A replaced order would also leave a
    // count of 1.
    const Order* first = mController->Front();
    EXPECT_EQ(Send(kMsgOrderMove, MessageArg(Vector3(2100, 1500, 0))), 1);
    ASSERT_EQ(mController->GetOrderCount(), 1);
    EXPECT_EQ(mController->Front(), first);
    EXPECT_EQ(static_cast<const MoveOrder*>(first)->mRoute.size(), 2u);

    EXPECT_EQ(Send(kMsgOrderCancel), 1); // the queue's own count
    EXPECT_TRUE(mController->IsEmpty());
    Send(kMsgOrderMove, MessageArg(Vector3(1800, 1500, 0)));
    ASSERT_EQ(mController->GetOrderCount(), 1);
    // The route has one point again, so nothing of the cancelled order is carried over.
    EXPECT_EQ(static_cast<const MoveOrder*>(mController->Front())->mRoute.size(), 1u);

    // A patrol in front: a move clears the queue, another patrol point is appended.
    Send(kMsgOrderCancel);
    EXPECT_EQ(Send(kMsgOrderPatrol, MessageArg(Vector3(1800, 1500, 0))), 1);
    ASSERT_EQ(mController->GetFrontOrderType(), kOrderPatrol);
    // The patrol's route length is measured instead of assumed, since a patrol can hold its
    // starting point besides the point it was given.
    const size_t before = static_cast<const MoveOrder*>(mController->Front())->mRoute.size();
    Send(kMsgOrderPatrol, MessageArg(Vector3(1900, 1600, 0)));
    ASSERT_EQ(mController->GetOrderCount(), 1);
    std::vector<Vector3> waypoints;
    EXPECT_TRUE(mController->GetFrontOrderWaypoints(waypoints));
    ASSERT_EQ(waypoints.size(), before + 1);
    EXPECT_EQ(waypoints.back(), Vector3(1900, 1600, 0));
    // The move is accepted with 1, yet it only clears the patrol and is not queued itself. A
    // second move would be needed to set the platoon going.
    EXPECT_EQ(Send(kMsgOrderMove, MessageArg(Vector3(1800, 1500, 0))), 1);
    EXPECT_TRUE(mController->IsEmpty());
    // With an empty queue both indices are -1, so a caller can tell "no order" from index 0.
    EXPECT_EQ(mController->GetFrontOrderPathIndex(), -1);
    EXPECT_EQ(mController->GetFrontOrderWaypointIndex(), -1);
}

// A front order that is done leaves the queue on the next tick, and the
// listener hears that the actions changed; a running one says nothing.
TEST_F(PlatoonOrderControllerTest, DroppingADoneOrderTellsTheListener)
{
    Crew({0});
    fixtures::InstalledEvents events(mWorld.mApp);
    Send(kMsgOrderMove, MessageArg(Vector3(2000, 1500, 0)));
    ASSERT_EQ(mController->GetOrderCount(), 1);
    // An order still running stays in the queue and causes no report.
    mController->Update(0.1f);
    EXPECT_EQ(mController->GetOrderCount(), 1);
    EXPECT_EQ(events->Count("ActionButtonsChanged"), 0);

    // The flag is set by hand, so no ending of the order itself runs before the controller finds
    // it done.
    mController->Front()->mDone = true;
    mController->Update(0.1f);
    EXPECT_TRUE(mController->IsEmpty());
    EXPECT_EQ(events->Count("ActionButtonsChanged"), 1);
}

// A move to where the platoon stands ends on its first ticks; the next
// order, given in the same tick as a player gives it (a cancel, then the
// move), does not end it again: the log and every peer hear of one end.
TEST_F(PlatoonOrderControllerTest, AnOrderThatEndedIsNotEndedAgainByTheNextOrder)
{
    Crew({0});
    // Capturing starts before the first order, so that every end is counted from zero.
    CapturedLog log;
    Send(kMsgOrderMove, MessageArg(kHere));
    // The order is ticked directly, not through the controller. The controller's Update would drop
    // it once done, and the cancel below would then find no finished order to act on.
    for (int tick = 0; tick < 50 && !mController->Front()->IsDone(); ++tick)
        mController->Front()->Update(0.1f);
    ASSERT_TRUE(mController->Front()->IsDone());
    EXPECT_EQ(log.Count("ends its order"), 1);
    // Cancelling the finished order must not log another end, nor may the move that follows, so
    // the count stays at 1.
    Send(kMsgOrderCancel);
    Send(kMsgOrderMove, MessageArg(Vector3(kHere.x + 300.0f, kHere.y, 0.0f)));
    EXPECT_EQ(log.Count("ends its order"), 1);
    ASSERT_EQ(mController->GetOrderCount(), 1);
    // The new order, cancelled while it runs, ends once.
    mController->Update(0.1f);
    // This order was still running, so its cancel logs an end and the count goes from 1 to 2.
    Send(kMsgOrderCancel);
    EXPECT_EQ(log.Count("ends its order"), 2);
}

TEST_F(PlatoonOrderControllerTest, OrderMessagesWithOtherArgumentKindsAreIgnored)
{
    Crew({0});
    // A flat point is close to what these orders want but is of another kind: the accepted moves
    // in this file carry a Vector3.
    MessageArg flat;
    flat.SetVector2(Vector2(1.0f, 2.0f));
    struct Case
    {
        int number;
        MessageArg a1;
        MessageArg a2;
    };
    // Each message gets an argument of the wrong kind or lacks one it needs. The bridge cases show
    // that both arguments matter: a proper point in one of them does not make up for the other.
    const Case cases[] = {
        {kMsgOrderMove, MessageArg(5), MessageArg()},
        {kMsgOrderMove, flat, MessageArg()},
        {kMsgOrderRally, flat, MessageArg()},
        {kMsgOrderPatrol, MessageArg(), MessageArg()},
        {kMsgOrderDeployBridge, MessageArg(Vector3(1, 2, 3)), MessageArg()},
        {kMsgOrderRetrieveBridge, flat, MessageArg(Vector3(1, 2, 3))},
        {kMsgOrderPlaceMines, MessageArg(7), MessageArg()},
        {kMsgOrderClearMines, flat, MessageArg()},
        {kMsgMoveLocation, MessageArg(Vector3(1, 2, 3)), MessageArg()},
        {kMsgMoveRoam, flat, MessageArg()},
        {kMsgMoveFollow, MessageArg(), MessageArg()},
        {kMsgMovePatrol, MessageArg(0x7777u), MessageArg()},
        {kMsgRequestArtillery, MessageArg(3), MessageArg()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // The handler takes pointers to non-const arguments, so it gets copies and the table stays
        // constant.
        MessageArg a1 = c.a1;
        MessageArg a2 = c.a2;
        EXPECT_EQ(mController->HandleMessage(c.number, &a1, &a2), 0);
        EXPECT_TRUE(mController->IsEmpty());
        // A rally is held in this flag and not in the queue, so an empty queue alone would not
        // prove that it was ignored.
        EXPECT_FALSE(mController->mRallyArmed);
    }
}

TEST_F(PlatoonOrderControllerTest, ScriptMovesFollowTheirObjects)
{
    Crew({0});
    // All four script moves get this vehicle's id as their object.
    FakeActor& leader = mWorld.Vehicle(Vector3(1800, 1500, 0), 1);
    struct Case
    {
        int number;
        int type;
    };
    // The queue is not emptied between the messages. The count stays at 1 while the type changes,
    // so each script move replaces the one before it.
    for (const Case& c : {Case{kMsgMoveLocation, kOrderMoveToLocation}, Case{kMsgMoveRoam, kOrderRoam},
                          Case{kMsgMoveFollow, kOrderFollow}, Case{kMsgMovePatrol, kOrderPatrolRoute}}) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(Send(c.number, MessageArg(leader.mId), controllertest::FloatArg(90.0f)), 1);
        EXPECT_EQ(mController->GetOrderCount(), 1);
        EXPECT_EQ(mController->GetFrontOrderType(), c.type);
    }
    // A second location move while one runs adds a waypoint, own count 0.
    Send(kMsgMoveLocation, MessageArg(leader.mId), controllertest::FloatArg(0.0f));
    // The move before this one replaced the patrol route left by the loop. This one finds a
    // location move in front, adds its point to that route and returns 0 although it took effect.
    EXPECT_EQ(Send(kMsgMoveLocation, MessageArg(leader.mId), controllertest::FloatArg(0.0f)), 0);
    EXPECT_EQ(static_cast<const MoveOrder*>(mController->Front())->mRoute.size(), 2u);
    // Artillery goes in front of a cleared queue.
    EXPECT_EQ(Send(kMsgRequestArtillery, MessageArg(Vector3(1700, 1500, 0))), 1);
    EXPECT_EQ(mController->GetOrderCount(), 1);
    EXPECT_EQ(mController->GetFrontOrderType(), kOrderArtilleryRequest);
}

TEST_F(PlatoonOrderControllerTest, AttackTogglesADesignatedTarget)
{
    FakeActor& enemy = mWorld.Vehicle(Vector3(1700, 1500, 0), 2);
    FakeActor& shooter = *Crew({0})[0];
    // The target's id travels in the second argument; the first stays empty.
    Send(kMsgOrderAttack, MessageArg(), MessageArg(enemy.mId));
    ASSERT_NE(mController->mTargets.Find(enemy.mId), nullptr);
    EXPECT_TRUE(mController->mTargets.Find(enemy.mId)->mDesignated);
    // The shooter is entered as a user of the target by hand, so the test needs no acquisition
    // cycle to get one.
    mController->mTargets.Find(enemy.mId)->mUsers1.push_back(shooter.mId);
    // Earlier messages are forgotten, so the count below covers only the second attack order.
    shooter.mNumbers.clear();
    // Attacking a target that is already designated withdraws it: the entry goes and its users are
    // told that the target is lost. A third order designates it afresh.
    Send(kMsgOrderAttack, MessageArg(), MessageArg(enemy.mId));
    EXPECT_EQ(mController->mTargets.Find(enemy.mId), nullptr);
    EXPECT_EQ(std::count(shooter.mNumbers.begin(), shooter.mNumbers.end(), kMsgTargetLost), 1);
    Send(kMsgOrderAttack, MessageArg(), MessageArg(enemy.mId));
    EXPECT_TRUE(mController->mTargets.Find(enemy.mId)->mDesignated);
}

TEST_F(PlatoonOrderControllerTest, RallyTriggersByRulesOfEngagement)
{
    struct Case
    {
        const char* name;
        int32_t rules;
        std::vector<int32_t> damage;
        uint16_t contactBits; // of one contact, a live enemy vehicle
        bool fallsBack;
    };
    // Under rule 1 the losses decide: the platoon falls back with at most one sound vehicle, as
    // with 1 of 3, 0 of 4 or 1 of 1, but not with 2 of 4. Under rules 2 and 3 both vehicles are
    // sound, so the contact decides. For rule 2 being seen, 0x1, is not enough and the top bit in
    // 0x8001 makes the difference; for rule 3 the 0x1 is enough.
    const Case cases[] = {
        {"three slots, one damaged, one destroyed", 1, {0, 1, 2}, 0, true},
        {"four slots, one damaged, one destroyed", 1, {0, 0, 1, 2}, 0, false},
        {"four slots, all hit", 1, {1, 1, 1, 2}, 0, true},
        {"a single sound vehicle", 1, {0}, 0, true},
        {"return fire, only seen", 2, {0, 0}, 0x1, false},
        {"return fire, fired on", 2, {0, 0}, 0x8001, true},
        {"hold fire, a vehicle in contact", 3, {0, 0}, 0x1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerWorld world;
        Unit& platoon = world.Platoon(kHere, 1);
        std::vector<FakeActor*> crew;
        for (int32_t state : c.damage) {
            crew.push_back(&world.Vehicle(kHere, 1));
            crew.back()->mDamageState = state;
        }
        world.Man(platoon, crew);
        platoon.mRulesOfEngagement = c.rules;
        FakeActor& enemy = world.Vehicle(Vector3(1700, 1500, 0), 2);
        // A case with bits 0 gets no contact entry at all, instead of an entry that is empty.
        if (c.contactBits != 0)
            platoon.mContacts[enemy.mId] = static_cast<int16_t>(c.contactBits);
        PlatoonOrderController& controller = *platoon.mOrderController;
        MessageArg rally(Vector3(1400, 1400, 0));
        MessageArg none;
        // The rally message only arms the rally and stores no order yet. CheckRegroup is then
        // called directly, so nothing else that Update does can affect the result.
        controller.HandleMessage(kMsgOrderRally, &rally, &none);
        ASSERT_TRUE(controller.mRallyArmed);
        controller.CheckRegroup();
        // Falling back uses up the rally: the flag is cleared and a move order stands in front. If
        // the platoon holds, the rally stays armed, so both sides are checked.
        EXPECT_EQ(!controller.mRallyArmed, c.fallsBack);
        EXPECT_EQ(controller.GetFrontOrderType() == kOrderMove, c.fallsBack);
    }
}

TEST_F(PlatoonOrderControllerTest, TargetsBeyondAThousandAreDroppedOnTheNextTick)
{
    Crew({0});
    // This enemy is exactly 1000 away and is kept, so the limit itself still counts as in range;
    // the other, at 1000.5, is dropped.
    FakeActor& near = mWorld.Vehicle(kHere + Vector3(1000.0f, 0.0f, 0.0f), 2);
    FakeActor& far = mWorld.Vehicle(kHere + Vector3(0.0f, 1000.5f, 0.0f), 2);
    Send(kMsgAddTarget, MessageArg(mPlatoon->mId), MessageArg(near.mId));
    Send(kMsgAddTarget, MessageArg(mPlatoon->mId), MessageArg(far.mId));
    // Both are accepted at first, as adding a target does not check the distance. Only the next
    // Update does.
    ASSERT_EQ(mController->mTargets.GetCount(), 2);
    mController->Update(0.1f);
    EXPECT_NE(mController->mTargets.Find(near.mId), nullptr);
    EXPECT_EQ(mController->mTargets.Find(far.mId), nullptr);
}

TEST_F(PlatoonOrderControllerTest, AMineClearingPlatoonReportsMinefieldsStrictlyWithin880)
{
    FakeActor& sapper = *Crew({0})[0];
    // The platoon gets its mine clearing from the ability of a vehicle in it.
    sapper.mAbilities = kAbilityMines;
    auto& inside = mWorld.Add<Minefield>(kHere + Vector3(879.0f, 0.0f, 0.0f), true);
    auto& edge = mWorld.Add<Minefield>(kHere + Vector3(0.0f, 880.0f, 0.0f), true);
    // The search belongs to the timed cycle, so the clock must be more than 1.5 s past the last
    // run at 0.
    mWorld.SetTime(2.0f);
    mController->Update(0.1f);
    const Force& force = *mWorld.Rules().GetForce(1);
    EXPECT_NE(force.mSpottedObjects.Find(inside.mId), nullptr);
    EXPECT_EQ(force.mSpottedObjects.Find(edge.mId), nullptr);
    // This proves that the cycle ran, so the field at 880 is missing because of its distance and
    // not for want of a search.
    EXPECT_EQ(mController->mLastAcquisitionTime, 2.0f);
}

TEST_F(PlatoonOrderControllerTest, TheCycleRunsOncePerOneAndAHalfSecondsAndAtOnceAfterLoading)
{
    Crew({0});
    // Exactly 1.5 s after the last run at 0 is not enough; the interval must be exceeded, as it is
    // at 1.6.
    mWorld.SetTime(1.5f);
    mController->Update(0.1f);
    EXPECT_EQ(mController->mLastAcquisitionTime, 0.0f);
    mWorld.SetTime(1.6f);
    mController->Update(0.1f);
    EXPECT_EQ(mController->mLastAcquisitionTime, 1.6f);
    // Only 1.4 s have passed since the run at 1.6, so the time stays as it is.
    mWorld.SetTime(3.0f);
    mController->Update(0.1f);
    EXPECT_EQ(mController->mLastAcquisitionTime, 1.6f);

    std::stringstream stream;
    WritePlatoonOrderControllerBinary(stream, *mController);
    auto loaded = std::make_unique<PlatoonOrderController>();
    ReadPlatoonOrderControllerBinary(stream, *loaded);
    ASSERT_FALSE(stream.fail());
    loaded->BindToUnit(mPlatoon->mId);
    // The pointer is taken before the move below, which leaves loaded empty. The assignment also
    // destroys the old controller, so mController must no longer point to it.
    mController = loaded.get();
    mPlatoon->mOrderController = std::move(loaded);
    // The clock still reads 3.0, at which the old controller waited. The loaded one runs its cycle
    // at once, so the waiting time does not survive saving.
    mController->Update(0.1f);
    EXPECT_EQ(mController->mLastAcquisitionTime, 3.0f);
}

TEST_F(PlatoonOrderControllerTest, SwappingContactBitsWorksEitherWay)
{
    struct Case
    {
        int i;
        int j;
    };
    for (const Case& c : {Case{3, 1}, Case{1, 3}}) {
        // The values cover one bit set, both set and neither set. In 0x8008 bit 3 moves to bit 1
        // and the top bit stays, giving 0x8002; 0x0002 becomes 0x0008. 0x000A holds both bits and
        // 0x0015 neither, so they do not change.
        mPlatoon->mContacts = {{5u, static_cast<int16_t>(0x8008)}, {6u, 0x0002}, {7u, 0x000A}, {8u, 0x0015}};
        mController->SwapVehicleContactBits(c.i, c.j);
        // Contacts are stored as signed 16 bit values, so without the cast 0x8002 would compare as
        // -32766.
        EXPECT_EQ(static_cast<uint16_t>(mPlatoon->mContacts[5]), 0x8002);
        EXPECT_EQ(mPlatoon->mContacts[6], 0x0008);
        EXPECT_EQ(mPlatoon->mContacts[7], 0x000A);
        EXPECT_EQ(mPlatoon->mContacts[8], 0x0015);
    }
}

TEST_F(PlatoonOrderControllerTest, AComputerPlatoonWithNothingToDoRoamsWhereItStands)
{
    Crew({0});
    mWorld.Rules().GetForce(1)->mComputer = true;
    mController->Update(0.1f);
    ASSERT_EQ(mController->GetOrderCount(), 1);
    EXPECT_EQ(mController->GetFrontOrderType(), kOrderRoam);
    mWorld.Rules().GetForce(1)->mComputer = false;
    // The roam order has to go first, or the queue would not be empty for the check that a human
    // force's platoon is left idle.
    Send(kMsgOrderCancel);
    mController->Update(0.1f);
    EXPECT_TRUE(mController->IsEmpty());
}

TEST_F(PlatoonOrderControllerTest, OnlyTheLocalForceHearsAcknowledgements)
{
    Crew({0});
    // The platoon is of force 1, so with force 2 as the local one its orders must make no sound.
    mWorld.Rules().mLocalForce = 2;
    Send(kMsgOrderMove, MessageArg(Vector3(1800, 1500, 0)));
    Send(kMsgOrderRally, MessageArg(Vector3(1800, 1500, 0)));
    EXPECT_TRUE(mWorld.mSounds->mPlayed.empty());
    mWorld.Rules().mLocalForce = 1;
    // The silent move is still queued. Without the cancel the next move would extend it instead of
    // starting a new order.
    Send(kMsgOrderCancel);
    Send(kMsgOrderMove, MessageArg(Vector3(1800, 1500, 0)));
    ASSERT_EQ(mWorld.mSounds->mPlayed.size(), 1u);
    const std::string played = mWorld.mSounds->mPlayed[0].mName;
    // Several voices may answer a move, the detour voice among them, so the test accepts any of
    // them.
    EXPECT_TRUE(played.ends_with("va_ma1.wav") || played.find("va_ga") != std::string::npos ||
                played.ends_with("va_dr.wav"))
        << played;
}

TEST_F(PlatoonOrderControllerTest, ThePlatoonHandsOrdersAndTicksToItsController)
{
    Crew({0});
    MessageArg point(Vector3(1800, 1500, 0));
    MessageArg none;
    // From here on the messages go to the platoon, and the controller is only looked at to see
    // that they reached it.
    EXPECT_EQ(mPlatoon->HandleMessage(kMsgOrderMove, &point, &none), 1);
    EXPECT_EQ(mController->GetFrontOrderType(), kOrderMove);
    // Camouflage over a move order cancels it through the controller.
    MessageArg on(1);
    mPlatoon->HandleMessage(kMsgOrderCamo, &on, &none);
    EXPECT_TRUE(mController->IsEmpty());
    mPlatoon->HandleMessage(kMsgOrderPatrol, &point, &none);
    EXPECT_EQ(mController->GetFrontOrderType(), kOrderPatrol);
    EXPECT_EQ(mPlatoon->HandleMessage(kMsgOrderCancel, &none, &none), 1);
    EXPECT_TRUE(mController->IsEmpty());
    mWorld.SetTime(2.0f);
    // The platoon's own Update must pass the tick on; the acquisition time of 2.0 shows that the
    // controller's cycle ran.
    mPlatoon->Update(0.1f);
    EXPECT_EQ(mController->mLastAcquisitionTime, 2.0f);
}

TEST_F(PlatoonOrderControllerTest, TheHumanPlayersSelectedPlatoonAcquiresNothingByItself)
{
    for (bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        FakeActor& gunner = mWorld.Vehicle(kHere, 1);
        mWorld.Arm(gunner, 900);
        mWorld.Man(*mPlatoon, {&gunner});
        FakeActor& enemy = mWorld.Vehicle(kHere + Vector3(300.0f, 0.0f, 0.0f), 2);
        mPlatoon->mContacts = {{enemy.mId, 0x1}};
        // Both passes share the platoon and its controller, so the targets and the cycle time are
        // reset. Otherwise the second pass would depend on what the first one left behind.
        mController->mTargets.Clear();
        mWorld.Rules().GetForce(1)->mSelectedPlatoon = selected ? mPlatoon->mId : kNoObjectId;
        mController->mLastAcquisitionTime = 0.0f;
        // Either time is more than 1.5 s after the 0 set above, so the cycle is due in both passes
        // and only the selection can make the difference.
        mWorld.SetTime(selected ? 2.0f : 4.0f);
        mController->Update(0.1f);
        EXPECT_EQ(mController->mTargets.GetCount(), selected ? 0 : 1);
    }
}

TEST(AcknowledgementTest, TheDetourVoiceNeedsAPathOverRootTwoTimesTheDistance)
{
    controllertest::ControllerWorld world;
    world.Rules().mLocalForce = 1;
    struct Case
    {
        int number;
        float distanceSquared;
        float length;
        bool detour;
    };
    // 2 x 50 = 100 against 10.1² and 9.9²; the rally never takes it.
    const Case cases[] = {{kMsgOrderMove, 50.0f, 10.1f, true},  {kMsgOrderMove, 50.0f, 9.9f, false},
                          {kMsgOrderPatrol, 50.0f, 10.1f, true}, {kMsgOrderClearMines, 50.0f, 10.1f, true},
                          {kMsgOrderRally, 50.0f, 10.1f, false}, {kMsgOrderMove, 50.0f, -1.0f, false}};
    // 10.1 squared is 102.01, above 100, and 9.9 squared is 98.01, below it. A length of -1 gives
    // no detour either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(ChooseAcknowledgement(c.number, c.distanceSquared, c.length) == "va_dr.wav", c.detour);
    }
    world.Rules().mLocalForce = 2;
    // The side of the local force picks the voice set: the same detour is "va_dr.wav" for force 1
    // and "ca_dr.wav" once force 2 is local and on side 2.
    world.Rules().GetForce(2)->mSide = 2;
    EXPECT_EQ(ChooseAcknowledgement(kMsgOrderMove, 50.0f, 10.1f), "ca_dr.wav");
}

} // namespace
