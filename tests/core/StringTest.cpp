/*
 * Fixes the behaviour of String, a text class whose buffer capacity is separate from the length of
 * its text and which can also have no buffer at all. Capacity normally counts the terminating
 * zero, so "abc" needs 4. Many tests cast to const char* because a null result is what tells a
 * String without buffer from an empty one. The binary form is a four-byte count, low byte first,
 * followed by that many buffer bytes; Stored produces it and Bytes spells out what is expected.
 * Comparison and affix tests build their operands with Make, and several tests run through tables
 * of cases.
 */
#include "core/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes int so that values such as 0xFF can be listed without a narrowing error where char is
// signed. Zero bytes are kept, since each value is appended on its own.
std::string Bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

std::string Stored(const String& s)
{
    std::ostringstream out(std::ios::binary);
    EXPECT_TRUE(s.WriteString(out));
    return out.str();
}

// The three states every comparison has to tell apart.
enum Kind { kNone, kEmpty, kA, kB };

String Make(Kind k)
{
    switch (k) {
    case kNone:
        return String();
    case kEmpty:
        return String("");
    case kA:
        return String("a");
    case kB:
        return String("b");
    }
    // Reached only if k holds a value outside the enumerators; it gives every path a return value.
    return String();
}

} // namespace

TEST(String, NoBufferAndEmptyAreDistinct)
{
    String none;
    String empty("");
    EXPECT_EQ(static_cast<const char*>(none), nullptr);
    EXPECT_EQ(none.Capacity(), 0);
    EXPECT_NE(static_cast<const char*>(empty), nullptr);
    EXPECT_EQ(empty.Capacity(), 1);
    EXPECT_EQ(none.Length(), 0);
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_FALSE(none == empty);
    EXPECT_TRUE(none != empty);
    EXPECT_TRUE(none == static_cast<const char*>(nullptr));
    EXPECT_FALSE(none == "");
    EXPECT_FALSE("" == none);
    EXPECT_TRUE("" == empty);
    String fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.Capacity(), 0);
    String copyOfNone(none);
    EXPECT_EQ(static_cast<const char*>(copyOfNone), nullptr);
}

// The order is no buffer, then empty, then text by its bytes. All six operators are checked
// against one expected sign, so they cannot disagree with each other: for kNone and kEmpty the
// sign is -1, which makes !=, < and <= true and the other three false.
TEST(String, OrderingTable)
{
    struct Case
    {
        Kind a, b;
        int order; // sign of a compared with b
    };
    const Case cases[] = {
        {kNone, kNone, 0}, {kNone, kEmpty, -1}, {kNone, kA, -1}, {kEmpty, kNone, 1},
        {kEmpty, kEmpty, 0}, {kEmpty, kA, -1}, {kA, kEmpty, 1}, {kA, kA, 0},
        {kA, kB, -1}, {kB, kA, 1}, {kA, kNone, 1},
    };
    for (const Case& c : cases) {
        const String a = Make(c.a);
        const String b = Make(c.b);
        SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a <= b, c.order <= 0);
        EXPECT_EQ(a > b, c.order > 0);
        EXPECT_EQ(a >= b, c.order >= 0);
    }
}

TEST(String, ComparesBytesUnsignedAndPrefixFirst)
{
    EXPECT_TRUE(String("ab") < String("abc"));
    // 0xE9 is 233 unsigned but -23 as a signed char, which would sort it before 'z' at 122.
    EXPECT_TRUE(String("z") < String("\xE9"));
    EXPECT_TRUE(String("Z") < String("a"));
    EXPECT_FALSE(String("abc") == "ABC");
}

TEST(String, AssignKeepsLargerBufferAndZeroFills)
{
    String s("abcdef");
    EXPECT_EQ(s.Capacity(), 7);
    s = "abc";
    EXPECT_EQ(s.Capacity(), 7);
    EXPECT_EQ(s.Length(), 3);
    // The stored form writes the whole capacity and so shows what lies behind the text: three
    // letters and four zeros, with nothing left of "def".
    EXPECT_EQ(Stored(s), Bytes({7, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0}));
    s = "abcdefghij";
    EXPECT_EQ(s.Capacity(), 11);
    // Copies get an exact buffer.
    String t("xy");
    // t keeps capacity 3 from "xy", while the copy below is sized for "x" and its terminator,
    // which makes 2.
    t = "x";
    String copy(t);
    EXPECT_EQ(copy.Capacity(), 2);
    // Assigning a String without buffer frees the buffer.
    s = String();
    EXPECT_EQ(s.Capacity(), 0);
    EXPECT_EQ(static_cast<const char*>(s), nullptr);
}

TEST(String, AssignFromOwnBuffer)
{
    String s("hello");
    s = static_cast<const char*>(s);
    EXPECT_EQ(s, "hello");
    // The source lies inside the buffer being assigned to. Clearing or freeing that buffer before
    // the text is taken out would lose it; the tail has to move to the front and the capacity
    // stays 6.
    s = static_cast<const char*>(s) + 2;
    EXPECT_EQ(s, "llo");
    EXPECT_EQ(s.Capacity(), 6);
    const String& self = s;
    // Going through a reference is still a self-assignment, and the text must survive it.
    s = self;
    EXPECT_EQ(s, "llo");
}

TEST(String, ReserveAndClear)
{
    String s("abc");
    // Sizes of zero or less are ignored and leave the text alone, whereas the valid size further
    // down discards it.
    s.Reserve(0);
    s.Reserve(-3);
    EXPECT_EQ(s, "abc");
    s.Reserve(16);
    EXPECT_EQ(s.Capacity(), 16);
    EXPECT_EQ(s, "");
    // Seven bytes go into a buffer of 16. Length must then report 6, so it has to reflect what the
    // buffer holds even when the text was written directly.
    std::strcpy(s.GetBuffer(), "filled");
    EXPECT_EQ(s.Length(), 6);
    s.Clear();
    EXPECT_EQ(s.Capacity(), 16);
    EXPECT_EQ(s.Length(), 0);
    String none;
    // Clearing empties the text but must not create a buffer where there was none.
    none.Clear();
    EXPECT_EQ(static_cast<const char*>(none), nullptr);
}

TEST(String, IndexOperator)
{
    String none;
    EXPECT_EQ(none[0], 0);
    String s("ab");
    EXPECT_EQ(s[0], 'a');
    EXPECT_EQ(s[1], 'b');
    // Index 2 is the terminator. Indexes below zero or past the buffer also read as 0, as does any
    // index on a String without buffer.
    EXPECT_EQ(s[2], 0);
    EXPECT_EQ(s[-1], 0);
    EXPECT_EQ(s[100], 0);
}

TEST(String, AppendCharacterGrowsExactly)
{
    String s;
    s += 'a';
    EXPECT_EQ(s.Capacity(), 2);
    EXPECT_EQ(s, "a");
    s += 'b';
    EXPECT_EQ(s.Capacity(), 3);
    EXPECT_EQ(s, "ab");
    String big("abcdef");
    big = "ab";
    // The buffer of 7 still has room, so the append leaves the capacity as it is; without room it
    // grows by just the one byte needed.
    big += 'c';
    EXPECT_EQ(big.Capacity(), 7);
    EXPECT_EQ(big, "abc");
}

TEST(String, AppendTextAndString)
{
    String s;
    // Appending nothing, whether null, empty or a String without buffer, must not allocate, so the
    // String stays in its null state.
    s += static_cast<const char*>(nullptr);
    s += "";
    EXPECT_EQ(static_cast<const char*>(s), nullptr);
    s += String();
    EXPECT_EQ(s.Capacity(), 0);
    s += "abc";
    EXPECT_EQ(s.Capacity(), 4);
    s += String("de");
    EXPECT_EQ(s, "abcde");
    EXPECT_EQ(s.Capacity(), 6);
    // Five characters become ten, more than the capacity of 6 can hold. The old buffer is also the
    // source and must stay readable until it has been copied twice.
    s += s;
    EXPECT_EQ(s, "abcdeabcde");
    // Self-append within a buffer that has room.
    String roomy("0123456789");
    roomy = "xy";
    // No new buffer is needed here, so the first copied character lands on the terminator of the
    // source. A loop that looks for that terminator while copying would not stop, so the length
    // has to be taken beforehand.
    roomy += roomy;
    EXPECT_EQ(roomy, "xyxy");
    EXPECT_EQ(roomy.Capacity(), 11);
}

TEST(String, JoiningOperators)
{
    String none;
    const String a = none + "";
    EXPECT_EQ(static_cast<const char*>(a), nullptr);
    const String b = none + "xy";
    EXPECT_EQ(b, "xy");
    EXPECT_EQ(b.Capacity(), 3);
    String wide("abcdef");
    wide = "ab";
    // The left side has capacity 7 from its earlier text, but the result is sized for the joined
    // text: 4 characters and a terminator.
    const String c = wide + String("cd");
    EXPECT_EQ(c, "abcd");
    EXPECT_EQ(c.Capacity(), 5);
    const String d = "pre" + String("fix");
    EXPECT_EQ(d, "prefix");
    const String e = static_cast<const char*>(nullptr) + String();
    EXPECT_EQ(static_cast<const char*>(e), nullptr);
    // Joining with nothing keeps the state of the left side. This result has a buffer, since a
    // String without one does not compare equal to "", while none + "" above has none.
    const String f = String("") + none;
    EXPECT_EQ(f, "");
}

TEST(String, Find)
{
    String s("a.b.c");
    EXPECT_EQ(s.Find(0, '.'), 1);
    EXPECT_EQ(s.Find(2, '.'), 3);
    EXPECT_EQ(s.Find(4, '.'), -1);
    // Index 5 is the length of "a.b.c", so the search starts past the last character and finds
    // nothing. A negative start also gives -1 and is not moved up to 0, where 'a' would match.
    EXPECT_EQ(s.Find(5, 'c'), -1);
    EXPECT_EQ(s.Find(-1, 'a'), -1);
    EXPECT_EQ(String().Find(0, 'a'), -1);
    EXPECT_EQ(String("").Find(0, 'a'), -1);
    EXPECT_EQ(String("x\xFFy").Find(0, '\xFF'), 1);
}

// A String without buffer starts and ends with nothing, not even another one without buffer. Once
// the String has a buffer, an affix without buffer counts as empty and matches.
TEST(String, StartsAndEndsWith)
{
    struct Case
    {
        Kind self;
        const char* affix; // null: an affix without buffer
        bool starts, ends;
    };
    const Case cases[] = {
        {kNone, "", false, false},   {kNone, nullptr, false, false},
        {kEmpty, "", true, true},    {kEmpty, nullptr, true, true},
        {kEmpty, "a", false, false}, {kA, "a", true, true},
        {kA, "ab", false, false},    {kA, nullptr, true, true},
    };
    for (const Case& c : cases) {
        const String s = Make(c.self);
        const String affix(c.affix);
        SCOPED_TRACE(::testing::Message() << c.self << " " << (c.affix ? c.affix : "(none)"));
        EXPECT_EQ(s.StartsWith(affix), c.starts);
        EXPECT_EQ(s.EndsWith(affix), c.ends);
    }
    String name("VButtonClose");
    EXPECT_TRUE(name.StartsWith(String("VButton")));
    EXPECT_FALSE(name.StartsWith(String("Close")));
    EXPECT_TRUE(name.EndsWith(String("Close")));
    EXPECT_FALSE(name.EndsWith(String("close")));
}

TEST(String, ToLowerOnlyTouchesAsciiCapitals)
{
    // '@' and '[' sit directly beside 'A' and 'Z', and '`' directly before 'a', so a range that is
    // off by one shows up. The bytes above 0x7F must pass unchanged.
    String s("AbZ@[`\xC4\xE4\x80");
    // Comparing two char pointers compares addresses, so this checks that the text is changed in
    // place and the String's own buffer returned.
    EXPECT_EQ(s.ToLower(), static_cast<const char*>(s));
    EXPECT_EQ(s, "abz@[`\xC4\xE4\x80");
    String none;
    EXPECT_EQ(none.ToLower(), nullptr);
}

// Mid takes a start and a count. A start outside the text gives "", and this is decided first: 6
// and 1 give "" although 6 + 1 is past the end. Otherwise a start plus count that is negative or
// beyond the length gives the whole text, as 2 + 100 or 1 - 5 do, while 4 - 2 = 2 is in range and
// the negative count gives "". Left returns the whole text for a count that is negative or too
// large, but Right returns "" for both.
TEST(String, MidLeftRightTable)
{
    struct Case
    {
        const char* text;
        char op; // 'M' Mid, 'L' Left, 'R' Right
        int a, b;
        const char* expect; // null: no buffer
    };
    const Case cases[] = {
        {"abcdef", 'M', 2, 3, "cde"},   {"abcdef", 'M', 2, 100, "abcdef"},
        {"abcdef", 'M', 0, 0, ""},      {"abcdef", 'M', 1, 6, "abcdef"},
        {"abcdef", 'M', -1, 2, ""},     {"abcdef", 'M', 6, 1, ""},
        {"abcdef", 'M', 4, -2, ""},     {"abcdef", 'M', 1, -5, "abcdef"},
        {"abcdef", 'M', 2, 4, "cdef"},  {"abcdef", 'L', 0, 0, ""},
        {"abcdef", 'L', 3, 0, "abc"},   {"abcdef", 'L', 6, 0, "abcdef"},
        {"abcdef", 'L', 9, 0, "abcdef"}, {"abcdef", 'L', -1, 0, "abcdef"},
        {"abcdef", 'R', 0, 0, ""},      {"abcdef", 'R', 2, 0, "ef"},
        {"abcdef", 'R', 6, 0, "abcdef"}, {"abcdef", 'R', 7, 0, ""},
        {"abcdef", 'R', -1, 0, ""},     {"ab", 'M', 1, 2, "ab"},
        {"", 'M', 0, 1, ""},            {nullptr, 'M', 0, 1, nullptr},
        {nullptr, 'L', 3, 0, nullptr},  {nullptr, 'R', 3, 0, nullptr},
    };
    for (const Case& c : cases) {
        const String s(c.text);
        SCOPED_TRACE(::testing::Message() << (c.text ? c.text : "(none)") << " " << c.op << " "
                                          << c.a << " " << c.b);
        const String r = c.op == 'M' ? s.Mid(c.a, c.b) : c.op == 'L' ? s.Left(c.a) : s.Right(c.a);
        // A null expectation needs its own check, because strlen below must not be given a null
        // pointer.
        if (!c.expect) {
            EXPECT_EQ(static_cast<const char*>(r), nullptr);
            continue;
        }
        EXPECT_EQ(r, c.expect);
        EXPECT_EQ(r.Capacity(), static_cast<int>(std::strlen(c.expect)) + 1);
    }
}

TEST(String, StoredFormExamples)
{
    EXPECT_EQ(Stored(String("abc")), Bytes({4, 0, 0, 0, 'a', 'b', 'c', 0}));
    String kept("abcde");
    kept = "abc";
    EXPECT_EQ(Stored(kept), Bytes({6, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0}));
    EXPECT_EQ(Stored(String()), Bytes({0, 0, 0, 0}));
    String big;
    // The mask leaves 0x0304, which is 772. Its two bytes differ, so the count 4, 3, 0, 0 proves
    // the byte order, and the record is 4 + 772 bytes long.
    big.Reserve(0x01020304 & 0xFFFF);
    const std::string stored = Stored(big);
    EXPECT_EQ(stored.substr(0, 4), Bytes({4, 3, 0, 0}));
    EXPECT_EQ(stored.size(), 4u + 0x0304);
}

TEST(String, StoredRoundTrip)
{
    for (const char* text : {"", "a", "Terrain", "with blank", "\xFF\x80\x01"}) {
        String src(text);
        std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
        src.WriteString(io);
        // The longer previous text shows that a shorter record replaces it fully, because the
        // stored terminator is read along with the text.
        String dst("previous text that is longer");
        ASSERT_TRUE(dst.ReadString(io));
        EXPECT_EQ(dst, text);
        // The read must take exactly the record's bytes; trying for one more would set the
        // end-of-file state.
        EXPECT_TRUE(io.good());
    }
}

TEST(String, FreeStoredFormFunctions)
{
    std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
    // Both functions return the stream, so calls can be nested and the inner one runs first: "ab"
    // is written before the String without buffer, and read back in that order.
    ASSERT_TRUE(WriteString(WriteString(io, String("ab")), String()));
    String a, b("x");
    ASSERT_TRUE(ReadString(ReadString(io, a), b));
    EXPECT_EQ(a, "ab");
    EXPECT_EQ(b, ""); // count 0 empties the text and keeps the buffer
    EXPECT_EQ(b.Capacity(), 2);
    EXPECT_FALSE(ReadString(io, a));
    EXPECT_EQ(a, "ab");
}

TEST(String, ReadKeepsLargerCapacityAndLaterBytes)
{
    // The three bytes read overwrite only the front, leaving 'a', 'b', 0, '3' and so on. Unlike an
    // assignment, a read does not zero the rest, and indexing reaches past the text up to the
    // capacity.
    String dst("0123456789");
    std::istringstream in(Bytes({3, 0, 0, 0, 'a', 'b', 0}));
    ASSERT_TRUE(dst.ReadString(in));
    EXPECT_EQ(dst.Capacity(), 11);
    EXPECT_EQ(dst, "ab");
    // Bytes past the stored ones are whatever the buffer held.
    EXPECT_EQ(dst[3], '3');
}

TEST(String, ReadCountZero)
{
    String withBuffer("abc");
    std::istringstream in(Bytes({0, 0, 0, 0}));
    ASSERT_TRUE(withBuffer.ReadString(in));
    EXPECT_EQ(withBuffer.Capacity(), 4);
    EXPECT_EQ(withBuffer, "");
    // A bufferless String read back into a String with buffer is now empty,
    // no longer equal to a String without buffer.
    EXPECT_NE(withBuffer, String());

    // A count of zero does not create a buffer, so this String stays in its null state.
    String none;
    std::istringstream in2(Bytes({0, 0, 0, 0}));
    ASSERT_TRUE(none.ReadString(in2));
    EXPECT_EQ(static_cast<const char*>(none), nullptr);
}

// A refused record must set the stream's fail state and leave text and capacity as they were. With
// a count of 10 and three bytes present, the shortage shows only while reading, so the String may
// not be changed before all bytes have arrived.
TEST(String, ReadRefusesBadRecordsAndKeepsString)
{
    struct Case
    {
        const char* name;
        // Held as std::string because the records contain zero bytes.
        std::string bytes;
    };
    const Case cases[] = {
        {"empty stream", ""},
        {"short count", Bytes({4, 0})},
        {"count beyond data", Bytes({10, 0, 0, 0, 'a', 'b', 'c'})},
        {"huge count", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a'})},
        {"negative count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
        {"count just over the cap", Bytes({1, 0, 0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String s("keep");
        std::istringstream in(c.bytes);
        EXPECT_FALSE(s.ReadString(in));
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(s, "keep");
        EXPECT_EQ(s.Capacity(), 5);
    }
}

TEST(String, ReadUnterminatedBytesStaysTerminated)
{
    String s;
    std::istringstream in(Bytes({3, 0, 0, 0, 'x', 'y', 'z'}));
    ASSERT_TRUE(s.ReadString(in));
    // None of the three bytes is a terminator, so here capacity and length are equal. The text
    // must still end properly when used as a C string, without the extra zero being counted or
    // stored.
    EXPECT_EQ(s.Capacity(), 3);
    EXPECT_EQ(s.Length(), 3);
    EXPECT_EQ(s, "xyz");
    // The stored form is unchanged: exactly the capacity bytes.
    EXPECT_EQ(Stored(s), Bytes({3, 0, 0, 0, 'x', 'y', 'z'}));
    // Appends still work from a full buffer.
    s += 'w';
    EXPECT_EQ(s, "xyzw");
}

TEST(String, ReadLargeValidRecord)
{
    // Larger than one read piece, to cover the piecewise path.
    std::string text(200000, 'q');
    String src(text.c_str());
    std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
    src.WriteString(io);
    String dst;
    ASSERT_TRUE(dst.ReadString(io));
    EXPECT_EQ(dst.Length(), 200000);
}

TEST(String, TextForm)
{
    std::ostringstream out;
    out << String() << "|" << String("") << "|" << String("two words") << "|";
    // No buffer and empty both print as nothing, so the text form does not preserve the difference
    // that the binary form records.
    EXPECT_EQ(out.str(), "||two words|");

    std::istringstream in("  first\tsecond\r\nthird");
    String a, b, c, d("unchanged");
    in >> a >> b >> c;
    EXPECT_EQ(a, "first");
    EXPECT_EQ(b, "second");
    EXPECT_EQ(c, "third");
    // The last word ends at the end of the input, which sets eof but is no failure. The next read
    // finds no word, fails and leaves its target alone.
    EXPECT_TRUE(in.eof());
    in >> d;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(d, "unchanged");
}

TEST(String, TextReadIsBounded)
{
    const std::string longWord(5000, 'w');
    std::istringstream in(longWord + " next");
    String s, t;
    in >> s >> t;
    EXPECT_EQ(s.Length(), String::kMaxTextWord);
    // The word is cut at the limit but its remainder is still consumed; otherwise t would receive
    // the leftover letters.
    EXPECT_EQ(t, "next");
}

TEST(String, ArraysOfStrings)
{
    std::vector<String> v(3);
    for (const String& s : v)
        EXPECT_EQ(static_cast<const char*>(s), nullptr);
    v[1] = "x";
    // Copying the vector copies each String, and elements without buffer must come out in that
    // same state.
    std::vector<String> copy = v;
    EXPECT_EQ(copy[1], "x");
    EXPECT_EQ(copy[0], String());
}
