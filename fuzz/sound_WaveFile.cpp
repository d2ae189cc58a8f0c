// Feeds arbitrary bytes to the WAVE reader: it must refuse or read them
// without crashing, over-reading or allocating from a trusted size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "sound/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        char templ[] = "/tmp/wavefuzz_XXXXXX";
        const int fd = mkstemp(templ);
        if (fd >= 0)
            close(fd);
        return std::string(templ);
    }();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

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
