// The sounds of hits and destructions in Sounds/: the impacts of missiles,
// shells and machine-gun rounds by the weapon's size (each also in its
// three numbered variants), and the destruction of each kind of object.
#include <string>

#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/SoundSynth.h"

namespace sampledata {
namespace {

struct BlastFile
{
    const char* name; // without ".wav"
    Blast blast;
};

// Heavier weapons ring longer, duller and deeper; machine-gun rounds are
// short bright cracks, duller against a structure.
constexpr BlastFile kImpacts[] = {
    {"we_hme", {0.9, 5.0, 0.10, 70.0, 0.45, 0}},   {"we_mme", {0.7, 6.0, 0.16, 90.0, 0.40, 0}},
    {"we_lme", {0.5, 8.0, 0.25, 120.0, 0.30, 0}},  {"we_hse", {0.8, 5.5, 0.12, 80.0, 0.45, 0}},
    {"we_emse", {0.6, 7.0, 0.18, 100.0, 0.40, 0}}, {"we_mse", {0.5, 8.0, 0.22, 110.0, 0.35, 0}},
    {"we_lse", {0.4, 10.0, 0.30, 140.0, 0.30, 0}}, {"we_hmgab", {0.25, 22.0, 0.55, 300.0, 0.10, 0}},
    {"we_mmgab", {0.2, 26.0, 0.65, 360.0, 0.10, 0}}, {"we_lmgab", {0.15, 30.0, 0.75, 420.0, 0.10, 0}},
    {"we_hmgcb", {0.25, 20.0, 0.35, 220.0, 0.20, 0}}, {"we_mmgcb", {0.2, 24.0, 0.45, 260.0, 0.20, 0}},
    {"we_lmgcb", {0.15, 28.0, 0.55, 300.0, 0.20, 0}},
};

constexpr BlastFile kDestructions[] = {
    {"we_mvd", {1.4, 3.0, 0.12, 60.0, 0.45, 0}},    {"Explosion", {2.0, 2.0, 0.08, 45.0, 0.50, 0}},
    {"we_hc", {1.6, 2.6, 0.14, 55.0, 0.40, 0}},     {"we_ac", {1.8, 2.4, 0.12, 50.0, 0.45, 0}},
    {"we_bc", {2.2, 1.8, 0.07, 40.0, 0.55, 0}},     {"we_hvd", {1.8, 2.4, 0.09, 48.0, 0.50, 0}},
    {"we_lvd", {1.2, 3.5, 0.16, 70.0, 0.40, 0}},
};

} // namespace

bool WriteImpactSounds(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "Sounds";
    bool ok = true;
    uint32_t seed = 7000;
    for (const BlastFile& file : kImpacts) {
        // The plain name, then variants 1 to 3 in place of its last letter.
        for (int variant = 0; variant <= 3; ++variant) {
            std::string name = file.name;
            if (variant != 0)
                name.back() = static_cast<char>('0' + variant);
            Blast blast = file.blast;
            blast.seed = seed++;
            blast.thumpHz *= 1.0 + 0.06 * variant;
            ok = WriteSound(folder / (name + ".wav"), BlastSound(blast)) && ok;
        }
    }
    for (const BlastFile& file : kDestructions) {
        Blast blast = file.blast;
        blast.seed = seed++;
        ok = WriteSound(folder / (std::string(file.name) + ".wav"), BlastSound(blast)) && ok;
    }
    return ok;
}

} // namespace sampledata
