// Starts the sound manager on a machine where no sound device opens, without
// the headless switch: it must come up on the silent output and say so. The
// sound library tries the back ends named by ALSOFT_DRIVERS (none unless the
// caller sets it). Log lines go to standard output, so that anything on
// standard error comes from the libraries. Exit code 0 when all went well.
#include <cstdio>
#include <cstdlib>

#include "platform/dsound/AudioOutput.h"
#include "platform/win32/DebugOutput.h"
#include "sound/ZemvaraSoundManager.h"

int main()
{
    // Before the sound library's first use.
    setenv("ALSOFT_DRIVERS", "no-such-backend", 0);
    unsetenv("BRANNOCH_HEADLESS");
    SetDebugOutputSink([](const char* text) { std::fputs(text, stdout); });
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
    SetDebugOutputSink(nullptr);
    std::printf("%s\n", result == 0 ? "silent output" : "failed");
    return result;
}
