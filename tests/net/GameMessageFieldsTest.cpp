// The field encodings of game messages and the generic carrier: exact bytes,
// round trips, and the hostile values a peer may send.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "core/String.h"
#include "fixtures/LogCapture.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/TestObjects.h"
#include "net/CommBuffer.h"
#include "net/GameMessageCarrier.h"
#include "net/GameMessageFields.h"

using nettest::Bytes;

namespace {

constexpr float kFieldsPi = 3.14159265358979f;

// Turns raw bytes into a buffer that the readers take as received data. The size is cut to 16
// bits, so the vector must stay below 65536 bytes.
CommBuffer WireBytes(const std::vector<uint8_t>& bytes)
{
    CommBuffer b;
    b.Assign(static_cast<uint16_t>(bytes.size()), bytes.data(), false);
    return b;
}

// The parameter type picks the unsigned constructor. A plain MessageArg(255) would take the int
// one and be encoded with an int code.
MessageArg UnsignedArg(uint32_t v)
{
    return MessageArg(v);
}

TEST(GameMessageFields, AngleBytes)
{
    struct Case
    {
        const char* name;
        float radians;
        int byte;
    };
    // A turn has 256 steps and the fraction is dropped. 7.0 less one turn is 0.717, or 29.2 steps,
    // so the byte is 29; the last row is the same angle with three more turns added. Negative
    // angles wrap upwards, so -pi/2 lands in the last quarter.
    const Case cases[] = {
        {"zero", 0.0f, 0},
        {"7.0 wraps once", 7.0f, 29},
        {"just below 2 pi", 2.0f * kFieldsPi - 0.001f, 255},
        {"pi/2 rounds down", kFieldsPi / 2.0f, 63},
        {"pi rounds down", kFieldsPi, 127},
        {"-pi/2", -kFieldsPi / 2.0f, 191},
        {"many turns", 4.0f * 2.0f * kFieldsPi + 7.0f - 2.0f * kFieldsPi, 29},
    };
    for (const Case& c : cases) {
        CommBuffer b;
        ASSERT_TRUE(WriteAngle(b, c.radians)) << c.name;
        EXPECT_EQ(Bytes(b), Bytes({c.byte})) << c.name;
    }
}

TEST(GameMessageFields, AngleRefusesNonFiniteAndEndsOnHugeValues)
{
    CapturedLog log;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        CommBuffer b;
        EXPECT_FALSE(WriteAngle(b, bad));
        // A refused angle must leave the buffer untouched, or the receiver would read the
        // following fields shifted by a byte.
        EXPECT_EQ(b.Size(), 0);
    }
    EXPECT_EQ(log.Count("not a finite number"), 3);
    // Angles of 2^27 and beyond once looped forever; now they wrap at once.
    for (float huge : {134217728.0f, -1.0e30f, 3.0e38f}) {
        // Floats above 2^27 lie 16 apart, so taking off one turn of 6.28 gives the same number
        // again; repeated subtraction would never end. At this size the angle has no useful
        // precision left, so only success and the single byte are checked.
        CommBuffer b;
        EXPECT_TRUE(WriteAngle(b, huge)) << huge;
        EXPECT_EQ(b.Size(), 1);
    }
}

TEST(GameMessageFields, AngleReadsBack)
{
    struct Case
    {
        int byte;
        float radians;
    };
    // Reading multiplies the byte by 2 pi / 256, so 64 is a quarter turn and 128 a half turn.
    for (const Case& c : {Case{0, 0.0f}, Case{64, 1.5707964f}, Case{128, 3.1415927f}}) {
        CommBuffer b = WireBytes(Bytes({c.byte}));
        // Starts at a value no byte can decode to, so the zero case cannot pass by leaving it
        // alone.
        float a = -1.0f;
        ASSERT_TRUE(ReadAngle(b, a));
        EXPECT_FLOAT_EQ(a, c.radians) << c.byte;
    }
    CommBuffer empty = WireBytes({});
    float a = 0.0f;
    EXPECT_FALSE(ReadAngle(empty, a));
}

// Comparing the quaternions themselves would be wrong, as q and -q are the same rotation. Two
// turned axes fix a rotation completely, so they are compared instead.
TEST(GameMessageFields, RotationRoundTripWithinResolution)
{
    // A rotation comes back within the angle resolution: compare what it
    // does to two axes.
    const float step = kFieldsPi / 128.0f;
    for (float heading : {0.0f, 1.0f, 3.0f, 5.5f}) {
        for (float pitch : {0.0f, 0.4f, -0.6f}) {
            for (float roll : {0.0f, 0.3f, -1.2f}) {
                Quat q;
                q.FromEulerAngles(Vector3(heading, pitch, roll));
                CommBuffer b;
                ASSERT_TRUE(WriteRotation(b, q));
                EXPECT_EQ(b.Size(), 3);
                CommBuffer r = WireBytes(Bytes(b));
                Quat back(0.0f, 0.0f, 0.0f, 0.0f);
                ASSERT_TRUE(ReadRotation(r, back));
                for (const Vector3& axis : {Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)}) {
                    const Vector3 want = q.Rotate(axis);
                    const Vector3 got = back.Rotate(axis);
                    const float dx = want.x - got.x, dy = want.y - got.y, dz = want.z - got.z;
                    // Each of the three angles can lose up to one step, which together moves a
                    // unit axis by about three steps at most; the fourth is margin.
                    EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), 4.0f * step)
                        << heading << " " << pitch << " " << roll;
                }
            }
        }
    }
}

TEST(GameMessageFields, ArgumentEncodings)
{
    struct Case
    {
        const char* name;
        std::function<MessageArg()> make;
        std::vector<uint8_t> bytes;
    };
    // The first byte is the type code, and the value picks the narrowest width that holds it, low
    // byte first. Ints use codes 2, 3 and 4 for one, two and four bytes: 200 is above 127 and -129
    // below -128, so both need two, and 40000 is above 32767 and needs four. Unsigned values use
    // 5, 6 and 7 in the same way, so 255 still fits in one byte. A string has a two-byte length
    // before its text.
    const Case cases[] = {
        {"none", [] { return MessageArg(); }, Bytes({0x00})},
        {"network id 2", [] { return MessageArg().SetNetworkID(2); }, Bytes({0x01, 0x02})},
        {"int -5", [] { return MessageArg(-5); }, Bytes({0x02, 0xFB})},
        {"int 200", [] { return MessageArg(200); }, Bytes({0x03, 0xC8, 0x00})},
        {"int -129", [] { return MessageArg(-129); }, Bytes({0x03, 0x7F, 0xFF})},
        {"int 40000", [] { return MessageArg(40000); }, Bytes({0x04, 0x40, 0x9C, 0x00, 0x00})},
        {"unsigned 255", [] { return UnsignedArg(255); }, Bytes({0x05, 0xFF})},
        {"unsigned 256", [] { return UnsignedArg(256); }, Bytes({0x06, 0x00, 0x01})},
        {"unsigned 70000", [] { return UnsignedArg(70000); }, Bytes({0x07, 0x70, 0x11, 0x01, 0x00})},
        // An empty object must not read as object 255.
        {"empty object", [] { return MessageArg(static_cast<GameObject*>(nullptr)); },
         Bytes({0x07, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"string hi", [] { return MessageArg().SetString("hi"); }, Bytes({0x0C, 0x02, 0x00, 0x68, 0x69})},
        {"empty string", [] { return MessageArg().SetString(""); }, Bytes({0x0C, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        CommBuffer b;
        ASSERT_TRUE(EncodeMessageArg(b, c.make())) << c.name;
        EXPECT_EQ(Bytes(b), c.bytes) << c.name;
    }
}

TEST(GameMessageFields, ArgumentsThatCannotTravel)
{
    // A String that never had a text, and a borrowed vector that is not
    // there: nothing to put on the wire.
    MessageArg noText;
    // Not the same as SetString(""), which has a text of length 0 and is encoded as 0C 00 00.
    noText.SetString(String());
    CommBuffer b;
    EXPECT_FALSE(EncodeMessageArg(b, noText));
    MessageArg noVector;
    noVector.SetVector3Ref(nullptr);
    CommBuffer c;
    EXPECT_FALSE(EncodeMessageArg(c, noVector));
}

TEST(GameMessageFields, ArgumentRoundTrips)
{
    RecordingObject object;
    object.mId = 70000;
    struct Case
    {
        const char* name;
        MessageArg sent;
        MessageArgType type;
        uint32_t bits;
    };
    // Objects change type on the way: the receiver gets an unsigned id and has to look the object
    // up. Negative values travel in fewer bytes and must be widened with their sign; -129 is sent
    // as 7F FF and would otherwise come back as 65407.
    const Case cases[] = {
        {"object 70000 arrives as its id", MessageArg(&object), kArgUnsigned, 70000},
        {"empty object arrives as no id", MessageArg(static_cast<GameObject*>(nullptr)), kArgUnsigned, 0xFFFFFFFFu},
        {"int -129", MessageArg(-129), kArgInt, static_cast<uint32_t>(-129)},
        {"int -100000", MessageArg(-100000), kArgInt, static_cast<uint32_t>(-100000)},
        {"network id -1", MessageArg().SetNetworkID(-1), kArgNetworkID, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        CommBuffer b;
        ASSERT_TRUE(EncodeMessageArg(b, c.sent)) << c.name;
        CommBuffer r = WireBytes(Bytes(b));
        MessageArg got;
        ASSERT_TRUE(DecodeMessageArg(r, got)) << c.name;
        EXPECT_EQ(got.GetType(), c.type) << c.name;
        EXPECT_EQ(got.GetUnsigned(), c.bits) << c.name;
    }
    CommBuffer f;
    ASSERT_TRUE(EncodeMessageArg(f, MessageArg().SetFloat(2.5f)));
    CommBuffer rf = WireBytes(Bytes(f));
    MessageArg gotFloat;
    ASSERT_TRUE(DecodeMessageArg(rf, gotFloat));
    EXPECT_EQ(gotFloat.GetType(), kArgFloat);
    // Floats lose precision on the wire, so they are compared with a tolerance; for the vector
    // below it is wider at 300 than at 1.5.
    EXPECT_NEAR(gotFloat.GetFloat(), 2.5f, 0.001f);

    CommBuffer b;
    ASSERT_TRUE(EncodeMessageArg(b, MessageArg(Vector3(1.5f, -2.0f, 300.0f))));
    CommBuffer r = WireBytes(Bytes(b));
    MessageArg got;
    ASSERT_TRUE(DecodeMessageArg(r, got));
    // Must stop the test here, because the next lines dereference the pointer.
    ASSERT_NE(got.GetVector3(), nullptr);
    EXPECT_NEAR(got.GetVector3()->x, 1.5f, 0.01f);
    EXPECT_NEAR(got.GetVector3()->z, 300.0f, 1.0f);
}

TEST(GameMessageFields, UnknownOrCutShortArgumentsFailAndKeepTheArgument)
{
    // 13 is the first code after the string code 12. 0x80 and 0xFF are negative when taken as a
    // signed byte, so a check against the upper limit alone would let them through.
    const std::vector<std::vector<uint8_t>> cases = {
        Bytes({13, 0x01, 0x02, 0x03, 0x04}), Bytes({0x7F, 0x01}), Bytes({0x80, 0x01}), Bytes({0xFF, 0x01}),
        // Every code with its value missing or cut short.
        Bytes({1}), Bytes({3, 0x01}), Bytes({4, 0x01, 0x02}), Bytes({6}), Bytes({7, 0x01}), Bytes({8}),
        Bytes({9, 0x00, 0x00}), Bytes({10}), Bytes({11, 0x40, 0x40}), Bytes({12})};
    for (const std::vector<uint8_t>& bytes : cases) {
        CommBuffer r = WireBytes(bytes);
        // The argument holds a known value beforehand; a failed decode must not change its type or
        // its content, even if some bytes were already read.
        MessageArg arg(42);
        EXPECT_FALSE(DecodeMessageArg(r, arg)) << int(bytes[0]);
        EXPECT_EQ(arg.GetType(), kArgInt) << int(bytes[0]);
        EXPECT_EQ(arg.GetInt(), 42) << int(bytes[0]);
    }
}

TEST(GameMessageFields, ObjectIds)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        int id;
    };
    // An id is two bytes, low byte first: 2C 01 is 0x012C = 300. FF FF is kept for "no object" and
    // reads as -1, which leaves 65534 as the highest real id.
    for (const Case& c : {Case{Bytes({0xFF, 0xFF}), -1}, Case{Bytes({0xFE, 0xFF}), 65534}, Case{Bytes({0x2C, 0x01}), 300}}) {
        CommBuffer r = WireBytes(c.bytes);
        int id = 7;
        ASSERT_TRUE(ReadObjectId(r, id));
        EXPECT_EQ(id, c.id);
        CommBuffer w;
        ASSERT_TRUE(WriteObjectId(w, c.id));
        EXPECT_EQ(Bytes(w), c.bytes);
    }
    CapturedLog log;
    // Cut to 16 bits, each of these would become a different id: 65535 would read as -1, 70000 as
    // 4464 and -2 as 65534. They are refused before a byte is written.
    for (int bad : {65535, 70000, -2}) {
        CommBuffer w;
        EXPECT_FALSE(WriteObjectId(w, bad)) << bad;
        EXPECT_EQ(w.Size(), 0) << bad;
    }
    EXPECT_EQ(log.Count("does not fit the id field"), 3);
}

TEST(GameMessageFields, PositionsQuantiseAndStayInsideTheWorld)
{
    CommBuffer b;
    // 100.5 * 3 = 301.5 drops to 301, which reads back as 100.333. 16384 is the edge of the world
    // and still allowed.
    ASSERT_TRUE(WritePosition(b, Vector3(100.5f, 200.0f, 16384.0f)));
    // 301, 600 and 49152 steps of 1/3.
    EXPECT_EQ(Bytes(b), Bytes({0x2D, 0x01, 0x58, 0x02, 0x00, 0xC0}));
    CommBuffer r = WireBytes(Bytes(b));
    Vector3 p(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(ReadPosition(r, p));
    EXPECT_NEAR(p.x, 100.333f, 0.001f);
    EXPECT_FLOAT_EQ(p.y, 200.0f);
    EXPECT_FLOAT_EQ(p.z, 16384.0f);

    CommBuffer bad;
    EXPECT_FALSE(WritePosition(bad, Vector3(-1.0f, 0.0f, 0.0f)));

    // 63000 steps decode as 21000, beyond the world: refused on reading.
    const std::vector<std::vector<uint8_t>> offWorld = {
        Bytes({0x18, 0xF6, 0x00, 0x00, 0x00, 0x00}), // x
        Bytes({0x00, 0x00, 0x18, 0xF6, 0x00, 0x00}), // y
        Bytes({0x00, 0x00, 0x00, 0x00, 0x18, 0xF6}), // height
    };
    for (const auto& bytes : offWorld) {
        CommBuffer off = WireBytes(bytes);
        Vector3 q(1.0f, 2.0f, 3.0f);
        EXPECT_FALSE(ReadPosition(off, q));
    }
    // The short form has just x and y, and must apply the same limit.
    CommBuffer ground = WireBytes(Bytes({0x18, 0xF6, 0x00, 0x00}));
    float x = 0.0f, y = 0.0f;
    EXPECT_FALSE(ReadGroundPosition(ground, x, y));
}

TEST(GameMessageFields, RelayedPositionsKeepTheirSteps)
{
    // Read, then written again as a relaying host does: every step value
    // comes back unchanged (a plain truncation lost one step in four).
    for (int steps = 0; steps <= 49152; ++steps) {
        CommBuffer r = WireBytes(Bytes({steps & 0xFF, steps >> 8, 0, 0}));
        float x = -1.0f, y = -1.0f;
        ASSERT_TRUE(ReadGroundPosition(r, x, y)) << steps;
        CommBuffer w;
        ASSERT_TRUE(WriteGroundPosition(w, x, y)) << steps;
        // ASSERT ends the test at the first wrong step; EXPECT could print tens of thousands of
        // failures.
        ASSERT_EQ(Bytes(w), Bytes({steps & 0xFF, steps >> 8, 0, 0})) << steps;
    }
}

TEST(GameMessageFields, RelayedPackedFloatsKeepTheirBytes)
{
    // Velocities and spins are relayed by the host: every mantissa a writer
    // produces reads back and writes again unchanged.
    for (int exponent : {-3, 0, 7}) {
        // Covers the 16-bit mantissas except 0, which is skipped below, and -32768, which the loop
        // does not reach.
        for (int f = -32767; f <= 32767; ++f) {
            if (f == 0)
                continue;
            // Goes through the signed 16-bit type to get the two's complement bytes: -32767
            // becomes 0x8001, sent as 01 80.
            const uint16_t raw = static_cast<uint16_t>(static_cast<int16_t>(f));
            const std::vector<uint8_t> bytes = {static_cast<uint8_t>(raw & 0xFF), static_cast<uint8_t>(raw >> 8),
                                                static_cast<uint8_t>(static_cast<int8_t>(exponent))};
            CommBuffer r = WireBytes(bytes);
            float v = 0.0f;
            ASSERT_TRUE(r.ReadPackedFloat(&v));
            CommBuffer w;
            ASSERT_TRUE(w.WritePackedFloat(v));
            ASSERT_EQ(Bytes(w), bytes) << f << " e" << exponent;
        }
    }
}

TEST(GameMessageFields, MotionRecordBytes)
{
    MotionRecord record;
    // The flags say which fields follow, and the reader relies on them to know what to expect;
    // here they add up to 0x16.
    record.flags = MotionRecord::kGroundPosition | MotionRecord::kVelocity | MotionRecord::kHeading;
    record.position = Vector3(1000.0f, 2000.0f, 55.0f);
    record.velocity = Vector3(1.0f, 0.0f, 0.0f);
    record.heading = 0.0f;
    CommBuffer b;
    ASSERT_TRUE(WriteMotionRecord(b, record));
    // After the flags come 1000 * 3 = 3000 (B8 0B) and 2000 * 3 = 6000 (70 17), then velocity and
    // heading. The height of 55 is not sent, since a ground position has only x and y.
    EXPECT_EQ(Bytes(b), Bytes({0x16, 0xB8, 0x0B, 0x70, 0x17, 0x01, 0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));

    CommBuffer r = WireBytes(Bytes(b));
    MotionRecord back;
    ASSERT_TRUE(ReadMotionRecord(r, back));
    EXPECT_EQ(back.flags, 0x16);
    EXPECT_FLOAT_EQ(back.position.x, 1000.0f);
    EXPECT_FLOAT_EQ(back.position.y, 2000.0f);
    EXPECT_FLOAT_EQ(back.position.z, 0.0f); // no terrain loaded
    EXPECT_FLOAT_EQ(back.velocity.x, 1.0f);

    // Every flag set, cut short anywhere: the read fails.
    MotionRecord all;
    all.flags = 0xFF & ~MotionRecord::kGroundPosition;
    all.position = Vector3(1.0f, 2.0f, 3.0f);
    CommBuffer full;
    ASSERT_TRUE(WriteMotionRecord(full, all));
    const std::vector<uint8_t> bytes = Bytes(full);
    // n stops one short of the full record, so every cut lacks at least one byte; n = 0 lacks even
    // the flags.
    for (size_t n = 0; n < bytes.size(); ++n) {
        CommBuffer cut = WireBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        MotionRecord m;
        EXPECT_FALSE(ReadMotionRecord(cut, m)) << n;
    }
}

TEST(GameMessageFields, WithinToleranceIsInclusivePerAxis)
{
    RecordingObject object;
    object.mPosition = Vector3(100.0f, 100.0f, 0.0f);
    // Both axes are off by exactly 65, which is allowed. The straight distance would be about 92,
    // so each axis is judged by itself, and the height of 900 does not count.
    EXPECT_TRUE(IsWithinTolerance(object, Vector3(165.0f, 35.0f, 900.0f), 65.0f));
    EXPECT_FALSE(IsWithinTolerance(object, Vector3(165.5f, 100.0f, 0.0f), 65.0f));
    EXPECT_FALSE(IsWithinTolerance(object, Vector3(100.0f, 34.5f, 0.0f), 65.0f));
}

TEST(GameMessageCarrier, ExampleBytesAndRoundTrip)
{
    GameMessageCarrier sent(kAnyPhaseCarrierToServer, kRouteEverybody, MessageArg(), 92,
                            MessageArg().SetNetworkID(2), MessageArg().SetString("hi"));
    CommBuffer b;
    ASSERT_TRUE(sent.Write(b));
    // F9 2A is the type 0x2AF9 = 11001, 04 the kind, 00 an empty target argument and 5C 00 the
    // symbol 92. The two arguments follow in the encoding of EncodeMessageArg.
    EXPECT_EQ(Bytes(b), Bytes({0xF9, 0x2A, 0x04, 0x00, 0x5C, 0x00, 0x01, 0x02, 0x0C, 0x02, 0x00, 0x68, 0x69}));

    CommBuffer r = WireBytes(Bytes(b));
    // The channel is given by the receiving side and is not part of the bytes. The buffer still
    // starts with the type number, which the constructor reads itself.
    GameMessageCarrier got(3, r);
    ASSERT_TRUE(got.IsValid());
    EXPECT_EQ(got.Type(), kAnyPhaseCarrierToServer);
    EXPECT_EQ(got.Channel(), 3);
    EXPECT_EQ(got.mKind, kRouteEverybody);
    EXPECT_EQ(got.mSymbol, 92);
    EXPECT_EQ(got.mArg1.GetNetworkID(), 2);
    ASSERT_NE(got.mArg2.GetString(), nullptr);
    EXPECT_STREQ(static_cast<const char*>(*got.mArg2.GetString()), "hi");

    // A clone must carry all fields, so it has to write the very same bytes.
    auto copy = got.Clone();
    CommBuffer again;
    ASSERT_TRUE(copy->Write(again));
    EXPECT_EQ(Bytes(again), Bytes(b));
}

TEST(GameMessageCarrier, EveryShortenedCarrierIsInvalid)
{
    // The same 13 bytes as in the example. Both arguments are required: a message cut before the
    // second one is invalid, not a message with an empty argument.
    const std::vector<uint8_t> bytes = {0xF9, 0x2A, 0x04, 0x00, 0x5C, 0x00, 0x01, 0x02, 0x0C, 0x02, 0x00, 0x68, 0x69};
    for (size_t n = 0; n < bytes.size(); ++n) {
        CommBuffer r = WireBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        GameMessageCarrier got(1, r);
        EXPECT_FALSE(got.IsValid()) << n;
    }
}

TEST(GameMessageCarrier, HostileFieldsMakeItInvalid)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each row breaks one rule in an otherwise complete message, so a failure points at a single
    // check. The order is type, kind, target argument, symbol and two arguments; the force rows
    // have a target of code 02 and one value byte. The last three rows hold known codes that do
    // not belong together, so the target has to be checked against the kind and not only by
    // itself.
    const Case cases[] = {
        {"target code 13", Bytes({0xF9, 0x2A, 0x04, 0x0D, 0x5C, 0x00, 0x00, 0x00})},
        {"argument code 200", Bytes({0xF9, 0x2A, 0x04, 0x00, 0x5C, 0x00, 0xC8, 0x00})},
        {"kind 6", Bytes({0xF9, 0x2A, 0x06, 0x00, 0x5C, 0x00, 0x00, 0x00})},
        {"kind -1", Bytes({0xF9, 0x2A, 0xFF, 0x00, 0x5C, 0x00, 0x00, 0x00})},
        {"symbol 200", Bytes({0xF9, 0x2A, 0x04, 0x00, 0xC8, 0x00, 0x00, 0x00})},
        {"symbol 126", Bytes({0xF9, 0x2A, 0x04, 0x00, 0x7E, 0x00, 0x00, 0x00})},
        {"symbol -1", Bytes({0xF9, 0x2A, 0x04, 0x00, 0xFF, 0xFF, 0x00, 0x00})},
        {"force 5", Bytes({0xF9, 0x2A, 0x02, 0x02, 0x05, 0x5C, 0x00, 0x00, 0x00})},
        {"force -3", Bytes({0xF9, 0x2A, 0x02, 0x02, 0xFD, 0x5C, 0x00, 0x00, 0x00})},
        {"object kind with no target", Bytes({0xF9, 0x2A, 0x00, 0x00, 0x5C, 0x00, 0x00, 0x00})},
        {"everybody kind with an int target", Bytes({0xF9, 0x2A, 0x04, 0x02, 0x01, 0x5C, 0x00, 0x00, 0x00})},
        {"machine kind with an unsigned target", Bytes({0xF9, 0x2A, 0x03, 0x05, 0x01, 0x5C, 0x00, 0x00, 0x00})},
    };
    // Through the registered decoder: each one is invalid (the dispatcher
    // drops it) with one log line.
    const MessageDecoder decode = FindGameMessageType(kAnyPhaseCarrierToServer)->decoder;
    CapturedLog log;
    for (const Case& c : cases) {
        CommBuffer r = WireBytes(c.bytes);
        auto got = decode(1, nullptr, r);
        // A bad message is still returned as an object; null is a different answer, given for
        // example on the datagram channel.
        ASSERT_NE(got, nullptr) << c.name;
        EXPECT_FALSE(got->IsValid()) << c.name;
    }
    // Equality catches both a case that is refused silently and one that is logged twice.
    EXPECT_EQ(log.Count("Game message 11001"), static_cast<int>(std::size(cases)));
    // Every force and the "all forces" target pass.
    for (int force : {-2, 0, 4}) {
        // Masking turns -2 into 0xFE, the byte that stands for it on the wire. The allowed forces
        // run from -2 to 4, just inside the 5 and -3 refused above.
        CommBuffer r = WireBytes(Bytes({0xF9, 0x2A, 0x02, 0x02, force & 0xFF, 0x5C, 0x00, 0x00, 0x00}));
        GameMessageCarrier got(1, r);
        EXPECT_TRUE(got.IsValid()) << force;
    }
}

TEST(GameMessageCarrier, OnlyCarrierNumbers)
{
    // 10007 is a registered message but not a carrier, so everything else being right does not
    // help. Write refuses too, which keeps such an object off the wire.
    GameMessageCarrier wrong(10007, kRouteEverybody, MessageArg(), 92, MessageArg(), MessageArg());
    EXPECT_FALSE(wrong.IsValid());
    CommBuffer b;
    EXPECT_FALSE(wrong.Write(b));
    for (uint16_t type : {5001, 6001, 7001, 8001, 9001, 9002, 9003, 10001, 10002, 10003, 11001, 12001})
        EXPECT_TRUE(IsCarrierType(type)) << type;
    EXPECT_FALSE(IsCarrierType(9004));
}

TEST(GameMessageTypes, RegistryDecodersAndRegistration)
{
    const auto types = GameMessageTypes();
    ASSERT_FALSE(types.empty());
    // Strictly rising numbers also rule out duplicates, which would make the lookup below
    // ambiguous.
    for (size_t i = 1; i < types.size(); ++i)
        EXPECT_LT(types[i - 1].type, types[i].type) << types[i].name;
    for (const GameMessageType& row : types) {
        // Compares addresses: the lookup must return the row of the table itself, so a found
        // pointer can be kept and compared.
        EXPECT_EQ(FindGameMessageType(row.type), &row);
        if (IsCarrierType(row.type)) {
            EXPECT_TRUE(row.reregisters) << row.name;
        }
        // Never from a datagram port.
        CommBuffer payload = WireBytes(Bytes({row.type & 0xFF, row.type >> 8}));
        // The payload has only the type number, yet the answer must be null and not an invalid
        // message: the channel alone decides.
        EXPECT_EQ(row.decoder(kChannelDatagram, nullptr, payload), nullptr) << row.name;
    }
    EXPECT_EQ(FindGameMessageType(1234), nullptr);
}

// The smallest dispatcher that can be created. Polling and shutdown do nothing, so the tests touch
// only the table of decoders.
class RegistryDispatcher : public MessageDispatcher
{
public:
    RegistryDispatcher() : MessageDispatcher(kChannelLocal) {}
    void Shutdown() override {}
    void Poll() override {}
    bool IsOpen() const override { return true; }
};

// Never called; its address just has to differ from the registered decoder, so the test can tell
// which one the dispatcher holds.
std::unique_ptr<NetworkMessage> EarlierDecoder(int8_t, std::unique_ptr<NetworkAddress>, CommBuffer&)
{
    return nullptr;
}

TEST(GameMessageTypes, CarriersReplaceAnEarlierDecoder)
{
    RegistryDispatcher dispatcher;
    dispatcher.RegisterDecoder(kAnyPhaseCarrierToClient, EarlierDecoder);
    // Registering over an existing decoder must succeed and replace it, not keep the first one.
    ASSERT_TRUE(RegisterGameMessage(dispatcher, kAnyPhaseCarrierToClient));
    EXPECT_EQ(dispatcher.FindDecoder(kAnyPhaseCarrierToClient), FindGameMessageType(kAnyPhaseCarrierToClient)->decoder);
    ASSERT_TRUE(RegisterGameMessage(dispatcher, 10007));
    EXPECT_EQ(dispatcher.FindDecoder(10007), FindGameMessageType(10007)->decoder);
    // A number missing from the registry has no decoder to install, so it is reported as a
    // failure.
    EXPECT_FALSE(RegisterGameMessage(dispatcher, 1234));
    UnregisterGameMessage(dispatcher, 10007);
    EXPECT_NE(dispatcher.FindDecoder(10007), FindGameMessageType(10007)->decoder);
}

} // namespace
