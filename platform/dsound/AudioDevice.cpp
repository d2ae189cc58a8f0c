#include "platform/dsound/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/dsound/AudioVoice.h"

namespace
{
constexpr const char* kSilentName = "Silent output";
constexpr const char* kLoopbackName = "Loopback output";
// Frames mixed between two service steps of the silent and loopback outputs:
// about 6 ms at 44.1 kHz, well below the queue lead of a streamed buffer.
constexpr int kServiceFrames = 256;
constexpr auto kPumpPeriod = std::chrono::milliseconds(4);

struct OutputChoice
{
    std::mutex mutex;
    AudioOutputMode mode = AudioOutputMode::Automatic;
    int rate = 44100;
    std::weak_ptr<AudioDevice> open;
};

OutputChoice& Choice()
{
    static OutputChoice choice;
    return choice;
}

// The sound library and ALSA below it report every device that fails to open
// on standard error (nine lines on a machine without a sound card). Whether
// a device opened is the sound manager's to log, so both are kept quiet; a
// log level set by the user is left alone.
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietSoundLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        // The JACK back end is left out unless the user names the back ends:
        // probing it starts a thread in the JACK library that now and then
        // crashes the program at start (no JACK server running). The other
        // back ends (PipeWire, PulseAudio, ALSA) still reach a JACK setup.
        setenv("ALSOFT_DRIVERS", "-jack,", 0);
        snd_lib_error_set_handler(DropAlsaMessage);
    });
}

bool HeadlessRun()
{
    const char* value = std::getenv("BRANNOCH_HEADLESS");
    return value && *value && std::strcmp(value, "0") != 0;
}

// A stable identifier made from a device name.
GUID GuidFromName(const std::string& name)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    uint64_t h2 = h ^ 0x9E3779B97F4A7C15ull;
    h2 *= 1099511628211ull;
    GUID g{};
    g.Data1 = static_cast<uint32_t>(h >> 32);
    g.Data2 = static_cast<uint16_t>(h >> 16);
    g.Data3 = static_cast<uint16_t>((h & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<uint8_t>(h2 >> (8 * i));
    return g;
}

std::vector<std::string> SystemDeviceNames()
{
    std::vector<std::string> names;
    const ALCchar* list = nullptr;
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT"))
        list = alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
    else if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT"))
        list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    // A double-zero-terminated list of names.
    for (const ALCchar* p = list; p && *p; p += std::strlen(p) + 1)
        names.emplace_back(p);
    return names;
}

AudioOutputMode EffectiveMode(AudioOutputMode requested)
{
    if (requested == AudioOutputMode::Automatic)
        return HeadlessRun() ? AudioOutputMode::Silent : AudioOutputMode::Automatic;
    return requested;
}
}

// ---- output choice ---------------------------------------------------------

void SetAudioOutputMode(AudioOutputMode mode, int sampleRate)
{
    OutputChoice& c = Choice();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.mode = mode;
    c.rate = std::clamp(sampleRate, 8000, 192000);
}

AudioOutputMode GetAudioOutputMode()
{
    if (auto device = AudioDevice::Current())
        return device->Mode();
    OutputChoice& c = Choice();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.mode;
}

bool IsAudioDeviceOpen()
{
    return AudioDevice::Current() != nullptr;
}

bool RenderAudioLoopback(float* out, int frames)
{
    auto device = AudioDevice::Current();
    if (!device || device->Mode() != AudioOutputMode::Loopback || !out || frames < 0)
        return false;
    std::lock_guard<std::mutex> lock(device->Mutex());
    return device->RenderLocked(out, frames);
}

std::string GetAudioDeviceName()
{
    auto device = AudioDevice::Current();
    return device ? device->Name() : std::string();
}

int GetAudioOutputRate()
{
    auto device = AudioDevice::Current();
    return device ? device->Rate() : 0;
}

int GetAudioUnderrunCount()
{
    auto device = AudioDevice::Current();
    if (!device)
        return 0;
    std::lock_guard<std::mutex> lock(device->Mutex());
    return device->Underruns();
}

// ---- device list and opening -----------------------------------------------

std::vector<AudioDevice::Entry> AudioDevice::ListDevices()
{
    QuietSoundLibrary();
    AudioOutputMode mode;
    {
        OutputChoice& c = Choice();
        std::lock_guard<std::mutex> lock(c.mutex);
        mode = EffectiveMode(c.mode);
    }
    std::vector<Entry> entries;
    if (mode == AudioOutputMode::Silent)
        entries.push_back({kSilentName, GuidFromName(kSilentName)});
    else if (mode == AudioOutputMode::Loopback)
        entries.push_back({kLoopbackName, GuidFromName(kLoopbackName)});
    else
    {
        // Only devices that exist: without one, the default device of the
        // automatic choice is the silent output.
        for (const std::string& name : SystemDeviceNames())
            entries.push_back({name, GuidFromName(name)});
    }
    return entries;
}

std::shared_ptr<AudioDevice> AudioDevice::Current()
{
    OutputChoice& c = Choice();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.open.lock();
}

std::shared_ptr<AudioDevice> AudioDevice::Acquire(const std::string& name)
{
    QuietSoundLibrary();
    OutputChoice& c = Choice();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (auto open = c.open.lock())
        return open;

    AudioOutputMode mode = EffectiveMode(c.mode);
    std::shared_ptr<AudioDevice> device(new AudioDevice());
    bool opened = false;
    if (mode == AudioOutputMode::Automatic)
    {
        // A device asked for by name is that device or none; only the
        // default falls back to the silent output.
        opened = device->OpenOutput(AudioOutputMode::Device, name, c.rate) ||
                 (name.empty() && device->OpenOutput(AudioOutputMode::Silent, "", c.rate));
    }
    else
        opened = device->OpenOutput(mode, mode == AudioOutputMode::Device ? name : std::string(), c.rate);
    if (!opened)
        return nullptr;
    c.open = device;
    return device;
}

namespace
{
// The panner's louder-channel factor on a grid of directions: azimuth every
// 10 degrees from straight ahead clockwise, elevation every 30 degrees from
// straight down to straight up.
struct StereoLaw
{
    static constexpr int kAzimuths = 36;
    static constexpr int kElevations = 7;
    bool measured = false;
    float factor[kElevations][kAzimuths] = {};
};

StereoLaw& Law()
{
    static StereoLaw law;
    return law;
}

constexpr double kLawPi = std::numbers::pi;

// Plays a looping 1 kHz tone on a private loopback context from each grid
// direction and measures both channels; the current context is put back.
void MeasureStereoLaw()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
            return;
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !render)
            return;
        ALCdevice* device = openLoopback(nullptr);
        if (!device)
            return;
        constexpr int kRate = 44100;
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, kRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT,
                                     ALC_FALSE, 0};
        ALCcontext* previous = alcGetCurrentContext();
        ALCcontext* context = alcCreateContext(device, attributes);
        if (!context || !alcMakeContextCurrent(context))
        {
            if (context)
                alcDestroyContext(context);
            alcMakeContextCurrent(previous);
            alcCloseDevice(device);
            return;
        }
        // Whole periods of the tone: 44 frames a period is near enough to
        // 1 kHz, and 40 periods are measured.
        constexpr int kPeriod = 44;
        constexpr int kMeasured = 40 * kPeriod;
        constexpr int kSettle = 1024;
        constexpr double kAmplitude = 16000.0;
        std::vector<int16_t> tone(kPeriod);
        for (int i = 0; i < kPeriod; ++i)
            tone[static_cast<size_t>(i)] =
                static_cast<int16_t>(std::lround(kAmplitude * std::sin(2.0 * kLawPi * i / kPeriod)));
        ALuint buffer = 0;
        ALuint source = 0;
        alGetError();
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), static_cast<ALsizei>(tone.size() * sizeof(int16_t)),
                     kRate);
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcePlay(source);
        bool ok = alGetError() == AL_NO_ERROR;
        StereoLaw& law = Law();
        std::vector<float> frames(2 * kSettle);
        const double sourceRms = kAmplitude / 32768.0 / std::sqrt(2.0);
        for (int e = 0; ok && e < StereoLaw::kElevations; ++e)
        {
            const double elevation = (e * 30.0 - 90.0) * kLawPi / 180.0;
            for (int a = 0; a < StereoLaw::kAzimuths; ++a)
            {
                const double azimuth = a * 10.0 * kLawPi / 180.0;
                const double right = std::sin(azimuth) * std::cos(elevation);
                const double up = std::sin(elevation);
                const double front = std::cos(azimuth) * std::cos(elevation);
                alSource3f(source, AL_POSITION, static_cast<float>(right), static_cast<float>(up),
                           static_cast<float>(-front));
                frames.resize(2 * kSettle);
                render(device, frames.data(), kSettle);
                frames.resize(2 * kMeasured);
                render(device, frames.data(), kMeasured);
                double sum[2] = {0.0, 0.0};
                for (int i = 0; i < kMeasured; ++i)
                    for (int c = 0; c < 2; ++c)
                        sum[c] += double(frames[2 * i + c]) * frames[2 * i + c];
                const double louder = std::sqrt(std::max(sum[0], sum[1]) / kMeasured) / sourceRms;
                // A law that leaves both channels near silence is not
                // believed; the factor stays within 12 dB.
                law.factor[e][a] = louder > 0.25 ? static_cast<float>(std::min(1.0 / louder, 4.0)) : 1.0f;
            }
        }
        law.measured = ok && alGetError() == AL_NO_ERROR;
        alSourceStop(source);
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(previous);
        alcDestroyContext(context);
        alcCloseDevice(device);
    });
}
} // namespace

float AudioDevice::LouderChannelFactor(float right, float up, float front)
{
    const StereoLaw& law = Law();
    if (!law.measured)
        return 1.0f;
    const double across = std::hypot(double(right), double(front));
    // A source at the listener counts as straight ahead.
    const double azimuth = across > 1e-6 || std::fabs(up) > 1e-6 ? std::atan2(double(right), double(front)) : 0.0;
    const double elevation = across > 1e-6 || std::fabs(up) > 1e-6 ? std::atan2(double(up), across) : 0.0;
    double a = azimuth * 180.0 / kLawPi / 10.0;
    if (a < 0.0)
        a += StereoLaw::kAzimuths;
    const double e = std::clamp((elevation * 180.0 / kLawPi + 90.0) / 30.0, 0.0, double(StereoLaw::kElevations - 1));
    const int a0 = static_cast<int>(std::floor(a)) % StereoLaw::kAzimuths;
    const int a1 = (a0 + 1) % StereoLaw::kAzimuths;
    const int e0 = std::min(static_cast<int>(std::floor(e)), StereoLaw::kElevations - 2);
    const double fa = a - std::floor(a);
    const double fe = e - e0;
    const double low = law.factor[e0][a0] * (1.0 - fa) + law.factor[e0][a1] * fa;
    const double high = law.factor[e0 + 1][a0] * (1.0 - fa) + law.factor[e0 + 1][a1] * fa;
    return static_cast<float>(low * (1.0 - fe) + high * fe);
}

bool AudioDevice::OpenOutput(AudioOutputMode mode, const std::string& name, int rate)
{
    MeasureStereoLaw();
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    mMode = mode;
    if (mode == AudioOutputMode::Device)
    {
        device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
        if (!device)
            return false;
        // No head-related filtering here either, so that 3-D voices follow
        // the stereo law measured on the loopback output.
        const ALCint attributes[] = {ALC_HRTF_SOFT, ALC_FALSE, 0};
        context = alcCreateContext(device, attributes);
        ALCint frequency = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
        mRate = frequency > 0 ? frequency : 44100;
        const ALCchar* opened = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
        mName = opened ? opened : name;
    }
    else
    {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
            return false;
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !render)
            return false;
        device = openLoopback(nullptr);
        if (!device)
            return false;
        // Plain stereo panning, no head-related filtering and no limiter, so
        // that what comes out follows the gains exactly.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT,
                                     ALC_FALSE, 0};
        context = alcCreateContext(device, attributes);
        mRenderSamples = reinterpret_cast<void*>(render);
        mRate = rate;
        mName = mode == AudioOutputMode::Silent ? kSilentName : kLoopbackName;
    }
    if (!context || !alcMakeContextCurrent(context))
    {
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(device);
        mRenderSamples = nullptr;
        return false;
    }
    mDevice = device;
    mContext = context;
    alGetError();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    ApplyListener();
    if (mode != AudioOutputMode::Loopback)
        mPump = std::thread(&AudioDevice::PumpThread, this);
    return true;
}

AudioDevice::~AudioDevice()
{
    mQuit = true;
    if (mPump.joinable())
        mPump.join();
    std::lock_guard<std::mutex> lock(mMutex);
    for (uint32_t source : mFreeSources)
    {
        ALuint s = source;
        alDeleteSources(1, &s);
    }
    for (uint32_t buffer : mFreeBuffers)
    {
        ALuint b = buffer;
        alDeleteBuffers(1, &b);
    }
    for (uint32_t buffer : mRetiredBuffers)
    {
        ALuint b = buffer;
        alDeleteBuffers(1, &b);
    }
    alcMakeContextCurrent(nullptr);
    if (mContext)
        alcDestroyContext(static_cast<ALCcontext*>(mContext));
    if (mDevice)
        alcCloseDevice(static_cast<ALCdevice*>(mDevice));
}

// ---- clients and pools -----------------------------------------------------

void AudioDevice::AddClient(AudioClient* client)
{
    mClients.push_back(client);
}

void AudioDevice::RemoveClient(AudioClient* client)
{
    mClients.erase(std::remove(mClients.begin(), mClients.end(), client), mClients.end());
}

void AudioDevice::AddVoice(AudioVoice* voice)
{
    mVoices.push_back(voice);
    AddClient(voice);
}

void AudioDevice::RemoveVoice(AudioVoice* voice)
{
    mVoices.erase(std::remove(mVoices.begin(), mVoices.end(), voice), mVoices.end());
    RemoveClient(voice);
}

uint32_t AudioDevice::TakeSource()
{
    if (!mFreeSources.empty())
    {
        uint32_t source = mFreeSources.back();
        mFreeSources.pop_back();
        return source;
    }
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR)
        return 0;
    return source;
}

void AudioDevice::ReturnSource(uint32_t source)
{
    if (!source)
        return;
    ALuint s = source;
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    alSourcei(s, AL_LOOPING, AL_FALSE);
    alSourcei(s, AL_DIRECT_CHANNELS_SOFT, AL_FALSE);
    mFreeSources.push_back(source);
}

uint32_t AudioDevice::TakeBuffer()
{
    if (!mFreeBuffers.empty())
    {
        uint32_t buffer = mFreeBuffers.back();
        mFreeBuffers.pop_back();
        return buffer;
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return 0;
    return buffer;
}

void AudioDevice::ReturnBuffer(uint32_t buffer)
{
    if (buffer)
        mFreeBuffers.push_back(buffer);
}

void AudioDevice::RetireBuffer(uint32_t buffer)
{
    if (!buffer)
        return;
    alGetError();
    ALuint b = buffer;
    alDeleteBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR)
        mRetiredBuffers.push_back(buffer);
}

void AudioDevice::DeleteRetiredBuffers()
{
    if (mRetiredBuffers.empty())
        return;
    std::vector<uint32_t> still;
    for (uint32_t buffer : mRetiredBuffers)
    {
        alGetError();
        ALuint b = buffer;
        alDeleteBuffers(1, &b);
        if (alGetError() != AL_NO_ERROR)
            still.push_back(buffer);
    }
    mRetiredBuffers.swap(still);
}

// ---- listener --------------------------------------------------------------

namespace
{
bool SameVector(const DS3DVECTOR& a, const DS3DVECTOR& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool SameListener(const AudioListenerState& a, const AudioListenerState& b)
{
    return SameVector(a.position, b.position) && SameVector(a.velocity, b.velocity) && SameVector(a.front, b.front) &&
           SameVector(a.top, b.top) && a.distanceFactor == b.distanceFactor && a.dopplerFactor == b.dopplerFactor &&
           a.rolloffFactor == b.rolloffFactor;
}
} // namespace

void AudioDevice::ChangeListener(const std::function<void(AudioListenerState&)>& change, bool deferred)
{
    change(mPendingListener);
    if (deferred)
    {
        mListenerPending = true;
        return;
    }
    change(mListener);
    ApplyListener();
}

void AudioDevice::ApplyListener()
{
    const AudioListenerState& l = mListener;
    // DirectSound's frame is left-handed (z forward), OpenAL's right-handed
    // (z backward): z changes sign, so left stays left.
    alListener3f(AL_POSITION, l.position.x, l.position.y, -l.position.z);
    alListener3f(AL_VELOCITY, l.velocity.x, l.velocity.y, -l.velocity.z);
    const ALfloat orientation[6] = {l.front.x, l.front.y, -l.front.z, l.top.x, l.top.y, -l.top.z};
    alListenerfv(AL_ORIENTATION, orientation);
    alDopplerFactor(l.dopplerFactor);
    // The distance factor is metres per unit: the speed of sound in units.
    float factor = l.distanceFactor > 0.0f ? l.distanceFactor : 1.0f;
    alSpeedOfSound(343.3f / factor);
    for (AudioVoice* voice : mVoices)
        voice->ListenerChanged();
}

void AudioDevice::CommitDeferred()
{
    for (AudioVoice* voice : mVoices)
        voice->CommitDeferred();
    // The listener as applied stays in force until a change to it: the
    // voices that changed applied themselves above.
    if (mListenerPending)
    {
        const bool changed = !SameListener(mListener, mPendingListener);
        mListener = mPendingListener;
        mListenerPending = false;
        if (changed)
            ApplyListener();
    }
}

void AudioDevice::SetMasterGain(float gain)
{
    alListenerf(AL_GAIN, std::clamp(gain, 0.0f, 1.0f));
}

// ---- service and rendering -------------------------------------------------

void AudioDevice::ServiceLocked()
{
    // A client may not remove itself during its own service step, but copy
    // the list anyway so that nothing is visited twice or skipped.
    std::vector<AudioClient*> clients = mClients;
    for (AudioClient* client : clients)
        client->Service();
    DeleteRetiredBuffers();
}

bool AudioDevice::RenderLocked(float* out, int frames)
{
    if (!mRenderSamples)
        return false;
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(mRenderSamples);
    int done = 0;
    while (done < frames)
    {
        int step = std::min(kServiceFrames, frames - done);
        render(static_cast<ALCdevice*>(mDevice), out + 2 * done, step);
        done += step;
        ServiceLocked();
    }
    return true;
}

void AudioDevice::PumpThread()
{
    auto last = std::chrono::steady_clock::now();
    double owed = 0.0;
    while (!mQuit)
    {
        std::this_thread::sleep_for(kPumpPeriod);
        std::lock_guard<std::mutex> lock(mMutex);
        if (mMode == AudioOutputMode::Silent)
        {
            // Mix as many frames as real time has passed, into nothing. After
            // a long stall (a debugger, a suspended machine) the lost time is
            // dropped instead of being caught up in one burst.
            auto now = std::chrono::steady_clock::now();
            owed += std::chrono::duration<double>(now - last).count() * mRate;
            last = now;
            owed = std::min(owed, static_cast<double>(mRate) / 4.0);
            int frames = static_cast<int>(owed);
            owed -= frames;
            if (frames > 0)
            {
                mScratch.resize(static_cast<size_t>(2 * kServiceFrames));
                auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(mRenderSamples);
                while (frames > 0)
                {
                    int step = std::min(kServiceFrames, frames);
                    render(static_cast<ALCdevice*>(mDevice), mScratch.data(), step);
                    frames -= step;
                    ServiceLocked();
                }
            }
        }
        else
            ServiceLocked();
    }
}
