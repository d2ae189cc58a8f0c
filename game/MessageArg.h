// The tagged value that travels as each argument of a game message and as
// the target of a routed one. Small values (integers, floats, network ids,
// object pointers) live in the cell itself; vectors, rotations and strings
// live in a payload the cell points to, owned or (vectors only) borrowed.
//
// Receivers read the value through the typed accessors, which look at the
// tag: a pointer comes back only for its own tag, so a peer that sends an
// integer where a vector is expected cannot make a handler follow it.
#pragma once

#include <bit>
#include <cstdint>

class GameObject;
class LogStream;
class Quat;
class String;
class Vector2;
class Vector3;

enum MessageArgType : int32_t
{
    kArgUnset = -1,
    kArgNone = 0,
    kArgNetworkID = 1,
    kArgInt = 2,
    kArgUnsigned = 3,
    kArgFloat = 4,
    kArgVector3 = 5,
    kArgVector2 = 6,
    kArgQuat = 7,
    kArgString = 8,
    kArgObject = 9,
};

// Network ids name machines: 0 and up are players' machines, the negative
// values are fixed.
inline constexpr int8_t kNetIdServer = -1;
inline constexpr int8_t kNetIdLocalMachine = -2;
inline constexpr int8_t kNetIdUnknownMachine = -3;
inline constexpr int8_t kNetIdOutputOnlyPort = -4;
inline constexpr int8_t kNetIdDiagnosticPort = -5;
inline constexpr int8_t kNetIdIllegal = -6;

class MessageArg
{
public:
    // The small values are built, set and read here in the header: a message
    // sent with integer arguments then costs no call into this class.
    MessageArg() { StorePointer(kArgNone, nullptr, false); }
    MessageArg(int value) { StoreBits(kArgInt, static_cast<uint32_t>(value)); }
    MessageArg(uint32_t value) { StoreBits(kArgUnsigned, value); }
    MessageArg(GameObject* object) { StorePointer(kArgObject, object, false); }
    MessageArg(const Vector3& value);
    MessageArg(const MessageArg& other) : mValue(other.mValue), mType(other.mType), mOwnsValue(other.mOwnsValue)
    {
        if (other.OwnsPayload())
            CopyPayloadOf(other);
    }
    virtual ~MessageArg() { Release(); }

    // Deep-copies owned payloads, shares borrowed ones; nothing on itself.
    MessageArg& operator=(const MessageArg& other)
    {
        if (this == &other)
            return *this;
        Release();
        mType = other.mType;
        mOwnsValue = other.mOwnsValue;
        if (other.OwnsPayload())
            CopyPayloadOf(other);
        else
            mValue = other.mValue;
        return *this;
    }

    // Each setter releases the current value first.
    MessageArg& SetNone()
    {
        StorePointer(kArgNone, nullptr, false);
        return *this;
    }
    MessageArg& SetNetworkID(int8_t id)
    {
        StoreBits(kArgNetworkID, static_cast<uint32_t>(static_cast<int32_t>(id)));
        return *this;
    }
    MessageArg& SetInt(int32_t value)
    {
        StoreBits(kArgInt, static_cast<uint32_t>(value));
        return *this;
    }
    MessageArg& SetUnsigned(uint32_t value)
    {
        StoreBits(kArgUnsigned, value);
        return *this;
    }
    MessageArg& SetFloat(float value)
    {
        StoreBits(kArgFloat, std::bit_cast<uint32_t>(value));
        return *this;
    }
    MessageArg& SetVector3(const Vector3& value);
    MessageArg& SetVector3Ref(const Vector3* value)
    {
        StorePointer(kArgVector3, const_cast<Vector3*>(value), false);
        return *this;
    }
    MessageArg& SetVector2(const Vector2& value);
    MessageArg& SetVector2Ref(const Vector2* value)
    {
        StorePointer(kArgVector2, const_cast<Vector2*>(value), false);
        return *this;
    }
    MessageArg& SetQuat(const Quat& value);
    MessageArg& SetString(const String& value);
    MessageArg& SetString(const char* text);
    MessageArg& SetObject(GameObject* object)
    {
        StorePointer(kArgObject, object, false);
        return *this;
    }

    // Frees an owned payload; leaves tag and flag for the caller to overwrite.
    void Release()
    {
        if (mOwnsValue)
            ReleasePayload();
    }

    // Turns a borrowed vector into an owned copy, so the argument can be
    // kept past the call that lent it. Other values are left as they are.
    MessageArg& MakeOwned();

    MessageArgType GetType() const { return mType; }
    bool IsOwned() const { return mOwnsValue; }

    // Integers come from tags 1 to 4 (a network id sign-extended, a float
    // as its bits); every other tag reads 0.
    int32_t GetInt() const { return HoldsBits() ? static_cast<int32_t>(mValue.mBits) : 0; }
    uint32_t GetUnsigned() const { return static_cast<uint32_t>(GetInt()); }
    // The float of tag 4, the bits of tags 1 to 3 taken as a float; else 0.
    float GetFloat() const { return std::bit_cast<float>(GetUnsigned()); }
    // The low byte of an integer cell (tags 1 to 4); 0 otherwise.
    int8_t GetNetworkID() const { return static_cast<int8_t>(GetUnsigned() & 0xFFu); }

    // The payload for its own tag only; null for any other tag.
    const Vector3* GetVector3() const { return static_cast<const Vector3*>(PointerFor(kArgVector3)); }
    const Vector2* GetVector2() const { return static_cast<const Vector2*>(PointerFor(kArgVector2)); }
    const Quat* GetQuat() const { return static_cast<const Quat*>(PointerFor(kArgQuat)); }
    const String* GetString() const { return static_cast<const String*>(PointerFor(kArgString)); }
    GameObject* GetObject() const { return static_cast<GameObject*>(PointerFor(kArgObject)); }

private:
    // Pointer-sized: integer values use mBits, payloads and objects mPointer.
    union Cell
    {
        uint32_t mBits;
        void* mPointer;
    };

    bool HoldsBits() const { return mType >= kArgNetworkID && mType <= kArgFloat; }
    bool HoldsPointer() const { return mType >= kArgVector3 && mType <= kArgObject; }
    bool OwnsPayload() const { return mOwnsValue && HoldsPointer(); }
    void* PointerFor(MessageArgType type) const { return mType == type ? mValue.mPointer : nullptr; }

    void StoreBits(MessageArgType type, uint32_t bits)
    {
        Release();
        mValue.mPointer = nullptr; // clears the whole cell
        mValue.mBits = bits;
        mType = type;
        mOwnsValue = false;
    }
    void StorePointer(MessageArgType type, void* pointer, bool owned)
    {
        Release();
        mValue.mPointer = pointer;
        mType = type;
        mOwnsValue = owned;
    }
    template <typename T>
    void StoreCopy(MessageArgType type, const T& value);
    // The owned-payload work, out of line: a fresh copy of the other
    // argument's payload (null when memory runs out), and its freeing.
    void CopyPayloadOf(const MessageArg& other);
    void ReleasePayload();

    // Set before any setter runs, so a constructor's first release finds
    // nothing to free.
    Cell mValue{.mPointer = nullptr};
    MessageArgType mType = kArgUnset;
    bool mOwnsValue = false;
};

// Writes the printed form (no line end) used in the log lines of the
// routers and sessions.
LogStream& WriteMessageArg(LogStream& log, const MessageArg& arg);
// The printed name of a network id ("Local Machine", ...), or null for an id
// that prints as its number.
const char* GetNetworkIdName(int8_t id);
