/*
 * Drives Connection over real loopback sockets: datagram links, pairs of stream links, and a raw
 * TCP peer where the exact bytes matter. Send puts a message in the link's outgoing queue and
 * Service moves it on, so the tests loop with PumpUntil and service the ends until a condition
 * holds. Received packets wait in a second queue until TakeReceived hands them over. Refusals are
 * told apart through LastError and, in some tests, the recorded log text.
 */
#include "NetTestSupport.h"

#include "net/Connection.h"
#include "net/MessageDispatcher.h"
#include "net/StreamSocket.h"
#include "net/TcpListenPort.h"

#include <gtest/gtest.h>

#include <sstream>

using nettest::Bytes;
using nettest::PumpUntil;
using nettest::RawTcp;
using nettest::Tcp;
using nettest::Udp;

namespace {

// A message of a given number of filler bytes.
class BlobMessage : public NetworkMessage
{
public:
    static constexpr uint16_t kType = 3000;
    BlobMessage(size_t size, uint8_t fill) : NetworkMessage(kType, kChannelLocal), mBytes(size, fill) {}
    // The base class writes the type number first and the filler follows, so n filler bytes make a
    // payload of n + 2. The frame lengths and size limits in the tests below count on that.
    bool Write(CommBuffer& buffer) const override
    {
        if (!NetworkMessage::Write(buffer))
            return false;
        for (uint8_t b : mBytes) {
            if (!buffer.WriteByte(b))
                return false;
        }
        return true;
    }
    std::unique_ptr<NetworkMessage> Clone() const override { return std::make_unique<BlobMessage>(*this); }
    void Dispatch(MessageDispatcher&) override {}

private:
    std::vector<uint8_t> mBytes;
};

// Fails in Write, which brings Send to its conversion error while the socket is open.
class UnwritableMessage : public BlobMessage
{
public:
    UnwritableMessage() : BlobMessage(1, 0) {}
    bool Write(CommBuffer&) const override { return false; }
};

std::string Describe(const Connection& c)
{
    std::ostringstream out;
    out << c;
    return out.str();
}

// A TCP link between two Connections on the loopback.
struct StreamPair
{
    // Declared first, so it outlives both links: members are destroyed in reverse order.
    TcpListenPort port{Tcp(0)};
    std::unique_ptr<Connection> client;
    std::unique_ptr<Connection> server;

    // Connects the client, waits until the listener has accepted it and wraps the accepted socket
    // as the server end. Both sides are stepped in one loop because neither waits for the other by
    // itself. An accepted socket does not prove that the client has noticed, so the client is
    // serviced until it reports the connection too. False means that a step failed or took too
    // long.
    bool Open(uint16_t size = 1024, int8_t serverChannel = 1)
    {
        client = std::make_unique<Connection>(Tcp(port.LocalAddress().Port()), size, size, kChannelServerLink);
        std::unique_ptr<StreamSocket> accepted;
        if (!PumpUntil([&] { return port.HasAccepted(); },
                       [&] {
                           client->Service();
                           port.Accept();
                       }))
            return false;
        if (!port.TakeAccepted(&accepted, size, size))
            return false;
        server = std::make_unique<Connection>(std::move(accepted), serverChannel);
        return PumpUntil([&] { return client->LinkState() == kLinkConnected; }, [&] { client->Service(); });
    }

    // Services both ends until the server's side holds count packets.
    bool DeliverUntil(size_t count)
    {
        // The count has to match exactly, so a caller must ask for the number of packets it
        // expects in the queue, including those not yet taken.
        return PumpUntil([&] { return server->ReceivedCount() == count; },
                         [&] {
                             client->Service();
                             server->Service();
                         });
    }
};

} // namespace

TEST(Connection, OutputOnlyLinkKeepsNothingItReceives)
{
    Connection sink(Udp(0), kChannelOutputOnly);
    Connection source(Udp(0), kChannelDatagram);
    ASSERT_TRUE(sink.HasOpenSocket());
    EXPECT_FALSE(sink.IsInputAllowed());
    EXPECT_NE(Describe(sink).find(", [No Input Allowed]"), std::string::npos);
    const BlobMessage m(3, 1);
    ASSERT_TRUE(source.Send(Udp(sink.Socket()->LocalAddress().Port()), &m));
    source.Service();
    // Services the socket alone, beneath the Connection, until the datagram sits in the reader.
    // Without this wait a received count of 0 could just mean that nothing had arrived; now the
    // link's own Service has a frame to discard.
    ASSERT_TRUE(PumpUntil([&] { return sink.Socket()->Reader()->FrameCount() > 0; }, [&] { sink.Socket()->Service(); }));
    sink.Service();
    EXPECT_EQ(sink.ReceivedCount(), 0U);
    EXPECT_EQ(sink.Socket()->Reader()->FrameCount(), 0);
}

TEST(Connection, SendFormMustMatchTheSocketKind)
{
    Connection datagram(Udp(0), kChannelDatagram);
    const BlobMessage m(1, 0);
    // A datagram link needs a destination with the message, while a stream link has a fixed peer
    // and takes none.
    EXPECT_FALSE(datagram.Send(&m));
    EXPECT_EQ(datagram.LastError(), kConnectionNotAllowed);

    StreamPair pair;
    ASSERT_TRUE(pair.Open());
    EXPECT_FALSE(pair.client->Send(Udp(1), &m));
    EXPECT_EQ(pair.client->LastError(), kConnectionNotAllowed);
}

TEST(Connection, SendChecksInOrder)
{
    const BlobMessage m(1, 0);
    Connection noSocket(kChannelLocal);
    // The steps reveal the order of the checks. Without a socket the error is NotOpen, but
    // forbidding output turns it into NotAllowed and a null message gives NoMessage, so both are
    // checked before the socket.
    EXPECT_FALSE(noSocket.Send(&m));
    EXPECT_EQ(noSocket.LastError(), kConnectionNotOpen);
    noSocket.SetOutputAllowed(false);
    EXPECT_FALSE(noSocket.Send(&m));
    EXPECT_EQ(noSocket.LastError(), kConnectionNotAllowed);
    noSocket.SetOutputAllowed(true);
    EXPECT_FALSE(noSocket.Send(nullptr));
    EXPECT_EQ(noSocket.LastError(), kConnectionNoMessage);

    nettest::LogRecorder log;
    Connection datagram(Udp(0), kChannelDatagram);
    // With an open socket Send gets as far as turning the message into bytes. That failure shares
    // its error code with a null message, and the log line tells them apart.
    const UnwritableMessage bad;
    EXPECT_FALSE(datagram.Send(Udp(9), &bad));
    EXPECT_EQ(datagram.LastError(), kConnectionNoMessage);
    EXPECT_TRUE(log.Contains("Connection::Send: Unable to convert message to CommBuffer\n"));
}

TEST(Connection, SourceFilterAdmitsOnlyItsHostOnAnyPort)
{
    Connection receiver(Udp(0), kChannelDatagram);
    receiver.SetSourceFilter(Udp(1, "127.0.0.1"));
    Connection fromA1(Udp(0, "127.0.0.1"), kChannelDatagram);
    Connection fromA2(Udp(0, "127.0.0.1"), kChannelDatagram);
    Connection fromB(Udp(0, "127.0.0.2"), kChannelDatagram);
    const NetworkAddress to = Udp(receiver.Socket()->LocalAddress().Port());
    const BlobMessage a(1, 0xA1);
    const BlobMessage b(1, 0xB0);
    const BlobMessage a2(1, 0xA2);
    ASSERT_TRUE(fromA1.Send(to, &a));
    ASSERT_TRUE(fromB.Send(to, &b));
    ASSERT_TRUE(fromA2.Send(to, &a2));
    fromA1.Service();
    fromB.Service();
    fromA2.Service();
    ASSERT_TRUE(PumpUntil([&] { return receiver.ReceivedCount() == 2; }, [&] { receiver.Service(); }));
    // One more round gives a datagram that was wrongly let in a chance to reach the queue.
    receiver.Service();
    std::vector<uint8_t> got;
    std::unique_ptr<ReceivedPacket> packet;
    while (receiver.TakeReceived(&packet)) {
        uint16_t type = 0;
        uint8_t value = 0;
        packet->Payload().ReadUShort(&type);
        packet->Payload().ReadByte(&value);
        got.push_back(value);
        ASSERT_NE(packet->Sender(), nullptr);
        EXPECT_STREQ(packet->Sender()->Host(), "127.0.0.1");
    }
    // Datagrams from separate sockets may arrive in any order, so the values are sorted before
    // they are compared.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, Bytes({0xA1, 0xA2}));
    EXPECT_NE(Describe(receiver).find(", Filtering to only allow messages from UDP address of 127.0.0.1 Port 1"),
              std::string::npos);
}

TEST(Connection, QueuedMessagesGoOutTogetherInOrder)
{
    RawTcp peer;
    const uint16_t port = peer.Listen();
    Connection link(Tcp(port), kChannelServerLink);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(PumpUntil([&] { return link.LinkState() == kLinkConnected; }, [&] { link.Service(); }));
    const BlobMessage first(1, 0x11);
    const BlobMessage second(1, 0x22);
    ASSERT_TRUE(link.Send(&first));
    ASSERT_TRUE(link.Send(&second));
    EXPECT_EQ(link.OutgoingCount(), 2U);
    link.Service();
    EXPECT_EQ(link.OutgoingCount(), 0U);
    EXPECT_EQ(link.Socket()->PendingBytes(), 0);
    // Each message takes six bytes: a lead byte, the payload length 3 as 03 00, the type 3000
    // (0x0BB8) as B8 0B, and the filler.
    EXPECT_EQ(peer.Receive(60000, 12),
              Bytes({0x42, 0x03, 0x00, 0xB8, 0x0B, 0x11, 0x42, 0x03, 0x00, 0xB8, 0x0B, 0x22}));
}

TEST(Connection, ReopeningWithTheWrongKindKeepsTheSocket)
{
    Connection link(Udp(0), kChannelDatagram);
    SocketBase* before = link.Socket();
    ASSERT_NE(before, nullptr);
    // The kind of address is checked before the current socket is given up; the other order would
    // leave the link without a socket after a bad call.
    EXPECT_FALSE(link.OpenUdp(Tcp(5)));
    EXPECT_EQ(link.LastError(), kConnectionBadAddress);
    EXPECT_EQ(link.Socket(), before);
    EXPECT_FALSE(link.OpenTcp(Udp(5)));
    EXPECT_EQ(link.LastError(), kConnectionBadAddress);
    EXPECT_TRUE(link.OpenUdp(Udp(0)));
    EXPECT_EQ(link.LastError(), kConnectionOk);
}

TEST(Connection, DescribesItself)
{
    Connection none(kChannelLocal);
    EXPECT_EQ(Describe(none), "Connection (-2)");
    StreamPair pair;
    ASSERT_TRUE(pair.Open(1024, 5));
    const std::string text = Describe(*pair.server);
    // A search backwards from position 0 can match only at the start, which makes this a prefix
    // test; the address after it varies with the port.
    EXPECT_EQ(text.rfind("Connection (5), Connected to TCP/IP address of ", 0), 0U) << text;
    pair.server->SetOutputAllowed(false);
    EXPECT_NE(Describe(*pair.server).find(", [No Output Allowed]"), std::string::npos);
}

TEST(Connection, MessagesLargerThanTheSendBufferAreRefused)
{
    nettest::LogRecorder log;
    StreamPair pair;
    ASSERT_TRUE(pair.Open(256));
    // 300 filler bytes and 2 type bytes make 302, more than the 256-byte send buffer. Such a
    // message could not leave the queue, so Send refuses it before queuing.
    const BlobMessage tooBig(300, 0x33);
    EXPECT_FALSE(pair.client->Send(&tooBig));
    EXPECT_EQ(pair.client->LastError(), kConnectionTooLarge);
    EXPECT_TRUE(log.Contains("Connection::Send: message of 302 bytes does not fit the send buffer\n"));
    EXPECT_EQ(pair.client->OutgoingCount(), 0U);
    // The queue is not blocked by it.
    const BlobMessage fits(200, 0x44);
    ASSERT_TRUE(pair.client->Send(&fits));
    ASSERT_TRUE(pair.DeliverUntil(1));
}

TEST(Connection, APeerThatDoesNotReadIsClosedWhileOtherLinksGoOn)
{
    nettest::LogRecorder log;
    StreamPair stalled;
    StreamPair healthy;
    ASSERT_TRUE(stalled.Open());
    ASSERT_TRUE(healthy.Open());
    const BlobMessage chunk(1000, 0x55);
    // Output fills the buffers between the two ends and then piles up until Send gives up. The
    // bound of 200000 keeps the loop finite if that does not happen.
    int sent = 0;
    // The stalled peer's side is never serviced, so nothing is read there.
    while (sent < 200000 && stalled.client->Send(&chunk)) {
        stalled.client->Service();
        ++sent;
    }
    EXPECT_EQ(stalled.client->LastError(), kConnectionTooLarge);
    EXPECT_EQ(stalled.client->LinkState(), kLinkClosed);
    EXPECT_EQ(stalled.client->OutgoingCount(), 0U);
    EXPECT_TRUE(log.Contains("Connection::Send: the peer does not read, closing the link\n"));

    // This link was open during the stall and still delivers, so the backlog of one link does not
    // count against another.
    const BlobMessage hello(4, 0x66);
    ASSERT_TRUE(healthy.client->Send(&hello));
    ASSERT_TRUE(healthy.DeliverUntil(1));
}

TEST(Connection, ReceivedPacketsAreCappedAndNothingIsLost)
{
    StreamPair pair;
    ASSERT_TRUE(pair.Open());
    const size_t total = Connection::kMaxQueuedPackets + 300;
    size_t queued = 0;
    size_t received = 0;
    std::vector<uint16_t> order;
    // Keeps up to 50 packets waiting on the client's side.
    auto queueMore = [&] {
        // Holds down the client's backlog, because the server stops reading once its queue is
        // full. Sending without a bound could then get the link closed, as with a peer that does
        // not read.
        while (queued < total && pair.client->OutgoingCount() < 50) {
            // The filler is the low byte of the message's number, so message 256 carries 0 again.
            // The receiving loop computes the same value from its own count, which exposes a lost
            // or swapped packet.
            const BlobMessage m(2, static_cast<uint8_t>(queued & 0xFF));
            ASSERT_TRUE(pair.client->Send(&m));
            ++queued;
        }
    };
    // First nobody takes the packets: the queue stops at its limit.
    ASSERT_TRUE(PumpUntil([&] { return pair.server->ReceivedCount() == Connection::kMaxQueuedPackets; },
                          [&] {
                              queueMore();
                              pair.client->Service();
                              pair.server->Service();
                          },
                          5000));
    // Further rounds with a full queue must neither raise the count past the limit nor close the
    // link; packets beyond it wait until there is room.
    for (int i = 0; i < 50; ++i) {
        pair.client->Service();
        pair.server->Service();
    }
    EXPECT_EQ(pair.server->ReceivedCount(), Connection::kMaxQueuedPackets);
    EXPECT_EQ(pair.server->LinkState(), kLinkConnected);
    // Then everything arrives, in order.
    ASSERT_TRUE(PumpUntil([&] { return received == total; },
                          [&] {
                              queueMore();
                              pair.client->Service();
                              pair.server->Service();
                              std::unique_ptr<ReceivedPacket> packet;
                              while (pair.server->TakeReceived(&packet)) {
                                  uint16_t type = 0;
                                  uint8_t value = 0;
                                  packet->Payload().ReadUShort(&type);
                                  packet->Payload().ReadByte(&value);
                                  EXPECT_EQ(value, static_cast<uint8_t>(received & 0xFF));
                                  ++received;
                              }
                          },
                          5000));
}

// A link told to close after its output still sends what is queued after
// the mark (the farewell notice), takes no more input, then closes.
TEST(Connection, CloseAfterOutputWaitsForMessagesQueuedAfterTheMark)
{
    RawTcp peer;
    const uint16_t port = peer.Listen();
    Connection link(Tcp(port), kChannelServerLink);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(PumpUntil([&] { return link.LinkState() == kLinkConnected; }, [&] { link.Service(); }));
    link.CloseAfterOutput();
    const BlobMessage farewell(1, 0x33);
    ASSERT_TRUE(link.Send(&farewell));
    // The mark does not close the link on the spot; that happens in a later Service, once the
    // output has gone.
    EXPECT_TRUE(link.HasSocket());
    // A well-formed frame that arrives after the mark, which would raise the received count if
    // input were still taken.
    ASSERT_TRUE(peer.SendAll(Bytes({0x42, 0x03, 0x00, 0xB8, 0x0B, 0x44})));
    ASSERT_TRUE(PumpUntil([&] { return !link.HasSocket(); }, [&] { link.Service(); }));
    EXPECT_EQ(link.ReceivedCount(), 0U);
    EXPECT_EQ(peer.Receive(60000, 6), Bytes({0x42, 0x03, 0x00, 0xB8, 0x0B, 0x33}));
    EXPECT_TRUE(peer.WaitClosed());
}
