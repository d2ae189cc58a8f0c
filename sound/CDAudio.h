// Music from the audio tracks of the game CD, one track at a time. When a
// track ends the window procedure calls OnTrackEnd, and the mode the track
// was started with decides what follows: the same track again, the next one
// or a random one. A non-empty list of allowed tracks limits the choice.
#pragma once

#include "core/DynamicArray.h"
#include "platform/mci/Mci.h"
#include "platform/win32/WinTypes.h"

class CDAudio
{
public:
    static constexpr int kModeNone = 0;
    static constexpr int kModeRepeat = 2;
    static constexpr int kModeNext = 3;
    static constexpr int kModeRandom = 4;

    // Opens the device and reads its track count; without a device every
    // operation fails and the game runs without music.
    CDAudio();
    ~CDAudio();
    CDAudio(const CDAudio&) = delete;
    CDAudio& operator=(const CDAudio&) = delete;

    void SetNotifyWindow(HWND window) { mNotifyWindow = window; }
    bool PlayTrack(int track, int mode);
    bool PlayRandom(int mode);
    bool Stop();
    // Appends a track of 1 .. track count to the allowed list; callers empty
    // the list by setting its count to 0.
    bool AddAllowedTrack(int track);
    // The track has ended (MM_MCINOTIFY with MCI_NOTIFY_SUCCESSFUL from this
    // player's device).
    void OnTrackEnd();

    MCIDEVICEID GetDeviceId() const { return mDeviceId; }
    bool IsDeviceOpen() const { return mDeviceOpen; }
    bool IsPlaying() const { return mPlaying; }
    int GetCurrentTrack() const { return mCurrentTrack; }
    int GetMode() const { return mMode; }
    int GetTrackCount() const { return mTrackCount; }
    DynamicArray<int>& AllowedTracks() { return mAllowedTracks; }

private:
    void Open();
    bool SetTimeFormat();
    bool ReadTrackCount();
    bool PlayMci(int track);
    bool IsAllowed(int track);

    int mCurrentTrack = 0;
    int mMode = kModeNone;
    int mTrackCount = 0;
    HWND mNotifyWindow = nullptr;
    MCIDEVICEID mDeviceId = 0;
    bool mPlaying = false;
    bool mDeviceOpen = false;
    DynamicArray<int> mAllowedTracks{1};
};
