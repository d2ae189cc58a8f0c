// Where the sound layer's output goes. Start-up uses the automatic choice
// and only asks which output opened, for its log; tests pick the loopback
// output to measure what was played.
#pragma once

#include <string>

enum class AudioOutputMode
{
    // The silent output when BRANNOCH_HEADLESS is set; otherwise the system's
    // sound device, and the silent output when the default device cannot be
    // opened (a device asked for by name is that device or none).
    Automatic,
    // The system's sound device only; opening fails without one.
    Device,
    // Everything plays in real time into nothing: a machine without a sound
    // card runs the game with its timing intact.
    Silent,
    // Nothing advances until RenderAudioLoopback is called; the caller gets
    // the mixed samples. Used by tests, faster than real time.
    Loopback,
};

// Chooses the output of devices opened from now on (an open device keeps its
// output until it is closed). sampleRate applies to the silent and loopback
// outputs.
void SetAudioOutputMode(AudioOutputMode mode, int sampleRate = 44100);

// The output of the open device, or the chosen one when none is open.
AudioOutputMode GetAudioOutputMode();

// Whether a sound device is open at the moment.
bool IsAudioDeviceOpen();

// The name of the open device as the enumeration lists it ("Silent output"
// for the silent one); empty when none is open.
std::string GetAudioDeviceName();

// Mixes the next frames of the open loopback device into out as interleaved
// stereo floats (2 x frames values). False, and out untouched, when no
// loopback device is open. Streamed buffers and notifications are serviced
// in small steps along the way.
bool RenderAudioLoopback(float* out, int frames);

// The sample rate of the open device (0 when none is open).
int GetAudioOutputRate();

// How often since the device was opened a streamed buffer ran out of queued
// data while playing (a gap in the sound).
int GetAudioUnderrunCount();
