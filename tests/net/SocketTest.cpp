/*
 * Exercises the stream, listening and datagram sockets over real connections on the loopback. The
 * sockets make progress only while they are serviced, so most tests pump Service or Accept until a
 * condition holds and then look at the link state, the received frames or the last error. RawPair
 * joins a StreamSocket to a raw peer that can send exact bytes, and DataFrame builds such bytes
 * for a payload. Time limits are tested by stepping a fake clock instead of waiting.
 */
#include "NetTestSupport.h"

#include "net/CommBuffer.h"
#include "net/DatagramSocket.h"
#include "net/StreamSocket.h"
#include "net/TcpListenPort.h"

#include <gtest/gtest.h>

#include <cstring>

using nettest::Bytes;
using nettest::PumpUntil;
using nettest::RawTcp;
using nettest::Tcp;
using nettest::Udp;

namespace {

// A port on the loopback with nobody listening.
uint16_t UnusedPort()
{
    // Listening makes the system hand out a port that is free, and closing it again leaves a
    // number on which a connection is refused.
    RawTcp probe;
    const uint16_t port = probe.Listen();
    probe.Close();
    return port;
}

// For cases where nothing is meant to happen and there is no condition to pump for: the socket
// gets many chances to act, and the test then checks what it did.
void ServiceTimes(SocketBase& socket, int times)
{
    for (int i = 0; i < times; ++i)
        socket.Service();
}

// A socket connected to a raw peer.
struct RawPair
{
    // Declared before the socket, so the socket is destroyed first and the peer after it.
    RawTcp peer;
    std::unique_ptr<StreamSocket> socket;

    // The order matters: the peer has to listen before its port is known, building the socket
    // starts the connection, and only then can the peer accept it. The socket learns that it is
    // connected through Service, hence the final pump. The first step that fails ends the attempt
    // with false.
    bool Open(uint16_t receiveSize = 1024, uint16_t sendSize = 1024)
    {
        const uint16_t port = peer.Listen();
        socket = std::make_unique<StreamSocket>(Tcp(port), receiveSize, sendSize);
        if (!socket->IsValid())
            return false;
        if (!peer.Accept())
            return false;
        return PumpUntil([&] { return socket->State() == kLinkConnected; }, [&] { socket->Service(); });
    }
};

std::vector<uint8_t> DataFrame(const std::vector<uint8_t>& payload)
{
    // The header is three bytes: 0x42 and the payload length, low byte first. Two payload bytes
    // give 42 02 00, and 200 give 42 C8 00.
    std::vector<uint8_t> frame = {0x42, static_cast<uint8_t>(payload.size() & 0xFF),
                                  static_cast<uint8_t>(payload.size() >> 8)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

} // namespace

TEST(StreamSocket, RefusedConnectionFails)
{
    StreamSocket socket(Tcp(UnusedPort()), 1024, 1024);
    ASSERT_TRUE(socket.IsValid());
    // The constructor only starts the connection. The refusal shows up later, through Service, so
    // a valid socket can still end as failed.
    EXPECT_EQ(socket.State(), kLinkConnecting);
    ASSERT_TRUE(PumpUntil([&] { return socket.State() != kLinkConnecting; }, [&] { socket.Service(); }));
    EXPECT_EQ(socket.State(), kLinkFailed);
    EXPECT_FALSE(socket.IsOpen());
}

TEST(StreamSocket, NeedsATcpAddressWithAPort)
{
    // One case for each demand: a port other than 0, the TCP kind, and an address that has been
    // filled in at all.
    EXPECT_FALSE(StreamSocket(Tcp(0), 1024, 1024).IsValid());
    EXPECT_FALSE(StreamSocket(Udp(5000), 1024, 1024).IsValid());
    EXPECT_FALSE(StreamSocket(NetworkAddress(), 1024, 1024).IsValid());
}

TEST(StreamSocket, KeepAliveAfterTenSecondsAndCloseAfterFiveMinutesOfSilence)
{
    nettest::FakeClock clock(1000);
    RawPair pair;
    ASSERT_TRUE(pair.Open());

    // Ten seconds of silence since 1000 is not yet more than ten, so nothing is sent. At 1011 the
    // peer gets the single byte 0x20.
    clock.SetSeconds(1010);
    ServiceTimes(*pair.socket, 64);
    EXPECT_TRUE(pair.peer.Receive(50).empty());

    clock.SetSeconds(1011);
    ServiceTimes(*pair.socket, 64);
    EXPECT_EQ(pair.peer.Receive(60000, 1), Bytes({0x20}));

    // Sending keep-alives is not hearing from the peer.
    clock.SetSeconds(1300);
    ServiceTimes(*pair.socket, 64);
    EXPECT_TRUE(pair.socket->IsOpen());
    // The peer was last heard at 1000. At 1300 the silence is exactly 300 s and the link stays
    // open; one second more closes it, in spite of the keep-alives sent in between.
    clock.SetSeconds(1301);
    ServiceTimes(*pair.socket, 64);
    EXPECT_EQ(pair.socket->State(), kLinkClosed);
    EXPECT_FALSE(pair.socket->IsOpen());
    EXPECT_TRUE(pair.peer.WaitClosed());
}

TEST(StreamSocket, TrafficFromThePeerKeepsTheLinkOpen)
{
    nettest::FakeClock clock(1000);
    RawPair pair;
    ASSERT_TRUE(pair.Open());
    // Covers 700 s in steps of 100 s, more than twice the allowed silence. The link survives only
    // if each byte from the peer restarts the count.
    for (int64_t t = 1100; t <= 1700; t += 100) {
        clock.SetSeconds(t);
        ASSERT_TRUE(pair.peer.SendAll(Bytes({0x20})));
        ASSERT_TRUE(PumpUntil([&] { return pair.socket->Reader()->Filled() == 0; },
                              [&] { pair.socket->Service(); }));
        ServiceTimes(*pair.socket, 64);
        // Takes in what the socket has sent meanwhile, such as its own keep-alives; the bytes are
        // not checked.
        pair.peer.Receive(1);
        ASSERT_TRUE(pair.socket->IsOpen()) << t;
    }
}

TEST(StreamSocket, KeepAlivesNeverReachTheReader)
{
    RawPair pair;
    ASSERT_TRUE(pair.Open());
    // The whole stream is 20 20 42 02 00 F5 03 20: keep-alives before and after one data frame.
    // The reader must get F5 03 and nothing else.
    std::vector<uint8_t> stream = Bytes({0x20, 0x20});
    const std::vector<uint8_t> data = DataFrame(Bytes({0xF5, 0x03}));
    stream.insert(stream.end(), data.begin(), data.end());
    stream.push_back(0x20);
    ASSERT_TRUE(pair.peer.SendAll(stream));
    CommBuffer received;
    ASSERT_TRUE(PumpUntil([&] { return pair.socket->ReceiveInto(received); }, [&] { pair.socket->Service(); }));
    EXPECT_EQ(Bytes(received), Bytes({0xF5, 0x03}));
    pair.socket->Service();
    EXPECT_FALSE(pair.socket->ReceiveInto(received));
    // The last keep-alive is used up without yielding a frame. Having no frame is an ordinary
    // result and leaves the link open.
    EXPECT_EQ(pair.socket->LastError(), kSocketNoFrame);
    EXPECT_TRUE(pair.socket->IsOpen());
}

TEST(StreamSocket, HostileStreamsCloseTheLinkAtOnce)
{
    // The first stream announces 65535 payload bytes for a receive block of 1024. Waiting for the
    // rest could never succeed, so the link has to close on the header alone.
    const std::vector<std::vector<uint8_t>> attacks = {
        Bytes({0x42, 0xFF, 0xFF}), // longer than the receive block
        Bytes({0x04}),             // a frame that runs to the end of the data
        Bytes({0x00, 0x00, 0x00}), // neither data nor keep-alive
    };
    for (const auto& attack : attacks) {
        // Each stream ends its link, so each one needs a new pair.
        RawPair pair;
        ASSERT_TRUE(pair.Open());
        ASSERT_TRUE(pair.peer.SendAll(attack));
        ASSERT_TRUE(PumpUntil([&] { return pair.socket->State() == kLinkClosed; }, [&] { pair.socket->Service(); },
                              1000));
        EXPECT_TRUE(pair.peer.WaitClosed());
    }
}

TEST(StreamSocket, SendingToAPeerThatWentAwayRaisesNoSignal)
{
    RawPair pair;
    ASSERT_TRUE(pair.Open());
    pair.peer.Close();
    const std::vector<uint8_t> payload(200, 0x11);
    // Keeps sending until the broken pipe shows; a SIGPIPE would end the test
    // program here.
    ASSERT_TRUE(PumpUntil([&] { return !pair.socket->IsOpen(); },
                          [&] {
                              // The result is ignored: the first sends after the peer has closed
                              // may still succeed, and later ones may be refused. Only the closed
                              // link ends the loop.
                              pair.socket->Send(SocketBase::kDataFrameHeader, 200, payload.data());
                              pair.socket->Service();
                          }));
    EXPECT_EQ(pair.socket->State(), kLinkClosed);
}

TEST(StreamSocket, SendRefusesWhatDoesNotFitAndWhenNotConnected)
{
    RawPair pair;
    // The send block of 64 must hold the header too: 61 payload bytes and 3 header bytes fill it
    // exactly, while 62 would need 65. The size is refused before the payload is looked at, which
    // matters as the vector holds only 61 bytes.
    ASSERT_TRUE(pair.Open(1024, 64));
    const std::vector<uint8_t> payload(61, 0x22);
    EXPECT_FALSE(pair.socket->Send(SocketBase::kDataFrameHeader, 62, payload.data()));
    EXPECT_EQ(pair.socket->LastError(), kSocketFrameTooLarge);
    EXPECT_TRUE(pair.socket->Send(SocketBase::kDataFrameHeader, 61, payload.data()));
    EXPECT_EQ(pair.socket->LastError(), kSocketOk);
    pair.socket->Close();
    // One byte would fit easily, so this refusal comes from the closed link, and the error changes
    // to match.
    EXPECT_FALSE(pair.socket->Send(SocketBase::kDataFrameHeader, 1, payload.data()));
    EXPECT_EQ(pair.socket->LastError(), kSocketNotOpen);
}

TEST(TcpListenPort, OneAcceptedConnectionWaitsAtATime)
{
    TcpListenPort port(Tcp(0));
    ASSERT_TRUE(port.IsValid());
    EXPECT_EQ(port.State(), kLinkBound);
    // Port 0 lets the system choose, so the real number has to be read back before anyone can
    // connect.
    const uint16_t number = port.LocalAddress().Port();
    ASSERT_NE(number, 0);

    std::unique_ptr<StreamSocket> taken;
    // A missing destination and an empty waiting slot both return false; only LastError tells them
    // apart.
    EXPECT_FALSE(port.TakeAccepted(nullptr, 1024, 1024));
    EXPECT_EQ(port.LastError(), kSocketMissingArgument);
    EXPECT_FALSE(port.TakeAccepted(&taken, 1024, 1024));
    EXPECT_EQ(port.LastError(), kSocketNothingAccepted);

    RawTcp first;
    RawTcp second;
    ASSERT_TRUE(first.Connect(number));
    ASSERT_TRUE(second.Connect(number));
    ASSERT_TRUE(PumpUntil([&] { return port.HasAccepted(); }, [&] { port.Accept(); }));
    port.Accept(); // the second one stays in the backlog
    // Taking the connection empties the slot, and only then can a further Accept bring in the
    // second one.
    ASSERT_TRUE(port.TakeAccepted(&taken, 1024, 1024));
    EXPECT_EQ(taken->State(), kLinkConnected);
    EXPECT_STREQ(taken->PeerAddress().Host(), "127.0.0.1");
    std::unique_ptr<StreamSocket> next;
    ASSERT_TRUE(PumpUntil([&] { return port.HasAccepted(); }, [&] { port.Accept(); }));
    ASSERT_TRUE(port.TakeAccepted(&next, 1024, 1024));
    EXPECT_NE(next->PeerAddress().Port(), taken->PeerAddress().Port());
}

TEST(TcpListenPort, RefusesAnAddressOfTheWrongKind)
{
    // The message is written while the port is being constructed, so the recorder has to exist
    // first.
    nettest::LogRecorder log;
    TcpListenPort port(Udp(0));
    EXPECT_FALSE(port.IsValid());
    EXPECT_TRUE(log.Contains("Farwatch: TCP/IP listening port illegal local address\n"));
}

TEST(DatagramSocket, BusySendBufferRefusesTheNextFrame)
{
    DatagramSocket socket(Udp(0), 1024, 1024);
    ASSERT_TRUE(socket.IsValid());
    const uint8_t payload[2] = {0xF5, 0x03};
    // A datagram still waiting to go out.
    ASSERT_TRUE(socket.Writer()->WriteFrame(SocketBase::kDataFrameHeader, payload, 2));
    EXPECT_FALSE(socket.SendTo(Udp(9), SocketBase::kDataFrameHeader, 2, payload));
    EXPECT_EQ(socket.LastError(), kSocketFrameTooLarge);
    // Without this the next calls would be refused for the busy buffer and not for their
    // addresses.
    socket.Writer()->Clear();

    EXPECT_FALSE(socket.SendTo(Tcp(9), SocketBase::kDataFrameHeader, 2, payload));
    EXPECT_EQ(socket.LastError(), kSocketBadAddress);
    EXPECT_FALSE(socket.SendTo(Udp(0), SocketBase::kDataFrameHeader, 2, payload));
    EXPECT_EQ(socket.LastError(), kSocketBadAddress);
    // The kind and port are fine here, but the host name leads to no address, which has an error
    // of its own.
    EXPECT_FALSE(socket.SendTo(NetworkAddress(kAddressUdp, "nowhere", 9), SocketBase::kDataFrameHeader, 2, payload));
    EXPECT_EQ(socket.LastError(), kSocketNoDestination);
}

TEST(DatagramSocket, RefusesAnAddressOfTheWrongKind)
{
    nettest::LogRecorder log;
    DatagramSocket socket(Tcp(0), 1024, 1024);
    EXPECT_FALSE(socket.IsValid());
    EXPECT_TRUE(log.Contains("Farwatch: UDP illegal local address\n"));
}

TEST(DatagramSocket, BindFailureNamesTheAddress)
{
    DatagramSocket first(Udp(0), 1024, 1024);
    ASSERT_TRUE(first.IsValid());
    nettest::LogRecorder log;
    // The first socket still holds this port, so the bind must fail. The recorder was created
    // after the first socket and holds only messages from this one.
    DatagramSocket second(Udp(first.LocalAddress().Port()), 1024, 1024);
    EXPECT_FALSE(second.IsValid());
    EXPECT_TRUE(log.Contains("Farwatch: UDP bind() error (address already in use) binding to UDP address of 127.0.0.1 Port"));
}

TEST(DatagramSocket, DatagramsThatDoNotFitWaitInsteadOfBeingCut)
{
    DatagramSocket sender(Udp(0), 1024, 1024);
    // With headers the frames take 33, 33, 103 and 8 bytes. The first two need 66 and do not fit
    // into 64 together, so the second waits until the first is read. The 103 bytes would not fit
    // even into an empty block.
    DatagramSocket receiver(Udp(0), 64, 64);
    ASSERT_TRUE(sender.IsValid());
    ASSERT_TRUE(receiver.IsValid());
    const NetworkAddress to = Udp(receiver.LocalAddress().Port());
    const std::vector<uint8_t> a(30, 0xAA);
    const std::vector<uint8_t> b(30, 0xBB);
    const std::vector<uint8_t> huge(100, 0xCC);
    const std::vector<uint8_t> c(5, 0xDD);
    ASSERT_TRUE(sender.SendTo(to, SocketBase::kDataFrameHeader, 30, a.data()));
    ASSERT_TRUE(sender.SendTo(to, SocketBase::kDataFrameHeader, 30, b.data()));
    ASSERT_TRUE(sender.SendTo(to, SocketBase::kDataFrameHeader, 100, huge.data()));
    ASSERT_TRUE(sender.SendTo(to, SocketBase::kDataFrameHeader, 5, c.data()));

    std::vector<std::vector<uint8_t>> got;
    ASSERT_TRUE(PumpUntil([&] { return got.size() == 3; },
                          [&] {
                              receiver.Service();
                              while (receiver.Reader()->FrameKind() == kFrameKindData) {
                                  // The sender belongs to the frame at the front, so it is read
                                  // before ReceiveInto takes that frame out.
                                  EXPECT_EQ(receiver.FrameSender().Port(), sender.LocalAddress().Port());
                                  CommBuffer payload;
                                  ASSERT_TRUE(receiver.ReceiveInto(payload));
                                  got.push_back(Bytes(payload));
                              }
                          }));
    EXPECT_EQ(got[0], a);
    EXPECT_EQ(got[1], b); // waited for room instead of being cut
    EXPECT_EQ(got[2], c); // the one that could never fit was dropped
    // Each frame took its sender with it, and the dropped datagram left none behind.
    EXPECT_EQ(receiver.QueuedSenders(), 0U);
}

TEST(DatagramSocket, EachFrameKeepsItsOwnSender)
{
    DatagramSocket one(Udp(0), 1024, 1024);
    // A second loopback address, so that the two senders differ by host and not only by port.
    DatagramSocket two(Udp(0, "127.0.0.2"), 1024, 1024);
    DatagramSocket receiver(Udp(0), 1024, 1024);
    ASSERT_TRUE(one.IsValid() && two.IsValid() && receiver.IsValid());
    const NetworkAddress to = Udp(receiver.LocalAddress().Port());
    const uint8_t x = 1;
    const uint8_t y = 2;
    ASSERT_TRUE(one.SendTo(to, SocketBase::kDataFrameHeader, 1, &x));
    // A datagram without a usable frame must not shift the senders.
    sockaddr_in sa{};
    ASSERT_TRUE(to.ToSockaddr(&sa));
    const uint8_t junk[] = {0xC0, 0xDE, 0xF1, 0x11, 0x20};
    // Sent through the socket layer directly: not a frame this library writes.
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_EQ(sendto(s, reinterpret_cast<const char*>(junk), sizeof junk, 0, reinterpret_cast<const sockaddr*>(&sa),
                     sizeof sa),
              static_cast<int>(sizeof junk));
    closesocket(s);
    ASSERT_TRUE(two.SendTo(to, SocketBase::kDataFrameHeader, 1, &y));

    std::vector<std::pair<std::string, uint8_t>> got;
    ASSERT_TRUE(PumpUntil([&] { return got.size() == 2; },
                          [&] {
                              receiver.Service();
                              while (receiver.Reader()->FrameKind() == kFrameKindData) {
                                  // Copied into a string before ReceiveInto moves on to the next
                                  // frame, as the sender goes with the frame at the front.
                                  const std::string host = receiver.FrameSender().Host();
                                  CommBuffer payload;
                                  receiver.ReceiveInto(payload);
                                  got.emplace_back(host, payload.Data()[0]);
                              }
                          }));
    EXPECT_EQ(got[0], std::make_pair(std::string("127.0.0.1"), uint8_t{1}));
    // An entry left over from the datagram without a frame would be matched with this payload and
    // give it the wrong host.
    EXPECT_EQ(got[1], std::make_pair(std::string("127.0.0.2"), uint8_t{2}));
}
