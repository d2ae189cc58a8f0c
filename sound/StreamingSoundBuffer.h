// A long sound played from disk through a ring of 16 chunks (about 3 s). A
// worker thread of its own waits for the play cursor to pass each chunk and
// refills it from the file; at the end of the data it writes silence, and
// once everything has been heard it stops the buffer and ends. A stream plays
// once; the sound manager makes a new one for the next request.
//
// The worker never outlives the stream: Stop, Reset and the destructor wake
// it and wait for it, and every way it ends leaves the buffer stopped.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/dsound/NotifyEvent.h"
#include "sound/SoundBuffer.h"
#include "sound/WaveFile.h"

class StreamingSoundBuffer : public SoundBuffer
{
public:
    static constexpr int kChunkCount = 16;

    StreamingSoundBuffer();
    ~StreamingSoundBuffer() override;

    // Keeps the names only; the file is opened by the first Play.
    bool Load(const char* name, const char* folder, IDirectSound* directSound, bool deferred, DWORD flags) override;
    void Reset() override;
    bool Is3D() const override { return false; }
    // True when the stream plays (or already played).
    bool Play(float volume, bool loop) override;
    // True when the buffer stopped (or was already stopped).
    bool Stop() override;

    // Whether Play has been called since the last Reset.
    bool WasStarted() const { return mStarted; }
    // The worker has seen the whole stream played (or was told to end).
    bool IsFinished() const { return mFinished; }

    // Read by tests and the sound manager.
    int32_t GetChunkBytes() const { return mChunkBytes; }
    int32_t GetBufferBytes() const { return mBufferBytes; }
    // Bytes of the ring written since the start, counting silence: grows by
    // one chunk at each refill.
    int64_t GetRefilledBytes() const { return mRefilledBytes; }
    int64_t GetPlayedBytes() const;

private:
    // Opens the file and builds the ring (lock held).
    bool Open();
    // Sets the notification positions and starts the worker (lock held).
    bool StartWorker();
    // Wakes the worker and waits for it to end.
    void JoinWorker();
    // Stops the DirectSound buffer; what Stop does apart from waiting for the
    // worker (the worker calls it on itself).
    bool StopBuffer();
    void WorkerMain(IDirectSoundBuffer* buffer);
    // One refill after the cursor passed a chunk; false when the buffer
    // cannot be written (lock held).
    bool Refill(IDirectSoundBuffer* buffer);
    // Fills with silence: 0x80 for 8-bit samples, 0 for 16-bit.
    void Silence(void* data, DWORD bytes) const;

    IDirectSoundNotify* mNotify = nullptr;
    WaveFile mFile;
    WAVEFORMATEX mFormat{};
    int32_t mDataBytes = 0;
    NotifyEvent mChunkEvent;
    NotifyEvent mStopEvent;
    int mBufferSeconds = 3;
    int32_t mChunkBytes = 0;
    int32_t mBufferBytes = 0;
    int32_t mWriteOffset = 0;
    int64_t mPlayedBytes = 0;
    DWORD mLastPlayCursor = 0;
    std::atomic<int64_t> mRefilledBytes{0};

    std::atomic<bool> mPlaying{false};
    std::atomic<bool> mStopped{false};
    std::atomic<bool> mFinished{false};
    std::atomic<bool> mFileOpen{false};
    std::atomic<bool> mDataExhausted{false};
    std::atomic<bool> mQuit{false};
    bool mStarted = false;

    // Guards the buffer, the file and the counters against the worker.
    mutable std::mutex mLock;
    std::thread mWorker;
};
