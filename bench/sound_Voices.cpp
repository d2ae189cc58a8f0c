// CPU time of sixteen playing 3D voices, with the listener moving, per
// second of mixed sound (rendered through the loopback output).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "fixtures/WaveWriter.h"
#include "platform/dsound/AudioOutput.h"
#include "sound/Sound3DBuffer.h"
#include "sound/SoundManager.h"

namespace
{
// Places sixteen 3D sounds evenly on a circle and times the mixing while the listener travels
// round inside it. One iteration steps 60 frames; each moves and turns the listener, updates the
// manager and then renders 44100 / 60 = 735 samples, which adds up to exactly one second of sound.
// The manager lives in an inner block, so it is destroyed before its folder is deleted and the
// output mode is reset.
constexpr int kRate = 44100;
constexpr int kVoices = 16;
// The game's frame: the manager is stepped and the listener moved this often.
constexpr int kFrameSamples = kRate / 60;

// A one-second 22050 Hz mono tone of 330 Hz (the layout's defaults).
void WriteTone(const std::filesystem::path& path)
{
    fixtures::WriteWaveFile(path, {}, fixtures::SineWave16(22050, 1.0, 330.0, 10000.0 / 32767.0));
}

void BM_SixteenVoicesPerSecondOfSound(benchmark::State& state)
{
    SetAudioOutputMode(AudioOutputMode::Loopback, kRate);
    auto folder = std::filesystem::temp_directory_path() / ("brannoch-bench-voices-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    WriteTone(folder / "engine.wav");
    {
        SoundManager manager;
        manager.SetSoundFolder((folder.string() + "/").c_str());
        if (!manager.Initialize(nullptr, true, 613, 0))
        {
            state.SkipWithError("no sound device");
            return;
        }
        manager.mMaxVoices = kVoices;
        for (int i = 0; i < kVoices; ++i)
        {
            auto* sound = static_cast<Sound3DBuffer*>(manager.CreateSound("engine.wav", 0, true, false, false));
            sound->SetMinDistance(25.0f, true);
            sound->SetMaxDistance(1000.0f, true);
            // The angle divides a full turn by the number of voices: i = 4 gives a quarter turn,
            // which puts that sound at about (0, 200).
            float angle = 6.2831853f * i / kVoices;
            sound->SetPosition(Vector3(200.0f * std::cos(angle), 200.0f * std::sin(angle), 0.0f), true);
            manager.Play(sound, 100.0f, true);
        }
        manager.Update(0.0f, false);
        // Two floats for each sample, one per channel, make 1470 for a frame. The buffer is made
        // once, so no allocation is timed.
        std::vector<float> mix(2 * kFrameSamples);
        float t = 0.0f;
        for (auto _ : state)
        {
            for (int frame = 0; frame < 60; ++frame)
            {
                t += 1.0f / 60.0f;
                // The listener circles at radius 150 and the sounds stand at 200, so distances run
                // from about 51 to 350 and stay between the minimum of 25 and the maximum of 1000.
                manager.SetListenerPosition(Vector3(150.0f * std::cos(t), 150.0f * std::sin(t), 10.0f));
                Transform heading;
                heading.Rotate(Vector3(0.0f, 0.0f, 1.0f), t);
                manager.SetListenerOrientation(heading);
                // The update comes after the listener has moved and before the render, so that the
                // samples are mixed from this frame's position.
                manager.Update(1.0f / 60.0f, true);
                RenderAudioLoopback(mix.data(), kFrameSamples);
            }
            benchmark::DoNotOptimize(mix.data());
        }
        state.counters["voices"] = static_cast<double>(manager.GetActiveVoices().size());
    }
    std::filesystem::remove_all(folder);
    SetAudioOutputMode(AudioOutputMode::Automatic);
}
BENCHMARK(BM_SixteenVoicesPerSecondOfSound)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}
