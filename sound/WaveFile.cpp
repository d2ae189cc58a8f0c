/*
 * Parses RIFF files chunk by chunk and builds new ones through a single FILE handle per object.
 * OpenRead checks the headers and leaves the file at the first sample; Read then hands out bytes,
 * with mDataDone counting them against mDataSize. OpenWrite puts down headers with zero sizes,
 * Write appends and counts, and Close goes back to fill in the sizes, so a written file is
 * complete only after Close. The mReading and mWriting flags are set once an open has fully
 * succeeded, and Read and Write refuse to work without theirs. A failed open can leave mFile set,
 * so the object needs CloseHandle before another try.
 */
#include "sound/WaveFile.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/FileSystem.h"

namespace
{
constexpr uint32_t kRiffHeaderBytes = 12;
constexpr uint32_t kFormatBlockBytes = 16;
// The PCM sub-format of an extensible format block: its first two bytes
// are the format tag.
constexpr uint32_t kExtensibleBytes = 40;

// Building the value from single bytes makes the result independent of the host's byte order and
// of the pointer's alignment.
uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p)
{
    // Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 would
    // not fit a signed int. Bytes 44 AC 00 00 give 0xAC44, which is 44100.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

bool ReadExact(FILE* f, void* buffer, size_t bytes)
{
    return std::fread(buffer, 1, bytes, f) == bytes;
}

bool WriteExact(FILE* f, const void* buffer, size_t bytes)
{
    return std::fwrite(buffer, 1, bytes, f) == bytes;
}

// Measures by seeking to the end, then puts the position back so that the caller's next read is
// unaffected; -1 on failure.
long FileLength(FILE* f)
{
    long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    long length = std::ftell(f);
    if (std::fseek(f, here, SEEK_SET) != 0)
        return -1;
    return length;
}

// Finds the chunk with the id among the chunks from the current position up
// to end; leaves the position at its contents and gives its size.
bool FindChunk(FILE* f, const char* id, long end, uint32_t* size)
{
    // The position must be at a chunk header on entry, and each pass moves it to the next one.
    for (;;)
    {
        long here = std::ftell(f);
        // Fewer than 8 bytes before end cannot hold another id and size.
        if (here < 0 || here + 8 > end)
            return false;
        uint8_t header[8];
        if (!ReadExact(f, header, 8))
            return false;
        uint32_t chunkSize = Get32(header + 4);
        if (std::memcmp(header, id, 4) == 0)
        {
            *size = chunkSize;
            return true;
        }
        // Chunks are padded to an even length.
        long next = here + 8 + static_cast<long>(chunkSize) + static_cast<long>(chunkSize & 1);
        // Where long has 32 bits, a huge size turns negative: 0xFFFFFFF8 becomes -8 and makes next
        // equal to here. Refusing any step that does not go forward keeps the loop from running
        // forever.
        if (next > end || next <= here || std::fseek(f, next, SEEK_SET) != 0)
            return false;
    }
}
}

WaveFile::~WaveFile()
{
    CloseHandle();
}

int32_t WaveFile::OpenRead(const char* path, WAVEFORMATEX* format)
{
    if (mFile || !path || !format)
        return -1;
    mFile = OpenFileResolved(path, "rb");
    if (!mFile)
        return -1;
    long length = FileLength(mFile);
    uint8_t riff[kRiffHeaderBytes];
    // A failed length of -1 is refused here too, being less than 12.
    if (length < static_cast<long>(kRiffHeaderBytes) || !ReadExact(mFile, riff, kRiffHeaderBytes))
        return -1;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return -1;
    // The RIFF size may be wrong in files from careless writers: the real
    // end of the file bounds the search as well.
    long end = static_cast<long>(std::min<int64_t>(length, 8 + static_cast<int64_t>(Get32(riff + 4))));
    // A RIFF size below 4 puts end inside the 12-byte header, as with a size field left at 0,
    // which gives 8. The file's length is then the only bound.
    if (end < static_cast<long>(kRiffHeaderBytes))
        end = length;

    uint32_t fmtSize = 0;
    if (!FindChunk(mFile, "fmt ", end, &fmtSize) || fmtSize < kFormatBlockBytes)
        return -1;
    long fmtStart = std::ftell(mFile);
    uint8_t block[kExtensibleBytes] = {};
    // Blocks of 16 to 39 bytes are read as the plain 16; the rest of the array stays zero.
    uint32_t toRead = fmtSize >= kExtensibleBytes ? kExtensibleBytes : kFormatBlockBytes;
    if (!ReadExact(mFile, block, toRead))
        return -1;
    WAVEFORMATEX f{};
    f.wFormatTag = Get16(block);
    f.nChannels = Get16(block + 2);
    f.nSamplesPerSec = Get32(block + 4);
    f.nAvgBytesPerSec = Get32(block + 8);
    f.nBlockAlign = Get16(block + 12);
    f.wBitsPerSample = Get16(block + 14);
    f.cbSize = 0;
    // An extensible block whose sub-format is PCM is plain PCM.
    if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE && toRead == kExtensibleBytes && Get16(block + 24) == WAVE_FORMAT_PCM)
        f.wFormatTag = WAVE_FORMAT_PCM;
    if (!IsPlayablePcmFormat(f))
        return -1;

    // Counted from the start of the block, because the read above may have stopped before its end.
    // An 18-byte block starting at 20 leads to 38.
    long afterFmt = fmtStart + static_cast<long>(fmtSize) + static_cast<long>(fmtSize & 1);
    if (afterFmt > end || std::fseek(mFile, afterFmt, SEEK_SET) != 0)
        return -1;
    uint32_t dataSize = 0;
    // This search runs to the file's length instead of end, so samples are found even when the
    // RIFF size stops short of them.
    if (!FindChunk(mFile, "data", length, &dataSize))
        return -1;
    long dataStart = std::ftell(mFile);
    // The chunk's own size, read as the signed count the callers take: a
    // size past 2 GB is negative and refused. A file that holds less than
    // it claims shows up as a short read.
    int64_t size = static_cast<int32_t>(dataSize);
    if (size < 0 || size > kMaxDataBytes)
        return -1;
    // Drops a partial frame at the end: with 4-byte frames, 1003 bytes become 1000.
    size -= size % f.nBlockAlign;

    *format = f;
    mDataStart = dataStart;
    mDataSize = static_cast<uint32_t>(size);
    mDataDone = 0;
    mReading = true;
    return static_cast<int32_t>(size);
}

int32_t WaveFile::OpenWrite(const char* path, const WAVEFORMATEX* format)
{
    if (mFile || !path || !format)
        return -1;
    mFile = OpenFileResolved(path, "w+b");
    if (!mFile)
        return -1;
    // 12 + 8 + 16 + 8 = 44 bytes, so the samples start at offset 44 and the data size field is at
    // 40.
    uint8_t header[kRiffHeaderBytes + 8 + kFormatBlockBytes + 8];
    std::memcpy(header, "RIFF", 4);
    // Neither size is known yet; this one and the data size at 40 stay 0 until Close.
    Put32(header + 4, 0);
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    Put32(header + 16, kFormatBlockBytes);
    Put16(header + 20, format->wFormatTag);
    Put16(header + 22, format->nChannels);
    Put32(header + 24, format->nSamplesPerSec);
    Put32(header + 28, format->nAvgBytesPerSec);
    Put16(header + 32, format->nBlockAlign);
    Put16(header + 34, format->wBitsPerSample);
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, 0);
    if (!WriteExact(mFile, header, sizeof(header)))
        return -1;
    mDataStart = static_cast<long>(sizeof(header));
    mDataSize = 0;
    mDataDone = 0;
    mWriting = true;
    return 0;
}

int32_t WaveFile::Read(void* buffer, int32_t count)
{
    if (!mReading || !mFile || count < 0 || (!buffer && count > 0))
        return -1;
    uint32_t left = mDataSize - mDataDone;
    // Clipped so that chunks lying behind the samples are never returned as sound: with 1000 bytes
    // in the chunk and 900 done, a request for 256 gives 100.
    uint32_t want = static_cast<uint32_t>(count) < left ? static_cast<uint32_t>(count) : left;
    size_t got = want ? std::fread(buffer, 1, want, mFile) : 0;
    mDataDone += static_cast<uint32_t>(got);
    return static_cast<int32_t>(got);
}

int32_t WaveFile::Write(const void* buffer, int32_t count)
{
    if (!mWriting || !mFile || count < 0 || (!buffer && count > 0))
        return -1;
    // Summed in 64 bits so that the total cannot wrap before the comparison; the limit leaves room
    // for the headers in the 32-bit RIFF size.
    if (static_cast<int64_t>(mDataDone) + count > 0x7FFFFFF0)
        return -1;
    size_t put = count ? std::fwrite(buffer, 1, static_cast<size_t>(count), mFile) : 0;
    // Counts what was really written, so a short write still leaves Close with the right size.
    mDataDone += static_cast<uint32_t>(put);
    return static_cast<int32_t>(put);
}

bool WaveFile::RewindData()
{
    if (!mReading || !mFile || std::fseek(mFile, mDataStart, SEEK_SET) != 0)
        return false;
    // The count must go back with the position, or Read would still find nothing left.
    mDataDone = 0;
    return true;
}

bool WaveFile::Close()
{
    // Remembered before the flags are cleared, as it decides whether the sizes get written.
    bool wasWriting = mWriting;
    mReading = false;
    mWriting = false;
    if (!mFile)
        return false;
    bool ok = true;
    if (wasWriting)
    {
        // Pad the data to an even length, then write both chunk sizes.
        uint32_t data = mDataDone;
        uint8_t pad = 0;
        if ((data & 1) && !WriteExact(mFile, &pad, 1))
            ok = false;
        uint8_t size[4];
        Put32(size, data);
        // The size field is the 4 bytes just before the first sample.
        if (ok && (std::fseek(mFile, mDataStart - 4, SEEK_SET) != 0 || !WriteExact(mFile, size, 4)))
            ok = false;
        // The RIFF size leaves out its own first 8 bytes but includes the pad: 1001 data bytes
        // give 36 + 1001 + 1 = 1038 in a file of 1046.
        Put32(size, static_cast<uint32_t>(mDataStart - 8) + data + (data & 1));
        if (ok && (std::fseek(mFile, 4, SEEK_SET) != 0 || !WriteExact(mFile, size, 4)))
            ok = false;
    }
    // Closed even after a failed step. The result counts because fclose writes out buffered data.
    if (std::fclose(mFile) != 0)
        ok = false;
    mFile = nullptr;
    return ok;
}

// Writes no sizes, so a file being written keeps the zeros from OpenWrite. The destructor ends
// this way as well.
void WaveFile::CloseHandle()
{
    mReading = false;
    mWriting = false;
    if (mFile)
        std::fclose(mFile);
    mFile = nullptr;
}

bool WaveFile::Copy(const char* destinationPath, const char* sourcePath)
{
    WaveFile source;
    WaveFile destination;
    WAVEFORMATEX format{};
    int32_t size = source.OpenRead(sourcePath, &format);
    // Checked before OpenWrite, whose mode empties an existing file, so an unusable source leaves
    // the destination untouched.
    if (size <= 0)
        return false;
    if (destination.OpenWrite(destinationPath, &format) != 0)
        return false;
    int32_t copied = 0;
    uint8_t piece[256];
    while (copied < size)
    {
        int32_t got = source.Read(piece, static_cast<int32_t>(sizeof(piece)));
        // A source shorter than its header claims ends the loop early; the copy is still closed
        // properly, but the result is false.
        if (got <= 0)
            break;
        if (destination.Write(piece, got) != got)
            return false;
        copied += got;
    }
    // Both closes run before their results are combined, so a failure of the first cannot skip the
    // second.
    bool sourceClosed = source.Close();
    bool destinationClosed = destination.Close();
    return sourceClosed && destinationClosed && copied == size;
}
