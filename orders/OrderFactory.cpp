// The table that rebuilds orders from their stored kind codes. Each row
// makes its kind with placeholder arguments: no platoon or vehicle is found
// (id -1) and no message is sent; the body read then restores every field.
#include <iterator>

#include "core/Vector2.h"
#include "core/Vector3.h"
#include "orders/ArtilleryOrder.h"
#include "orders/ClearMinesOrder.h"
#include "orders/DeployBridgeOrder.h"
#include "orders/FollowOrder.h"
#include "orders/MoveOrder.h"
#include "orders/MoveToLocationOrder.h"
#include "orders/Order.h"
#include "orders/PatrolOrder.h"
#include "orders/PatrolRouteOrder.h"
#include "orders/PlaceMinesOrder.h"
#include "orders/RegroupOrder.h"
#include "orders/RetrieveBridgeOrder.h"
#include "orders/RoamOrder.h"
#include "orders/VehicleOrder.h"
#include "terrain/Polygon.h"

namespace {

// The id given to every maker below, for platoons and vehicles alike.
constexpr uint32_t kNoId = 0xFFFFFFFFu;
const Vector3 kZero3{0.0f, 0.0f, 0.0f};
const Vector2 kZero2{0.0f, 0.0f};

// mMake is a plain function pointer, so the lambdas in the table must not capture anything.
struct OrderMaker
{
    int32_t mCode;
    std::unique_ptr<Order> (*mMake)();
};

// A new kind needs a row here, or ReadOrders refuses any stored queue that holds its code. Its
// constructor must cope with an id that finds nothing, as MoveToLocationOrder does by returning
// before it plans a route.
const OrderMaker kMakers[] = {
    {kOrderMove, [] { return std::unique_ptr<Order>(new MoveOrder(kNoId, kZero3)); }},
    {kOrderPatrol, [] { return std::unique_ptr<Order>(new PatrolOrder(kNoId, kZero3)); }},
    {kOrderRegroupMove, [] { return std::unique_ptr<Order>(new RegroupMoveOrder(kNoId, kZero3)); }},
    {kOrderArtilleryRequest, [] { return std::unique_ptr<Order>(new ArtilleryRequestOrder(kNoId, kZero3)); }},
    {kOrderVehicle, [] { return std::unique_ptr<Order>(new VehicleOrder(kNoId, kZero3)); }},
    {kOrderDeployBridge, [] { return std::unique_ptr<Order>(new DeployBridgeOrder(kNoId, kZero2)); }},
    {kOrderRetrieveBridge,
     [] { return std::unique_ptr<Order>(new RetrieveBridgeOrder(kNoId, kZero2, kNoId)); }},
    {kOrderPlaceMines, [] { return std::unique_ptr<Order>(new PlaceMinesOrder(kNoId, kZero2, 0.0f)); }},
    {kOrderClearMines, [] { return std::unique_ptr<Order>(new ClearMinesOrder(kNoId, kZero2, kNoId)); }},
    {kOrderMoveToLocation,
     [] { return std::unique_ptr<Order>(new MoveToLocationOrder(kNoId, kZero2, 0.0f)); }},
    {kOrderPatrolRoute, [] { return std::unique_ptr<Order>(new PatrolRouteOrder(kNoId, Polygon())); }},
    {kOrderRoam, [] { return std::unique_ptr<Order>(new RoamOrder(kNoId, kZero2, 0.0f)); }},
    {kOrderFollow, [] { return std::unique_ptr<Order>(new FollowOrder(kNoId, kNoId)); }},
};

} // namespace

// Returns the maker's order as constructed; mDone and mValid get their stored values only from the
// body read that follows. The code is not copied into mType, so each constructor must set the same
// code as its row. ReadOrders takes null as an unknown code and drops the whole queue being read.
std::unique_ptr<Order> CreateOrderOfKind(int32_t code)
{
    for (const OrderMaker& maker : kMakers)
        if (maker.mCode == code)
            return maker.mMake();
    return nullptr;
}

// Searches the same table as CreateOrderOfKind, so the two cannot disagree, but constructs
// nothing.
bool IsOrderKind(int32_t code)
{
    for (const OrderMaker& maker : kMakers)
        if (maker.mCode == code)
            return true;
    return false;
}
