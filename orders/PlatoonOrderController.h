// The per-platoon order controller: turns order messages into queued
// orders with their radio acknowledgements, runs the front order, keeps the
// platoon's targets, acquires them and spreads the platoon's fire every
// 1.5 s, falls back to the rally point and reports minefields that a
// mine-clearing platoon sees.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/Vector2.h"
#include "core/Vector3.h"
#include "orders/Order.h"
#include "orders/TargetRegistry.h"

class Actor;
class Force;
class GameObject;
class MessageArg;
class MoveOrder;
class Polygon;
class Unit;

class PlatoonOrderController : public OrderQueue
{
public:
    // Seconds of game time between two acquisition cycles.
    static constexpr float kAcquisitionInterval = 1.5f;
    // Targets farther than this from the platoon are dropped (squared).
    static constexpr float kTargetReachSquared = 1000000.0f;
    // Minefields strictly within this of a mine-clearing platoon are
    // reported (squared: 880²).
    static constexpr float kMinefieldReportSquared = 774400.0f;

    PlatoonOrderController() = default;
    PlatoonOrderController(const PlatoonOrderController&) = delete;
    PlatoonOrderController& operator=(const PlatoonOrderController&) = delete;
    ~PlatoonOrderController() override = default;

    // Looks the platoon up by id when none is cached; once found, keeps the
    // id and enables the controller.
    void BindToUnit(uint32_t unitId);
    bool IsBound() const { return mEnabled; }
    // The cached platoon, looked up again by id when null.
    Unit* GetUnit();

    // Rally check, front order, target upkeep, then every 1.5 s of game
    // time acquisition, fire distribution and the minefield report.
    void Update(float dt) override;
    // The order messages 30, 48-62 and 84-88; the own count plus the
    // queue's result for the same message.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;
    // Sends the platoon to its armed rally point when its rules of
    // engagement say so.
    void CheckRegroup();

    // Turns the platoon's contacts into targets (messages 85 and 86).
    void AcquireTargets();
    // Gives idle vehicles the least engaged targets and moves busy ones to
    // less engaged targets (messages 36 and 40).
    void DistributeFire();

    // Clears bit (1 << slot) in every contact of the platoon.
    void ClearVehicleContactBit(int slot);
    // Exchanges the bits of two slots in every contact.
    void SwapVehicleContactBits(int i, int j);

    // The front order, for the map, camera and screens.
    int GetOrderCount() const { return static_cast<int>(GetLength()); }
    // Type code of the front order; 0 for an empty queue.
    int GetFrontOrderType() const;
    // The front move order's (type 1) path; false otherwise.
    bool GetFrontOrderRoute(Polygon& out) const;
    // Appends the registered targets' positions, newest first.
    void GetTargetPositions(std::vector<Vector3>& out) const;
    // The front move order's (type 1) path index; -1 otherwise.
    int GetFrontOrderPathIndex() const;
    // Points of the front move order's path; 0 without a move order.
    int GetPathPointCount() const;
    // The front move or patrol order's (types 1 and 4) waypoints and the
    // index of the one driven to; false and -1 otherwise.
    bool GetFrontOrderWaypoints(std::vector<Vector3>& out) const;
    int GetFrontOrderWaypointIndex() const;
    const Vector3& GetRallyPoint() const { return mRallyPoint; }
    bool IsRallyArmed() const { return mRallyArmed; }

    // ---- stored (Write/ReadPlatoonOrderController*), after the queue ----
    TargetRegistry mTargets;
    bool mSpare = false;
    float mLastAcquisitionTime = 0.0f;
    int32_t mBehavior = 0;
    Vector3 mRallyPoint{0.0f, 0.0f, 0.0f};
    bool mRallyArmed = false;
    float mBehaviorDistance = 0.0f;
    uint32_t mUnitId = 0xFFFFFFFFu;
    // ---- not stored ----
    Unit* mUnit = nullptr;
    bool mSelected = false;

private:
    // Sends to the platoon: straight to it for a local id, else routed.
    void SendToPlatoon(int number, MessageArg a1, MessageArg a2);
    void SendDropTarget(uint32_t targetId);
    // Cancels the front order, then deletes every order.
    void ClearQueue();
    MoveOrder* FrontMove(int type) const;

    // The steps of Update.
    void RunFrontOrder(Unit& unit, Force* force, float dt);
    void DropFarTargets(Unit& unit);
    void RunCycle(Unit& unit, Force* force);
    void ReportMinefields(Unit& unit, Force* force);

    // Fire distribution: passes 1-2 (idle vehicles) and 3-4 (busy ones).
    void GiveIdleTarget(Actor& vehicle, bool firstClass);
    void MoveToLessEngaged(const Unit& unit, Actor& vehicle, bool firstClass);

    // One function per order message; each returns the own count.
    int OnFiredOn(const MessageArg* a1, const MessageArg* a2);
    int OnAttack(const MessageArg* a2);
    int OnMove(const MessageArg* a1, const MessageArg* a2);
    int OnRally(const MessageArg* a1);
    int OnPatrol(const MessageArg* a1);
    int OnDeployBridge(const MessageArg* a1);
    int OnRetrieveBridge(const MessageArg* a2);
    int OnPlaceMines(const MessageArg* a1, const MessageArg* a2);
    int OnClearMines(const MessageArg* a2);
    int OnMoveLocation(const MessageArg* a1, const MessageArg* a2);
    int OnMoveRoam(const MessageArg* a1, const MessageArg* a2);
    int OnMoveFollow(const MessageArg* a1);
    int OnMovePatrol(const MessageArg* a1);
    int OnBehavior(const MessageArg* a1, const MessageArg* a2);
    int OnArtillery(const MessageArg* a1);
    int OnTargetAbandoned(const MessageArg* a1, const MessageArg* a2);
    int OnAddTarget(const MessageArg* a2);
    int OnDropTarget(const MessageArg* a2);
    int OnClearDesignation(const MessageArg* a1);
    // Appends a new order and acknowledges it.
    void QueueAndAcknowledge(std::unique_ptr<Order> order, int message, const Vector3& point, bool flat);

    // Acknowledgements (local force only).
    bool IsLocal();
    void Acknowledge(int message, const Vector3& point, bool flat, const Order* order);
    void AcknowledgeWaypoint(int message);
};

// Stored forms: the queue, the registry, then the seven fields. A failed
// read logs one line, sets the stream's fail bit and leaves the controller
// as it was.
std::ostream& WritePlatoonOrderControllerBinary(std::ostream& out, const PlatoonOrderController& controller);
std::istream& ReadPlatoonOrderControllerBinary(std::istream& in, PlatoonOrderController& controller);
std::ostream& WritePlatoonOrderControllerText(std::ostream& out, const PlatoonOrderController& controller);
std::istream& ReadPlatoonOrderControllerText(std::istream& in, PlatoonOrderController& controller);

// Why the loader would refuse the places the controller keeps (its moves'
// route and path points, its rally point) as they stand, field naming
// which, or null. The readers refuse a record by this check, and a save is
// refused by it alike.
const char* StoredPlacesFault(const PlatoonOrderController& controller, const char*& field);

// The acknowledgement voice of an order message with the game's draws:
// the one-in-three general voice, and the detour voice when the planned
// path is more than √2 times the straight distance (distanceSquared and
// pathLength < 0: no detour rule).
std::string ChooseAcknowledgement(int message, float distanceSquared, float pathLength);
