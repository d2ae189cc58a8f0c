/*
 * Checks order targets, the registry that lists them and the stored forms of both, plus those of
 * the platoon controller that owns a registry. A target finds its game object by id in the
 * physical test world, so the tests change an actor and then look at the target's answers or at
 * the message numbers the actor recorded. Add takes a unique_ptr by reference and empties it on
 * success, so raw pointers and ids are read beforehand. The storage tests write a record, read it
 * into a fresh object and compare, then cut or alter it and expect a failed read that leaves
 * nothing behind.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "game/GameMessages.h"
#include "orders/OrderTarget.h"
#include "orders/PlatoonOrderController.h"
#include "orders/TargetRegistry.h"
#include "world/PhysicalTestWorld.h"

namespace {

using physicaltest::FakeActor;
using physicaltest::PhysicalWorld;

class TargetRegistryTest : public ::testing::Test
{
protected:
    FakeActor& AddVehicle(const Vector3& at = Vector3(0, 0, 0)) { return mWorld.Add<FakeActor>(at); }

    // A position target with the users of each list.
    std::unique_ptr<OrderTarget> Target(int users1, int users2 = 0)
    {
        auto target = std::make_unique<OrderTarget>(Vector3(1, 2, 3));
        // Ids start at 100 in the first list and at 200 in the second, so a user read back into
        // the wrong list shows up in a comparison.
        for (int i = 0; i < users1; ++i)
            target->mUsers1.push_back(100 + i);
        for (int i = 0; i < users2; ++i)
            target->mUsers2.push_back(200 + i);
        return target;
    }

    // An OrderTarget is given only an object id and looks the actor up itself, so the actor has to
    // be in this world before a target is built on it.
    PhysicalWorld mWorld;
};

TEST_F(TargetRegistryTest, LeastEngagedTiesGoToTheHighestIdOrElseTheLowest)
{
    struct Case
    {
        std::vector<int> users;
        int expected; // index in ascending id order
    };
    // If the target with the highest id is among the least used, it wins; otherwise the lowest id
    // among the tied ones does. In {2, 0, 0, 1} the last target has 1 user and is out, so index 1
    // beats index 2. In {1, 2, 1} the last one ties at 1 and wins as index 2.
    const Case cases[] = {{{2, 0, 0, 1}, 1}, {{1, 2, 1}, 2}, {{3}, 0}, {{0, 0}, 1}, {{1, 0, 0}, 2}, {{0, 0, 1}, 0}};
    for (const Case& c : cases) {
        TargetRegistry registry;
        std::vector<OrderTarget*> byId;
        for (int users : c.users) {
            auto target = Target(users);
            // The raw pointer has to be taken before Add, which leaves the unique_ptr null when it
            // accepts the target.
            byId.push_back(target.get());
            ASSERT_TRUE(registry.Add(target));
        }
        EXPECT_EQ(registry.LeastEngagedDirect(), byId[c.expected]);
        EXPECT_EQ(registry.LeastEngaged(), byId[c.expected]);
    }
    EXPECT_EQ(TargetRegistry().LeastEngagedDirect(), nullptr);
}

TEST_F(TargetRegistryTest, LeastEngagedCountsBothListsAndDirectOnlyTheFirst)
{
    TargetRegistry registry;
    // By the first list alone a has 0 users and b has 1, so a wins. Over both lists a has 3 and b
    // has 1, so b wins.
    auto a = Target(0, 3);
    auto b = Target(1, 0);
    OrderTarget* first = a.get();
    OrderTarget* second = b.get();
    registry.Add(a);
    registry.Add(b);
    EXPECT_EQ(registry.LeastEngagedDirect(), first);
    EXPECT_EQ(registry.LeastEngaged(), second);
}

TEST_F(TargetRegistryTest, AddRefusesADestroyedTargetUnlessDesignatedAndReAddMovesToTheFront)
{
    FakeActor& wreck = AddVehicle();
    wreck.mDamageState = PhysicalObject::kDestroyed;
    TargetRegistry registry;
    auto refused = std::make_unique<OrderTarget>(wreck.mId);
    EXPECT_TRUE(refused->mValid);
    EXPECT_FALSE(registry.Add(refused));
    ASSERT_NE(refused, nullptr); // stays with the caller
    refused->mDesignated = true;
    EXPECT_TRUE(registry.Add(refused));
    EXPECT_EQ(refused, nullptr);

    auto position = Target(0);
    const uint32_t positionId = position->mObjectId;
    // New targets go to the front, so the list now reads position, wreck.
    registry.Add(position);
    EXPECT_EQ(registry.GetByIndex(0)->mObjectId, positionId);
    auto again = std::make_unique<OrderTarget>(wreck.mId);
    again->mDesignated = true;
    registry.Add(again);
    ASSERT_EQ(registry.mIds.size(), 2u);
    EXPECT_EQ(registry.mIds[0], wreck.mId);
    EXPECT_EQ(registry.mIds[1], positionId);
    // Adding an id again moves it within mIds without a duplicate there, but mTargets gains a
    // second entry under the same key.
    EXPECT_EQ(registry.mTargets.count(wreck.mId), 2u);
    EXPECT_EQ(registry.GetByIndex(2), nullptr);

    // Takes the id out of the list and one of its two entries out of the map. GetCount gives 1
    // while the map still holds two targets, so it follows the id list.
    registry.Remove(wreck.mId);
    EXPECT_EQ(registry.GetCount(), 1);
    EXPECT_EQ(registry.mTargets.count(wreck.mId), 1u);
}

TEST_F(TargetRegistryTest, ObjectTargetsTakeTheScoreAndUnknownIdsAreInvalid)
{
    FakeActor& tank = AddVehicle();
    tank.mAbilities = kAbilityTank;
    tank.mDamageState = PhysicalObject::kDamaged;
    const OrderTarget target(tank.mId);
    EXPECT_TRUE(target.mValid);
    EXPECT_TRUE(target.mVisible);
    EXPECT_EQ(target.mValue, 402);
    EXPECT_TRUE(target.IsEngageable());

    // An id without an object gives an invalid target whose own id is reset to kNoObjectId, so
    // 12345 is not kept. A copy stays invalid, and Add refuses it.
    const OrderTarget unknown(uint32_t{12345});
    EXPECT_FALSE(unknown.mValid);
    EXPECT_EQ(unknown.mObjectId, kNoObjectId);
    EXPECT_FALSE(unknown.IsEngageable());
    TargetRegistry registry;
    auto copy = std::make_unique<OrderTarget>(unknown);
    EXPECT_FALSE(registry.Add(copy));

    // The target is const and was built while the tank was active, so the changed answer shows
    // that IsEngageable looks at the live object and not at a stored flag.
    tank.mActive = false;
    EXPECT_FALSE(target.IsEngageable());
}

TEST_F(TargetRegistryTest, DropUsersNotifiesKnownUsersOnlyWhenValidAndAlwaysEmpties)
{
    FakeActor& shooter = AddVehicle();
    FakeActor& tank = AddVehicle();
    OrderTarget target(tank.mId);
    // The shooter stands in both lists and is told once for each, hence the 2 below. No actor has
    // id 999, and that user is passed over without stopping the rest.
    target.mUsers1 = {shooter.mId, 999};
    target.mUsers2 = {shooter.mId};
    target.DropUsers();
    EXPECT_EQ(std::count(shooter.mNumbers.begin(), shooter.mNumbers.end(), kMsgTargetLost), 2);
    EXPECT_TRUE(target.mUsers1.empty());
    EXPECT_TRUE(target.mUsers2.empty());

    shooter.mNumbers.clear();
    // A default-built target is invalid: its lists are emptied, but nobody is told.
    OrderTarget invalid;
    invalid.mUsers1 = {shooter.mId};
    invalid.DropUsers();
    EXPECT_TRUE(shooter.mNumbers.empty());
    EXPECT_TRUE(invalid.mUsers1.empty());
}

TEST_F(TargetRegistryTest, GetPositionOfAVanishedObjectDropsItsUsersAndGivesTheStoredPoint)
{
    FakeActor& shooter = AddVehicle();
    OrderTarget target(shooter.mId);
    // The shooter is both the object and the user here. Swapping the id makes the lookup fail
    // while the target stays valid, so the user is still notified.
    target.mObjectId = 4242; // the object is gone
    target.mPoint = Vector3(5, 6, 7);
    target.mUsers1 = {shooter.mId};
    EXPECT_EQ(target.GetPosition(), Vector3(5, 6, 7));
    EXPECT_TRUE(target.mUsers1.empty());
    EXPECT_EQ(std::count(shooter.mNumbers.begin(), shooter.mNumbers.end(), kMsgTargetLost), 1);
}

TEST_F(TargetRegistryTest, TargetBinaryFormIsByteExact)
{
    OrderTarget target(Vector3(1.0f, 2.0f, 3.0f));
    target.mObjectId = 0x01020304u;
    target.mValue = -2;
    target.mUsers1 = {7};
    target.mDesignated = true;
    std::ostringstream out;
    target.Save(out);
    const std::string bytes = out.str();
    // 36 bytes: a leading 1, the point in bytes 1 to 12, two single bytes, the id at 15, the value
    // at 19, the first list's count at 23 and its one user at 27, the empty second list's count at
    // 31, and the designated flag at 35. Numbers are stored low byte first.
    ASSERT_EQ(bytes.size(), 1u + 12 + 1 + 1 + 4 + 4 + 4 + 4 + 4 + 1);
    EXPECT_EQ(bytes[0], 1);
    // The explicit lengths are needed because these literals contain zero bytes, at which a plain
    // C string would end.
    EXPECT_EQ(bytes.substr(13, 2), std::string("\x01\x00", 2));
    EXPECT_EQ(bytes.substr(15, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(bytes.substr(19, 4), std::string("\xFE\xFF\xFF\xFF", 4));
    EXPECT_EQ(bytes.substr(23, 8), std::string("\x01\x00\x00\x00\x07\x00\x00\x00", 8));
    EXPECT_EQ(bytes.back(), 1);

    OrderTarget back;
    std::istringstream in(bytes);
    ASSERT_TRUE(back.Load(in));
    EXPECT_EQ(back.mPoint, target.mPoint);
    EXPECT_EQ(back.mObjectId, target.mObjectId);
    EXPECT_EQ(back.mValue, -2);
    EXPECT_EQ(back.mUsers1, target.mUsers1);
    EXPECT_TRUE(back.mDesignated);
}

TEST_F(TargetRegistryTest, RegistryRoundTripsInBothFormsKeepingListAndUserOrder)
{
    TargetRegistry registry;
    for (int users : {2, 0, 3}) {
        auto target = Target(users, 1);
        registry.Add(target);
    }
    for (bool text : {false, true}) {
        std::stringstream stream;
        text ? registry.Dump(stream) : registry.Save(stream);
        TargetRegistry back;
        ASSERT_TRUE(text ? back.Read(stream) : back.Load(stream));
        EXPECT_EQ(back.mIds, registry.mIds);
        for (uint32_t id : registry.mIds) {
            ASSERT_NE(back.Find(id), nullptr);
            EXPECT_EQ(back.Find(id)->mUsers1, registry.Find(id)->mUsers1);
            EXPECT_EQ(back.Find(id)->mUsers2, registry.Find(id)->mUsers2);
            EXPECT_EQ(back.Find(id)->mPoint, registry.Find(id)->mPoint);
        }
        // The same bytes again.
        std::stringstream again;
        // Writing the copy again also catches differences in fields that the checks above do not
        // compare.
        text ? back.Dump(again) : back.Save(again);
        EXPECT_EQ(again.str(), stream.str());
    }
}

TEST_F(TargetRegistryTest, BadRecordsChangeNothing)
{
    TargetRegistry registry;
    auto target = Target(1);
    registry.Add(target);
    std::ostringstream out;
    registry.Save(out);
    const std::string bytes = out.str();

    // Every truncation fails and leaves the registry empty.
    for (size_t length = 0; length < bytes.size(); ++length) {
        TargetRegistry back;
        std::istringstream in(bytes.substr(0, length));
        EXPECT_FALSE(back.Load(in)) << length;
        EXPECT_EQ(back.GetCount(), 0);
        EXPECT_TRUE(back.mTargets.empty());
    }
    // A huge entry count is refused before anything is allocated.
    std::string huge = bytes;
    // Bytes 1 to 4 hold the entry count, low byte first, so this makes it 0x7FFFFFFF, the largest
    // positive 32-bit value. The text form below likewise has its count after the leading 1.
    huge[1] = '\xFF';
    huge[2] = '\xFF';
    huge[3] = '\xFF';
    huge[4] = '\x7F';
    TargetRegistry back;
    std::istringstream in(huge);
    EXPECT_FALSE(back.Load(in));
    std::istringstream text("1\n999999999\n");
    EXPECT_FALSE(back.Read(text));
    EXPECT_TRUE(back.mTargets.empty());
}

TEST_F(TargetRegistryTest, AFailedReadTellsNoUser)
{
    FakeActor& shooter = AddVehicle();
    PlatoonOrderController controller;
    auto target = Target(0);
    // A real actor is needed as the user, since an unknown id could not record a message and the
    // test would pass without proving anything.
    target->mUsers1 = {shooter.mId};
    controller.mTargets.Add(target);
    std::ostringstream out;
    WritePlatoonOrderControllerBinary(out, controller);
    // Discard must be silent too, because the last check counts whatever the shooter has received
    // since the start.
    controller.mTargets.Discard();
    const std::string bytes = out.str();
    PlatoonOrderController back;
    // Cutting only two bytes lets the read get nearly to the end before it fails, so targets with
    // users may already have been built by then and must be dropped without a message.
    std::istringstream in(bytes.substr(0, bytes.size() - 2));
    ReadPlatoonOrderControllerBinary(in, back);
    EXPECT_TRUE(in.fail());
    EXPECT_TRUE(shooter.mNumbers.empty());
}

TEST_F(TargetRegistryTest, ControllerFormsRoundTripAndRefuseQueuedOrders)
{
    PlatoonOrderController controller;
    controller.mBehavior = 2;
    controller.mBehaviorDistance = 150.5f;
    controller.mRallyPoint = Vector3(10, 20, 0);
    controller.mRallyArmed = true;
    // Set to a value other than zero so that the check below can show it is not restored: it reads
    // back as 0.
    controller.mLastAcquisitionTime = 7.0f;
    auto target = Target(1);
    controller.mTargets.Add(target);
    for (bool text : {false, true}) {
        std::stringstream stream;
        text ? WritePlatoonOrderControllerText(stream, controller) : WritePlatoonOrderControllerBinary(stream, controller);
        PlatoonOrderController back;
        text ? ReadPlatoonOrderControllerText(stream, back) : ReadPlatoonOrderControllerBinary(stream, back);
        ASSERT_FALSE(stream.fail());
        EXPECT_EQ(back.mBehavior, 2);
        EXPECT_FLOAT_EQ(back.mBehaviorDistance, 150.5f);
        EXPECT_EQ(back.mRallyPoint, Vector3(10, 20, 0));
        EXPECT_TRUE(back.mRallyArmed);
        EXPECT_EQ(back.mLastAcquisitionTime, 0.0f);
        EXPECT_EQ(back.mTargets.mIds, controller.mTargets.mIds);
        EXPECT_EQ(back.mUnitId, kNoObjectId);
    }
    std::ostringstream out;
    WritePlatoonOrderControllerBinary(out, controller);
    std::string queued = out.str();
    // A 1 in the first byte makes the record announce a queued order. The reader then fails the
    // stream and leaves the controller as built, so mBehavior stays 0 although the record holds 2.
    queued[0] = 1;
    PlatoonOrderController back;
    std::istringstream in(queued);
    ReadPlatoonOrderControllerBinary(in, back);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(back.mTargets.GetCount(), 0);
    EXPECT_EQ(back.mBehavior, 0);
}

} // namespace
