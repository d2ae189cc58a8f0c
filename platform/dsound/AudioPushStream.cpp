/*
 * Copies each pushed block of samples into its own OpenAL buffer and queues it on one source that
 * plays outside the 3D scene. The public methods take the device's mutex and forward to the inner
 * voice, which does no locking itself. The voice is registered with the device, so the service
 * step also visits it to collect finished buffers and keep the source playing. Frame counts move
 * from queued to played as buffers are collected.
 */
#include "platform/dsound/AudioPushStream.h"

#include <AL/al.h>

#include <algorithm>
#include <deque>

#include "platform/dsound/AudioDevice.h"

// The part that the device's service step visits (lock held).
class AudioPushStream::Voice : public AudioClient
{
public:
    Voice(AudioDevice& device, int rate, int channels) : mDevice(device), mRate(rate), mChannels(channels)
    {
        mDevice.AddClient(this);
    }

    // The device's mutex must be held here, since both the source pool and the client list are
    // touched.
    ~Voice() override
    {
        ReleaseSource();
        mDevice.RemoveClient(this);
    }

    bool Push(const int16_t* samples, int frames)
    {
        if (frames <= 0)
            return true;
        // The source is taken on the first push and again after Clear, so an idle stream holds
        // none.
        if (!mSource)
        {
            mSource = mDevice.TakeSource();
            if (!mSource)
                return false;
            // A position of zero relative to the listener, with no rolloff, keeps listener
            // movement from panning or fading the stream.
            alSourcei(mSource, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(mSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSourcef(mSource, AL_ROLLOFF_FACTOR, 0.0f);
            alSourcef(mSource, AL_GAIN, mGain);
            alSourcef(mSource, AL_PITCH, 1.0f);
        }
        uint32_t buffer = mDevice.TakeBuffer();
        if (!buffer)
            return false;
        // Clears any older error, so the check below reports only the upload and the queueing.
        alGetError();
        // The size is in bytes: 1024 stereo frames give 1024 * 2 * 2 = 4096. OpenAL copies the
        // samples, so the caller may reuse its memory afterwards.
        alBufferData(buffer, mChannels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples,
                     static_cast<ALsizei>(frames * mChannels * 2), mRate);
        ALuint b = buffer;
        alSourceQueueBuffers(mSource, 1, &b);
        if (alGetError() != AL_NO_ERROR)
        {
            mDevice.RetireBuffer(buffer);
            return false;
        }
        mQueue.push_back({buffer, frames});
        mQueuedFrames += frames;
        Service();
        return true;
    }

    void Service() override
    {
        if (!mSource)
            return;
        ALint processed = 0;
        alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0 && !mQueue.empty())
        {
            ALuint b = 0;
            alSourceUnqueueBuffers(mSource, 1, &b);
            mPlayedFrames += mQueue.front().frames;
            mQueuedFrames -= mQueue.front().frames;
            mDevice.ReturnBuffer(mQueue.front().buffer);
            mQueue.pop_front();
        }
        // While paused, finished buffers are still collected but playback is not started.
        if (mPaused || mQueue.empty())
            return;
        ALint state = 0;
        alGetSourcei(mSource, AL_SOURCE_STATE, &state);
        // Playing a source that is already playing would restart its queue from the beginning,
        // hence the state check.
        if (state != AL_PLAYING)
            alSourcePlay(mSource);
    }

    // Counts whole buffers: with two of 22050 frames at 44100 Hz it stays at 1.0 until the first
    // is collected, then drops to 0.5.
    double QueuedSeconds() const { return static_cast<double>(mQueuedFrames) / mRate; }
    int64_t PlayedFrames() const { return mPlayedFrames; }
    bool IsDrained() const { return mQueue.empty(); }

    void Clear()
    {
        ReleaseSource();
        mQueuedFrames = 0;
    }

    void Pause(bool paused)
    {
        // Remembered even without a source, so a stream paused before its first push stays silent
        // until resumed.
        mPaused = paused;
        if (!mSource)
            return;
        if (paused)
            alSourcePause(mSource);
        else
            Service();
    }

    void SetGain(float gain)
    {
        mGain = std::clamp(gain, 0.0f, 1.0f);
        if (mSource)
            alSourcef(mSource, AL_GAIN, mGain);
    }

private:
    struct Piece
    {
        uint32_t buffer;
        int frames;
    };

    // The source goes back before its buffers because OpenAL refuses to refill a buffer still
    // queued on a source.
    void ReleaseSource()
    {
        if (!mSource)
            return;
        mDevice.ReturnSource(mSource);
        mSource = 0;
        for (const Piece& p : mQueue)
            mDevice.ReturnBuffer(p.buffer);
        mQueue.clear();
    }

    AudioDevice& mDevice;
    int mRate;
    int mChannels;
    uint32_t mSource = 0;
    // Mirrors the source's OpenAL queue, oldest first.
    std::deque<Piece> mQueue;
    int64_t mQueuedFrames = 0;
    int64_t mPlayedFrames = 0;
    bool mPaused = false;
    float mGain = 1.0f;
};

std::unique_ptr<AudioPushStream> AudioPushStream::Create(int sampleRate, int channels)
{
    if (sampleRate < 1000 || sampleRate > 192000 || channels < 1 || channels > 2)
        return nullptr;
    std::shared_ptr<AudioDevice> device = AudioDevice::Acquire("");
    if (!device)
        return nullptr;
    return std::unique_ptr<AudioPushStream>(new AudioPushStream(std::move(device), sampleRate, channels));
}

AudioPushStream::AudioPushStream(std::shared_ptr<AudioDevice> device, int sampleRate, int channels)
    : mDevice(std::move(device)), mRate(sampleRate), mChannels(channels)
{
    std::lock_guard<std::mutex> lock(mDevice->Mutex());
    mVoice = std::make_unique<Voice>(*mDevice, sampleRate, channels);
}

AudioPushStream::~AudioPushStream()
{
    std::lock_guard<std::mutex> lock(mDevice->Mutex());
    // Destroyed explicitly while the lock is held; left to member destruction, the voice would
    // unregister after the lock was released.
    mVoice.reset();
}

bool AudioPushStream::Push(const int16_t* samples, int frames)
{
    if (!samples && frames > 0)
        return false;
    std::lock_guard<std::mutex> lock(mDevice->Mutex());
    return mVoice->Push(samples, frames);
}

double AudioPushStream::QueuedSeconds() const
{
    std::lock_guard<std::mutex> lock(mDevice->Mutex());
    return mVoice->QueuedSeconds();
}

int64_t AudioPushStream::PlayedFrames() const
{
    std::lock_guard<std::mutex> lock(mDevice->Mutex());
    return mVoice->PlayedFrames();
}

bool AudioPushStream::IsDrained() const
{
    std::lock_guard<std::mutex> lock(mDevice->Mutex());
    // Collects finished buffers first, so the answer does not wait for the next service step.
    mVoice->Service();
    return mVoice->IsDrained();
}

void AudioPushStream::Clear()
{
    std::lock_guard<std::mutex> lock(mDevice->Mutex());
    mVoice->Clear();
}

void AudioPushStream::Pause(bool paused)
{
    std::lock_guard<std::mutex> lock(mDevice->Mutex());
    mVoice->Pause(paused);
}

void AudioPushStream::SetGain(float gain)
{
    std::lock_guard<std::mutex> lock(mDevice->Mutex());
    mVoice->SetGain(gain);
}
