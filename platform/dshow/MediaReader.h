// Reads a media file with FFmpeg: the frames of its first video stream and
// the sound of its first audio stream, decoded in file order. Used by the
// movie streams and by the CD-audio stand-in (audio only). Internal to
// platform/.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

class MediaReader
{
public:
    // Largest picture accepted, to keep hostile files from asking for huge
    // surfaces.
    static constexpr int kMaxDimension = 4096;

    // Receives decoded sound: interleaved 16-bit frames.
    using AudioSink = std::function<void(const int16_t* samples, int frames)>;

    MediaReader() = default;
    ~MediaReader();
    MediaReader(const MediaReader&) = delete;
    MediaReader& operator=(const MediaReader&) = delete;

    // Opens a file by its real path. False (and nothing open) when it cannot
    // be read or has none of the streams asked for.
    bool Open(const std::string& path, bool wantVideo, bool wantAudio);
    void Close();
    bool IsOpen() const { return mFormat != nullptr; }

    bool HasVideo() const { return mVideo != nullptr; }
    bool HasAudio() const { return mAudio != nullptr; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Frames per second of the video (25 when the file does not say).
    double FrameRate() const { return mFrameRate; }
    // The sound comes out at this rate with one or two channels.
    int AudioRate() const { return mAudioRate; }
    int AudioChannels() const { return mAudioChannels; }

    // Sound decoded while looking for video frames goes here (dropped
    // without a sink).
    void SetAudioSink(AudioSink sink) { mSink = std::move(sink); }

    // Decodes up to the next video frame; false at the end of the stream or
    // on an error. The frame's time in seconds from the start goes to time.
    bool NextVideoFrame(double* time);
    // Converts the last decoded frame to 16-bit pixels (5-6-5 or 5-5-5),
    // scaled to width x height, into rows of pitch bytes.
    bool ConvertFrame(uint8_t* pixels, int pitch, int width, int height, bool rgb565);
    // Decodes the next piece of sound (audio-only readers) and hands it to
    // the sink; false at the end of the stream.
    bool NextAudio();
    // Back to the start of the file.
    bool Rewind();

private:
    bool OpenDecoder(int streamIndex, AVCodecContext** context);
    // Feeds one packet to its decoder; false at the end of the file.
    bool ReadPacket();
    void DrainAudio();
    void EmitAudio(AVFrame* frame);
    bool ReceiveVideo(double* time);

    AVFormatContext* mFormat = nullptr;
    AVCodecContext* mVideo = nullptr;
    AVCodecContext* mAudio = nullptr;
    int mVideoIndex = -1;
    int mAudioIndex = -1;
    AVFrame* mFrame = nullptr;
    AVFrame* mVideoFrame = nullptr;  // the last frame decoded
    AVFrame* mIncoming = nullptr;    // where the decoder puts the next one
    AVPacket* mPacket = nullptr;
    SwsContext* mScale = nullptr;
    SwrContext* mResample = nullptr;
    int mScaleKey[6] = {0, 0, 0, 0, 0, 0};
    int mWidth = 0;
    int mHeight = 0;
    double mFrameRate = 25.0;
    double mTimeBase = 0.0;
    int64_t mFramesOut = 0;
    int mAudioRate = 0;
    int mAudioChannels = 0;
    bool mEndOfFile = false;
    bool mHaveFrame = false;
    std::vector<int16_t> mPcm;
    AudioSink mSink;
};
