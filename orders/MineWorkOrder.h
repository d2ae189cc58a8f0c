// Laying and clearing mines. The platoon drives to a point 200 units from
// the site on its own side; its mine vehicle (the able one in the highest
// slot) drives to the site and spends 30 seconds of game time driving
// about within 120 units of it; then the force lays a minefield there (or
// the minefield is cleared), the vehicle returns to the formation and the
// order completes with a voice.
#pragma once

#include "orders/MoveToLocationOrder.h"

class RandomGenerator;

// What the placing and the clearing order share: the work states, the
// vehicle and the timing of the wander about the site.
class MineWorkOrder : public MoveToLocationOrder
{
public:
    enum WorkState : uint32_t
    {
        kApproach = 0,
        kToSite = 1,
        kWorking = 2,
        kReturning = 3,
        kFinished = 4,
    };
    static constexpr float kApproachDistance = 200.0f;
    static constexpr float kReach = 8.0f;
    // Seconds of game time at the site.
    static constexpr float kWorkTime = 30.0f;
    // The wander points lie within this of the site on each axis.
    static constexpr float kWanderRange = 120.0f;

    void Update(float dt) override;
    // At the end of the approach: picks the vehicle and sends it to the site.
    void NextWaypoint() override;
    // Message 47, the script handler, done; the voice for the local player
    // and the action buttons.
    void Complete() override;

    // ---- stored after the location body, each kind in its own order ----
    WorkState mWorkState = kApproach;
    uint32_t mVehicleId = 0xFFFFFFFFu;
    Vector2 mSite{0.0f, 0.0f};
    // Where the vehicle drives while working; afterwards its return point.
    Vector2 mWanderPoint{0.0f, 0.0f};
    float mWorkEnd = 0.0f;

protected:
    // The location order to the site, without a heading.
    MineWorkOrder(uint32_t unitId, const Vector2& site) : MoveToLocationOrder(unitId, site, -1.0f) {}

    // The 30 seconds are over: lay or clear; false when the work is off
    // (the order was cancelled).
    virtual bool FinishSiteWork() = 0;
    // The generator of the wander points.
    virtual RandomGenerator* WanderRandom() const = 0;
    // The voice stem: "mdd1.wav" or "mrd1.wav".
    virtual const char* DoneVoice() const = 0;
    // The clearing order keeps calling its vehicle back every tick.
    virtual bool CallsBack() const = 0;

    // The point 200 units from base toward the platoon (base itself when
    // they coincide).
    Vector2 ApproachPoint(const Vector2& base) const;
    // The shared fields as stored, minus the kind's own.
    bool ReadWorkText(std::istream& in);
    bool ReadWorkBinary(std::istream& in);
    void WriteWorkBinary(std::ostream& out) const;
    void WriteWorkText(std::ostream& out) const;

private:
    // Every change of the work state after the order is made or read.
    void SetWorkState(WorkState next, const char* why);
    static const char* WorkStateName(WorkState state);
    void UpdateToSite(Actor* vehicle);
    void UpdateWorking(Actor* vehicle);
    void UpdateReturning(Actor* vehicle);
};

