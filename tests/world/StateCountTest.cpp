/*
 * Checks how ReadStateCount takes a four-byte count and refuses one that cannot be right. The
 * cases run through either a string stream or an unseekable one, because the two are held to
 * different limits. A refusal must fail the stream and also leave the caller's variable as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "fixtures/UnseekableStream.h"
#include "world/StateFields.h"

namespace {

std::string Count(uint32_t value)
{
    // Lowest byte first, so Count(3) gives the bytes 3, 0, 0, 0.
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

} // namespace

// A count is refused when it cannot be what follows: beyond the bytes left
// where the stream tells them, beyond the cap where it cannot.
TEST(StateCountTest, CountsAreCheckedAgainstTheBytesLeftOrTheCap)
{
    const uint32_t cap = static_cast<uint32_t>(kMaxStateCount);
    struct Case
    {
        const char* name;
        std::string bytes;
        bool seekable;
        bool accepted;
    };
    // With entries of 4 bytes, 12 bytes hold three entries, so a count of 3 passes and a count of
    // 4, which needs 16, does not. The unseekable stream accepts the same 4, and the shortage is
    // left to show when the entries are read.
    const Case cases[] = {
        {"exactly fits", Count(3) + std::string(12, 'x'), true, true},
        {"one entry too many", Count(4) + std::string(12, 'x'), true, false},
        {"no entries", Count(0), true, true},
        {"2^32-1", Count(0xFFFFFFFFu) + std::string(12, 'x'), true, false},
        {"unseekable, short entries pass the count", Count(4) + std::string(12, 'x'), false, true},
        {"unseekable, at the cap", Count(cap), false, true},
        {"unseekable, past the cap", Count(cap + 1), false, false},
        {"unseekable, 2^31-1", Count(0x7FFFFFFFu), false, false},
        {"unseekable, 2^32-1", Count(0xFFFFFFFFu), false, false},
        {"cut inside the count", std::string(2, '\1'), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream seekable(c.bytes);
        fixtures::UnseekableStream unseekable(c.bytes);
        std::istream& in = c.seekable ? static_cast<std::istream&>(seekable) : unseekable;
        // A mark that shows whether a refused count was stored.
        uint32_t count = 77;
        EXPECT_EQ(ReadStateCount(in, count, 4), c.accepted);
        EXPECT_EQ(in.fail(), !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(count, 77u);
        }
    }
}

TEST(StateCountTest, SignedCountsBelowZeroAreRefused)
{
    for (bool seekable : {true, false}) {
        SCOPED_TRACE(seekable);
        // These four bytes are -1 in an int32_t. The 16 bytes behind them make sure the refusal is
        // due to the sign and not to an empty rest.
        const std::string bytes = Count(0xFFFFFFFFu) + std::string(16, 'x');
        std::istringstream plain(bytes);
        fixtures::UnseekableStream unseekable(bytes);
        std::istream& in = seekable ? static_cast<std::istream&>(plain) : unseekable;
        int32_t count = 5;
        EXPECT_FALSE(ReadStateCount(in, count, 4));
        EXPECT_EQ(count, 5);
    }
}
