/*
 * Demuxes a media file with FFmpeg, decodes its video and sound, and turns them into 16-bit pixels
 * and 16-bit PCM. Open has to succeed before frames can be read. Video is pulled: NextVideoFrame
 * asks the decoder for a picture and feeds packets through ReadPacket until one comes out, and
 * ConvertFrame then scales that picture. Sound is pushed: ReadPacket decodes audio packets on the
 * spot and hands the samples to the sink, so sound arrives as a side effect of looking for
 * pictures. The end-of-file flag, set by ReadPacket and cleared by Rewind or Close, stops further
 * reading.
 */
#include "platform/dshow/MediaReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <mutex>

namespace
{
// Sound comes out at the source's rate within these bounds.
constexpr int kMinAudioRate = 8000;
constexpr int kMaxAudioRate = 96000;

// The FFmpeg log level is one setting for the whole process, so it is set once, however many
// readers are opened.
void QuietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}
}

MediaReader::~MediaReader()
{
    Close();
}

// Works from any partly opened state, which is why Open uses it for cleanup on failure. The sink
// is kept, so it carries over to the next file.
void MediaReader::Close()
{
    if (mScale)
        sws_freeContext(mScale);
    // sws_freeContext takes the pointer by value, unlike the other free functions here, which null
    // the member themselves.
    mScale = nullptr;
    if (mResample)
        swr_free(&mResample);
    if (mVideo)
        avcodec_free_context(&mVideo);
    if (mAudio)
        avcodec_free_context(&mAudio);
    if (mFrame)
        av_frame_free(&mFrame);
    if (mVideoFrame)
        av_frame_free(&mVideoFrame);
    if (mIncoming)
        av_frame_free(&mIncoming);
    if (mPacket)
        av_packet_free(&mPacket);
    if (mFormat)
        avformat_close_input(&mFormat);
    mVideoIndex = mAudioIndex = -1;
    mWidth = mHeight = 0;
    mAudioRate = mAudioChannels = 0;
    mEndOfFile = false;
    mHaveFrame = false;
    mFramesOut = 0;
    std::fill(std::begin(mScaleKey), std::end(mScaleKey), 0);
}

// Writes to context only on success, so the caller's member stays null when no decoder could be
// opened.
bool MediaReader::OpenDecoder(int streamIndex, AVCodecContext** context)
{
    AVStream* stream = mFormat->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return false;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c)
        return false;
    if (avcodec_parameters_to_context(c, stream->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0)
    {
        avcodec_free_context(&c);
        return false;
    }
    *context = c;
    return true;
}

bool MediaReader::Open(const std::string& path, bool wantVideo, bool wantAudio)
{
    // mFormat must be null from here on: avformat_open_input takes a non-null pointer as a context
    // to fill in.
    Close();
    QuietLibraries();
    if (avformat_open_input(&mFormat, path.c_str(), nullptr, nullptr) < 0)
    {
        mFormat = nullptr;
        return false;
    }
    if (avformat_find_stream_info(mFormat, nullptr) < 0)
    {
        Close();
        return false;
    }
    if (wantVideo)
    {
        int index = av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index >= 0 && OpenDecoder(index, &mVideo))
        {
            mVideoIndex = index;
            mWidth = mVideo->width;
            mHeight = mVideo->height;
            AVStream* stream = mFormat->streams[index];
            mTimeBase = av_q2d(stream->time_base);
            AVRational rate = av_guess_frame_rate(mFormat, stream, nullptr);
            // A file giving 30000/1001 yields about 29.97; a missing rate or one above 1000 ends
            // up as 25. The result is a divisor later, so it has to stay above zero.
            mFrameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
            if (mFrameRate <= 0.0 || mFrameRate > 1000.0)
                mFrameRate = 25.0;
            if (mWidth <= 0 || mHeight <= 0 || mWidth > kMaxDimension || mHeight > kMaxDimension)
            {
                Close();
                return false;
            }
        }
    }
    if (wantAudio)
    {
        int index = av_find_best_stream(mFormat, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index >= 0 && OpenDecoder(index, &mAudio))
        {
            mAudioIndex = index;
            // The resampler bridges the gap when the source lies outside the bounds: a 192000 Hz
            // track comes out at 96000, a six-channel one as stereo.
            mAudioRate = std::clamp(mAudio->sample_rate, kMinAudioRate, kMaxAudioRate);
            mAudioChannels = mAudio->ch_layout.nb_channels >= 2 ? 2 : 1;
            AVChannelLayout out{};
            av_channel_layout_default(&out, mAudioChannels);
            AVChannelLayout in{};
            // A decoder without a usable channel layout gets the default one for the output's
            // channel count.
            if (av_channel_layout_copy(&in, &mAudio->ch_layout) < 0 || in.nb_channels <= 0)
                av_channel_layout_default(&in, mAudioChannels);
            int ok = swr_alloc_set_opts2(&mResample, &out, AV_SAMPLE_FMT_S16, mAudioRate, &in, mAudio->sample_fmt,
                                         mAudio->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&in);
            av_channel_layout_uninit(&out);
            if (ok < 0 || !mResample || swr_init(mResample) < 0)
            {
                if (mResample)
                    swr_free(&mResample);
                // A failed resampler costs only the sound: with the audio decoder gone, HasAudio
                // turns false and a movie still opens.
                avcodec_free_context(&mAudio);
                mAudioIndex = -1;
                mAudioRate = mAudioChannels = 0;
            }
        }
    }
    // Missing sound is accepted when video was asked for; without video, sound is required.
    if ((wantVideo && !mVideo) || (!wantVideo && !mAudio))
    {
        Close();
        return false;
    }
    mFrame = av_frame_alloc();
    mVideoFrame = av_frame_alloc();
    mIncoming = av_frame_alloc();
    mPacket = av_packet_alloc();
    if (!mFrame || !mVideoFrame || !mIncoming || !mPacket)
    {
        Close();
        return false;
    }
    return true;
}

// Converts one decoded frame to the output format. The sink gets a pointer into mPcm, which the
// next call overwrites, so it must use or copy the samples before it returns.
void MediaReader::EmitAudio(AVFrame* frame)
{
    if (!mResample || frame->nb_samples <= 0)
        return;
    // An upper bound that includes samples the resampler still holds. The buffer counts single
    // values: a capacity of 1024 stereo frames needs 2048.
    int capacity = swr_get_out_samples(mResample, frame->nb_samples);
    if (capacity <= 0)
        return;
    mPcm.resize(static_cast<size_t>(capacity) * mAudioChannels);
    uint8_t* out = reinterpret_cast<uint8_t*>(mPcm.data());
    int frames = swr_convert(mResample, &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                             frame->nb_samples);
    if (frames > 0 && mSink)
        mSink(mPcm.data(), frames);
}

// One packet may hold several frames, so the decoder is emptied after each packet, which also
// leaves it room for the next.
void MediaReader::DrainAudio()
{
    while (avcodec_receive_frame(mAudio, mFrame) == 0)
    {
        EmitAudio(mFrame);
        av_frame_unref(mFrame);
    }
}

bool MediaReader::ReadPacket()
{
    if (mEndOfFile)
        return false;
    if (av_read_frame(mFormat, mPacket) < 0)
    {
        // Flush both decoders so that their last frames come out.
        mEndOfFile = true;
        if (mVideo)
            avcodec_send_packet(mVideo, nullptr);
        if (mAudio)
        {
            avcodec_send_packet(mAudio, nullptr);
            DrainAudio();
        }
        return false;
    }
    if (mPacket->stream_index == mVideoIndex && mVideo)
        avcodec_send_packet(mVideo, mPacket);
    else if (mPacket->stream_index == mAudioIndex && mAudio)
    {
        if (avcodec_send_packet(mAudio, mPacket) == 0)
            DrainAudio();
    }
    // The packet's data is released for other streams as well, before mPacket is filled again.
    av_packet_unref(mPacket);
    return true;
}

bool MediaReader::ReceiveVideo(double* time)
{
    // A failed receive clears its frame: the last good one stays apart.
    if (avcodec_receive_frame(mVideo, mIncoming) != 0)
        return false;
    av_frame_unref(mVideoFrame);
    av_frame_move_ref(mVideoFrame, mIncoming);
    int64_t pts = mVideoFrame->best_effort_timestamp;
    // With a time base of 1/90000, pts 90000 is 1.0 s. Without a time stamp the frame count stands
    // in: at 25 frames per second, the frame after 50 others is at 2.0 s.
    double seconds = pts != AV_NOPTS_VALUE && mTimeBase > 0.0 ? static_cast<double>(pts) * mTimeBase
                                                               : static_cast<double>(mFramesOut) / mFrameRate;
    // Some files start above zero. A start_time of 500000, in microseconds, turns 1.0 s into 0.5
    // s.
    if (mFormat->start_time != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE)
        seconds -= static_cast<double>(mFormat->start_time) / AV_TIME_BASE;
    ++mFramesOut;
    mHaveFrame = true;
    if (time)
        *time = std::max(0.0, seconds);
    return true;
}

bool MediaReader::NextVideoFrame(double* time)
{
    if (!mVideo)
        return false;
    // Asking the decoder before reading keeps its queue short. At the end of the file the flushed
    // frames come out one per call, until ReceiveVideo fails.
    for (;;)
    {
        if (ReceiveVideo(time))
            return true;
        if (!ReadPacket() && mEndOfFile)
            return ReceiveVideo(time);
    }
}

bool MediaReader::ConvertFrame(uint8_t* pixels, int pitch, int width, int height, bool rgb565)
{
    if (!mHaveFrame || !pixels || width <= 0 || height <= 0 || pitch < width * 2 || !mVideoFrame->data[0] ||
        mVideoFrame->width <= 0 || mVideoFrame->height <= 0)
        return false;
    AVPixelFormat target = rgb565 ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_RGB555LE;
    // The scaler is rebuilt only when the source size or format, the target size or the pixel
    // layout changes, which can happen in mid-stream.
    int key[6] = {mVideoFrame->width, mVideoFrame->height, mVideoFrame->format, width, height, rgb565 ? 1 : 0};
    if (!mScale || !std::equal(std::begin(key), std::end(key), std::begin(mScaleKey)))
    {
        if (mScale)
            sws_freeContext(mScale);
        mScale = sws_getContext(mVideoFrame->width, mVideoFrame->height,
                                static_cast<AVPixelFormat>(mVideoFrame->format), width, height, target,
                                SWS_BILINEAR, nullptr, nullptr, nullptr);
        std::copy(std::begin(key), std::end(key), std::begin(mScaleKey));
        if (!mScale)
            return false;
    }
    uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    int pitches[4] = {pitch, 0, 0, 0};
    // sws_scale returns the number of rows written, so a partly filled picture counts as a
    // failure.
    return sws_scale(mScale, mVideoFrame->data, mVideoFrame->linesize, 0, mVideoFrame->height, planes, pitches) ==
           height;
}

// True means a packet was read, not that sound came out. The call that returns false may still
// deliver the last samples, as the flush happens in it.
bool MediaReader::NextAudio()
{
    if (!mAudio)
        return false;
    return ReadPacket();
}

bool MediaReader::Rewind()
{
    if (!mFormat)
        return false;
    // If the plain seek fails, the second try accepts any position in the file, as near to 0 as it
    // can get.
    if (av_seek_frame(mFormat, -1, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(mFormat, -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
        return false;
    // A decoder that was flushed at the end of the file takes no more packets until its buffers
    // are reset.
    if (mVideo)
        avcodec_flush_buffers(mVideo);
    if (mAudio)
        avcodec_flush_buffers(mAudio);
    mEndOfFile = false;
    // Keeps ConvertFrame from showing the picture from before the seek.
    mHaveFrame = false;
    mFramesOut = 0;
    return true;
}
