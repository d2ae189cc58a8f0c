// The base of every world object: its id, position, heading, orientation and
// scale, the force it belongs to, an optional lifetime, its class flags and
// names, its mission-script handler slots, and the thirteen virtual
// operations every class overrides in the same order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>

#include "core/Quat.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "world/ObjectClassRegistry.h"

class MessageArg;

// The id of no object.
inline constexpr uint32_t kNoObjectId = 0xFFFFFFFFu;
// Ids with this bit belong to objects local to one machine; their messages
// never pass through the router.
inline constexpr uint32_t kLocalObjectIdBit = 0x80000000u;

inline bool IsLocalObjectId(uint32_t id)
{
    return (id & kLocalObjectIdBit) != 0;
}

class GameObject
{
public:
    // The flag bits every object carries.
    static constexpr uint32_t kBaseFlags = kFlagGameObject;
    // Marker that opens every binary state.
    static constexpr uint32_t kStateMarker = 0xF1F1F1F1u;
    // Bytes of GameObject's part of the binary state and of the template
    // record.
    static constexpr int kStateSize = 70;
    static constexpr int kTemplateSize = 72;
    static constexpr int kScriptVariableCount = 12;
    static constexpr int kResourceNameSize = 32;
    // The resource name that means none.
    static constexpr const char* kNoResource = "failhere";

    GameObject();
    // Copies every field except: no owning platoon, marked a clone, not
    // registered; the script variables are duplicated. The caller gives the
    // copy its own id before registering it.
    GameObject(const GameObject& other);
    GameObject& operator=(const GameObject&) = delete;

    // Virtual operations, in slot order.
    // 1. Leaves the object manager's id table.
    virtual ~GameObject();
    // 2. A new object of the same class (copy construction); null when
    // memory runs out.
    virtual GameObject* Clone() const;
    // 3. Reads the object's resource file (null when it has none).
    virtual void BindResources(FILE* file);
    // 4. Counts the lifetime down; the object deletes itself when it runs out.
    virtual void Update(float dt);
    // 5-6. Text state, one value per line, "C" locale. ReadState is false
    // when the stream failed.
    virtual bool ReadState(std::istream& in);
    virtual bool DumpState(std::ostream& out);
    // 7-8. Binary state: the marker and 66 bytes, little-endian. LoadState
    // refuses a wrong marker without reading further.
    virtual bool LoadState(std::istream& in);
    virtual bool SaveState(std::ostream& out);
    // 9. 1 when the message was handled, 0 otherwise. Subclasses take their
    // own numbers first and pass the others to their base.
    virtual int HandleMessage(int number, MessageArg* a1, MessageArg* a2);
    // 10. Factor on the sensor radius of the object's platoon.
    virtual float GetSensorRangeScale();
    // 11. Factor on the range at which others spot the object.
    virtual float GetDetectability();
    // 12. The 72-byte template record of a mission file; false on a short
    // read, with the fields read so far kept.
    virtual bool ReadTemplate(FILE* file);
    // 13. Enters the object manager's id table once.
    virtual void Register();

    // After a journal load has registered every object it holds: finds the
    // objects the state names by id (an aircraft, a trail), which may have
    // been read after this one. Nothing by default.
    virtual void LinkAfterLoad() {}

    // Opens the object's resource file (the season's variant first) and
    // hands it to BindResources; BindResources(null) when it has none.
    void OpenResourceFiles();
    // Turns the orientation by the shortest rotation taking the current up
    // axis to up; the heading stays.
    void AlignUp(const Vector3& up);

    // Script handler slots: -1 for none. Indices outside 0..11 read -1 and
    // write nothing.
    void InitScriptVariables();
    void SetScriptVariable(int index, int32_t value);
    int32_t GetScriptVariable(int index) const;
    bool HasScriptVariables() const { return mScriptVariables != nullptr; }

    // The team of the object's force.
    int32_t GetTeam() const;
    bool HasNoForce() const { return mForce == 0; }
    // An object with a force whose team differs from the local force's.
    bool IsHostileToLocalForce() const;

    // Copies up to 31 bytes of name (stopping at a NUL) into mResourceName.
    void SetResourceName(const char* name, size_t length);

    // Why the loader would refuse the object's position, scale, orientation
    // or heading as they stand (field names which), or null. LoadState
    // refuses a state by this check, and a save is refused by it alike.
    const char* StoredPlaceFault(const char*& field) const;

    // Wraps a heading into [0, 2 pi] as the loops of messages 2 and 7 would;
    // false, leaving it unchanged, when it is not finite.
    static bool WrapHeading(float& heading);

    // Fields, in declaration order.
    bool mAttached;
    // The object's script block index in the mission, -1 for none.
    int32_t mFileTag;
    std::unique_ptr<int32_t[]> mScriptVariables;

    // Saved by SaveState/LoadState and DumpState/ReadState, in this order.
    Vector3 mPosition;
    float mHeading; // radians, counter-clockwise from +x
    Quat mOrientation;
    Vector3 mScale;
    uint32_t mId;
    uint32_t mOwnerUnitId;
    bool mActive;
    bool mIsClone;
    float mLifetime; // seconds left; 0 or less is unlimited
    uint32_t mReserved;
    int32_t mForce;

    int32_t mLocalForce;
    bool mRegistered;
    char mResourceName[kResourceNameSize];
    uint32_t mFlags;
    String mTemplateName;
    String mClassName;
    String mGameName;
};

// Binary stream operators: the object's SaveState or LoadState. A false
// result clears the stream's error state.
std::ostream& operator<<(std::ostream& out, GameObject& object);
std::istream& operator>>(std::istream& in, GameObject& object);
