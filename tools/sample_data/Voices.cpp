// Every radio voice of the platoons, the close air support, the orders, the
// sightings, kills, losses and objectives, for both sides' prefixes ("ca_" China, "va_" the United
// States) in Sounds/english/, as short synthesised radio bursts.
#include <cstdint>
#include <string>

#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/SoundSynth.h"

namespace sampledata {
namespace {

// A voice's stem, its takes (numbered 1..takes; 0: one file without a
// number) and its length in syllables.
struct VoiceStem
{
    const char* stem;
    int takes;
    int syllables;
};

constexpr VoiceStem kVoiceStems[] = {
    // Platoons: lost, height order and reached, the general acknowledgement
    // and completion, camouflage, fortify, radar and jamming.
    {"pd", 0, 4},
    {"hua", 2, 3},
    {"hda", 2, 3},
    {"hud", 3, 3},
    {"hdd", 3, 3},
    {"ga", 8, 2},
    {"gd", 2, 2},
    {"ca", 2, 3},
    {"fa", 3, 3},
    {"ewjd", 2, 4},
    {"ewrd", 2, 4},
    // Close air support: strike start and end.
    {"asa", 3, 4},
    {"asd", 3, 4},
    // Orders done: move, artillery, bridge laid, mines placed and cleared.
    {"md", 3, 3},
    {"ad", 2, 3},
    {"bdd", 1, 3},
    {"mdd", 1, 3},
    {"mrd", 1, 3},
    // Sightings: any enemy, then aircraft, helicopter, electronic warfare,
    // artillery and tank.
    {"es", 3, 4},
    {"esp", 1, 4},
    {"esh", 1, 4},
    {"esew", 1, 5},
    {"esa", 1, 4},
    {"est", 1, 4},
    // Orders taken: move, patrol, bridge laid and taken up, mines placed and
    // cleared, and the detour.
    {"ma", 1, 2},
    {"pa", 1, 2},
    {"bda", 1, 3},
    {"bra", 1, 3},
    {"mda", 1, 3},
    {"mra", 1, 3},
    {"dr", 0, 4},
    // The end of a battle: victory and defeat.
    {"s", 1, 5},
    {"f", 1, 5},
    // Kills: of any enemy, a tank, a helicopter, an aircraft; a loss of
    // one's own; an objective done.
    {"ekg", 2, 3},
    {"ekt", 4, 3},
    {"ekh", 4, 3},
    {"ekp", 4, 3},
    {"fg", 6, 3},
    {"o", 1, 4},
    // Queries of an armed order: move, bridge, minefield, patrol, rally,
    // artillery, air strike and the commander's generic one.
    {"mq", 2, 3},
    {"bq", 1, 3},
    {"moq", 1, 3},
    {"pq", 1, 3},
    {"rq", 1, 3},
    {"aq", 3, 4},
    {"asq", 1, 4},
    {"gq", 2, 2},
    // A platoon under fire (the selector letter's radio call).
    {"fuf", 5, 3},
};

} // namespace

bool WriteVoices(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "Sounds" / "english";
    bool ok = true;
    uint32_t seed = 1000;
    for (const char* prefix : {"ca_", "va_"}) {
        // The two sides' speakers differ in pitch.
        const double pitch = prefix[0] == 'c' ? 150.0 : 120.0;
        for (const VoiceStem& voice : kVoiceStems) {
            const int first = voice.takes == 0 ? 0 : 1;
            for (int take = first; take <= voice.takes; ++take) {
                const std::string name =
                    std::string(prefix) + voice.stem + (take == 0 ? "" : std::to_string(take)) + ".wav";
                ok = WriteSound(folder / name, RadioBurst(pitch + 6.0 * take, voice.syllables, seed++)) && ok;
            }
        }
    }
    return ok;
}

} // namespace sampledata
