// The platoon controller's order messages: each one becomes an order in
// the queue (appended, or put in front), a change of the front order's
// route, or a change of the platoon's targets; new orders of the local
// player's platoons are acknowledged on the radio.
#include <cmath>
#include <optional>
#include <string>

#include "core/LogStream.h"
#include "core/SimpleRandom.h"
#include "core/StoredPlace.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/ArtilleryOrder.h"
#include "orders/ClearMinesOrder.h"
#include "orders/DeployBridgeOrder.h"
#include "orders/FollowOrder.h"
#include "orders/MoveOrder.h"
#include "orders/MoveToLocationOrder.h"
#include "orders/OrderSupport.h"
#include "orders/PatrolOrder.h"
#include "orders/PatrolRouteOrder.h"
#include "orders/PlaceMinesOrder.h"
#include "orders/PlatoonOrderController.h"
#include "orders/RetrieveBridgeOrder.h"
#include "orders/RoamOrder.h"
#include "units/Unit.h"
#include "world/KeyPath.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

// Both integer kinds count as ids. Handlers test this before they read an argument, so a missing
// argument or one of another kind makes them ignore the message or fall back to null.
bool HoldsId(const MessageArg* arg)
{
    return arg != nullptr && (arg->GetType() == kArgUnsigned || arg->GetType() == kArgInt);
}

// The argument's float, or fallback when it is not a finite float.
float FloatOr(const MessageArg* arg, float fallback)
{
    // The finite test keeps NaN and infinity from a message out of headings, distances and the
    // other order values that come through here.
    if (arg == nullptr || arg->GetType() != kArgFloat || !std::isfinite(arg->GetFloat()))
        return fallback;
    return arg->GetFloat();
}

// An order's target, from the input handler, a script or a peer: none when
// it is not a finite point; otherwise the point brought onto the map, with
// a line when it was not on it.
template <typename Point>
std::optional<Point> TargetOf(const Point* given, int number, uint32_t unitId)
{
    // A caller passes null here when its argument is missing, so that case ends like a point that
    // is not finite: no target, and the order is ignored.
    if (given == nullptr)
        return std::nullopt;
    Point point = *given;
    // The clamp works on a copy, which leaves the given point intact for the comparison that
    // decides whether to log. Only x and y are compared, so the template serves both the flat and
    // the spatial vector.
    if (!ClampTargetToMap(point, WorldMapExtent()))
        return std::nullopt;
    if (point.x != given->x || point.y != given->y)
        LogLine("Order " + std::to_string(number) + " of platoon " + std::to_string(unitId) +
                ": its target lies off the map and is brought onto its edge");
    return point;
}

std::optional<Vector3> PointOf(const MessageArg* arg, int number, uint32_t unitId)
{
    return TargetOf(arg != nullptr ? arg->GetVector3() : nullptr, number, unitId);
}

std::optional<Vector2> FlatPointOf(const MessageArg* arg, int number, uint32_t unitId)
{
    return TargetOf(arg != nullptr ? arg->GetVector2() : nullptr, number, unitId);
}

// The object an id argument names; null for other argument kinds.
GameObject* ObjectOf(const MessageArg* arg)
{
    // The lookup yields null for a missing argument, a wrong kind, an absent object manager or an
    // unknown id, so callers need just one null test.
    ObjectManager* objects = WorldObjects();
    return HoldsId(arg) && objects != nullptr ? objects->FindObject(arg->GetUnsigned()) : nullptr;
}

// Sums the straight pieces between neighbouring points. A path with no point or a single one gives
// 0, which can never trigger the detour voice.
float PathLength(const Polygon& path)
{
    float length = 0.0f;
    for (int32_t i = 1; i < path.mPoints.mCount; ++i)
        length += (path.mPoints.mData[i] - path.mPoints.mData[i - 1]).Length();
    return length;
}

// Draws a digit from 1 up to highDigit and puts its character into the name, so a draw of 3 passes
// '3'. highDigit has to stay at 9 or below, because '0' + 10 is no longer a digit.
std::string GeneralVoice(int highDigit)
{
    std::string name = std::string(VoicePrefix()) + "ga#.wav";
    SetVoiceDigit(name, static_cast<char>('0' + RandomUniformInt(1, highDigit)));
    return name;
}

} // namespace

// Picks in three steps, each able to override the one before: the message's own voice, then the
// general voice on a draw of 1, then the detour voice. The detour flag carries the per-message
// exceptions from the first step to the last.
std::string ChooseAcknowledgement(int message, float distanceSquared, float pathLength)
{
    const std::string prefix = VoicePrefix();
    std::string name;
    bool detour = true;
    switch (message) {
    case kMsgOrderMove:
        name = prefix + "ma1.wav";
        break;
    case kMsgOrderPatrol:
        name = prefix + "pa1.wav";
        break;
    case kMsgOrderDeployBridge:
        name = prefix + "bda1.wav";
        detour = false;
        break;
    case kMsgOrderRetrieveBridge:
        name = prefix + "bra1.wav";
        break;
    case kMsgOrderPlaceMines:
        name = prefix + "mda1.wav";
        break;
    case kMsgOrderClearMines:
        name = prefix + "mra1.wav";
        break;
    case kMsgOrderRally:
        name = GeneralVoice(5);
        detour = false;
        break;
    default:
        // Messages without a voice of their own leave with an empty name before the one-in-three
        // draw is made.
        return name;
    }
    if (OrderRandomInt(1, 3) == 1) {
        name = GeneralVoice(8);
        // The bridge-laying order takes its detour voice only here.
        detour = detour || message == kMsgOrderDeployBridge;
    }
    // Comparing squares avoids a root. For a straight distance of 500, 2 * 250000 = 500000: a path
    // of 800 (640000) counts as a detour, one of 700 (490000) does not. A negative pathLength has
    // to be ruled out first, since squaring would hide its sign.
    if (detour && pathLength >= 0.0f && 2.0f * distanceSquared < pathLength * pathLength)
        name = prefix + "dr.wav";
    return name;
}

bool PlatoonOrderController::IsLocal()
{
    const Unit* unit = GetUnit();
    return unit != nullptr && IsLocalPlayerForce(unit->mForce);
}

// Compares the straight distance from the platoon to the point with the length of the order's
// planned path. Orders that are not a MoveOrder pass -1 as length, which switches the detour rule
// off.
void PlatoonOrderController::Acknowledge(int message, const Vector3& point, bool flat, const Order* order)
{
    if (!IsLocal())
        return;
    // IsLocal has just returned true, which it does only when GetUnit gave a unit, so the result
    // is used here without another null test.
    const Vector3& from = GetUnit()->mPosition;
    const Vector3 d = point - from;
    // With flat set, height is left out. Callers that build their point from a Vector2 fill z with
    // 0, and counting that against the platoon's own height would distort the distance.
    const float distanceSquared = d.x * d.x + d.y * d.y + (flat ? 0.0f : d.z * d.z);
    const auto* move = dynamic_cast<const MoveOrder*>(order);
    const float length = move != nullptr ? PathLength(move->mPath) : -1.0f;
    PlayOrderVoice(ChooseAcknowledgement(message, distanceSquared, length));
}

// Used when a point is added to a running move or patrol. No order is created, so there is no path
// to measure and just a general voice is drawn, from 8 for a move and from 5 for a patrol.
void PlatoonOrderController::AcknowledgeWaypoint(int message)
{
    if (IsLocal())
        PlayOrderVoice(GeneralVoice(message == kMsgOrderMove ? 8 : 5));
}

void PlatoonOrderController::QueueAndAcknowledge(std::unique_ptr<Order> order, int message, const Vector3& point,
                                                 bool flat)
{
    // The raw pointer is taken before the move because the unique_ptr is empty afterwards. The
    // queue owns the order from then on, and the pointer serves only for the acknowledgement that
    // follows at once.
    const Order* made = order.get();
    PushBack(std::move(order));
    Acknowledge(message, point, flat, made);
}

// The controller's own handler runs first and the base queue then gets the same message in every
// case, so the base already sees whatever the handler did to the queue. Clearing the targets adds
// nothing to the count.
int PlatoonOrderController::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    int own = 0;
    switch (number) {
    case kMsgEnemySpotted: own = OnFiredOn(a1, a2); break;
    case kMsgOrderAttack: own = OnAttack(a2); break;
    case kMsgOrderMove: own = OnMove(a1, a2); break;
    case kMsgOrderRally: own = OnRally(a1); break;
    case kMsgOrderPatrol: own = OnPatrol(a1); break;
    case kMsgOrderDeployBridge: own = OnDeployBridge(a1); break;
    case kMsgOrderRetrieveBridge: own = OnRetrieveBridge(a2); break;
    case kMsgOrderPlaceMines: own = OnPlaceMines(a1, a2); break;
    case kMsgOrderClearMines: own = OnClearMines(a2); break;
    case kMsgMoveLocation: own = OnMoveLocation(a1, a2); break;
    case kMsgMoveRoam: own = OnMoveRoam(a1, a2); break;
    case kMsgMoveFollow: own = OnMoveFollow(a1); break;
    case kMsgMovePatrol: own = OnMovePatrol(a1); break;
    case kMsgSetBehavior: own = OnBehavior(a1, a2); break;
    case kMsgRequestArtillery: own = OnArtillery(a1); break;
    case kMsgTargetChanged: own = OnTargetAbandoned(a1, a2); break;
    case kMsgAddTarget: own = OnAddTarget(a2); break;
    case kMsgRemoveTarget: own = OnDropTarget(a2); break;
    case kMsgClearTargets: mTargets.Clear(); break;
    case kMsgResetTarget: own = OnClearDesignation(a1); break;
    default: break;
    }
    return own + OrderQueue::HandleMessage(number, a1, a2);
}

// ---- targets ----

int PlatoonOrderController::OnFiredOn(const MessageArg* a1, const MessageArg* a2)
{
    // Fired on: targets worth nothing make way for the shooter.
    Unit* unit = GetUnit();
    // The message is acted on only if the first id names an existing actor and the second is
    // kNoObjectId. A platoon that holds fire keeps its targets as they are. The count is 1 either
    // way.
    ObjectManager* objects = WorldObjects();
    if (!HoldsId(a1) || !HoldsId(a2) || a2->GetUnsigned() != kNoObjectId || objects == nullptr ||
        objects->FindActor(a1->GetUnsigned()) == nullptr ||
        (unit != nullptr && unit->mRulesOfEngagement == Unit::kRoeHoldFire))
        return 1;
    // The ids are collected first and dropped afterwards, because a drop message that comes back
    // to OnDropTarget removes entries from the very container this loop walks.
    std::vector<uint32_t> worthless;
    for (const auto& [id, target] : mTargets.mTargets) {
        // A designation adds 1000, so a target of value 0 comes to 0 or 1000 and is dropped with
        // or without it, while a value of 50 gives 50 or 1050 and stays. The sum is taken in 64
        // bits so that the addition cannot overflow a 32-bit value.
        const int64_t worth = static_cast<int64_t>(target->mValue) + (target->mDesignated ? 1000 : 0);
        if (worth == 0 || worth == 1000)
            worthless.push_back(id);
    }
    for (uint32_t id : worthless)
        SendDropTarget(id);
    return 1;
}

// Works as a toggle: an attack order on a target already held drops it, one on a new id registers
// it as designated. Unlike OnAddTarget it does not look at the rules of engagement, and it leaves
// the order queue alone.
int PlatoonOrderController::OnAttack(const MessageArg* a2)
{
    if (!HoldsId(a2))
        return 0;
    const uint32_t id = a2->GetUnsigned();
    if (OrderTarget* held = mTargets.Find(id)) {
        // The users are released while the entry still exists; after Remove the held pointer must
        // not be used.
        held->DropUsers();
        mTargets.Remove(id);
        return 0;
    }
    auto target = std::make_unique<OrderTarget>(id);
    target->mDesignated = true;
    mTargets.Add(target);
    return 0;
}

int PlatoonOrderController::OnTargetAbandoned(const MessageArg* a1, const MessageArg* a2)
{
    Arbiter* arbiter = WorldArbiter();
    if (!HoldsId(a1) || !HoldsId(a2))
        return 0;
    OrderTarget* target = mTargets.Find(a1->GetUnsigned());
    if (target == nullptr || arbiter == nullptr)
        return 0;
    const uint32_t vehicle = a2->GetUnsigned();
    // The platoon's own id in place of a vehicle's means that the platoon as a whole gives the
    // target up, so the target itself is dropped by message. With a vehicle's id the target stays
    // registered and only that vehicle leaves its user lists.
    if (vehicle == mUnitId) {
        SendDropTarget(a1->GetUnsigned());
        return 0;
    }
    MessageArg none1;
    MessageArg none2;
    // Erasing an id that is not in the list changes nothing, so the vehicle need not be a user of
    // this target.
    std::erase(target->mUsers1, vehicle);
    arbiter->SendToObjectId(vehicle, kMsgTargetLost, &none1, &none2);
    std::erase(target->mUsers2, vehicle);
    arbiter->SendToObjectId(vehicle, kMsgTargetLost, &none1, &none2);
    return 0;
}

// Registers a target without designating it, and ignores the message while the platoon holds fire.
// With no platoon found the rule cannot be checked and the target is added.
int PlatoonOrderController::OnAddTarget(const MessageArg* a2)
{
    Unit* unit = GetUnit();
    if (!HoldsId(a2) || (unit != nullptr && unit->mRulesOfEngagement == Unit::kRoeHoldFire))
        return 0;
    auto target = std::make_unique<OrderTarget>(a2->GetUnsigned());
    mTargets.Add(target);
    return 0;
}

int PlatoonOrderController::OnDropTarget(const MessageArg* a2)
{
    if (!HoldsId(a2))
        return 0;
    // A message for a target that is no longer registered has no effect, so repeated drops of the
    // same id are tolerated.
    if (OrderTarget* target = mTargets.Find(a2->GetUnsigned())) {
        target->DropUsers();
        mTargets.Remove(a2->GetUnsigned());
    }
    return 0;
}

// Takes back only the designation. The target stays registered with its users, but OnFiredOn no
// longer adds 1000 to its worth.
int PlatoonOrderController::OnClearDesignation(const MessageArg* a1)
{
    if (HoldsId(a1))
        if (OrderTarget* target = mTargets.Find(a1->GetUnsigned()))
            target->mDesignated = false;
    return 0;
}

int PlatoonOrderController::OnBehavior(const MessageArg* a1, const MessageArg* a2)
{
    if (HoldsId(a1)) {
        mBehavior = a1->GetInt();
        // A missing or non-finite distance keeps the previous one, so a message may change the
        // behaviour alone.
        mBehaviorDistance = FloatOr(a2, mBehaviorDistance);
    }
    return 0;
}

// ---- moves and patrols ----

int PlatoonOrderController::OnMove(const MessageArg* a1, const MessageArg* a2)
{
    const std::optional<Vector3> point = PointOf(a1, kMsgOrderMove, mUnitId);
    if (!point)
        return 0;
    // On an empty queue the point becomes a new order; while a move is in front it extends that
    // move's route instead, so successive messages build one route.
    if (IsEmpty()) {
        auto order = std::make_unique<MoveOrder>(mUnitId, *point);
        // The heading is read only when the order is created; a later message that adds a waypoint
        // has its second argument ignored. A float that is not finite leaves the heading the order
        // was constructed with.
        if (a2 != nullptr && a2->GetType() == kArgFloat)
            order->mFinalHeading = FloatOr(a2, order->mFinalHeading);
        QueueAndAcknowledge(std::move(order), kMsgOrderMove, *point, false);
    } else if (MoveOrder* move = FrontMove(kOrderMove)) {
        move->mRoute.push_back(*point);
        AcknowledgeWaypoint(kMsgOrderMove);
    } else {
        ClearQueue();
    }
    return 1;
}

// Only stores the point and arms it. The queue is not touched; CheckRegroup decides later whether
// the platoon goes there. A further rally message replaces the point.
int PlatoonOrderController::OnRally(const MessageArg* a1)
{
    const std::optional<Vector3> point = PointOf(a1, kMsgOrderRally, mUnitId);
    if (!point)
        return 0;
    mRallyPoint = *point;
    mRallyArmed = true;
    // The -1 for the path length says that no path has been planned, so the detour rule stays out.
    if (IsLocal())
        PlayOrderVoice(ChooseAcknowledgement(kMsgOrderRally, 0.0f, -1.0f));
    return 1;
}

int PlatoonOrderController::OnPatrol(const MessageArg* a1)
{
    const std::optional<Vector3> point = PointOf(a1, kMsgOrderPatrol, mUnitId);
    if (!point)
        return 0;
    if (IsEmpty()) {
        // Follows the same scheme as OnMove. FrontMove checks the type code, so a patrol point
        // extends a patrol and never a plain move, although both are handled as MoveOrder.
        QueueAndAcknowledge(std::make_unique<PatrolOrder>(mUnitId, *point), kMsgOrderPatrol, *point, false);
    } else if (MoveOrder* patrol = FrontMove(kOrderPatrol)) {
        patrol->mRoute.push_back(*point);
        AcknowledgeWaypoint(kMsgOrderPatrol);
    } else {
        ClearQueue();
    }
    return 1;
}

// ---- bridge and mine work ----

int PlatoonOrderController::OnDeployBridge(const MessageArg* a1)
{
    const std::optional<Vector2> point = FlatPointOf(a1, kMsgOrderDeployBridge, mUnitId);
    if (!point)
        return 0;
    // The queue is cleared only after the point has been accepted, so a message with an unusable
    // target leaves the running orders in place. The other bridge and mine handlers keep the same
    // order of steps.
    ClearQueue();
    QueueAndAcknowledge(std::make_unique<DeployBridgeOrder>(mUnitId, *point), kMsgOrderDeployBridge,
                        Vector3(point->x, point->y, 0.0f), true);
    return 1;
}

int PlatoonOrderController::OnRetrieveBridge(const MessageArg* a2)
{
    const GameObject* bridge = ObjectOf(a2);
    if (bridge == nullptr)
        return 0;
    ClearQueue();
    const Vector2 site(bridge->mPosition.x, bridge->mPosition.y);
    // The order gets the bridge's ground position and its id rather than the object pointer, which
    // is used only within this call.
    QueueAndAcknowledge(std::make_unique<RetrieveBridgeOrder>(mUnitId, site, bridge->mId), kMsgOrderRetrieveBridge,
                        bridge->mPosition, true);
    return 1;
}

int PlatoonOrderController::OnPlaceMines(const MessageArg* a1, const MessageArg* a2)
{
    const std::optional<Vector2> point = FlatPointOf(a1, kMsgOrderPlaceMines, mUnitId);
    if (!point)
        return 0;
    ClearQueue();
    QueueAndAcknowledge(std::make_unique<PlaceMinesOrder>(mUnitId, *point, FloatOr(a2, 0.0f)), kMsgOrderPlaceMines,
                        Vector3(point->x, point->y, 0.0f), true);
    return 1;
}

// Takes its site from the minefield object, so unlike OnPlaceMines it needs no point argument, and
// an id that names no object leaves the queue unchanged.
int PlatoonOrderController::OnClearMines(const MessageArg* a2)
{
    const GameObject* minefield = ObjectOf(a2);
    if (minefield == nullptr)
        return 0;
    ClearQueue();
    const Vector2 site(minefield->mPosition.x, minefield->mPosition.y);
    QueueAndAcknowledge(std::make_unique<ClearMinesOrder>(mUnitId, site, minefield->mId), kMsgOrderClearMines,
                        minefield->mPosition, true);
    return 1;
}

// ---- script orders ----

int PlatoonOrderController::OnMoveLocation(const MessageArg* a1, const MessageArg* a2)
{
    const GameObject* place = ObjectOf(a1);
    if (place == nullptr)
        return 0;
    const Vector2 site(place->mPosition.x, place->mPosition.y);
    Order* front = Front();
    // An unfinished location move is extended, and the call then counts 0 and ignores the second
    // argument. A finished one still at the front is replaced by a new order. The type code is
    // what makes the static_cast valid.
    if (front != nullptr && front->GetType() == kOrderMoveToLocation && !front->IsDone()) {
        static_cast<MoveToLocationOrder*>(front)->AppendWaypoint(site);
        return 0;
    }
    ClearQueue();
    auto order = std::make_unique<MoveToLocationOrder>(mUnitId, site, FloatOr(a2, -1.0f));
    // The flag has to be tested before the cast, since only objects carrying it are treated as a
    // KeyPath.
    if ((place->mFlags & kFlagKeyPath) != 0) {
        for (const Vector2& point : static_cast<const KeyPath*>(place)->mPoints) {
            // The first point with a negative coordinate ends the list: (100, 200), (300, 50),
            // (-1, -1) adds two waypoints after the site, and anything behind the third is not
            // read.
            if (point.x < 0.0f || point.y < 0.0f)
                break;
            order->AppendWaypoint(point);
        }
    }
    PushBack(std::move(order));
    return 1;
}

int PlatoonOrderController::OnMoveRoam(const MessageArg* a1, const MessageArg* a2)
{
    const GameObject* centre = ObjectOf(a1);
    if (centre == nullptr)
        return 0;
    ClearQueue();
    // The centre's position is copied when the order is made, so the area does not move along if
    // the object does later.
    PushBack(std::make_unique<RoamOrder>(mUnitId, Vector2(centre->mPosition.x, centre->mPosition.y),
                                         FloatOr(a2, 0.0f)));
    return 1;
}

int PlatoonOrderController::OnMoveFollow(const MessageArg* a1)
{
    const GameObject* leader = ObjectOf(a1);
    if (leader == nullptr)
        return 0;
    ClearQueue();
    // The leader is handed over by id, not by position as in OnMoveRoam.
    PushBack(std::make_unique<FollowOrder>(mUnitId, leader->mId));
    return 1;
}

int PlatoonOrderController::OnMovePatrol(const MessageArg* a1)
{
    const GameObject* place = ObjectOf(a1);
    Unit* unit = GetUnit();
    if (place == nullptr || unit == nullptr)
        return 0;
    const Vector2 site(place->mPosition.x, place->mPosition.y);
    Order* front = Front();
    // A patrol route in front is extended without asking whether it is done, and by the object's
    // own position only, even if that object is a key path.
    if (front != nullptr && front->GetType() == kOrderPatrolRoute) {
        static_cast<PatrolRouteOrder*>(front)->AppendWaypoint(site);
        return 1;
    }
    ClearQueue();
    std::vector<Vector2> points;
    if ((place->mFlags & kFlagKeyPath) != 0) {
        points.push_back(site);
        const auto& marks = static_cast<const KeyPath*>(place)->mPoints;
        // Here a mark with -1 in either coordinate is skipped and the loop goes on, unlike in
        // OnMoveLocation. Marks (10, 10), (-1, -1), (40, 40), (-1, -1) give a route of three
        // points, the site being the first.
        for (int i = 0; i < 4; ++i)
            if (marks[i].x != -1.0f && marks[i].y != -1.0f)
                points.push_back(marks[i]);
    } else {
        // An ordinary object gives a two-point route between where the platoon stands now and the
        // object.
        points = {Vector2(unit->mPosition.x, unit->mPosition.y), site};
    }
    Polygon route;
    // The array must have its size before the loop writes through mData.
    if (!route.mPoints.Resize(static_cast<int>(points.size())))
        return 0;
    for (size_t i = 0; i < points.size(); ++i)
        route.mPoints.mData[i] = points[i];
    PushBack(std::make_unique<PatrolRouteOrder>(mUnitId, route));
    return 1;
}

// An accepted request replaces everything queued: ClearQueue deletes the other orders first, so
// the request stands alone at the front. No acknowledgement is played from here.
int PlatoonOrderController::OnArtillery(const MessageArg* a1)
{
    const std::optional<Vector3> point = PointOf(a1, kMsgRequestArtillery, mUnitId);
    if (!point)
        return 0;
    ClearQueue();
    PushFront(std::make_unique<ArtilleryRequestOrder>(mUnitId, *point));
    return 1;
}
