// Platoon states on the wire: a client's report of its own platoons (9005),
// the server's numbered states of every platoon (10007, alone or packed into
// a 10013 batch), and the end of an order with the platoon's state (9006
// from the client, 10008 from the server).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/Vector2.h"
#include "core/Vector3.h"
#include "net/CommBuffer.h"
#include "net/GameMessageFields.h"
#include "net/NetworkMessage.h"

class GameObject;

inline constexpr uint16_t kUnitReportType = 9005;
inline constexpr uint16_t kOrderFinishedReportType = 9006;
inline constexpr uint16_t kUnitStateType = 10007;
inline constexpr uint16_t kOrderFinishedStateType = 10008;
inline constexpr uint16_t kUnitStateBatchType = 10013;

// Active and, for a physical object, not destroyed: a vehicle that the
// platoon states carry.
bool IsLiveVehicle(const GameObject& object);
// An object's id as the platoon states carry it: -1 for one without an id.
int StateObjectId(const GameObject& object);

// Platoon id -> the last sequence number built or applied on this machine.
using UnitSequenceMap = std::map<uint32_t, uint16_t>;
// The current session's map, or null without a session.
UnitSequenceMap* CurrentUnitSequences();

// Base of 9005 and 10007: the platoon and its live vehicles, packed.
class UnitStateBase : public NetworkMessage
{
public:
    static constexpr int kMaxVehicles = 5;

    bool Write(CommBuffer& buffer) const override;

    int mUnitId = -1;
    float mHeading = 0.0f;
    Vector3 mPosition{0.0f, 0.0f, 0.0f};
    int mCount = 0;
    bool mFull = false;
    int mVehicleIds[kMaxVehicles] = {-1, -1, -1, -1, -1};
    Vector2 mOrderPositions[kMaxVehicles] = {};
    MotionRecord mMotion[kMaxVehicles];

protected:
    // Invalid when platoon is null or not a Unit.
    UnitStateBase(uint16_t type, const GameObject* platoon, bool full);
    // Invalid on a failed read, a count above 5 or a position off the world.
    UnitStateBase(int8_t channel, CommBuffer& buffer);
    UnitStateBase(const UnitStateBase& other) = default;
};

// Serial-number order: seq is newer than last when (int16)(seq - last) > 0.
bool IsNewerSequence(uint16_t seq, uint16_t last);
// The platoon's next sequence number (1 for its first state, wrapping from
// 65535 to 0), recorded in the map.
uint16_t NextUnitSequence(UnitSequenceMap& sequences, int unitId);

// The server's numbered form of a platoon message: the fields of Base, then
// a u16 sequence.
template <class Base>
class SequencedState : public Base
{
public:
    bool Write(CommBuffer& buffer) const override { return Base::Write(buffer) && buffer.WriteUShort(mSequence); }

    uint16_t mSequence = 0;

protected:
    // Numbers a valid message from the map.
    template <class... Args>
    explicit SequencedState(UnitSequenceMap& sequences, const Args&... args) : Base(args...)
    {
        if (this->mValid)
            mSequence = NextUnitSequence(sequences, this->mUnitId);
    }
    SequencedState(int8_t channel, CommBuffer& buffer) : Base(channel, buffer)
    {
        if (this->mValid && !buffer.ReadUShort(&mSequence))
            this->Invalidate();
    }
    SequencedState(const SequencedState& other) = default;
};

class UnitReportMessage : public UnitStateBase
{
public:
    UnitReportMessage(const GameObject* platoon, bool full);
    UnitReportMessage(int8_t channel, CommBuffer& buffer);
    UnitReportMessage(const UnitReportMessage& other) = default;

    std::unique_ptr<NetworkMessage> Clone() const override;
    // On the server: refused (one line) unless the sender holds the
    // platoon's force; applies the report within the tolerance and answers
    // a disputed full report with a full 10007 to the sender alone.
    void Dispatch(MessageDispatcher& handler) override;
};

class UnitStateMessage : public SequencedState<UnitStateBase>
{
public:
    // Numbers the state: sequence = the platoon's entry in sequences + 1.
    UnitStateMessage(const GameObject* platoon, bool full, UnitSequenceMap& sequences);
    UnitStateMessage(int8_t channel, CommBuffer& buffer);
    UnitStateMessage(const UnitStateMessage& other) = default;

    std::unique_ptr<NetworkMessage> Clone() const override;
    // On a client: applies a state newer than the last one of its platoon.
    void Dispatch(MessageDispatcher& handler) override;
};

// Base of 9006 and 10008: every occupied slot, always with motion.
class UnitFinishBase : public NetworkMessage
{
public:
    static constexpr int kMaxVehicles = 5;

    bool Write(CommBuffer& buffer) const override;

    int mUnitId = -1;
    float mHeading = 0.0f;
    Vector3 mPosition{0.0f, 0.0f, 0.0f};
    int mCount = 0;
    int mVehicleIds[kMaxVehicles] = {-1, -1, -1, -1, -1};
    MotionRecord mMotion[kMaxVehicles];

protected:
    UnitFinishBase(uint16_t type, const GameObject* platoon);
    UnitFinishBase(int8_t channel, CommBuffer& buffer);
    UnitFinishBase(const UnitFinishBase& other) = default;
};

class OrderFinishedReport : public UnitFinishBase
{
public:
    explicit OrderFinishedReport(const GameObject* platoon);
    OrderFinishedReport(int8_t channel, CommBuffer& buffer);
    OrderFinishedReport(const OrderFinishedReport& other) = default;

    std::unique_ptr<NetworkMessage> Clone() const override;
    // On the server: refused unless the sender holds the platoon's force.
    void Dispatch(MessageDispatcher& handler) override;
};

class OrderFinishedState : public SequencedState<UnitFinishBase>
{
public:
    OrderFinishedState(const GameObject* platoon, UnitSequenceMap& sequences);
    OrderFinishedState(int8_t channel, CommBuffer& buffer);
    OrderFinishedState(const OrderFinishedState& other) = default;

    std::unique_ptr<NetworkMessage> Clone() const override;
    // On a client: applies an order's end newer than the platoon's last state.
    void Dispatch(MessageDispatcher& handler) override;
};

// Several encoded UnitStateMessages in one message (10013).
class UnitStateBatch : public NetworkMessage
{
public:
    // At most this many states fit the count byte.
    static constexpr int kMaxStates = 255;

    UnitStateBatch();
    UnitStateBatch(int8_t channel, CommBuffer& buffer);
    UnitStateBatch(const UnitStateBatch& other);

    // Appends the encoding of a valid message; false when it is invalid,
    // fails to encode or the batch is full.
    bool Add(const UnitStateMessage& message);
    int Size() const { return static_cast<int>(mStates.size()); }

    bool Write(CommBuffer& buffer) const override;
    std::unique_ptr<NetworkMessage> Clone() const override;
    // Applies each state that decodes, in order; skips the others.
    void Dispatch(MessageDispatcher& handler) override;

    std::vector<std::unique_ptr<CommBuffer>> mStates;
};
