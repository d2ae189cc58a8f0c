// Laying a bridge: the platoon's bridgelayer puts a bridge across the gap
// (water, or other ground the land containment leaves out) next to a
// clicked point. The platoon stops 200 units short of the site, facing
// across; the layer drives alone to the bridge start, turns, lays the
// bridge from bank to bank and returns to its place in the formation.
#pragma once

#include "orders/MoveToLocationOrder.h"

class DeployBridgeOrder : public MoveToLocationOrder
{
public:
    // The work, after the approach; numbered as stored.
    enum WorkState : uint32_t
    {
        kApproach = 0,
        kToStart = 1,
        kLaying = 2,
        kReturning = 3,
        kFinished = 4,
    };
    // A clicked point on land must lie this close to the bank.
    static constexpr float kBankReach = 75.0f;
    // The widest gap a bridge spans (about).
    static constexpr float kMaxGap = 250.0f;
    // The platoon waits this far before the bridge start.
    static constexpr float kWaitShort = 200.0f;
    // The layer counts as at the start within this, and as facing across
    // within kHeadingTolerance.
    static constexpr float kStartReach = 7.5f;
    static constexpr float kHeadingTolerance = 0.3f;
    // The layer is back in the formation within this.
    static constexpr float kReturnReach = 8.0f;

    DeployBridgeOrder(uint32_t unitId, const Vector2& clicked);

    bool ReadText(std::istream& in) override;
    bool WriteText(std::ostream& out) override;
    bool ReadBinary(std::istream& in) override;
    bool WriteBinary(std::ostream& out) override;
    // Message 47; while laying the arm folds back; not valid.
    void Cancel() override;
    // Message 47, the finished-order script handler, done (the voice is
    // played by the update).
    void Complete() override;
    void Update(float dt) override;
    // At the end of the approach: picks the layer and sends it to the start.
    void NextWaypoint() override;

    // Where the bridge goes for a click: from 25 units onto the bank nearer
    // the platoon to 15 units onto the far one; false when there is no bank
    // near the click or no far bank within the widest gap.
    bool PlanBridgeSite(const Vector2& clicked);

    // ---- stored after the location body (the layer as its id) ----
    WorkState mWorkState = kApproach;
    uint32_t mLayerId = 0xFFFFFFFFu;
    Vector2 mReturnPoint{0.0f, 0.0f};
    Vector2 mStartPoint{0.0f, 0.0f};
    float mBridgeHeading = 0.0f;
    Vector2 mBridgeStart{0.0f, 0.0f};
    Vector2 mBridgeEnd{0.0f, 0.0f};

private:
    // Every change of the work state after the order is made or read.
    void SetWorkState(WorkState next, const char* why);
    static const char* WorkStateName(WorkState state);
    // A stored work state in range and finite points and heading.
    bool IsStoredWorkValid(uint32_t state) const;
    void UpdateToStart(Actor* layer);
    void UpdateLaying(Actor* layer);
    void UpdateReturning(Actor* layer);
    void PlayDoneVoice();
};

// Whether a vehicle's heading is close enough to the wanted one: the
// difference, taken as it is, within the tolerance of 0 or of a full turn.
bool IsHeadingClose(float heading, float wanted, float tolerance);
// A bridgelayer's arm is unfolding or folding; false for other vehicles.
bool IsBridgeArmMoving(const Actor* layer);
