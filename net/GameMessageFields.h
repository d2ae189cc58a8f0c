// The field encodings game messages use on top of the plain CommBuffer
// fields: angles as one byte, rotations, quantised map positions, packed
// vectors, 16-bit object ids, MessageArg values and the motion record of a
// moving object. Every writer is false when a field write fails, every
// reader false when a field read fails or what it read is out of range.
#pragma once

#include <cstdint>

#include "core/Quat.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

class CommBuffer;
class GameObject;
class MessageArg;
class Router;

// Map coordinates (and heights) travel quantised over this range.
inline constexpr int kWireCoordMin = 0;
inline constexpr int kWireCoordMax = 16384;
// The largest object id that fits the 16-bit id field; 0xFFFF is "none".
inline constexpr int kWireMaxObjectId = 65534;

// One byte of pi/128 steps. A non-finite angle fails with a log line; any
// other angle is wrapped into [0, 2 pi) first.
bool WriteAngle(CommBuffer& buffer, float radians);
bool ReadAngle(CommBuffer& buffer, float& radians);

// Pitch, heading and roll as three angles.
bool WriteRotation(CommBuffer& buffer, const Quat& rotation);
bool ReadRotation(CommBuffer& buffer, Quat& rotation);

// x, y, z quantised over 0..16384 in steps of 1/3. The readers refuse a
// point outside the world (IsInsideWorld).
bool WritePosition(CommBuffer& buffer, const Vector3& position);
bool ReadPosition(CommBuffer& buffer, Vector3& position);
// x and y only; receivers take the height from the terrain (GroundHeightAt).
bool WriteGroundPosition(CommBuffer& buffer, float x, float y);
bool ReadGroundPosition(CommBuffer& buffer, float& x, float& y);

bool WritePackedVector3(CommBuffer& buffer, const Vector3& v);
bool ReadPackedVector3(CommBuffer& buffer, Vector3& v);
bool WritePackedVector2(CommBuffer& buffer, const Vector2& v);
bool ReadPackedVector2(CommBuffer& buffer, Vector2& v);

// The id as a u16; -1 (no object) travels as 0xFFFF. An id outside
// -1..65534 fails with a log line. 0xFFFF reads back as -1.
bool WriteObjectId(CommBuffer& buffer, int id);
bool ReadObjectId(CommBuffer& buffer, int& id);

// Wire code 0..12 of an argument, -1 for a type that cannot travel.
int GetArgWireCode(const MessageArg& arg);
// Code byte, then the value. An object argument holding no object travels
// as code 7 with 0xFFFFFFFF.
bool EncodeMessageArg(CommBuffer& buffer, const MessageArg& arg);
// A code outside 0..12, or a value cut short, fails and leaves the
// argument as it was.
bool DecodeMessageArg(CommBuffer& buffer, MessageArg& arg);

// Whether (x, y) lies on the loaded terrain's world, or within 0..16384 on
// both axes when no terrain is loaded.
bool IsInsideWorld(float x, float y);
// The terrain's height at (x, y); 0 without terrain.
float GroundHeightAt(float x, float y);

// The state of one moving object as it travels.
struct MotionRecord
{
    static constexpr int kPosition = 0x01;
    static constexpr int kGroundPosition = 0x02;
    static constexpr int kVelocity = 0x04;
    static constexpr int kSpin = 0x08;
    static constexpr int kHeading = 0x10;
    static constexpr int kRotation = 0x20;
    // What the senders ask for: vehicles, and created objects.
    static constexpr int kVehicleRequest = 0x35;
    static constexpr int kEverything = 0xFF;

    // Takes what was asked for from the object, switching position to
    // ground position for a clamped ground object and heading to rotation
    // for an object that is not terrain aligned.
    void FillFrom(int requested, const GameObject& object);

    int flags = 0;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 velocity{0.0f, 0.0f, 0.0f};
    Vector3 spin{0.0f, 0.0f, 0.0f};
    float heading = 0.0f;
    Quat rotation;
};

bool WriteMotionRecord(CommBuffer& buffer, const MotionRecord& record);
// A ground position takes its height from the terrain.
bool ReadMotionRecord(CommBuffer& buffer, MotionRecord& record);
// Delivers the record's parts to the object through the current router
// (messages 0, 3, 5, 7, 2 in that order, each only when flagged).
void ApplyMotionRecord(GameObject& object, const MotionRecord& record);

// True when the object lies within tolerance of the point on x and on y
// (inclusive); heights are not compared.
bool IsWithinTolerance(const GameObject& object, const Vector3& point, float tolerance);

// The arbiter's router, or null.
Router* CurrentRouter();
// Hands an object message from a peer to the router's ReceiveFromNetwork
// (kRouteObject, the id as kArgUnsigned, -1 as 0xFFFFFFFF); nothing without
// a router.
void ReceiveObjectMessage(int8_t sender, int objectId, int symbol, MessageArg& a1, MessageArg& a2);
