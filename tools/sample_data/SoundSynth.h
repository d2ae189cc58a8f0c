// The sound synthesis every sample-data writer shares: a repeatable noise
// source, engines whose pitch glides, short radio bursts, and the 16-bit
// WAVE output at 22,050 Hz. The same seed always writes the same file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace sampledata {

inline constexpr uint32_t kSoundSampleRate = 22050;

// A small repeatable noise source (a linear congruential generator).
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

// Samples from -1 to 1 as a mono 16-bit WAVE file at kSoundSampleRate.
bool WriteSound(const std::filesystem::path& path, const std::vector<double>& samples);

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
std::vector<double> EngineSound(const Engine& engine);

// The four engine sounds of one kind of vehicle or platoon (idle, speed-up,
// slow-down and moving) with the pitches of idling and moving and the share
// of rumble. The seed counts on by one a sound.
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
bool WriteEngineSet(const std::filesystem::path& folder, const EngineSet& set, uint32_t& seed);

// A blast or an impact: low-passed noise (the smaller the cutoff, the
// duller) under a decaying envelope, with a falling low thump.
struct Blast
{
    double seconds;
    double decay;    // per second
    double cutoff;   // 0..1, the low-pass filter's share of each new sample
    double thumpHz;  // at the start, falling to half
    double thump;    // share of the thump
    uint32_t seed;
};
std::vector<double> BlastSound(const Blast& blast);

// A radio burst: the squelch's click and hiss, a few syllable-like tones of
// the speaker's pitch, and the closing click; 0.25 s + 0.14 s a syllable.
std::vector<double> RadioBurst(double pitchHz, int syllables, uint32_t seed);

} // namespace sampledata
