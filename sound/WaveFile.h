// Reads and writes RIFF WAVE files: a "RIFF" chunk of form "WAVE" holding a
// "fmt " chunk (the 16-byte PCM format block) and a "data" chunk with the
// samples. Other chunks are skipped when reading; writing makes only these.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/dsound/WaveFormat.h"

class WaveFile
{
public:
    // Largest data chunk accepted: sound data is read whole into memory.
    static constexpr int32_t kMaxDataBytes = 64 * 1024 * 1024;

    WaveFile() = default;
    ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    // Opens the file for reading, fills format (extra size 0) and returns the
    // number of sample bytes; the read position is then the first sample.
    // -1 when the file is already open, cannot be read, is no WAVE file or
    // holds a format other than 8- or 16-bit PCM with one or two channels.
    // The size is the data chunk's own, in whole sample frames, even when
    // the file ends sooner (Read then comes up short); a size that is
    // negative as a 32-bit count or above kMaxDataBytes is refused.
    int32_t OpenRead(const char* path, WAVEFORMATEX* format);
    // Creates the file and writes the headers; 0, or -1 on failure.
    int32_t OpenWrite(const char* path, const WAVEFORMATEX* format);

    // Bytes read from the data chunk (0 at its end); -1 unless reading.
    int32_t Read(void* buffer, int32_t count);
    // Bytes written to the data chunk; -1 unless writing.
    int32_t Write(const void* buffer, int32_t count);
    // Back to the first sample (a looping stream starting over); false
    // unless reading.
    bool RewindData();

    // Finishes the chunks (writing their sizes) and closes the file; true
    // when everything succeeded.
    bool Close();
    // Closes the file whatever state the chunks are in.
    void CloseHandle();

    bool IsReading() const { return mReading; }
    bool IsWriting() const { return mWriting; }

    // Copies the samples of a WAVE file into a new WAVE file, in pieces of
    // at most 256 bytes; true when every byte was copied and both files
    // closed cleanly. A file without samples is not copied.
    static bool Copy(const char* destinationPath, const char* sourcePath);

private:
    FILE* mFile = nullptr;
    bool mReading = false;
    bool mWriting = false;
    long mDataStart = 0;      // file offset of the first sample
    uint32_t mDataSize = 0;   // sample bytes in the data chunk
    uint32_t mDataDone = 0;   // bytes read or written so far
};
