// Impact sounds in a battle: a short 3D sound asked for again and again
// while earlier copies of it still play, among 300 other names in the
// manager's table (rendered through the loopback output).
// - BM_ImpactSoundWhileCopiesPlay: CreateSound and Play of one impact while
//   every earlier copy still plays (no file read; the figure per impact).
// - BM_ImpactSoundReadFromFile: the same new copy made by reading the WAVE
//   file again (what a busy name cost before copies shared their data).
// - BM_FindAmong300Names: one look-up of a name in the table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/dsound/AudioOutput.h"
#include "sound/Sound3DBuffer.h"
#include "sound/SoundManager.h"

namespace
{
constexpr int kRate = 22050;
constexpr int kOtherNames = 300;
// Copies of the impact sound made in one run.
constexpr int kCopies = 64;

void Put32(std::ofstream& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 16-bit mono burst of the given length at 22050 Hz.
void WriteBurst(const std::filesystem::path& path, double seconds)
{
    const auto samples = static_cast<uint32_t>(kRate * seconds);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    Put32(out, 36 + samples * 2);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    out.put(1), out.put(0), out.put(1), out.put(0);
    Put32(out, kRate);
    Put32(out, kRate * 2);
    out.put(2), out.put(0), out.put(16), out.put(0);
    out.write("data", 4);
    Put32(out, samples * 2);
    for (uint32_t i = 0; i < samples; ++i)
    {
        auto s = static_cast<int16_t>(8000.0 * std::sin(0.05 * i) * std::exp(-3.0 * i / samples));
        out.put(static_cast<char>(s & 0xFF));
        out.put(static_cast<char>((s >> 8) & 0xFF));
    }
}

// A started manager over a scratch folder holding the impact sound and 300
// other names already in its table.
class ImpactScene
{
public:
    ImpactScene()
    {
        SetAudioOutputMode(AudioOutputMode::Loopback, kRate);
        mFolder = std::filesystem::temp_directory_path() /
                  ("brannoch-bench-impacts-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(mFolder);
        WriteBurst(mFolder / "we_hse2.wav", 0.8);
        mManager.SetSoundFolder((mFolder.string() + "/").c_str());
        mReady = mManager.Initialize(nullptr, true, 613, 0);
        for (int i = 0; mReady && i < kOtherNames; ++i)
        {
            const std::string name = "other" + std::to_string(i) + ".wav";
            WriteBurst(mFolder / name, 0.01);
            mReady = mManager.CreateSound(name.c_str(), 0, true, false, true) != nullptr;
        }
    }
    ~ImpactScene()
    {
        mManager.Shutdown();
        std::filesystem::remove_all(mFolder);
        SetAudioOutputMode(AudioOutputMode::Automatic);
    }

    SoundManager mManager;
    std::filesystem::path mFolder;
    bool mReady = false;
};

void BM_ImpactSoundWhileCopiesPlay(benchmark::State& state)
{
    ImpactScene scene;
    if (!scene.mReady)
    {
        state.SkipWithError("no sound device");
        return;
    }
    SoundManager& m = scene.mManager;
    // No sound is mixed: every copy made keeps playing, so each request
    // finds all of them busy and makes one more.
    for (auto _ : state)
    {
        SoundBuffer* sound = m.CreateSound("we_hse2.wav", 0, true, false, true);
        if (sound == nullptr)
        {
            state.SkipWithError("the impact sound was not made");
            return;
        }
        static_cast<Sound3DBuffer*>(sound)->SetPosition(Vector3(100.0f, 50.0f, 0.0f), true);
        m.Play(sound, 100.0f, false);
    }
}
BENCHMARK(BM_ImpactSoundWhileCopiesPlay)->Iterations(kCopies)->Unit(benchmark::kMicrosecond);

void BM_ImpactSoundReadFromFile(benchmark::State& state)
{
    ImpactScene scene;
    if (!scene.mReady)
    {
        state.SkipWithError("no sound device");
        return;
    }
    const std::string folder = scene.mFolder.string() + "/";
    for (auto _ : state)
    {
        Sound3DBuffer sound;
        if (!sound.Load("we_hse2.wav", folder.c_str(), scene.mManager.GetDirectSound(), false, 0))
        {
            state.SkipWithError("the impact sound was not read");
            return;
        }
        benchmark::DoNotOptimize(sound.GetBuffer());
    }
}
BENCHMARK(BM_ImpactSoundReadFromFile)->Iterations(kCopies)->Unit(benchmark::kMicrosecond);

void BM_FindAmong300Names(benchmark::State& state)
{
    ImpactScene scene;
    if (!scene.mReady || scene.mManager.GetNameTable() == nullptr)
    {
        state.SkipWithError("no sound device");
        return;
    }
    const SoundNameTable& table = *scene.mManager.GetNameTable();
    int i = 0;
    for (auto _ : state)
    {
        const std::string name = "other" + std::to_string(i++ % kOtherNames) + ".wav";
        benchmark::DoNotOptimize(table.Find(name.c_str()));
    }
}
BENCHMARK(BM_FindAmong300Names)->Unit(benchmark::kNanosecond);
} // namespace
