// The battles' surroundings in Sounds/Environmental/: the wind that loops
// under every battle and the birds and distant thunder the missions name as
// the sounds heard now and then.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/SoundSynth.h"

namespace sampledata {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Scales the sound so that its loudest sample reaches the peak.
std::vector<double> Normalized(std::vector<double> samples, double peak)
{
    double loudest = 0.0;
    for (double sample : samples)
        loudest = std::max(loudest, std::fabs(sample));
    if (loudest > 0.0)
        for (double& sample : samples)
            sample *= peak / loudest;
    return samples;
}

// Wind: low-passed noise whose strength swells twice over the loop; the
// swell and the filter start and end alike, so the loop repeats smoothly.
std::vector<double> Wind()
{
    const double seconds = 6.0;
    const size_t count = static_cast<size_t>(seconds * kSoundSampleRate);
    Noise noise(401);
    std::vector<double> samples(count);
    double low = 0.0;
    double lower = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSoundSampleRate;
        low += 0.02 * (noise.Next() - low);
        lower += 0.05 * (low - lower);
        const double swell = 0.55 + 0.45 * std::sin(kTwoPi * 2.0 * t / seconds);
        samples[i] = 4.0 * lower * swell;
    }
    // Fade the first and last tenth of a second into each other.
    const size_t fade = kSoundSampleRate / 10;
    for (size_t i = 0; i < fade; ++i) {
        const double k = static_cast<double>(i) / static_cast<double>(fade);
        samples[i] *= k;
        samples[count - 1 - i] *= k;
    }
    return samples;
}

// Birds: a few short chirps that glide upward.
std::vector<double> Birds()
{
    const double seconds = 1.6;
    const size_t count = static_cast<size_t>(seconds * kSoundSampleRate);
    std::vector<double> samples(count, 0.0);
    const double starts[] = {0.05, 0.22, 0.38, 0.9, 1.05};
    for (double start : starts) {
        const double length = 0.11;
        double phase = 0.0;
        for (size_t i = static_cast<size_t>(start * kSoundSampleRate); i < count; ++i) {
            const double t = static_cast<double>(i) / kSoundSampleRate - start;
            if (t >= length)
                break;
            const double hz = 2600.0 + 1800.0 * t / length;
            phase += kTwoPi * hz / kSoundSampleRate;
            samples[i] += 0.35 * std::sin(phase) * std::sin(3.141592653589793 * t / length);
        }
    }
    return samples;
}

// Thunder far off: a deep rumble that rolls in and dies away.
std::vector<double> Thunder()
{
    const double seconds = 3.5;
    const size_t count = static_cast<size_t>(seconds * kSoundSampleRate);
    Noise noise(402);
    std::vector<double> samples(count);
    double low = 0.0;
    double lower = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSoundSampleRate;
        low += 0.01 * (noise.Next() - low);
        lower += 0.02 * (low - lower);
        const double envelope = std::min(1.0, t / 0.3) * std::exp(-1.2 * t);
        samples[i] = 12.0 * lower * envelope;
    }
    return samples;
}

} // namespace

bool WriteAmbientSounds(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "Sounds" / "Environmental";
    bool ok = WriteSound(folder / "wind.wav", Normalized(Wind(), 0.5));
    ok = WriteSound(folder / "birds.wav", Normalized(Birds(), 0.6)) && ok;
    return WriteSound(folder / "thunder.wav", Normalized(Thunder(), 0.8)) && ok;
}

} // namespace sampledata
