/*
 * Checks when NeedsPath asks for a path and when it lets a vehicle go straight. Each table row
 * places one vehicle and one station around the river. The loop builds a world for the row and
 * compares the answer with the row's expectation.
 */
#include <gtest/gtest.h>

#include "orders/OrdersTestWorld.h"
#include "orders/VehicleOrderController.h"

namespace {

TEST(VehicleOrderPath, NeedsAPathOnlyWhenFarAndNotStraightThroughLegalGround)
{
    // Speed 10: stations within sqrt(300) (about 17.3) are driven to
    // directly. The river lies between x 1000 and 1200.
    struct Case
    {
        const char* name;
        Vector2 vehicle;
        Vector2 station;
        uint32_t flags;
        int formation;
        bool needs;
    };
    // The first row is 15 apart, 225 squared against 300, so it needs no path although the line
    // crosses the bank at x 1000.
    const Case cases[] = {
        {"close, even across the bank", {995, 500}, {1010, 500}, kFlagTracked, 3, false},
        {"far on open land", {100, 500}, {600, 500}, kFlagTracked, 3, false},
        {"across the river", {900, 500}, {1300, 500}, kFlagTracked, 3, true},
        {"column, station across the river on land", {900, 500}, {1300, 500}, kFlagTracked, 2, false},
        {"column, station in the river", {900, 500}, {1100, 500}, kFlagTracked, 2, true},
        {"in the river, station on land", {1100, 500}, {1300, 500}, kFlagTracked, 3, false},
        {"in the river, station in the river", {1050, 100}, {1150, 900}, kFlagTracked, 3, true},
        {"fixed-wing outside every area", {-500, 500}, {-900, 500}, kFlagFixedWing, 3, false},
        {"helicopter over the river flies straight", {900, 500}, {1300, 500}, kFlagRotaryWing, 3, false},
    };
    for (const Case& c : cases) {
        orderstest::World world;
        auto& platoon = world.AddPlatoon(c.vehicle, 1, 1, 10.0f, c.flags, c.formation);
        Actor* vehicle = platoon.GetVehicle(0);
        // The actor stands where the second argument says, so both sources of the position agree.
        vehicle->mPosition = Vector3(c.vehicle.x, c.vehicle.y, 0.0f);
        EXPECT_EQ(VehicleOrderController::NeedsPath(c.station, c.vehicle, vehicle), c.needs) << c.name;
    }
    // Without a vehicle the answer is false, even over a long distance.
    EXPECT_FALSE(VehicleOrderController::NeedsPath(Vector2(0, 0), Vector2(900, 900), nullptr));
}

} // namespace
