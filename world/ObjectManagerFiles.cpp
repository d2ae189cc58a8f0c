// The object manager's mission-file sections (templates and the instances of
// a layer) and its two game-journal sections.
#include "world/ObjectManager.h"

#include <algorithm>
#include <new>
#include <set>
#include <string>

#include "core/LogStream.h"
#include "core/StoredPlace.h"
#include "core/String.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "terrain/QVEFile.h"
#include "units/Weapon.h"
#include "world/CurrentManager.h"
#include "world/GameObject.h"
#include "world/Observer.h"
#include "world/PickIndex.h"
#include "world/StateFields.h"
#include "world/TemplateFields.h"
#include "world/WorldAccess.h"

namespace {

constexpr const char* kObjectCountSection = "[Number Of Objects]";
constexpr const char* kObjectsSection = "[Objects]";
constexpr const char* kStateFormSection = "[Object Form]";

// The journal's names: the text and its NUL, at most 39 characters.
void WriteJournalName(std::ostream& out, const char* name)
{
    std::string text = name != nullptr ? name : "";
    if (text.size() > static_cast<size_t>(ObjectManager::kMaxJournalName))
        text.resize(ObjectManager::kMaxJournalName);
    out.write(text.c_str(), static_cast<std::streamsize>(text.size() + 1));
}

// False when no NUL ends the name within 40 bytes, or the stream runs out.
bool ReadJournalName(std::istream& in, std::string& name)
{
    return ReadStateName(in, name, ObjectManager::kMaxJournalName, LongStateName::kFails);
}

bool ReadSection(std::istream& in, const char* expected)
{
    return ReadStateSection(in, expected, ObjectManager::kMaxJournalName);
}

// A count larger than the records the rest of the input can hold.
bool CountExceeds(int64_t count, int64_t bytesLeft, int64_t recordSize)
{
    return bytesLeft >= 0 && count > bytesLeft / recordSize;
}

std::string ToText(uint32_t value)
{
    return std::to_string(value);
}

// The count that opens a section of the mission file; false on a short read
// (no line) or a count the rest of the file cannot hold (one line). A
// negative count reads as no records.
bool ReadRecordCount(FILE* file, int64_t recordSize, const char* what, int32_t& count)
{
    if (!ReadTemplateInt32(file, count))
        return false;
    if (!CountExceeds(count, TemplateBytesLeft(file), recordSize))
        return true;
    LogLine(std::string(what) + " count " + std::to_string(count) + " larger than the rest of the file");
    return false;
}

} // namespace

bool ObjectManager::IsPlaceUsable(const GameObject& object, const char* name) const
{
    // The file's y runs from the north edge; the check is the same both
    // ways round.
    const char* field = "position";
    const char* fault = StoredPositionFault(object.mPosition, mMapExtent);
    if (fault == nullptr) {
        field = "scale";
        fault = StoredScaleFault(object.mScale);
    }
    if (fault == nullptr)
        return true;
    LogLine("Mission: object " + ToText(object.mId) + "'s " + field + " " + fault + " (" + name + ")");
    return false;
}

bool ObjectManager::ReadTemplates(FILE* file)
{
    int32_t count = 0;
    if (!ReadRecordCount(file, kMinTemplateRecord, "Template", count))
        return false;
    // The templates' readers take the map extent from the current manager.
    CurrentManager current(this);
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadTemplateRecord(file))
            return false;
    }
    return true;
}

bool ObjectManager::ReadTemplateRecord(FILE* file)
{
    TemplateName templateName;
    TemplateName className;
    if (!ReadTemplateName(file, templateName)) {
        LogLine("Error reading class name");
        return false;
    }
    if (!ReadTemplateName(file, className)) {
        LogLine("Error reading parent name");
        return false;
    }
    GameObject* object = CreateByClassName(className);
    if (object == nullptr) {
        LogLine(std::string("Template class name : ") + className + " not recognized!");
        return false;
    }
    if (!object->ReadTemplate(file)) {
        delete object;
        LogLine(std::string("Class template failed to find parent class: ") + className + ". Class: " + templateName);
        return false;
    }
    if (!IsPlaceUsable(*object, templateName)) {
        delete object;
        return false;
    }
    object->mTemplateName = templateName;
    object->mClassName = className;
    AddTemplate(object);
    return true;
}

bool ObjectManager::ReadInstances(FILE* file)
{
    int32_t count = 0;
    if (!ReadRecordCount(file, kMinInstanceRecord, "Instance", count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadInstanceRecord(file)) {
            LogLine("Error reading instance information. Aborting with load incomplete! ");
            return false;
        }
    }
    return true;
}

bool ObjectManager::ReadInstanceRecord(FILE* file)
{
    int32_t ignored = 0;
    TemplateName className;
    if (!ReadTemplateInt32(file, ignored) || !ReadTemplateName(file, className))
        return false;
    GameObject* object = CreateByClassName(className);
    if (object == nullptr)
        return false;
    if (!object->ReadTemplate(file) || !IsPlaceUsable(*object, className)) {
        delete object;
        return false;
    }
    NoteId(object->mId);
    object->mTemplateName = className;
    object->mClassName = className;
    RegisterObject(object);
    // Files measure y from the map's north edge.
    object->mPosition.y = static_cast<float>(mMapExtent) - object->mPosition.y;
    NotePickBoundsChanged(*object);
    return true;
}

std::ostream& ObjectManager::WriteJournal(std::ostream& out)
{
    WriteJournalName(out, kObjectCountSection);
    WriteStateUInt32(out, static_cast<uint32_t>(mObjects.Size()));
    if (mStateForm > kFirstStateForm) {
        WriteJournalName(out, kStateFormSection);
        WriteStateUInt32(out, mStateForm);
    }
    WriteJournalName(out, kObjectsSection);
    for (GameObject* object : mObjects.Values()) {
        WriteJournalName(out, object->mTemplateName);
        WriteStateUInt32(out, object->mId);
        WriteStateInt32(out, object->mForce);
        out << *object;
    }
    WriteStateUInt32(out, mNextSharedId);
    WriteStateUInt32(out, mNextLocalId);
    return out;
}

std::istream& ObjectManager::ReadJournal(std::istream& in)
{
    return ReadJournalSections(in, false);
}

std::istream& ObjectManager::CheckJournal(std::istream& in,
                                          const std::function<void(const GameObject&)>& inspect)
{
    return ReadJournalSections(in, true, inspect);
}

std::istream& ObjectManager::ReadJournalSections(std::istream& in, bool check,
                                                 const std::function<void(const GameObject&)>& inspect)
{
    const auto refuse = [&in](const char* section, const std::string& reason) -> std::istream& {
        LogLine(std::string("Journal section ") + section + " is damaged: " + reason);
        in.setstate(std::ios::failbit);
        return in;
    };
    uint32_t count = 0;
    if (!ReadSection(in, kObjectCountSection))
        return in;
    if (!ReadStateUInt32(in, count))
        return refuse(kObjectCountSection, "the object count is cut short");
    // The form section stands before the objects from form 2 on.
    uint32_t form = kFirstStateForm;
    std::string name;
    if (!ReadJournalName(in, name)) {
        LogLine(std::string("Journal section ") + kObjectsSection + " expected: " +
                (in.eof() ? "the file ends" : "the name is too long"));
        in.setstate(std::ios::failbit);
        return in;
    }
    if (name == kStateFormSection) {
        if (!ReadStateUInt32(in, form) || form <= kFirstStateForm || form > kStateForm)
            return refuse(kStateFormSection, "the form is cut short or unknown");
        if (!ReadSection(in, kObjectsSection))
            return in;
    } else if (name != kObjectsSection) {
        LogLine(std::string("Journal section ") + kObjectsSection + " expected: another name stands there");
        in.setstate(std::ios::failbit);
        return in;
    }
    if (!StateCountFits(in, count, kMinJournalRecord))
        return refuse(kObjectCountSection,
                      "the object count " + ToText(count) + " is larger than the rest of the journal");
    RestoredObjects restored;
    bool complete = true;
    if (check) {
        // The copies live in a manager of their own while they read: what
        // their readers look up or hook into is its, not this world's.
        ObjectManager scratch;
        scratch.mMapExtent = mMapExtent;
        scratch.mStateForm = form;
        CurrentManager current(&scratch);
        for (uint32_t i = 0; i < count && complete; ++i)
            complete = ReadJournalObject(in, restored, true);
        uint32_t nextShared = 0;
        uint32_t nextLocal = 0;
        std::string fault;
        if (complete && (!ReadStateUInt32(in, nextShared) || !ReadStateUInt32(in, nextLocal)))
            fault = "the id counters after the objects are cut short";
        else if (complete)
            fault = IdCounterFault(nextShared, nextLocal);
        if (complete && fault.empty() && inspect)
            for (const auto& [id, object] : restored.mById)
                inspect(*object);
        for (GameObject* object : restored.mInOrder)
            delete object;
        if (!fault.empty())
            return refuse(kObjectsSection, fault);
        return in;
    }
    // The states read take the journal's form; later writes take this
    // build's again.
    struct FormScope
    {
        uint32_t& mForm;
        ~FormScope() { mForm = kStateForm; }
    } formScope{mStateForm};
    mStateForm = form;
    // What the mission load made and the journal does not hold was gone
    // when the battle was saved. Ordered, so the deletions (and what their
    // destructors queue) come in the same order on every machine.
    std::set<uint32_t> loaded;
    for (const GameObject* object : mObjects.Values())
        loaded.insert(object->mId);
    for (uint32_t i = 0; i < count && complete; ++i)
        complete = ReadJournalObject(in, restored, false);
    RegisterRestored(restored);
    // A record that stopped the reading has logged why.
    if (!complete)
        return in;
    uint32_t nextShared = 0;
    uint32_t nextLocal = 0;
    if (!ReadStateUInt32(in, nextShared) || !ReadStateUInt32(in, nextLocal))
        return refuse(kObjectsSection, "the id counters after the objects are cut short");
    // A counter outside its range fails the load and is not taken.
    if (const std::string fault = IdCounterFault(nextShared, nextLocal); !fault.empty())
        return refuse(kObjectsSection, fault);
    mNextSharedId = nextShared;
    mNextLocalId = nextLocal;
    // One below an id read would give new objects (shells, bombs) the ids
    // of restored ones: it is raised to the highest id read, as every id
    // read raises it while a mission loads.
    for (const auto& [id, object] : restored.mById) {
        if ((id & kEffectIdBits) == kEffectIdBits)
            continue;
        uint32_t& counter = IsLocalObjectId(id) ? mNextLocalId : mNextSharedId;
        if (id <= counter)
            continue;
        LogLine(std::string("Object journal: the ") + (IsLocalObjectId(id) ? "local" : "shared") + " id counter " +
                ToText(counter) + " lies below object " + static_cast<const char*>(object->mTemplateName) + " #" +
                ToText(id) + "; new ids follow it");
        counter = id;
    }
    for (const auto& [id, object] : restored.mById)
        loaded.erase(id);
    for (uint32_t id : loaded) {
        GameObject* object = FindObject(id);
        // Local ids are given out afresh on every machine and load; the
        // camera object is the application's.
        if (object == nullptr || IsLocalObjectId(id) || object == WorldCamera())
            continue;
        // Queued as a deletion at the end of a tick; a wreck is inactive
        // already.
        if (!DeleteObject(object) &&
            std::find(mPendingDeletion.begin(), mPendingDeletion.end(), object) == mPendingDeletion.end())
            mPendingDeletion.push_back(object);
    }
    // Deleted now, not at the end of the next tick: the loaded world is the
    // saved one. A destructor may queue more objects; they go too.
    DeletePending();
    return in;
}

bool ObjectManager::ReadJournalObject(std::istream& in, RestoredObjects& restored, bool check)
{
    std::string name;
    uint32_t id = 0;
    int32_t force = 0;
    const auto damaged = [&in](const std::string& reason) {
        LogLine(std::string("Journal section ") + kObjectsSection + " is damaged: " + reason);
        in.setstate(std::ios::failbit);
        return false;
    };
    if (!ReadJournalName(in, name) || !ReadStateUInt32(in, id) || !ReadStateInt32(in, force))
        return damaged("an object's record is cut short");
    GameObject* existing = nullptr;
    const auto found = restored.mById.find(id);
    if (check) {
        // A copy stands in for an object of this world, once; a later record
        // of the same id reads into the same copy, as the load would.
        existing = found != restored.mById.end() ? found->second : nullptr;
        if (existing == nullptr) {
            if (const GameObject* live = FindObject(id)) {
                // The camera object has no copy of its own kind; a fresh
                // one reads its state alike.
                existing = (live->mFlags & kFlagObserver) != 0 ? new (std::nothrow) Observer : live->Clone();
                if (existing == nullptr)
                    return damaged("object " + name + " #" + ToText(id) + " could not be copied");
                restored.mInOrder.push_back(existing);
            }
        }
    } else {
        existing = FindObject(id);
        if (existing == nullptr)
            existing = found != restored.mById.end() ? found->second : nullptr;
    }
    if (existing != nullptr) {
        const bool loaded = existing->LoadState(in);
        const uint32_t stateId = existing->mId;
        // The tables keep the object under the id it was read under.
        existing->mId = id;
        NotePickBoundsChanged(*existing);
        if (!loaded || stateId != id)
            return damaged("the state of object " + name + " #" + ToText(id) + " is bad");
        // Every id read, also of objects already registered.
        restored.mById.emplace(id, existing);
        return true;
    }
    const GameObject* objectTemplate = FindTemplate(String(name.c_str()));
    if (objectTemplate == nullptr) {
        LogLine("Journal section " + std::string(kObjectsSection) + " stops: Unknown parent name: " + name);
        in.clear();
        return false;
    }
    GameObject* object = objectTemplate->Clone();
    if (object == nullptr) {
        LogLine("Journal section " + std::string(kObjectsSection) + " stops: Can't create object " + name);
        in.clear();
        return false;
    }
    object->mForce = force;
    // A copy that is only read into binds nothing.
    if (!check)
        object->OpenResourceFiles();
    if (!object->LoadState(in) || object->mId != id) {
        delete object;
        return damaged("the state of object " + name + " #" + ToText(id) + " is bad");
    }
    if (!check)
        NoteId(id);
    restored.mInOrder.push_back(object);
    restored.mById.emplace(id, object);
    return true;
}

void ObjectManager::RegisterRestored(const RestoredObjects& restored)
{
    // The journal lists objects newest first; registering them from its end
    // puts them back in their old order.
    for (auto it = restored.mInOrder.rbegin(); it != restored.mInOrder.rend(); ++it)
        RegisterObject(*it);
    // The journal keeps no links between vehicles and their weapons.
    Weapon::RelinkAfterLoad(restored.mInOrder);
    // A bridge rebuilds its state from what it loaded.
    Arbiter* arbiter = WorldArbiter();
    for (GameObject* object : restored.mInOrder) {
        if ((object->mFlags & kFlagBridge) == 0 || arbiter == nullptr)
            continue;
        MessageArg none1;
        MessageArg none2;
        none1.SetNone();
        none2.SetNone();
        arbiter->SendToObject(object, kMsgBridgeChanged, &none1, &none2);
    }
    // Every object of the journal is registered now, whatever its place in
    // the file: the links by id can be made.
    for (const auto& [id, object] : restored.mById)
        if (FindObject(id) == object)
            object->LinkAfterLoad();
}

std::string ObjectManager::IdCounterFault(uint32_t nextShared, uint32_t nextLocal)
{
    if (IsLocalObjectId(nextShared))
        return "the shared id counter " + ToText(nextShared) + " lies outside the shared ids";
    if (!IsLocalObjectId(nextLocal) || (nextLocal & kEffectIdBits) == kEffectIdBits)
        return "the local id counter " + ToText(nextLocal) + " lies outside the local ids";
    return {};
}

uint32_t ObjectManager::CurrentStateForm()
{
    const ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->mStateForm : kStateForm;
}
