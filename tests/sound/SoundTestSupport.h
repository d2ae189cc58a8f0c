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

#include "platform/dsound/AudioOutput.h"

namespace soundtest
{
// The tests play through OpenAL Soft's loopback and silent outputs only:
// no system sound backend is started (set before the library's first use).
inline const bool kNoSystemSoundBackends = [] {
    setenv("ALSOFT_DRIVERS", "null", 0);
    return true;
}();

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir
{
public:
    TempDir()
    {
        std::random_device rd;
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            auto candidate = std::filesystem::temp_directory_path() /
                             ("brannoch-sound-test-" + std::to_string(rd()) + std::to_string(attempt));
            if (std::filesystem::create_directory(candidate))
            {
                mPath = candidate;
                return;
            }
        }
        ADD_FAILURE() << "no temporary folder";
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::string File(const std::string& name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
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
