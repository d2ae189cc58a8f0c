#include "platform/mci/Mci.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/dshow/MediaReader.h"
#include "platform/dsound/AudioOutput.h"
#include "platform/dsound/AudioPushStream.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"

namespace
{
constexpr int kMaxTracks = 99;
// How much decoded sound the player keeps queued ahead of the output.
constexpr double kQueueAheadSeconds = 0.5;
constexpr auto kPollPeriod = std::chrono::milliseconds(5);

std::mutex gFolderMutex;
std::string gCdFolder = ".";

bool EqualNoCase(const std::string& a, const char* b)
{
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The track number of a file name "TrackNN.ext", 0 for any other name.
int TrackNumber(const std::string& name)
{
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() < 7)
        return 0;
    std::string stem = name.substr(0, dot);
    std::string extension = name.substr(dot + 1);
    if (!EqualNoCase(extension, "wav") && !EqualNoCase(extension, "flac") && !EqualNoCase(extension, "ogg") &&
        !EqualNoCase(extension, "mp3"))
        return 0;
    if (stem.size() < 6 || stem.size() > 7 || !EqualNoCase(stem.substr(0, 5), "track"))
        return 0;
    int number = 0;
    for (size_t i = 5; i < stem.size(); ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(stem[i])))
            return 0;
        number = number * 10 + (stem[i] - '0');
    }
    return number >= 1 && number <= kMaxTracks ? number : 0;
}

class CdAudioDevice
{
public:
    CdAudioDevice(MCIDEVICEID id, const std::string& cdFolder) : mId(id)
    {
        std::string music = ResolvePath(cdFolder + "\\Music");
        std::error_code ec;
        mTracks.assign(kMaxTracks + 1, std::string());
        for (const auto& entry : std::filesystem::directory_iterator(music, ec))
        {
            if (!entry.is_regular_file(ec))
                continue;
            int number = TrackNumber(entry.path().filename().string());
            // Two files of one number: the first in name order wins.
            if (number && (mTracks[number].empty() || entry.path().string() < mTracks[number]))
                mTracks[number] = entry.path().string();
        }
        for (int n = kMaxTracks; n >= 1; --n)
        {
            if (!mTracks[n].empty())
            {
                mTrackCount = n;
                break;
            }
        }
    }

    ~CdAudioDevice() { Halt(MCI_NOTIFY_ABORTED); }

    MCIERROR Play(DWORD flags, MCI_PLAY_PARMS* p)
    {
        if (flags & MCI_WAIT)
            return MCIERR_UNSUPPORTED_FUNCTION;
        if (!(flags & MCI_FROM) || !p)
            return MCIERR_MISSING_PARAMETER;
        if (mTimeFormat != MCI_FORMAT_TMSF)
            return MCIERR_UNSUPPORTED_FUNCTION;
        int from = static_cast<int>(MCI_TMSF_TRACK(p->dwFrom));
        // To the start of track "to": the tracks before it. Without a "to",
        // to the end of the disc.
        int to = (flags & MCI_TO) ? static_cast<int>(MCI_TMSF_TRACK(p->dwTo)) : mTrackCount + 1;
        if (from < 1 || from > mTrackCount || mTracks[from].empty() || to <= from || to > mTrackCount + 1)
            return MCIERR_OUTOFRANGE;
        {
            // A track that could not play once is not tried again: the
            // player would otherwise reopen it on every notification.
            std::lock_guard<std::mutex> lock(mMutex);
            if (mFailedTracks.count(from) != 0)
                return MCIERR_HARDWARE;
        }
        std::vector<std::string> files;
        std::vector<int> numbers;
        for (int t = from; t < to; ++t)
        {
            if (!mTracks[t].empty())
            {
                files.push_back(mTracks[t]);
                numbers.push_back(t);
            }
        }
        Halt(MCI_NOTIFY_SUPERSEDED);
        std::lock_guard<std::mutex> lock(mMutex);
        ++mGeneration;
        mNotifyWindow = (flags & MCI_NOTIFY) ? reinterpret_cast<HWND>(p->dwCallback) : nullptr;
        mNotifyPending = (flags & MCI_NOTIFY) != 0;
        mPlaying = true;
        mCurrentTrack = from;
        mQuit = false;
        mThread = std::thread(&CdAudioDevice::Run, this, files, numbers, mGeneration);
        return 0;
    }

    MCIERROR Stop()
    {
        Halt(MCI_NOTIFY_ABORTED);
        return 0;
    }

    MCIERROR Set(DWORD flags, MCI_SET_PARMS* p)
    {
        if (!(flags & MCI_SET_TIME_FORMAT))
            return MCIERR_UNSUPPORTED_FUNCTION;
        if (!p)
            return MCIERR_MISSING_PARAMETER;
        if (p->dwTimeFormat != MCI_FORMAT_TMSF && p->dwTimeFormat != MCI_FORMAT_MILLISECONDS)
            return MCIERR_OUTOFRANGE;
        mTimeFormat = p->dwTimeFormat;
        return 0;
    }

    MCIERROR Status(DWORD flags, MCI_STATUS_PARMS* p)
    {
        if (!(flags & MCI_STATUS_ITEM) || !p)
            return MCIERR_MISSING_PARAMETER;
        std::lock_guard<std::mutex> lock(mMutex);
        switch (p->dwItem)
        {
        case MCI_STATUS_NUMBER_OF_TRACKS:
            p->dwReturn = static_cast<DWORD_PTR>(mTrackCount);
            return 0;
        case MCI_STATUS_CURRENT_TRACK:
            p->dwReturn = static_cast<DWORD_PTR>(mCurrentTrack);
            return 0;
        case MCI_STATUS_MODE:
            p->dwReturn = mPlaying ? MCI_MODE_PLAY : MCI_MODE_STOP;
            return 0;
        default:
            return MCIERR_UNSUPPORTED_FUNCTION;
        }
    }

private:
    // Ends the current play, if any; its pending notification becomes code.
    void Halt(WPARAM code)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            ++mGeneration;
            if (mNotifyPending)
                PostMessageA(mNotifyWindow, MM_MCINOTIFY, code, static_cast<LPARAM>(mId));
            mNotifyPending = false;
            mPlaying = false;
            mQuit = true;
        }
        mWake.notify_all();
        if (mThread.joinable())
            mThread.join();
    }

    // Without a sound device (none, or only the silent output) the music
    // neither decodes nor ends: the play waits until it is stopped.
    bool WaitWithoutDevice()
    {
        std::unique_ptr<AudioPushStream> probe = AudioPushStream::Create(44100, 2);
        if (probe && GetAudioOutputMode() != AudioOutputMode::Silent)
            return false;
        probe.reset();
        std::unique_lock<std::mutex> lock(mMutex);
        mWake.wait(lock, [this] { return mQuit.load(); });
        return true;
    }

    // The track's failure, remembered and written to the log once.
    void MarkFailed(int number, const std::string& file, const char* reason)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mFailedTracks.insert(number).second)
                return;
        }
        const std::string line = "CD audio: track " + std::to_string(number) + " (" + file + ") " + reason + "\n";
        OutputDebugStringA(line.c_str());
    }

    void Run(std::vector<std::string> files, std::vector<int> numbers, unsigned generation)
    {
        if (WaitWithoutDevice())
            return;
        std::unique_ptr<AudioPushStream> stream;
        bool failed = false;
        for (size_t i = 0; i < files.size() && !mQuit && !failed; ++i)
        {
            {
                std::lock_guard<std::mutex> lock(mMutex);
                if (generation == mGeneration)
                    mCurrentTrack = numbers[i];
            }
            MediaReader reader;
            if (!reader.Open(files[i], false, true))
            {
                MarkFailed(numbers[i], files[i], "cannot be decoded");
                failed = true;
                break;
            }
            if (!stream || stream->SampleRate() != reader.AudioRate() || stream->Channels() != reader.AudioChannels())
            {
                WaitDrained(stream.get());
                stream = AudioPushStream::Create(reader.AudioRate(), reader.AudioChannels());
                if (!stream)
                {
                    MarkFailed(numbers[i], files[i], "has no sound device to play on");
                    failed = true;
                    break;
                }
            }
            AudioPushStream* out = stream.get();
            // Sound the device refuses ends the track as a failure; played
            // on regardless, the whole file would "finish" at once.
            bool refused = false;
            reader.SetAudioSink([out, &refused](const int16_t* samples, int frames) {
                if (!refused && !out->Push(samples, frames))
                    refused = true;
            });
            while (!mQuit && !refused && reader.NextAudio())
                while (!mQuit && out->QueuedSeconds() > kQueueAheadSeconds)
                    std::this_thread::sleep_for(kPollPeriod);
            if (refused)
            {
                MarkFailed(numbers[i], files[i], "is refused by the sound device");
                failed = true;
            }
        }
        WaitDrained(stream.get());
        if (stream)
            stream->Clear();
        std::lock_guard<std::mutex> lock(mMutex);
        if (generation != mGeneration || mQuit)
            return;
        mPlaying = false;
        if (mNotifyPending)
            PostMessageA(mNotifyWindow, MM_MCINOTIFY, failed ? MCI_NOTIFY_FAILURE : MCI_NOTIFY_SUCCESSFUL,
                         static_cast<LPARAM>(mId));
        mNotifyPending = false;
    }

    void WaitDrained(AudioPushStream* stream)
    {
        while (stream && !mQuit && !stream->IsDrained())
            std::this_thread::sleep_for(kPollPeriod);
    }

    MCIDEVICEID mId;
    std::vector<std::string> mTracks;
    int mTrackCount = 0;
    DWORD mTimeFormat = MCI_FORMAT_MILLISECONDS;

    std::mutex mMutex;
    unsigned mGeneration = 0;
    HWND mNotifyWindow = nullptr;
    bool mNotifyPending = false;
    bool mPlaying = false;
    int mCurrentTrack = 0;
    std::atomic<bool> mQuit{false};
    std::condition_variable mWake;
    std::set<int> mFailedTracks;
    std::thread mThread;
};

struct DeviceTable
{
    std::mutex mutex;
    std::map<MCIDEVICEID, std::unique_ptr<CdAudioDevice>> devices;
    MCIDEVICEID next = 1;
};

// Never destroyed: at exit() the players' threads may still run, and a
// player closed after the table would join through freed memory.
DeviceTable& Devices()
{
    static DeviceTable* table = new DeviceTable;
    return *table;
}
}

void SetCdAudioFolder(const char* cdFolder)
{
    std::lock_guard<std::mutex> lock(gFolderMutex);
    gCdFolder = cdFolder && *cdFolder ? cdFolder : ".";
}

std::string GetCdAudioFolder()
{
    std::lock_guard<std::mutex> lock(gFolderMutex);
    return gCdFolder;
}

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR param)
{
    DeviceTable& table = Devices();
    DWORD f = static_cast<DWORD>(flags);
    if (message == MCI_OPEN)
    {
        auto* p = reinterpret_cast<MCI_OPEN_PARMSA*>(param);
        if (!p || !(f & MCI_OPEN_TYPE) || !p->lpstrDeviceType)
            return MCIERR_MISSING_PARAMETER;
        if (!EqualNoCase(p->lpstrDeviceType, "cdaudio"))
            return MCIERR_INVALID_DEVICE_NAME;
        std::string folder = GetCdAudioFolder();
        std::lock_guard<std::mutex> lock(table.mutex);
        MCIDEVICEID id = table.next++;
        table.devices[id] = std::make_unique<CdAudioDevice>(id, folder);
        p->wDeviceID = id;
        return 0;
    }

    CdAudioDevice* d = nullptr;
    std::unique_ptr<CdAudioDevice> closing;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.devices.find(device);
        if (it == table.devices.end())
            return MCIERR_INVALID_DEVICE_ID;
        if (message == MCI_CLOSE)
        {
            closing = std::move(it->second);
            table.devices.erase(it);
        }
        else
            d = it->second.get();
    }
    // Commands run on the caller's thread; one device is used from one thread.
    switch (message)
    {
    case MCI_CLOSE:
        closing.reset();
        return 0;
    case MCI_PLAY:
        return d->Play(f, reinterpret_cast<MCI_PLAY_PARMS*>(param));
    case MCI_STOP:
        return d->Stop();
    case MCI_SET:
        return d->Set(f, reinterpret_cast<MCI_SET_PARMS*>(param));
    case MCI_STATUS:
        return d->Status(f, reinterpret_cast<MCI_STATUS_PARMS*>(param));
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}
