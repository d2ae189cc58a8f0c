// The journal's NUL-ended names: where a read stops, what it keeps and what
// a section check logs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fixtures/LogCapture.h"
#include "world/StateFields.h"

namespace {

using namespace std::string_literals;

TEST(StateNameTest, ReadStopsAtTheNulOrTheLimit)
{
    // The limit leaves out the NUL: four characters fit, and the NUL after them is still consumed.
    constexpr size_t kLimit = 4;
    struct Case
    {
        const char* name;
        std::string bytes;
        LongStateName longer;
        bool read;
        std::string kept;
        // The byte the stream reads next; -1 at its end.
        int next;
    };
    // The s suffix keeps what follows an embedded NUL. Past the limit, kFails stops once it has
    // taken e, so f comes next; kIsCut reads on to the NUL and drops e and f, so Z comes next.
    const Case cases[] = {
        {"short", "ab\0Z"s, LongStateName::kFails, true, "ab", 'Z'},
        {"empty", "\0Z"s, LongStateName::kFails, true, "", 'Z'},
        {"at the limit", "abcd\0Z"s, LongStateName::kFails, true, "abcd", 'Z'},
        {"past the limit fails on its first extra byte", "abcdef\0Z"s, LongStateName::kFails, false, "abcd", 'f'},
        {"past the limit is cut to it", "abcdef\0Z"s, LongStateName::kIsCut, true, "abcd", 'Z'},
        {"no NUL", "ab"s, LongStateName::kFails, false, "ab", -1},
        {"no NUL, cut", "abcdef"s, LongStateName::kIsCut, false, "abcd", -1},
        {"nothing", ""s, LongStateName::kIsCut, false, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.bytes);
        // Old text must be gone even after a failed read.
        std::string name = "old";
        EXPECT_EQ(ReadStateName(in, name, kLimit, c.longer), c.read);
        EXPECT_EQ(name, c.kept);
        // A failed read leaves error bits set, and get would then report the end without looking
        // at the next byte.
        in.clear();
        EXPECT_EQ(in.get(), c.next == -1 ? std::char_traits<char>::eof() : c.next);
    }
}

TEST(StateNameTest, ASectionCheckNamesWhatStandsInstead)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* logged; // null: read
    };
    // With a limit of 12, the 10 characters of [Observer] are read whole and then compared, while
    // the 16 of the last case pass the limit before their NUL.
    const Case cases[] = {
        {"expected", "[Objects]\0"s, nullptr},
        {"another name", "[Observer]\0"s, "Journal section [Objects] expected: another name stands there"},
        {"cut short", "[Obj"s, "Journal section [Objects] expected: the file ends"},
        {"too long", "[Objects]+++++++\0"s, "Journal section [Objects] expected: the name is too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so the count covers this read alone.
        CapturedLog log;
        std::istringstream in(c.bytes);
        EXPECT_EQ(ReadStateSection(in, "[Objects]", 12), c.logged == nullptr);
        EXPECT_EQ(static_cast<bool>(in), c.logged == nullptr) << "a refused section fails the stream";
        if (c.logged != nullptr)
            EXPECT_EQ(log.Count(c.logged), 1) << log.Joined();
        else
            EXPECT_TRUE(log.Get().empty()) << log.Joined();
    }
}

} // namespace
