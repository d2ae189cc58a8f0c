// Taking up a bridge: the platoon drives to the near end of a laid bridge
// that nobody uses; its bridgelayer moves onto the end, faces along the
// bridge, folds it and takes it up, then returns to the formation.
#pragma once

#include "orders/MoveToLocationOrder.h"

class Bridge;

class RetrieveBridgeOrder : public MoveToLocationOrder
{
public:
    // The work, after the approach; numbered as stored.
    enum WorkState : uint32_t
    {
        kApproach = 0,
        kToEnd = 1,
        kTakingUp = 2,
        kArmFolding = 3,
        kReturning = 4,
        kFinished = 5,
    };
    static constexpr float kEndReach = 7.5f;
    static constexpr float kHeadingTolerance = 0.3f;
    static constexpr float kReturnReach = 8.0f;

    // The ignored point is the bridge's position, as the controller passes
    // it. Valid when the bridge is laid, free and reached by a path through
    // one of its ends.
    RetrieveBridgeOrder(uint32_t unitId, const Vector2& ignored, uint32_t bridgeId);

    bool ReadText(std::istream& in) override;
    bool WriteText(std::ostream& out) override;
    bool ReadBinary(std::istream& in) override;
    bool WriteBinary(std::ostream& out) override;
    // Message 47; a half-done take-up is undone (the arm unfolds again, the
    // bridge comes back); not valid.
    void Cancel() override;
    // Message 47, the finished-order script handler, done; no voice.
    void Complete() override;
    void Update(float dt) override;
    // At the end of the approach: picks the layer and sends it to the end.
    void NextWaypoint() override;

    // The bridge of the id, when it is still there.
    Bridge* FindBridge() const;

    // ---- stored after the location body (layer and bridge as ids) ----
    WorkState mWorkState = kApproach;
    uint32_t mLayerId = 0xFFFFFFFFu;
    // The bridge end the path reaches; after the take-up the layer's
    // return point.
    Vector2 mWorkPoint{0.0f, 0.0f};
    uint32_t mBridgeId = 0xFFFFFFFFu;

private:
    // Every change of the work state after the order is made or read.
    void SetWorkState(WorkState next, const char* why);
    static const char* WorkStateName(WorkState state);
    // The direction the layer faces on the bridge end: the path's
    // second-last segment, or its last with fewer than three points.
    float ApproachHeading() const;
    bool FindWorkPoint(const Bridge& bridge);
    void UpdateToEnd(Actor* layer);
    void UpdateTakingUp(Actor* layer);
    void UpdateArmFolding(Actor* layer);
};
