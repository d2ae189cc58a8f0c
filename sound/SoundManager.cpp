/*
 * Hands out sounds by name, decides which 3D sounds get one of a limited number of voices, and
 * gives idle sample data back. Initialize opens the device, primary buffer and listener;
 * CreateSound then reuses, duplicates or reads an instance and files it in the name table, while
 * streams go to their own slots. Play starts a sound at once or queues it in mWaitingVoices, and
 * Update moves sounds between there and mActiveVoices, frees finished ones and commits the
 * listener. The mInUse flag marks instances that are taken, and mMemoryUsed follows the loaded
 * data.
 */
#include "sound/SoundManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/LogStream.h"
#include "platform/dsound/AudioOutput.h"
#include "platform/dsound/SoundTempFiles.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"
#include "sound/ContainedPath.h"
#include "sound/Sound3DBuffer.h"

namespace
{
// Entries of the name table when CreateSound runs before Initialize made one.
constexpr int kDefaultTableSize = 257;
constexpr float kPurgeInterval = 0.5f;
constexpr float kPurgeBackoff = 2.0f;
constexpr int kPurgesPerStep = 3;

// Carries the result out of the enumeration callback. directSound arrives with its reference,
// which OpenDevice takes over into mDirectSound.
struct DeviceChoice
{
    bool found = false;
    GUID guid{};
    IDirectSound* directSound = nullptr;
};

// TRUE goes on to the next device and FALSE ends the enumeration, so the first device that opens
// and supports secondary buffers at 8000 Hz or more wins.
BOOL ChooseDevice(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context)
{
    // The default entry has no identifier of its own.
    if (!guid)
        return TRUE;
    auto* choice = static_cast<DeviceChoice*>(context);
    IDirectSound* ds = nullptr;
    if (FAILED(DirectSoundCreate(guid, &ds, nullptr)) || !ds)
        return TRUE;
    DSCAPS caps{};
    // DirectSound rejects a capability block whose size field is not filled in.
    caps.dwSize = sizeof(caps);
    if (SUCCEEDED(ds->GetCaps(&caps)) && caps.dwMaxSecondarySampleRate >= 8000)
    {
        gLogStream << "Selecting sound device " << (description ? description : "") << "\n";
        gLogStream.Flush();
        gLogStream << "   driver is " << (module ? module : "") << "\n";
        gLogStream.Flush();
        choice->found = true;
        choice->guid = *guid;
        choice->directSound = ds;
        return FALSE;
    }
    ds->Release();
    return TRUE;
}

// What really plays: without a sound device that opens, the default
// device is the silent output.
void LogSoundOutput()
{
    if (GetAudioOutputMode() == AudioOutputMode::Silent)
        gLogStream << "Sound is off: no sound device is open\n";
    else
        gLogStream << "Sound plays on " << GetAudioDeviceName() << "\n";
    gLogStream.Flush();
}

template <typename T>
bool Contains(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Takes out the first match only, which is enough because the voice lists are filled behind a
// Contains check.
template <typename T>
bool Remove(std::vector<T*>& list, const T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}
}

SoundManager::SoundManager() = default;

// Shutdown empties the retired streams but keeps the objects for those who still hold pointers to
// them. They are destroyed here, so no such pointer may be used after the manager is gone.
SoundManager::~SoundManager()
{
    Shutdown();
    mWaitingVoices.clear();
    mActiveVoices.clear();
    mPlaying2D.clear();
    mRetiredStreams.clear();
}

// ---- start-up and shut-down ------------------------------------------------

bool SoundManager::Initialize(HWND window, bool threeD, int tableSize, DWORD primaryFlags)
{
    if (mInitialized)
        return true;
    mNameTable = std::make_unique<SoundNameTable>(tableSize > 0 ? tableSize : kDefaultTableSize);

    if (!OpenDevice(window, primaryFlags, threeD))
        return false;

    if (threeD)
    {
        mListener = std::make_unique<Sound3DListener>();
        // Deferred mode, so that the listener changes of a frame take effect together at the
        // Commit in Update.
        if (!mListener->Attach(mPrimaryBuffer, DS3D_DEFERRED))
        {
            Shutdown();
            return false;
        }
        mListener->SetAxisSwap(mAxisSwap);
        // Both pairs end up as DirectSound's forward (0, 0, 1) and up (0, 1, 0). With the swap,
        // the game front (1, 0, 0) converts to (0, 0, 1) and the game top (0, 0, 1) to (0, 1, 0).
        if (mAxisSwap)
            mListener->SetVectors(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
        else
            mListener->SetVectors(Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 1.0f, 0.0f));
        // Called on the listener itself, as the manager's own setter refuses until mThreeD is set.
        // Zero means no Doppler shift.
        mListener->SetDopplerFactor(0.0f);
        mThreeD = true;
    }

    // 16-bit stereo at 22050 Hz: 2 x 16 / 8 = 4 bytes a frame, and 22050 x 4 = 88200 bytes a
    // second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    if (FAILED(mPrimaryBuffer->SetFormat(&format)))
    {
        // Undoes the steps above in reverse order, so that a later Initialize can start afresh.
        mListener.reset();
        mThreeD = false;
        mPrimaryBuffer->Release();
        mPrimaryBuffer = nullptr;
        mDirectSound->Release();
        mDirectSound = nullptr;
        return false;
    }

    bool result = true;
    // A primary buffer that keeps playing spares DirectSound from stopping and restarting its
    // mixer between sounds.
    mPrimaryBuffer->Play(0, 0, DSBPLAY_LOOPING);
    if (!mCDAudio)
    {
        // Without CD audio the call returns false, yet the manager counts as initialized and can
        // play sounds; a second call then returns true at once.
        mCDAudio.reset(new (std::nothrow) CDAudio());
        if (mCDAudio)
            mCDAudio->SetNotifyWindow(window);
        else
            result = false;
    }

    // Temporary copies of sound data go to a private folder of our own, made
    // on first use: there are no leftovers of anybody else's to delete here.
    if (threeD)
        DetectEax();
    mInitialized = true;
    return result;
}

// With enumeration on, takes the device picked by ChooseDevice; otherwise opens the one named by
// mDeviceGuid. If that gives nothing, the default device is tried. On failure no device or primary
// buffer is left behind.
bool SoundManager::OpenDevice(HWND window, DWORD primaryFlags, bool threeD)
{
    bool haveDevice = false;
    if (mEnumerateDevices)
    {
        DeviceChoice choice;
        DirectSoundEnumerateA(ChooseDevice, &choice);
        if (choice.found)
        {
            mDeviceGuid = choice.guid;
            mDeviceFound = true;
            mDirectSound = choice.directSound;
            haveDevice = true;
        }
    }
    else
    {
        HRESULT hr = DirectSoundCreate(&mDeviceGuid, &mDirectSound, nullptr);
        if (FAILED(hr))
        {
            mDirectSound = nullptr;
            gLogStream << "   error code is " << static_cast<int32_t>(hr) << "\n";
            gLogStream.Flush();
        }
        else
            haveDevice = true;
    }
    if (!haveDevice)
    {
        HRESULT hr = DirectSoundCreate(nullptr, &mDirectSound, nullptr);
        if (FAILED(hr))
        {
            mDirectSound = nullptr;
            gLogStream << "ERROR creating primary DirectSound device: error code is " << static_cast<int32_t>(hr)
                       << "\n";
            gLogStream.Flush();
            return false;
        }
    }
    LogSoundOutput();

    // A primary buffer is described with size 0 and no format; Initialize sets the format
    // afterwards, which needs the priority level asked for below. DSBCAPS_CTRL3D is what lets
    // Attach find a listener on it.
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), primaryFlags | DSBCAPS_PRIMARYBUFFER | (threeD ? DSBCAPS_CTRL3D : 0u), 0,
                      0, nullptr};
    if (FAILED(mDirectSound->SetCooperativeLevel(window, DSSCL_PRIORITY)) ||
        FAILED(mDirectSound->CreateSoundBuffer(&desc, &mPrimaryBuffer, nullptr)) || !mPrimaryBuffer)
    {
        mPrimaryBuffer = nullptr;
        mDirectSound->Release();
        mDirectSound = nullptr;
        return false;
    }
    return true;
}

// Asks a throwaway 3D buffer for the EAX listener properties. It is 8 bytes long, 1 ms of 8-bit
// mono at 8000 Hz, and is never played; only the flag outlives the call.
void SoundManager::DetectEax()
{
    mEaxSupported = false;
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_STATIC | DSBCAPS_CTRL3D, 8, 0, &format};
    IDirectSoundBuffer* probe = nullptr;
    if (mDirectSound && SUCCEEDED(mDirectSound->CreateSoundBuffer(&desc, &probe, nullptr)) && probe)
    {
        IKsPropertySet* properties = nullptr;
        if (SUCCEEDED(probe->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&properties))) &&
            properties)
        {
            ULONG support = 0;
            if (SUCCEEDED(properties->QuerySupport(DSPROPSETID_EAX_ListenerProperties, 0, &support)))
            {
                // Reading and writing must both be supported: with one of the two bits missing,
                // the masked value differs from both and the flag stays false.
                ULONG both = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
                mEaxSupported = (support & both) == both;
            }
            properties->Release();
        }
        probe->Release();
    }
    gLogStream << (mEaxSupported ? "EAX Support detected" : "EAX Support not available") << "\n";
    gLogStream.Flush();
}

// Works on a half-built manager too, since the pointers are checked; Initialize relies on this
// when the listener cannot be attached. The sounds go first, because their buffers belong to the
// device and their temporary files lie in the folder removed near the end.
void SoundManager::Shutdown()
{
    DeleteAllSounds();
    mNameTable.reset();
    mListener.reset();
    mThreeD = false;
    if (mPrimaryBuffer)
        mPrimaryBuffer->Release();
    mPrimaryBuffer = nullptr;
    // Streams kept for their holders let go of their buffers first.
    for (auto& stream : mRetiredStreams)
        stream->Reset();
    if (mDirectSound)
        mDirectSound->Release();
    mDirectSound = nullptr;
    mCDAudio.reset();
    RemoveSoundTempFolder();
    mInitialized = false;
}

// ---- settings --------------------------------------------------------------

void SoundManager::SetSoundFolder(const char* folder)
{
    if (!folder)
        folder = "";
    // A folder too long for the array is cut short and still ends with a zero.
    std::snprintf(mSoundFolder, sizeof(mSoundFolder), "%s", folder);
}

void SoundManager::SetListenerPosition(const Vector3& position)
{
    // Kept even without a listener, because DistanceSquared measures from it.
    mListenerPosition = position;
    if (mThreeD && mListener)
        mListener->SetPosition(position);
}

void SoundManager::SetListenerOrientation(const Transform& transform)
{
    if (mThreeD && mListener)
        mListener->SetOrientation(transform);
}

bool SoundManager::SetDistanceFactor(float factor)
{
    return mThreeD && mListener && mListener->SetDistanceFactor(factor);
}

bool SoundManager::SetDopplerFactor(float factor)
{
    // Accepts 0 to 10 inclusive; the negated test also turns a NaN away.
    if (!mThreeD || !mListener || !(factor >= 0.0f && factor <= 10.0f))
        return false;
    return mListener->SetDopplerFactor(factor);
}

bool SoundManager::SetRolloffFactor(float factor)
{
    if (!mThreeD || !mListener || !(factor >= 0.0f && factor <= 10.0f))
        return false;
    return mListener->SetRolloffFactor(factor);
}

// ---- creating sounds -------------------------------------------------------

SoundBuffer* SoundManager::CreateSound(const char* name, DWORD flags, bool threeD, bool streamed, bool deferred)
{
    // Tries a free instance first, then a duplicate of a loaded one, and reads the file only when
    // neither can be had. A sound from the name table comes back with mInUse set, which keeps
    // other callers from getting it until it has finished or is released.
    if (!name || !*name || !mInitialized)
        return nullptr;
    if (mUseSoundFolder && !IsContainedPath(name))
    {
        gLogStream << "SoundManager: refusing sound name outside the sound folder: " << name << "\n";
        gLogStream.Flush();
        return nullptr;
    }
    // The name table and the stream slots are compared in lower case, so Door.wav and door.wav are
    // one sound.
    String lower(name);
    lower.ToLower();

    if (streamed)
    {
        // A new stream replaces one of the same name.
        for (int slot = 0; slot < kStreamSlots; ++slot)
            if (mStreamSlots[slot] && mStreamSlots[slot]->GetName() == lower)
                RetireStream(slot);
        // Streams live in their slots, not in the name table, and their size is not added to
        // mMemoryUsed here.
        return CreateSoundBuffer(lower, flags, threeD, true, deferred);
    }

    if (!mNameTable)
        mNameTable = std::make_unique<SoundNameTable>(kDefaultTableSize);
    int index = mNameTable->Find(lower);
    // An instance whose data is in memory: a new one shares it.
    SoundBuffer* loaded = nullptr;
    if (index >= 0)
    {
        for (SoundBuffer* sound : mNameTable->List(index))
        {
            // Held sounds (until the next reap, most of a busy list) cannot
            // be taken; once a loaded one is found they tell nothing more,
            // and the device is never asked whether they play.
            const bool held = sound->mInUse;
            if (held && loaded)
                continue;
            // FlagsMatch accepts an instance that has more flags than asked for, but not one that
            // lacks any.
            if (sound->Is3D() != threeD || !sound->FlagsMatch(flags))
                continue;
            if (!held && !sound->IsPlaying())
            {
                sound->mInUse = true;
                return sound;
            }
            if (!loaded && sound->GetBuffer() && !sound->IsDataReleased())
                loaded = sound;
        }
    }

    SoundBuffer* sound = loaded ? DuplicateBuffer(*loaded) : nullptr;
    if (!sound)
        sound = CreateSoundBuffer(lower, flags, threeD, false, deferred);
    if (!sound)
        return nullptr;
    if (index < 0)
    {
        index = mNameTable->Insert(lower);
        if (index < 0)
        {
            // A full table: the sound could never be found again, so it is
            // not made at all.
            gLogStream << "SoundManager: sound table full, cannot load " << static_cast<const char*>(lower) << "\n";
            gLogStream.Flush();
            delete sound;
            return nullptr;
        }
    }
    // A deferred sound that is still unread has size 0 and adds nothing; StartBuffer or PlayNamed
    // adds its size once the data is in memory.
    mMemoryUsed += sound->GetSize();
    sound->mInUse = true;
    mNameTable->List(index).push_front(sound);
    return sound;
}

SoundBuffer* SoundManager::NewPlainOr3DBuffer(bool threeD) const
{
    if (!threeD)
        return new SoundBuffer();
    auto* sound3D = new Sound3DBuffer();
    // Set before the sound is handed out, because positions sent to the device are converted by
    // this flag.
    sound3D->SetAxisSwap(mAxisSwap);
    sound3D->SetFacing(mAxisSwap ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(0.0f, 0.0f, 1.0f));
    return sound3D;
}

// Returns null when the device refuses the duplicate; CreateSound then loads the sound by name
// instead.
SoundBuffer* SoundManager::DuplicateBuffer(const SoundBuffer& source)
{
    SoundBuffer* sound = NewPlainOr3DBuffer(source.Is3D());
    if (!sound->Duplicate(source))
    {
        delete sound;
        return nullptr;
    }
    // Starts as a freshly read instance would: full volume, centred, no
    // settings taken over from the one it shares the data of.
    sound->mReleasable = true;
    sound->mFadeTarget = 100.0f;
    sound->mPriorityKey = 0.0f;
    sound->GetBuffer()->SetVolume(DSBVOLUME_MAX);
    sound->GetBuffer()->SetPan(DSBPAN_CENTER);
    return sound;
}

SoundBuffer* SoundManager::CreateSoundBuffer(const char* name, DWORD flags, bool threeD, bool streamed,
                                             bool deferred)
{
    if (!mNameTable)
        mNameTable = std::make_unique<SoundNameTable>(kDefaultTableSize);
    // A stream has no place in space: streamed wins over threeD.
    SoundBuffer* sound = streamed ? new StreamingSoundBuffer() : NewPlainOr3DBuffer(threeD);

    // Loaded before a slot is looked for, so a file that cannot be opened costs no other stream
    // its place.
    if (!sound->Load(name, mUseSoundFolder ? mSoundFolder : nullptr, mDirectSound, deferred, flags))
    {
        delete sound;
        ReportUnloadable(name);
        return nullptr;
    }
    if (!streamed)
        return sound;

    auto* stream = static_cast<StreamingSoundBuffer*>(sound);
    int slot = -1;
    for (int i = 0; i < kStreamSlots && slot < 0; ++i)
        if (!mStreamSlots[i])
            slot = i;
    // All slots taken: a stream that has played and stopped makes room.
    for (int i = 0; i < kStreamSlots && slot < 0; ++i)
    {
        if (mStreamSlots[i]->WasStarted() && !mStreamSlots[i]->IsPlaying())
        {
            RetireStream(i);
            slot = i;
        }
    }
    if (slot < 0)
    {
        gLogStream << "SoundManager: " << kStreamSlots << " streams playing, cannot stream " << name << "\n";
        gLogStream.Flush();
        delete stream;
        return nullptr;
    }
    mStreamSlots[slot] = stream;
    return stream;
}

// Logs a failing name once, so a sound asked for again and again does not fill the log. After
// kUnloadableLimit different names, further ones are passed over in silence.
void SoundManager::ReportUnloadable(const char* name)
{
    const std::string key(name != nullptr ? name : "");
    if (std::find(mUnloadableLogged.begin(), mUnloadableLogged.end(), key) != mUnloadableLogged.end() ||
        mUnloadableLogged.size() >= kUnloadableLimit)
        return;
    mUnloadableLogged.push_back(key);
    const String path = mUseSoundFolder ? String(mSoundFolder) + key.c_str() : String(key.c_str());
    gLogStream << "SoundManager: " << (FileExistsResolved(path) ? "cannot load the sound " : "no sound file ")
               << static_cast<const char*>(path) << ": it is not played\n";
    gLogStream.Flush();
}

StreamingSoundBuffer* SoundManager::GetStreamSlot(int slot) const
{
    return slot >= 0 && slot < kStreamSlots ? mStreamSlots[slot] : nullptr;
}

// Empties the slot but keeps the object: whoever got it from CreateSound may still hold the
// pointer, and then has a reset stream instead of freed memory. ReleaseSound comes first, to stop
// the stream and take it off the playing list before its buffer goes.
void SoundManager::RetireStream(int slot)
{
    StreamingSoundBuffer* stream = mStreamSlots[slot];
    mStreamSlots[slot] = nullptr;
    if (!stream)
        return;
    ReleaseSound(stream);
    stream->Reset();
    mRetiredStreams.emplace_back(stream);
}

void SoundManager::DeleteStreamedSounds()
{
    for (int slot = 0; slot < kStreamSlots; ++slot)
        RetireStream(slot);
}

void SoundManager::DeleteAllSounds()
{
    // Runs first, while the sounds still exist.
    OnDeletingSounds();
    if (mNameTable)
    {
        for (int index = 0; index < mNameTable->Size(); ++index)
        {
            for (SoundBuffer* sound : mNameTable->List(index))
            {
                char line[MAX_PATH + 64];
                std::snprintf(line, sizeof(line), "Deleting sound %d -- name %s\n", index,
                              sound->GetName().Length() ? static_cast<const char*>(sound->GetName()) : "");
                OutputDebugStringA(line);
                if (sound->IsPlaying())
                    sound->Stop();
                // Unlike a stream, a table sound is destroyed outright: pointers handed out by
                // CreateSound are dead after this. The voice lists still hold such pointers until
                // they are cleared below, so nothing may walk them in between.
                delete sound;
            }
        }
        mNameTable->Clear();
    }
    mMemoryUsed = 0;
    mWaitingVoices.clear();
    mActiveVoices.clear();
    mPlaying2D.clear();
    DeleteStreamedSounds();
}

// ---- playing ---------------------------------------------------------------

float SoundManager::DistanceSquared(SoundBuffer* sound) const
{
    if (!sound || !sound->Is3D())
        return 0.0f;
    // The square is enough for ordering and for the audible test, and saves a root. A sound at
    // (30, 40, 0) with the listener at the origin gives 2500, which is within an audible distance
    // of 60 (3600).
    Vector3 d = static_cast<Sound3DBuffer*>(sound)->GetPosition() - mListenerPosition;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The key is read in two ways. When sorting by distance it is a squared distance and the smaller
// one wins; otherwise the larger key wins and equal keys go to the nearer sound. Two equal sounds
// give false both ways round, as std::stable_sort requires.
bool SoundManager::ComesBefore(SoundBuffer* a, SoundBuffer* b) const
{
    if (mSortByDistance)
        return a->mPriorityKey < b->mPriorityKey;
    if (a->mPriorityKey > b->mPriorityKey)
        return true;
    return a->mPriorityKey == b->mPriorityKey && DistanceSquared(a) < DistanceSquared(b);
}

// Puts the sound before the first entry it beats, so equals keep their order of arrival: by
// distance, a key of 9 put into 4, 9, 16 lands after the old 9. Without a voice limit there is no
// ranking and it goes to the front. A sound already in the list keeps its place.
void SoundManager::InsertByPriority(std::vector<SoundBuffer*>& list, SoundBuffer* sound)
{
    if (Contains(list, sound))
        return;
    if (mMaxVoices < 0)
    {
        list.insert(list.begin(), sound);
        return;
    }
    auto it = list.begin();
    while (it != list.end() && !ComesBefore(sound, *it))
        ++it;
    list.insert(it, sound);
}

bool SoundManager::StartBuffer(SoundBuffer* sound, float volume, bool loop)
{
    if (mScaleVolume)
        volume *= mVolumeScale;
    // A playing sound is not restarted; it has to be stopped first.
    if (sound->IsPlaying())
        return false;
    bool wasReleased = sound->IsDataReleased();
    if (wasReleased && !Reload(sound))
        return false;
    bool ok = sound->Play(volume, loop);
    // Data that was read back counts as used memory again, even if Play itself failed, because it
    // is loaded either way.
    if (wasReleased && !sound->IsDataReleased())
        mMemoryUsed += sound->GetSize();
    return ok;
}

// Looks through the sound's own name list for a loaded twin, to share its samples instead of
// reading the file. The sound itself may be in that list too, but CanShareFrom turns it down.
bool SoundManager::Reload(SoundBuffer* sound)
{
    if (!sound->IsDataReleased() || !mNameTable)
        return sound->EnsureLoaded();
    const int index = mNameTable->Find(sound->GetName());
    if (index >= 0)
    {
        for (const SoundBuffer* twin : mNameTable->List(index))
        {
            if (sound->CanShareFrom(twin))
                return sound->EnsureLoaded(twin);
        }
    }
    return sound->EnsureLoaded();
}

bool SoundManager::Play(SoundBuffer* sound, float volume, bool loop)
{
    if (!sound)
        return false;
    // Stored up front, because a sound that has to wait is started later by GiveVoices from these
    // stored values.
    sound->SetVolume(volume);
    sound->SetLoop(loop);
    // Under a voice limit a 3D sound only joins the waiting list, so true means queued, not heard.
    // The next Update decides whether it gets a voice.
    if (sound->Is3D() && mMaxVoices >= 0)
    {
        if (mSortByDistance)
            sound->mPriorityKey = DistanceSquared(sound);
        InsertByPriority(mWaitingVoices, sound);
        return true;
    }
    bool ok = StartBuffer(sound, volume, loop);
    if (ok)
    {
        if (sound->Is3D())
            InsertByPriority(mActiveVoices, sound);
        else if (!Contains(mPlaying2D, sound))
            mPlaying2D.insert(mPlaying2D.begin(), sound);
    }
    return ok;
}

bool SoundManager::PlayNamed(const char* name, float volume, bool loop)
{
    // The caller gets no pointer, so nobody else can release this sound: Reap frees it when it
    // ends, and the failure paths below clear mInUse themselves, or the instance would stay taken.
    SoundBuffer* sound = CreateSound(name, 0, false, false, true);
    if (!sound)
        return false;
    bool wasReleased = sound->IsDataReleased();
    if (!Reload(sound))
    {
        sound->mInUse = false;
        return false;
    }
    // Counted here, because StartBuffer will find the data loaded and add nothing.
    if (wasReleased)
        mMemoryUsed += sound->GetSize();
    sound->SetVolume(volume);
    sound->SetLoop(loop);
    if (!StartBuffer(sound, volume, loop))
    {
        sound->mInUse = false;
        return false;
    }
    if (!Contains(mPlaying2D, sound))
        mPlaying2D.insert(mPlaying2D.begin(), sound);
    return true;
}

// Takes the sound off its list and stops it. mInUse is cleared once the device no longer reports
// it playing; CreateSound may then hand a table sound to someone else, so the caller should drop
// its pointer.
void SoundManager::ReleaseSound(SoundBuffer* sound)
{
    if (!sound)
        return;
    if (sound->Is3D())
    {
        if (Remove(mActiveVoices, sound))
        {
            bool stopped = sound->Stop();
            if (!sound->IsPlaying())
                sound->mInUse = false;
            if (stopped)
                return;
        }
        if (Remove(mWaitingVoices, sound))
            sound->Stop();
    }
    else if (Remove(mPlaying2D, sound))
        sound->Stop();
    else
        sound->Stop();
    if (!sound->IsPlaying())
        sound->mInUse = false;
}

// ---- per-frame step --------------------------------------------------------

void SoundManager::ResortVoices()
{
    // The keys are refreshed before sorting, as the listener and the sounds may have moved. Update
    // calls this only when sorting by distance; in the other mode it would overwrite the
    // priorities.
    for (SoundBuffer* sound : mWaitingVoices)
        sound->mPriorityKey = DistanceSquared(sound);
    for (SoundBuffer* sound : mActiveVoices)
        sound->mPriorityKey = DistanceSquared(sound);
    auto before = [this](SoundBuffer* a, SoundBuffer* b) { return ComesBefore(a, b); };
    // A stable sort leaves sounds at equal distance in their order, so they do not trade places
    // from frame to frame.
    std::stable_sort(mWaitingVoices.begin(), mWaitingVoices.end(), before);
    std::stable_sort(mActiveVoices.begin(), mActiveVoices.end(), before);
}

// Collects the sounds that have ended. One-shots are freed through mInUse, while a looping 3D
// sound that stopped or went out of range moves to the waiting list, where GiveVoices can pick it
// up under a voice limit. With an audible distance of 100 the limit is 10000, so a sound 120 away
// (14400) is stopped.
void SoundManager::Reap()
{
    for (auto it = mPlaying2D.begin(); it != mPlaying2D.end();)
    {
        if (!(*it)->IsPlaying())
        {
            (*it)->mInUse = false;
            it = mPlaying2D.erase(it);
        }
        else
            ++it;
    }
    float audible = mAudibleDistance * mAudibleDistance;
    std::vector<SoundBuffer*> moved;
    for (auto it = mActiveVoices.begin(); it != mActiveVoices.end();)
    {
        SoundBuffer* sound = *it;
        if (!sound->IsPlaying() || DistanceSquared(sound) > audible)
        {
            sound->Stop();
            it = mActiveVoices.erase(it);
            if (sound->GetLoop())
                moved.push_back(sound);
            else
                sound->mInUse = false;
        }
        else
            ++it;
    }
    for (SoundBuffer* sound : moved)
        InsertByPriority(mWaitingVoices, sound);
}

void SoundManager::GiveVoices()
{
    float audible = mAudibleDistance * mAudibleDistance;
    // A sound that wins a voice leaves the waiting list, so the walk always
    // looks at its head until one stops it.
    while (!mWaitingVoices.empty())
    {
        SoundBuffer* candidate = mWaitingVoices.front();
        // When sorted by distance, everything behind this one is at least as far away.
        if (DistanceSquared(candidate) > audible)
            break;
        // With all voices taken, the candidate must beat the last active sound, the weakest one.
        // By distance, with two voices at keys 100 and 400, a candidate of 225 pushes out the 400
        // and leaves 100 and 225. The test for an empty list guards back() when the limit is 0.
        if (static_cast<int>(mActiveVoices.size()) >= mMaxVoices)
        {
            if (mActiveVoices.empty() || !ComesBefore(candidate, mActiveVoices.back()))
                break;
            SoundBuffer* last = mActiveVoices.back();
            mActiveVoices.pop_back();
            last->Stop();
            // The candidate leaves the head before the loser is queued, while begin() is still
            // sure to be the candidate.
            mWaitingVoices.erase(mWaitingVoices.begin());
            if (last->GetLoop())
                InsertByPriority(mWaitingVoices, last);
            else
                last->mInUse = false;
        }
        else
            mWaitingVoices.erase(mWaitingVoices.begin());
        InsertByPriority(mActiveVoices, candidate);
        // The result is not looked at: a sound that failed to start holds its voice until the next
        // Reap finds it not playing.
        StartBuffer(candidate, candidate->GetVolume(), candidate->GetLoop());
    }
    // Past the stopping point only the looping sounds wait on.
    for (auto it = mWaitingVoices.begin(); it != mWaitingVoices.end();)
    {
        // A one-shot that found no voice this time is dropped rather than played late.
        if (!(*it)->GetLoop())
        {
            (*it)->mInUse = false;
            it = mWaitingVoices.erase(it);
        }
        else
            ++it;
    }
}

void SoundManager::Update(float dt, bool manageMemory)
{
    if (!mInitialized)
        return;
    // The order matters: sorting gives the later steps current keys, Reap frees the voices of
    // finished sounds, and only then does GiveVoices hand them out.
    if (mSortByDistance && mMaxVoices >= 0)
        ResortVoices();
    Reap();
    if (mMaxVoices >= 0)
        GiveVoices();
    mElapsed += dt;
    if (manageMemory)
        ManageMemory(dt);
    // Comes last, so that the deferred changes made up to now take effect at one moment.
    if (mThreeD && mListener)
        mListener->Commit();
}

void SoundManager::ManageMemory(float dt)
{
    // The walk over the table is made only when the countdown runs out, half a second after the
    // previous one as a rule, and not in each frame.
    mPurgeCountdown -= dt;
    if (mPurgeCountdown > 0.0f)
        return;
    mPurgeCountdown = kPurgeInterval;
    if (!mNameTable)
        return;
    if (mMemoryMode == kMemoryIdleRelease)
    {
        for (int index = 0; index < mNameTable->Size(); ++index)
        {
            for (SoundBuffer* sound : mNameTable->List(index))
            {
                if (sound->IsDataReleased() || !sound->GetBuffer() || !sound->mReleasable)
                    continue;
                sound->mIdleTime += dt;
                // Unload refuses a playing sound and restarts its idle count, so data is not taken
                // away in mid-play. GetSize still gives the old size afterwards, which is the
                // amount to subtract.
                if (sound->mIdleTime > mIdleLimit && sound->Unload(mSoundsOnCd))
                    mMemoryUsed -= sound->GetSize();
            }
        }
        return;
    }
    // The other mode acts only above the budget and gives back at most three sounds a step, which
    // spreads the work over several steps.
    if (mMemoryUsed <= mMemoryBudget)
        return;
    int released = 0;
    for (int index = 0; index < mNameTable->Size() && released < kPurgesPerStep; ++index)
    {
        for (SoundBuffer* sound : mNameTable->List(index))
        {
            if (released >= kPurgesPerStep)
                break;
            if (sound->IsDataReleased() || !sound->GetBuffer() || !sound->mReleasable || sound->IsPlaying())
                continue;
            if (mElapsed - sound->mIdleTime <= mIdleLimit)
                continue;
            if (sound->Unload(mSoundsOnCd))
            {
                mMemoryUsed -= sound->GetSize();
                ++released;
            }
        }
    }
    // Fewer than three means the walk reached the end of the table without finding more to
    // release, so the next try waits 2 seconds instead of half a second.
    if (released < kPurgesPerStep)
        mPurgeCountdown = kPurgeBackoff;
}

// Counts afresh from the name table, so streams are left out. With includeUnloaded an unloaded
// sound adds its last known size, while a deferred one that was never read adds 0. Instances that
// share samples each count in full.
int64_t SoundManager::GetLoadedSoundBytes(bool includeUnloaded) const
{
    int64_t total = 0;
    if (!mNameTable)
        return 0;
    for (int index = 0; index < mNameTable->Size(); ++index)
        for (SoundBuffer* sound : mNameTable->List(index))
            if (includeUnloaded || !sound->IsDataReleased())
                total += sound->GetSize();
    return total;
}
