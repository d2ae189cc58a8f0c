// The per-vehicle order controller: runs the vehicle's own order queue,
// keeps it at its station point, turns it toward its target, spots every
// 6 s and fires its weapons.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>

#include "core/RepeatedRefusals.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "orders/Order.h"
#include "terrain/Polygon.h"

class Actor;
class Force;
class GameObject;
class MessageArg;
class Unit;
class Weapon;

// Object id to the game time of the first sighting of the current one.
class SpottedTimeMap
{
public:
    std::map<uint32_t, float> mEntries;
};

class VehicleOrderController : public OrderQueue
{
public:
    // Sighting constants.
    static constexpr float kSpottingRadius = 1500.0f;
    static constexpr float kNearSightSquared = 86142.25f;   // 293.5²
    static constexpr float kWideSightSquared = 344569.0f;   // 587²
    static constexpr float kNarrowSightSquared = 774400.0f; // 880²
    static constexpr float kJammerReach = 1200.0f;
    static constexpr float kSightingHold = 12.0f;
    static constexpr float kCheckInterval = 6.0f;
    // A new controller's first check falls within this many seconds of
    // the battle's start: the furthest any check lies ahead of the clock.
    static constexpr float kFirstCheckSpread = 12.0f;
    static constexpr float kStationArrival = 7.5f;
    static constexpr float kPathPointArrivalSquared = 64.0f;

    // Looks the vehicle up; when found, caches it, takes its x, y as the
    // station point, draws the first check time and enables the controller.
    explicit VehicleOrderController(uint32_t vehicleId = 0xFFFFFFFFu);
    VehicleOrderController(const VehicleOrderController&) = delete;
    VehicleOrderController& operator=(const VehicleOrderController&) = delete;
    ~VehicleOrderController() override;

    // Looks the vehicle up; when found, caches it, stores the id and enables.
    void BindVehicle(uint32_t vehicleId);
    // The station point; always true.
    virtual bool GetPosition(Vector2& out) const;

    void Update(float dt) override;
    // Messages 45 (station point) and 63 (vehicle order); the vehicle also
    // forwards 19 and 49. Own count plus the queue's.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;

    // One spotting check against the platoon's force.
    void UpdateSpotting(Force* force);
    // Steers toward the station point (empty queue only); sends message 46.
    void StepToStation();
    // Whether a path must be planned from x to the station point p.
    static bool NeedsPath(const Vector2& p, const Vector2& x, Actor* vehicle);
    // The drive vector toward point; false (zero vector) within 7.5 units.
    bool ComputeSteering(const Vector2& point, Vector2& drive) const;
    // Bends drive away from the first vehicle touched within 10 s; false
    // when nothing was changed.
    bool AvoidCollisions(Vector2& drive) const;

    Actor* GetVehicle() const { return mVehicle; }

    float mNextCheckTime = 0.0f;
    SpottedTimeMap mSpotted;
    uint32_t mVehicleId = 0xFFFFFFFFu;
    Actor* mVehicle = nullptr;
    Vector2 mStationPoint{0.0f, 0.0f};
    int32_t mPathIndex = 0;
    Polygon mStationPath;

private:
    // Station points refused: an order that keeps sending a bad one sends
    // it on every tick.
    RepeatedRefusals mStationRefusals;

    // A message to the controller's own vehicle, addressed by the pointer it
    // holds (the same delivery as by its id, without the look-up).
    void SendToVehicle(int number, const MessageArg* a1 = nullptr, const MessageArg* a2 = nullptr);
    // The vehicle's top speed times the global speed factor.
    float TopSpeed() const;
    void OnReportPosition(const MessageArg* a1);
    int OnVehicleQuery(const MessageArg* a1);
    // Cancels the front order, then deletes every order.
    void ClearQueue();
    // The steps of Update.
    void AgeOutSightings();
    void RunOrders(float dt);
    // Plans the station path when NeedsPath says so; steer gets the first
    // path point to drive to.
    void PlanStationPath(Vector2& steer);
    void FaceTarget(const Unit& platoon);
    void UpdateFire(Unit& platoon, const Force* force);
    void FireWeapons(Unit& platoon, const Vector3& target);
    bool WeaponMayFireAt(const Weapon& weapon, const GameObject& target) const;
    void ReportShot(const Unit& platoon, const GameObject& target);
    // The sight factor R of a spotting check.
    float SightFactor(const Force* force) const;
    // Whether the check sees the object; jammedNear: a jammer within 1200.
    bool Sees(const Force* force, const Unit* platoon, GameObject& object, float sight, bool jammedNear);
    // The announcer or the player's camera already knows the object.
    bool SharedKnowledge(const Force* force, const Unit* platoon, uint32_t id) const;
    // The force's announcer's platoon slots for the object; false when it
    // lists none.
    static bool AnnouncerSlots(const Force& force, uint32_t id, uint32_t& slots);
    // Upkeep of the spotted map against this check's set: 31 for lost, 30
    // for new sightings.
    void ReportSightings(const SpottedTimeMap& seen);
    // Messages 84 to the platoon and 40 to the vehicle, when it has a
    // target id.
    void AbandonTarget();
};

// Stored forms: the queue, next check time, the spotted map, station point,
// path index, station path, vehicle id. A failed read logs one line, sets
// the stream's fail bit and leaves the controller as it was.
std::ostream& WriteVehicleOrderControllerBinary(std::ostream& out, const VehicleOrderController& controller);
std::istream& ReadVehicleOrderControllerBinary(std::istream& in, VehicleOrderController& controller);
std::ostream& WriteVehicleOrderControllerText(std::ostream& out, const VehicleOrderController& controller);
std::istream& ReadVehicleOrderControllerText(std::istream& in, VehicleOrderController& controller);
// Why the loader would refuse the places the controller keeps (its station
// point and path) as they stand, field naming which, or null. The readers
// refuse a record by this check, and a save is refused by it alike.
const char* StoredPlacesFault(const VehicleOrderController& controller, const char*& field);
std::ostream& WriteSpottedTimeMapBinary(std::ostream& out, const SpottedTimeMap& map);
std::ostream& WriteSpottedTimeMapText(std::ostream& out, const SpottedTimeMap& map);
