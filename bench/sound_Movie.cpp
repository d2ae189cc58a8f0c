// Decoding and converting one 640 x 480 movie frame into a 16-bit surface,
// through the movie streams the movie player uses.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "platform/ddraw/DDraw.h"
#include "platform/dshow/AMStream.h"
#include "platform/dshow/MovieClock.h"
#include "tests/sound/MovieClip.cpp"

namespace
{
// Times how fast a movie stream delivers frames from a clip that is first encoded into a scratch
// folder. NoWaitClock stands in for the movie clock: a wait moves its time forward at once, so the
// loop measures work and not pacing. It is installed before the stream is created and taken out
// after the stream is released, since it lives on the benchmark's stack.
class NoWaitClock : public MovieClock
{
public:
    double Now() override { return mNow; }
    // Taking the larger value keeps time from running backwards: a wait for 1.0 when mNow is 2.0
    // leaves it at 2.0.
    void WaitUntil(double time) override { mNow = std::max(mNow, time); }
    double mNow = 0.0;
};

void BM_DecodeAndConvert640x480(benchmark::State& state)
{
    auto folder = std::filesystem::temp_directory_path() / ("brannoch-bench-movie-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    std::string clip = (folder / "clip.mpg").string();
    const int frames = 50;
    if (!soundtest::WriteMovieClip(clip, 640, 480, frames, false, true))
    {
        state.SkipWithError("the clip could not be encoded");
        return;
    }
    NoWaitClock clock;
    SetMovieClock(&clock);
    IDirectDraw* directDraw = nullptr;
    DirectDrawCreate(nullptr, &directDraw, nullptr);
    std::u16string wide(clip.begin(), clip.end());
    IAMMultiMediaStream* stream = nullptr;
    CoInitialize(nullptr);
    CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream,
                     reinterpret_cast<void**>(&stream));
    stream->Initialize(STREAMTYPE_READ, 0, nullptr);
    stream->AddMediaStream(directDraw, &MSPID_PrimaryVideo, 0, nullptr);
    if (FAILED(stream->OpenFile(wide.c_str(), 0)))
    {
        state.SkipWithError("the clip could not be opened");
        return;
    }
    IMediaStream* video = nullptr;
    IDirectDrawMediaStream* ddStream = nullptr;
    IDirectDrawStreamSample* sample = nullptr;
    stream->GetMediaStream(MSPID_PrimaryVideo, &video);
    video->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(&ddStream));
    // With a null surface, DirectShow's stream makes one for the sample itself.
    ddStream->CreateSample(nullptr, nullptr, 0, &sample);
    stream->SetState(STREAMSTATE_RUN);
    int64_t decoded = 0;
    for (auto _ : state)
    {
        // Any result but S_OK, such as the end of the clip, rewinds the stream with the timer
        // paused. That pass is still an iteration but not a frame: if all 50 frames arrive, 51
        // iterations count 50.
        if (sample->Update(0, nullptr, nullptr, 0) != S_OK)
        {
            state.PauseTiming();
            stream->SetState(STREAMSTATE_STOP);
            stream->Seek(0);
            stream->SetState(STREAMSTATE_RUN);
            state.ResumeTiming();
            continue;
        }
        ++decoded;
    }
    state.counters["frames"] = static_cast<double>(decoded);
    // The interfaces are released before CoUninitialize, the sample first and the stream it came
    // from later.
    sample->Release();
    ddStream->Release();
    video->Release();
    stream->Release();
    directDraw->Release();
    CoUninitialize();
    SetMovieClock(nullptr);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DecodeAndConvert640x480)->Unit(benchmark::kMillisecond);
}
