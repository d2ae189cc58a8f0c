/*
 * Turns the parameters of engines, blasts and radio bursts into sample buffers, and buffers into
 * WAVE files. Each synthesiser builds its own noise source from its seed and keeps phase and
 * filter state in locals, so calls don't affect one another. Their buffers may overshoot -1 to 1,
 * because WriteSound clips them on the way to 16 bits. WriteEngineSet chains both steps and moves
 * the caller's seed on.
 */
#include "tools/sample_data/SoundSynth.h"

#include <cmath>

#include "fixtures/WaveWriter.h"
#include "tools/sample_data/SampleData.h"

namespace sampledata {
namespace {

constexpr double kTwoPi = 6.283185307179586;

std::vector<uint8_t> ToPcm16(const std::vector<double>& samples)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (double s : samples) {
        // Clipping comes before the cast: 1.0 becomes 30000, inside the int16_t range, and a
        // louder sample flattens there instead of wrapping round.
        const double clamped = s > 1.0 ? 1.0 : (s < -1.0 ? -1.0 : s);
        const auto value = static_cast<int16_t>(std::lround(clamped * 30000.0));
        // WAVE data is little-endian, so the low byte goes first.
        bytes.push_back(static_cast<uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    }
    return bytes;
}

} // namespace

bool WriteSound(const std::filesystem::path& path, const std::vector<double>& samples)
{
    fixtures::WaveLayout layout;
    layout.sampleRate = kSoundSampleRate;
    return WriteFile(path, fixtures::BuildWave(layout, ToPcm16(samples)));
}

std::vector<double> EngineSound(const Engine& e)
{
    const auto frames = static_cast<size_t>(e.seconds * kSoundSampleRate);
    std::vector<double> samples(frames);
    Noise noise(e.seed);
    double phase = 0.0;
    double smoothed = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(frames);
        const double hz = e.startHz + (e.endHz - e.startHz) * t;
        // Summing the phase keeps the wave continuous while hz glides. A steady 18 Hz over one
        // second makes 18 whole cycles, so a repeat carries on in phase.
        phase += kTwoPi * hz / kSoundSampleRate;
        // Low-passed noise for the rumble.
        smoothed += 0.08 * (noise.Next() - smoothed);
        const double note = std::sin(phase) + 0.5 * std::sin(2.0 * phase) + 0.3 * std::sin(3.0 * phase) +
                            0.15 * std::sin(5.0 * phase);
        // Short fades at both ends keep loops and ramps free of clicks.
        const double edge = std::fmin(1.0, std::fmin(static_cast<double>(i), static_cast<double>(frames - i)) / 200.0);
        // 1.95 is the sum of the four harmonics' weights, which holds the note within -1 to 1; the
        // 4.0 makes up for level lost in the smoothing.
        samples[i] = edge * 0.4 * ((1.0 - e.rumble) * note / 1.95 + e.rumble * 4.0 * smoothed);
    }
    return samples;
}

std::vector<double> BlastSound(const Blast& b)
{
    const auto frames = static_cast<size_t>(b.seconds * kSoundSampleRate);
    std::vector<double> samples(frames);
    Noise noise(b.seed);
    double filtered = 0.0;
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kSoundSampleRate;
        filtered += b.cutoff * (noise.Next() - filtered);
        phase += kTwoPi * b.thumpHz * (1.0 - 0.5 * t / b.seconds) / kSoundSampleRate;
        // A few samples of attack keep the start free of a click.
        const double attack = std::fmin(1.0, static_cast<double>(i) / 40.0);
        const double envelope = attack * std::exp(-b.decay * t);
        // A lower cutoff leaves quieter noise, so it gets more gain: 0.75 at cutoff 0.1, 0.3 at 1.
        const double loudness = 0.9 / (1.0 + 2.0 * b.cutoff);
        samples[i] = envelope * ((1.0 - b.thump) * loudness * 3.0 * filtered + b.thump * std::sin(phase));
    }
    return samples;
}

std::vector<double> RadioBurst(double pitchHz, int syllables, uint32_t seed)
{
    const double seconds = 0.25 + 0.14 * syllables;
    // Even with no syllables this gives 5512 frames, more than lead and tail together (3674), so
    // the unsigned frames - tail below cannot wrap.
    const auto frames = static_cast<size_t>(seconds * kSoundSampleRate);
    std::vector<double> samples(frames);
    Noise noise(seed);
    const size_t lead = kSoundSampleRate / 12;
    const size_t tail = kSoundSampleRate / 12;
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        double s = 0.12 * noise.Next();
        if (i < 60 || (i >= frames - tail && i < frames - tail + 60))
            s += 0.6 * noise.Next();
        if (i >= lead && i < frames - tail) {
            const double t = static_cast<double>(i - lead) / kSoundSampleRate;
            const double syllable = std::fmod(t, 0.14) / 0.14;
            // Zero at each syllable's start and end, which hides the jump in pitch between them.
            const double envelope = std::sin(3.14159265 * syllable);
            const int index = static_cast<int>(t / 0.14);
            // With seed 1 the syllables' factors run 0.94, 1.06, 0.88, 1.0, 1.12, then repeat.
            const double hz = pitchHz * (1.0 + 0.12 * ((index * 7 + static_cast<int>(seed)) % 5 - 2) / 2.0);
            phase += kTwoPi * hz / kSoundSampleRate;
            s += 0.5 * envelope * (std::sin(phase) + 0.4 * std::sin(2.0 * phase) + 0.25 * std::sin(3.0 * phase));
        }
        samples[i] = s;
    }
    return samples;
}

bool WriteEngineSet(const std::filesystem::path& folder, const EngineSet& set, uint32_t& seed)
{
    bool ok = WriteSound(folder / set.idle, EngineSound({set.idleHz, set.idleHz, 1.0, set.rumble, seed++}));
    // The write stands before "&& ok" so that an earlier failure doesn't skip it.
    ok = WriteSound(folder / set.speedUp, EngineSound({set.idleHz, set.movingHz, 1.5, set.rumble, seed++})) && ok;
    ok = WriteSound(folder / set.slowDown, EngineSound({set.movingHz, set.idleHz, 1.5, set.rumble, seed++})) && ok;
    return WriteSound(folder / set.moving, EngineSound({set.movingHz, set.movingHz, 1.0, set.rumble, seed++})) && ok;
}

} // namespace sampledata
