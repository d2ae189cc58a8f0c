// The platoon's template record and its binary and text states.
#include <cctype>
#include <cstring>

#include "core/LogStream.h"
#include "orders/OrderSupport.h"
#include "orders/PlatoonOrderController.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/TemplateFields.h"
#include "world/WorldAccess.h"

// The fields a state read gathers before anything changes.
struct Unit::ReadFields
{
    // These defaults only matter while a read is under way: a read that succeeds has replaced each
    // of them.
    int32_t mFormation = 3;
    // Owned here until AdoptController is handed it; if the read fails it goes away together with
    // these fields.
    std::unique_ptr<PlatoonOrderController> mController;
    // Ids rather than pointers, because the actors are looked up only in ApplyState, once the
    // whole record has been accepted.
    uint32_t mVehicleIds[kVehicleSlots] = {};
    int32_t mPlatoonIndex = 0;
    int32_t mCommander = 0;
    int32_t mRulesOfEngagement = 1;
    std::map<uint32_t, int16_t> mContacts;
    bool mDestroyedHandled = false;
    bool mHighAltitude = false;
    bool mFortified = false;
    bool mCamouflaged = false;
    uint32_t mVehicleCount = 0;
};

namespace {

// GameObject's state fields, kept so that a failed read changes nothing.
struct BaseSnapshot
{
    // Has to be made before GameObject's own read, since that read works on the live object and
    // may stop halfway.
    explicit BaseSnapshot(const GameObject& o)
        : mPosition(o.mPosition), mHeading(o.mHeading), mOrientation(o.mOrientation), mScale(o.mScale), mId(o.mId),
          mOwnerUnitId(o.mOwnerUnitId), mActive(o.mActive), mIsClone(o.mIsClone), mLifetime(o.mLifetime),
          mReserved(o.mReserved), mForce(o.mForce)
    {
    }
    // Puts back just the fields listed here. A field added to GameObject's state needs a member,
    // an initializer and a line here, or a failed read would leave its new value behind.
    void Restore(GameObject& o) const
    {
        o.mPosition = mPosition;
        o.mHeading = mHeading;
        o.mOrientation = mOrientation;
        o.mScale = mScale;
        o.mId = mId;
        o.mOwnerUnitId = mOwnerUnitId;
        o.mActive = mActive;
        o.mIsClone = mIsClone;
        o.mLifetime = mLifetime;
        o.mReserved = mReserved;
        o.mForce = mForce;
    }
    Vector3 mPosition;
    float mHeading;
    Quat mOrientation;
    Vector3 mScale;
    uint32_t mId;
    uint32_t mOwnerUnitId;
    bool mActive;
    bool mIsClone;
    float mLifetime;
    uint32_t mReserved;
    int32_t mForce;
};

// Returns false so that a caller can log and leave in one return statement.
bool FailState(const char* what)
{
    gLogStream << "Unit: " << what << "\n";
    gLogStream.Flush();
    return false;
}

// Skips characters that cannot start a number.
void SkipToNumber(std::istream& in)
{
    // Peeking leaves the digit or sign in the stream for the extraction that follows. From ",\n12"
    // the comma and line break are dropped and "12" remains; at the end of the stream the loop
    // stops and the extraction fails.
    for (int c = in.peek(); c != std::char_traits<char>::eof(); c = in.peek()) {
        if (std::isdigit(c) || c == '-' || c == '+')
            return;
        in.get();
    }
}

template <typename T>
bool ReadNumber(std::istream& in, T& value)
{
    SkipToNumber(in);
    // A number too large for T fails here just as missing text does.
    return static_cast<bool>(in >> value);
}

// Any number other than 0 counts as true; on failure the flag keeps its old value.
bool ReadTextFlag(std::istream& in, bool& flag)
{
    int value = 0;
    if (!ReadNumber(in, value))
        return false;
    flag = value != 0;
    return true;
}

} // namespace

bool Unit::ReadTemplate(FILE* file)
{
    if (!GameObject::ReadTemplate(file))
        return false;
    // All names are read before any is judged, because the formation and rules stand behind the
    // last slot's name, used or not.
    TemplateName names[kVehicleSlots];
    for (TemplateName& name : names) {
        if (!ReadTemplateName(file, name)) {
            gLogStream << "Error reading template names for unit\n";
            gLogStream.Flush();
            return false;
        }
    }
    int32_t formation = 0;
    int32_t rules = 0;
    if (!ReadTemplateInt32(file, formation) || !ReadTemplateInt32(file, rules))
        return FailState("Error reading template values for unit");
    ObjectManager* objects = WorldObjects();
    for (TemplateName& name : names) {
        // Blanks become underscores before the lookup, so "Light Tank" is searched for and stored
        // as "Light_Tank".
        for (char* c = name; *c != '\0'; ++c)
            if (*c == ' ')
                *c = '_';
        // A name that is empty or has no template is left out without a gap: from A, an empty name
        // and B the list gains A and B. With no object manager no name is kept.
        if (name[0] == '\0' || objects == nullptr || objects->FindTemplate(String(name)) == nullptr)
            continue;
        if (mVehicleNames.size() < kVehicleSlots)
            mVehicleNames.emplace_back(name);
    }
    mFormation = formation;
    mRulesOfEngagement = rules;
    UpdateEngineSounds(false);
    return true;
}

// Takes over a record that the caller has already checked, so it has no way to fail. The
// controller is not handled here: LoadState and ReadState hand it over just before this call.
void Unit::ApplyState(const ReadFields& fields)
{
    mFormation = fields.mFormation;
    ObjectManager* objects = WorldObjects();
    for (int slot = 0; slot < kVehicleSlots; ++slot) {
        const uint32_t id = fields.mVehicleIds[slot];
        // The lookup happens now, so the vehicles must already be known to the object manager. The
        // id kNoObjectId, or a missing manager, empties the slot.
        mVehicles[slot] = objects != nullptr && id != kNoObjectId ? objects->FindActor(id) : nullptr;
    }
    mPlatoonIndex = fields.mPlatoonIndex;
    mCommander = fields.mCommander;
    mRulesOfEngagement = fields.mRulesOfEngagement;
    mContacts = fields.mContacts;
    mDestroyedHandled = fields.mDestroyedHandled;
    mHighAltitude = fields.mHighAltitude;
    mFortified = fields.mFortified;
    mCamouflaged = fields.mCamouflaged;
    mVehicleCount = fields.mVehicleCount;
    UpdateEngineSounds(false);
}

// The record has no tags, so the order and width of the fields here must match LoadState exactly.
bool Unit::SaveState(std::ostream& out)
{
    if (!GameObject::SaveState(out))
        return false;
    WriteStateInt32(out, mFormation);
    // Tells the reader whether a controller record follows or the vehicle ids come next.
    WriteStateFlag(out, mOrderController != nullptr);
    if (mOrderController != nullptr)
        WritePlatoonOrderControllerBinary(out, *mOrderController);
    // Empty slots are written too, which keeps the number of ids fixed and each vehicle in its own
    // slot.
    for (const Actor* vehicle : mVehicles)
        WriteStateUInt32(out, vehicle != nullptr ? vehicle->mId : kNoObjectId);
    WriteStateInt32(out, mPlatoonIndex);
    WriteStateInt32(out, mCommander);
    WriteStateInt32(out, mRulesOfEngagement);
    WriteStateInt32(out, static_cast<int32_t>(mContacts.size()));
    for (const auto& [id, mask] : mContacts) {
        WriteStateUInt32(out, id);
        // The mask travels as its 16 raw bits: -1 is written as 65535 and LoadState's cast turns
        // it back into -1.
        ImageStream::WriteU16(out, static_cast<uint16_t>(mask));
    }
    WriteStateFlag(out, mDestroyedHandled);
    WriteStateFlag(out, mHighAltitude);
    WriteStateFlag(out, mFortified);
    WriteStateFlag(out, mCamouflaged);
    WriteStateUInt32(out, mVehicleCount);
    return static_cast<bool>(out);
}

// Reads the GameObject part in place, guarded by the snapshot, and the platoon part into
// ReadFields. The platoon's own members change only after the last check.
bool Unit::LoadState(std::istream& in)
{
    const BaseSnapshot base(*this);
    if (!GameObject::LoadState(in)) {
        base.Restore(*this);
        return FailState("bad or short object state");
    }
    ReadFields fields;
    bool hasController = false;
    bool ok = ReadStateInt32(in, fields.mFormation) && ReadStateFlag(in, hasController);
    if (ok && hasController) {
        fields.mController = std::make_unique<PlatoonOrderController>();
        ok = !ReadPlatoonOrderControllerBinary(in, *fields.mController).fail();
    }
    // Once ok is false the remaining reads are skipped, here and below, so one test at the end
    // covers them all.
    for (uint32_t& id : fields.mVehicleIds)
        ok = ok && ReadStateUInt32(in, id);
    ok = ok && ReadStateInt32(in, fields.mPlatoonIndex) && ReadStateInt32(in, fields.mCommander) &&
         ReadStateInt32(in, fields.mRulesOfEngagement);
    int32_t contacts = 0;
    // One contact takes 6 bytes, four for the id and two for the mask. A refused count keeps the
    // loop below from running.
    ok = ok && ReadStateCount(in, contacts, 6);
    for (int32_t i = 0; ok && i < contacts; ++i) {
        uint32_t id = 0;
        uint16_t mask = 0;
        ok = ReadStateUInt32(in, id) && ImageStream::ReadU16(in, mask);
        // If an id comes twice, the later mask replaces the earlier one.
        fields.mContacts[id] = static_cast<int16_t>(mask);
    }
    ok = ok && ReadStateFlag(in, fields.mDestroyedHandled) && ReadStateFlag(in, fields.mHighAltitude) &&
         ReadStateFlag(in, fields.mFortified) && ReadStateFlag(in, fields.mCamouflaged) &&
         ReadStateUInt32(in, fields.mVehicleCount);
    // The count may equal kVehicleSlots, but the commander must stay below kCommanderCount.
    if (!ok || fields.mVehicleCount > kVehicleSlots || fields.mCommander < 0 ||
        fields.mCommander >= kCommanderCount) {
        base.Restore(*this);
        // The rejected controller is destroyed when fields goes out of scope, so its targets are
        // discarded first.
        if (fields.mController != nullptr)
            fields.mController->mTargets.Discard();
        return FailState("bad or short platoon state");
    }
    if (fields.mController != nullptr)
        AdoptController(std::move(fields.mController));
    ApplyState(fields);
    return true;
}

// Writes the fields of SaveState in the same order, as text.
bool Unit::DumpState(std::ostream& out)
{
    if (!GameObject::DumpState(out))
        return false;
    // Lives until the function returns, so it covers the platoon's numbers but not the GameObject
    // part written before it.
    StateLocale classic(out);
    WriteStateLine(out, mFormation);
    WriteStateLine(out, mOrderController != nullptr ? 1 : 0);
    if (mOrderController != nullptr) {
        WritePlatoonOrderControllerText(out, *mOrderController);
        out << '\n';
        out.flush();
    }
    for (const Actor* vehicle : mVehicles)
        WriteStateLine(out, vehicle != nullptr ? vehicle->mId : kNoObjectId);
    WriteStateLine(out, mPlatoonIndex);
    WriteStateLine(out, mCommander);
    WriteStateLine(out, mRulesOfEngagement);
    // Contacts 7 with mask 3 and 9 with mask 1 come out as the lines "#2 {", "7,", "3,", "9,", "1"
    // and "}". ReadState skips the marks and sees only the numbers.
    out << "#" << mContacts.size() << " {\n";
    size_t written = 0;
    for (const auto& [id, mask] : mContacts) {
        out << id << ",\n" << mask;
        // The counter goes up before the comparison, so the last contact gets no comma.
        if (++written < mContacts.size())
            out << ',';
        out << '\n';
    }
    out << "}\n";
    out.flush();
    WriteStateLine(out, mDestroyedHandled ? 1 : 0);
    WriteStateLine(out, mHighAltitude ? 1 : 0);
    WriteStateLine(out, mFortified ? 1 : 0);
    WriteStateLine(out, mCamouflaged ? 1 : 0);
    WriteStateLine(out, mVehicleCount);
    return static_cast<bool>(out);
}

// Follows the same steps as LoadState. Punctuation is skipped rather than checked, so only the
// order of the numbers matters.
bool Unit::ReadState(std::istream& in)
{
    const BaseSnapshot base(*this);
    if (!GameObject::ReadState(in)) {
        base.Restore(*this);
        return FailState("bad or short object text state");
    }
    StateLocale classic(in);
    ReadFields fields;
    bool hasController = false;
    bool ok = ReadNumber(in, fields.mFormation) && ReadTextFlag(in, hasController);
    if (ok && hasController) {
        fields.mController = std::make_unique<PlatoonOrderController>();
        ok = !ReadPlatoonOrderControllerText(in, *fields.mController).fail();
    }
    for (uint32_t& id : fields.mVehicleIds)
        ok = ok && ReadNumber(in, id);
    ok = ok && ReadNumber(in, fields.mPlatoonIndex) && ReadNumber(in, fields.mCommander) &&
         ReadNumber(in, fields.mRulesOfEngagement);
    // Held in 64 bits so that a count beyond the 32-bit range is still read as it stands and then
    // judged by StateCountFits.
    int64_t contacts = 0;
    ok = ok && ReadNumber(in, contacts);
    // A contact takes at least four characters ("0,\n0").
    ok = ok && StateCountFits(in, contacts, 4);
    for (int64_t i = 0; ok && i < contacts; ++i) {
        uint32_t id = 0;
        int32_t mask = 0;
        ok = ReadNumber(in, id) && ReadNumber(in, mask);
        // DumpState writes masks from -32768 to 32767, which pass through this cast unchanged.
        fields.mContacts[id] = static_cast<int16_t>(mask);
    }
    ok = ok && ReadTextFlag(in, fields.mDestroyedHandled) && ReadTextFlag(in, fields.mHighAltitude) &&
         ReadTextFlag(in, fields.mFortified) && ReadTextFlag(in, fields.mCamouflaged) &&
         ReadNumber(in, fields.mVehicleCount);
    // The limits must stay the same as in LoadState, so that both forms accept the same platoons.
    if (!ok || fields.mVehicleCount > kVehicleSlots || fields.mCommander < 0 ||
        fields.mCommander >= kCommanderCount) {
        base.Restore(*this);
        if (fields.mController != nullptr)
            fields.mController->mTargets.Discard();
        return FailState("bad or short platoon text state");
    }
    if (fields.mController != nullptr)
        AdoptController(std::move(fields.mController));
    ApplyState(fields);
    return true;
}
