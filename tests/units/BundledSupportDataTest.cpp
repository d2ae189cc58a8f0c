// The bundled support data: the mine kits the minefields draw and the
// sixteen platoon engine sounds, each readable as the game reads it (the
// radio voices are checked in BundledVoicesTest).
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/TempFolder.h"
#include "tools/sample_data/SampleData.h"
#include "units/BundledSounds.h"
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

using bundledtest::Seconds;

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
