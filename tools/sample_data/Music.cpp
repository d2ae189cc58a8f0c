// The music tracks of the CD folder's Music folder (data/Music/TrackNN.wav):
// every track the front end, the loading and briefing screens and the
// results play. Each is a short piece drawn by a small sequencer: a pad of
// the chord, a plucked bass, a melody walking over the scale and, for the
// marches, a kick and a snare of filtered noise. A track starts and ends in
// silence so that it can repeat.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/SoundSynth.h"

namespace sampledata {
namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Piece
{
    int track;
    double bpm;
    int rootNote;              // MIDI note of the key's tonic
    bool minor;
    std::array<int, 4> chords; // scale degrees (0-based) of the bars, repeating
    int bars;
    bool drums;
    double melodyDensity;      // share of eighths that sound
    uint32_t seed;
};

// Menu themes (2, 5), loading (6), briefing wait (13), the after-action
// report (15), China lost / won (16, 17), United States lost / won (18, 19).
constexpr Piece kPieces[] = {
    {2, 104.0, 50, false, {0, 5, 3, 4}, 8, true, 0.7, 201},
    {5, 96.0, 45, true, {0, 3, 4, 0}, 8, true, 0.6, 205},
    {6, 72.0, 43, true, {0, 5, 3, 4}, 4, false, 0.35, 206},
    {13, 66.0, 48, false, {0, 3, 0, 4}, 4, false, 0.3, 213},
    {15, 84.0, 47, true, {0, 5, 6, 4}, 4, false, 0.5, 215},
    {16, 70.0, 52, true, {0, 3, 5, 4}, 4, false, 0.4, 216},
    {17, 112.0, 52, false, {0, 3, 4, 0}, 6, true, 0.75, 217},
    {18, 70.0, 46, true, {0, 5, 3, 4}, 4, false, 0.4, 218},
    {19, 112.0, 46, false, {0, 4, 3, 4}, 6, true, 0.75, 219},
};

constexpr std::array<int, 7> kMajor{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor{0, 2, 3, 5, 7, 8, 10};

double NoteHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// The MIDI note of a scale degree (any integer, octaves beyond 0..6).
int DegreeNote(const Piece& piece, int degree)
{
    const std::array<int, 7>& scale = piece.minor ? kMinor : kMajor;
    const int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    return piece.rootNote + 12 * octave + scale[static_cast<size_t>(degree - 7 * octave)];
}

// Adds a tone from start for length seconds: a few harmonics of the given
// weights under an attack and an exponential decay.
void AddTone(std::vector<double>& out, double start, double length, double hz, double gain, double attack,
             double decay, const std::array<double, 3>& harmonics)
{
    const auto first = static_cast<size_t>(start * kSoundSampleRate);
    const auto count = static_cast<size_t>(length * kSoundSampleRate);
    const double release = 0.05;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSoundSampleRate;
        double envelope = std::min(1.0, t / attack) * std::exp(-t / decay);
        envelope *= std::min(1.0, (length - t) / release);
        double value = 0.0;
        for (size_t h = 0; h < harmonics.size(); ++h)
            value += harmonics[h] * std::sin(kTwoPi * hz * static_cast<double>(h + 1) * t);
        out[first + i] += gain * envelope * value;
    }
}

// A kick: a sine falling from 110 to 45 Hz; a snare: noise through a
// one-pole filter, both with short decays.
void AddKick(std::vector<double>& out, double start)
{
    const auto first = static_cast<size_t>(start * kSoundSampleRate);
    double phase = 0.0;
    for (size_t i = 0; i < kSoundSampleRate / 4 && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSoundSampleRate;
        phase += kTwoPi * (45.0 + 65.0 * std::exp(-t / 0.03)) / kSoundSampleRate;
        out[first + i] += 0.5 * std::exp(-t / 0.09) * std::sin(phase);
    }
}

void AddSnare(std::vector<double>& out, double start, Noise& noise)
{
    const auto first = static_cast<size_t>(start * kSoundSampleRate);
    double low = 0.0;
    for (size_t i = 0; i < kSoundSampleRate / 5 && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSoundSampleRate;
        const double n = noise.Next();
        low += 0.35 * (n - low);
        out[first + i] += 0.22 * std::exp(-t / 0.06) * (n - 0.6 * low);
    }
}

std::vector<double> Render(const Piece& piece)
{
    const double beat = 60.0 / piece.bpm;
    const double bar = 4.0 * beat;
    const double tail = 1.5;
    std::vector<double> out(static_cast<size_t>((piece.bars * bar + tail) * kSoundSampleRate), 0.0);
    Noise noise(piece.seed);
    int melody = 7; // scale degree, an octave above the tonic
    for (int b = 0; b < piece.bars; ++b) {
        const double at = b * bar;
        const int chord = piece.chords[static_cast<size_t>(b % 4)];
        // The last bar lands on the tonic.
        const int root = b == piece.bars - 1 ? 0 : chord;
        for (int third = 0; third < 3; ++third)
            AddTone(out, at, bar, NoteHz(DegreeNote(piece, root + 2 * third)), 0.07, 0.25 * bar, 3.0 * bar,
                    {1.0, 0.3, 0.1});
        for (int half = 0; half < 2; ++half)
            AddTone(out, at + half * 2.0 * beat, 2.0 * beat, NoteHz(DegreeNote(piece, root - 7)), 0.22, 0.005,
                    0.5 * beat, {1.0, 0.5, 0.25});
        for (int eighth = 0; eighth < 8; ++eighth) {
            // Strong beats take a chord tone; the rest walk by a step or two.
            const double roll = 0.5 * (noise.Next() + 1.0);
            const int step = static_cast<int>(std::lround(2.0 * noise.Next()));
            if (eighth % 4 == 0)
                melody = 7 + root + 2 * static_cast<int>(roll * 2.999);
            else
                melody = std::clamp(melody + step, 4, 14);
            if (eighth % 2 == 0 || roll < piece.melodyDensity)
                AddTone(out, at + eighth * 0.5 * beat, 0.5 * beat, NoteHz(DegreeNote(piece, melody)), 0.11, 0.01,
                        0.4 * beat, {1.0, 0.0, 0.3});
        }
        if (piece.drums) {
            for (int q = 0; q < 4; ++q) {
                if (q % 2 == 0)
                    AddKick(out, at + q * beat);
                else
                    AddSnare(out, at + q * beat, noise);
            }
        }
    }
    // Soft limit, and fades at both ends so that a repeat does not click.
    const size_t fade = kSoundSampleRate / 50;
    for (size_t i = 0; i < out.size(); ++i) {
        const double edge = std::min(1.0, static_cast<double>(std::min(i, out.size() - 1 - i)) / fade);
        out[i] = edge * std::tanh(out[i]);
    }
    return out;
}

} // namespace

bool WriteMusic(const std::filesystem::path& root)
{
    bool ok = true;
    for (const Piece& piece : kPieces) {
        char name[16];
        std::snprintf(name, sizeof name, "Track%02d.wav", piece.track);
        ok = WriteSound(root / "Music" / name, Render(piece)) && ok;
    }
    return ok;
}

} // namespace sampledata
