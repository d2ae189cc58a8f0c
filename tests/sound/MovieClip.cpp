/*
 * Paints each frame and computes each sound sample purely from its number, in two callbacks handed
 * to WriteMovie, so that a test can tell from one pixel which frame it sees.
 */
#include "MovieClip.h"

#include <cmath>

// By its path from the source folder: the movie benchmark compiles this file.
#include "tests/fixtures/MovieWriter.h"

namespace soundtest
{
bool WriteMovieClip(const std::string& path, int width, int height, int frames, bool withSound, bool busyPicture)
{
    fixtures::MovieLayout layout;
    layout.width = width;
    layout.height = height;
    layout.frames = frames;
    layout.gopSize = 6;
    layout.videoBitRate = 2000000;
    layout.withSound = withSound;
    const auto draw = [&](int i, const fixtures::MoviePlanes& planes) {
        // Seeded by frame number, so the noise repeats from run to run but differs between frames.
        uint32_t noise = 12345u + static_cast<uint32_t>(i);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t level = static_cast<uint8_t>(FrameLevel(i));
                if (busyPicture)
                {
                    noise = noise * 1103515245u + 12345u;
                    // Bits 24 to 28 of the noise add 0 to 31 to the moving pattern; the cast wraps
                    // the sum at 256.
                    level = static_cast<uint8_t>(((x + 3 * i) ^ (y * 2 - i)) + ((noise >> 24) & 0x1F));
                }
                planes.y[y * planes.yPitch + x] = level;
            }
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
            {
                planes.u[y * planes.uPitch + x] = 128;
                planes.v[y * planes.vPitch + x] = 128;
            }
    };
    // A 440 Hz tone.
    const auto fill = [](int64_t first, int16_t* samples, int count) {
        for (int s = 0; s < count; ++s)
        {
            // Time counts from the start of the clip, not of this call, so the tone has no phase
            // jump between blocks.
            double t = static_cast<double>(first + s) / 44100.0;
            auto v = static_cast<int16_t>(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * t));
            samples[2 * s] = v;
            samples[2 * s + 1] = v;
        }
    };
    return fixtures::WriteMovie(path, layout, draw, fill);
}
}
