/*
 * Checks how received bytes are cut into frames and how outgoing frames are queued until they are
 * sent. Bytes are copied to ReceivePointer, SplitFrames is told how many arrived, and finished
 * frames wait in order until Consume drops the front one, which is the one FrameKind and Payload
 * describe. A data frame is a header byte, a two-byte length with the low byte first, and the
 * payload; a keep-alive is its header byte alone. The stream reader carries partial frames over
 * from call to call and fails for good on a protocol error, while the datagram reader wants a
 * signature first and drops just the bad datagram.
 */
#include "NetTestSupport.h"

#include "net/DatagramFrameReader.h"
#include "net/DatagramFrameWriter.h"
#include "net/StreamFrameReader.h"
#include "net/StreamFrameWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using nettest::Bytes;

namespace {

// Feeds the bytes in pieces of the given size; returns the frames counted.
int Feed(FrameReader& reader, const std::vector<uint8_t>& bytes, size_t chunk)
{
    // Returns -1 when a piece does not fit in FreeSpace, so a full block shows up as a wrong count
    // and not as a write past the buffer. SplitFrames reports only the frames finished by that
    // piece, hence the sum.
    int frames = 0;
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        const size_t n = std::min(chunk, bytes.size() - at);
        if (n > reader.FreeSpace())
            return -1;
        std::memcpy(reader.ReceivePointer(), bytes.data() + at, n);
        frames += reader.SplitFrames(static_cast<uint16_t>(n));
    }
    return frames;
}

// Hands over the whole datagram in one call, since the reader judges each call as one datagram.
// There is no FreeSpace check here, so callers must keep the datagram within the reader's block.
int FeedDatagram(DatagramFrameReader& reader, const std::vector<uint8_t>& datagram)
{
    std::memcpy(reader.ReceivePointer(), datagram.data(), datagram.size());
    return reader.SplitFrames(static_cast<uint16_t>(datagram.size()));
}

std::vector<uint8_t> Payload(const FrameReader& reader)
{
    return std::vector<uint8_t>(reader.Payload(), reader.Payload() + reader.PayloadLength());
}

} // namespace

TEST(StreamFrameReader, DataThenKeepAliveAtEveryChunkSize)
{
    // Six bytes: a data frame of 3 + 2 and a keep-alive of 1. Chunk sizes 1 to 6 put a break at
    // every possible place, including inside the length field.
    const std::vector<uint8_t> stream = Bytes({0x42, 0x02, 0x00, 0xF5, 0x03, 0x20});
    for (size_t chunk = 1; chunk <= stream.size(); ++chunk) {
        StreamFrameReader reader(1024);
        ASSERT_EQ(Feed(reader, stream, chunk), 2) << chunk;
        EXPECT_EQ(reader.FrameKind(), kFrameKindData);
        EXPECT_EQ(Payload(reader), Bytes({0xF5, 0x03}));
        reader.Consume();
        EXPECT_EQ(reader.FrameKind(), kFrameKindKeepAlive);
        reader.Consume();
        EXPECT_EQ(reader.FrameKind(), kFrameKindNone);
        EXPECT_EQ(reader.Filled(), 0);
        EXPECT_FALSE(reader.IsFailed());
    }
}

TEST(StreamFrameReader, FrameCountsOnlyOnceThePayloadArrived)
{
    StreamFrameReader reader(64);
    // The length says 3 but only one payload byte is there, so nothing is counted or shown yet.
    EXPECT_EQ(Feed(reader, Bytes({0x42, 0x03, 0x00, 0x01}), 4), 0);
    EXPECT_EQ(reader.FrameKind(), kFrameKindNone);
    EXPECT_EQ(Feed(reader, Bytes({0x02, 0x03}), 2), 1);
    EXPECT_EQ(Payload(reader), Bytes({1, 2, 3}));
}

TEST(StreamFrameReader, ConsumingTheLastFrameMovesThePartialOneToTheFront)
{
    StreamFrameReader reader(64);
    // The first frame takes 4 bytes; the other 4 are a header, a length of 2 and one payload byte.
    // Consuming the first must move those 4 to offset 0 so that the next byte, 0xCC, lands right
    // behind 0xBB.
    ASSERT_EQ(Feed(reader, Bytes({0x42, 0x01, 0x00, 0xAA, 0x42, 0x02, 0x00, 0xBB}), 8), 1);
    reader.Consume();
    EXPECT_EQ(reader.ReadPosition(), 0);
    EXPECT_EQ(reader.EndOfComplete(), 0);
    EXPECT_EQ(reader.Filled(), 4);
    ASSERT_EQ(Feed(reader, Bytes({0xCC}), 1), 1);
    EXPECT_EQ(Payload(reader), Bytes({0xBB, 0xCC}));
}

TEST(StreamFrameReader, TypedDataFramesCarryFourMoreBytes)
{
    StreamFrameReader reader(64);
    const std::vector<uint8_t> stream = Bytes({0x43, 0x01, 0x00, 0xAA, 0x11, 0x22, 0x33, 0x44});
    ASSERT_EQ(Feed(reader, stream, stream.size()), 1);
    uint32_t length = 0;
    bool complete = false;
    ASSERT_TRUE(reader.MeasureFrame(0, &length, &complete));
    // 3 header bytes, 1 payload byte and the 4 extra bytes of header 0x43. The length field counts
    // the payload alone, so Payload returns just 0xAA while Consume has to remove all 8.
    EXPECT_EQ(length, 8U);
    EXPECT_EQ(Payload(reader), Bytes({0xAA}));
    reader.Consume();
    EXPECT_EQ(reader.Filled(), 0);
}

TEST(StreamFrameReader, ProtocolErrorsFailTheReader)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"rest bit 0x04", Bytes({0x04, 0x01, 0x02})},
        {"rest bit after a good frame", Bytes({0x20, 0x5C, 0x00})},
        // Longer than the whole block: could never complete.
        {"length beyond the block", Bytes({0x42, 0xFF, 0xFF})},
        // Neither data nor keep-alive: nobody would ever take it.
        {"header 00", Bytes({0x00})},
        {"header 02", Bytes({0x02, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        for (size_t chunk = 1; chunk <= c.bytes.size(); ++chunk) {
            StreamFrameReader reader(1024);
            // The count is not checked: in the second case the good 0x20 can be counted before the
            // bad byte arrives. FrameKind must still be none afterwards, so a failure also hides
            // frames that were already complete.
            Feed(reader, c.bytes, chunk);
            EXPECT_TRUE(reader.IsFailed()) << c.name << " chunk " << chunk;
            EXPECT_EQ(reader.FrameKind(), kFrameKindNone) << c.name;
        }
    }
}

TEST(StreamFrameReader, LargestFrameThatFitsTheBlockCompletes)
{
    StreamFrameReader reader(64);
    // 3 + 61 fills the 64-byte block exactly. In pieces of 7 the last piece is a single byte,
    // which must still find room.
    std::vector<uint8_t> frame = Bytes({0x42, 61, 0x00});
    frame.resize(64, 0x55);
    EXPECT_EQ(Feed(reader, frame, 7), 1);
    EXPECT_FALSE(reader.IsFailed());
    EXPECT_EQ(reader.PayloadLength(), 61);
}

TEST(DatagramFrameReader, SignatureAndOneFramePerDatagram)
{
    DatagramFrameReader reader(64);
    EXPECT_EQ(FeedDatagram(reader, Bytes({0xC0, 0xDE, 0xF1, 0x11, 0x42, 0x02, 0x00, 0xF5, 0x03})), 1);
    EXPECT_EQ(Payload(reader), Bytes({0xF5, 0x03}));
    // Without the signature: dropped, and the queued frame stays.
    EXPECT_EQ(FeedDatagram(reader, Bytes({0x42, 0x02, 0x00, 0xF5, 0x03})), 0);
    EXPECT_EQ(reader.FrameCount(), 1);
    // The 9-byte datagram leaves 5 bytes, as the 4 signature bytes are not kept, and the refused
    // datagram adds nothing.
    EXPECT_EQ(reader.Filled(), 5);
}

TEST(DatagramFrameReader, ForgetsBadDatagramsAndKeepsQueuedFrames)
{
    const std::vector<uint8_t> good = Bytes({0xC0, 0xDE, 0xF1, 0x11, 0x42, 0x01, 0x00, 0x07});
    struct Case
    {
        const char* name;
        std::vector<uint8_t> datagram;
    };
    // The keep-alive byte 0x20 is a proper frame on a stream but is refused in a datagram.
    const Case cases[] = {
        {"too short", Bytes({0xC0, 0xDE, 0xF1, 0x11})},
        {"incomplete frame", Bytes({0xC0, 0xDE, 0xF1, 0x11, 0x42, 0x05, 0x00, 0x01})},
        {"rest bits", Bytes({0xC0, 0xDE, 0xF1, 0x11, 0x5E, 0x09, 0x00, 0x01})},
        {"keep-alive", Bytes({0xC0, 0xDE, 0xF1, 0x11, 0x20})},
        {"no kind", Bytes({0xC0, 0xDE, 0xF1, 0x11, 0x02, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        DatagramFrameReader reader(64);
        ASSERT_EQ(FeedDatagram(reader, good), 1);
        EXPECT_EQ(FeedDatagram(reader, c.datagram), 0) << c.name;
        EXPECT_EQ(reader.FrameCount(), 1) << c.name;
        EXPECT_EQ(Payload(reader), Bytes({0x07})) << c.name;
        reader.Consume();
        EXPECT_EQ(reader.FrameKind(), kFrameKindNone) << c.name;
        // Zero after one Consume shows that the bad datagram left no bytes behind the good frame.
        EXPECT_EQ(reader.Filled(), 0) << c.name;
    }
}

TEST(DatagramFrameReader, BytesAfterTheFrameNeverMakeASecondFrame)
{
    DatagramFrameReader reader(64);
    EXPECT_EQ(FeedDatagram(reader, Bytes({0xC0, 0xDE, 0xF1, 0x11, 0x42, 0x01, 0x00, 0x07, 0x42, 0x01, 0x00, 0x08})), 1);
    EXPECT_EQ(reader.FrameCount(), 1);
    reader.Consume();
    EXPECT_EQ(reader.FrameKind(), kFrameKindNone);
}

TEST(FrameWriter, WritesFramesAndKeepsWhatWasNotSent)
{
    StreamFrameWriter writer(16);
    // A keep-alive has no payload, so the length of 5 is ignored; a data frame gives 3 + 5 = 8.
    EXPECT_EQ(writer.FrameSize(0x20, 5), 1U);
    EXPECT_EQ(writer.FrameSize(0x42, 5), 8U);
    const uint8_t payload[] = {0xF5, 0x03};
    ASSERT_TRUE(writer.WriteFrame(0x42, payload, 2));
    ASSERT_TRUE(writer.WriteFrame(0x20, nullptr, 0));
    EXPECT_EQ(std::vector<uint8_t>(writer.SendPointer(), writer.SendPointer() + writer.PendingBytes()),
              Bytes({0x42, 0x02, 0x00, 0xF5, 0x03, 0x20}));
    // Stops in the middle of the first frame, as a partial send would; the rest stays in order.
    writer.OnSent(4);
    EXPECT_EQ(std::vector<uint8_t>(writer.SendPointer(), writer.SendPointer() + writer.PendingBytes()),
              Bytes({0x03, 0x20}));
    writer.OnSent(2);
    EXPECT_TRUE(writer.IsEmpty());

    const uint8_t big[14] = {};
    // 3 + 14 = 17 does not fit into 16 bytes even when the writer is empty. A refused write must
    // leave nothing queued, and so must a null payload with a length above zero.
    EXPECT_FALSE(writer.CanWrite(0x42, 14));
    EXPECT_FALSE(writer.WriteFrame(0x42, big, 14));
    EXPECT_TRUE(writer.IsEmpty());
    EXPECT_FALSE(writer.WriteFrame(0x42, nullptr, 3));
    EXPECT_TRUE(writer.IsEmpty());
}

TEST(FrameWriter, DatagramWriterTakesOneFrameAtATime)
{
    DatagramFrameWriter writer(32);
    const uint8_t payload[] = {0xF5, 0x03};
    EXPECT_EQ(writer.FrameSize(0x42, 2), 9U);
    ASSERT_TRUE(writer.CanWrite(0x42, 2));
    ASSERT_TRUE(writer.WriteFrame(0x42, payload, 2));
    EXPECT_EQ(std::vector<uint8_t>(writer.SendPointer(), writer.SendPointer() + writer.PendingBytes()),
              Bytes({0xC0, 0xDE, 0xF1, 0x11, 0x42, 0x02, 0x00, 0xF5, 0x03}));
    // Two frames of 9 bytes would fit into 32, so it is the pending frame that blocks the second
    // one, not the space.
    EXPECT_FALSE(writer.CanWrite(0x42, 2));
    writer.OnSent(9);
    EXPECT_TRUE(writer.CanWrite(0x42, 2));
    // 4 signature bytes + 3 + 26 = 33, one more than the capacity.
    EXPECT_FALSE(writer.CanWrite(0x42, 26));
}
