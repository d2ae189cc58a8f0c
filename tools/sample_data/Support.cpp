// The support pieces' data: the two mine kits the minefields draw and the
// sixteen platoon engine sounds (idle, speed-up, slow-down and moving for
// helicopters, tracked, wheeled and mixed platoons). Every sound is
// synthesised here; the radio voices are in Voices.cpp.
#include <array>
#include <cstdint>

#include "fixtures/KitWriter.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/SoundSynth.h"

namespace sampledata {
namespace {

fixtures::KitFile MineKit(const std::array<int32_t, 3>& colour)
{
    // Drawn at a tenth of its size: a disc of about 0.6 units with a fuse.
    fixtures::KitFile kit;
    kit.materials.push_back(fixtures::MakeFlatMaterial(colour));
    kit.materials.push_back(fixtures::MakeFlatMaterial({70, 70, 66}));
    kit.hierarchy = {{"Mine", "*"}, {"Fuse", "Mine"}};
    kit.objects.push_back(fixtures::MakeBoxObject("Mine", {0, 0, 0.8f}, {3.0f, 3.0f, 0.8f}, 0, colour));
    kit.objects.push_back(fixtures::MakeBoxObject("Fuse", {0, 0, 2.0f}, {0.8f, 0.8f, 0.4f}, 1, {70, 70, 66}));
    return kit;
}

// The names the platoons look up, in the order idle, speed-up, slow-down,
// moving, with a pitch and rumble per kind of platoon.
constexpr EngineSet kEngineSets[] = {
    {"vm_mhi.wav", "vm_mhu.wav", "vm_mhd.wav", "vm_mhm.wav", 18.0, 26.0, 0.5},
    {"vm_mti.wav", "vm_mtu.wav", "vm_mtd.wav", "vm_mtmg.wav", 32.0, 55.0, 0.35},
    {"vm_mwi.wav", "vm_mwu.wav", "vm_mwd.wav", "vm_mwmg.wav", 45.0, 80.0, 0.2},
    {"vm_mtwi.wav", "vm_mtwu.wav", "vm_mtwd.wav", "vm_mtwmg.wav", 38.0, 66.0, 0.3},
};

} // namespace

bool WriteSupport(const std::filesystem::path& root)
{
    bool ok = WriteFile(root / "Models" / "Mine" / "greenmine.kit", fixtures::BuildKit(MineKit({62, 104, 48})));
    ok = WriteFile(root / "Models" / "Mine" / "brownmine.kit", fixtures::BuildKit(MineKit({112, 82, 46}))) && ok;

    const std::filesystem::path sounds = root / "Sounds";
    uint32_t seed = 1;
    for (const EngineSet& set : kEngineSets)
        ok = WriteEngineSet(sounds, set, seed) && ok;
    return ok;
}

} // namespace sampledata
