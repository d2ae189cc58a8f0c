// The one open OpenAL device of the sound layer, shared by the DirectSound
// objects, the CD-audio stand-in and the movie streams. Internal to platform/.
//
// Every operation on the device and on its voices runs under the device's
// mutex; the service step (queue refills, notifications, end of play) runs
// on the device's own thread for the real and silent outputs, and inside
// RenderAudioLoopback for the loopback output.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dsound/AudioOutput.h"
#include "platform/dsound/DirectSound.h"

// Something the service step visits on every turn.
class AudioClient
{
public:
    virtual ~AudioClient() = default;
    virtual void Service() = 0;
};

class AudioVoice;

// The listener in DirectSound's frame.
struct AudioListenerState
{
    DS3DVECTOR position{0.0f, 0.0f, 0.0f};
    DS3DVECTOR velocity{0.0f, 0.0f, 0.0f};
    DS3DVECTOR front{0.0f, 0.0f, 1.0f};
    DS3DVECTOR top{0.0f, 1.0f, 0.0f};
    float distanceFactor = 1.0f;
    float dopplerFactor = 1.0f;
    float rolloffFactor = 1.0f;
};

class AudioDevice
{
public:
    // One output device as the enumeration lists it.
    struct Entry
    {
        std::string name;
        GUID guid;
    };

    // The devices of the current output choice.
    static std::vector<Entry> ListDevices();

    // The sound library pans a mono source with a law of its own, which
    // leaves a source straight ahead below its level on both channels. The
    // law is measured once (on a private loopback output, before the first
    // device opens); this is the factor that brings the louder channel of a
    // source in that direction (the listener's right, up and front) back to
    // the source's level: 1 at the side, above 1 in front. 1 when the law
    // could not be measured.
    static float LouderChannelFactor(float right, float up, float front);

    // The open device, or opens one: name "" is the default device of the
    // output choice. Null when nothing can be opened.
    static std::shared_ptr<AudioDevice> Acquire(const std::string& name);
    // The open device without opening one (null when none).
    static std::shared_ptr<AudioDevice> Current();

    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    std::mutex& Mutex() { return mMutex; }
    AudioOutputMode Mode() const { return mMode; }
    const std::string& Name() const { return mName; }
    int Rate() const { return mRate; }

    // The calls below expect Mutex() to be held.
    void AddClient(AudioClient* client);
    void RemoveClient(AudioClient* client);
    void AddVoice(AudioVoice* voice);
    void RemoveVoice(AudioVoice* voice);

    // An AL source from the pool (0 when the library has none left).
    uint32_t TakeSource();
    void ReturnSource(uint32_t source);
    // An AL buffer name from the pool (0 on failure).
    uint32_t TakeBuffer();
    void ReturnBuffer(uint32_t buffer);
    // A buffer that may still be attached to a source: deleted once free.
    void RetireBuffer(uint32_t buffer);

    const AudioListenerState& Listener() const { return mListener; }
    // Changes the listener: an immediate change is applied at once, a
    // deferred one waits for CommitDeferred. Get reads the latest values set.
    void ChangeListener(const std::function<void(AudioListenerState&)>& change, bool deferred);
    const AudioListenerState& PendingListener() const { return mPendingListener; }
    // Applies the deferred listener and voice settings.
    void CommitDeferred();
    void SetMasterGain(float gain);

    void NoteUnderrun() { ++mUnderruns; }
    int Underruns() const { return mUnderruns; }

    // Loopback output: mixes frames (lock held by the caller).
    bool RenderLocked(float* out, int frames);

private:
    AudioDevice() = default;
    bool OpenOutput(AudioOutputMode mode, const std::string& name, int rate);
    void ApplyListener();
    void ServiceLocked();
    void PumpThread();
    void DeleteRetiredBuffers();

    std::mutex mMutex;
    AudioOutputMode mMode = AudioOutputMode::Silent;
    std::string mName;
    int mRate = 44100;
    void* mDevice = nullptr;   // ALCdevice
    void* mContext = nullptr;  // ALCcontext
    void* mRenderSamples = nullptr;  // the loopback render function

    std::vector<AudioClient*> mClients;
    std::vector<AudioVoice*> mVoices;
    std::vector<uint32_t> mFreeSources;
    std::vector<uint32_t> mFreeBuffers;
    std::vector<uint32_t> mRetiredBuffers;
    std::vector<float> mScratch;

    AudioListenerState mListener;
    AudioListenerState mPendingListener;
    bool mListenerPending = false;

    int mUnderruns = 0;
    std::atomic<bool> mQuit{false};
    std::thread mPump;
};
