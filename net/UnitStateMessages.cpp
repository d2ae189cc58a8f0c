/*
 * Carries the state of platoons and their vehicles between players and server. A constructor takes
 * a snapshot of a platoon, Write encodes it, the buffer constructor decodes it or invalidates the
 * message, and Dispatch applies it through the current router. Reports are applied only if the
 * sending player may speak for the platoon; states are applied only if their sequence number is
 * newer than the last one taken. Both kinds of state share one map of numbers. A batch holds
 * several encoded states and dispatches each by itself.
 */
#include "net/UnitStateMessages.h"

#include "core/LogStream.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "net/FullStateLog.h"
#include "net/GameMessageCarrier.h"
#include "net/MultiplayerSession.h"
#include "net/NetworkManager.h"
#include "net/ServerRouter.h"
#include "orders/VehicleOrderController.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace
{
// The count byte: entries in bits 0-6, bit 7 set when they carry motion.
constexpr int kCountMask = 0x7F;
// Three vehicles with motion give 0x83: the low bits hold 3 and the top bit says motion follows
// each entry.
constexpr int kFullBit = 0x80;

const Unit* AsUnit(const GameObject* object)
{
    // The flag is what makes the cast valid, so it must be tested first.
    return object != nullptr && (object->mFlags & kFlagUnit) != 0 ? static_cast<const Unit*>(object) : nullptr;
}

GameObject* FindById(int id)
{
    ObjectManager* objects = WorldObjects();
    // Negative ids are refused before the cast, which would turn -1 into 4294967295.
    return objects != nullptr && id >= 0 ? objects->FindObject(static_cast<uint32_t>(id)) : nullptr;
}

Unit* FindUnit(int id)
{
    // Removing const is allowed here because FindById returned a non-const object.
    return const_cast<Unit*>(AsUnit(FindById(id)));
}

// Where the vehicle's order controller stands; the vehicle itself without one.
Vector2 OrderPositionOf(const Actor& vehicle)
{
    Vector2 at(vehicle.mPosition.x, vehicle.mPosition.y);
    if (vehicle.mController != nullptr)
        vehicle.mController->GetPosition(at);
    return at;
}

// The vehicle of an entry when it belongs to the platoon, else null.
GameObject* EntryVehicle(int vehicleId, int unitId)
{
    GameObject* vehicle = FindById(vehicleId);
    // The owner is compared so that a message about one platoon cannot move a vehicle of another.
    return vehicle != nullptr && static_cast<int>(vehicle->mOwnerUnitId) == unitId ? vehicle : nullptr;
}

float NetworkTolerance()
{
    const RulesEngine* rules = WorldRules();
    // Without rules the tolerance is 65.
    return rules != nullptr ? rules->GetNetworkTolerance() : 65.0f;
}

void DeliverToObject(Router& router, GameObject& object, int number, MessageArg a1)
{
    MessageArg target(&object);
    MessageArg a2;
    router.Deliver(kRouteObject, &target, number, &a1, &a2);
}

// The platoon's heading and position, as every receiver delivers them first.
void DeliverPlatoonPlace(Router& router, Unit& platoon, float heading, const Vector3& position)
{
    DeliverToObject(router, platoon, kMsgSetHeading, MessageArg().SetFloat(heading));
    DeliverToObject(router, platoon, kMsgSetPosition, MessageArg(position));
}

// Whether a numbered state of the platoon is newer than the last applied
// one, recording it when it is. A platoon without an entry takes any
// number; without a session there is nothing to order against.
bool TakeSequence(int unitId, uint16_t sequence)
{
    UnitSequenceMap* sequences = CurrentUnitSequences();
    // A null map means there is no session, so the state is accepted and nothing is recorded.
    if (sequences == nullptr)
        return true;
    const uint32_t key = static_cast<uint32_t>(unitId);
    auto it = sequences->find(key);
    // A repeated number is not newer, so a duplicate is refused too.
    if (it != sequences->end() && !IsNewerSequence(sequence, it->second))
        return false;
    (*sequences)[key] = sequence;
    return true;
}

// A client may only speak for the platoons of the force it holds.
bool IsReportAllowed(const char* what, int8_t sender, const Unit& platoon)
{
    if (ServerRouter::MayReportUnit(sender, &platoon))
        return true;
    gLogStream << what << ": player " << static_cast<int>(sender) << " sent the state of platoon " << platoon.mId
               << " of another force, refused\n";
    gLogStream.Flush();
    return false;
}

bool ReadPlatoonPlace(CommBuffer& buffer, int& unitId, float& heading, Vector3& position)
{
    if (!(ReadObjectId(buffer, unitId) && ReadAngle(buffer, heading) &&
          ReadGroundPosition(buffer, position.x, position.y)))
        return false;
    // Height is not sent; each receiver takes it from its own ground at that point.
    position.z = GroundHeightAt(position.x, position.y);
    return true;
}

bool WritePlatoonPlace(CommBuffer& buffer, int unitId, float heading, const Vector3& position)
{
    // The order of fields must match ReadPlatoonPlace.
    return WriteObjectId(buffer, unitId) && WriteAngle(buffer, heading) &&
           WriteGroundPosition(buffer, position.x, position.y);
}

// The wire allows 127 entries; more than five would index past the arrays.
bool ReadCount(CommBuffer& buffer, uint8_t& countByte, int& count)
{
    if (!buffer.ReadByte(&countByte))
        return false;
    // Stored even when it is too large, so callers must set the count back to 0 when this fails.
    count = countByte & kCountMask;
    return count <= UnitStateBase::kMaxVehicles;
}
} // namespace

bool IsLiveVehicle(const GameObject& object)
{
    // An inactive object is never live. Damage is looked at only for physical objects, since
    // others have no such field to read.
    if (!object.mActive)
        return false;
    return (object.mFlags & kFlagPhysicalObject) == 0 ||
           static_cast<const PhysicalObject&>(object).mDamageState != PhysicalObject::kDestroyed;
}

int StateObjectId(const GameObject& object)
{
    // A missing id becomes -1, which FindById refuses.
    return object.mId == kNoObjectId ? -1 : static_cast<int>(object.mId);
}

UnitSequenceMap* CurrentUnitSequences()
{
    // The map belongs to the session, so the pointer must not be kept beyond it.
    return gGameApp != nullptr && gGameApp->mSession != nullptr ? &gGameApp->mSession->mUnitSequence : nullptr;
}

bool IsNewerSequence(uint16_t seq, uint16_t last)
{
    // The difference is read as a signed number, so the order survives a wrap. Number 2 after
    // 65535 gives 3 and is newer; 65535 after 2 gives -3 and is not. Equal numbers give 0 and are
    // not newer.
    return static_cast<int16_t>(static_cast<uint16_t>(seq - last)) > 0;
}

uint16_t NextUnitSequence(UnitSequenceMap& sequences, int unitId)
{
    // A platoon without an entry starts at 0, so its first number is 1. After 65535 the count goes
    // on with 0.
    uint16_t& last = sequences[static_cast<uint32_t>(unitId)];
    last = static_cast<uint16_t>(last + 1);
    return last;
}

// ---- UnitStateBase (9005, 10007) ------------------------------------------

UnitStateBase::UnitStateBase(uint16_t type, const GameObject* platoon, bool full)
    : NetworkMessage(type, kChannelLocal)
{
    const Unit* unit = AsUnit(platoon);
    // Null or an object that is not a unit leaves an invalid message with no entries.
    if (unit == nullptr) {
        Invalidate();
        return;
    }
    mUnitId = StateObjectId(*unit);
    mHeading = unit->mHeading;
    mPosition = unit->mPosition;
    mFull = full;
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        const Actor* vehicle = unit->GetVehicle(slot);
        // Empty slots and dead vehicles are left out and the entries close up: live vehicles in
        // slots 0 and 2 become entries 0 and 1. An entry's index is therefore not its slot.
        if (vehicle == nullptr || !IsLiveVehicle(*vehicle))
            continue;
        mVehicleIds[mCount] = StateObjectId(*vehicle);
        mOrderPositions[mCount] = OrderPositionOf(*vehicle);
        // Motion is gathered only for a full state, matching what Write sends.
        if (full)
            mMotion[mCount].FillFrom(MotionRecord::kVehicleRequest, *vehicle);
        ++mCount;
    }
}

UnitStateBase::UnitStateBase(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    if (!mValid)
        return;
    uint8_t countByte = 0;
    bool ok = ReadPlatoonPlace(buffer, mUnitId, mHeading, mPosition) &&
              ReadCount(buffer, countByte, mCount);
    mFull = (countByte & kFullBit) != 0;
    // The first failed read ends the loop. ReadCount has already refused counts beyond the arrays,
    // so the index stays in range.
    for (int i = 0; ok && i < mCount; ++i) {
        ok = ReadObjectId(buffer, mVehicleIds[i]) &&
             ReadGroundPosition(buffer, mOrderPositions[i].x, mOrderPositions[i].y) &&
             (!mFull || ReadMotionRecord(buffer, mMotion[i]));
    }
    // A partly read message keeps no entries, so nothing from a damaged one can be applied.
    if (!ok) {
        mCount = 0;
        Invalidate();
    }
}

bool UnitStateBase::Write(CommBuffer& buffer) const
{
    // The layout is the base header, the platoon's place, the count byte and then the entries. The
    // buffer constructor reads the same order, so change both together.
    if (!NetworkMessage::Write(buffer) || !WritePlatoonPlace(buffer, mUnitId, mHeading, mPosition) ||
        !buffer.WriteByte((mCount & kCountMask) | (mFull ? kFullBit : 0)))
        return false;
    for (int i = 0; i < mCount; ++i) {
        if (!WriteObjectId(buffer, mVehicleIds[i]) ||
            !WriteGroundPosition(buffer, mOrderPositions[i].x, mOrderPositions[i].y) ||
            (mFull && !WriteMotionRecord(buffer, mMotion[i])))
            return false;
    }
    return true;
}

// ---- UnitReportMessage (9005) ---------------------------------------------

UnitReportMessage::UnitReportMessage(const GameObject* platoon, bool full)
    : UnitStateBase(kUnitReportType, platoon, full)
{
}

UnitReportMessage::UnitReportMessage(int8_t channel, CommBuffer& buffer) : UnitStateBase(channel, buffer) {}

std::unique_ptr<NetworkMessage> UnitReportMessage::Clone() const
{
    return std::make_unique<UnitReportMessage>(*this);
}

void UnitReportMessage::Dispatch(MessageDispatcher&)
{
    Router* router = CurrentRouter();
    Unit* platoon = FindUnit(mUnitId);
    // For a received report mChannel is the sending player, whose right to this platoon is checked
    // before anything changes.
    if (router == nullptr || platoon == nullptr || !IsReportAllowed("UnitReportMessage", mChannel, *platoon))
        return;
    DeliverPlatoonPlace(*router, *platoon, mHeading, mPosition);
    bool disputed = false;
    const float tolerance = NetworkTolerance();
    for (int i = 0; i < mCount; ++i) {
        GameObject* vehicle = EntryVehicle(mVehicleIds[i], mUnitId);
        // A vehicle that is already destroyed here is not moved by a report that still lists it.
        if (vehicle == nullptr || !IsLiveVehicle(*vehicle))
            continue;
        if (mFull) {
            // A report too far from the server's own copy is not believed.
            if (IsWithinTolerance(*vehicle, mMotion[i].position, tolerance))
                ApplyMotionRecord(*vehicle, mMotion[i]);
            else
                disputed = true;
        }
        // The order position is delivered even when the motion was disputed.
        DeliverToObject(*router, *vehicle, kMsgReportPosition, MessageArg().SetVector2(mOrderPositions[i]));
    }
    MultiplayerSession* session = gGameApp != nullptr ? gGameApp->mSession : nullptr;
    // One disputed vehicle is enough for an answer. It is built after the loop, so it shows the
    // platoon with the accepted entries applied, and it goes only to the player who sent the
    // report.
    if (disputed && session != nullptr && !session->mShuttingDown && session->mCurrentManager != nullptr) {
        auto* answer = new UnitStateMessage(platoon, true, session->mUnitSequence);
        // Logged before sending, because the answer must not be touched once SendAndDelete has it.
        LogFullState(*answer, *platoon);
        session->mCurrentManager->SendAndDelete(answer, mChannel);
    }
}

// ---- UnitStateMessage (10007) ---------------------------------------------

UnitStateMessage::UnitStateMessage(const GameObject* platoon, bool full, UnitSequenceMap& sequences)
    : SequencedState(sequences, kUnitStateType, platoon, full)
{
}

UnitStateMessage::UnitStateMessage(int8_t channel, CommBuffer& buffer) : SequencedState(channel, buffer) {}

std::unique_ptr<NetworkMessage> UnitStateMessage::Clone() const
{
    return std::make_unique<UnitStateMessage>(*this);
}

void UnitStateMessage::Dispatch(MessageDispatcher&)
{
    Router* router = CurrentRouter();
    Unit* platoon = FindUnit(mUnitId);
    // TakeSequence records the number as it checks, so it stands last: a state for an unknown
    // platoon must not use up its number.
    if (router == nullptr || platoon == nullptr || !TakeSequence(mUnitId, mSequence))
        return;
    DeliverPlatoonPlace(*router, *platoon, mHeading, mPosition);
    const RulesEngine* rules = WorldRules();
    // The local player's own vehicles always take the motion of a full state, however small the
    // difference. With a tolerance of 65, another force's vehicle takes it only when it lies
    // outside that range.
    const bool localForce = rules != nullptr && platoon->mForce == rules->mLocalForce;
    const float tolerance = NetworkTolerance();
    for (int i = 0; i < mCount; ++i) {
        GameObject* vehicle = EntryVehicle(mVehicleIds[i], mUnitId);
        // Unlike a report, a state is also applied to a vehicle that is destroyed here.
        if (vehicle == nullptr)
            continue;
        // Another force's vehicle close enough keeps its own smooth motion.
        if (mFull && (localForce || !IsWithinTolerance(*vehicle, mMotion[i].position, tolerance)))
            ApplyMotionRecord(*vehicle, mMotion[i]);
        DeliverToObject(*router, *vehicle, kMsgReportPosition, MessageArg().SetVector2(mOrderPositions[i]));
    }
    LogFullState(*this, *platoon);
}

// ---- UnitFinishBase (9006, 10008) -----------------------------------------

UnitFinishBase::UnitFinishBase(uint16_t type, const GameObject* platoon) : NetworkMessage(type, kChannelLocal)
{
    const Unit* unit = AsUnit(platoon);
    if (unit == nullptr) {
        Invalidate();
        return;
    }
    mUnitId = StateObjectId(*unit);
    mHeading = unit->mHeading;
    mPosition = unit->mPosition;
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        const Actor* vehicle = unit->GetVehicle(slot);
        // Destroyed vehicles are included, unlike in UnitStateBase; only empty slots are skipped.
        if (vehicle == nullptr)
            continue;
        mVehicleIds[mCount] = StateObjectId(*vehicle);
        // Motion is always part of this message, so no flag is needed to announce it.
        mMotion[mCount].FillFrom(MotionRecord::kVehicleRequest, *vehicle);
        ++mCount;
    }
}

UnitFinishBase::UnitFinishBase(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    if (!mValid)
        return;
    uint8_t countByte = 0;
    bool ok = ReadPlatoonPlace(buffer, mUnitId, mHeading, mPosition) &&
              ReadCount(buffer, countByte, mCount);
    // Bit 7 of the count byte is ignored here, and a motion record is read for each entry.
    for (int i = 0; ok && i < mCount; ++i)
        ok = ReadObjectId(buffer, mVehicleIds[i]) && ReadMotionRecord(buffer, mMotion[i]);
    if (!ok) {
        // As with UnitStateBase, a failed read leaves no entries behind.
        mCount = 0;
        Invalidate();
    }
}

bool UnitFinishBase::Write(CommBuffer& buffer) const
{
    // The count byte goes out with bit 7 clear, and each entry is an id and a motion record
    // without an order position.
    if (!NetworkMessage::Write(buffer) || !WritePlatoonPlace(buffer, mUnitId, mHeading, mPosition) ||
        !buffer.WriteByte(mCount & kCountMask))
        return false;
    for (int i = 0; i < mCount; ++i) {
        if (!WriteObjectId(buffer, mVehicleIds[i]) || !WriteMotionRecord(buffer, mMotion[i]))
            return false;
    }
    return true;
}

namespace
{
// What both receivers of an order's end do after their own checks.
void ApplyFinish(Router& router, Unit& platoon, const UnitFinishBase& message)
{
    // The platoon's place and its vehicles' motion are applied before kMsgOrderFinished is
    // delivered, so whoever handles that message finds the final positions.
    DeliverPlatoonPlace(router, platoon, message.mHeading, message.mPosition);
    for (int i = 0; i < message.mCount; ++i) {
        GameObject* vehicle = EntryVehicle(message.mVehicleIds[i], message.mUnitId);
        // Applied without a tolerance test, so the vehicles end exactly where the message puts
        // them.
        if (vehicle != nullptr)
            ApplyMotionRecord(*vehicle, message.mMotion[i]);
    }
    MessageArg target(static_cast<GameObject*>(&platoon));
    // The message has no arguments, but Deliver still takes two, so empty ones are passed.
    MessageArg none1;
    MessageArg none2;
    router.Deliver(kRouteObject, &target, kMsgOrderFinished, &none1, &none2);
}
} // namespace

// ---- OrderFinishedReport (9006) -------------------------------------------

OrderFinishedReport::OrderFinishedReport(const GameObject* platoon)
    : UnitFinishBase(kOrderFinishedReportType, platoon)
{
}

OrderFinishedReport::OrderFinishedReport(int8_t channel, CommBuffer& buffer) : UnitFinishBase(channel, buffer) {}

std::unique_ptr<NetworkMessage> OrderFinishedReport::Clone() const
{
    return std::make_unique<OrderFinishedReport>(*this);
}

void OrderFinishedReport::Dispatch(MessageDispatcher&)
{
    Router* router = CurrentRouter();
    Unit* platoon = FindUnit(mUnitId);
    // The sender's right to the platoon is the only check on the content; no distance is compared
    // and no answer is sent.
    if (router == nullptr || platoon == nullptr || !IsReportAllowed("OrderFinishedReport", mChannel, *platoon))
        return;
    ApplyFinish(*router, *platoon, *this);
}

// ---- OrderFinishedState (10008) -------------------------------------------

OrderFinishedState::OrderFinishedState(const GameObject* platoon, UnitSequenceMap& sequences)
    : SequencedState(sequences, kOrderFinishedStateType, platoon)
{
}

OrderFinishedState::OrderFinishedState(int8_t channel, CommBuffer& buffer) : SequencedState(channel, buffer) {}

std::unique_ptr<NetworkMessage> OrderFinishedState::Clone() const
{
    return std::make_unique<OrderFinishedState>(*this);
}

void OrderFinishedState::Dispatch(MessageDispatcher&)
{
    Router* router = CurrentRouter();
    Unit* platoon = FindUnit(mUnitId);
    // The numbers are shared with UnitStateMessage, so a state sent before the order ended but
    // arriving after this message is refused.
    if (router == nullptr || platoon == nullptr || !TakeSequence(mUnitId, mSequence))
        return;
    ApplyFinish(*router, *platoon, *this);
}

// ---- UnitStateBatch (10013) -----------------------------------------------

UnitStateBatch::UnitStateBatch() : NetworkMessage(kUnitStateBatchType, kChannelLocal) {}

UnitStateBatch::UnitStateBatch(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    uint8_t count = 0;
    // A batch whose count cannot be read is invalid; a count of 0 is a valid empty batch.
    if (!mValid || !buffer.ReadByte(&count)) {
        Invalidate();
        return;
    }
    for (int i = 0; i < count; ++i) {
        auto state = std::make_unique<CommBuffer>();
        // Each state is a buffer within the buffer. If one cannot be read, the start of the next
        // is unknown, so the whole batch is given up.
        if (!buffer.ReadBuffer(state.get())) {
            mStates.clear();
            Invalidate();
            return;
        }
        mStates.push_back(std::move(state));
    }
}

UnitStateBatch::UnitStateBatch(const UnitStateBatch& other) : NetworkMessage(other)
{
    // The states are held by unique pointers, so a copy must duplicate each buffer.
    for (const auto& state : other.mStates)
        mStates.push_back(std::make_unique<CommBuffer>(*state));
}

bool UnitStateBatch::Add(const UnitStateMessage& message)
{
    // False means the message was not added, either because it is invalid or because the batch is
    // full. The caller still has to send it another way.
    if (!message.IsValid() || Size() >= kMaxStates)
        return false;
    // The message is encoded at once, so the batch keeps no reference to it. If encoding fails,
    // the batch stays as it was.
    auto state = std::make_unique<CommBuffer>();
    if (!message.Write(*state))
        return false;
    mStates.push_back(std::move(state));
    return true;
}

bool UnitStateBatch::Write(CommBuffer& buffer) const
{
    if (!NetworkMessage::Write(buffer) || !buffer.WriteByte(Size()))
        return false;
    for (const auto& state : mStates)
        if (!buffer.WriteBuffer(*state))
            return false;
    return true;
}

std::unique_ptr<NetworkMessage> UnitStateBatch::Clone() const
{
    return std::make_unique<UnitStateBatch>(*this);
}

void UnitStateBatch::Dispatch(MessageDispatcher& handler)
{
    for (const auto& state : mStates) {
        // Each state is decoded with the batch's channel and checks its own sequence number, so an
        // outdated one is passed over without holding back the others.
        UnitStateMessage message(mChannel, *state);
        // Only platoon states travel in a batch; a damaged one is skipped
        // with its line, the others still apply.
        if (message.IsValid() && message.Type() == kUnitStateType)
            message.Dispatch(handler);
        else
            LogDroppedGameMessage(message, *state);
    }
}
