// Feeds arbitrary bytes to the WAVE reader: it must refuse or read them
// without crashing, over-reading or allocating from a trusted size.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Scratch.h"
#include "sound/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzzing::MakeScratchFile("wave");
    if (!fuzzing::WriteInput(path, data, size))
        return 0;

    WaveFile wave;
    WAVEFORMATEX format{};
    const int32_t bytes = wave.OpenRead(path.c_str(), &format);
    if (bytes >= 0) {
        char buffer[4096];
        int32_t total = 0;
        for (int32_t got; (got = wave.Read(buffer, sizeof buffer)) > 0;)
            total += got;
        if (total > bytes)
            std::abort();
        wave.RewindData();
        wave.Read(buffer, 16);
    }
    wave.CloseHandle();
    return 0;
}
