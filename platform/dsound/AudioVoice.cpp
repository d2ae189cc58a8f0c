/*
 * Plays one secondary buffer through an OpenAL source, which Play borrows from the device and
 * which goes back on Stop or at the end of the sound. A static voice uploads its whole sample and
 * lets the source run, so Service only has to notice the end. A ring voice depends on Service
 * being called often: UpdateCursor takes played segments off the source and sets the notification
 * events passed, then QueueAhead copies new segments in. Setters store their value and pass it on
 * only while a source is held, and ApplyAll sends the stored values to a newly taken one.
 */
#include "platform/dsound/AudioVoice.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Segments of a ring queued ahead of the play cursor.
constexpr size_t kQueuedSegments = 4;
// Longest segment, in sample frames.
constexpr uint32_t kSegmentFrames = 1024;

// Any width other than 8 counts as 16-bit and any channel count other than one as stereo, so the
// format must have been checked before the voice is made.
ALenum AlFormat(const WAVEFORMATEX& f)
{
    if (f.nChannels == 1)
        return f.wBitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return f.wBitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// Hundredths of a decibel to an amplitude factor; DSBVOLUME_MIN and below
// are silence.
float Attenuation(LONG hundredths)
{
    // At the floor the result is exactly zero, where the formula would still leave 0.00001.
    if (hundredths <= DSBVOLUME_MIN)
        return 0.0f;
    // 2000 is 100 steps per decibel times the 20 of the amplitude rule: -600 gives 10^-0.3, about
    // 0.5.
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

// Brings either sample width to the signed 16-bit range. Unsigned 8-bit samples centre on 128, so
// 0 becomes -32768, 128 becomes 0 and 255 becomes 32512. For 16 bits the low byte comes first, and
// the cast through int16_t restores the sign.
int32_t Sample(const uint8_t* p, uint16_t bits)
{
    if (bits == 8)
        return (static_cast<int32_t>(p[0]) - 128) * 256;
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

int16_t Scaled(int32_t sample, float gain)
{
    long v = std::lround(static_cast<float>(sample) * gain);
    // PanGains never returns more than 1, so the clamp matters only if a larger gain is ever
    // passed in; without it the cast would then wrap loud samples.
    return static_cast<int16_t>(std::clamp<long>(v, -32768, 32767));
}

// 16-bit stereo frames of PCM samples, each output channel scaled by its
// gain; mono samples go to both channels.
void ToStereo16(const uint8_t* samples, size_t frames, const WAVEFORMATEX& f, AudioVoice::ChannelGains gains,
                std::vector<int16_t>& out)
{
    out.resize(2 * frames);
    size_t width = f.wBitsPerSample / 8;
    // An offset of zero makes a mono frame supply the same sample to both outputs.
    size_t second = f.nChannels == 2 ? width : 0;
    // The exact comparison works because a pan of 0 gives pow(10, 0), which is exactly 1.
    if (gains.left == 1.0f && gains.right == 1.0f)
    {
        // Centred at full volume (every fresh copy): the samples as they are.
        for (size_t i = 0; i < frames; ++i)
        {
            const uint8_t* frame = samples + i * f.nBlockAlign;
            out[2 * i] = static_cast<int16_t>(Sample(frame, f.wBitsPerSample));
            out[2 * i + 1] = static_cast<int16_t>(Sample(frame + second, f.wBitsPerSample));
        }
        return;
    }
    for (size_t i = 0; i < frames; ++i)
    {
        const uint8_t* frame = samples + i * f.nBlockAlign;
        out[2 * i] = Scaled(Sample(frame, f.wBitsPerSample), gains.left);
        out[2 * i + 1] = Scaled(Sample(frame + second, f.wBitsPerSample), gains.right);
    }
}

float Distance(const DS3DVECTOR& a, const DS3DVECTOR& b)
{
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
}

// Only the far channel is turned down, the near one stays at 1: a pan of -1000 gives left 1 and
// right 10^-0.5, about 0.32.
AudioVoice::ChannelGains AudioVoice::PanGains(LONG pan)
{
    // A pan to the left (negative) attenuates the right channel, and the
    // other way round.
    if (pan < 0)
        return {1.0f, Attenuation(pan)};
    return {Attenuation(-pan), 1.0f};
}

// Whether the voice is a ring and whether it is plain follow from the creation flags and stay
// fixed. The device is handed a raw pointer here, so the destructor has to take it back with
// RemoveVoice.
AudioVoice::AudioVoice(AudioDevice& device, std::shared_ptr<AudioSampleData> data, DWORD flags)
    : mDevice(device),
      mData(std::move(data)),
      mFlags(flags),
      mRing((flags & DSBCAPS_STATIC) == 0),
      mPlain((flags & DSBCAPS_CTRL3D) == 0)
{
    mDevice.AddVoice(this);
}

AudioVoice::~AudioVoice()
{
    // Cleared directly instead of through Stop, so destroying a playing voice sets no stop events.
    mPlaying = false;
    ReleaseSource();
    DropPlainCopy();
    // A count of one means no duplicate shares the samples any more. The memory frees itself with
    // the shared pointer, but the AL buffers do not, including the unused copy DropPlainCopy may
    // have kept.
    if (mData.use_count() == 1)
    {
        mDevice.RetireBuffer(mData->alBuffer);
        mData->alBuffer = 0;
        for (const AudioSampleData::PlainCopy& copy : mData->plainCopies)
            mDevice.RetireBuffer(copy.alBuffer);
        mData->plainCopies.clear();
    }
    mDevice.RemoveVoice(this);
}

// ---- source ----------------------------------------------------------------

bool AudioVoice::AcquireSource()
{
    if (mSource)
        return true;
    mSource = mDevice.TakeSource();
    if (!mSource)
        return false;
    // Nothing is attached yet as far as this voice knows, which makes Play attach its buffer.
    mBoundBuffer = 0;
    ApplyAll();
    return true;
}

void AudioVoice::ReleaseSource()
{
    if (!mSource)
        return;
    // The source goes back before the buffers queued on it, since OpenAL refuses to refill or
    // delete a buffer that is still attached to a source.
    mDevice.ReturnSource(mSource);
    mSource = 0;
    mBoundBuffer = 0;
    for (const Segment& segment : mQueue)
        mDevice.ReturnBuffer(segment.buffer);
    mQueue.clear();
}

void AudioVoice::ApplyAll()
{
    ApplyPitch();
    ApplyPlacement();
    ApplyGain();
}

void AudioVoice::ApplyPitch()
{
    if (!mSource)
        return;
    // Pitch is the wanted rate over the recorded one: 44100 on a 22050 Hz sample gives 2.0, and
    // with no frequency set it is 1.0.
    float pitch = static_cast<float>(Frequency()) / static_cast<float>(mData->format.nSamplesPerSec);
    alSourcef(mSource, AL_PITCH, std::clamp(pitch, 0.01f, 10.0f));
}

void AudioVoice::ApplyPlacement()
{
    if (!mSource)
        return;
    // Plain channels go straight to the output channels.
    alSourcei(mSource, AL_DIRECT_CHANNELS_SOFT, mPlain ? AL_TRUE : AL_FALSE);
    if (mPlain || mApplied.mode == DS3DMODE_DISABLE)
    {
        // A 3D buffer with its 3D processing off stays in front of the
        // listener.
        alSourcei(mSource, AL_SOURCE_RELATIVE, AL_TRUE);
        // OpenAL looks along negative z, so -1 is straight ahead.
        alSource3f(mSource, AL_POSITION, 0.0f, 0.0f, mPlain ? 0.0f : -1.0f);
        alSource3f(mSource, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        // Without rolloff the distance has no effect on the loudness.
        alSourcef(mSource, AL_ROLLOFF_FACTOR, 0.0f);
        return;
    }
    const Params3D& p = mApplied;
    alSourcei(mSource, AL_SOURCE_RELATIVE, p.mode == DS3DMODE_HEADRELATIVE ? AL_TRUE : AL_FALSE);
    // DirectSound's z axis points forward and OpenAL's backward, so z changes sign: 5 units ahead
    // becomes -5. The velocity needs the same flip.
    alSource3f(mSource, AL_POSITION, p.position.x, p.position.y, -p.position.z);
    alSource3f(mSource, AL_VELOCITY, p.velocity.x, p.velocity.y, -p.velocity.z);
    alSourcef(mSource, AL_REFERENCE_DISTANCE, p.minDistance);
    alSourcef(mSource, AL_MAX_DISTANCE, p.maxDistance);
    // OpenAL keeps the rolloff per source while DirectSound keeps it on the listener, so
    // ListenerChanged has to send it again.
    alSourcef(mSource, AL_ROLLOFF_FACTOR, mDevice.Listener().rolloffFactor);
}

void AudioVoice::ApplyGain()
{
    if (!mSource)
        return;
    float gain = Attenuation(mVolume);
    // The voice falls silent only beyond the maximum distance; exactly at it the voice is still
    // heard. A head-relative position is already measured from the listener, hence the origin as
    // the other point.
    if (Is3D() && (mFlags & DSBCAPS_MUTE3DATMAXDISTANCE) && mApplied.mode != DS3DMODE_DISABLE)
    {
        DS3DVECTOR origin{0.0f, 0.0f, 0.0f};
        const DS3DVECTOR& from = mApplied.mode == DS3DMODE_HEADRELATIVE ? origin : mDevice.Listener().position;
        if (Distance(mApplied.position, from) > mApplied.maxDistance)
            gain = 0.0f;
    }
    if (!mPlain)
    {
        // The louder channel plays at the buffer's volume, as a plain
        // buffer's near channel does: straight ahead both channels do.
        const float factor = LouderChannelFactor();
        gain *= factor;
        // OpenAL limits a source's gain to AL_MAX_GAIN, which defaults to 1. At full volume a
        // factor of 1.4 would be cut back to 1 unless the limit rises with it.
        alSourcef(mSource, AL_MAX_GAIN, std::max(1.0f, factor));
    }
    alSourcef(mSource, AL_GAIN, gain);
}

float AudioVoice::LouderChannelFactor() const
{
    // Matches ApplyPlacement, which puts a voice with 3D switched off straight ahead.
    if (mApplied.mode == DS3DMODE_DISABLE)
        return AudioDevice::LouderChannelFactor(0.0f, 0.0f, 1.0f);
    DS3DVECTOR at = mApplied.position;
    if (mApplied.mode != DS3DMODE_HEADRELATIVE)
    {
        // Into the listener's frame: right = top x front (DirectSound's
        // left-handed axes), up, front.
        const AudioListenerState& l = mDevice.Listener();
        const DS3DVECTOR d{at.x - l.position.x, at.y - l.position.y, at.z - l.position.z};
        const DS3DVECTOR& f = l.front;
        const DS3DVECTOR& t = l.top;
        const DS3DVECTOR r{t.y * f.z - t.z * f.y, t.z * f.x - t.x * f.z, t.x * f.y - t.y * f.x};
        // Each coordinate is the dot product of the offset with one listener axis. With top
        // (0,1,0) and front (0,0,1) the right axis comes out as (1,0,0), so a sound 2 units along
        // x becomes (2,0,0).
        at = DS3DVECTOR{d.x * r.x + d.y * r.y + d.z * r.z, d.x * t.x + d.y * t.y + d.z * t.z,
                        d.x * f.x + d.y * f.y + d.z * f.z};
    }
    return AudioDevice::LouderChannelFactor(at.x, at.y, at.z);
}

// Copies samples into a fresh AL buffer and returns 0 on failure, with nothing left for the caller
// to give back. The pan of a plain voice is worked into the copy here, so a later pan needs a new
// buffer.
uint32_t AudioVoice::NewBuffer(const uint8_t* samples, size_t bytes)
{
    const WAVEFORMATEX& f = mData->format;
    ALenum format = AlFormat(f);
    if (mPlain)
    {
        ToStereo16(samples, bytes / f.nBlockAlign, f, PanGains(mPan), mConverted);
        samples = reinterpret_cast<const uint8_t*>(mConverted.data());
        // The size changes with the conversion: 1024 bytes of 8-bit mono become 4096 bytes of
        // 16-bit stereo.
        bytes = mConverted.size() * sizeof(int16_t);
        format = AL_FORMAT_STEREO16;
    }
    uint32_t buffer = mDevice.TakeBuffer();
    if (!buffer)
        return 0;
    // Clears any older error, so that the check below sees only the result of alBufferData.
    alGetError();
    alBufferData(buffer, format, samples, static_cast<ALsizei>(bytes), static_cast<ALsizei>(f.nSamplesPerSec));
    if (alGetError() != AL_NO_ERROR)
    {
        mDevice.RetireBuffer(buffer);
        return 0;
    }
    return buffer;
}

void AudioVoice::ReplaceBuffer(uint32_t& slot, uint32_t fresh)
{
    if (slot)
    {
        // OpenAL accepts a change of AL_BUFFER only on a stopped or initial source, so the source
        // stops before it lets go of the old buffer.
        if (mBoundBuffer == slot && mSource)
        {
            alSourceStop(mSource);
            alSourcei(mSource, AL_BUFFER, 0);
            mBoundBuffer = 0;
        }
        // Duplicates may still play the old copy; it goes once they let go.
        mDevice.RetireBuffer(slot);
    }
    slot = fresh;
}

bool AudioVoice::UploadStatic()
{
    if (mPlain)
        return TakePlainCopy();
    AudioSampleData& d = *mData;
    // Duplicates share this upload, so after an Unlock only the first of them to play pays for a
    // new one.
    if (d.alBuffer && d.uploaded == d.version)
        return true;
    // Cuts a partial frame off the end: 1001 bytes with 4-byte frames upload as 1000.
    size_t bytes = d.bytes.size() / d.format.nBlockAlign * d.format.nBlockAlign;
    uint32_t buffer = bytes ? NewBuffer(d.bytes.data(), bytes) : 0;
    if (!buffer)
        return false;
    // The old buffer is given up only once the new one exists, so a failed upload leaves it in
    // place.
    ReplaceBuffer(d.alBuffer, buffer);
    d.uploaded = d.version;
    return true;
}

// Looks for a copy in three places: the one already held, then one made by another voice for the
// same version and pan, and only then converts the samples again.
bool AudioVoice::TakePlainCopy()
{
    AudioSampleData& d = *mData;
    if (mPlainBuffer && mPlainVersion == d.version && mPlainPan == mPan)
        return true;
    uint32_t buffer = 0;
    for (AudioSampleData::PlainCopy& copy : d.plainCopies)
    {
        if (copy.version == d.version && copy.pan == mPan)
        {
            buffer = copy.alBuffer;
            ++copy.users;
            break;
        }
    }
    if (!buffer)
    {
        size_t bytes = d.bytes.size() / d.format.nBlockAlign * d.format.nBlockAlign;
        buffer = bytes ? NewBuffer(d.bytes.data(), bytes) : 0;
        if (!buffer)
            return false;
        d.plainCopies.push_back({buffer, d.version, mPan, 1});
    }
    // The new copy already counts this voice as a user, so the sweep of unused copies in
    // DropPlainCopy cannot delete it.
    DropPlainCopy();
    mPlainBuffer = buffer;
    mPlainVersion = d.version;
    mPlainPan = mPan;
    return true;
}

void AudioVoice::DropPlainCopy()
{
    if (!mPlainBuffer)
        return;
    if (mBoundBuffer == mPlainBuffer && mSource)
    {
        alSourceStop(mSource);
        alSourcei(mSource, AL_BUFFER, 0);
        mBoundBuffer = 0;
    }
    const uint32_t held = mPlainBuffer;
    mPlainBuffer = 0;
    std::vector<AudioSampleData::PlainCopy>& copies = mData->plainCopies;
    auto copy = std::find_if(copies.begin(), copies.end(),
                             [held](const AudioSampleData::PlainCopy& c) { return c.alBuffer == held; });
    // A buffer without an entry in the shared list has no other user on record, so it goes at
    // once.
    if (copy == copies.end())
    {
        mDevice.RetireBuffer(held);
        return;
    }
    if (--copy->users > 0)
        return;
    // The next voice at this pan takes an unused copy of the current
    // samples; every other unused copy goes.
    const bool keep = copy->version == mData->version;
    for (auto c = copies.begin(); c != copies.end();)
    {
        // At version 3, letting go of the last use of a version 3 copy keeps that copy and deletes
        // the other unused ones; letting go of a version 2 copy deletes it too.
        if (c->users == 0 && (!keep || c->alBuffer != held))
        {
            mDevice.RetireBuffer(c->alBuffer);
            c = copies.erase(c);
        }
        else
        {
            ++c;
        }
    }
}

// A playing static plain buffer whose pan changed goes on from where it is
// with a new copy.
void AudioVoice::RestartStatic()
{
    // The position must be read first: UploadStatic drops the old copy, which stops the source and
    // loses its offset.
    DWORD position = PlayCursor();
    // If no new copy can be made, the old one is still attached and plays on.
    if (!UploadStatic() || mBoundBuffer == StaticBuffer())
        return;
    alSourcei(mSource, AL_BUFFER, static_cast<ALint>(StaticBuffer()));
    mBoundBuffer = StaticBuffer();
    alSourcei(mSource, AL_LOOPING, mLooping ? AL_TRUE : AL_FALSE);
    alSourcei(mSource, AL_SAMPLE_OFFSET, static_cast<ALint>(position / mData->format.nBlockAlign));
    alSourcePlay(mSource);
}

// ---- play and stop ---------------------------------------------------------

HRESULT AudioVoice::Play(bool looping)
{
    if (mPlaying)
    {
        // Playing already: only the looping flag changes.
        mLooping = looping;
        if (!mRing && mSource)
            alSourcei(mSource, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
        // Switching looping off lets the current round finish: with a ring of 1000 bytes and the
        // cursor at 2500 the end becomes 3000.
        if (mRing)
            mEndAbs = looping ? std::numeric_limits<uint64_t>::max()
                              : (mCursorAbs / Bytes() + 1) * static_cast<uint64_t>(Bytes());
        return DS_OK;
    }
    if (!AcquireSource())
        return DSERR_OUTOFMEMORY;
    mLooping = looping;
    if (!mRing)
    {
        if (!UploadStatic())
        {
            // A failed Play must not keep a source that other voices could use.
            ReleaseSource();
            return DSERR_GENERIC;
        }
        if (mBoundBuffer != StaticBuffer())
        {
            alSourceStop(mSource);
            alSourcei(mSource, AL_BUFFER, static_cast<ALint>(StaticBuffer()));
            mBoundBuffer = StaticBuffer();
        }
        alSourcei(mSource, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
        // Play resumes where Stop or SetPosition left off; OpenAL wants the offset in frames, not
        // bytes.
        alSourcei(mSource, AL_SAMPLE_OFFSET, static_cast<ALint>(mStoppedPosition / mData->format.nBlockAlign));
        alSourcePlay(mSource);
        mPlaying = true;
        return DS_OK;
    }

    uint32_t block = mData->format.nBlockAlign;
    // An eighth of the ring, at most kSegmentFrames, rounded down to whole frames and never below
    // one. A ring of 10000 bytes with 4-byte frames gives 1250, rounded to 1248. The four queued
    // segments thus normally cover no more than half the ring.
    mSegmentBytes = std::max<uint32_t>(block, std::min<uint32_t>(Bytes() / 8, kSegmentFrames * block) / block * block);
    // These counters keep growing across rounds, so positions in different rounds stay distinct;
    // the modulo gives the ring offset.
    mHeadAbs = mNextAbs = mCursorAbs = mStoppedPosition;
    mEndAbs = looping ? std::numeric_limits<uint64_t>::max() : Bytes();
    QueueAhead();
    // Nothing could be queued, for instance because the range at the start is still locked.
    if (mQueue.empty())
    {
        ReleaseSource();
        return DSERR_GENERIC;
    }
    alSourcePlay(mSource);
    mPlaying = true;
    return DS_OK;
}

HRESULT AudioVoice::Stop()
{
    if (!mPlaying)
        return DS_OK;
    // Must come before mPlaying is cleared, since PlayCursor returns the old stopped position for
    // a voice that is not playing.
    mStoppedPosition = PlayCursor();
    mPlaying = false;
    ReleaseSource();
    FireStop();
    return DS_OK;
}

// The natural end of a sound. Unlike Stop it rewinds, so the next Play starts at the beginning.
void AudioVoice::Finish()
{
    mPlaying = false;
    mStoppedPosition = 0;
    ReleaseSource();
    FireStop();
}

bool AudioVoice::IsPlaying()
{
    // Catches a sound that has ended since the last service step, so it is not reported as
    // playing.
    Service();
    return mPlaying;
}

DWORD AudioVoice::PlayCursor()
{
    if (!mPlaying || !mSource)
        return mStoppedPosition;
    // For a ring, asking for the cursor also advances it and can set notification events.
    if (mRing)
    {
        UpdateCursor();
        return static_cast<DWORD>(mCursorAbs % Bytes());
    }
    // Sample frames, since a plain buffer plays a converted copy.
    ALint frame = 0;
    alGetSourcei(mSource, AL_SAMPLE_OFFSET, &frame);
    uint64_t offset = static_cast<uint64_t>(std::max(frame, 0)) * mData->format.nBlockAlign;
    return offset < Bytes() ? static_cast<DWORD>(offset) : 0;
}

DWORD AudioVoice::WriteCursor()
{
    DWORD play = PlayCursor();
    if (!mPlaying)
        return play;
    // Everything before mNextAbs has already been copied to OpenAL, so this is the first place
    // where new data will still be heard.
    if (mRing)
        return static_cast<DWORD>(mNextAbs % Bytes());
    // A static buffer is read as it plays: keep about 10 ms clear.
    DWORD lead = mData->format.nAvgBytesPerSec / 100 / mData->format.nBlockAlign * mData->format.nBlockAlign;
    return static_cast<DWORD>((static_cast<uint64_t>(play) + lead) % Bytes());
}

HRESULT AudioVoice::SetPosition(DWORD position)
{
    if (position >= Bytes())
        return DSERR_INVALIDPARAM;
    position -= position % mData->format.nBlockAlign;
    if (!mPlaying)
    {
        mStoppedPosition = position;
        return DS_OK;
    }
    if (!mRing)
    {
        alSourcei(mSource, AL_SAMPLE_OFFSET, static_cast<ALint>(position / mData->format.nBlockAlign));
        return DS_OK;
    }
    // Restart the queue at the new place; nothing between is notified.
    alSourceStop(mSource);
    alSourcei(mSource, AL_BUFFER, 0);
    for (const Segment& segment : mQueue)
        mDevice.ReturnBuffer(segment.buffer);
    mQueue.clear();
    mHeadAbs = mNextAbs = mCursorAbs = position;
    if (mEndAbs != std::numeric_limits<uint64_t>::max())
        mEndAbs = Bytes();
    QueueAhead();
    // If a lock keeps the queue empty, the voice still counts as playing and Service starts the
    // source once data can be queued.
    if (!mQueue.empty())
        alSourcePlay(mSource);
    return DS_OK;
}

// ---- memory ----------------------------------------------------------------

HRESULT AudioVoice::Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                         DWORD* secondBytes)
{
    DWORD size = Bytes();
    if (!first || !firstBytes || offset >= size || bytes == 0 || bytes > size)
        return DSERR_INVALIDPARAM;
    uint8_t* base = mData->bytes.data();
    // A range past the end wraps to the start: with 1000 bytes, offset 900 and 300 wanted, the
    // first part has 100 bytes and the second 200.
    DWORD head = std::min(bytes, size - offset);
    DWORD tail = bytes - head;
    if (tail && (!second || !secondBytes))
        return DSERR_INVALIDPARAM;
    *first = base + offset;
    *firstBytes = head;
    // Kept until Unlock so that QueueAhead does not copy data that is only half written.
    mLocked.push_back({base + offset, head});
    if (second)
        *second = tail ? base : nullptr;
    if (secondBytes)
        *secondBytes = tail;
    if (tail)
        mLocked.push_back({base, tail});
    return DS_OK;
}

HRESULT AudioVoice::Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes)
{
    bool found = false;
    for (void* pointer : {first, second})
    {
        if (!pointer)
            continue;
        // A range is recognised by its start pointer alone; the byte counts matter only for the
        // version below.
        auto it = std::find_if(mLocked.begin(), mLocked.end(),
                               [&](const LockedRange& r) { return r.pointer == pointer; });
        if (it == mLocked.end())
            return DSERR_INVALIDPARAM;
        mLocked.erase(it);
        found = true;
    }
    if (!found)
        return DSERR_INVALIDPARAM;
    // The new version marks uploaded copies as stale, so static voices upload again at their next
    // Play. Unlocking with zero bytes written avoids that.
    if (firstBytes + secondBytes > 0)
        ++mData->version;
    return DS_OK;
}

bool AudioVoice::OverlapsLock(DWORD offset, DWORD bytes) const
{
    const uint8_t* begin = mData->bytes.data() + offset;
    const uint8_t* end = begin + bytes;
    // Both ranges exclude their end, so ranges that merely touch do not overlap.
    for (const LockedRange& r : mLocked)
        if (r.pointer < end && begin < r.pointer + r.bytes)
            return true;
    return false;
}

// ---- settings --------------------------------------------------------------

void AudioVoice::SetVolume(LONG volume)
{
    mVolume = volume;
    ApplyGain();
}

void AudioVoice::SetPan(LONG pan)
{
    mPan = pan;
    // A ring picks the new pan up in its next NewBuffer, and a 3D voice does not use it.
    if (!mPlain || mRing)
        return;
    // A sound that has just ended is not started again.
    Service();
    if (mPlaying)
        RestartStatic();
}

void AudioVoice::SetFrequency(DWORD frequency)
{
    mFrequency = frequency;
    ApplyPitch();
}

void AudioVoice::Change3D(const std::function<void(Params3D&)>& change, bool deferred)
{
    // The pending set receives every change, immediate or deferred, so it holds the applied
    // settings plus whatever still waits.
    change(mPending);
    if (deferred)
    {
        mHasPending = true;
        return;
    }
    // The same change runs on the applied set rather than copying mPending over it, which would
    // let earlier deferred changes through before their commit.
    change(mApplied);
    ApplyPlacement();
    ApplyGain();
}

void AudioVoice::CommitDeferred()
{
    if (!mHasPending)
        return;
    mApplied = mPending;
    mHasPending = false;
    ApplyPlacement();
    ApplyGain();
}

void AudioVoice::ListenerChanged()
{
    if (!mSource || !Is3D() || mApplied.mode == DS3DMODE_DISABLE)
        return;
    alSourcef(mSource, AL_ROLLOFF_FACTOR, mDevice.Listener().rolloffFactor);
    // Both the muting at maximum distance and the louder channel's factor depend on where the
    // listener is.
    ApplyGain();
}

// Copies stored values only and sends nothing to a source, so it belongs before the duplicate's
// first Play. Notifications and the play position are not carried over.
void AudioVoice::CopySettingsFrom(const AudioVoice& other)
{
    mVolume = other.mVolume;
    mPan = other.mPan;
    mFrequency = other.mFrequency;
    mApplied = other.mApplied;
    mPending = other.mPending;
    mHasPending = other.mHasPending;
}

HRESULT AudioVoice::SetNotifications(const std::vector<DSBPOSITIONNOTIFY>& positions)
{
    if (mPlaying)
        return DSERR_INVALIDCALL;
    // The whole list is checked before it replaces the old one, so a bad entry leaves the old list
    // in force.
    for (const DSBPOSITIONNOTIFY& p : positions)
        if (!p.hEventNotify || (p.dwOffset != DSBPN_OFFSETSTOP && p.dwOffset >= Bytes()))
            return DSERR_INVALIDPARAM;
    mNotifications = positions;
    return DS_OK;
}

// ---- service ---------------------------------------------------------------

void AudioVoice::FireCrossed(uint64_t from, uint64_t to)
{
    uint64_t size = Bytes();
    for (const DSBPOSITIONNOTIFY& n : mNotifications)
    {
        if (n.dwOffset == DSBPN_OFFSETSTOP)
            continue;
        // The first place after 'from' where the cursor is at this offset.
        uint64_t o = n.dwOffset;
        // The range excludes 'from' and includes 'to', so that no position fires twice. With a
        // ring of 1000 and an offset of 200, moving from 1100 to 1300 gives 1200 and fires; moving
        // on from 1200 gives 2200 and does not.
        uint64_t hit = from >= o ? ((from - o) / size + 1) * size + o : o;
        if (hit <= to)
            n.hEventNotify->Set();
    }
}

void AudioVoice::FireStop()
{
    for (const DSBPOSITIONNOTIFY& n : mNotifications)
        if (n.dwOffset == DSBPN_OFFSETSTOP)
            n.hEventNotify->Set();
}

void AudioVoice::UpdateCursor()
{
    ALint processed = 0;
    alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !mQueue.empty())
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(mSource, 1, &buffer);
        // The base moves on by each finished segment, because AL_SAMPLE_OFFSET counts from the
        // first buffer still queued.
        mHeadAbs += mQueue.front().bytes;
        mDevice.ReturnBuffer(mQueue.front().buffer);
        mQueue.pop_front();
    }
    uint64_t queued = 0;
    for (const Segment& segment : mQueue)
        queued += segment.bytes;
    ALint frame = 0;
    if (!mQueue.empty())
        alGetSourcei(mSource, AL_SAMPLE_OFFSET, &frame);
    uint64_t offset = static_cast<uint64_t>(std::max(frame, 0)) * mData->format.nBlockAlign;
    // With the head at 4096 and frame 100 of 4 bytes the cursor is 4496; it cannot pass the end of
    // what is queued.
    uint64_t cursor = mHeadAbs + std::min(offset, queued);
    // The cursor only moves forward, so a lower reading cannot make a notification fire again.
    if (cursor > mCursorAbs)
    {
        FireCrossed(mCursorAbs, cursor);
        mCursorAbs = cursor;
    }
}

void AudioVoice::QueueAhead()
{
    uint64_t size = Bytes();
    while (mQueue.size() < kQueuedSegments && mNextAbs < mEndAbs)
    {
        DWORD offset = static_cast<DWORD>(mNextAbs % size);
        // The shortest limit wins, and a segment never wraps: at 9984 in a ring of 10000 only 16
        // bytes are queued, and the next segment starts at offset 0.
        uint64_t length = std::min<uint64_t>({mSegmentBytes, mEndAbs - mNextAbs, size - offset});
        // The game is still writing there: try again on the next step.
        if (OverlapsLock(offset, static_cast<DWORD>(length)))
            break;
        uint32_t buffer = NewBuffer(mData->bytes.data() + offset, static_cast<size_t>(length));
        if (!buffer)
            break;
        ALuint b = buffer;
        alSourceQueueBuffers(mSource, 1, &b);
        mQueue.push_back({buffer, static_cast<uint32_t>(length)});
        mNextAbs += length;
    }
}

void AudioVoice::Service()
{
    if (!mPlaying || !mSource)
        return;
    ALint state = 0;
    if (!mRing)
    {
        // A looping source plays until this voice stops it.
        if (mLooping)
            return;
        alGetSourcei(mSource, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED)
            Finish();
        return;
    }
    // Played segments must come off first, both to make room for QueueAhead and so that a
    // restarted source does not play them again.
    UpdateCursor();
    if (mCursorAbs >= mEndAbs)
    {
        Finish();
        return;
    }
    QueueAhead();
    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && !mQueue.empty())
    {
        // The queue ran dry before it was topped up: a gap in the sound.
        mDevice.NoteUnderrun();
        alSourcePlay(mSource);
    }
}
