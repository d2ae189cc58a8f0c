#include "orders/PlatoonOrderController.h"

#include <cmath>

#include "core/LogStream.h"
#include "core/MathStream.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

void PlatoonOrderController::BindToUnit(uint32_t unitId)
{
    if (mUnit == nullptr) {
        ObjectManager* objects = WorldObjects();
        GameObject* object = objects != nullptr ? objects->FindObject(unitId) : nullptr;
        if (object != nullptr && (object->mFlags & kFlagUnit) != 0)
            mUnit = static_cast<Unit*>(object);
    }
    if (mUnit != nullptr) {
        mUnitId = unitId;
        mEnabled = true;
    }
}

Unit* PlatoonOrderController::GetUnit()
{
    if (mUnit == nullptr && mUnitId != kNoObjectId) {
        ObjectManager* objects = WorldObjects();
        mUnit = objects != nullptr ? objects->FindUnit(mUnitId) : nullptr;
    }
    return mUnit;
}

void PlatoonOrderController::ClearVehicleContactBit(int slot)
{
    Unit* unit = GetUnit();
    if (unit == nullptr || slot < 0 || slot > 15)
        return;
    for (auto& [id, mask] : unit->mContacts)
        mask = static_cast<int16_t>(mask & ~(1 << slot));
}

void PlatoonOrderController::SwapVehicleContactBits(int i, int j)
{
    Unit* unit = GetUnit();
    if (unit == nullptr || i < 0 || i > 15 || j < 0 || j > 15)
        return;
    for (auto& [id, mask] : unit->mContacts) {
        const uint16_t bits = static_cast<uint16_t>(mask);
        const uint16_t bitI = (bits >> i) & 1u;
        const uint16_t bitJ = (bits >> j) & 1u;
        uint16_t swapped = static_cast<uint16_t>(bits & ~((1u << i) | (1u << j)));
        swapped = static_cast<uint16_t>(swapped | (bitI << j) | (bitJ << i));
        mask = static_cast<int16_t>(swapped);
    }
}

namespace {

bool HoldsId(const MessageArg* arg)
{
    return arg != nullptr && (arg->GetType() == kArgUnsigned || arg->GetType() == kArgInt);
}

void RemoveUser(std::vector<uint32_t>& users, uint32_t id)
{
    std::erase(users, id);
}

} // namespace

int PlatoonOrderController::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    Arbiter* arbiter = WorldArbiter();
    switch (number) {
    case kMsgEnemySpotted: {
        // Fired on: targets worth nothing make way for the shooter.
        Unit* unit = GetUnit();
        ObjectManager* objects = WorldObjects();
        if (!HoldsId(a1) || !HoldsId(a2) || a2->GetUnsigned() != kNoObjectId || arbiter == nullptr ||
            objects == nullptr || objects->FindActor(a1->GetUnsigned()) == nullptr ||
            (unit != nullptr && unit->mRulesOfEngagement == 3))
            return 1;
        std::vector<uint32_t> worthless;
        for (const auto& [id, target] : mTargets.mTargets) {
            const int64_t worth = static_cast<int64_t>(target->mValue) + (target->mDesignated ? 1000 : 0);
            if (worth == 0 || worth == 1000)
                worthless.push_back(id);
        }
        for (uint32_t id : worthless) {
            MessageArg unitId(mUnitId);
            MessageArg targetId(id);
            arbiter->SendToObjectId(mUnitId, kMsgRemoveTarget, &unitId, &targetId);
        }
        return 1;
    }
    case kMsgOrderAttack: {
        if (!HoldsId(a2))
            return 0;
        const uint32_t id = a2->GetUnsigned();
        if (OrderTarget* held = mTargets.Find(id)) {
            held->DropUsers();
            mTargets.Remove(id);
            return 0;
        }
        auto target = std::make_unique<OrderTarget>(id);
        target->mDesignated = true;
        mTargets.Add(target);
        return 0;
    }
    case kMsgSetBehavior:
        if (HoldsId(a1)) {
            mBehavior = a1->GetInt();
            if (a2 != nullptr && a2->GetType() == kArgFloat && std::isfinite(a2->GetFloat()))
                mBehaviorDistance = a2->GetFloat();
        }
        return 0;
    case kMsgTargetChanged: {
        if (!HoldsId(a1) || !HoldsId(a2))
            return 0;
        OrderTarget* target = mTargets.Find(a1->GetUnsigned());
        if (target == nullptr || arbiter == nullptr)
            return 0;
        const uint32_t vehicle = a2->GetUnsigned();
        if (vehicle == mUnitId) {
            MessageArg unit(mUnitId);
            MessageArg id(a1->GetUnsigned());
            arbiter->SendToObjectId(mUnitId, kMsgRemoveTarget, &unit, &id);
            return 0;
        }
        MessageArg none1;
        MessageArg none2;
        RemoveUser(target->mUsers1, vehicle);
        arbiter->SendToObjectId(vehicle, kMsgTargetLost, &none1, &none2);
        RemoveUser(target->mUsers2, vehicle);
        arbiter->SendToObjectId(vehicle, kMsgTargetLost, &none1, &none2);
        return 0;
    }
    case kMsgAddTarget: {
        Unit* unit = GetUnit();
        if (!HoldsId(a2) || (unit != nullptr && unit->mRulesOfEngagement == 3))
            return 0;
        auto target = std::make_unique<OrderTarget>(a2->GetUnsigned());
        mTargets.Add(target);
        return 0;
    }
    case kMsgRemoveTarget:
        if (HoldsId(a2)) {
            if (OrderTarget* target = mTargets.Find(a2->GetUnsigned())) {
                target->DropUsers();
                mTargets.Remove(a2->GetUnsigned());
            }
        }
        return 0;
    case kMsgClearTargets:
        mTargets.Clear();
        return 0;
    case kMsgResetTarget:
        if (HoldsId(a1))
            if (OrderTarget* target = mTargets.Find(a1->GetUnsigned()))
                target->mDesignated = false;
        return 0;
    default:
        return 0;
    }
}

namespace {

// The fields after the queue and the registry.
struct ControllerFields
{
    bool mSpare = false;
    float mLastAcquisitionTime = 0.0f;
    int32_t mBehavior = 0;
    Vector3 mRallyPoint{0.0f, 0.0f, 0.0f};
    bool mRallyArmed = false;
    float mBehaviorDistance = 0.0f;
    int32_t mUnitId = -1;
};

void Apply(const ControllerFields& fields, TargetRegistry& read, PlatoonOrderController& controller)
{
    controller.mSpare = fields.mSpare;
    controller.mBehavior = fields.mBehavior;
    controller.mRallyPoint = fields.mRallyPoint;
    controller.mRallyArmed = fields.mRallyArmed;
    controller.mBehaviorDistance = fields.mBehaviorDistance;
    controller.mUnitId = static_cast<uint32_t>(fields.mUnitId);
    // A loaded platoon runs its acquisition cycle on its first tick.
    controller.mLastAcquisitionTime = 0.0f;
    controller.mUnit = nullptr;
    controller.mTargets.AppendFrom(read);
}

template <typename Stream>
Stream& Refuse(Stream& stream, const char* what)
{
    gLogStream << "PlatoonOrderController: " << what << "\n";
    gLogStream.Flush();
    stream.setstate(std::ios::failbit);
    return stream;
}

} // namespace

std::ostream& WritePlatoonOrderControllerBinary(std::ostream& out, const PlatoonOrderController& controller)
{
    WriteStateInt32(out, controller.GetOrderCount());
    controller.mTargets.Save(out);
    WriteStateFlag(out, controller.mSpare);
    WriteFloatBinary(out, controller.mLastAcquisitionTime);
    WriteStateInt32(out, controller.mBehavior);
    WriteVector3(out, controller.mRallyPoint);
    WriteStateFlag(out, controller.mRallyArmed);
    WriteFloatBinary(out, controller.mBehaviorDistance);
    WriteStateUInt32(out, controller.mUnitId);
    return out;
}

std::istream& ReadPlatoonOrderControllerBinary(std::istream& in, PlatoonOrderController& controller)
{
    int32_t orders = 0;
    if (!ReadStateInt32(in, orders))
        return Refuse(in, "short controller record");
    if (orders > 0)
        return Refuse(in, "queued orders cannot be read yet");
    TargetRegistry read;
    if (!read.Load(in))
        return Refuse(in, "bad target registry");
    ControllerFields fields;
    uint32_t unitId = 0;
    bool ok = ReadStateFlag(in, fields.mSpare);
    ok = ok && !ReadFloatBinary(in, fields.mLastAcquisitionTime).fail();
    ok = ok && ReadStateInt32(in, fields.mBehavior);
    ok = ok && !ReadVector3(in, fields.mRallyPoint).fail();
    ok = ok && ReadStateFlag(in, fields.mRallyArmed);
    ok = ok && !ReadFloatBinary(in, fields.mBehaviorDistance).fail();
    ok = ok && ReadStateUInt32(in, unitId);
    if (!ok) {
        read.Discard();
        return Refuse(in, "short controller record");
    }
    fields.mUnitId = static_cast<int32_t>(unitId);
    Apply(fields, read, controller);
    return in;
}

std::ostream& WritePlatoonOrderControllerText(std::ostream& out, const PlatoonOrderController& controller)
{
    StateLocale classic(out);
    WriteStateLine(out, static_cast<uint32_t>(controller.GetOrderCount()));
    controller.mTargets.Dump(out);
    WriteStateLine(out, controller.mSpare ? 1 : 0);
    WriteStateFloatLine(out, controller.mLastAcquisitionTime);
    WriteStateLine(out, controller.mBehavior);
    WriteStateLine(out, controller.mRallyPoint);
    WriteStateLine(out, controller.mRallyArmed ? 1 : 0);
    WriteStateFloatLine(out, controller.mBehaviorDistance);
    WriteStateLine(out, static_cast<int32_t>(controller.mUnitId));
    return out;
}

std::istream& ReadPlatoonOrderControllerText(std::istream& in, PlatoonOrderController& controller)
{
    StateLocale classic(in);
    uint32_t orders = 0;
    if (!(in >> orders))
        return Refuse(in, "short controller text");
    if (orders > 0)
        return Refuse(in, "queued orders cannot be read yet");
    TargetRegistry read;
    if (!read.Read(in))
        return Refuse(in, "bad target registry");
    ControllerFields fields;
    int spare = 0;
    int armed = 0;
    in >> spare;
    ReadFloatLenient(in, fields.mLastAcquisitionTime);
    in >> fields.mBehavior >> fields.mRallyPoint >> armed;
    ReadFloatLenient(in, fields.mBehaviorDistance);
    in >> fields.mUnitId;
    if (in.fail()) {
        read.Discard();
        return Refuse(in, "short controller text");
    }
    fields.mSpare = spare != 0;
    fields.mRallyArmed = armed != 0;
    Apply(fields, read, controller);
    return in;
}
