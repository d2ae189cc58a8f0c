/*
 * Drives the CD drive through MCI commands. Both ways of starting a track set the time format and
 * read the track count again, then go through PlayMci, which asks MCI to notify the window at the
 * end. OnTrackEnd uses the stored mode and current track to start what follows, so the music
 * continues as long as those notifications arrive.
 */
#include "sound/CDAudio.h"

#include <vector>

#include "platform/win32/TimeFunctions.h"
#include "sound/SoundRandom.h"

PrivateSimpleRandom& SoundRandom()
{
    // Seeded once, at the first call; later callers share the same sequence.
    static PrivateSimpleRandom random(GetTickCount());
    return random;
}

CDAudio::CDAudio()
{
    Open();
    if (mDeviceOpen)
        ReadTrackCount();
}

CDAudio::~CDAudio()
{
    Stop();
    if (mDeviceOpen)
    {
        MCI_GENERIC_PARMS parms{0};
        mciSendCommandA(mDeviceId, MCI_CLOSE, 0, reinterpret_cast<DWORD_PTR>(&parms));
    }
    mDeviceOpen = false;
}

void CDAudio::Open()
{
    MCI_OPEN_PARMSA parms{};
    parms.lpstrDeviceType = "cdaudio";
    if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&parms)) == 0)
    {
        mDeviceOpen = true;
        mDeviceId = parms.wDeviceID;
    }
    else
        mDeviceOpen = false;
}

bool CDAudio::SetTimeFormat()
{
    if (!mDeviceOpen)
        return false;
    MCI_SET_PARMS parms{};
    // In this format a position begins with a track number, which the MCI_MAKE_TMSF values in
    // PlayMci depend on.
    parms.dwTimeFormat = MCI_FORMAT_TMSF;
    return mciSendCommandA(mDeviceId, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&parms)) == 0;
}

bool CDAudio::ReadTrackCount()
{
    if (!mDeviceOpen)
        return false;
    MCI_STATUS_PARMS parms{};
    parms.dwItem = MCI_STATUS_NUMBER_OF_TRACKS;
    // If the query fails, the earlier track count stays.
    if (mciSendCommandA(mDeviceId, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&parms)) != 0)
        return false;
    mTrackCount = static_cast<int>(parms.dwReturn);
    return true;
}

bool CDAudio::PlayMci(int track)
{
    if (!mDeviceOpen)
        return false;
    MCI_PLAY_PARMS parms{};
    parms.dwCallback = reinterpret_cast<DWORD_PTR>(mNotifyWindow);
    parms.dwFrom = MCI_MAKE_TMSF(static_cast<DWORD>(track), 0, 0, 0);
    DWORD flags = MCI_NOTIFY | MCI_FROM;
    // On a disc of 12, track 5 plays from 5 to 6; track 12 has no following start, so it gets no
    // end position and runs to the end of the disc.
    if (track < mTrackCount)
    {
        // To the start of the next track: this track only.
        parms.dwTo = MCI_MAKE_TMSF(static_cast<DWORD>(track + 1), 0, 0, 0);
        flags |= MCI_TO;
    }
    if (mciSendCommandA(mDeviceId, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&parms)) != 0)
    {
        mPlaying = false;
        return false;
    }
    mCurrentTrack = track;
    mPlaying = true;
    return true;
}

bool CDAudio::IsAllowed(int track)
{
    int count = mAllowedTracks.mCount;
    // An empty list means no restriction.
    if (count == 0)
        return true;
    for (int i = 0; i < count; ++i)
        if (mAllowedTracks.At(i) == track)
            return true;
    return false;
}

bool CDAudio::PlayTrack(int track, int mode)
{
    if (!SetTimeFormat() || !ReadTrackCount())
        return false;
    if (track < 1 || track > mTrackCount || !IsAllowed(track))
        return false;
    mCurrentTrack = track;
    if (!PlayMci(track))
        return false;
    // The mode is stored after a successful start, so a refused track leaves the earlier mode in
    // force.
    mMode = mode;
    return true;
}

bool CDAudio::PlayRandom(int mode)
{
    if (!SetTimeFormat() || !ReadTrackCount())
        return false;
    // One pass over the tracks: an allowed list naming only tracks this disc
    // does not have gives no track instead of an endless search.
    std::vector<int> candidates;
    for (int track = 1; track <= mTrackCount; ++track)
        if (IsAllowed(track))
            candidates.push_back(track);
    if (candidates.empty())
        return false;
    // The index runs over the candidates, not the track numbers. The current track is not excluded
    // and may come again.
    int pick = candidates[static_cast<size_t>(SoundRandom().RandomUniformInt(0, static_cast<int>(candidates.size()) - 1))];
    if (!PlayMci(pick))
        return false;
    mCurrentTrack = pick;
    mMode = mode;
    return true;
}

bool CDAudio::Stop()
{
    if (!mDeviceOpen)
        return false;
    MCI_GENERIC_PARMS parms{0};
    if (mciSendCommandA(mDeviceId, MCI_STOP, 0, reinterpret_cast<DWORD_PTR>(&parms)) != 0)
        return false;
    // Clearing the mode makes a later OnTrackEnd start nothing. If the device refuses to stop,
    // mode and playing flag stay as they were.
    mMode = kModeNone;
    mPlaying = false;
    return true;
}

bool CDAudio::AddAllowedTrack(int track)
{
    if (track < 1 || track > mTrackCount)
        return false;
    // Writing at index mCount is the append; a track already listed is added again.
    mAllowedTracks.At(mAllowedTracks.mCount) = track;
    return true;
}

void CDAudio::OnTrackEnd()
{
    // Cleared first, so it stays false if no track follows; PlayMci sets it again on success.
    mPlaying = false;
    switch (mMode)
    {
    case kModeRepeat:
        PlayTrack(mCurrentTrack, kModeRepeat);
        break;
    case kModeNext:
    {
        int next = 0;
        int count = mAllowedTracks.mCount;
        if (count == 0)
        {
            if (mTrackCount > 0)
            {
                // Wraps around the disc. With 12 tracks, 5 gives 6, 11 gives 0 and so 12, and 12
                // gives 1.
                next = (mCurrentTrack + 1) % mTrackCount;
                if (next == 0)
                    next = mTrackCount;
            }
        }
        else
        {
            // Follows the list's order without wrapping: with 3, 5, 9 the music goes from 3 to 5
            // to 9. After the last entry, or from a track not listed, next stays 0.
            for (int i = 0; i + 1 < count; ++i)
            {
                if (mAllowedTracks.At(i) == mCurrentTrack)
                {
                    next = mAllowedTracks.At(i + 1);
                    break;
                }
            }
        }
        // Track 0 is refused: the music stops.
        PlayTrack(next, kModeNext);
        break;
    }
    case kModeRandom:
        PlayRandom(kModeRandom);
        break;
    default:
        break;
    }
}
