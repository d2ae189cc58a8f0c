// The bundled support data: the mine kits the minefields draw, the sixteen
// platoon engine sounds and the close air support's radio voices of both
// sides, each readable as the game reads it.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/TempFolder.h"
#include "sound/WaveFile.h"
#include "tools/sample_data/SampleData.h"
#include "units/PlatoonEngineSound.h"

namespace {

// The support data as the sample writer makes it, written once for the suite.
class BundledSupportDataTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sFolder = new TempFolder("brannoch-support-");
        ASSERT_TRUE(sampledata::WriteSupport(sFolder->Path()));
    }
    static void TearDownTestSuite()
    {
        delete sFolder;
        sFolder = nullptr;
    }
    static std::filesystem::path Data() { return sFolder->Path(); }
    static TempFolder* sFolder;
};
TempFolder* BundledSupportDataTest::sFolder = nullptr;

// The seconds of sound in a bundled file; -1 when it cannot be read.
double Seconds(const std::filesystem::path& path)
{
    WaveFile file;
    WAVEFORMATEX format{};
    const int32_t bytes = file.OpenRead(path.string().c_str(), &format);
    if (bytes <= 0 || format.nAvgBytesPerSec == 0)
        return -1.0;
    return static_cast<double>(bytes) / format.nAvgBytesPerSec;
}

TEST_F(BundledSupportDataTest, EngineSoundsForEverySet)
{
    for (const auto& set : PlatoonEngineSound::kSoundNames) {
        for (const char* name : set) {
            const double seconds = Seconds(Data() / "Sounds" / name);
            EXPECT_GE(seconds, 0.5) << name;
            EXPECT_LE(seconds, 2.0) << name;
        }
    }
}

TEST_F(BundledSupportDataTest, StrikeVoicesForBothSides)
{
    for (const char* prefix : {"ca_", "va_"}) {
        for (const std::string stem : {"asa1", "asa2", "asa3", "ga1", "ga2", "asd1", "asd2", "asd3", "gd1", "gd2"}) {
            const std::string name = prefix + stem + ".wav";
            const double seconds = Seconds(Data() / "Sounds" / "english" / name);
            EXPECT_GT(seconds, 0.2) << name;
            EXPECT_LT(seconds, 1.5) << name;
        }
    }
}

TEST_F(BundledSupportDataTest, MineKits)
{
    for (const char* name : {"greenmine.kit", "brownmine.kit"}) {
        std::ifstream in(Data() / "Models" / "Mine" / name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        // The tag as a counted string: 3, "KT" and its NUL.
        char head[7] = {};
        in.read(head, 7);
        EXPECT_EQ(std::string(head, 7), std::string("\x03\0\0\0KT\0", 7)) << name;
    }
}

} // namespace
