// A stream of 16-bit samples pushed by a producer (the CD-audio stand-in, the
// movie's sound track) and played in order on the open sound device. Any
// thread may use it; calls are serialised by the device's lock.
#pragma once

#include <cstdint>
#include <memory>

class AudioDevice;

class AudioPushStream
{
public:
    // A stream of channels (1 or 2) at the sample rate on the open device,
    // opening one when there is none. Null when no device can be opened.
    static std::unique_ptr<AudioPushStream> Create(int sampleRate, int channels);
    ~AudioPushStream();
    AudioPushStream(const AudioPushStream&) = delete;
    AudioPushStream& operator=(const AudioPushStream&) = delete;

    // Appends frames (interleaved samples) and starts playing them; false
    // when the device refuses the data.
    bool Push(const int16_t* samples, int frames);
    // Seconds pushed but not played yet.
    double QueuedSeconds() const;
    // Frames played since the stream was made (or last cleared).
    int64_t PlayedFrames() const;
    // Nothing left to play.
    bool IsDrained() const;
    // Drops everything queued and stops.
    void Clear();
    void Pause(bool paused);
    // Gain 0 (silent) to 1.
    void SetGain(float gain);
    int SampleRate() const { return mRate; }
    int Channels() const { return mChannels; }

private:
    class Voice;
    AudioPushStream(std::shared_ptr<AudioDevice> device, int sampleRate, int channels);

    std::shared_ptr<AudioDevice> mDevice;
    int mRate;
    int mChannels;
    std::unique_ptr<Voice> mVoice;
};
