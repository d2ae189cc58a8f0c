/*
 * Does the heavier work of a message argument: copying and freeing the payloads it owns, and
 * printing an argument to a log. The setters build the new payload first and then pass it to
 * StorePointer, which releases the old one. The type tag decides how a payload is copied and
 * freed, so tag and pointer have to change together. Text goes through a per-thread pool of String
 * objects, while vectors and rotations use plain new and delete.
 */
#include "game/MessageArg.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/LogStream.h"
#include "core/Quat.h"
#include "core/String.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "world/GameObject.h"

namespace {

// Text payloads are recycled: a String that an argument gave back keeps its
// buffer, so copying a text argument usually allocates nothing. Per thread,
// a few small buffers at most.
class StringPool
{
public:
    static constexpr size_t kMaxKept = 32;
    static constexpr int kMaxKeptCapacity = 256;

    StringPool()
    {
        // With room for the full limit reserved here, the push_back in Recycle never reallocates.
        mFree.reserve(kMaxKept);
        sAlive = true;
    }
    ~StringPool()
    {
        sAlive = false;
        sDestroyed = true;
        for (String* text : mFree)
            delete text;
    }

    static String* Make(const char* text)
    {
        if (text != nullptr && !sDestroyed) {
            std::vector<String*>& kept = Get().mFree;
            const size_t length = std::strlen(text);
            // Only the String kept last is tried; if the text does not fit, that String stays in
            // the pool and a new one is allocated. The capacity has to include the zero byte: a
            // capacity of 16 takes a text of 15 characters but not one of 16.
            if (!kept.empty() && length < static_cast<size_t>(kept.back()->Capacity())) {
                // The text fits: copy it and clear the rest, as Assign would.
                String* made = kept.back();
                kept.pop_back();
                char* buffer = made->GetBuffer();
                std::memcpy(buffer, text, length + 1);
                // With a capacity of 16 and the text "abc", four bytes are copied above and the
                // remaining 12 are cleared here.
                std::memset(buffer + length + 1, 0, static_cast<size_t>(made->Capacity()) - length - 1);
                return made;
            }
        }
        return new (std::nothrow) String(text);
    }

    static void Recycle(String* text)
    {
        if (text == nullptr)
            return;
        // Before this thread's pool exists, and after it is destroyed, the String is simply
        // deleted. One without a buffer could never hold a text for Make, and one above the size
        // limit would tie up memory, so neither is kept.
        if (sAlive && text->Capacity() > 0 && text->Capacity() <= kMaxKeptCapacity) {
            std::vector<String*>& kept = Get().mFree;
            if (kept.size() < kMaxKept) {
                kept.push_back(text);
                return;
            }
        }
        delete text;
    }

private:
    static StringPool& Get()
    {
        thread_local StringPool pool;
        return pool;
    }

    std::vector<String*> mFree;
    // These flags live outside the pool object and need no destruction themselves, so they can
    // still be read when arguments are released late in a thread's exit, after the pool has gone.
    // From then on Make allocates directly and Recycle deletes.
    static thread_local bool sAlive;
    static thread_local bool sDestroyed;
};

thread_local bool StringPool::sAlive = false;
thread_local bool StringPool::sDestroyed = false;

// A fresh copy of an owned payload of the tag; null stays null, and a failed
// allocation leaves null (printed as the tag's "NULL" form).
void* CopyPayload(MessageArgType type, const void* payload)
{
    if (payload == nullptr)
        return nullptr;
    switch (type) {
    case kArgVector3:
        return new (std::nothrow) Vector3(*static_cast<const Vector3*>(payload));
    case kArgVector2:
        return new (std::nothrow) Vector2(*static_cast<const Vector2*>(payload));
    case kArgQuat:
        return new (std::nothrow) Quat(*static_cast<const Quat*>(payload));
    case kArgString:
        return StringPool::Make(*static_cast<const String*>(payload));
    // These tags keep their value in the cell or point to an object the argument does not own, so
    // there is nothing to copy. A new tag with a payload needs a case here and in ReleasePayload.
    case kArgUnset:
    case kArgNone:
    case kArgNetworkID:
    case kArgInt:
    case kArgUnsigned:
    case kArgFloat:
    case kArgObject:
        break;
    }
    return nullptr;
}

} // namespace

MessageArg::MessageArg(const Vector3& value)
{
    SetVector3(value);
}

void MessageArg::CopyPayloadOf(const MessageArg& other)
{
    // Overwrites the pointer without freeing it. The assignment operator has released the old
    // payload by then, and in the copy constructor the pointer replaced is the other argument's,
    // which must stay intact.
    mValue.mPointer = CopyPayload(other.mType, other.mValue.mPointer);
}

void MessageArg::ReleasePayload()
{
    // The tag picks the destructor, so this has to run while mType still describes the pointer.
    // Setters therefore release before they write the new tag.
    switch (mType) {
    case kArgVector3:
        delete static_cast<Vector3*>(mValue.mPointer);
        break;
    case kArgVector2:
        delete static_cast<Vector2*>(mValue.mPointer);
        break;
    case kArgQuat:
        delete static_cast<Quat*>(mValue.mPointer);
        break;
    case kArgString:
        StringPool::Recycle(static_cast<String*>(mValue.mPointer));
        break;
    case kArgUnset:
    case kArgNone:
    case kArgNetworkID:
    case kArgInt:
    case kArgUnsigned:
    case kArgFloat:
    case kArgObject:
        break;
    }
    // Tag and ownership flag stay as they were, so the null makes a second release harmless.
    mValue.mPointer = nullptr;
}

template <typename T>
void MessageArg::StoreCopy(MessageArgType type, const T& value)
{
    // Copy before releasing: the value may be this argument's own payload.
    T* copy = new (std::nothrow) T(value);
    // After a failed allocation a null is stored as owned; the getter then returns null and the
    // later release has nothing to free.
    StorePointer(type, copy, true);
}

MessageArg& MessageArg::SetVector3(const Vector3& value)
{
    StoreCopy(kArgVector3, value);
    return *this;
}

MessageArg& MessageArg::SetVector2(const Vector2& value)
{
    StoreCopy(kArgVector2, value);
    return *this;
}

MessageArg& MessageArg::SetQuat(const Quat& value)
{
    StoreCopy(kArgQuat, value);
    return *this;
}

MessageArg& MessageArg::SetString(const String& value)
{
    return SetString(static_cast<const char*>(value));
}

MessageArg& MessageArg::SetString(const char* text)
{
    // The String is made before the release: the text may be our own.
    StorePointer(kArgString, StringPool::Make(text), true);
    return *this;
}

MessageArg& MessageArg::MakeOwned()
{
    // The borrowed vector must still be alive at this point. Its pointer is replaced but not
    // deleted, because it belongs to the lender. A second call does nothing, since the value is
    // owned by then.
    if (!mOwnsValue && (mType == kArgVector3 || mType == kArgVector2) && mValue.mPointer != nullptr) {
        mValue.mPointer = CopyPayload(mType, mValue.mPointer);
        mOwnsValue = true;
    }
    return *this;
}

const char* GetNetworkIdName(int8_t id)
{
    switch (id) {
    case kNetIdServer:
        return "Server";
    case kNetIdLocalMachine:
        return "Local Machine";
    case kNetIdUnknownMachine:
        return "Unknown Machine";
    case kNetIdOutputOnlyPort:
        return "Output Only Port";
    case kNetIdDiagnosticPort:
        return "Diagnostic Port";
    case kNetIdIllegal:
        return "Illegal Network ID";
    default:
        return nullptr;
    }
}

namespace {

template <typename T>
void WritePayload(LogStream& log, const char* label, const T* payload)
{
    // The label comes out even without a payload, so the log still shows the type, as in "Vector3:
    // NULL".
    log << label;
    if (payload != nullptr)
        log << *payload;
    else
        log << "NULL";
}

} // namespace

LogStream& WriteMessageArg(LogStream& log, const MessageArg& arg)
{
    switch (arg.GetType()) {
    case kArgNone:
        log << "No Argument";
        break;
    case kArgNetworkID: {
        const int8_t id = arg.GetNetworkID();
        log << "NetworkID: ";
        if (const char* name = GetNetworkIdName(id))
            log << name;
        else
            log << static_cast<int>(id);
        break;
    }
    case kArgInt:
        log << "Int/Long: " << arg.GetInt();
        break;
    case kArgUnsigned:
        log << "Unsigned Int/Long: " << arg.GetUnsigned();
        break;
    case kArgFloat:
        log << "Float: " << arg.GetFloat();
        break;
    case kArgVector3:
        WritePayload(log, "Vector3: ", arg.GetVector3());
        break;
    case kArgVector2:
        WritePayload(log, "Vector2: ", arg.GetVector2());
        break;
    case kArgQuat:
        WritePayload(log, "Quat: ", arg.GetQuat());
        break;
    case kArgString: {
        // A missing String prints "NULL", while a String without a buffer prints only the label,
        // so the two can be told apart in the log.
        const String* text = arg.GetString();
        log << "String: ";
        if (text == nullptr)
            log << "NULL";
        else if (static_cast<const char*>(*text) != nullptr) // a String may have no buffer
            log << static_cast<const char*>(*text);
        break;
    }
    case kArgObject:
        // The id is read through the pointer, so the object must still exist when the argument is
        // printed; the argument does not keep it alive.
        if (const GameObject* object = arg.GetObject())
            log << "Object: " << object->mId;
        else
            log << "Object: NULL";
        break;
    case kArgUnset:
    default:
        log << "Illegal Argument";
        break;
    }
    return log;
}
