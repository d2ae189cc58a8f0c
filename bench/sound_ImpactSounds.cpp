// Impact sounds in a battle: a short 3D sound asked for again and again
// while earlier copies of it still play, among 300 other names in the
// manager's table (rendered through the loopback output).
// - BM_ImpactSoundWhileCopiesPlay: CreateSound and Play of one impact while
//   every earlier copy still plays (no file read; the figure per impact).
// - BM_ImpactSoundReadFromFile: the same new copy made by reading the WAVE
//   file again (what a busy name cost before copies shared their data).
// - BM_FindAmong300Names: one look-up of a name in the table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "fixtures/WaveWriter.h"
#include "platform/dsound/AudioOutput.h"
#include "sound/Sound3DBuffer.h"
#include "sound/SoundManager.h"

namespace
{
constexpr int kRate = 22050;
constexpr int kOtherNames = 300;
// Copies of the impact sound made in one run.
constexpr int kCopies = 64;

// A 16-bit mono tone of the given length at 22050 Hz.
void WriteBurst(const std::filesystem::path& path, double seconds)
{
    fixtures::WriteWaveFile(path, {}, fixtures::SineWave16(kRate, seconds, 350.0, 0.25));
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
