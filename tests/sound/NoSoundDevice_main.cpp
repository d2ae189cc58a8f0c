// Starts the sound manager on a machine without any sound backend (the
// library is told to use none) and without the headless switch: it must
// come up on the silent output. Exit code 0 when it does.
#include <cstdio>
#include <cstdlib>

#include "platform/dsound/AudioOutput.h"
#include "sound/ZemvaraSoundManager.h"

int main()
{
    // Before the sound library's first use.
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
    unsetenv("BRANNOCH_HEADLESS");
    setenv("BRANNOCH_QUIET_DEBUG", "1", 1);
    int result = 0;
    {
        ZemvaraSoundManager manager;
        if (!manager.Initialize(nullptr, true, 613, 0))
            result = 2;
        else if (GetAudioOutputMode() != AudioOutputMode::Silent)
            result = 3;
        else if (manager.CreateSound("no-such-file.wav", 0, false, false, true) != nullptr)
            result = 4;
    }
    std::printf("%s\n", result == 0 ? "silent output" : "failed");
    return result;
}
