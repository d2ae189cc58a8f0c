/*
 * Holds what a platoon may shoot at and keeps it usable as the world changes. An object target
 * stores only an id, and each query looks the object up again, so no pointer to it outlives a
 * call. When GetPosition finds the object gone, it lets DropUsers tell the engaged vehicles and
 * empty both lists. Save and Load form a binary pair, Dump and Read a text pair, and each pair
 * must keep the same field order. Both readers fill a copy and assign it only after the last
 * check. AimPointOf stands apart and vets aim points that arrive in messages.
 */
#include "orders/OrderTarget.h"

#include <string>

#include "core/LogStream.h"
#include "core/StoredPlace.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/OrderSupport.h"
#include "units/Actor.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

// Structures are never shown as visible targets.
constexpr uint32_t kHiddenTargetFlag = kFlagStructure;

uint32_t FreshLocalId()
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->NextObjectId(true) : kNoObjectId;
}

PhysicalObject* FindTargetObject(uint32_t id)
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->FindCollidable(id) : nullptr;
}

bool LoadIds(std::istream& in, std::vector<uint32_t>& ids)
{
    int32_t count = 0;
    // The 4 is the size of one stored id, as the 2 in ReadIds is the least size of a text one. It
    // lets a count the stream cannot hold be refused before the list grows.
    if (!ReadStateCount(in, count, 4))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        if (!ReadStateUInt32(in, id))
            return false;
        ids.push_back(id);
    }
    return true;
}

// Text ids take at least two characters each ("0\n").
bool ReadIds(std::istream& in, std::vector<uint32_t>& ids)
{
    uint32_t count = 0;
    if (!(in >> count) || !StateCountFits(in, count, 2))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        if (!(in >> id))
            return false;
        ids.push_back(id);
    }
    return true;
}

// One line when a read target's point is refused by the shared checks of
// positions: a saved point feeds a gun's aim and a shell's flight.
bool IsStoredPointUsable(const Vector3& point)
{
    const char* fault = StoredPositionFault(point, WorldMapExtent());
    if (fault == nullptr)
        return true;
    LogLine(std::string("Saved state: a target point ") + fault);
    return false;
}

void DumpIds(std::ostream& out, const std::vector<uint32_t>& ids)
{
    WriteStateLine(out, static_cast<uint32_t>(ids.size()));
    for (uint32_t id : ids)
        WriteStateLine(out, id);
}

} // namespace

OrderTarget::OrderTarget() : mObjectId(FreshLocalId()) {}

OrderTarget::OrderTarget(const Vector3& point) : mValid(true), mPoint(point), mIsPosition(true), mObjectId(FreshLocalId())
{
}

// Starts from kNoObjectId and stays invalid, hidden and worth 0 unless the look-up succeeds, so
// the caller's id is never kept for an object that is not there.
OrderTarget::OrderTarget(uint32_t objectId) : mObjectId(kNoObjectId)
{
    PhysicalObject* object = FindTargetObject(objectId);
    if (object == nullptr)
        return;
    mValid = true;
    mObjectId = objectId;
    mVisible = (object->mFlags & kHiddenTargetFlag) == 0;
    // The flag must be tested before the cast, since only actors have a score value. Other objects
    // keep the value 0.
    if ((object->mFlags & kFlagActor) != 0)
        mValue = static_cast<const Actor*>(object)->GetScoreValue();
}

bool OrderTarget::IsEngageable() const
{
    if (mIsPosition)
        return true;
    const PhysicalObject* object = FindTargetObject(mObjectId);
    if (object == nullptr)
        return false;
    // A wreck is refused unless the target is designated. Designation lifts this one test only:
    // the active, deletion and bridge tests below still apply.
    if (object->mDamageState == PhysicalObject::kDestroyed && !mDesignated)
        return false;
    if (!object->mActive)
        return false;
    // The manager needs no null check here, because FindTargetObject could not have returned an
    // object without one.
    if (WorldObjects()->FindPendingDeletion(mObjectId))
        return false;
    return (object->mFlags & kFlagBridge) == 0;
}

void OrderTarget::SetObject(uint32_t objectId)
{
    mObjectId = objectId;
    // The id is stored even when the look-up fails. For a found object only the visibility is
    // worked out anew; validity, value and the position flag keep what they had.
    if (const PhysicalObject* object = FindTargetObject(objectId)) {
        mVisible = (object->mFlags & kHiddenTargetFlag) == 0;
    } else {
        mVisible = false;
        mValid = false;
    }
}

Vector3 OrderTarget::GetPosition()
{
    if (mIsPosition)
        return mPoint;
    if (const PhysicalObject* object = FindTargetObject(mObjectId))
        return object->mPosition;
    // Not const for this case. A second call finds the lists already empty and sends nothing more,
    // but it writes the log line again. The returned point is the origin for a target built from
    // an id, unless a stored form has set it.
    DropUsers();
    gLogStream << "Invalid Target " << mObjectId << ", Dropping users\n";
    gLogStream.Flush();
    return mPoint;
}

void OrderTarget::DropUsers()
{
    // An invalid target sends no messages, yet its lists are still emptied below.
    if (mValid) {
        ObjectManager* objects = WorldObjects();
        Arbiter* arbiter = WorldArbiter();
        for (const std::vector<uint32_t>* users : {&mUsers1, &mUsers2}) {
            for (uint32_t user : *users) {
                GameObject* object = objects != nullptr ? objects->FindObject(user) : nullptr;
                if (object == nullptr || arbiter == nullptr)
                    continue;
                // New empty arguments for each user, so nothing a handler leaves in them reaches
                // the next one.
                MessageArg none1;
                MessageArg none2;
                arbiter->SendToObject(object, kMsgTargetLost, &none1, &none2);
            }
        }
    }
    mUsers1.clear();
    mUsers2.clear();
}

void OrderTarget::Save(std::ostream& out) const
{
    WriteStateFlag(out, mValid);
    WriteVector3(out, mPoint);
    WriteStateFlag(out, mIsPosition);
    WriteStateFlag(out, mVisible);
    WriteStateUInt32(out, mObjectId);
    WriteStateInt32(out, mValue);
    for (const std::vector<uint32_t>* users : {&mUsers1, &mUsers2}) {
        WriteStateInt32(out, static_cast<int32_t>(users->size()));
        for (uint32_t id : *users)
            WriteStateUInt32(out, id);
    }
    WriteStateFlag(out, mDesignated);
}

bool OrderTarget::Load(std::istream& in)
{
    // The copy starts with the current users and the lists are appended to: a target with user 5
    // that reads 7 and 9 ends with 5, 7, 9. Read into a fresh target to get just the stored users.
    OrderTarget read(*this);
    // Each step runs only if the ones before it succeeded, so a short record stops at its first
    // bad field.
    bool ok = ReadStateFlag(in, read.mValid);
    ok = ok && !ReadVector3(in, read.mPoint).fail();
    ok = ok && ReadStateFlag(in, read.mIsPosition) && ReadStateFlag(in, read.mVisible);
    ok = ok && ReadStateUInt32(in, read.mObjectId) && ReadStateInt32(in, read.mValue);
    ok = ok && LoadIds(in, read.mUsers1) && LoadIds(in, read.mUsers2);
    ok = ok && ReadStateFlag(in, read.mDesignated);
    if (!ok) {
        gLogStream << "OrderTarget: bad or short target record\n";
        gLogStream.Flush();
        return false;
    }
    if (!IsStoredPointUsable(read.mPoint)) {
        // The bytes themselves were read without error, so the stream must be failed by hand for a
        // caller that tests only the stream.
        in.setstate(std::ios::failbit);
        return false;
    }
    *this = read;
    return true;
}

void OrderTarget::Dump(std::ostream& out) const
{
    StateLocale classic(out);
    WriteStateLine(out, mValid ? 1 : 0);
    WriteStateLine(out, mPoint);
    WriteStateLine(out, mIsPosition ? 1 : 0);
    WriteStateLine(out, mVisible ? 1 : 0);
    WriteStateLine(out, mObjectId);
    // Written unsigned and cast back in Read: a value of -1 goes out as 4294967295 and returns as
    // -1.
    WriteStateLine(out, static_cast<uint32_t>(mValue));
    DumpIds(out, mUsers1);
    DumpIds(out, mUsers2);
    WriteStateLine(out, mDesignated ? 1 : 0);
}

bool OrderTarget::Read(std::istream& in)
{
    StateLocale classic(in);
    OrderTarget read(*this);
    int valid = 0;
    uint32_t value = 0;
    in >> valid >> read.mPoint;
    ReadStateTextFlag(in, read.mIsPosition);
    ReadStateTextFlag(in, read.mVisible);
    in >> read.mObjectId >> value;
    bool ok = !in.fail() && ReadIds(in, read.mUsers1) && ReadIds(in, read.mUsers2);
    int designated = 0;
    ok = ok && static_cast<bool>(in >> designated);
    if (!ok) {
        gLogStream << "OrderTarget: bad or short target text\n";
        gLogStream.Flush();
        return false;
    }
    if (!IsStoredPointUsable(read.mPoint)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    // Flags held in plain integers are turned into bools only now; any number other than 0 counts
    // as true.
    read.mValid = valid != 0;
    read.mValue = static_cast<int32_t>(value);
    read.mDesignated = designated != 0;
    *this = read;
    return true;
}

bool AimPointOf(const MessageArg* arg, int number, uint32_t objectId, Vector3& point)
{
    const Vector3* given = arg != nullptr ? arg->GetVector3() : nullptr;
    if (given == nullptr)
        return false;
    // A peer or a script may send the same bad point on every tick: each
    // kind is logged once in a world, then counted.
    const std::string where = "Message " + std::to_string(number) + ": object " + std::to_string(objectId) + "'s ";
    // The output is written before it is checked, so after a refusal for a non-finite point it
    // must not be used.
    point = *given;
    if (!ClampAimPointToMap(point, WorldMapExtent())) {
        // The first text is the key the repeats are counted under. Every number but
        // kMsgSetMunitionTargetPoint shares the 37 key, while the line itself carries the real
        // number.
        RefusedRepeatedly(number == kMsgSetMunitionTargetPoint ? "39 not finite" : "37 not finite",
                         where + "target point is not a finite number");
        return false;
    }
    // An exact comparison is enough: a point already on the map comes back unchanged, so a
    // difference means the clamp moved it.
    if (point.x != given->x || point.y != given->y || point.z != given->z)
        RefusedRepeatedly(number == kMsgSetMunitionTargetPoint ? "39 off the map" : "37 off the map",
                         where + "target point lies off the map and is brought onto its edge");
    return true;
}
