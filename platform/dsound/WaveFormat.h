// The PCM wave format record shared by the WAVE file reader, DirectSound and
// the CD-audio and movie stand-ins. An in-memory record only: files hold the
// same fields little-endian, read and written one by one.
#pragma once

#include "platform/win32/WinTypes.h"

inline constexpr WORD WAVE_FORMAT_PCM = 1;
inline constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

struct WAVEFORMATEX
{
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

// Sample rates the sound layer accepts.
inline constexpr DWORD kWaveMinSampleRate = 100;
inline constexpr DWORD kWaveMaxSampleRate = 192000;

// True for the formats the sound layer plays: PCM, one or two channels of 8
// or 16 bits, a block of channels x bytes per sample and a byte rate of
// rate x block. Anything else would divide by zero or misread the samples.
constexpr bool IsPlayablePcmFormat(const WAVEFORMATEX& f)
{
    if (f.wFormatTag != WAVE_FORMAT_PCM)
        return false;
    if (f.nChannels < 1 || f.nChannels > 2)
        return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16)
        return false;
    if (f.nBlockAlign != f.nChannels * (f.wBitsPerSample / 8))
        return false;
    if (f.nSamplesPerSec < kWaveMinSampleRate || f.nSamplesPerSec > kWaveMaxSampleRate)
        return false;
    return f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}
