/*
 * Checks the answers a vehicle, its weapons and its unit derive from their current fields: score,
 * reach, permitted actions and slowest speed. The tests set fields on fakes directly and send no
 * messages, so an assignment halfway through a test changes what the next query returns. The reach
 * and speed tests place their objects in a PhysicalWorld.
 */
#include <gtest/gtest.h>

#include "units/Unit.h"
#include "units/Weapon.h"
#include "world/PhysicalTestWorld.h"

namespace {

using physicaltest::FakeActor;
using physicaltest::FakeWeapon;
using physicaltest::PhysicalWorld;

// Damage doubles the tank's score, from 201 intact to 402 damaged. Ability bits combine, as in the
// last row.
TEST(ActorQueriesTest, ScoreValues)
{
    struct Case
    {
        uint32_t classFlags;
        uint32_t abilities;
        int32_t damage;
        int32_t expected;
    };
    const Case cases[] = {
        {kFlagTracked, kAbilityTank, PhysicalObject::kIntact, 201},
        {kFlagTracked, kAbilityTank, PhysicalObject::kDamaged, 402},
        {kFlagRotaryWing, 0, PhysicalObject::kIntact, 201},
        {kFlagTracked | kFlagBridgelayer, kAbilityCamouflage, PhysicalObject::kIntact, 86},
        {kFlagFixedWing, kAbilityArtillery | kAbilityElectronicWarfare, PhysicalObject::kIntact, 411},
    };
    for (const Case& c : cases) {
        FakeActor vehicle(c.classFlags);
        vehicle.mAbilities = c.abilities;
        vehicle.mDamageState = c.damage;
        EXPECT_EQ(vehicle.GetScoreValue(), c.expected) << c.classFlags << "/" << c.abilities;
    }
}

TEST(ActorQueriesTest, WeaponRangeIsCutTo880UnlessAnArtilleryGun)
{
    PhysicalWorld world;
    FakeActor& vehicle = world.Add<FakeActor>(Vector3(0, 0, 0));
    FakeWeapon& weapon = world.Add<FakeWeapon>(Vector3(0, 0, 0));
    // The weapon reaches its vehicle through this id, and the artillery ability set below belongs
    // to the vehicle.
    weapon.mOwnerId = vehicle.mId;
    weapon.mMinRange = 100;
    weapon.mMaxRange = 1000;
    vehicle.mWeapons[0] = &weapon;
    EXPECT_FALSE(weapon.IsInRange(Vector3(99, 0, 0)));
    EXPECT_TRUE(weapon.IsInRange(Vector3(880, 0, 0)));
    EXPECT_FALSE(weapon.IsInRange(Vector3(881, 0, 0)));
    // 950 is inside mMaxRange but past 880, so the vehicle's query must apply the same cut.
    EXPECT_FALSE(vehicle.AnyWeaponCanReach(Vector3(950, 0, 0)));
    vehicle.mAbilities = kAbilityArtillery;
    EXPECT_TRUE(weapon.IsInRange(Vector3(5000, 0, 0)));
    // The vehicle keeps its artillery ability; changing the weapon's kind alone brings the cut
    // back, so both conditions are needed.
    weapon.mKind = kWeaponMissile;
    EXPECT_FALSE(weapon.IsInRange(Vector3(5000, 0, 0)));
    // A weapon without its vehicle reaches nothing.
    FakeWeapon loose;
    EXPECT_FALSE(loose.IsInRange(Vector3(1, 0, 0)));
}

TEST(ActorQueriesTest, ActionsByKind)
{
    FakeActor tank(kFlagTracked);
    FakeActor helicopter(kFlagRotaryWing);
    FakeActor layer(kFlagTracked | kFlagBridgelayer);
    EXPECT_TRUE(tank.CanPerformAction(50));
    EXPECT_TRUE(tank.CanPerformAction(68));
    EXPECT_FALSE(tank.CanPerformAction(69));
    EXPECT_FALSE(tank.CanPerformAction(57));
    EXPECT_TRUE(helicopter.CanPerformAction(69));
    EXPECT_FALSE(helicopter.CanPerformAction(68));
    // The layer is tracked like the tank, yet it is refused 68, which the tank may do.
    EXPECT_TRUE(layer.CanPerformAction(53));
    EXPECT_FALSE(layer.CanPerformAction(54));
    EXPECT_FALSE(layer.CanPerformAction(68));
    tank.mDamageState = PhysicalObject::kDestroyed;
    EXPECT_FALSE(tank.CanPerformAction(50));
}

TEST(ActorQueriesTest, SlowestSpeedCountsWrecksAndIsZeroWithoutVehicles)
{
    PhysicalWorld world;
    Unit& platoon = world.Add<Unit>(Vector3(0, 0, 0));
    EXPECT_EQ(platoon.GetSlowestSpeed(), 0.0f);
    FakeActor& fast = world.Add<FakeActor>(Vector3(0, 0, 0));
    FakeActor& wreck = world.Add<FakeActor>(Vector3(0, 0, 0));
    fast.mSpeedLimit = 20.0f;
    wreck.mSpeedLimit = 5.0f;
    wreck.mDamageState = PhysicalObject::kDestroyed;
    platoon.mVehicles[0] = &fast;
    // Slots 1 and 2 stay unset, so the search must go past a gap to find the 5.
    platoon.mVehicles[3] = &wreck;
    EXPECT_EQ(platoon.GetSlowestSpeed(), 5.0f);
}

} // namespace
