/*
 * Checks how a platoon's controller picks its targets and shares them out among its vehicles.
 * AcquireTargets turns the platoon's contacts into a target list, and DistributeFire then assigns
 * vehicles to the entries, whose mUsers1 lists hold the ids of the vehicles firing at them. The
 * tests write contacts or user lists directly, call one of the two steps, and read the list and
 * the messages recorded by the vehicles. Tables of cases build a new world for each row, so that
 * no contact or target carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/ControllersTestWorld.h"
#include "orders/PlatoonOrderController.h"
#include "world/ObjectManager.h"

namespace {

using controllertest::ControllerWorld;
using controllertest::FakeActor;

using controllertest::kHere;

class TargetAcquisitionTest : public controllertest::PlatoonTest
{
protected:
    // Armed vehicles of the platoon, first fire class when tanks.
    std::vector<FakeActor*> Crew(int count, bool tanks = true)
    {
        // The vehicles stand 10 units apart in a line. All are armed before Man puts them into the
        // platoon, and their number matters because it sets how many targets the platoon can hold.
        std::vector<FakeActor*> crew;
        for (int i = 0; i < count; ++i) {
            FakeActor& vehicle = mWorld.Vehicle(kHere + Vector3(0.0f, 10.0f * static_cast<float>(i), 0.0f), 1);
            vehicle.mAbilities = tanks ? kAbilityTank : 0u;
            mWorld.Arm(vehicle, 900);
            crew.push_back(&vehicle);
        }
        mWorld.Man(*mPlatoon, crew);
        return crew;
    }
    // The id also serves as the offset along y, so enemies with different ids stand apart. The
    // contact is written straight into the platoon's table, so no sighting has to be played
    // through first.
    FakeActor& Enemy(uint32_t id, uint16_t bits = 0x1, float east = 400.0f)
    {
        FakeActor& enemy = mWorld.Vehicle(kHere + Vector3(east, static_cast<float>(id), 0.0f), 2, kFlagTracked, id);
        mPlatoon->mContacts[id] = static_cast<int16_t>(bits);
        return enemy;
    }
    std::vector<uint32_t> Ids() const { return {mController->mTargets.mIds.begin(), mController->mTargets.mIds.end()}; }
    static int Count(const FakeActor& vehicle, int number)
    {
        return static_cast<int>(std::count(vehicle.mNumbers.begin(), vehicle.mNumbers.end(), number));
    }
};

TEST_F(TargetAcquisitionTest, ContactsAreRegisteredInDescendingIdOrder)
{
    Crew(3);
    Enemy(7);
    Enemy(12);
    Enemy(30);
    mController->AcquireTargets();
    // The list reads lowest id first.
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{7, 12, 30}));

    // Full: three slots, three targets, so nothing is rebuilt.
    FakeActor& watcher = static_cast<FakeActor&>(*mPlatoon->mVehicles[0]);
    // A user is entered by hand so that a rebuild would show: it would send this vehicle a
    // target-lost message.
    mController->mTargets.Find(30)->mUsers1.push_back(watcher.mId);
    watcher.mNumbers.clear();
    mController->AcquireTargets();
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{7, 12, 30}));
    EXPECT_EQ(Count(watcher, kMsgTargetLost), 0);
}

TEST_F(TargetAcquisitionTest, AnExistingTargetIsRebuiltAndItsUsersTold)
{
    // Three vehicles and only two enemies leave a slot free, and that is what makes the second
    // AcquireTargets rebuild the list rather than leave it alone.
    FakeActor& shooter = *Crew(3)[0];
    Enemy(7);
    Enemy(12);
    mController->AcquireTargets();
    mController->mTargets.Find(12)->mUsers1.push_back(shooter.mId);
    shooter.mNumbers.clear();
    mController->AcquireTargets();
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{7, 12}));
    EXPECT_EQ(Count(shooter, kMsgTargetLost), 1);
    // Looked up again, because the entry from before the rebuild need not be the same object. The
    // shooter has been told of the loss, so it must not remain listed as a user.
    EXPECT_TRUE(mController->mTargets.Find(12)->mUsers1.empty());
}

TEST_F(TargetAcquisitionTest, OnlyLiveActiveReachableEnemiesOfARealSideAreAcquired)
{
    struct Case
    {
        const char* name;
        int32_t rules;
        uint16_t bits;
        int force;
        int32_t damage;
        bool active;
        float east;
        bool acquired;
    };
    // The first row is the enemy that is taken, and the rows that are refused each differ from it
    // in one value. Under rules 2 being seen (0x1) is not enough, but 0x8000 is. An enemy 950 east
    // lies beyond the 900 given to Arm, while 400 lies within it.
    const Case cases[] = {
        {"a seen enemy", 1, 0x1, 2, 0, true, 400.0f, true},
        {"return fire, only seen", 2, 0x1, 2, 0, true, 400.0f, false},
        {"return fire, fired on", 2, 0x8000, 2, 0, true, 400.0f, true},
        {"destroyed", 1, 0x1, 2, PhysicalObject::kDestroyed, true, 400.0f, false},
        {"inactive", 1, 0x1, 2, 0, false, 400.0f, false},
        {"a force of no side", 1, 0x1, 0, 0, true, 400.0f, false},
        {"a friend", 1, 0x1, 1, 0, true, 400.0f, false},
        {"out of reach", 1, 0x1, 2, 0, true, 950.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerWorld world;
        Unit& platoon = world.Platoon(kHere, 1);
        FakeActor& own = world.Vehicle(kHere, 1);
        world.Arm(own, 900);
        world.Man(platoon, {&own});
        platoon.mRulesOfEngagement = c.rules;
        // The id 40 has to match the key of the contact written below, since the contact names its
        // enemy only by that id.
        FakeActor& enemy = world.Vehicle(kHere + Vector3(c.east, 0.0f, 0.0f), c.force, kFlagTracked, 40);
        enemy.mDamageState = c.damage;
        enemy.mActive = c.active;
        platoon.mContacts[40] = static_cast<int16_t>(c.bits);
        platoon.mOrderController->AcquireTargets();
        EXPECT_EQ(platoon.mOrderController->mTargets.GetCount(), c.acquired ? 1 : 0);
    }
}

TEST_F(TargetAcquisitionTest, IdleVehiclesTakeTheLeastEngagedTargets)
{
    std::vector<FakeActor*> crew = Crew(2);
    Enemy(7);
    Enemy(12);
    mController->AcquireTargets();
    ASSERT_EQ(mController->mTargets.GetCount(), 2);
    // Both targets start without users. Once the first vehicle has taken one, the counts are 1 and
    // 0, so the second vehicle must take the other.
    mController->DistributeFire();
    const OrderTarget* a = mController->mTargets.Find(7);
    const OrderTarget* b = mController->mTargets.Find(12);
    ASSERT_EQ(a->mUsers1.size(), 1u);
    ASSERT_EQ(b->mUsers1.size(), 1u);
    EXPECT_NE(a->mUsers1[0], b->mUsers1[0]);
    for (FakeActor* vehicle : crew)
        EXPECT_EQ(Count(*vehicle, kMsgSetTarget), 1);
}

TEST_F(TargetAcquisitionTest, ABusyVehicleMovesOnlyToATargetWithFewerUsersThanItsOwnMinusOne)
{
    struct Case
    {
        const char* name;
        size_t candidateUsers;
        bool hasOrders;
        bool switches;
    };
    // The vehicle's own target has 3 users, itself included, so a candidate needs fewer than 3 - 1
    // = 2. One user is few enough and two are not. Without the minus one, a move from 3 against 2
    // would only swap the counts, and the vehicle could go back and forth.
    const Case cases[] = {{"one against three", 1, false, true},
                          {"two against three", 2, false, false},
                          {"a vehicle with its own orders", 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerWorld world;
        Unit& platoon = world.Platoon(kHere, 1);
        FakeActor& own = world.Vehicle(kHere, 1);
        own.mAbilities = kAbilityTank;
        world.Arm(own, 900);
        world.Man(platoon, {&own});
        world.Vehicle(kHere + Vector3(400.0f, 0.0f, 0.0f), 2, kFlagTracked, 7);
        world.Vehicle(kHere + Vector3(400.0f, 50.0f, 0.0f), 2, kFlagTracked, 12);
        PlatoonOrderController& controller = *platoon.mOrderController;
        // The targets come in by message here, so the test needs no contacts and does not depend
        // on AcquireTargets.
        for (uint32_t id : {7u, 12u}) {
            MessageArg unit(platoon.mId);
            MessageArg target(id);
            controller.HandleMessage(kMsgAddTarget, &unit, &target);
        }
        OrderTarget& current = *controller.mTargets.Find(7);
        OrderTarget& candidate = *controller.mTargets.Find(12);
        current.mUsers1 = {own.mId, 501, 502};
        // Repeats one id, as the test needs only the length of the list.
        candidate.mUsers1.assign(c.candidateUsers, 600);
        // The vehicle's own target id has to agree with the user list above, or it would not count
        // as busy with target 7.
        own.mTargetId = 7;
        if (c.hasOrders) {
            own.mController = new VehicleOrderController(own.mId);
            own.mController->PushBack(CreateOrderOfKind(kOrderVehicle));
        }
        // Drops what was recorded during the setup, so that the counts below cover DistributeFire
        // alone.
        own.mNumbers.clear();
        controller.DistributeFire();
        // Exactly one entry is required, so being listed twice would fail as well. The next check
        // makes sure the vehicle has also left its old target and is not counted at both.
        const bool moved = std::count(candidate.mUsers1.begin(), candidate.mUsers1.end(), own.mId) == 1;
        EXPECT_EQ(moved, c.switches);
        EXPECT_EQ(std::count(current.mUsers1.begin(), current.mUsers1.end(), own.mId) == 0, c.switches);
        EXPECT_EQ(Count(own, kMsgTargetLost), c.switches ? 1 : 0);
        EXPECT_EQ(Count(own, kMsgSetTarget), c.switches ? 1 : 0);
    }
}

} // namespace
