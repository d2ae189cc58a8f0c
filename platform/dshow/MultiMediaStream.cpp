// The multimedia stream objects of AMStream.h over MediaReader.
#include "platform/dshow/AMStream.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/dshow/MediaReader.h"
#include "platform/dshow/MovieClock.h"
#include "platform/dsound/AudioPushStream.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/RefCounted.h"

namespace
{
// Sound decoded ahead of the picture is dropped beyond this much, so that a
// stalled sound output cannot make the queue grow without end.
constexpr double kMaxQueuedSound = 2.0;
// Masks of the 16-bit sample formats.
constexpr DWORD kGreenMask565 = 0x07E0;

// Nesting depth of CoInitialize on this thread; it decides between S_OK and S_FALSE.
thread_local int tComInitCount = 0;

// Everything one multimedia stream's objects share.
struct StreamCore
{
    // Guards all the members below. The reader's sink runs with it held, because decoding happens
    // under the lock, so the sink must not take it again.
    std::mutex mutex;
    bool initialized = false;
    bool opened = false;
    bool wantAudio = false;
    // Holds the reference that QueryInterface gave in AddMediaStream; the destructor gives it
    // back.
    IDirectDraw* directDraw = nullptr;
    MediaReader reader;
    STREAM_STATE state = STREAMSTATE_STOP;
    double startTime = 0.0;  // clock time of media time 0 while running
    double position = 0.0;   // media time reached, kept while stopped
    // Created on the first run, so it is null until then. It is declared after the reader and
    // therefore destroyed before it.
    std::unique_ptr<AudioPushStream> audio;

    ~StreamCore()
    {
        if (directDraw)
            directDraw->Release();
    }
};

// The game's path bytes, one per wide character (the conversion the
// player makes the other way round).
bool NarrowPath(LPCWSTR wide, std::string* out)
{
    if (!wide)
        return false;
    out->clear();
    for (const WCHAR* p = wide; *p; ++p)
    {
        if (*p > 0xFF || out->size() >= MAX_PATH)
            return false;
        out->push_back(static_cast<char>(*p));
    }
    return !out->empty();
}

// Ties a rectangle of a 16-bit surface to the movie, and each Update puts the next due picture
// there. CreateSample has already checked the depth and the rectangle, and Update relies on both.
// The shared core keeps the reader alive even if the stream objects are released first.
class DrawSample final : public RefCounted<IDirectDrawStreamSample>
{
public:
    DrawSample(std::shared_ptr<StreamCore> core, IDirectDrawSurface* surface, const RECT& rect, bool rgb565)
        : mCore(std::move(core)), mSurface(surface), mRect(rect), mRgb565(rgb565)
    {
        mSurface->AddRef();
    }
    ~DrawSample() override { mSurface->Release(); }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid != IID_IDirectDrawStreamSample)
            return E_NOINTERFACE;
        *object = static_cast<IDirectDrawStreamSample*>(this);
        AddRef();
        return S_OK;
    }

    // Runs synchronously: it decodes, waits for the frame's time and copies the pixels before it
    // returns, which is why an event or callback is refused. The core's lock is held throughout,
    // so SetState and Seek on another thread wait for it to finish.
    HRESULT Update(DWORD, HANDLE event, LPVOID apcFunction, DWORD_PTR) override
    {
        if (event || apcFunction)
            return E_NOTIMPL;
        StreamCore& c = *mCore;
        std::lock_guard<std::mutex> lock(c.mutex);
        if (!c.opened)
            return MS_E_NOTINIT;
        if (c.state != STREAMSTATE_RUN)
            return MS_E_NOTRUNNING;
        MovieClock& clock = GetMovieClock();
        double time = 0.0;
        // MS_S_ENDOFSTREAM is a success code, so a caller testing only with FAILED does not notice
        // the end.
        if (!c.reader.NextVideoFrame(&time))
            return MS_S_ENDOFSTREAM;
        // Frames already more than a frame late are skipped.
        double frame = 1.0 / c.reader.FrameRate();
        double next = 0.0;
        // At 25 frames per second a frame lasts 0.04 s. With the movie clock at 0.99, frames 0.80
        // to 0.92 are passed over and 0.96 is kept, since 0.96 + 0.04 is not below 0.99. The clock
        // is read anew each round, so decoding time counts too. If the file ends here, the last
        // decoded frame is still shown and the next Update reports the end.
        while (time + frame < clock.Now() - c.startTime && c.reader.NextVideoFrame(&next))
            time = next;
        // Media time is turned into clock time; for a late frame that moment has passed.
        clock.WaitUntil(c.startTime + time);
        c.position = time;

        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        if (FAILED(mSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)) || !desc.lpSurface)
            return E_FAIL;
        int width = mRect.right - mRect.left;
        int height = mRect.bottom - mRect.top;
        // The whole surface is locked, so the rectangle's corner is found by hand at two bytes per
        // pixel. With a pitch of 1280, top 5 and left 10 give 5 * 1280 + 20 = 6420 bytes.
        auto* pixels = static_cast<uint8_t*>(desc.lpSurface) + static_cast<ptrdiff_t>(mRect.top) * desc.lPitch +
                       static_cast<ptrdiff_t>(mRect.left) * 2;
        bool converted = c.reader.ConvertFrame(pixels, desc.lPitch, width, height, mRgb565);
        // Unlocks before the result is looked at, so a failed conversion does not leave the
        // surface locked.
        mSurface->Unlock(desc.lpSurface);
        return converted ? S_OK : E_FAIL;
    }

    // Either pointer may be null. The caller owns the reference added to the surface and has to
    // release it.
    HRESULT GetSurface(LPDIRECTDRAWSURFACE* surface, LPRECT rect) override
    {
        if (surface)
        {
            mSurface->AddRef();
            *surface = mSurface;
        }
        if (rect)
            *rect = mRect;
        return S_OK;
    }

private:
    std::shared_ptr<StreamCore> mCore;
    IDirectDrawSurface* mSurface;
    RECT mRect;
    bool mRgb565;
};

// Describes the picture and makes samples for it. It shares the core instead of pointing back at
// MultiMediaStream, so the two do not keep each other alive.
class VideoStream final : public RefCounted<IDirectDrawMediaStream>
{
public:
    explicit VideoStream(std::shared_ptr<StreamCore> core) : mCore(std::move(core)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid != IID_IMediaStream && riid != IID_IDirectDrawMediaStream)
            return E_NOINTERFACE;
        *object = static_cast<IDirectDrawMediaStream*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT GetInformation(MSPID* purposeId, STREAM_TYPE* type) override
    {
        if (purposeId)
            *purposeId = MSPID_PrimaryVideo;
        if (type)
            *type = STREAMTYPE_READ;
        return S_OK;
    }

    // Needs an open file, as the size comes from the reader. The current and desired formats are
    // the same, and each output may be null.
    HRESULT GetFormat(LPDDSURFACEDESC current, IDirectDrawPalette** palette, LPDDSURFACEDESC desired,
                      DWORD* flags) override
    {
        std::lock_guard<std::mutex> lock(mCore->mutex);
        if (!mCore->opened)
            return MS_E_NOTINIT;
        DDSURFACEDESC desc = Describe();
        if (current)
            *current = desc;
        if (desired)
            *desired = desc;
        if (palette)
            *palette = nullptr;
        if (flags)
            *flags = 0;
        return S_OK;
    }

    HRESULT CreateSample(LPDIRECTDRAWSURFACE surface, const RECT* rect, DWORD, IDirectDrawStreamSample** sample) override
    {
        if (!sample)
            return E_POINTER;
        *sample = nullptr;
        std::lock_guard<std::mutex> lock(mCore->mutex);
        if (!mCore->opened || !mCore->directDraw)
            return MS_E_NOTINIT;
        // From here on target holds one reference of this function, either added to the caller's
        // surface or received from CreateSurface. Each later exit has to release it exactly once.
        IDirectDrawSurface* target = surface;
        if (target)
            target->AddRef();
        else
        {
            DDSURFACEDESC desc = Describe();
            // Describe leaves out the capabilities flag, without which the caps set below would
            // not count.
            desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
            desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
            HRESULT hr = mCore->directDraw->CreateSurface(&desc, &target, nullptr);
            if (FAILED(hr) || !target)
                return FAILED(hr) ? hr : E_FAIL;
        }
        DDSURFACEDESC actual{};
        actual.dwSize = sizeof(actual);
        if (FAILED(target->GetSurfaceDesc(&actual)) || actual.ddpfPixelFormat.dwRGBBitCount != 16)
        {
            target->Release();
            return DDERR_INVALIDPIXELFORMAT;
        }
        RECT area{0, 0, static_cast<LONG>(actual.dwWidth), static_cast<LONG>(actual.dwHeight)};
        if (rect)
        {
            // The rectangle must be non-empty and lie inside the surface, since Update writes
            // there without clipping. On a 640 x 480 surface a right edge of 640 passes and 641 is
            // refused.
            if (rect->left < 0 || rect->top < 0 || rect->right > area.right || rect->bottom > area.bottom ||
                rect->left >= rect->right || rect->top >= rect->bottom)
            {
                target->Release();
                return E_INVALIDARG;
            }
            area = *rect;
        }
        // Only the green mask is looked at; any other 16-bit layout is treated as 5-5-5.
        bool rgb565 = actual.ddpfPixelFormat.dwGBitMask == kGreenMask565;
        *sample = new (std::nothrow) DrawSample(mCore, target, area, rgb565);
        // The sample took its own reference in its constructor. If the allocation failed, this
        // frees a surface created above.
        target->Release();
        return *sample ? S_OK : E_OUTOFMEMORY;
    }

private:
    // The picture's size with the display's 16-bit format (5-6-5 unless the
    // display is 5-5-5). Called with the core's lock held.
    DDSURFACEDESC Describe()
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<DWORD>(mCore->reader.Width());
        desc.dwHeight = static_cast<DWORD>(mCore->reader.Height());
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = 16;
        desc.ddpfPixelFormat.dwRBitMask = 0xF800;
        desc.ddpfPixelFormat.dwGBitMask = kGreenMask565;
        desc.ddpfPixelFormat.dwBBitMask = 0x001F;
        DDSURFACEDESC mode{};
        mode.dwSize = sizeof(mode);
        // A green mask of 0x03E0 has five bits instead of six, which moves red down one bit to
        // 0x7C00 and leaves blue where it is. If the display mode cannot be read, 5-6-5 stays.
        if (mCore->directDraw && SUCCEEDED(mCore->directDraw->GetDisplayMode(&mode)) &&
            mode.ddpfPixelFormat.dwRGBBitCount == 16 && mode.ddpfPixelFormat.dwGBitMask == 0x03E0)
        {
            desc.ddpfPixelFormat.dwRBitMask = 0x7C00;
            desc.ddpfPixelFormat.dwGBitMask = 0x03E0;
        }
        return desc;
    }

    std::shared_ptr<StreamCore> mCore;
};

// The entry object, which expects a fixed order: Initialize, AddMediaStream for video and
// optionally for audio, OpenFile, then SetState to run. The video stream's samples do the
// decoding; this class only sets up the shared core and moves its clock.
class MultiMediaStream final : public RefCounted<IAMMultiMediaStream>
{
public:
    MultiMediaStream() : mCore(std::make_shared<StreamCore>()) {}
    ~MultiMediaStream() override
    {
        if (mVideo)
            mVideo->Release();
    }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid != IID_IAMMultiMediaStream)
            return E_NOINTERFACE;
        *object = static_cast<IAMMultiMediaStream*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT Initialize(STREAM_TYPE type, DWORD, LPUNKNOWN filterGraph) override
    {
        if (type != STREAMTYPE_READ || filterGraph)
            return E_NOTIMPL;
        std::lock_guard<std::mutex> lock(mCore->mutex);
        mCore->initialized = true;
        return S_OK;
    }

    // Streams can be added only between Initialize and OpenFile, because OpenFile decides from
    // them whether to decode sound.
    HRESULT AddMediaStream(LPUNKNOWN streamObject, const MSPID* purposeId, DWORD flags,
                           IMediaStream** newStream) override
    {
        if (newStream)
            *newStream = nullptr;
        if (!purposeId)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(mCore->mutex);
        if (!mCore->initialized || mCore->opened)
            return MS_E_NOTINIT;
        if (*purposeId == MSPID_PrimaryVideo)
        {
            if (mVideo || !streamObject)
                return E_INVALIDARG;
            IDirectDraw* directDraw = nullptr;
            if (FAILED(streamObject->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&directDraw))) ||
                !directDraw)
                return E_NOINTERFACE;
            // The reference from QueryInterface passes to the core, which releases it in its
            // destructor.
            mCore->directDraw = directDraw;
            mVideo = new (std::nothrow) VideoStream(mCore);
            if (!mVideo)
                return E_OUTOFMEMORY;
            if (newStream)
            {
                // mVideo keeps its own reference, so the caller's pointer needs another.
                mVideo->AddRef();
                *newStream = mVideo;
            }
            return S_OK;
        }
        if (*purposeId == MSPID_PrimaryAudio)
        {
            // Only the default renderer is offered: the sound plays on the
            // sound output, and there is no stream object to read it from.
            if (!(flags & AMMSF_ADDDEFAULTRENDERER))
                return E_NOTIMPL;
            // Only noted here; the output is made in SetState, once the file's rate and channel
            // count are known. newStream stays null although the call succeeds.
            mCore->wantAudio = true;
            return S_OK;
        }
        return MS_E_PURPOSEID;
    }

    HRESULT OpenFile(LPCWSTR fileName, DWORD) override
    {
        std::string path;
        if (!NarrowPath(fileName, &path))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(mCore->mutex);
        // A video stream is required even when only the sound matters. After a failed open, opened
        // stays false and another file can be tried.
        if (!mCore->initialized || !mVideo || mCore->opened)
            return MS_E_NOTINIT;
        if (!FileExistsResolved(path.c_str()))
            return VFW_E_NOT_FOUND;
        if (!mCore->reader.Open(ResolvePath(path.c_str()), true, mCore->wantAudio))
            return VFW_E_INVALID_FILE_FORMAT;
        mCore->opened = true;
        mCore->position = 0.0;
        if (mCore->wantAudio && mCore->reader.HasAudio())
        {
            // The lambda is stored in the reader, which the core owns, so the raw pointer cannot
            // outlive its target. A shared_ptr here would make the core keep itself alive.
            StreamCore* core = mCore.get();
            mCore->reader.SetAudioSink([core](const int16_t* samples, int frames) {
                // Checked on each call, as the output does not exist before the first run. A block
                // that arrives with two seconds or more queued is dropped whole.
                if (core->audio && core->audio->QueuedSeconds() < kMaxQueuedSound)
                    core->audio->Push(samples, frames);
            });
        }
        return S_OK;
    }

    HRESULT GetMediaStream(REFMSPID purposeId, IMediaStream** stream) override
    {
        if (!stream)
            return E_POINTER;
        *stream = nullptr;
        std::lock_guard<std::mutex> lock(mCore->mutex);
        if (purposeId != MSPID_PrimaryVideo || !mVideo)
            return MS_E_NOSTREAM;
        mVideo->AddRef();
        *stream = mVideo;
        return S_OK;
    }

    // Stopping saves the media time and running turns it back into a start time. Run at clock 100
    // gives a start of 100; stop at 103 saves position 3; run again at 110 sets the start to 107,
    // so the movie goes on at 3.
    HRESULT SetState(STREAM_STATE state) override
    {
        std::lock_guard<std::mutex> lock(mCore->mutex);
        StreamCore& c = *mCore;
        if (!c.opened)
            return MS_E_NOTINIT;
        // Needed for correctness: a second run would otherwise compute the start time from a stale
        // position and set the movie back.
        if (state == c.state)
            return S_OK;
        double now = GetMovieClock().Now();
        if (state == STREAMSTATE_RUN)
        {
            c.startTime = now - c.position;
            // The output is kept across stops. If none could be created the movie plays silently,
            // and the next run tries again.
            if (c.wantAudio && c.reader.HasAudio() && !c.audio)
                c.audio = AudioPushStream::Create(c.reader.AudioRate(), c.reader.AudioChannels());
            if (c.audio)
                c.audio->Pause(false);
        }
        else
        {
            // Replaces the last frame's time that Update stored, so that resuming counts from the
            // moment of the stop.
            c.position = now - c.startTime;
            if (c.audio)
                c.audio->Pause(true);
        }
        c.state = state;
        return S_OK;
    }

    // Works before a file is open too, and then reports the stopped state.
    HRESULT GetState(STREAM_STATE* state) override
    {
        if (!state)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(mCore->mutex);
        *state = mCore->state;
        return S_OK;
    }

    HRESULT Seek(STREAM_TIME seekTime) override
    {
        std::lock_guard<std::mutex> lock(mCore->mutex);
        StreamCore& c = *mCore;
        if (!c.opened)
            return MS_E_NOTINIT;
        // Only the start is a place to go back to.
        if (seekTime != 0 || !c.reader.Rewind())
            return E_NOTIMPL;
        c.position = 0.0;
        // Lets a running movie carry on from 0 at once. For a stopped one, SetState works out the
        // start again from the position.
        c.startTime = GetMovieClock().Now();
        if (c.audio)
            c.audio->Clear();
        return S_OK;
    }

private:
    std::shared_ptr<StreamCore> mCore;
    VideoStream* mVideo = nullptr;
};
}

HRESULT CoInitialize(LPVOID)
{
    // S_FALSE marks a nested call on the same thread; it is a success code and needs its own
    // CoUninitialize.
    return tComInitCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // Extra calls are ignored, so the count does not drop below zero and the next CoInitialize
    // still returns S_OK.
    if (tComInitCount > 0)
        --tComInitCount;
}

// Makes just one class, the multimedia stream, and only for in-process use. Aggregation through
// outer is refused.
HRESULT CoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId, LPVOID* object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return E_INVALIDARG;
    if (classId != CLSID_AMMultiMediaStream || !(context & CLSCTX_INPROC_SERVER))
        return E_NOINTERFACE;
    auto* stream = new (std::nothrow) MultiMediaStream();
    if (!stream)
        return E_OUTOFMEMORY;
    HRESULT hr = stream->QueryInterface(interfaceId, object);
    // QueryInterface added the caller's reference, so the one from creation is dropped. If the
    // interface was refused, this destroys the object and the caller's pointer stays null.
    stream->Release();
    return hr;
}
