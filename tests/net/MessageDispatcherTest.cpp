/*
 * Checks the message layer from bytes to dispatch: version numbers, the wire form of messages, and
 * how a dispatcher turns packets into calls. A probe message carrying one byte stands in for real
 * traffic. A registered decoder builds it from a packet, and its dispatch appends the byte to the
 * receiving dispatcher's list, so the tests read order and loss from that list. The tests that
 * need real delivery send over a pair of loopback datagram connections, which must be serviced
 * until packets arrive.
 */
#include "NetTestSupport.h"

#include "net/CommBuffer.h"
#include "net/Connection.h"
#include "net/MessageDispatcher.h"
#include "net/ReceivedPacket.h"
#include "net/VersionNumber.h"

#include <gtest/gtest.h>

#include <vector>

using nettest::Bytes;
using nettest::PumpUntil;
using nettest::Udp;

namespace {

// A message that records its dispatch into the receiving test dispatcher.
class ProbeMessage : public NetworkMessage
{
public:
    // 4242 is 0x1092, which goes out low byte first as 0x92 0x10; the byte checks below depend on
    // this value.
    static constexpr uint16_t kType = 4242;

    explicit ProbeMessage(uint8_t value, int8_t channel = kChannelLocal) : NetworkMessage(kType, channel), mValue(value) {}
    ProbeMessage(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
    {
        // The value is read only if the base class managed to read its own part; a missing byte
        // invalidates the message, which makes Decode return null.
        if (mValid && !buffer.ReadByte(&mValue))
            Invalidate();
    }
    // Datagram form: no channel is passed, and the message ends up on kChannelDatagram while
    // owning its sender's address.
    ProbeMessage(std::unique_ptr<NetworkAddress> sender, CommBuffer& buffer) : NetworkMessage(std::move(sender), buffer)
    {
        if (mValid && !buffer.ReadByte(&mValue))
            Invalidate();
    }
    // The base part goes first, so an invalid message fails there and its value is never written.
    bool Write(CommBuffer& buffer) const override { return NetworkMessage::Write(buffer) && buffer.WriteByte(mValue); }
    std::unique_ptr<NetworkMessage> Clone() const override { return std::make_unique<ProbeMessage>(*this); }
    void Dispatch(MessageDispatcher& handler) override;

    uint8_t mValue = 0;
};

class TestDispatcher : public MessageDispatcher
{
public:
    TestDispatcher() : MessageDispatcher(0) {}
    void Shutdown() override {}
    void Poll() override {}
    bool IsOpen() const override { return true; }

    std::vector<uint8_t> seen;
    // Number of recorded messages at which dispatch raises the stop flag; a negative value means
    // never.
    int stopAfter = -1;
};

// Defined after TestDispatcher because the cast needs the complete type. The reference cast throws
// std::bad_cast if another kind of dispatcher receives a probe.
void ProbeMessage::Dispatch(MessageDispatcher& handler)
{
    auto& test = dynamic_cast<TestDispatcher&>(handler);
    test.seen.push_back(mValue);
    if (test.stopAfter >= 0 && static_cast<int>(test.seen.size()) >= test.stopAfter)
        test.SetStopped(true);
}

// A sender selects the datagram constructor, and the channel argument is then ignored; without
// one, the stream constructor takes the channel.
std::unique_ptr<NetworkMessage> DecodeProbe(int8_t channel, std::unique_ptr<NetworkAddress> sender, CommBuffer& payload)
{
    if (sender)
        return std::make_unique<ProbeMessage>(std::move(sender), payload);
    return std::make_unique<ProbeMessage>(channel, payload);
}

// Ignores the packet's real channel and marks each message output-only, so a packet that did
// arrive can test the dispatcher's refusal.
std::unique_ptr<NetworkMessage> DecodeProbeOutputOnly(int8_t, std::unique_ptr<NetworkAddress>, CommBuffer& payload)
{
    return std::make_unique<ProbeMessage>(kChannelOutputOnly, payload);
}

// Builds the same probe as DecodeProbe does without a sender; what counts is that it is a
// different function, so registering both for one type is a conflict.
std::unique_ptr<NetworkMessage> DecodeOther(int8_t channel, std::unique_ptr<NetworkAddress>, CommBuffer& payload)
{
    return std::make_unique<ProbeMessage>(channel, payload);
}

// The result of Write is not checked, so pass a valid message.
CommBuffer EncodedBytes(const NetworkMessage& message)
{
    CommBuffer b;
    message.Write(b);
    return b;
}

// Two datagram links on the loopback: what a sends, b receives.
struct LinkPair
{
    // Port 0 lets the system choose, so parallel runs do not collide; BAddress asks the open
    // socket which port it got.
    std::unique_ptr<Connection> a = std::make_unique<Connection>(Udp(0), kChannelDatagram);
    std::unique_ptr<Connection> b = std::make_unique<Connection>(Udp(0), kChannelDatagram);

    NetworkAddress BAddress() const { return Udp(b->Socket()->LocalAddress().Port()); }
};

} // namespace

TEST(VersionNumber, ParseTable)
{
    struct Case
    {
        const char* text;
        bool ok;
        int major;
        int minor;
        char letter;
    };
    // The major number takes at most three digits and the minor two. "1.015" gives minor 01 and
    // leaves '5' as the letter; "1234.5" stops after 123, finds '4' where the dot should be, and
    // leaves the minor at 0.
    const Case cases[] = {
        {"1.01", true, 1, 1, 0},     {"2.5a", true, 2, 5, 'a'},   {"256.01", false, 9, 9, 'z'},
        {"255.99", true, 255, 99, 0}, {"junk", true, 0, 0, 0},     {"7", true, 7, 0, 0},
        {"1.015", true, 1, 1, '5'},   {"1234.5", true, 123, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from 9, 9, 'z' shows that a rejected text leaves the old value alone, while an
        // accepted one overwrites even the letter.
        VersionNumber v(9, 9, 'z');
        EXPECT_EQ(v.Parse(c.text), c.ok) << c.text;
        EXPECT_EQ(v.Major(), c.major) << c.text;
        EXPECT_EQ(v.Minor(), c.minor) << c.text;
        EXPECT_EQ(v.Letter(), c.letter) << c.text;
    }
    VersionNumber v(3, 4);
    EXPECT_FALSE(v.Parse(nullptr));
    EXPECT_EQ(v.Major(), 3);
}

TEST(VersionNumber, WireFormAndText)
{
    CommBuffer b;
    ASSERT_TRUE(VersionNumber("2.5a").Write(b));
    EXPECT_EQ(Bytes(b), Bytes({0x02, 0x05, 0x61}));
    VersionNumber back;
    ASSERT_TRUE(back.Read(b));
    EXPECT_TRUE(back == VersionNumber(2, 5, 'a'));
    EXPECT_EQ(VersionNumber("1.01").ToString(), "001.01");
    EXPECT_EQ(VersionNumber(1, 1, 'b').ToString(), "001.01b");
    // Two bytes lack the letter, which the wire form always carries, even when it is zero.
    CommBuffer shortOne;
    shortOne.WriteByte(1);
    shortOne.WriteByte(2);
    EXPECT_FALSE(back.Read(shortOne));
}

TEST(MessageDispatcher, ConflictingDecodersMakeATypeUndecodable)
{
    const CommBuffer payload = EncodedBytes(ProbeMessage(7));
    {
        TestDispatcher d;
        d.RegisterDecoder(ProbeMessage::kType, &DecodeProbe);
        // Repeating the same decoder is harmless; only a different one conflicts.
        d.RegisterDecoder(ProbeMessage::kType, &DecodeProbe);
        ReceivedPacket packet(1, payload);
        EXPECT_NE(d.Decode(packet), nullptr);
    }
    {
        TestDispatcher d;
        d.RegisterDecoder(ProbeMessage::kType, &DecodeProbe);
        d.RegisterDecoder(ProbeMessage::kType, &DecodeOther);
        ReceivedPacket packet(1, payload);
        EXPECT_EQ(d.Decode(packet), nullptr);
        // The conflict leaves DiscardDecoder registered in place of both decoders, rather than
        // keeping the first or the last.
        EXPECT_EQ(d.FindDecoder(ProbeMessage::kType), &DiscardDecoder);
    }
}

TEST(MessageDispatcher, DecodeFailuresAreLogged)
{
    nettest::LogRecorder log;
    TestDispatcher d;
    d.RegisterDecoder(ProbeMessage::kType, &DecodeProbe);
    ReceivedPacket packet(1, EncodedBytes(ProbeMessage(1)));
    ASSERT_NE(d.Decode(packet), nullptr);
    EXPECT_EQ(d.Decode(packet), nullptr);
    EXPECT_TRUE(log.Contains("Farwatch: Attempt to decode a packet twice\n"));

    CommBuffer one;
    // Half of the two-byte type, so no decoder can be looked up.
    one.WriteByte(0x92);
    ReceivedPacket tiny(1, one);
    EXPECT_EQ(d.Decode(tiny), nullptr);
    EXPECT_TRUE(log.Contains("Farwatch: Unable to determine packet type\n"));

    // No decoder: nothing, and nothing logged.
    log.Clear();
    CommBuffer unknown;
    unknown.WriteUShort(999);
    ReceivedPacket other(1, unknown);
    EXPECT_EQ(d.Decode(other), nullptr);
    EXPECT_EQ(log.Text(), "");

    // A message that fails to read its fields is dropped.
    CommBuffer truncated;
    truncated.WriteUShort(ProbeMessage::kType);
    ReceivedPacket broken(1, truncated);
    EXPECT_EQ(d.Decode(broken), nullptr);
}

TEST(MessageDispatcher, ProcessIncomingDispatchesInOrderAndHonoursTheStopFlag)
{
    LinkPair links;
    ASSERT_TRUE(links.a->HasOpenSocket());
    ASSERT_TRUE(links.b->HasOpenSocket());
    TestDispatcher d;
    d.RegisterDecoder(ProbeMessage::kType, &DecodeProbe);
    d.stopAfter = 2;
    for (uint8_t v = 1; v <= 4; ++v) {
        const ProbeMessage m(v);
        ASSERT_TRUE(links.a->Send(links.BAddress(), &m));
    }
    // Dispatch moves a packet from b's queue to seen, so the sum counts arrivals: here 2
    // dispatched plus 2 queued. ProcessIncoming also does b's receiving, since nothing else in the
    // loop services b.
    ASSERT_TRUE(PumpUntil([&] { return links.b->ReceivedCount() + d.seen.size() >= 4; },
                          [&] {
                              links.a->Service();
                              d.ProcessIncoming(&links.b, true);
                          }));
    // Stopped during the second dispatch: the rest stay queued.
    EXPECT_EQ(d.seen, Bytes({1, 2}));
    EXPECT_EQ(links.b->ReceivedCount(), 2U);
    d.SetStopped(false);
    // Left at 2, the third message would make seen's size 3 and raise the stop flag again,
    // stranding the fourth.
    d.stopAfter = -1;
    // With false, queued packets stay undispatched even though the stop flag is clear.
    d.ProcessIncoming(&links.b, false);
    EXPECT_EQ(d.seen.size(), 2U);
    d.ProcessIncoming(&links.b, true);
    EXPECT_EQ(d.seen, Bytes({1, 2, 3, 4}));
}

TEST(MessageDispatcher, OutputOnlyMessagesAreNeverDispatched)
{
    LinkPair links;
    TestDispatcher d;
    d.RegisterDecoder(ProbeMessage::kType, &DecodeProbeOutputOnly);
    const ProbeMessage m(5);
    ASSERT_TRUE(links.a->Send(links.BAddress(), &m));
    links.a->Service();
    ASSERT_TRUE(PumpUntil([&] { return links.b->ReceivedCount() > 0; }, [&] { links.b->Service(); }));
    d.ProcessIncoming(&links.b, true);
    // The packet is taken off the queue and dropped, not left to be tried again.
    EXPECT_EQ(links.b->ReceivedCount(), 0U);
    EXPECT_TRUE(d.seen.empty());
}

TEST(MessageDispatcher, DatagramPacketsCarryTheirSender)
{
    LinkPair links;
    const ProbeMessage m(9);
    ASSERT_TRUE(links.a->Send(links.BAddress(), &m));
    links.a->Service();
    ASSERT_TRUE(PumpUntil([&] { return links.b->ReceivedCount() > 0; }, [&] { links.b->Service(); }));
    std::unique_ptr<ReceivedPacket> packet;
    ASSERT_TRUE(links.b->TakeReceived(&packet));
    ASSERT_NE(packet->Sender(), nullptr);
    EXPECT_EQ(packet->Channel(), kChannelDatagram);
    // The sender is a's own bound port, picked by the system, so it can only be compared with what
    // a's socket reports.
    EXPECT_EQ(packet->Sender()->Port(), links.a->Socket()->LocalAddress().Port());
    EXPECT_STREQ(packet->Sender()->Host(), "127.0.0.1");
}

TEST(NetworkMessage, WireStartsWithTheTypeAndCopiesKeepTheSender)
{
    const ProbeMessage m(3);
    EXPECT_EQ(Bytes(EncodedBytes(m)), Bytes({0x92, 0x10, 0x03}));

    CommBuffer b = EncodedBytes(m);
    ProbeMessage fromDatagram(std::make_unique<NetworkAddress>(Udp(99)), b);
    EXPECT_TRUE(fromDatagram.IsValid());
    EXPECT_EQ(fromDatagram.Channel(), kChannelDatagram);
    // The address is held by a unique_ptr, so the copy needs one of its own; checking port 99
    // shows its contents came along.
    std::unique_ptr<NetworkMessage> copy = fromDatagram.Clone();
    ASSERT_NE(copy->Sender(), nullptr);
    EXPECT_EQ(copy->Sender()->Port(), 99);

    // The stream form refuses the datagram channel.
    ProbeMessage wrong(kChannelDatagram, b);
    EXPECT_FALSE(wrong.IsValid());
    // An invalid message is never encoded.
    CommBuffer out;
    EXPECT_FALSE(wrong.Write(out));
}
