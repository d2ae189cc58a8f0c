// The platoon: the piece a player or a mission script commands, a world
// object without a model that leads up to five vehicles in numbered slots,
// keeps them in formation, records the enemies its vehicles see and, on the
// machine that runs it, owns the order controller that drives it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/String.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "units/Actor.h"
#include "units/PlatoonEngineSound.h"
#include "world/GameObject.h"

class PlatoonOrderController;
class Polygon;

class Unit : public GameObject
{
public:
    static constexpr int kVehicleSlots = 5;
    static constexpr float kSensorRange = 880.0f;
    static constexpr float kRadarSensorRange = 1500.0f;
    static constexpr int kFormationCount = 5;
    // Two entries per formation (even and odd rank step), platoon frame: x
    // forward along the heading, y to the left. Formation 0 has none.
    static const Vector3 kFormationOffsets[2 * kFormationCount];
    // Bytes of the template record after GameObject's.
    static constexpr int kTemplateNameSize = 32;
    static constexpr int kTemplateSize = kVehicleSlots * kTemplateNameSize + 8;
    // Contact bit of an object reported without a vehicle.
    static constexpr int kUnreportedBit = 15;
    // Commander profiles 0..21.
    static constexpr int kCommanderCount = 22;
    // Rules of engagement (mRulesOfEngagement, message 75): fire at will at
    // whatever is seen, fire only at those that fired on the platoon, or
    // acquire nothing and never fire.
    static constexpr int32_t kRoeFreeFire = 1;
    static constexpr int32_t kRoeReturnFire = 2;
    static constexpr int32_t kRoeHoldFire = 3;

    Unit();
    // Copies the slots, count, platoon index, commander, rules of engagement
    // and the loss and height flags; the rest starts afresh.
    Unit(const Unit& other);
    ~Unit() override;

    GameObject* Clone() const override;
    void BindResources(FILE*) override {}
    void Update(float dt) override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;
    bool ReadTemplate(FILE* file) override;
    void Register() override;

    // Queries.
    // The vehicle of slot 0..4; null for an empty slot or any other slot.
    Actor* GetVehicle(int slot) const
    {
        return slot >= 0 && slot < kVehicleSlots ? mVehicles[slot] : nullptr;
    }
    // The slot whose vehicle has the id, -1 when none.
    int16_t GetVehicleSlot(uint32_t vehicleId) const;
    uint32_t GetVehicleCount() const { return mVehicleCount; }
    // The slots whose vehicle is not destroyed.
    int CountLiveVehicles() const
    {
        int live = 0;
        for (const Actor* vehicle : mVehicles)
            live += vehicle != nullptr && vehicle->mDamageState != PhysicalObject::kDestroyed ? 1 : 0;
        return live;
    }
    // The point of a slot for a heading (its cosine and sine) and a
    // formation; slot 0 and formations outside 1..4 stand on the platoon.
    void GetFormationPosition(int slot, float cosHeading, float sinHeading, int formation, Vector2& out) const;
    // Some vehicle in a slot is active, not destroyed and able to carry out
    // the message.
    virtual bool AnyVehicleCan(int message) const;
    // Sensor radius 880, or 1500 with a non-jamming electronic-warfare
    // vehicle aboard (none jamming), times the sensor scale; true when the
    // point lies strictly inside it on the ground plane.
    bool IsPointInSensorRange(const Vector3& point);
    // Inside the sensor radius and seen by a vehicle in a slot (slot order);
    // with firstOnly only the first vehicle is asked.
    bool CanSeePoint(const Vector3& point, bool firstOnly);
    // The first live vehicle's position, or the platoon's own without one or
    // with the CenterMass switch on.
    void GetReferencePosition(Vector3& out) const;
    bool IsSelected() const;
    bool IsJamming() const;
    // The type code of the front order, 0 without one.
    int GetCurrentOrderType() const;
    // -1 without a controller, 0 unless the front order is a scripted move
    // (13..16), else its type code.
    int GetScriptedMoveType() const;
    // The behaviour mode the order controller keeps (message 61); 0 without
    // a controller.
    virtual int32_t GetBehavior() const;
    // The lowest speed limit of the vehicles in the slots (wrecks
    // included) times the console's speed factor; 0 without vehicles.
    float GetSlowestSpeed() const;
    // A vehicle that is not destroyed has a weapon that reaches the point.
    bool CanAnyVehicleReach(const Vector3& point) const;
    // The points of the order controller's current path; 0 without one.
    int GetPathPointCount() const;
    // What the camera marks on a followed platoon: the positions of the
    // order controller's targets, newest first (none without a controller),
    // and its front move order's route (false without one).
    void GetOrderTargetPositions(std::vector<Vector3>& out) const;
    // The platoon as the log names it: "force 1's platoon A" (its letter
    // in the force's list, or its id when it has none there).
    std::string LogName() const;
    bool GetFrontOrderRoute(Polygon& out) const;
    // The contact's slot mask; false and 0 when the object is no contact.
    bool LookupContact(uint32_t id, int16_t& mask) const;

    // Commands.
    void SetSelected(bool selected)
    {
        for (Actor* vehicle : mVehicles)
            if (vehicle != nullptr)
                vehicle->mSelected = selected;
    }
    virtual void MarkControllerSelected();
    virtual void ClearControllerSelected();
    // Chooses and starts the platoon's engine sounds; selected tells whether
    // it is the local force's selected platoon.
    virtual void UpdateEngineSounds(bool selected);
    bool AddVehicle(uint32_t vehicleId);
    bool RemoveVehicle(uint32_t vehicleId);
    bool SwapVehicleSlots(int a, int b);
    void CreateVehicles();
    void OnContactSpotted(uint32_t objectId, uint32_t vehicleId);
    void OnContactLost(uint32_t objectId, uint32_t vehicleId);
    void ClearContacts();
    // Makes the order controller (message 12) when this machine runs the
    // platoon; at most one.
    void CreateOrderController();

    // Whether the platoon can take the order message at the point or target.
    bool IsOrderValid(int message, bool hasPoint, const Vector2& point, bool hasTarget, GameObject* target);

    // Fields.
    int32_t mFormation = 3;
    // Vehicle template names waiting to be built, at most 5.
    std::deque<String> mVehicleNames;
    // Spotted object id -> mask of the slots that see it (bit 15: reported
    // without a vehicle).
    std::map<uint32_t, int16_t> mContacts;
    // Not owned: the object manager owns the vehicles. A destroyed vehicle
    // keeps its slot until another takes it.
    Actor* mVehicles[kVehicleSlots] = {};
    uint32_t mVehicleCount = 0;
    std::unique_ptr<PlatoonOrderController> mOrderController;
    // The platoon's slot 0..15 in its force; written by the force.
    int32_t mPlatoonIndex = 0;
    // The commander profile's index.
    int32_t mCommander = 0;
    int32_t mRulesOfEngagement = kRoeFreeFire;
    // The platoon's one engine sound and its ramp (not saved; chosen again
    // after every read and clone).
    PlatoonEngineSound mEngineSounds;
    bool mDestroyedHandled = false;
    bool mHighAltitude = false;
    bool mHeightReached = true;
    bool mFortified = false;
    bool mCamouflaged = false;
    // The two stored set-ups (message 102).
    std::deque<String> mSetupNames1;
    std::deque<String> mSetupNames0;
    Vector3 mSetupPosition1{0.0f, 0.0f, 0.0f};
    Vector3 mSetupPosition0{0.0f, 0.0f, 0.0f};
    float mSetupHeading1 = 0.0f;
    float mSetupHeading0 = 0.0f;
    // Where the log last placed the platoon (not saved; a copy starts
    // afresh).
    bool mTracked = false;
    Vector2 mTrackedAt{0.0f, 0.0f};

private:
    // The contact bit of a reporting vehicle: its slot, 15 for no vehicle,
    // -1 for a vehicle outside the platoon.
    int ContactBit(uint32_t vehicleId) const;
    bool IsLocalForce() const;
    void SendReportPositions();
    // HandleMessage's answers, one per kind or group of kinds; each returns
    // what the platoon itself owned of the message.
    int OnOrderMessage(int number, MessageArg* a1, MessageArg* a2);
    int PassToController(int number, MessageArg* a1, MessageArg* a2);
    void OnSetHeading(const MessageArg* a1);
    int OnUnitsLoaded();
    void OnSetActive(int number, MessageArg* a1, MessageArg* a2);
    int OnEnemySpotted(int number, MessageArg* a1, MessageArg* a2);
    int OnEnemyLost(const MessageArg* a1, const MessageArg* a2);
    int OnTargetOrder(int number, MessageArg* a1, MessageArg* a2);
    int OnMoveOrder(int number, MessageArg* a1, MessageArg* a2);
    void OnElectronicWarfare(int number, MessageArg* a1, MessageArg* a2);
    int OnConcealment(int number, MessageArg* a1, MessageArg* a2);
    void OnSetHeight();
    void OnSetFormation(const MessageArg* a1);
    void OnSetROE(const MessageArg* a1);
    int OnMoveVehicleToPlatoon(const MessageArg* a1, const MessageArg* a2);
    int OnAddVehicle(const MessageArg* a1);
    int OnRemoveVehicle(const MessageArg* a1);
    int OnSwapVehicles(const MessageArg* a1, const MessageArg* a2);
    void OnSetupAddVehicle(const MessageArg* a2);
    void OnSetupRemoveVehicle(const MessageArg* a2);
    void OnSetupLock(const MessageArg* a1);
    void OnSetCommander(const MessageArg* a1);
    void ApplyConcealment(int number, MessageArg* a1, MessageArg* a2, int& own);
    void TransferVehicle(uint32_t vehicleId, uint32_t platoonId, int& own);
    void SwitchSetup(bool toFirst);
    void HandleLoss();
    // One log line each time the platoon has come kTrackStep from where
    // the log last placed it, so that its way can be followed there on
    // every machine of a network game.
    void TrackInLog();
    bool IsMoveOrderValid(int message, const Vector2& point) const;
    bool IsBridgeOrderValid(bool hasTarget, GameObject* target, bool hasPoint, const Vector2& point) const;
    // The radio voices of the local force's platoons.
    void PlayVoice(const char* name) const;
    void PlayLostVoice() const;
    void PlayHeightOrderVoice() const;
    void PlayHeightReachedVoice() const;
    void PlayConcealVoice(int number) const;
    void PlayElectronicWarfareVoice() const;
    // Shared by the binary and text readers once their fields are read.
    struct ReadFields;
    void ApplyState(const ReadFields& fields);
    // Takes a controller read from a state, bound to this platoon.
    void AdoptController(std::unique_ptr<PlatoonOrderController> controller);
};
