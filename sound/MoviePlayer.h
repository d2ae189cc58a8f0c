// Plays the start-up movies and the campaign's end movie: the video is
// decoded into a surface sample and copied each frame onto the display's
// back surface, as wide as the display and centred vertically; the sound
// goes to the default sound output.
#pragma once

#include "core/String.h"
#include "platform/dshow/AMStream.h"

class Renderer;

class MoviePlayer
{
public:
    // Draws through the renderer given (the program's own by default).
    MoviePlayer();
    explicit MoviePlayer(Renderer& renderer);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Opens folder + fileName; false when the file, its codec or the
    // streams cannot be had.
    bool Open(const char* fileName);
    // Starts the movie; a second Play restarts it from the beginning.
    bool Play();
    // Once per frame: copies the next frame to the back surface, or notices
    // the end (and stops). False only when the copy failed.
    bool Update();
    bool Stop();
    bool Close();

    bool IsOpen() const { return mOpen; }
    // Cleared by Stop, which Update calls at the end of the stream.
    bool IsRunning() const { return mRunning; }
    bool IsComReady() const { return mComReady; }
    void SetFolder(const char* folder) { mFolder = folder; }
    const String& GetFolder() const { return mFolder; }
    // The rectangle of the last frame drawn.
    const RECT& GetLastDestination() const { return mLastDestination; }

private:
    void ReleaseInterfaces();

    Renderer& mRenderer;
    bool mComReady = false;
    bool mOpen = false;
    bool mRunning = false;
    IAMMultiMediaStream* mStream = nullptr;
    IMediaStream* mVideoStream = nullptr;
    IDirectDrawMediaStream* mDDStream = nullptr;
    IDirectDrawStreamSample* mSample = nullptr;
    String mFolder;
    RECT mLastDestination{0, 0, 0, 0};
};
