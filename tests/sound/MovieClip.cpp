#include "MovieClip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>

namespace soundtest
{
namespace
{
struct Encoder
{
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

bool Drain(AVFormatContext* out, Encoder& e, AVFrame* frame)
{
    if (avcodec_send_frame(e.context, frame) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    while (avcodec_receive_packet(e.context, packet) == 0)
    {
        av_packet_rescale_ts(packet, e.context->time_base, e.stream->time_base);
        packet->stream_index = e.stream->index;
        if (av_interleaved_write_frame(out, packet) < 0)
            ok = false;
    }
    av_packet_free(&packet);
    return ok;
}
}

bool WriteMovieClip(const std::string& path, int width, int height, int frames, bool withSound, bool busyPicture)
{
    const int fps = 25;
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mpeg", path.c_str()) < 0 || !out)
        return false;
    Encoder video;
    Encoder audio;
    bool ok = true;

    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    video.stream = avformat_new_stream(out, nullptr);
    video.context = avcodec_alloc_context3(videoCodec);
    video.context->width = width;
    video.context->height = height;
    video.context->time_base = AVRational{1, fps};
    video.context->framerate = AVRational{fps, 1};
    video.context->pix_fmt = AV_PIX_FMT_YUV420P;
    video.context->gop_size = 6;
    video.context->max_b_frames = 0;
    video.context->bit_rate = 2000000;
    ok = ok && avcodec_open2(video.context, videoCodec, nullptr) >= 0 &&
         avcodec_parameters_from_context(video.stream->codecpar, video.context) >= 0;
    video.stream->time_base = video.context->time_base;

    if (ok && withSound)
    {
        const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        audio.stream = avformat_new_stream(out, nullptr);
        audio.context = avcodec_alloc_context3(audioCodec);
        audio.context->sample_fmt = AV_SAMPLE_FMT_S16;
        audio.context->sample_rate = 44100;
        av_channel_layout_default(&audio.context->ch_layout, 2);
        audio.context->bit_rate = 128000;
        audio.context->time_base = AVRational{1, 44100};
        ok = avcodec_open2(audio.context, audioCodec, nullptr) >= 0 &&
             avcodec_parameters_from_context(audio.stream->codecpar, audio.context) >= 0;
        audio.stream->time_base = audio.context->time_base;
    }
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;

    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    ok = ok && av_frame_get_buffer(picture, 0) >= 0;
    AVFrame* sound = av_frame_alloc();
    int64_t samplesDone = 0;
    if (ok && withSound)
    {
        sound->format = AV_SAMPLE_FMT_S16;
        sound->sample_rate = 44100;
        sound->nb_samples = audio.context->frame_size;
        av_channel_layout_default(&sound->ch_layout, 2);
        ok = av_frame_get_buffer(sound, 0) >= 0;
    }
    for (int i = 0; ok && i < frames; ++i)
    {
        ok = av_frame_make_writable(picture) >= 0;
        uint32_t noise = 12345u + static_cast<uint32_t>(i);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t level = static_cast<uint8_t>(FrameLevel(i));
                if (busyPicture)
                {
                    noise = noise * 1103515245u + 12345u;
                    level = static_cast<uint8_t>(((x + 3 * i) ^ (y * 2 - i)) + ((noise >> 24) & 0x1F));
                }
                picture->data[0][y * picture->linesize[0] + x] = level;
            }
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
            {
                picture->data[1][y * picture->linesize[1] + x] = 128;
                picture->data[2][y * picture->linesize[2] + x] = 128;
            }
        picture->pts = i;
        ok = ok && Drain(out, video, picture);
        // Sound up to the end of this frame.
        while (ok && withSound && samplesDone < static_cast<int64_t>(i + 1) * 44100 / fps)
        {
            ok = av_frame_make_writable(sound) >= 0;
            auto* samples = reinterpret_cast<int16_t*>(sound->data[0]);
            for (int s = 0; s < sound->nb_samples; ++s)
            {
                double t = static_cast<double>(samplesDone + s) / 44100.0;
                auto v = static_cast<int16_t>(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * t));
                samples[2 * s] = v;
                samples[2 * s + 1] = v;
            }
            sound->pts = samplesDone;
            samplesDone += sound->nb_samples;
            ok = ok && Drain(out, audio, sound);
        }
    }
    if (ok)
        ok = Drain(out, video, nullptr) && (!withSound || Drain(out, audio, nullptr)) && av_write_trailer(out) >= 0;
    av_frame_free(&picture);
    av_frame_free(&sound);
    if (out->pb)
        avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}
}
