/*
 * Implements the DirectSound interfaces on top of AudioDevice and AudioVoice. DirectSoundCreate
 * opens an audio device and wraps it in a device object, which creates the primary buffer and the
 * secondary ones, each secondary buffer with a voice of its own. Secondary buffer methods check
 * arguments and creation flags, then take the device mutex and forward to the voice. The 3D,
 * notification, property and listener interfaces are small members of the buffers that share their
 * reference count. The primary buffer holds no samples: it stands for the master volume, the mix
 * format and the listener.
 */
#include "platform/dsound/DirectSound.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/dsound/AudioDevice.h"
#include "platform/dsound/AudioVoice.h"
#include "platform/win32/RefCounted.h"

namespace
{
// Secondary buffers larger than this are refused rather than allocated.
constexpr DWORD kMaxBufferBytes = 64u * 1024u * 1024u;

bool Finite(float v)
{
    return std::isfinite(v);
}

// Accepts exactly the two known values, and leaves the output alone when it refuses.
bool ApplyFlag(DWORD apply, bool* deferred)
{
    if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED)
        return false;
    *deferred = apply == DS3D_DEFERRED;
    return true;
}

DS3DVECTOR Vec(float x, float y, float z)
{
    return DS3DVECTOR{x, y, z};
}

// Overflows to infinity for very large vectors, and a NaN component makes it NaN; SetOrientation
// relies on both to reject bad input.
float Length(const DS3DVECTOR& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Shared by a buffer's 3D settings and the listener's, through their
// Read and Change.
template <typename Settings, typename State, typename T>
HRESULT GetSetting(Settings& settings, T* out, T State::*field)
{
    // Checked before Read takes the device mutex. Both Read methods hand over the pending state,
    // so a getter returns the value last set even while it still waits for a commit.
    if (!out)
        return DSERR_INVALIDPARAM;
    return settings.Read([&](const State& state) { *out = state.*field; });
}

template <typename Settings, typename State>
HRESULT SetVector(Settings& settings, float x, float y, float z, DWORD apply, DS3DVECTOR State::*field)
{
    // A NaN or infinity is refused here, before it can reach the distance and direction
    // calculations.
    if (!Finite(x) || !Finite(y) || !Finite(z))
        return DSERR_INVALIDPARAM;
    // The change is passed on as a function that touches a single field, so it can be run on the
    // applied and the pending state alike without disturbing other settings.
    return settings.Change(apply, [=](State& state) { state.*field = Vec(x, y, z); });
}

// The caller does the range check, since each setting has its own limits; this only turns the
// outcome into an error code.
template <typename Settings, typename State>
HRESULT SetFloat(Settings& settings, bool valid, float value, DWORD apply, float State::*field)
{
    if (!valid)
        return DSERR_INVALIDPARAM;
    return settings.Change(apply, [=](State& state) { state.*field = value; });
}

// GetFormat for both buffer kinds: the size alone when no room is given.
HRESULT CopyFormat(const WAVEFORMATEX& source, LPWAVEFORMATEX format, DWORD sizeAllocated, DWORD* sizeWritten)
{
    // Written before the checks below, so a caller whose room is too small still learns the size
    // needed.
    if (sizeWritten)
        *sizeWritten = sizeof(WAVEFORMATEX);
    // Asking for the size alone is valid, but a call with neither pointer has nothing to deliver.
    if (!format)
        return sizeWritten ? DS_OK : DSERR_INVALIDPARAM;
    if (sizeAllocated < sizeof(WAVEFORMATEX))
        return DSERR_INVALIDPARAM;
    *format = source;
    return DS_OK;
}

// A further interface of an object, sharing its owner's reference count.
template <typename Interface, typename Owner>
struct Facet : Interface
{
    // The facet is a member of its owner and takes no reference on it: a counted one would keep
    // the owner alive forever.
    explicit Facet(Owner* owner) : mOwner(owner) {}
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        // Forwarded so that each interface of the object answers queries in the same way,
        // whichever one the game holds.
        return mOwner->QueryInterface(riid, object);
    }
    ULONG AddRef() override { return mOwner->AddRef(); }
    ULONG Release() override { return mOwner->Release(); }

    Owner* mOwner;
};

// The primary buffer points to the device object before that class is complete, which is why its
// constructor, destructor and SetFormat are defined further down.
class DsDevice;

// ---- secondary buffers -----------------------------------------------------

class DsBuffer final : public RefCounted<IDirectSoundBuffer>
{
public:
    // The caller must hold the device mutex, because the voice registers itself with the device
    // while it is constructed. The facets only store the pointer to this unfinished object.
    DsBuffer(std::shared_ptr<AudioDevice> device, std::shared_ptr<AudioSampleData> data, DWORD flags)
        : mDevice(std::move(device)), m3D(this), mNotify(this), mProperties(this)
    {
        mVoice = std::make_unique<AudioVoice>(*mDevice, std::move(data), flags);
    }

    ~DsBuffer() override
    {
        // The mutex is not recursive, so the last Release must not happen while the calling thread
        // holds it.
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        // Destroyed by hand inside the lock, since the voice gives its source and buffers back to
        // the device. Left to the member destructors, that would run after the lock is released.
        mVoice.reset();
    }

    AudioDevice* Device() const { return mDevice.get(); }
    const std::shared_ptr<AudioDevice>& SharedDevice() const { return mDevice; }
    AudioVoice& Voice() { return *mVoice; }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // The flags never change after creation, so they are read without the lock. They decide
        // which interfaces exist: without DSBCAPS_CTRL3D, for example, the 3D one is refused.
        DWORD flags = mVoice->Flags();
        if (riid == IID_IDirectSoundBuffer)
            *object = static_cast<IDirectSoundBuffer*>(this);
        else if (riid == IID_IDirectSound3DBuffer && (flags & DSBCAPS_CTRL3D))
            *object = static_cast<IDirectSound3DBuffer*>(&m3D);
        else if (riid == IID_IDirectSoundNotify && (flags & DSBCAPS_CTRLPOSITIONNOTIFY))
            *object = static_cast<IDirectSoundNotify*>(&mNotify);
        else if (riid == IID_IKsPropertySet)
            *object = static_cast<IKsPropertySet*>(&mProperties);
        else
            return E_NOINTERFACE;
        // One count covers all the interfaces, so it does not matter which pointer was handed out.
        AddRef();
        return S_OK;
    }

    HRESULT GetCaps(DWORD* flags, DWORD* bufferBytes) override
    {
        // Either pointer may be null. Flags and size are fixed at creation, so no lock is needed.
        if (flags)
            *flags = mVoice->Flags();
        if (bufferBytes)
            *bufferBytes = mVoice->Bytes();
        return DS_OK;
    }

    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override
    {
        // One lock spans both reads, so the two cursors belong to the same moment.
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        if (playCursor)
            *playCursor = mVoice->PlayCursor();
        if (writeCursor)
            *writeCursor = mVoice->WriteCursor();
        return DS_OK;
    }

    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, DWORD* sizeWritten) override
    {
        return CopyFormat(mVoice->Data()->format, format, sizeAllocated, sizeWritten);
    }

    HRESULT GetVolume(LONG* volume) override
    {
        if (!volume)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        *volume = mVoice->Volume();
        return DS_OK;
    }

    HRESULT GetPan(LONG* pan) override
    {
        if (!pan)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        *pan = mVoice->Pan();
        return DS_OK;
    }

    HRESULT GetFrequency(DWORD* frequency) override
    {
        if (!frequency)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        *frequency = mVoice->Frequency();
        return DS_OK;
    }

    HRESULT GetStatus(DWORD* status) override
    {
        if (!status)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        *status = 0;
        // IsPlaying services the voice first, so this call can itself finish a sound that has run
        // out and set its stop events. The looping bit is reported only together with the playing
        // one.
        if (mVoice->IsPlaying())
            *status = DSBSTATUS_PLAYING | (mVoice->IsLooping() ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }

    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* first, DWORD* firstBytes, LPVOID* second, DWORD* secondBytes,
                 DWORD flags) override
    {
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        // The cursor is read under the same lock that makes the range, so playback bookkeeping
        // cannot move in between.
        if (flags & DSBLOCK_FROMWRITECURSOR)
            offset = mVoice->WriteCursor();
        // Comes second and so wins when both flags are set: the range is then the whole buffer
        // from offset 0.
        if (flags & DSBLOCK_ENTIREBUFFER)
        {
            offset = 0;
            bytes = mVoice->Bytes();
        }
        return mVoice->Lock(offset, bytes, first, firstBytes, second, secondBytes);
    }

    HRESULT Unlock(LPVOID first, DWORD firstBytes, LPVOID second, DWORD secondBytes) override
    {
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        return mVoice->Unlock(first, firstBytes, second, secondBytes);
    }

    // The first two arguments are ignored; only the looping flag reaches the voice.
    HRESULT Play(DWORD, DWORD, DWORD flags) override
    {
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        return mVoice->Play((flags & DSBPLAY_LOOPING) != 0);
    }

    HRESULT SetCurrentPosition(DWORD position) override
    {
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        return mVoice->SetPosition(position);
    }

    // A secondary buffer keeps the format it was created with; only the primary buffer accepts a
    // new one.
    HRESULT SetFormat(LPCWAVEFORMATEX) override { return DSERR_INVALIDCALL; }

    HRESULT SetVolume(LONG volume) override
    {
        // A control has to be requested at creation. This is tested before the value, so a buffer
        // without the control reports that even for a volume out of range.
        if (!(mVoice->Flags() & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        mVoice->SetVolume(volume);
        return DS_OK;
    }

    HRESULT SetPan(LONG pan) override
    {
        if (!(mVoice->Flags() & DSBCAPS_CTRLPAN))
            return DSERR_CONTROLUNAVAIL;
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        mVoice->SetPan(pan);
        return DS_OK;
    }

    HRESULT SetFrequency(DWORD frequency) override
    {
        if (!(mVoice->Flags() & DSBCAPS_CTRLFREQUENCY))
            return DSERR_CONTROLUNAVAIL;
        // DSBFREQUENCY_ORIGINAL is 0 and lies outside the limits, so it is let through separately;
        // the voice takes 0 to mean the sample's own rate.
        if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        mVoice->SetFrequency(frequency);
        return DS_OK;
    }

    HRESULT Stop() override
    {
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        return mVoice->Stop();
    }

private:
    // The interfaces below share the buffer's reference count.
    struct ThreeD final : Facet<IDirectSound3DBuffer, DsBuffer>
    {
        using Facet::Facet;
        using Params = AudioVoice::Params3D;

        // Passes the pending settings to the getter while the mutex is held, so the getter must
        // copy what it needs and not keep the reference.
        template <typename Get>
        HRESULT Read(Get get)
        {
            std::lock_guard<std::mutex> lock(mOwner->mDevice->Mutex());
            get(mOwner->mVoice->Pending3D());
            return DS_OK;
        }

        HRESULT Change(DWORD apply, const std::function<void(Params&)>& change)
        {
            bool deferred = false;
            // Refused before the lock and before the change runs, so a bad flag leaves all
            // settings as they were.
            if (!ApplyFlag(apply, &deferred))
                return DSERR_INVALIDPARAM;
            std::lock_guard<std::mutex> lock(mOwner->mDevice->Mutex());
            mOwner->mVoice->Change3D(change, deferred);
            return DS_OK;
        }

        HRESULT GetMode(DWORD* mode) override { return GetSetting(*this, mode, &Params::mode); }
        HRESULT GetPosition(DS3DVECTOR* position) override
        {
            return GetSetting(*this, position, &Params::position);
        }
        HRESULT GetVelocity(DS3DVECTOR* velocity) override
        {
            return GetSetting(*this, velocity, &Params::velocity);
        }
        HRESULT GetMinDistance(float* distance) override
        {
            return GetSetting(*this, distance, &Params::minDistance);
        }
        HRESULT GetMaxDistance(float* distance) override
        {
            return GetSetting(*this, distance, &Params::maxDistance);
        }
        HRESULT SetMode(DWORD mode, DWORD apply) override
        {
            // The modes are 0 to DS3DMODE_DISABLE and the type is unsigned, so one upper bound
            // covers the check.
            if (mode > DS3DMODE_DISABLE)
                return DSERR_INVALIDPARAM;
            return Change(apply, [=](Params& p) { p.mode = mode; });
        }
        HRESULT SetPosition(float x, float y, float z, DWORD apply) override
        {
            return SetVector(*this, x, y, z, apply, &Params::position);
        }
        HRESULT SetVelocity(float x, float y, float z, DWORD apply) override
        {
            return SetVector(*this, x, y, z, apply, &Params::velocity);
        }
        HRESULT SetMinDistance(float distance, DWORD apply) override
        {
            // The distance must be positive as well as finite. Minimum and maximum are not
            // compared with each other, so a game may set them in either order.
            const bool valid = Finite(distance) && distance > 0.0f;
            return SetFloat(*this, valid, distance, apply, &Params::minDistance);
        }
        HRESULT SetMaxDistance(float distance, DWORD apply) override
        {
            const bool valid = Finite(distance) && distance > 0.0f;
            return SetFloat(*this, valid, distance, apply, &Params::maxDistance);
        }
    };

    struct Notify final : Facet<IDirectSoundNotify, DsBuffer>
    {
        using Facet::Facet;

        HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) override
        {
            // A count of zero with a null pointer is valid and clears the list.
            if (count > 0 && !positions)
                return DSERR_INVALIDPARAM;
            // Bounds the copy made below, whose length comes straight from the caller.
            if (count > 4096)
                return DSERR_INVALIDPARAM;
            // Copied before the lock is taken, so the mutex is not held during the allocation and
            // the caller may free its array afterwards.
            std::vector<DSBPOSITIONNOTIFY> list(positions, positions + count);
            std::lock_guard<std::mutex> lock(mOwner->mDevice->Mutex());
            return mOwner->mVoice->SetNotifications(list);
        }
    };

    // No environmental reverb here: every property set is unsupported.
    struct Properties final : Facet<IKsPropertySet, DsBuffer>
    {
        using Facet::Facet;

        HRESULT Get(REFGUID, ULONG, LPVOID, ULONG, LPVOID, ULONG, ULONG* returned) override
        {
            // Zeroed so that a caller that ignores the error does not go on with an uninitialised
            // count.
            if (returned)
                *returned = 0;
            return E_NOTIMPL;
        }
        HRESULT Set(REFGUID, ULONG, LPVOID, ULONG, LPVOID, ULONG) override { return E_NOTIMPL; }
        HRESULT QuerySupport(REFGUID, ULONG, ULONG* support) override
        {
            if (support)
                *support = 0;
            return E_NOTIMPL;
        }
    };

    // Declared before the voice, and so destroyed after it: the voice holds the device by plain
    // reference.
    std::shared_ptr<AudioDevice> mDevice;
    std::unique_ptr<AudioVoice> mVoice;
    ThreeD m3D;
    Notify mNotify;
    Properties mProperties;
};

// ---- primary buffer and listener -------------------------------------------

class DsPrimaryBuffer final : public RefCounted<IDirectSoundBuffer>
{
public:
    // The buffer takes a counted reference on its device object, which therefore outlives it even
    // when the game releases the device first.
    DsPrimaryBuffer(DsDevice* owner, std::shared_ptr<AudioDevice> device, DWORD flags);
    ~DsPrimaryBuffer() override;

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // The listener is available only if the primary buffer was created with DSBCAPS_CTRL3D.
        if (riid == IID_IDirectSoundBuffer)
            *object = static_cast<IDirectSoundBuffer*>(this);
        else if (riid == IID_IDirectSound3DListener && (mFlags & DSBCAPS_CTRL3D))
            *object = static_cast<IDirectSound3DListener*>(&mListener);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }


    HRESULT GetCaps(DWORD* flags, DWORD* bufferBytes) override
    {
        if (flags)
            *flags = mFlags;
        // There is no real mix buffer, so the size reported is one second of the current mix
        // format, 88200 bytes until SetFormat changes it.
        if (bufferBytes)
            *bufferBytes = mFormat.nAvgBytesPerSec;
        return DS_OK;
    }
    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override
    {
        // With no mix memory there is nothing for a cursor to move through, so both stay at 0.
        if (playCursor)
            *playCursor = 0;
        if (writeCursor)
            *writeCursor = 0;
        return DS_OK;
    }
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, DWORD* sizeWritten) override
    {
        return CopyFormat(mFormat, format, sizeAllocated, sizeWritten);
    }
    HRESULT GetVolume(LONG* volume) override
    {
        if (!volume)
            return DSERR_INVALIDPARAM;
        *volume = mVolume;
        return DS_OK;
    }
    HRESULT GetPan(LONG* pan) override
    {
        if (!pan)
            return DSERR_INVALIDPARAM;
        *pan = 0;
        return DS_OK;
    }
    HRESULT GetFrequency(DWORD*) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT GetStatus(DWORD* status) override
    {
        if (!status)
            return DSERR_INVALIDPARAM;
        *status = mPlaying ? (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING) : 0;
        return DS_OK;
    }
    // The mix is never written directly.
    HRESULT Lock(DWORD, DWORD, LPVOID*, DWORD*, LPVOID*, DWORD*, DWORD) override { return DSERR_PRIOLEVELNEEDED; }
    HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT Play(DWORD, DWORD, DWORD flags) override
    {
        // Only looping play is accepted. The flag set below serves GetStatus alone and neither
        // starts nor silences a voice.
        if (!(flags & DSBPLAY_LOOPING))
            return DSERR_INVALIDPARAM;
        mPlaying = true;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT SetFormat(LPCWAVEFORMATEX format) override;
    HRESULT SetVolume(LONG volume) override
    {
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        mVolume = volume;
        std::lock_guard<std::mutex> lock(mDevice->Mutex());
        // The same curve as for the voices: -2000 gives a gain of 0.1, and the floor gives exactly
        // 0. It goes to the device as a master gain, so the voices' own volumes stay as they are.
        mDevice->SetMasterGain(volume <= DSBVOLUME_MIN ? 0.0f : static_cast<float>(std::pow(10.0, volume / 2000.0)));
        return DS_OK;
    }
    HRESULT SetPan(LONG) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT SetFrequency(DWORD) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT Stop() override
    {
        mPlaying = false;
        return DS_OK;
    }

private:
    struct Listener final : Facet<IDirectSound3DListener, DsPrimaryBuffer>
    {
        using Facet::Facet;

        // The listener's state lives in the audio device, where the voices read it for their
        // distance and direction; this facet keeps none itself.
        AudioDevice& Device() { return *mOwner->mDevice; }

        HRESULT Change(DWORD apply, const std::function<void(AudioListenerState&)>& change)
        {
            bool deferred = false;
            // Checked ahead of the lock, as for the 3D buffers, so a bad flag changes nothing.
            if (!ApplyFlag(apply, &deferred))
                return DSERR_INVALIDPARAM;
            std::lock_guard<std::mutex> lock(Device().Mutex());
            Device().ChangeListener(change, deferred);
            return DS_OK;
        }

        template <typename Get>
        HRESULT Read(Get get)
        {
            std::lock_guard<std::mutex> lock(Device().Mutex());
            get(Device().PendingListener());
            return DS_OK;
        }

        HRESULT GetPosition(DS3DVECTOR* position) override
        {
            return GetSetting(*this, position, &AudioListenerState::position);
        }
        HRESULT GetOrientation(DS3DVECTOR* front, DS3DVECTOR* top) override
        {
            if (!front || !top)
                return DSERR_INVALIDPARAM;
            // Both vectors are copied in one Read, so they cannot come from two different
            // orientations.
            return Read([&](const AudioListenerState& l) {
                *front = l.front;
                *top = l.top;
            });
        }
        HRESULT GetDistanceFactor(float* factor) override
        {
            return GetSetting(*this, factor, &AudioListenerState::distanceFactor);
        }
        HRESULT GetDopplerFactor(float* factor) override
        {
            return GetSetting(*this, factor, &AudioListenerState::dopplerFactor);
        }
        HRESULT GetRolloffFactor(float* factor) override
        {
            return GetSetting(*this, factor, &AudioListenerState::rolloffFactor);
        }
        HRESULT SetPosition(float x, float y, float z, DWORD apply) override
        {
            return SetVector(*this, x, y, z, apply, &AudioListenerState::position);
        }
        HRESULT SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz, DWORD apply) override
        {
            DS3DVECTOR front = Vec(fx, fy, fz);
            DS3DVECTOR top = Vec(tx, ty, tz);
            float lf = Length(front);
            float lt = Length(top);
            // A zero vector has no direction. A NaN or infinite component makes the length
            // non-finite, so testing the lengths covers all six inputs.
            if (!Finite(lf) || !Finite(lt) || lf <= 0.0f || lt <= 0.0f)
                return DSERR_INVALIDPARAM;
            // Front and top change in one step, since the voices derive the listener's right axis
            // from the pair.
            return Change(apply, [=](AudioListenerState& l) {
                l.front = front;
                l.top = top;
            });
        }
        HRESULT SetVelocity(float x, float y, float z, DWORD apply) override
        {
            return SetVector(*this, x, y, z, apply, &AudioListenerState::velocity);
        }
        HRESULT SetDistanceFactor(float factor, DWORD apply) override
        {
            // Comparisons with NaN are false, so the range test also rejects NaN and the Finite
            // check is not needed here or in the two setters below.
            const bool valid = factor >= DS3D_MINDISTANCEFACTOR && factor <= DS3D_MAXDISTANCEFACTOR;
            return SetFloat(*this, valid, factor, apply, &AudioListenerState::distanceFactor);
        }
        HRESULT SetDopplerFactor(float factor, DWORD apply) override
        {
            const bool valid = factor >= DS3D_MINDOPPLERFACTOR && factor <= DS3D_MAXDOPPLERFACTOR;
            return SetFloat(*this, valid, factor, apply, &AudioListenerState::dopplerFactor);
        }
        HRESULT SetRolloffFactor(float factor, DWORD apply) override
        {
            const bool valid = factor >= DS3D_MINROLLOFFFACTOR && factor <= DS3D_MAXROLLOFFFACTOR;
            return SetFloat(*this, valid, factor, apply, &AudioListenerState::rolloffFactor);
        }
        HRESULT CommitDeferredSettings() override
        {
            // Deferred changes of 3D buffers wait for this call as well as the listener's own, so
            // a game can move everything in one step.
            std::lock_guard<std::mutex> lock(Device().Mutex());
            Device().CommitDeferred();
            return DS_OK;
        }
    };

    // Holds a reference, taken in the constructor and given back in the destructor.
    DsDevice* mOwner;
    std::shared_ptr<AudioDevice> mDevice;
    DWORD mFlags;
    WAVEFORMATEX mFormat;
    LONG mVolume = 0;
    bool mPlaying = false;
    Listener mListener;
};

// ---- the device object -----------------------------------------------------

class DsDevice final : public RefCounted<IDirectSound>
{
public:
    // The audio device is shared: buffers keep their own pointer to it, so it stays open for them
    // after this object is gone.
    explicit DsDevice(std::shared_ptr<AudioDevice> device) : mDevice(std::move(device)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid != IID_IDirectSound)
            return E_NOINTERFACE;
        *object = static_cast<IDirectSound*>(this);
        AddRef();
        return S_OK;
    }

    DWORD Level() const { return mLevel; }
    // Called by the primary buffer's destructor, so that mPrimary never points to a destroyed
    // object and the next request creates a new one.
    void PrimaryGone() { mPrimary = nullptr; }

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override
    {
        // Aggregation is not supported, so a non-null outer object is refused.
        if (!desc || !buffer || outer)
            return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER)
        {
            // The primary buffer takes no size or format at creation; its format is set later
            // through SetFormat.
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat)
                return DSERR_INVALIDPARAM;
            // A level of 0 means SetCooperativeLevel has not succeeded yet.
            if (mLevel == 0)
                return DSERR_PRIOLEVELNEEDED;
            // A device object has one primary buffer at a time. Later requests get the same object
            // with a further reference, and it keeps the flags it was first created with.
            if (mPrimary)
            {
                mPrimary->AddRef();
                *buffer = mPrimary;
                return DS_OK;
            }
            mPrimary = new (std::nothrow) DsPrimaryBuffer(this, mDevice, desc->dwFlags);
            if (!mPrimary)
                return DSERR_OUTOFMEMORY;
            *buffer = mPrimary;
            return DS_OK;
        }
        const WAVEFORMATEX* format = desc->lpwfxFormat;
        // The voice divides by the frame size and knows only mono or stereo at 8 or 16 bits, so it
        // depends on this check.
        if (!format || !IsPlayablePcmFormat(*format))
            return DSERR_BADFORMAT;
        // Only mono sounds have a place in space.
        if ((desc->dwFlags & DSBCAPS_CTRL3D) && format->nChannels != 1)
            return DSERR_INVALIDPARAM;
        DWORD bytes = desc->dwBufferBytes;
        if (bytes < DSBSIZE_MIN || bytes > kMaxBufferBytes)
            return DSERR_INVALIDPARAM;
        // A ring wraps at its size, so a partial frame at the end would shift each later round.
        // Static buffers are cut to whole frames on upload instead: 1001 bytes of 16-bit mono are
        // accepted there but refused for a ring.
        if (!(desc->dwFlags & DSBCAPS_STATIC) && bytes % format->nBlockAlign != 0)
            return DSERR_INVALIDPARAM;
        // Allocation failures are turned into an error code here, since callers of a COM-style
        // interface do not expect exceptions.
        try
        {
            auto data = std::make_shared<AudioSampleData>();
            data->format = *format;
            // Only the plain structure is copied, so no extra format bytes follow it.
            data->format.cbSize = 0;
            // Silence: 0x80 for unsigned 8-bit samples.
            data->bytes.assign(bytes, format->wBitsPerSample == 8 ? 0x80 : 0x00);
            // Taken after the samples are allocated and filled, so a large buffer does not hold up
            // the other voices; the voice's constructor needs it.
            std::lock_guard<std::mutex> lock(mDevice->Mutex());
            *buffer = new DsBuffer(mDevice, std::move(data), desc->dwFlags);
        }
        catch (const std::bad_alloc&)
        {
            return DSERR_OUTOFMEMORY;
        }
        return DS_OK;
    }

    HRESULT GetCaps(LPDSCAPS caps) override
    {
        if (!caps)
            return DSERR_INVALIDPARAM;
        // Only the flags and the two rate limits are filled in; the other members stay as the
        // caller left them.
        caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                        DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT |
                        DSCAPS_SECONDARY16BIT;
        caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
        caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
        return DS_OK;
    }

    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) override
    {
        if (!original || !duplicate)
            return DSERR_INVALIDPARAM;
        *duplicate = nullptr;
        // The cast gives null for a primary buffer or for an object of another implementation,
        // neither of which has a voice to copy.
        auto* source = dynamic_cast<DsBuffer*>(original);
        // Shared samples carry AL buffers and are guarded by one device's mutex, so both buffers
        // must belong to the same device.
        if (!source || source->Device() != mDevice.get())
            return DSERR_INVALIDCALL;
        try
        {
            std::lock_guard<std::mutex> lock(mDevice->Mutex());
            // The duplicate receives the same sample memory, not a copy, so data written through
            // one buffer is also what the other plays next.
            auto* copy = new DsBuffer(mDevice, source->Voice().Data(), source->Voice().Flags());
            // Done before the duplicate can play, so its first Play already uses the original's
            // volume, pan, frequency and 3D settings.
            copy->Voice().CopySettingsFrom(source->Voice());
            *duplicate = copy;
        }
        catch (const std::bad_alloc&)
        {
            return DSERR_OUTOFMEMORY;
        }
        return DS_OK;
    }

    HRESULT SetCooperativeLevel(HWND, DWORD level) override
    {
        // Zero is refused, which keeps it free to mean that no level has been set.
        if (level < DSSCL_NORMAL || level > 4)
            return DSERR_INVALIDPARAM;
        mLevel = level;
        return DS_OK;
    }

private:
    std::shared_ptr<AudioDevice> mDevice;
    DWORD mLevel = 0;
    // Not counted: the primary buffer already holds a reference on this object, and one in each
    // direction would keep both alive forever.
    DsPrimaryBuffer* mPrimary = nullptr;
};

DsPrimaryBuffer::DsPrimaryBuffer(DsDevice* owner, std::shared_ptr<AudioDevice> device, DWORD flags)
    : mOwner(owner), mDevice(std::move(device)), mFlags(flags), mListener(this)
{
    // The mix format until the game sets its own.
    mFormat = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    mOwner->AddRef();
}

DsPrimaryBuffer::~DsPrimaryBuffer()
{
    // Must come before Release, which may destroy the owner if this was its last reference.
    mOwner->PrimaryGone();
    mOwner->Release();
}

HRESULT DsPrimaryBuffer::SetFormat(LPCWAVEFORMATEX format)
{
    // The level is tested before the format, so a caller without the right level gets that error
    // even for a bad format.
    if (mOwner->Level() < DSSCL_PRIORITY)
        return DSERR_PRIOLEVELNEEDED;
    if (!format || !IsPlayablePcmFormat(*format))
        return DSERR_BADFORMAT;
    // OpenAL mixes at the device's own rate; the format is only kept.
    mFormat = *format;
    // As with secondary buffers, no extra format bytes are kept, so GetFormat can return the
    // structure on its own.
    mFormat.cbSize = 0;
    return DS_OK;
}
}

// ---- entry points ----------------------------------------------------------

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context)
{
    if (!callback)
        return DSERR_INVALIDPARAM;
    // The default device comes first and is reported with a null GUID, which DirectSoundCreate
    // accepts in turn. A callback that returns zero ends the enumeration, and that still counts as
    // success.
    if (!callback(nullptr, "Default sound device", "", context))
        return DS_OK;
    for (AudioDevice::Entry& entry : AudioDevice::ListDevices())
        if (!callback(&entry.guid, entry.name.c_str(), "openal", context))
            break;
    return DS_OK;
}

HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* directSound, LPUNKNOWN outer)
{
    if (!directSound || outer)
        return DSERR_INVALIDPARAM;
    *directSound = nullptr;
    std::string name;
    // A null GUID skips the search. Any other must match an entry in a list fetched now, so a
    // device that has gone since it was enumerated gives DSERR_NODRIVER.
    if (device)
    {
        bool found = false;
        for (const AudioDevice::Entry& entry : AudioDevice::ListDevices())
        {
            if (entry.guid == *device)
            {
                // The device is opened by name, so the GUID serves only to find it.
                name = entry.name;
                found = true;
                break;
            }
        }
        if (!found)
            return DSERR_NODRIVER;
    }
    std::shared_ptr<AudioDevice> audio = AudioDevice::Acquire(name);
    if (!audio)
        return DSERR_NODRIVER;
    *directSound = new (std::nothrow) DsDevice(std::move(audio));
    // The nothrow allocation yields null on failure, so the output is then null and the error code
    // says why.
    return *directSound ? DS_OK : DSERR_OUTOFMEMORY;
}
