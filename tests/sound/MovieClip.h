// Writes small MPEG-1 program streams for the movie tests, encoded with
// libavcodec (MPEG-1 video, MPEG audio layer II).
#pragma once

#include <string>

namespace soundtest
{
// Frame i is a flat grey of level FrameLevel(i), or with busyPicture a
// moving pattern as hard to code as filmed pictures; the sound, when asked
// for, is a 440 Hz tone. True when the file was written.
bool WriteMovieClip(const std::string& path, int width, int height, int frames, bool withSound,
                    bool busyPicture = false);

// The luma level of frame i of a clip.
inline int FrameLevel(int frame)
{
    return 40 + (frame * 37) % 160;
}
}
