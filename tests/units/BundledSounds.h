// Reading the bundled data's sounds back as the game reads them.
#pragma once

#include <filesystem>

#include "sound/WaveFile.h"

namespace bundledtest {

// The seconds of sound in a WAVE file; -1 when it cannot be read.
inline double Seconds(const std::filesystem::path& path)
{
    WaveFile file;
    WAVEFORMATEX format{};
    const int32_t bytes = file.OpenRead(path.string().c_str(), &format);
    if (bytes <= 0 || format.nAvgBytesPerSec == 0)
        return -1.0;
    return static_cast<double>(bytes) / format.nAvgBytesPerSec;
}

} // namespace bundledtest
