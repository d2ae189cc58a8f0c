// Shared pieces of the sound tests: a private temporary folder, the loopback
// output and measurements of what it rendered.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fixtures/TempFolder.h"
#include "platform/dsound/AudioOutput.h"
#include "platform/dsound/DirectSound.h"

namespace soundtest
{
// The tests play through OpenAL Soft's loopback and silent outputs only:
// no system sound backend is started (set before the library's first use).
inline const bool kNoSystemSoundBackends = [] {
    setenv("ALSOFT_DRIVERS", "null", 0);
    return true;
}();

// A scratch folder named for the sound tests.
class TempDir : public TempFolder
{
public:
    TempDir() : TempFolder("brannoch-sound-test-") {}

    std::string File(const std::string& name) const { return (Path() / name).string(); }
};

// A device at priority level with its 3D primary buffer, both released
// after the test.
class PrimaryBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(DirectSoundCreate(nullptr, &mDs, nullptr), DS_OK);
        ASSERT_EQ(mDs->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr};
        ASSERT_EQ(mDs->CreateSoundBuffer(&desc, &mPrimary, nullptr), DS_OK);
    }
    void TearDown() override
    {
        if (mPrimary)
            mPrimary->Release();
        if (mDs)
            mDs->Release();
    }

    IDirectSound* mDs = nullptr;
    IDirectSoundBuffer* mPrimary = nullptr;
};

// Chooses the loopback output for the devices the test opens.
class LoopbackOutput
{
public:
    explicit LoopbackOutput(int rate = 44100) : mRate(rate) { SetAudioOutputMode(AudioOutputMode::Loopback, rate); }
    ~LoopbackOutput() { SetAudioOutputMode(AudioOutputMode::Automatic); }
    LoopbackOutput(const LoopbackOutput&) = delete;
    LoopbackOutput& operator=(const LoopbackOutput&) = delete;

    int Rate() const { return mRate; }

    // Renders the next frames (interleaved stereo).
    std::vector<float> Render(int frames) const
    {
        std::vector<float> out(static_cast<size_t>(2 * frames), 0.0f);
        EXPECT_TRUE(RenderAudioLoopback(out.data(), frames));
        return out;
    }
    std::vector<float> RenderSeconds(double seconds) const
    {
        return Render(static_cast<int>(std::lround(seconds * mRate)));
    }

private:
    int mRate;
};

// Root mean square of one channel (0 left, 1 right) of interleaved stereo.
inline double Rms(const std::vector<float>& stereo, int channel, size_t firstFrame = 0)
{
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = 2 * firstFrame + static_cast<size_t>(channel); i < stereo.size(); i += 2)
    {
        sum += static_cast<double>(stereo[i]) * stereo[i];
        ++n;
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

inline double Peak(const std::vector<float>& stereo)
{
    double peak = 0.0;
    for (float v : stereo)
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
    return peak;
}

inline bool HaveProgram(const char* name)
{
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}
}
