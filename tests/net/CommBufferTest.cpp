/*
 * Checks the byte layout of CommBuffer and what its reads and writes leave behind when they fail.
 * Tests either write into an empty buffer and compare the bytes with a literal list, or load
 * literal bytes through Received and read them back, so the two directions are checked apart as
 * well as in round trips. A typed buffer carries a code byte ahead of a field, and the readers
 * compare it before taking the value. A failed read may set the error flag, move the read position
 * or do neither, and the tests state which.
 */
#include "NetTestSupport.h"

#include "core/String.h"
#include "net/CommBuffer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using nettest::Bytes;

namespace {

// Loads bytes as if a peer had sent them, so a test can start from malformed or typed input that
// the writers would not produce. The size is cast to 16 bits, so the list must not exceed 65535
// bytes.
CommBuffer Received(const std::vector<uint8_t>& bytes, bool typed = false)
{
    CommBuffer b;
    b.Assign(static_cast<uint16_t>(bytes.size()), bytes.data(), typed);
    return b;
}

} // namespace

TEST(CommBuffer, FreshBufferState)
{
    CommBuffer b;
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.Capacity(), 64);
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.ReadPosition(), 0);
    EXPECT_FALSE(b.HasError());
    EXPECT_FALSE(b.IsTyped());
}

TEST(CommBuffer, IntegerAndTextEncodings)
{
    struct Case
    {
        const char* name;
        std::function<bool(CommBuffer&)> write;
        std::vector<uint8_t> bytes;
    };
    // Integers go out low byte first, so 0x1234 becomes 34 12. A string is a 16-bit length and its
    // characters without a terminator: abc gives 03 00 61 62 63, and a null pointer is written as
    // length 0.
    const Case cases[] = {
        {"short -2", [](CommBuffer& b) { return b.WriteShort(-2); }, Bytes({0xFE, 0xFF})},
        {"ushort 0x1234", [](CommBuffer& b) { return b.WriteUShort(0x1234); }, Bytes({0x34, 0x12})},
        {"uint 12345678h", [](CommBuffer& b) { return b.WriteUInt(0x12345678U); }, Bytes({0x78, 0x56, 0x34, 0x12})},
        {"int -1", [](CommBuffer& b) { return b.WriteInt(-1); }, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"byte low bits", [](CommBuffer& b) { return b.WriteByte(0x1FF); }, Bytes({0xFF})},
        {"string abc", [](CommBuffer& b) { return b.WriteString("abc"); }, Bytes({0x03, 0x00, 0x61, 0x62, 0x63})},
        {"null string", [](CommBuffer& b) { return b.WriteString(static_cast<const char*>(nullptr)); },
         Bytes({0x00, 0x00})},
        {"String without buffer", [](CommBuffer& b) { return b.WriteString(String()); }, Bytes({0x00, 0x00})},
        {"nested untyped 01 02",
         [](CommBuffer& b) {
             // A nested buffer goes out as its length, a byte for its typed flag and its contents.
             // The length 2 counts the contents and leaves the flag byte out.
             CommBuffer inner;
             inner.WriteByte(1);
             inner.WriteByte(2);
             return b.WriteBuffer(inner);
         },
         Bytes({0x02, 0x00, 0x00, 0x01, 0x02})},
    };
    for (const Case& c : cases) {
        CommBuffer b;
        ASSERT_TRUE(c.write(b)) << c.name;
        EXPECT_EQ(Bytes(b), c.bytes) << c.name;
    }
}

TEST(CommBuffer, IntegersRoundTrip)
{
    // One-byte values written by WriteByte are read back by ReadBool, ReadChar and ReadByte, so
    // the reads must keep the order of the writes. The values show up a wrong sign: 200, 65000 and
    // 4000000000 do not fit the signed type of their width.
    CommBuffer b;
    ASSERT_TRUE(b.WriteByte(1));
    ASSERT_TRUE(b.WriteByte(-5));
    ASSERT_TRUE(b.WriteByte(200));
    ASSERT_TRUE(b.WriteShort(-30000));
    ASSERT_TRUE(b.WriteUShort(65000));
    ASSERT_TRUE(b.WriteInt(-2000000000));
    ASSERT_TRUE(b.WriteUInt(4000000000U));
    ASSERT_TRUE(b.WriteString("hello"));
    bool flag = false;
    int8_t c = 0;
    uint8_t u8 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    String text;
    EXPECT_TRUE(b.ReadBool(&flag));
    EXPECT_TRUE(b.ReadChar(&c));
    EXPECT_TRUE(b.ReadByte(&u8));
    EXPECT_TRUE(b.ReadShort(&s16));
    EXPECT_TRUE(b.ReadUShort(&u16));
    EXPECT_TRUE(b.ReadInt(&s32));
    EXPECT_TRUE(b.ReadUInt(&u32));
    EXPECT_TRUE(b.ReadString(&text));
    EXPECT_TRUE(flag);
    EXPECT_EQ(c, -5);
    EXPECT_EQ(u8, 200);
    EXPECT_EQ(s16, -30000);
    EXPECT_EQ(u16, 65000);
    EXPECT_EQ(s32, -2000000000);
    EXPECT_EQ(u32, 4000000000U);
    EXPECT_TRUE(text == "hello");
    // Reading at the exact end fails without marking the buffer bad.
    EXPECT_FALSE(b.ReadByte(&u8));
    EXPECT_FALSE(b.HasError());
}

TEST(CommBuffer, PackedFloatEncodings)
{
    struct Case
    {
        float value;
        std::vector<uint8_t> bytes;
        float readBack;
    };
    // The third byte is the exponent of the value written as a fraction from 0.5 up to 1: 3.0 is
    // 0.75 * 2^2 and ends in 02, 0.1 is 0.8 * 2^-3 and ends in FD. Zero has a two-byte form
    // without an exponent, and 1e-38, being below FLT_MIN, takes it too.
    const Case cases[] = {
        {1.0f, Bytes({0x01, 0x80, 0x01}), 1.0f},
        {-1.0f, Bytes({0xFF, 0x7F, 0x01}), -1.0f},
        {-0.5f, Bytes({0xFF, 0x7F, 0x00}), -0.5f},
        {3.0f, Bytes({0x01, 0xC0, 0x02}), 3.0000305f},
        {0.1f, Bytes({0xCE, 0xCC, 0xFD}), 0.1f},
        {0.0f, Bytes({0x00, 0x00}), 0.0f},
        {1e-38f, Bytes({0x00, 0x00}), 0.0f},
    };
    for (const Case& c : cases) {
        CommBuffer b;
        ASSERT_TRUE(b.WritePackedFloat(c.value)) << c.value;
        EXPECT_EQ(Bytes(b), c.bytes) << c.value;
        float out = -99.0f;
        ASSERT_TRUE(b.ReadPackedFloat(&out)) << c.value;
        EXPECT_NEAR(out, c.readBack, std::fabs(c.readBack) * 2e-5f + 1e-30f) << c.value;
        // The reader has to find the field's length itself, two bytes or three; taking the wrong
        // number would shift the fields after it.
        EXPECT_EQ(b.ReadPosition(), b.Size());
    }
}

TEST(CommBuffer, PackedFloatFlushesBelowTheNormalRange)
{
    CommBuffer smallest;
    // 0.5 * 2^-125 is 2^-126, the smallest normal float, and keeps the three-byte form. Half of it
    // is subnormal and is written as zero.
    ASSERT_TRUE(smallest.WritePackedFloat(std::ldexp(0.5f, -125)));
    EXPECT_EQ(smallest.Size(), 3);
    CommBuffer half;
    ASSERT_TRUE(half.WritePackedFloat(std::ldexp(0.5f, -126)));
    EXPECT_EQ(Bytes(half), Bytes({0x00, 0x00}));
}

TEST(CommBuffer, PackedFloatSaturatesHugeValuesInsteadOfWrapping)
{
    // Values at or above 2^127 and infinities keep their sign and size
    // instead of coming back as tiny numbers.
    const float cases[] = {FLT_MAX, -FLT_MAX, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::ldexp(1.0f, 127)};
    // 2^127 is 0.5 * 2^128, and 128 does not fit a signed exponent byte. Exponent 127 reaches just
    // under 2^127, about 1.7e38, so a saturated value passes the 1e38 bound while a wrapped
    // exponent would give nearly zero.
    for (float v : cases) {
        CommBuffer b;
        ASSERT_TRUE(b.WritePackedFloat(v));
        float out = 0.0f;
        ASSERT_TRUE(b.ReadPackedFloat(&out));
        EXPECT_TRUE(std::isfinite(out)) << v;
        EXPECT_GT(std::fabs(out), 1e38f) << v;
        EXPECT_EQ(std::signbit(out), std::signbit(v)) << v;
    }
    CommBuffer nan;
    ASSERT_TRUE(nan.WritePackedFloat(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(Bytes(nan), Bytes({0x00, 0x00}));
}

TEST(CommBuffer, QuantizedFloat)
{
    CommBuffer b;
    // The step is the whole part of 65535 / (hi - lo), here 65535 / 16384 = 3. 100.5 * 3 = 301.5
    // is cut to 301, or 0x012D, and reading gives 301 / 3 = 100.333.
    ASSERT_TRUE(b.WriteQuantizedFloat(100.5f, 0, 16384));
    EXPECT_EQ(Bytes(b), Bytes({0x2D, 0x01}));
    float out = 0.0f;
    ASSERT_TRUE(b.ReadQuantizedFloat(&out, 0, 16384));
    EXPECT_NEAR(out, 100.333f, 0.001f);

    CommBuffer unit;
    // A range of 2 has the step 32767, so the top value becomes 2 * 32767 = 65534, or 0xFFFE, and
    // not 65535.
    ASSERT_TRUE(unit.WriteQuantizedFloat(1.0f, -1, 1));
    EXPECT_EQ(Bytes(unit), Bytes({0xFE, 0xFF}));

    struct Refused
    {
        float x;
        int lo;
        int hi;
    };
    const Refused refused[] = {
        {5.0f, 5, 5},                                      // empty range
        {1.0f, 2, 1},                                      // reversed range
        {-0.5f, 0, 10},                                    // below
        {10.5f, 0, 10},                                    // above
        {std::numeric_limits<float>::quiet_NaN(), 0, 10},  // NaN counts as outside
        {1.0f, 0, 70000},                                  // step 0
        {0.0f, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
    };
    for (const Refused& r : refused) {
        CommBuffer w;
        EXPECT_FALSE(w.WriteQuantizedFloat(r.x, r.lo, r.hi)) << r.x << " " << r.lo << " " << r.hi;
        EXPECT_EQ(w.Size(), 0);
    }
    CommBuffer r = Received(Bytes({0x01, 0x00}));
    // The range is checked before the two bytes are taken, so the position stays at 0.
    EXPECT_FALSE(r.ReadQuantizedFloat(&out, 3, 3));
    EXPECT_EQ(r.ReadPosition(), 0);
}

TEST(CommBuffer, TypedBufferChecksEachTypeByte)
{
    CommBuffer a = Received(Bytes({0x04, 0x2A, 0x00}), true);
    uint16_t u = 0;
    ASSERT_TRUE(a.ReadUShort(&u));
    EXPECT_EQ(u, 42);

    CommBuffer b = Received(Bytes({0x04, 0x2A, 0x00}), true);
    int16_t s = 0;
    EXPECT_FALSE(b.ReadShort(&s));
    EXPECT_TRUE(b.HasError());
    EXPECT_EQ(b.ReadPosition(), 1); // the type byte stays consumed
    // The error sticks until rewound.
    EXPECT_FALSE(b.ReadUShort(&u));
    b.Rewind();
    EXPECT_TRUE(b.ReadUShort(&u));
}

TEST(CommBuffer, WritersRefuseTypedBuffers)
{
    // Writers put out plain fields without a code byte. Mixed into a typed buffer, such a field
    // would make a reader take its value for a code.
    CommBuffer t = Received(Bytes({0x02, 0x07}), true);
    const uint16_t size = t.Size();
    EXPECT_FALSE(t.WriteByte(1));
    EXPECT_FALSE(t.WriteShort(1));
    EXPECT_FALSE(t.WriteUInt(1));
    EXPECT_FALSE(t.WriteString("x"));
    EXPECT_FALSE(t.WritePackedFloat(1.0f));
    EXPECT_FALSE(t.WriteQuantizedFloat(1.0f, 0, 2));
    EXPECT_FALSE(t.WriteBuffer(CommBuffer()));
    EXPECT_EQ(t.Size(), size);
}

TEST(CommBuffer, StringFields)
{
    CommBuffer empty = Received(Bytes({0x00, 0x00}));
    // This overload gives the caller an array from new[], even for length 0, so the caller has to
    // release it with delete[].
    char* text = nullptr;
    ASSERT_TRUE(empty.ReadString(&text));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], '\0');
    delete[] text;

    // A length beyond the data marks the buffer bad and consumes nothing.
    CommBuffer shortText = Received(Bytes({0x05, 0x00, 0x61, 0x62}));
    String s;
    EXPECT_FALSE(shortText.ReadString(&s));
    EXPECT_TRUE(shortText.HasError());
    EXPECT_EQ(shortText.ReadPosition(), 0);

    // The code byte 08 is taken before the length is checked, so the failed read stops at position
    // 1, where the untyped one above stays at 0.
    CommBuffer typedShort = Received(Bytes({0x08, 0xFF, 0xFF, 0x61}), true);
    EXPECT_FALSE(typedShort.ReadString(&s));
    EXPECT_EQ(typedShort.ReadPosition(), 1);
}

TEST(CommBuffer, NestedBuffers)
{
    // Holds length 2, typed flag 1, contents 05 00 and a separate byte 07. Reading the 07 shows
    // that ReadBuffer stopped at the end of the nested part.
    CommBuffer outer = Received(Bytes({0x02, 0x00, 0x01, 0x05, 0x00, 0x07}));
    CommBuffer inner;
    ASSERT_TRUE(outer.ReadBuffer(&inner));
    EXPECT_TRUE(inner.IsTyped());
    EXPECT_EQ(Bytes(inner), Bytes({0x05, 0x00}));
    uint8_t b = 0;
    ASSERT_TRUE(outer.ReadByte(&b));
    EXPECT_EQ(b, 7);

    // Length 0 empties the target whatever its typed byte says.
    CommBuffer zero = Received(Bytes({0x00, 0x00, 0x01}));
    CommBuffer target = Received(Bytes({1, 2, 3}), true);
    ASSERT_TRUE(zero.ReadBuffer(&target));
    EXPECT_EQ(target.Size(), 0);
    EXPECT_FALSE(target.IsTyped());

    CommBuffer truncated = Received(Bytes({0x04, 0x00, 0x00, 0x01}));
    EXPECT_FALSE(truncated.ReadBuffer(&target));
    EXPECT_TRUE(truncated.HasError());
}

TEST(CommBuffer, BadTypeCodesAndNullTargets)
{
    CommBuffer b = Received(Bytes({0x01, 0x02}));
    EXPECT_FALSE(b.CheckField(12));
    EXPECT_TRUE(b.HasError());

    CommBuffer typed = Received(Bytes({0x02, 0x09}), true);
    EXPECT_FALSE(typed.ReadByte(nullptr));
    EXPECT_EQ(typed.ReadPosition(), 1);

    // Code 9 is measured like a string.
    CommBuffer reserved = Received(Bytes({0x01, 0x00, 0x41}));
    uint16_t length = 0;
    ASSERT_TRUE(reserved.CheckField(9, &length));
    // The measured length includes the two length bytes: 2 + 1 = 3.
    EXPECT_EQ(length, 3);
}

TEST(CommBuffer, NeverGrowsPastSixtyFourKilobytes)
{
    CommBuffer b;
    // 65533 characters and two length bytes make 65535, the most a 16-bit size can hold. One
    // character more would need 65536, which would wrap to 0.
    std::string big(65533, 'x');
    ASSERT_TRUE(b.WriteString(big.c_str()));
    EXPECT_EQ(b.Size(), 65535);
    EXPECT_FALSE(b.WriteByte(1));
    EXPECT_EQ(b.Size(), 65535);

    CommBuffer c;
    std::string tooBig(65534, 'y');
    EXPECT_FALSE(c.WriteString(tooBig.c_str()));
    EXPECT_EQ(c.Size(), 0);

    CommBuffer d;
    ASSERT_TRUE(d.WriteString(std::string(40000, 'z').c_str()));
    CommBuffer e;
    ASSERT_TRUE(e.WriteString(std::string(30000, 'w').c_str()));
    // Needs 3 header bytes and the 40002 bytes of d, which would take e to 70007. The write is
    // refused whole, and e keeps its 30002 bytes.
    EXPECT_FALSE(e.WriteBuffer(d));
    EXPECT_EQ(e.Size(), 30002);
}

TEST(CommBuffer, CopyAndAssignKeepReadState)
{
    CommBuffer a = Received(Bytes({1, 2, 3}), true);
    uint8_t x = 0;
    // The first byte is 1 where ReadByte expects code 2, which gives the copies below an error
    // flag and a moved position to carry over.
    a.ReadByte(&x); // wrong type byte: error
    CommBuffer b(a);
    EXPECT_EQ(Bytes(b), Bytes({1, 2, 3}));
    EXPECT_TRUE(b.IsTyped());
    EXPECT_TRUE(b.HasError());
    EXPECT_EQ(b.ReadPosition(), a.ReadPosition());
    CommBuffer c;
    c = a;
    EXPECT_EQ(c.ReadPosition(), a.ReadPosition());
    // Assigning a buffer to itself must keep its bytes; releasing the old storage before copying
    // would lose them.
    const CommBuffer& self = c;
    c = self;
    EXPECT_EQ(Bytes(c), Bytes({1, 2, 3}));
    c.Clear();
    EXPECT_EQ(c.Size(), 0);
    EXPECT_FALSE(c.IsTyped());
}
