// Something a platoon or a vehicle may fire at: a world object named by its
// id, or a fixed position. It keeps the vehicles that engage it in two user
// lists (one per fire class) and tells them when it disappears.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "core/Vector3.h"

class MessageArg;

class OrderTarget
{
public:
    // Not valid, a fresh local-only id from the object manager (kNoObjectId
    // without one).
    OrderTarget();
    // A position target with a fresh local-only id.
    explicit OrderTarget(const Vector3& point);
    // An object target: valid when the object exists, its value the
    // vehicle's score value; id kNoObjectId when the object is unknown.
    explicit OrderTarget(uint32_t objectId);
    OrderTarget(const OrderTarget&) = default;
    OrderTarget& operator=(const OrderTarget&) = default;
    virtual ~OrderTarget() = default;

    // Position targets always; object targets while the object exists, is
    // active, not waiting for deletion, not destroyed (unless designated)
    // and not a bridge.
    bool IsEngageable() const;
    // Re-targets to the object; an unknown object clears valid and visible.
    void SetObject(uint32_t objectId);
    // The point, or the object's position; a vanished object drops the
    // users, logs one line and gives the stored point.
    Vector3 GetPosition();
    // Sends message 40 to every user (when valid), then empties both lists.
    void DropUsers();

    // Stored forms. A failed read logs one line and leaves the target as it
    // was; read ids are appended to the user lists. A stored point the
    // shared place checks refuse fails the read.
    void Save(std::ostream& out) const;
    bool Load(std::istream& in);
    void Dump(std::ostream& out) const;
    bool Read(std::istream& in);

    bool mValid = false;
    Vector3 mPoint{0.0f, 0.0f, 0.0f};
    bool mIsPosition = false;
    bool mVisible = false;
    uint32_t mObjectId;
    int32_t mValue = 0;
    std::vector<uint32_t> mUsers1;
    std::vector<uint32_t> mUsers2;
    // Set by the attack order: stays engageable when its object is destroyed.
    bool mDesignated = false;
};

// The point a message (from an order, a weapon, a script or a peer) gives a
// vehicle, a shell or a bomb to aim at: false, with one line naming the
// message and the object, when the argument holds a point that is not a
// finite number, and false without a line when it holds no Vector3. A
// point off the map is brought onto it, with a line.
bool AimPointOf(const MessageArg* arg, int number, uint32_t objectId, Vector3& point);
