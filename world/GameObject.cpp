/*
 * Keeps the state that world objects share and gives the default behaviour for it. ReadTemplate
 * fills an object from a mission record, Register enters it in the manager's id table, and the
 * destructor takes it out again. HandleMessage checks values from scripts and peers before they
 * reach the fields, passes time on to Update, and opens the resource files once the world is
 * loaded. SaveState pairs with LoadState and DumpState with ReadState, so each pair must keep the
 * same fields in the same order. Terrain, rules and object manager are looked up at each use and
 * may be null.
 */
#include "world/GameObject.h"

#include <cmath>
#include <cstring>
#include <string>

#include "common/renderer/KitReader.h"
#include "core/LogStream.h"
#include "core/MathConstants.h"
#include "core/MathStream.h"
#include "core/StoredPlace.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "platform/win32/FileSystem.h"
#include "terrain/Terrain.h"
#include "world/ObjectManager.h"
#include "world/PickIndex.h"
#include "world/StateFields.h"
#include "world/TemplateFields.h"
#include "world/WorldAccess.h"

namespace {

// Beyond this magnitude the heading is reduced with fmod first, so the loops
// below stay short for any finite value.
constexpr float kLongWrap = 1000.0f;
// Degrees to radians: pi x 1/180, with 1/180 as this float.
constexpr float kOneOver180 = 0.0055555557f;
// Remaining lifetime below which an object deletes itself.
constexpr float kLifetimeEnd = 0.001f;

// Messages whose value is read straight from the argument's cell (7, 20,
// 25, 27) take any kind that has one: a network id, integer, unsigned or
// float. Pointer kinds and no argument are not handled.
bool HoldsCellValue(const MessageArg* arg)
{
    if (arg == nullptr)
        return false;
    const MessageArgType type = arg->GetType();
    return type == kArgNetworkID || type == kArgInt || type == kArgUnsigned || type == kArgFloat;
}

// The argument's vector when the check finds no fault in it; otherwise
// null, with a line naming the message, the object and the field when
// there was a vector to refuse.
const Vector3* CheckedVector3(const MessageArg* arg, int number, uint32_t id, const char* field,
                              const char* (*fault)(const Vector3&))
{
    // A missing argument or one without a vector is refused silently; only a vector that fails the
    // check is logged.
    const Vector3* v = arg != nullptr ? arg->GetVector3() : nullptr;
    if (v == nullptr)
        return nullptr;
    // The kind leaves out the object's id, so the same fault in the same field is one kind for all
    // objects, while the logged line still names the object.
    if (const char* why = fault(*v)) {
        // A peer may send the same bad value on every tick: counted.
        const std::string kind = std::to_string(number) + " " + field + " " + why;
        RefusedRepeatedly(kind, "Message " + std::to_string(number) + ": object " + std::to_string(id) + "'s " +
                                    field + " " + why);
        return nullptr;
    }
    return v;
}

// Gives StoredPositionFault the one-argument form CheckedVector3 expects, with the map extent
// looked up at the time of the check.
const char* PositionFault(const Vector3& p)
{
    return StoredPositionFault(p, WorldMapExtent());
}

// One line naming the object and what is wrong with one of its stored
// fields; false.
bool RefuseStored(const char* where, uint32_t id, const char* field, const char* fault)
{
    LogLine(std::string(where) + ": object " + std::to_string(id) + "'s " + field + " " + fault);
    return false;
}

// 0 summer, 1 winter, 2 desert; summer without a terrain.
int32_t CurrentSeason()
{
    const Terrain* terrain = WorldTerrain();
    return terrain != nullptr ? terrain->mSeason : 0;
}

FILE* OpenResource(const std::string& name)
{
    return OpenFileResolved(name.c_str(), "rb");
}

} // namespace

// Starts with the "failhere" name, so OpenResourceFiles binds null until SetResourceName gives a
// real one. The lifetime of -1 means Update never expires the object.
GameObject::GameObject()
    : mAttached(true), mFileTag(-1), mPosition(0.0f, 0.0f, 0.0f), mHeading(0.0f), mScale(1.0f, 1.0f, 1.0f),
      mId(kNoObjectId), mOwnerUnitId(kNoObjectId), mActive(true), mIsClone(false), mLifetime(-1.0f),
      mReserved(0xFFFFFFFFu), mForce(0), mLocalForce(0), mRegistered(false), mResourceName{}, mFlags(kBaseFlags)
{
    if (const RulesEngine* rules = WorldRules())
        mLocalForce = rules->mLocalForce;
    SetResourceName(kNoResource, std::strlen(kNoResource));
}

// The copy still carries the source's mId. Because mRegistered starts false, destroying an
// unregistered copy leaves the source's table entry alone.
GameObject::GameObject(const GameObject& other)
    : mAttached(true), mFileTag(other.mFileTag), mPosition(other.mPosition), mHeading(other.mHeading),
      mOrientation(other.mOrientation), mScale(other.mScale), mId(other.mId), mOwnerUnitId(kNoObjectId),
      mActive(other.mActive), mIsClone(true), mLifetime(other.mLifetime), mReserved(other.mReserved),
      mForce(other.mForce), mLocalForce(other.mLocalForce), mRegistered(false), mResourceName{},
      mFlags(other.mFlags), mTemplateName(other.mTemplateName), mClassName(other.mClassName),
      mGameName(other.mGameName)
{
    std::memcpy(mResourceName, other.mResourceName, sizeof mResourceName);
    // Each object owns its own slots, so a handler set on the copy does not change the source. A
    // source without slots gives a copy without them.
    if (other.mScriptVariables) {
        mScriptVariables = std::make_unique<int32_t[]>(kScriptVariableCount);
        std::memcpy(mScriptVariables.get(), other.mScriptVariables.get(), kScriptVariableCount * sizeof(int32_t));
    }
}

GameObject::~GameObject()
{
    ObjectManager* manager = WorldObjects();
    // The entry is removed under the current mId, so the id must not change between Register and
    // destruction.
    if (mRegistered && manager != nullptr)
        manager->mObjects.RemoveEntry(mId, this);
}

GameObject* GameObject::Clone() const
{
    return new (std::nothrow) GameObject(*this);
}

void GameObject::BindResources(FILE*)
{
}

void GameObject::Update(float dt)
{
    // Written as a negated comparison so that a NaN lifetime also counts as unlimited.
    if (!mActive || !(mLifetime > 0.0f))
        return;
    mLifetime -= dt;
    // Ending slightly above zero matters because a remainder of exactly 0 would read as unlimited
    // on the next call. For example, 0.0105 less a step of 0.01 leaves about 0.0005, which is
    // under 0.001, so the object goes now.
    if (mLifetime >= kLifetimeEnd)
        return;
    if (IsLocalObjectId(mId)) {
        // Nothing may touch a member after this call, since the object may already be destroyed.
        // The same holds for the router's DestroyObject below.
        if (ObjectManager* manager = WorldObjects())
            manager->DeleteObject(this);
        return;
    }
    // A shared object leaves every machine of a networked game.
    Arbiter* arbiter = WorldArbiter();
    if (Router* router = arbiter != nullptr ? arbiter->GetRouter() : nullptr)
        router->DestroyObject(this);
}

// Reads the values in the order DumpState writes them. The text form has no marker, so a wrong
// order is noticed only if a value fails to parse.
bool GameObject::ReadState(std::istream& in)
{
    StateLocale classic(in);
    in >> mPosition;
    ReadFloatLenient(in, mHeading);
    in >> mOrientation >> mScale >> mId >> mOwnerUnitId;
    ReadStateTextFlag(in, mActive);
    ReadStateTextFlag(in, mIsClone);
    ReadFloatLenient(in, mLifetime);
    in >> mReserved >> mForce;
    return !in.fail();
}

bool GameObject::DumpState(std::ostream& out)
{
    StateLocale classic(out);
    WriteStateLine(out, mPosition);
    WriteStateFloatLine(out, mHeading);
    WriteStateLine(out, mOrientation);
    WriteStateLine(out, mScale);
    WriteStateLine(out, mId);
    WriteStateLine(out, mOwnerUnitId);
    // Flags are written as the numbers 1 and 0, in the form ReadStateTextFlag takes back.
    WriteStateLine(out, mActive ? 1 : 0);
    WriteStateLine(out, mIsClone ? 1 : 0);
    WriteStateFloatLine(out, mLifetime);
    WriteStateLine(out, mReserved);
    WriteStateLine(out, mForce);
    return true;
}

bool GameObject::LoadState(std::istream& in)
{
    uint32_t marker = 0;
    // The marker is compared before any field is assigned, so a stream that is out of step leaves
    // the object unchanged.
    if (!ReadStateUInt32(in, marker) || marker != kStateMarker)
        return false;
    ReadVector3(in, mPosition);
    ReadFloatBinary(in, mHeading);
    ReadQuat(in, mOrientation);
    ReadVector3(in, mScale);
    ReadStateUInt32(in, mId);
    ReadStateUInt32(in, mOwnerUnitId);
    ReadStateFlag(in, mActive);
    ReadStateFlag(in, mIsClone);
    ReadFloatBinary(in, mLifetime);
    ReadStateUInt32(in, mReserved);
    ReadStateInt32(in, mForce);
    // The fields were read straight into the object, so a false result from here on leaves it
    // partly or wholly overwritten; the caller must not go on using it as it was.
    if (!in.good())
        return false;
    // A damaged save: a heading of very many turns is brought inside one,
    // the rest refuses the state.
    const char* field = nullptr;
    if (const char* fault = StoredPlaceFault(field))
        return RefuseStored("Saved state", mId, field, fault);
    ReduceStoredHeading(mHeading, kTwoPi);
    return true;
}

const char* GameObject::StoredPlaceFault(const char*& field) const
{
    // The field name is set before each check, so on an early return it already names the value at
    // fault. Only the first fault is reported, and field is null when there is none.
    field = "position";
    if (const char* fault = StoredPositionFault(mPosition, WorldMapExtent()))
        return fault;
    field = "scale";
    if (const char* fault = StoredScaleFault(mScale))
        return fault;
    field = "orientation";
    if (const char* fault = StoredOrientationFault(mOrientation))
        return fault;
    field = "heading";
    if (!std::isfinite(mHeading))
        return "is not a finite number";
    field = nullptr;
    return nullptr;
}

// Writes exactly what LoadState reads: the 4-byte marker and 66 bytes of fields, 70 in all.
// Changing a width or the order makes existing saves unreadable.
bool GameObject::SaveState(std::ostream& out)
{
    WriteStateUInt32(out, kStateMarker);
    WriteVector3(out, mPosition);
    WriteFloatBinary(out, mHeading);
    WriteQuat(out, mOrientation);
    WriteVector3(out, mScale);
    WriteStateUInt32(out, mId);
    WriteStateUInt32(out, mOwnerUnitId);
    WriteStateFlag(out, mActive);
    WriteStateFlag(out, mIsClone);
    WriteFloatBinary(out, mLifetime);
    WriteStateUInt32(out, mReserved);
    WriteStateInt32(out, mForce);
    return out.good();
}

int GameObject::HandleMessage(int number, MessageArg* a1, MessageArg*)
{
    switch (number) {
    case kMsgSetPosition:
    case kMsgUpdatePosition:
        // From scripts and peers too: a place the loader would refuse is
        // refused here.
        if (const Vector3* v = CheckedVector3(a1, number, mId, "position", PositionFault)) {
            // Position and scale both affect the pick bounds, so each change must be followed by
            // this notice.
            mPosition = *v;
            NotePickBoundsChanged(*this);
            return 1;
        }
        return 0;
    case kMsgSetOrientation: {
        const Quat* q = a1 != nullptr ? a1->GetQuat() : nullptr;
        if (q == nullptr || StoredOrientationFault(*q) != nullptr)
            return 0;
        // The heading is the direction of the rotated x axis in the ground plane. atan2 gives -pi
        // to pi, so an object facing -y gets -pi/2, which WrapHeading turns into 3 pi/2, about
        // 4.712.
        const Vector3 x = q->Rotate(Vector3::kXAxis);
        float heading = std::atan2(x.y, x.x);
        if (!WrapHeading(heading))
            return 0;
        // Both fields are assigned only after both checks have passed, so a refused message never
        // leaves heading and orientation out of step.
        mOrientation = *q;
        mHeading = heading;
        return 1;
    }
    case kMsgSetScale:
        if (const Vector3* v = CheckedVector3(a1, number, mId, "scale", StoredScaleFault)) {
            mScale = *v;
            NotePickBoundsChanged(*this);
            return 1;
        }
        return 0;
    case kMsgSetHeading: {
        if (!HoldsCellValue(a1))
            return 0;
        float heading = a1->GetFloat();
        if (!WrapHeading(heading))
            return 0;
        // Only the heading changes; mOrientation keeps its value, unlike the orientation message,
        // which sets both.
        mHeading = heading;
        return 1;
    }
    case kMsgWorldLoaded:
        OpenResourceFiles();
        return 0;
    case kMsgSetOwnerUnit:
        if (!HoldsCellValue(a1))
            return 0;
        mOwnerUnitId = a1->GetUnsigned();
        return 1;
    case kMsgSetActive:
        if (HoldsCellValue(a1))
            mActive = a1->GetInt() != 0;
        return 0;
    case kMsgAdvanceTime: {
        // NAN stands for a missing or unsuitable argument, so one test refuses that case as well
        // as a non-finite step.
        const float dt = HoldsCellValue(a1) ? a1->GetFloat() : NAN;
        if (!std::isfinite(dt))
            return 0;
        // Update may destroy this object, so no member is read afterwards.
        Update(dt);
        return 1;
    }
    default:
        return 0;
    }
}

float GameObject::GetSensorRangeScale()
{
    return 1.0f;
}

float GameObject::GetDetectability()
{
    return 1.0f;
}

// Reads the 72 bytes in record order: ten 4-byte values, then the 32-byte name. The position is
// stored as the file gives it, not mirrored here, and marker classes that extend this record rely
// on that.
bool GameObject::ReadTemplate(FILE* file)
{
    if (!ReadTemplateUInt32(file, mId))
        return false;
    // The manager hears of the id as soon as it is read, even if the rest of the record then
    // fails.
    if (ObjectManager* manager = WorldObjects())
        manager->NoteId(mId);
    float scale = 0.0f;
    float degrees = 0.0f;
    if (!ReadTemplateInt32(file, mForce) || !ReadTemplateInt32(file, mFileTag) ||
        !ReadTemplateFloat(file, mPosition.x) || !ReadTemplateFloat(file, mPosition.y) ||
        !ReadTemplateFloat(file, mPosition.z) || !ReadTemplateFloat(file, scale))
        return false;
    mScale = Vector3(scale, scale, scale);
    if (!ReadTemplateFloat(file, degrees))
        return false;
    // A heading of very many turns is brought inside one before anything
    // turns by it. The mission's reader checks the place and the size.
    if (!ReduceStoredHeading(degrees, 360.0f))
        return RefuseStored("Mission", mId, "heading", "is not a finite number");
    // Degrees become radians, so 90 gives about 1.5708.
    mHeading = degrees * kPi * kOneOver180;
    if (!ReadTemplateUInt32(file, mOwnerUnitId) || !ReadTemplateFloat(file, mLifetime))
        return false;
    TemplateName name;
    if (!ReadTemplateName(file, name)) {
        gLogStream << "Error reading game name\n";
        gLogStream.Flush();
        return false;
    }
    // The record writes spaces in a name as '$', so "North$Gate" becomes "North Gate".
    for (char* c = name; *c != 0; ++c) {
        if (*c == '$')
            *c = ' ';
    }
    mGameName = name;
    // The record holds no orientation; it is a plain turn about the vertical axis by the heading.
    mOrientation = Quat(Vector3::kZAxis, mHeading);
    // A record scale of 2 becomes 3 here. Saved states hold the enlarged value, so LoadState must
    // not apply the factor again.
    mScale *= 1.5f;
    return true;
}

void GameObject::Register()
{
    ObjectManager* manager = WorldObjects();
    if (mRegistered || manager == nullptr)
        return;
    // The flag is set only when Insert succeeds, so the destructor never tries to remove an entry
    // this object did not get.
    if (manager->mObjects.Insert(mId, this))
        mRegistered = true;
}

// BindResources gets null only when the object has no resource name. If the name is refused or no
// file opens, it is not called at all.
void GameObject::OpenResourceFiles()
{
    const std::string name(mResourceName);
    if (name.empty() || name == kNoResource) {
        BindResources(nullptr);
        return;
    }
    // A name from a mission file may not leave the installation folder.
    if (!KitReader::StaysInside(name.c_str()))
        return;
    std::string first = name;
    if (name.find(".rsc") == std::string::npos) {
        // Summer and desert share the "-Fall" variant and any other season takes "-Winter". For
        // "oak" in winter the tries are "oak-Winter.rsc", "oak.rsc", then "oak".
        const int32_t season = CurrentSeason();
        first += season != 0 && season != 2 ? "-Winter.rsc" : "-Fall.rsc";
    }
    FILE* file = OpenResource(first);
    if (file == nullptr)
        file = OpenResource(name + ".rsc");
    if (file == nullptr)
        file = OpenResource(name);
    if (file == nullptr)
        return;
    // The file is closed here, so an override of BindResources must neither close it nor keep the
    // pointer.
    BindResources(file);
    std::fclose(file);
}

void GameObject::AlignUp(const Vector3& up)
{
    // The current up axis is already in world directions, so the turn is multiplied on the left,
    // on top of the existing orientation. Each call starts from the present up axis, so repeated
    // calls with the same up do not add up.
    const Vector3 current = mOrientation.Rotate(Vector3::kZAxis);
    const Quat turn(current, up);
    mOrientation = QuatMultiply(turn, mOrientation);
}

// The slots are allocated on the first call only; later calls reset them to -1. Until then
// SetScriptVariable does nothing and GetScriptVariable gives -1.
void GameObject::InitScriptVariables()
{
    if (!mScriptVariables)
        mScriptVariables = std::make_unique<int32_t[]>(kScriptVariableCount);
    for (int i = 0; i < kScriptVariableCount; ++i)
        mScriptVariables[i] = -1;
}

void GameObject::SetScriptVariable(int index, int32_t value)
{
    if (mScriptVariables && index >= 0 && index < kScriptVariableCount)
        mScriptVariables[index] = value;
}

int32_t GameObject::GetScriptVariable(int index) const
{
    if (!mScriptVariables || index < 0 || index >= kScriptVariableCount)
        return -1;
    return mScriptVariables[index];
}

int32_t GameObject::GetTeam() const
{
    const RulesEngine* rules = WorldRules();
    return rules != nullptr ? rules->GetForceTeam(mForce) : 0;
}

bool GameObject::IsHostileToLocalForce() const
{
    const RulesEngine* rules = WorldRules();
    // An object of force 0 is never hostile, whatever team the local force has.
    if (HasNoForce() || rules == nullptr)
        return false;
    return rules->GetLocalForceTeam() != GetTeam();
}

void GameObject::SetResourceName(const char* name, size_t length)
{
    // The buffer is cleared first, so a null name leaves it empty and a copied name always ends in
    // a zero. For the same reason name must not point into mResourceName.
    std::memset(mResourceName, 0, sizeof mResourceName);
    if (name == nullptr)
        return;
    for (size_t i = 0; i < length && i + 1 < sizeof mResourceName && name[i] != 0; ++i)
        mResourceName[i] = name[i];
}

bool GameObject::WrapHeading(float& heading)
{
    if (!std::isfinite(heading))
        return false;
    float wrapped = heading;
    // At large magnitudes a float can be too coarse for subtracting 2 pi to change it, and the
    // loop would never end; fmod avoids that.
    if (std::fabs(wrapped) > kLongWrap)
        wrapped = std::fmod(wrapped, kTwoPi);
    // Exactly 2 pi is left as it is. A heading of 7 becomes about 0.717, and -1 becomes about
    // 5.283.
    while (wrapped > kTwoPi)
        wrapped -= kTwoPi;
    while (wrapped < 0.0f)
        wrapped += kTwoPi;
    heading = wrapped;
    return true;
}

std::ostream& operator<<(std::ostream& out, GameObject& object)
{
    // The error state is cleared so that one failed object does not block later stream use. A
    // caller that needs to know of the failure must call SaveState or LoadState itself.
    if (!object.SaveState(out))
        out.clear();
    return out;
}

std::istream& operator>>(std::istream& in, GameObject& object)
{
    if (!object.LoadState(in))
        in.clear();
    return in;
}
