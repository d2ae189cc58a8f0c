// The MCI "cdaudio" device as the game uses it: open, time format, track
// count, play a range of tracks with an end notification, stop, close.
//
// There is no CD drive here: the device's tracks are the audio files of the
// CD folder's "Music" folder, named "TrackNN" with the extension wav, flac,
// ogg or mp3 in any letter case ("Track02.wav" is track 2). The highest
// number found is the track count; no such files give a device with no
// tracks. Tracks play through the sound layer's streaming output, and the
// end of a play with MCI_NOTIFY posts MM_MCINOTIFY (MCI_NOTIFY_SUCCESSFUL,
// device id) to the callback window; a play that is stopped or replaced
// posts MCI_NOTIFY_ABORTED or MCI_NOTIFY_SUPERSEDED instead.
#pragma once

#include <string>

#include "platform/win32/Messages.h"
#include "platform/win32/WinTypes.h"

using MCIDEVICEID = UINT;
using MCIERROR = DWORD;

// ---- commands --------------------------------------------------------------

inline constexpr UINT MCI_OPEN = 0x0801;
inline constexpr UINT MCI_CLOSE = 0x0802;
inline constexpr UINT MCI_PLAY = 0x0803;
inline constexpr UINT MCI_STOP = 0x0804;
inline constexpr UINT MCI_SET = 0x0805;
inline constexpr UINT MCI_STATUS = 0x0806;

// ---- flags -----------------------------------------------------------------

inline constexpr DWORD MCI_NOTIFY = 0x00000001;
inline constexpr DWORD MCI_WAIT = 0x00000002;
inline constexpr DWORD MCI_FROM = 0x00000004;
inline constexpr DWORD MCI_TO = 0x00000008;
inline constexpr DWORD MCI_STATUS_ITEM = 0x00000100;
inline constexpr DWORD MCI_SET_TIME_FORMAT = 0x00000400;
inline constexpr DWORD MCI_OPEN_TYPE = 0x00002000;

// Items of MCI_STATUS.
inline constexpr DWORD MCI_STATUS_NUMBER_OF_TRACKS = 3;
inline constexpr DWORD MCI_STATUS_MODE = 4;
inline constexpr DWORD MCI_STATUS_CURRENT_TRACK = 8;

// Modes reported by MCI_STATUS_MODE.
inline constexpr DWORD MCI_MODE_STOP = 525;
inline constexpr DWORD MCI_MODE_PLAY = 526;

// Time formats.
inline constexpr DWORD MCI_FORMAT_MILLISECONDS = 0;
inline constexpr DWORD MCI_FORMAT_TMSF = 10;

// Track, minutes, seconds and frames packed into one position.
constexpr DWORD MCI_MAKE_TMSF(DWORD track, DWORD minutes, DWORD seconds, DWORD frames)
{
    return (track & 0xFF) | ((minutes & 0xFF) << 8) | ((seconds & 0xFF) << 16) | ((frames & 0xFF) << 24);
}
constexpr DWORD MCI_TMSF_TRACK(DWORD position)
{
    return position & 0xFF;
}

// ---- errors ----------------------------------------------------------------

inline constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257;
inline constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;
inline constexpr MCIERROR MCIERR_HARDWARE = 262;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = 263;
inline constexpr MCIERROR MCIERR_OUTOFRANGE = 264;
inline constexpr MCIERROR MCIERR_MISSING_PARAMETER = 273;
inline constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = 274;
inline constexpr MCIERROR MCIERR_FLAGS_NOT_COMPATIBLE = 284;

// ---- parameter records -----------------------------------------------------

struct MCI_GENERIC_PARMS
{
    DWORD_PTR dwCallback;
};

struct MCI_OPEN_PARMSA
{
    DWORD_PTR dwCallback;
    MCIDEVICEID wDeviceID;
    LPCSTR lpstrDeviceType;
    LPCSTR lpstrElementName;
    LPCSTR lpstrAlias;
};

struct MCI_PLAY_PARMS
{
    DWORD_PTR dwCallback;
    DWORD dwFrom;
    DWORD dwTo;
};

struct MCI_SET_PARMS
{
    DWORD_PTR dwCallback;
    DWORD dwTimeFormat;
    DWORD dwAudio;
};

struct MCI_STATUS_PARMS
{
    DWORD_PTR dwCallback;
    DWORD_PTR dwReturn;
    DWORD dwItem;
    DWORD dwTrack;
};

// Sends a command to a device (MCI_OPEN: device 0). 0 on success, else an
// MCIERR_ code. param points to the command's parameter record.
MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR param);

// The CD folder whose "Music" folder holds the tracks, in the game's path
// spelling ("." until set). Devices opened afterwards use it.
void SetCdAudioFolder(const char* cdFolder);
std::string GetCdAudioFolder();
