/*
 * Plays a sound file through a looping DirectSound ring that a worker thread refills chunk by
 * chunk. Load only notes the path; Play has Open read the file into the ring, starts the worker
 * and then the buffer, whose position events wake WorkerMain to call Refill. Playback ends when
 * Refill has counted enough played bytes or when the buffer is stopped. mLock guards state shared
 * with the worker, so it must not be held while joining a worker that may be waiting for it.
 */
#include "sound/StreamingSoundBuffer.h"

#include <algorithm>
#include <cstring>

namespace
{
// Flags of the ring: notifications, volume, pan, frequency and the precise
// play cursor.
constexpr DWORD kRingFlags = DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN |
                             DSBCAPS_CTRLFREQUENCY | DSBCAPS_GETCURRENTPOSITION2;
// At the end of a file that does not loop, this many of the last bytes read
// are silenced as well, so that the sound does not end on a click.
constexpr int32_t kTailSilenceBytes = 256;
}

StreamingSoundBuffer::StreamingSoundBuffer() = default;

StreamingSoundBuffer::~StreamingSoundBuffer()
{
    StreamingSoundBuffer::Reset();
}

// Succeeds even when the file does not exist, since nothing is opened before the first Play. Reset
// runs ahead of the lock because it takes mLock itself.
bool StreamingSoundBuffer::Load(const char* name, const char* folder, IDirectSound* directSound, bool, DWORD flags)
{
    Reset();
    if (!name)
        return false;
    std::lock_guard<std::mutex> lock(mLock);
    mDirectSound = directSound;
    mCreationFlags = flags;
    mName = name;
    mPath = folder ? String(folder) + name : String(name);
    mLoaded = true;
    return true;
}

void StreamingSoundBuffer::Reset()
{
    // The worker must be gone before the file and the notify interface are released, and it may
    // need mLock to finish, so both calls come before the lock.
    StopBuffer();
    JoinWorker();
    std::lock_guard<std::mutex> lock(mLock);
    mFile.CloseHandle();
    mFileOpen = false;
    if (mNotify)
        mNotify->Release();
    mNotify = nullptr;
    SoundBuffer::Reset();
    mFinished = false;
    mDataExhausted = false;
    mStarted = false;
    mPlaying = false;
}

void StreamingSoundBuffer::Silence(void* data, DWORD bytes) const
{
    // 8-bit samples are unsigned with their midpoint at 0x80; 16-bit ones are signed and rest at
    // zero.
    if (data && bytes)
        std::memset(data, mFormat.wBitsPerSample == 8 ? 0x80 : 0x00, bytes);
}

bool StreamingSoundBuffer::Open()
{
    mFile.CloseHandle();
    int32_t size = mFile.OpenRead(mPath, &mFormat);
    if (size <= 0)
    {
        mFile.CloseHandle();
        return false;
    }
    mDataBytes = size;
    int64_t block = mFormat.nBlockAlign;
    int64_t chunk = static_cast<int64_t>(mBufferSeconds) * mFormat.nSamplesPerSec * block / kChunkCount;
    // Rounds up to whole sample blocks so that no chunk boundary splits one: with 4-byte blocks,
    // 11025 becomes 11028.
    if (chunk % block)
        chunk += block - chunk % block;
    mChunkBytes = static_cast<int32_t>(chunk);
    mBufferBytes = kChunkCount * mChunkBytes;

    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), kRingFlags, static_cast<DWORD>(mBufferBytes), 0, &mFormat};
    IDirectSoundBuffer* buffer = nullptr;
    if (!mDirectSound || FAILED(mDirectSound->CreateSoundBuffer(&desc, &buffer, nullptr)) || !buffer)
    {
        mFile.CloseHandle();
        return false;
    }
    IDirectSoundNotify* notify = nullptr;
    if (FAILED(buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify))) || !notify)
    {
        buffer->Release();
        mFile.CloseHandle();
        return false;
    }
    mDataExhausted = false;
    mWriteOffset = 0;

    // Prefill the whole ring; a file shorter than that is padded with silence.
    mLoop = false;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    if (FAILED(buffer->Lock(0, static_cast<DWORD>(mBufferBytes), &p1, &n1, &p2, &n2, 0)))
    {
        notify->Release();
        buffer->Release();
        mFile.CloseHandle();
        return false;
    }
    int32_t got = std::max(0, mFile.Read(p1, static_cast<int32_t>(n1)));
    // Only a file shorter than one chunk counts as exhausted already; a longer one that ends
    // inside the ring is noticed by a later short read in Refill.
    if (got < mChunkBytes)
        mDataExhausted = true;
    if (static_cast<DWORD>(got) < n1)
        Silence(static_cast<uint8_t*>(p1) + got, n1 - static_cast<DWORD>(got));
    buffer->Unlock(p1, n1, p2, n2);
    // Filling the whole ring brings the offset back to 0, so the first refill replaces the first
    // chunk, which has been played by then.
    mWriteOffset = static_cast<int32_t>((static_cast<int64_t>(mWriteOffset) + n1) % mBufferBytes);
    mPlayedBytes = 0;
    mLastPlayCursor = 0;
    mRefilledBytes = n1;

    // The old buffer is given up only after every step that can fail, so a failed open leaves it
    // in place.
    if (mBuffer)
        mBuffer->Release();
    mBuffer = buffer;
    mNotify = notify;
    mSize = size;
    mDuration = static_cast<float>(size) / static_cast<float>(mFormat.nAvgBytesPerSec);
    mFrequency = static_cast<int32_t>(mFormat.nSamplesPerSec);
    mFinished = false;
    mLoop = false;
    mFileOpen = true;
    return true;
}

bool StreamingSoundBuffer::StartWorker()
{
    // A signal left over from an earlier play would otherwise wake the new worker at once, and a
    // stop signal would end it.
    mChunkEvent.Reset();
    mStopEvent.Reset();
    mQuit = false;
    DSBPOSITIONNOTIFY positions[kChunkCount + 1];
    // One event falls at each chunk boundary. The end of the ring is not a valid offset, so the
    // last uses the final byte: four chunks of 1000 bytes give 1000, 2000, 3000 and 3999.
    for (int k = 1; k < kChunkCount; ++k)
        positions[k - 1] = DSBPOSITIONNOTIFY{static_cast<DWORD>(mChunkBytes) * k, &mChunkEvent};
    positions[kChunkCount - 1] = DSBPOSITIONNOTIFY{static_cast<DWORD>(mBufferBytes) - 1, &mChunkEvent};
    positions[kChunkCount] = DSBPOSITIONNOTIFY{DSBPN_OFFSETSTOP, &mStopEvent};

    // The worker keeps the buffer alive with a reference of its own.
    mBuffer->AddRef();
    mWorker = std::thread(&StreamingSoundBuffer::WorkerMain, this, mBuffer);
    if (FAILED(mNotify->SetNotificationPositions(kChunkCount + 1, positions)))
    {
        // The worker takes no lock on its way out, so it can be waited for here.
        JoinWorker();
        return false;
    }
    return true;
}

void StreamingSoundBuffer::JoinWorker()
{
    if (!mWorker.joinable())
        return;
    // Set before the event, so that the woken worker sees it and leaves without touching mLock.
    mQuit = true;
    mStopEvent.Set();
    mWorker.join();
    mQuit = false;
}

// A sound already playing is left alone, and the new volume and loop are ignored. The worker and
// its notifications are set up before the buffer starts, as DirectSound accepts positions only
// while it is stopped.
bool StreamingSoundBuffer::Play(float volume, bool loop)
{
    if (mPlaying)
        return true;
    // A worker of an earlier play has ended, or is told to end now.
    JoinWorker();
    std::unique_lock<std::mutex> lock(mLock);
    mStopped = false;
    mPlaying = true;
    mStarted = true;
    if ((!mFileOpen && !Open()) || !mBuffer || !StartWorker())
    {
        lock.unlock();
        mPlaying = false;
        return false;
    }
    mBuffer->SetCurrentPosition(0);
    mLastPlayCursor = 0;
    mFinished = false;
    mVolume = 100.0f;
    SetVolume(volume);
    // Must follow Open, which clears mLoop.
    mLoop = loop;
    // The ring always loops; the end of the stream is found by counting.
    if (FAILED(mBuffer->Play(0, 0, DSBPLAY_LOOPING)))
    {
        // Unlocked before the join, since the worker could be waiting for mLock.
        lock.unlock();
        mPlaying = false;
        JoinWorker();
        return false;
    }
    lock.unlock();
    mIdleTime = 0.0f;
    return mPlaying;
}

// Does not wait for the worker, because the worker calls this itself on its way out. Once mStopped
// is set, further calls return true without touching the buffer.
bool StreamingSoundBuffer::StopBuffer()
{
    if (mStopped)
        return true;
    mStopped = true;
    bool result = mBuffer && SUCCEEDED(mBuffer->Stop());
    mPlaying = false;
    return result;
}

bool StreamingSoundBuffer::Stop()
{
    bool result = StopBuffer();
    JoinWorker();
    return result;
}

int64_t StreamingSoundBuffer::GetPlayedBytes() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mPlayedBytes;
}

void StreamingSoundBuffer::WorkerMain(IDirectSoundBuffer* buffer)
{
    NotifyEvent* events[2] = {&mChunkEvent, &mStopEvent};
    for (;;)
    {
        int which = NotifyEvent::WaitAny(events, 2);
        // Checked before locking, so that a worker told to quit can be joined even by a caller
        // holding mLock, as StartWorker does.
        if (which < 0 || mQuit || mFinished)
            break;
        std::lock_guard<std::mutex> lock(mLock);
        if (which == 1)
        {
            // The buffer stopped at its stop position.
            mFinished = true;
            break;
        }
        if (!Refill(buffer))
            break;
    }
    // However the worker ends, the buffer does not go on looping.
    StopBuffer();
    buffer->Release();
}

bool StreamingSoundBuffer::Refill(IDirectSoundBuffer* buffer)
{
    DWORD cursor = 0;
    if (FAILED(buffer->GetCurrentPosition(&cursor, nullptr)))
        return false;
    // A cursor behind the last one has wrapped: from 900 to 100 in a ring of 1000 is 200 bytes.
    // This holds only while wake-ups come less than one lap apart.
    int64_t played = cursor >= mLastPlayCursor ? static_cast<int64_t>(cursor) - mLastPlayCursor
                                               : static_cast<int64_t>(cursor) + mBufferBytes - mLastPlayCursor;
    mPlayedBytes += played;
    mLastPlayCursor = cursor;

    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    // The offset is a multiple of the chunk size and the ring holds whole chunks, so the range
    // does not wrap and the data below goes into the first part alone.
    if (FAILED(buffer->Lock(static_cast<DWORD>(mWriteOffset), static_cast<DWORD>(mChunkBytes), &p1, &n1, &p2, &n2,
                            0)))
        return false;
    if (mDataExhausted)
    {
        Silence(p1, n1);
        Silence(p2, n2);
        buffer->Unlock(p1, n1, p2, n2);
        mRefilledBytes += mChunkBytes;
        // For data longer than a chunk the flag is set one chunk early, because WorkerMain acts on
        // it only at its next wake-up. With 4500 bytes and chunks of 1000, it is set once 3500
        // have played.
        if (mPlayedBytes >= mDataBytes || (mDataBytes > mChunkBytes && mPlayedBytes >= mDataBytes - mChunkBytes))
            mFinished = true;
        return true;
    }
    auto* out = static_cast<uint8_t*>(p1);
    int32_t want = static_cast<int32_t>(n1);
    int32_t got = std::max(0, mFile.Read(out, want));
    if (got < want)
    {
        if (mLoop)
        {
            // Start the data over until the chunk is full; an empty or
            // unreadable file gives silence instead of spinning.
            while (got < want && mFile.RewindData())
            {
                int32_t more = mFile.Read(out + got, want - got);
                if (more <= 0)
                    break;
                got += more;
            }
            if (got < want)
                Silence(out + got, static_cast<DWORD>(want - got));
        }
        else
        {
            mDataExhausted = true;
            // With 600 of 1000 bytes read, silence starts at 344 and covers 656 bytes; with 100
            // read, the whole chunk is silent.
            int32_t tail = std::min(got, kTailSilenceBytes);
            Silence(out + (got - tail), static_cast<DWORD>(want - (got - tail)));
        }
    }
    buffer->Unlock(p1, n1, p2, n2);
    mWriteOffset = (mWriteOffset + mChunkBytes) % mBufferBytes;
    mRefilledBytes += mChunkBytes;
    return true;
}
