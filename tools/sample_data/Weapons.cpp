// The weapons' bundled data: the weapon templates the vehicle templates name,
// the munition templates the weapons make, and the firing sounds.
#include <cmath>
#include <string>
#include <vector>

#include "fixtures/MissionWriter.h"
#include "fixtures/WeaponRecords.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/SoundSynth.h"

namespace sampledata {

namespace {

// A shot: a sharp crack of noise that decays, with a low thump under it.
struct Shot
{
    const char* file;
    double seconds;
    double thumpHz;
    double decay; // per second
    uint32_t seed;
};

const Shot kShots[] = {
    {"wf_tg1.wav", 0.9, 55.0, 6.0, 11},  // tank gun
    {"wf_ar1.wav", 1.4, 38.0, 4.0, 12},  // heavy artillery gun
    {"wf_ml1.wav", 1.2, 90.0, 3.0, 13},  // missile launch: a longer rush
    {"wf_mg1.wav", 0.35, 140.0, 14.0, 14}, // machine-gun bursts, three variants
    {"wf_mg2.wav", 0.35, 150.0, 14.0, 15},
    {"wf_mg3.wav", 0.35, 130.0, 14.0, 16},
};

std::vector<double> ShotSound(const Shot& shot)
{
    Noise noise(shot.seed);
    const size_t count = static_cast<size_t>(shot.seconds * kSoundSampleRate);
    std::vector<double> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSoundSampleRate;
        const double envelope = std::exp(-shot.decay * t);
        const double thump = std::sin(2.0 * 3.141592653589793 * shot.thumpHz * t);
        samples[i] = envelope * (0.6 * noise.Next() + 0.4 * thump);
    }
    return samples;
}

} // namespace

int WriteWeaponTemplates(fixtures::MissionWriter& w)
{
    struct Entry
    {
        const char* name;
        fixtures::WeaponRecord record;
    };
    const Entry weapons[] = {
        {"TankGun", fixtures::TankGunRecord()},
        {"MissileLauncher", fixtures::MissileLauncherRecord()},
        {"MachineGun", fixtures::MachineGunRecord()},
        {"ScoutMachineGun", fixtures::ScoutMachineGunRecord()},
        {"155mm_Gun", fixtures::HowitzerRecord()},
    };
    int count = 0;
    for (const Entry& e : weapons) {
        fixtures::GameObjectRecord g;
        // The heavy gun's shells leave debris by this name.
        g.gameName = e.name;
        w.TemplateHeader(e.name, "Weapon");
        fixtures::WriteWeaponData(w, g, e.record);
        ++count;
    }
    // The munitions: a shell has no data of its own; a missile or bomb is a
    // physical object of mass 10 (the reader triples the 3.33) that collides
    // only with the ground until armed.
    w.TemplateHeader("Projectile", "Projectile").GameObjectData({});
    ++count;
    fixtures::PhysicalObjectRecord munition;
    munition.mass = 10.0f / 3.0f;
    munition.motionFlags = 0x14;
    munition.hitPoints = 1;
    // The close air support's bombs are munitions of the same body.
    for (const char* name : {"Missile", "Bomb"}) {
        w.TemplateHeader(name, name).PhysicalObjectClassData({}, {}, munition);
        ++count;
    }
    return count;
}

bool WriteWeapons(const std::filesystem::path& root)
{
    bool ok = true;
    for (const Shot& shot : kShots)
        ok = WriteSound(root / "Sounds" / shot.file, ShotSound(shot)) && ok;
    return ok;
}

} // namespace sampledata
