// The bundled radio voices: every name the platoons, the close air support,
// the orders and the sighting announcer can ask for, for both sides, is a
// short WAVE file in Sounds/english/ that the game's reader opens.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/TempFolder.h"
#include "tools/sample_data/SampleData.h"
#include "units/BundledSounds.h"

namespace {

using bundledtest::Seconds;

// The names without their side prefix, grouped by who asks for them.
struct Group
{
    const char* who;
    // The part of the file name between the side prefix and ".wav": "ga8" stands for both
    // "ca_ga8.wav" and "va_ga8.wav".
    std::vector<std::string> stems;
};

// A stem may stand in more than one group: "ga1" is listed for the platoon, the air support and
// the orders taken, so its files are measured once for each.
std::vector<Group> ExpectedVoices()
{
    // Numbers run from 1 up to and including the last: takes("hua", 2) gives "hua1" and "hua2".
    // Stems without a number, such as "pd" and "dr", have to be listed by hand.
    auto takes = [](const std::string& stem, int last) {
        std::vector<std::string> names;
        for (int take = 1; take <= last; ++take)
            names.push_back(stem + std::to_string(take));
        return names;
    };
    // Strings the lists together in order and keeps duplicates; a braced list of plain names can
    // stand beside the numbered takes.
    auto join = [](std::initializer_list<std::vector<std::string>> lists) {
        std::vector<std::string> all;
        for (const auto& list : lists)
            all.insert(all.end(), list.begin(), list.end());
        return all;
    };
    return {
        {"platoon", join({{"pd"}, takes("hua", 2), takes("hda", 2), takes("hud", 3), takes("hdd", 3), takes("ga", 8),
                          takes("gd", 2), takes("ca", 2), takes("fa", 3), takes("ewjd", 2), takes("ewrd", 2)})},
        {"air support", join({takes("asa", 3), takes("asd", 3), takes("ga", 2), takes("gd", 2)})},
        {"orders done", join({takes("md", 3), takes("gd", 2), takes("ad", 2), {"bdd1", "mdd1", "mrd1"}})},
        {"sightings", join({takes("es", 3), {"esp1", "esh1", "esew1", "esa1", "est1"}})},
        {"orders taken", join({{"ma1", "pa1", "bda1", "bra1", "mda1", "mra1", "dr"}, takes("ga", 8)})},
        {"platoon letters' radio calls", takes("fuf", 5)},
        {"the battle's end", {"s1", "f1"}},
        {"kills, losses and objectives",
         join({takes("ekg", 2), takes("ekt", 4), takes("ekh", 4), takes("ekp", 4), takes("fg", 6), {"o1"}})},
    };
}

TEST(BundledVoicesTest, EveryVoiceOfBothSidesIsAShortReadableBurst)
{
    TempFolder folder("brannoch-voices-");
    ASSERT_TRUE(sampledata::WriteVoices(folder.Path()));
    const std::filesystem::path voices = folder.Path() / "Sounds" / "english";
    size_t checked = 0;
    for (const Group& group : ExpectedVoices()) {
        for (const char* prefix : {"ca_", "va_"}) {
            for (const std::string& stem : group.stems) {
                const std::string name = prefix + stem + ".wav";
                const double seconds = Seconds(voices / name);
                // Both bounds are exclusive, and the group's name in the message tells which asker
                // would lack the voice.
                EXPECT_GT(seconds, 0.2) << group.who << ": " << name;
                EXPECT_LT(seconds, 1.5) << group.who << ": " << name;
                ++checked;
            }
        }
    }
    // With no groups or stems the loops above would pass without measuring anything.
    EXPECT_GT(checked, 0u);
    // No file beyond the voices: nothing without a side prefix.
    for (const auto& entry : std::filesystem::directory_iterator(voices)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.starts_with("ca_") || name.starts_with("va_")) << name;
    }
}

TEST(BundledVoicesTest, TwoRunsWriteTheSameBytes)
{
    // Two folders keep the second run from writing over the first one's files.
    TempFolder first("brannoch-voices-");
    TempFolder second("brannoch-voices-");
    ASSERT_TRUE(sampledata::WriteVoices(first.Path()));
    ASSERT_TRUE(sampledata::WriteVoices(second.Path()));
    // Binary mode keeps the bytes untranslated, and a file that can't be opened reads as an empty
    // string.
    auto read = [](const TempFolder& folder, const char* name) {
        std::ifstream in(folder.Path() / "Sounds" / "english" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // A sample from both sides, with numbered and unnumbered stems.
    for (const char* name : {"va_pd.wav", "ca_ga8.wav", "va_esew1.wav", "ca_dr.wav"}) {
        const std::string bytes = read(first, name);
        // Two missing files would compare equal, so the first must hold something before the
        // comparison counts.
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(bytes, read(second, name)) << name;
    }
}

} // namespace
