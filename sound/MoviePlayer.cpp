/*
 * Plays a movie file through the multimedia streaming interfaces and copies its pictures to the
 * renderer's back buffer. Open builds the stream and a sample, Play sets it running, and Update,
 * called repeatedly, fetches a picture and stretches it onto the back buffer. Play and Update
 * return true when no movie is open, and Update also does so at the end, so true does not mean
 * that a picture was drawn.
 */
#include "sound/MoviePlayer.h"

#include <cstring>

#include "common/renderer/Renderer.h"
#include "sound/ContainedPath.h"

namespace
{
// The path as wide text: every byte of the game's code page becomes one
// character (the stream turns it back into the same bytes).
bool ToWide(const char* text, WCHAR* out, size_t capacity)
{
    size_t length = std::strlen(text);
    // The terminator needs a place too: a buffer of 260 takes at most 259 characters.
    if (length == 0 || length >= capacity)
        return false;
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    out[length] = 0;
    return true;
}
}

MoviePlayer::MoviePlayer() : MoviePlayer(gRenderer)
{
}

MoviePlayer::MoviePlayer(Renderer& renderer) : mRenderer(renderer)
{
    HRESULT hr = CoInitialize(nullptr);
    // S_FALSE means COM was already initialized on this thread; that call also has to be balanced
    // by CoUninitialize.
    mComReady = hr == S_OK || hr == S_FALSE;
}

MoviePlayer::~MoviePlayer()
{
    // The interfaces must be released while COM is still initialized.
    Close();
    if (mComReady)
        CoUninitialize();
}

void MoviePlayer::ReleaseInterfaces()
{
    // Releases in the reverse order of creation. The null checks let Open call this with a partly
    // built set.
    if (mSample)
        mSample->Release();
    mSample = nullptr;
    if (mDDStream)
        mDDStream->Release();
    mDDStream = nullptr;
    if (mVideoStream)
        mVideoStream->Release();
    mVideoStream = nullptr;
    if (mStream)
        mStream->Release();
    mStream = nullptr;
}

bool MoviePlayer::Open(const char* fileName)
{
    // The previous movie is closed even if the new name is then refused.
    Close();
    if (!IsContainedPath(fileName))
        return false;
    String path = mFolder + fileName;
    WCHAR widePath[MAX_PATH];
    if (!ToWide(path, widePath, MAX_PATH))
        return false;
    if (FAILED(CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream,
                                reinterpret_cast<void**>(&mStream))) ||
        !mStream)
    {
        mStream = nullptr;
        return false;
    }
    // Video uses the renderer's own DirectDraw object, so its surfaces can be blitted to the back
    // buffer; audio goes to the default renderer.
    if (FAILED(mStream->Initialize(STREAMTYPE_READ, 0, nullptr)) || !mRenderer.mDirectDraw ||
        FAILED(mStream->AddMediaStream(mRenderer.mDirectDraw, &MSPID_PrimaryVideo, 0, nullptr)) ||
        FAILED(mStream->AddMediaStream(nullptr, &MSPID_PrimaryAudio, AMMSF_ADDDEFAULTRENDERER, nullptr)) ||
        FAILED(mStream->OpenFile(widePath, 0)))
    {
        // mOpen is still false here, so Close would skip the release.
        ReleaseInterfaces();
        return false;
    }
    DDSURFACEDESC format{};
    format.dwSize = sizeof(format);
    if (FAILED(mStream->GetMediaStream(MSPID_PrimaryVideo, &mVideoStream)) || !mVideoStream ||
        FAILED(mVideoStream->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(&mDDStream))) ||
        !mDDStream || FAILED(mDDStream->GetFormat(&format, nullptr, nullptr, nullptr)) ||
        FAILED(mDDStream->CreateSample(nullptr, nullptr, 0, &mSample)) || !mSample)
    {
        ReleaseInterfaces();
        return false;
    }
    mOpen = true;
    mRunning = false;
    return true;
}

bool MoviePlayer::Play()
{
    if (!mOpen)
        return true;
    // A running movie is stopped and rewound, so it starts again from the beginning.
    if (mRunning)
    {
        if (FAILED(mStream->SetState(STREAMSTATE_STOP)) || FAILED(mStream->Seek(0)))
            return false;
    }
    mStream->SetState(STREAMSTATE_RUN);
    mRunning = true;
    return true;
}

bool MoviePlayer::Update()
{
    if (!mOpen || !mRunning)
        return true;
    // The end of the stream is reported by a success code other than S_OK, so a FAILED test would
    // miss it.
    if (mSample->Update(0, nullptr, nullptr, 0) != S_OK)
    {
        Stop();
        return true;
    }
    IDirectDrawSurface* surface = nullptr;
    RECT source{};
    if (FAILED(mSample->GetSurface(&surface, &source)) || !surface)
        return false;
    IDirectDrawSurface* back = mRenderer.mBackBuffer.mSurface;
    LONG w = source.right - source.left;
    LONG h = source.bottom - source.top;
    LONG width = mRenderer.mCurrentWidth;
    LONG height = mRenderer.mCurrentHeight;
    bool ok = false;
    if (back && w > 0 && h > 0)
    {
        // As wide as the display, centred vertically.
        LONG top = (height - h * width / w) / 2;
        // A 320 by 200 picture on a 640 by 480 display becomes 400 high, so top is 40 and bottom
        // 440. A picture too tall for the display gets a negative top.
        RECT destination{0, top, width, height - top};
        ok = SUCCEEDED(back->Blt(&destination, surface, &source, DDBLT_WAIT, nullptr));
        if (ok)
            mLastDestination = destination;
    }
    // GetSurface handed out a reference, which is returned whether or not the blit succeeded.
    surface->Release();
    return ok;
}

bool MoviePlayer::Stop()
{
    if (!mOpen)
        return false;
    mRunning = false;
    return SUCCEEDED(mStream->SetState(STREAMSTATE_STOP));
}

bool MoviePlayer::Close()
{
    if (!mOpen)
        return false;
    // Stop needs both the stream and mOpen, so it comes before the release and the flag is cleared
    // last.
    Stop();
    ReleaseInterfaces();
    mOpen = false;
    return true;
}
