// Feeds hostile bytes to the stream frame reader in chunks of every size and
// checks it against a plain reference splitter: the same frames come out
// whatever the chunking, the reader never stalls with a full block, and it
// fails exactly when the reference finds a protocol error.
#include "net/DatagramFrameReader.h"
#include "net/StreamFrameReader.h"

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Frame
{
    uint8_t header;
    std::vector<uint8_t> payload;
    bool operator==(const Frame& o) const { return header == o.header && payload == o.payload; }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The frames of a whole stream; failed when a protocol error was met (frames
// after it are not listed). A trailing incomplete frame is no error.
std::vector<Frame> Reference(const uint8_t* data, size_t size, size_t capacity, bool& failed)
{
    std::vector<Frame> frames;
    failed = false;
    size_t at = 0;
    while (at < size) {
        const uint8_t h = data[at];
        if (h & 0x1c) {
            failed = true;
            return frames;
        }
        size_t length = 1;
        uint16_t declared = 0;
        if (h & 0x02) {
            if (at + 3 > size)
                return frames;
            declared = static_cast<uint16_t>(data[at + 1] | (data[at + 2] << 8));
            length = 3U + declared;
        }
        if ((h & 0x40) && (h & 0x01))
            length += 4;
        if (length > capacity) {
            failed = true;
            return frames;
        }
        if (at + length > size)
            return frames;
        if (!(h & 0x60)) {
            failed = true;
            return frames;
        }
        Frame f{h, {}};
        if (h & 0x02)
            f.payload.assign(data + at + 3, data + at + 3 + declared);
        frames.push_back(f);
        at += length;
    }
    return frames;
}

void TakeAll(FrameReader& reader, std::vector<Frame>& out)
{
    while (reader.FrameCount() > 0) {
        Frame f{reader.HeaderByte(), {}};
        if (reader.PayloadLength() > 0)
            f.payload.assign(reader.Payload(), reader.Payload() + reader.PayloadLength());
        out.push_back(f);
        reader.Consume();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint16_t capacity = static_cast<uint16_t>(16 + (data[0] % 8) * 32);
    const uint8_t* stream = data + 1;
    const size_t length = size - 1 > 4096 ? 4096 : size - 1;
    bool failed = false;
    const std::vector<Frame> expected = Reference(stream, length, capacity, failed);

    for (size_t chunk = 1; chunk <= length; ++chunk) {
        StreamFrameReader reader(capacity);
        std::vector<Frame> got;
        size_t at = 0;
        while (at < length && !reader.IsFailed()) {
            const size_t n = std::min({chunk, length - at, static_cast<size_t>(reader.FreeSpace())});
            // With every complete frame taken, a frame that fits the block
            // always finds room.
            Check(n > 0);
            std::memcpy(reader.ReceivePointer(), stream + at, n);
            reader.SplitFrames(static_cast<uint16_t>(n));
            at += n;
            if (!reader.IsFailed())
                TakeAll(reader, got);
        }
        Check(reader.IsFailed() == failed);
        Check(got.size() <= expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            Check(got[i] == expected[i]);
        if (!failed)
            Check(got.size() == expected.size());
    }

    // The same bytes as one datagram never yield more than one frame.
    DatagramFrameReader datagrams(capacity);
    const size_t n = std::min(length, static_cast<size_t>(capacity));
    std::memcpy(datagrams.ReceivePointer(), stream, n);
    Check(datagrams.SplitFrames(static_cast<uint16_t>(n)) <= 1);
    Check(datagrams.FrameCount() <= 1);
    if (datagrams.FrameCount() == 1)
        Check(datagrams.FrameKind() == kFrameKindData);
    return 0;
}
