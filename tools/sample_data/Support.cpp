// The support pieces' data: the two mine kits the minefields draw, the
// sixteen platoon engine sounds (idle, speed-up, slow-down and moving for
// helicopters, tracked, wheeled and mixed platoons) and the close air
// support's radio voices for both sides, as short radio bursts. Every sound
// is synthesised here.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/KitWriter.h"
#include "fixtures/WaveWriter.h"
#include "tools/sample_data/SampleData.h"

namespace sampledata {
namespace {

constexpr uint32_t kSampleRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

// A small repeatable noise source, so that every run writes the same files.
class Noise
{
public:
    explicit Noise(uint32_t seed) : mState(seed) {}
    // From -1 to 1.
    double Next()
    {
        mState = mState * 1664525u + 1013904223u;
        return static_cast<double>(mState >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t mState;
};

std::vector<uint8_t> ToPcm16(const std::vector<double>& samples)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (double s : samples) {
        const double clamped = s > 1.0 ? 1.0 : (s < -1.0 ? -1.0 : s);
        const auto value = static_cast<int16_t>(std::lround(clamped * 30000.0));
        bytes.push_back(static_cast<uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    }
    return bytes;
}

bool WriteSound(const std::filesystem::path& path, const std::vector<double>& samples)
{
    fixtures::WaveLayout layout;
    layout.sampleRate = kSampleRate;
    return WriteFile(path, fixtures::BuildWave(layout, ToPcm16(samples)));
}

// An engine: a firing note whose pitch glides from one frequency to another
// over the sound, with its harmonics and some rumble. A loop starts and ends
// at the same pitch and phase so that it repeats without a click.
struct Engine
{
    double startHz;
    double endHz;
    double seconds;
    double rumble; // share of noise
    uint32_t seed;
};

std::vector<double> EngineSound(const Engine& e)
{
    const auto frames = static_cast<size_t>(e.seconds * kSampleRate);
    std::vector<double> samples(frames);
    Noise noise(e.seed);
    double phase = 0.0;
    double smoothed = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(frames);
        const double hz = e.startHz + (e.endHz - e.startHz) * t;
        phase += kTwoPi * hz / kSampleRate;
        // Low-passed noise for the rumble.
        smoothed += 0.08 * (noise.Next() - smoothed);
        const double note = std::sin(phase) + 0.5 * std::sin(2.0 * phase) + 0.3 * std::sin(3.0 * phase) +
                            0.15 * std::sin(5.0 * phase);
        // Short fades at both ends keep loops and ramps free of clicks.
        const double edge = std::fmin(1.0, std::fmin(static_cast<double>(i), static_cast<double>(frames - i)) / 200.0);
        samples[i] = edge * 0.4 * ((1.0 - e.rumble) * note / 1.95 + e.rumble * 4.0 * smoothed);
    }
    return samples;
}

// A radio burst: the squelch's click and hiss, a few syllable-like tones of
// the speaker's pitch, and the closing click.
std::vector<double> RadioBurst(double pitchHz, int syllables, uint32_t seed)
{
    const double seconds = 0.25 + 0.14 * syllables;
    const auto frames = static_cast<size_t>(seconds * kSampleRate);
    std::vector<double> samples(frames);
    Noise noise(seed);
    const size_t lead = kSampleRate / 12;
    const size_t tail = kSampleRate / 12;
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        double s = 0.12 * noise.Next();
        if (i < 60 || (i >= frames - tail && i < frames - tail + 60))
            s += 0.6 * noise.Next();
        if (i >= lead && i < frames - tail) {
            const double t = static_cast<double>(i - lead) / kSampleRate;
            const double syllable = std::fmod(t, 0.14) / 0.14;
            const double envelope = std::sin(3.14159265 * syllable);
            const int index = static_cast<int>(t / 0.14);
            const double hz = pitchHz * (1.0 + 0.12 * ((index * 7 + static_cast<int>(seed)) % 5 - 2) / 2.0);
            phase += kTwoPi * hz / kSampleRate;
            s += 0.5 * envelope * (std::sin(phase) + 0.4 * std::sin(2.0 * phase) + 0.25 * std::sin(3.0 * phase));
        }
        samples[i] = s;
    }
    return samples;
}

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

struct EngineSet
{
    const char* idle;
    const char* speedUp;
    const char* slowDown;
    const char* moving;
    double idleHz;
    double movingHz;
    double rumble;
};

// The names the platoons look up, in the order idle, speed-up, slow-down,
// moving, with a pitch and rumble per kind of platoon.
constexpr EngineSet kEngineSets[] = {
    {"vm_mhi.wav", "vm_mhu.wav", "vm_mhd.wav", "vm_mhm.wav", 18.0, 26.0, 0.5},
    {"vm_mti.wav", "vm_mtu.wav", "vm_mtd.wav", "vm_mtmg.wav", 32.0, 55.0, 0.35},
    {"vm_mwi.wav", "vm_mwu.wav", "vm_mwd.wav", "vm_mwmg.wav", 45.0, 80.0, 0.2},
    {"vm_mtwi.wav", "vm_mtwu.wav", "vm_mtwd.wav", "vm_mtwmg.wav", 38.0, 66.0, 0.3},
};

// The close air support's voices: strike start and end, each with its
// alternative, three or two takes, for both sides' prefixes.
struct VoiceName
{
    const char* stem;
    int takes;
    int syllables;
};
constexpr VoiceName kVoices[] = {{"asa", 3, 4}, {"ga", 2, 3}, {"asd", 3, 4}, {"gd", 2, 2}};

} // namespace

bool WriteSupport(const std::filesystem::path& root)
{
    bool ok = WriteFile(root / "Models" / "Mine" / "greenmine.kit", fixtures::BuildKit(MineKit({62, 104, 48})));
    ok = WriteFile(root / "Models" / "Mine" / "brownmine.kit", fixtures::BuildKit(MineKit({112, 82, 46}))) && ok;

    const std::filesystem::path sounds = root / "Sounds";
    uint32_t seed = 1;
    for (const EngineSet& set : kEngineSets) {
        ok = WriteSound(sounds / set.idle, EngineSound({set.idleHz, set.idleHz, 1.0, set.rumble, seed++})) && ok;
        ok = WriteSound(sounds / set.speedUp, EngineSound({set.idleHz, set.movingHz, 1.5, set.rumble, seed++})) && ok;
        ok = WriteSound(sounds / set.slowDown, EngineSound({set.movingHz, set.idleHz, 1.5, set.rumble, seed++})) &&
             ok;
        ok = WriteSound(sounds / set.moving, EngineSound({set.movingHz, set.movingHz, 1.0, set.rumble, seed++})) &&
             ok;
    }

    const std::filesystem::path voices = sounds / "english";
    for (const char* prefix : {"ca_", "va_"}) {
        // The two sides' speakers differ in pitch.
        const double pitch = prefix[0] == 'c' ? 150.0 : 120.0;
        for (const VoiceName& voice : kVoices) {
            for (int take = 1; take <= voice.takes; ++take) {
                const std::string name = std::string(prefix) + voice.stem + std::to_string(take) + ".wav";
                ok = WriteSound(voices / name, RadioBurst(pitch + 6.0 * take, voice.syllables, seed++)) && ok;
            }
        }
    }
    return ok;
}

} // namespace sampledata
