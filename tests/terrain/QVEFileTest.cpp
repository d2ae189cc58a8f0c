/*
 * Checks that QVEFile::ReadTimeStamp takes the stamp from a mission file's 12-byte head and gives
 * 0 for input it can't use. Int32 and Head build the bytes, a TempFolder holds them as a file, and
 * a CapturedLog shows which failures leave a line. In the table only signature failures log; a
 * wrong version or a short read after the signature gives a silent 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "terrain/QVEFile.h"

namespace {

std::string Int32(int32_t value)
{
    // The shifts run on an unsigned copy, so negative values split into bytes too, lowest first:
    // -7 gives F9 FF FF FF.
    const uint32_t v = static_cast<uint32_t>(value);
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// The head of a mission/map file, followed by a little more data.
std::string Head(const std::string& signature, int32_t version, int32_t stamp)
{
    // The head is 4 + 4 + 4 bytes, so the cuts at 6 and 10 below fall in the middle of the version
    // and of the stamp.
    return signature + Int32(version) + Int32(stamp) + std::string(40, '\x5A');
}

} // namespace

TEST(QVEFileTest, ReadTimeStamp)
{
    TempFolder folder;
    const std::string good = Head("QVE ", 9, 0x5F3A1B2C);
    const struct
    {
        const char* mName;
        std::string mBytes;
        int32_t mStamp;
        const char* mLine; // the one line logged, or null for none
    } cases[] = {
        {"good", good, 0x5F3A1B2C, nullptr},
        {"negative stamp", Head("QVE ", 9, -7), -7, nullptr},
        {"only the head", good.substr(0, 12), 0x5F3A1B2C, nullptr},
        {"wrong signature", Head("QVF ", 9, 1234), 0, ".QVE file signature is incorrect!"},
        {"lower case signature", Head("qve ", 9, 1234), 0, ".QVE file signature is incorrect!"},
        {"version 8", Head("QVE ", 8, 1234), 0, nullptr},
        {"version 10", Head("QVE ", 10, 1234), 0, nullptr},
        {"three bytes", "QVE", 0, "*** couldn't read QVE signature!"},
        {"empty", "", 0, "*** couldn't read QVE signature!"},
        {"short version", good.substr(0, 6), 0, nullptr},
        {"short stamp", good.substr(0, 10), 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        folder.Write("Mission.qve", c.mBytes);
        CapturedLog log;
        QVEFile file;
        EXPECT_EQ(file.ReadTimeStamp(folder.Win("Mission.qve").c_str()), c.mStamp);
        if (c.mLine == nullptr) {
            EXPECT_TRUE(log.Get().empty());
        } else {
            ASSERT_EQ(log.Get().size(), 1u);
            // rfind from position 0 can match only at the start, so this is a prefix test and text
            // after it is allowed.
            EXPECT_EQ(log.Get()[0].rfind(c.mLine, 0), 0u);
        }
    }
}

TEST(QVEFileTest, MissingFileAndCaseOfTheName)
{
    TempFolder folder;
    folder.Write("Desert1.QVE", Head("QVE ", 9, 99));
    QVEFile file;
    CapturedLog log;
    EXPECT_EQ(file.ReadTimeStamp(folder.Win("desert1.qve").c_str()), 99);
    EXPECT_EQ(file.ReadTimeStamp(folder.Win("missing.qve").c_str()), 0);
    EXPECT_EQ(file.ReadTimeStamp(nullptr), 0);
    EXPECT_TRUE(log.Get().empty());
    // A folder is no mission file: its signature cannot be read.
    EXPECT_EQ(file.ReadTimeStamp(folder.Win().c_str()), 0);
}
