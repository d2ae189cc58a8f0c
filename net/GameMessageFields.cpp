/*
 * Turns game values into bytes in a CommBuffer and back, from single angles and coordinates up to
 * tagged message arguments and whole motion records. The larger encodings are built from the
 * smaller ones, and a reader takes its fields in the order the writer puts them, so the two halves
 * of a pair have to change together. For a moving object the path is FillFrom, WriteMotionRecord,
 * then ReadMotionRecord and ApplyMotionRecord at the receiver, where the state reaches the object
 * as router messages instead of direct assignments. The terrain, when loaded, narrows which
 * positions the readers accept.
 */
#include "net/GameMessageFields.h"

#include <algorithm>
#include <cmath>

#include "core/LogStream.h"
#include "core/MathConstants.h"
#include "core/String.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "net/CommBuffer.h"
#include "terrain/Terrain.h"
#include "world/GameObject.h"
#include "world/PhysicalObject.h"
#include "world/WorldAccess.h"

namespace
{
// Single-precision constants of the angle byte: pi/128 as pi * 360 / 46080
// and its reciprocal (40.743664, just below the exact value). The products
// are formed in double from these float operands, so pi/2 gives 63, not 64.
static_assert(kTwoPi == 2.0f * kPi);
constexpr float kRadiansPerStep = kPi * 360.0f / 46080.0f;
constexpr float kStepsPerRadian = 1.0f / kRadiansPerStep;

// Both ends are included. Infinity fails one comparison and NaN fails both, so a value that passes
// can be converted to an integer step count.
bool IsOnWireRange(float v)
{
    return v >= static_cast<float>(kWireCoordMin) && v <= static_cast<float>(kWireCoordMax);
}

bool ReadCoordinate(CommBuffer& buffer, float& v)
{
    return buffer.ReadQuantizedFloat(&v, kWireCoordMin, kWireCoordMax);
}

// Steps of 1/3 unit, truncated like the library's quantised field, with the
// same u16 on the wire. A coordinate read from the wire is v/3 rounded to a
// float, which can lie a hair below v/3; the small allowance makes it write
// back as v, so a relayed position does not creep down a step per hop.
bool WriteCoordinate(CommBuffer& buffer, float v)
{
    // Both operands are int, so 65535 / 16384 truncates to exactly 3. A floating-point division
    // would give nearly 4 and no longer match thirds of a unit. The top of the range becomes 16384
    // * 3 = 49152, which fits a u16.
    constexpr double kStepsPerUnit = 65535 / (kWireCoordMax - kWireCoordMin);
    constexpr double kReadBackAllowance = 0.004; // steps; float error at 16384 is below 0.003
    if (!IsOnWireRange(v)) // NaN too
        return false;
    // Step 5 reads back as about 1.6666666, which times 3 is just under 5; with the allowance it
    // truncates to 5 instead of 4. A fresh 10.5 gives 31.504 and goes out as 31.
    const double steps = (static_cast<double>(v) - kWireCoordMin) * kStepsPerUnit + kReadBackAllowance;
    return buffer.WriteUShort(static_cast<int>(steps));
}

// The value written for codes 5 to 7: the unsigned value, the object's id,
// or all ones for an object argument holding no object.
uint32_t UnsignedWireValue(const MessageArg& arg)
{
    if (arg.GetType() != kArgObject)
        return arg.GetUnsigned();
    const GameObject* object = arg.GetObject();
    return object != nullptr ? object->mId : kNoObjectId;
}

// Writes just the value. The code must be the one GetArgWireCode returned for the same argument,
// since the narrow cases cut the value to their width without checking it.
bool EncodeArgValue(CommBuffer& buffer, int code, const MessageArg& arg)
{
    switch (code) {
    case 0:
        return true;
    case 1:
    case 2:
        // The mask turns a negative value into its two's complement byte, -1 into 0xFF, which
        // DecodeSmallArg reads back through a signed char as -1.
        return buffer.WriteByte(arg.GetInt() & 0xFF);
    case 3:
        return buffer.WriteShort(arg.GetInt());
    case 4:
        return buffer.WriteInt(arg.GetInt());
    // Object arguments share codes 5 to 7 with plain unsigned values, so the receiver gets an
    // unsigned number holding the id, not an object.
    case 5:
        return buffer.WriteByte(static_cast<int>(UnsignedWireValue(arg)));
    case 6:
        return buffer.WriteUShort(static_cast<int>(UnsignedWireValue(arg)));
    case 7:
        return buffer.WriteUInt(UnsignedWireValue(arg));
    case 8:
        return buffer.WritePackedFloat(arg.GetFloat());
    case 9:
        // Values held by pointer are tested first, so a null one fails the write instead of being
        // dereferenced. EncodeMessageArg has already written the code byte by then, so a false
        // result leaves an incomplete argument that must not be sent.
        return arg.GetVector3() != nullptr && WritePackedVector3(buffer, *arg.GetVector3());
    case 10:
        return arg.GetVector2() != nullptr && WritePackedVector2(buffer, *arg.GetVector2());
    case 11:
        return arg.GetQuat() != nullptr && WriteRotation(buffer, *arg.GetQuat());
    case 12:
        return arg.GetString() != nullptr && static_cast<const char*>(*arg.GetString()) != nullptr &&
               buffer.WriteString(*arg.GetString());
    default:
        return false;
    }
}

// Each read goes to a local, and the comma expression stores it and yields true only if the read
// succeeded, so a short buffer leaves arg untouched.
bool DecodeSmallArg(CommBuffer& buffer, int code, MessageArg& arg)
{
    int8_t c = 0;
    uint8_t b = 0;
    int16_t s = 0;
    uint16_t us = 0;
    int32_t i = 0;
    uint32_t u = 0;
    float f = 0.0f;
    switch (code) {
    case 0:
        arg.SetNone();
        return true;
    case 1:
        // Codes 1 and 2 look the same on the wire and differ only in the type the argument gets.
        // Codes 2 to 4 all become a plain int, so the width the sender chose is lost here.
        return buffer.ReadChar(&c) && (arg.SetNetworkID(c), true);
    case 2:
        return buffer.ReadChar(&c) && (arg.SetInt(c), true);
    case 3:
        return buffer.ReadShort(&s) && (arg.SetInt(s), true);
    case 4:
        return buffer.ReadInt(&i) && (arg.SetInt(i), true);
    case 5:
        return buffer.ReadByte(&b) && (arg.SetUnsigned(b), true);
    case 6:
        return buffer.ReadUShort(&us) && (arg.SetUnsigned(us), true);
    case 7:
        return buffer.ReadUInt(&u) && (arg.SetUnsigned(u), true);
    case 8:
        return buffer.ReadPackedFloat(&f) && (arg.SetFloat(f), true);
    default:
        return false;
    }
}

// A value cut short leaves the argument as it was.
bool DecodeOwnedArg(CommBuffer& buffer, int code, MessageArg& arg)
{
    switch (code) {
    case 9: {
        Vector3 v(0.0f, 0.0f, 0.0f);
        // A value cut off after x changes only this local, because arg is set after the whole
        // vector has been read.
        return ReadPackedVector3(buffer, v) && (arg.SetVector3(v), true);
    }
    case 10: {
        Vector2 v(0.0f, 0.0f);
        return ReadPackedVector2(buffer, v) && (arg.SetVector2(v), true);
    }
    case 11: {
        Quat q;
        return ReadRotation(buffer, q) && (arg.SetQuat(q), true);
    }
    case 12: {
        String text;
        return buffer.ReadString(&text) && (arg.SetString(text), true);
    }
    default:
        return false;
    }
}

// The router gets pointers to arguments that live only for this call, so they must not be used
// after Deliver returns. The second argument stays as constructed because these messages carry a
// single value.
void DeliverToObject(Router& router, GameObject& object, int number, const MessageArg& value)
{
    MessageArg target(&object);
    MessageArg a1(value);
    MessageArg a2;
    router.Deliver(kRouteObject, &target, number, &a1, &a2);
}
} // namespace

bool WriteAngle(CommBuffer& buffer, float radians)
{
    if (!std::isfinite(radians)) {
        gLogStream << "WriteAngle: angle is not a finite number, message not sent\n";
        gLogStream.Flush();
        return false;
    }
    // fmod keeps the sign of its input, so a negative angle needs one more turn: -pi/2 becomes 3
    // pi/2.
    float a = std::fmod(radians, kTwoPi);
    if (a < 0.0f)
        a += kTwoPi;
    // Adding a full turn to a tiny negative angle such as -1e-9 rounds to exactly 2 pi in float.
    // Taking the turn off again sends it as 0 instead of the last step, 255.
    if (a >= kTwoPi)
        a -= kTwoPi;
    const double steps = static_cast<double>(a) * static_cast<double>(kStepsPerRadian);
    // Truncates to the step below, so an angle of 1.0 gives 40.74 and goes out as 40. The cap
    // keeps the result inside the byte.
    const int byte = steps >= 255.0 ? 255 : static_cast<int>(steps);
    return buffer.WriteByte(byte);
}

bool ReadAngle(CommBuffer& buffer, float& radians)
{
    uint8_t b = 0;
    if (!buffer.ReadByte(&b))
        return false;
    // Bytes 0 to 255 give 0 up to about 6.259, one step short of a full turn, so a decoded angle
    // needs no wrapping.
    radians = static_cast<float>(static_cast<double>(b) * static_cast<double>(kRadiansPerStep));
    return true;
}

bool WriteRotation(CommBuffer& buffer, const Quat& rotation)
{
    Vector3 angles(0.0f, 0.0f, 0.0f); // x heading, y pitch, z roll
    angles.SetEulerAngles(rotation);
    // The wire order is pitch, heading, roll, unlike the heading, pitch, roll order of the
    // Vector3. ReadRotation undoes the same swap.
    return WriteAngle(buffer, angles.y) && WriteAngle(buffer, angles.x) && WriteAngle(buffer, angles.z);
}

bool ReadRotation(CommBuffer& buffer, Quat& rotation)
{
    float pitch = 0.0f;
    float heading = 0.0f;
    float roll = 0.0f;
    ReadAngle(buffer, pitch);
    ReadAngle(buffer, heading);
    const bool ok = ReadAngle(buffer, roll);
    // An angle that could not be read keeps its starting 0, and rotation is overwritten whatever
    // the function returns. A caller that needs its old value after a failure has to pass a
    // temporary, as DecodeOwnedArg does.
    rotation.FromEulerAngles(Vector3(heading, pitch, roll));
    return ok;
}

// Heights share the range of the map coordinates, so a z below 0 or above 16384 fails the position
// after x and y have already been written.
bool WritePosition(CommBuffer& buffer, const Vector3& position)
{
    return WriteCoordinate(buffer, position.x) && WriteCoordinate(buffer, position.y) &&
           WriteCoordinate(buffer, position.z);
}

bool ReadPosition(CommBuffer& buffer, Vector3& position)
{
    // Collected in a local so that position changes only when all three coordinates are present
    // and accepted.
    Vector3 p(0.0f, 0.0f, 0.0f);
    if (!ReadCoordinate(buffer, p.x) || !ReadCoordinate(buffer, p.y) || !ReadCoordinate(buffer, p.z))
        return false;
    // A u16 of third-unit steps has room for values up to 21845, beyond the map, so the range is
    // tested after reading. Height is held to the wire range alone, not to the terrain's size.
    if (!IsInsideWorld(p.x, p.y) || !IsOnWireRange(p.z))
        return false;
    position = p;
    return true;
}

bool WriteGroundPosition(CommBuffer& buffer, float x, float y)
{
    return WriteCoordinate(buffer, x) && WriteCoordinate(buffer, y);
}

bool ReadGroundPosition(CommBuffer& buffer, float& x, float& y)
{
    float px = 0.0f;
    float py = 0.0f;
    if (!ReadCoordinate(buffer, px) || !ReadCoordinate(buffer, py))
        return false;
    if (!IsInsideWorld(px, py))
        return false;
    // Assigned only after both tests, so ReadMotionRecord can pass the fields of its record
    // directly.
    x = px;
    y = py;
    return true;
}

bool WritePackedVector3(CommBuffer& buffer, const Vector3& v)
{
    return buffer.WritePackedFloat(v.x) && buffer.WritePackedFloat(v.y) && buffer.WritePackedFloat(v.z);
}

// Reads straight into v, so a failure part way can leave it partly changed.
bool ReadPackedVector3(CommBuffer& buffer, Vector3& v)
{
    return buffer.ReadPackedFloat(&v.x) && buffer.ReadPackedFloat(&v.y) && buffer.ReadPackedFloat(&v.z);
}

bool WritePackedVector2(CommBuffer& buffer, const Vector2& v)
{
    return buffer.WritePackedFloat(v.x) && buffer.WritePackedFloat(v.y);
}

bool ReadPackedVector2(CommBuffer& buffer, Vector2& v)
{
    return buffer.ReadPackedFloat(&v.x) && buffer.ReadPackedFloat(&v.y);
}

bool WriteObjectId(CommBuffer& buffer, int id)
{
    if (id == -1)
        return buffer.WriteUShort(0xFFFF);
    // 65535 is refused although it fits 16 bits, because it would read back as -1, no object.
    if (id < 0 || id > kWireMaxObjectId) {
        gLogStream << "WriteObjectId: object id " << id << " does not fit the id field, message not sent\n";
        gLogStream.Flush();
        return false;
    }
    return buffer.WriteUShort(id);
}

bool ReadObjectId(CommBuffer& buffer, int& id)
{
    uint16_t v = 0;
    if (!buffer.ReadUShort(&v))
        return false;
    id = v == 0xFFFF ? -1 : static_cast<int>(v);
    return true;
}

// Picks the narrowest code that holds the value, so the bytes sent depend on the value as well as
// the type. An int of 100 takes code 2, 200 takes code 3 because it exceeds 127, and 40000 takes
// code 4, while an unsigned 200 still fits code 5.
int GetArgWireCode(const MessageArg& arg)
{
    switch (arg.GetType()) {
    case kArgNone:
        return 0;
    case kArgNetworkID:
        return 1;
    case kArgInt: {
        const int32_t v = arg.GetInt();
        if (v >= -128 && v <= 127)
            return 2;
        return v >= -32768 && v <= 32767 ? 3 : 4;
    }
    case kArgUnsigned:
    case kArgObject: {
        // EncodeArgValue writes from this same helper, so the width chosen here always fits the
        // value sent.
        const uint32_t v = UnsignedWireValue(arg);
        if (v < 256)
            return 5;
        return v <= 65535 ? 6 : 7;
    }
    case kArgFloat:
        return 8;
    case kArgVector3:
        return 9;
    case kArgVector2:
        return 10;
    case kArgQuat:
        return 11;
    case kArgString:
        return 12;
    // This type has no wire form, and EncodeMessageArg refuses it before writing anything.
    case kArgUnset:
        return -1;
    }
    return -1;
}

bool EncodeMessageArg(CommBuffer& buffer, const MessageArg& arg)
{
    const int code = GetArgWireCode(arg);
    if (code < 0) {
        gLogStream << "EncodeMessageArg: argument of type " << static_cast<int>(arg.GetType())
                   << " cannot travel, message not sent\n";
        gLogStream.Flush();
        return false;
    }
    return buffer.WriteByte(code) && EncodeArgValue(buffer, code, arg);
}

bool DecodeMessageArg(CommBuffer& buffer, MessageArg& arg)
{
    int8_t code = 0;
    if (!buffer.ReadChar(&code))
        return false;
    // The code was read as a signed char, so bytes of 128 and above are negative here and fail the
    // lower bound.
    if (code < 0 || code > 12)
        return false;
    if (code <= 8)
        return DecodeSmallArg(buffer, code, arg);
    return DecodeOwnedArg(buffer, code, arg);
}

bool IsInsideWorld(float x, float y)
{
    float width = static_cast<float>(kWireCoordMax);
    float height = static_cast<float>(kWireCoordMax);
    const Terrain* terrain = WorldTerrain();
    if (terrain != nullptr) {
        float w = 0.0f;
        float h = 0.0f;
        // A terrain whose map is not read yet reports no size: keep the
        // wire's range then.
        if (terrain->GetWorldSize(w, h) && w > 0.0f && h > 0.0f) {
            // The wire's limit still holds on a larger terrain: with a width of 20000 the bound
            // stays 16384, since WriteCoordinate refuses anything beyond it.
            width = std::min(w, width);
            height = std::min(h, height);
        }
    }
    return x >= 0.0f && x <= width && y >= 0.0f && y <= height;
}

float GroundHeightAt(float x, float y)
{
    const Terrain* terrain = WorldTerrain();
    return terrain != nullptr ? terrain->GetHeight(x, y) : 0.0f;
}

// Resolves the request into what this object can supply; afterwards flags tells which fields are
// to travel. For kVehicleRequest, 0x35, a clamped, terrain-aligned physical object on the ground
// ends with 0x16: ground position, velocity and heading. One that is airborne and not aligned ends
// with 0x25. Fields whose flag is clear keep their earlier content.
void MotionRecord::FillFrom(int requested, const GameObject& object)
{
    flags = requested;
    const bool physical = (object.mFlags & kFlagPhysicalObject) != 0;
    // The downcast relies on the flag being set only on real PhysicalObjects. For other objects
    // body stays null, which the tests below use.
    const auto* body = physical ? static_cast<const PhysicalObject*>(&object) : nullptr;
    if ((flags & (kPosition | kGroundPosition)) != 0) {
        position = object.mPosition;
        const bool clamped = body != nullptr && body->mGroundClamp && !body->mAirborne;
        // Either bit asks for a position, and exactly one of the two is set again here. A clamped
        // object in the air needs its height sent, so it gets the full position.
        flags = (flags & ~(kPosition | kGroundPosition)) | (clamped ? kGroundPosition : kPosition);
    }
    if ((flags & kVelocity) != 0) {
        // Turning the body's velocity by the orientation gives the world velocity that
        // kMsgSetWorldVelocity delivers. Without a body the bit is dropped, so the writer does not
        // send a leftover vector.
        if (body != nullptr)
            velocity = object.mOrientation.Rotate(body->mVelocity);
        else
            flags &= ~kVelocity;
    }
    if ((flags & kSpin) != 0) {
        if (body != nullptr)
            spin = object.mOrientation.Rotate(body->mAngularVelocity);
        else
            flags &= ~kSpin;
    }
    if ((flags & (kHeading | kRotation)) != 0) {
        const bool visible = (object.mFlags & kFlagVisibleObject) != 0;
        // The flag test must come before the cast. An object without the visible flag counts as
        // aligned and sends only its heading.
        const bool free = visible && !static_cast<const VisibleObject&>(object).mAlignToGround;
        flags = (flags & ~(kHeading | kRotation)) | (free ? kRotation : kHeading);
        if (free)
            rotation = object.mOrientation;
    }
    // Tests the updated flags, because a request for rotation may just have become one for
    // heading.
    if ((flags & kHeading) != 0)
        heading = object.mHeading;
}

// The flag byte goes first because the fields carry no tags: ReadMotionRecord needs it and this
// exact field order to know what follows. The first failure stops all further writes.
bool WriteMotionRecord(CommBuffer& buffer, const MotionRecord& record)
{
    const int f = record.flags;
    bool ok = buffer.WriteByte(f & 0xFF);
    if (ok && (f & MotionRecord::kPosition) != 0)
        ok = WritePosition(buffer, record.position);
    if (ok && (f & MotionRecord::kGroundPosition) != 0)
        ok = WriteGroundPosition(buffer, record.position.x, record.position.y);
    if (ok && (f & MotionRecord::kVelocity) != 0)
        ok = WritePackedVector3(buffer, record.velocity);
    if (ok && (f & MotionRecord::kSpin) != 0)
        ok = WritePackedVector3(buffer, record.spin);
    if (ok && (f & MotionRecord::kHeading) != 0)
        ok = WriteAngle(buffer, record.heading);
    if (ok && (f & MotionRecord::kRotation) != 0)
        ok = WriteRotation(buffer, record.rotation);
    return ok;
}

// Fills the record in place, so after a false result it may hold a mix of new and old fields and
// should not be applied.
bool ReadMotionRecord(CommBuffer& buffer, MotionRecord& record)
{
    uint8_t f = 0;
    bool ok = buffer.ReadByte(&f);
    record.flags = f;
    if (ok && (f & MotionRecord::kPosition) != 0)
        ok = ReadPosition(buffer, record.position);
    if (ok && (f & MotionRecord::kGroundPosition) != 0) {
        ok = ReadGroundPosition(buffer, record.position.x, record.position.y);
        // The terrain is asked only for an x and y that ReadGroundPosition accepted. If both
        // position bits are set, this later part replaces the full position, height included.
        if (ok)
            record.position.z = GroundHeightAt(record.position.x, record.position.y);
    }
    if (ok && (f & MotionRecord::kVelocity) != 0)
        ok = ReadPackedVector3(buffer, record.velocity);
    if (ok && (f & MotionRecord::kSpin) != 0)
        ok = ReadPackedVector3(buffer, record.spin);
    if (ok && (f & MotionRecord::kHeading) != 0)
        ok = ReadAngle(buffer, record.heading);
    if (ok && (f & MotionRecord::kRotation) != 0)
        ok = ReadRotation(buffer, record.rotation);
    return ok;
}

void ApplyMotionRecord(GameObject& object, const MotionRecord& record)
{
    Router* router = CurrentRouter();
    if (router == nullptr)
        return;
    const int f = record.flags;
    if ((f & (MotionRecord::kPosition | MotionRecord::kGroundPosition)) != 0)
        DeliverToObject(*router, object, kMsgSetPosition, MessageArg(record.position));
    if ((f & MotionRecord::kVelocity) != 0)
        DeliverToObject(*router, object, kMsgSetWorldVelocity, MessageArg(record.velocity));
    if ((f & MotionRecord::kSpin) != 0)
        DeliverToObject(*router, object, kMsgSetWorldSpin, MessageArg(record.spin));
    // The temporary argument lives until DeliverToObject returns, and the copy sent to the router
    // is made inside that call.
    if ((f & MotionRecord::kHeading) != 0)
        DeliverToObject(*router, object, kMsgSetHeading, MessageArg().SetFloat(record.heading));
    if ((f & MotionRecord::kRotation) != 0)
        DeliverToObject(*router, object, kMsgSetOrientation, MessageArg().SetQuat(record.rotation));
}

// Tests a square, not a circle: with tolerance 10 an offset of 9 on both axes passes although the
// distance is about 12.7. NaN in a compared coordinate fails.
bool IsWithinTolerance(const GameObject& object, const Vector3& point, float tolerance)
{
    return std::fabs(object.mPosition.x - point.x) <= tolerance && std::fabs(object.mPosition.y - point.y) <= tolerance;
}

Router* CurrentRouter()
{
    Arbiter* arbiter = WorldArbiter();
    return arbiter != nullptr ? arbiter->GetRouter() : nullptr;
}

void ReceiveObjectMessage(int8_t sender, int objectId, int symbol, MessageArg& a1, MessageArg& a2)
{
    Router* router = CurrentRouter();
    if (router != nullptr)
        router->ReceiveFromNetwork(sender, kRouteObject, MessageArg(static_cast<uint32_t>(objectId)), symbol, &a1,
                                   &a2);
}
