/*
 * Drives client and server network managers against each other over real loopback sockets, within
 * one thread and with no background work. A test starts a server on a port read back from its
 * listener, connects clients to it, and then polls the managers involved in turn until a condition
 * holds, because state moves on only inside those polls. The two test managers write their
 * callbacks down as text lines or values, so a test compares whole event sequences instead of
 * single flags. Echo messages serve as proof of delivery: the server answers each one with its
 * value plus one, and the client only stores what it gets, so an exchange ends after one answer.
 * Raw sockets take the place of a manager where a peer must stay silent, knock repeatedly or send
 * malformed bytes.
 */
#include "NetTestMessages.h"
#include "NetTestSupport.h"

#include "fixtures/LogCapture.h"

#include "net/DataPortMessage.h"
#include "net/NetworkClient.h"
#include "net/NetworkHost.h"
#include "net/NetworkServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

using nettest::EchoMessage;
using nettest::PumpUntil;
using nettest::RawTcp;
using nettest::Tcp;
using nettest::Udp;

namespace {

using EventLog = std::vector<std::string>;

// Turns each hook call into one line of a log that several clients may share, which makes the
// order of calls across two managers comparable.
class TestClient : public NetworkClient, public nettest::EchoHandler
{
public:
    TestClient(const NetworkHostBase& host, EventLog* log, const char* name)
        : NetworkClient(host, 0), mLog(log), mName(name)
    {
        // Without this registration incoming echo messages would not reach OnEcho, and waits on
        // echoes would run out.
        EchoMessage::Register(*this);
    }

    void OnPeerConnected(int id) override { Note("connected", id); }
    void OnPeerLost(int id) override { Note("lost", id); }
    void OnConnectFailed(int id) override { Note("failed", id); }
    void OnTakingOver() override { Note("taking-over"); }
    void OnTookOver() override { Note("took-over"); }
    void OnHandingOver(NetworkManager*) override { Note("handing-over"); }
    void OnBeforeHandOver() override { Note("before-hand-over"); }
    void OnHandedOver() override { Note("handed-over"); }
    void OnEcho(const EchoMessage& m) override { echoes.push_back(m.Value()); }

    // Values of the answers in order of arrival; tests wait on its size and then look at the
    // content.
    std::vector<uint32_t> echoes;

private:
    // Builds "name what id", as in "c failed -1". An id of 0 stands for a hook without an id and
    // is left out, as in "b took-over".
    void Note(const char* what, int id = 0)
    {
        std::string line = mName;
        line += ' ';
        line += what;
        if (id != 0) {
            line += ' ';
            line += std::to_string(id);
        }
        mLog->push_back(line);
    }
    // Not owned. The log has to outlive the client, so tests declare it first.
    EventLog* mLog;
    std::string mName;
};

class TestServer : public NetworkServer, public nettest::EchoHandler
{
public:
    // Without a limit the server offers all its slots; a small limit lets a test fill it with few
    // clients.
    TestServer(const NetworkHostBase& host, int limit = kSlotCount) : NetworkServer(host, 0), mLimit(limit)
    {
        EchoMessage::Register(*this);
    }

    int GetClientLimit() const override { return mLimit; }
    void OnPeerConnected(int id) override { events.push_back("connected " + std::to_string(id)); }
    void OnPeerLost(int id) override { events.push_back("lost " + std::to_string(id)); }
    // Answers each echo message to its sender, by the unreliable path.
    void OnEcho(const EchoMessage& m) override
    {
        received.push_back(m.Value());
        // Adding one tells the answer apart from the message sent: a ping of 41 comes back as 42.
        // The channel of the incoming message is the sender's id, which makes it the address of
        // the answer.
        const EchoMessage answer(m.Value() + 1, "back");
        SendUnreliable(&answer, m.Channel());
    }

    // Port 0 leaves the choice of a free port to the system, so runs do not collide on a fixed
    // number. Success is judged by whether a listening port exists afterwards.
    bool StartOnLoopback()
    {
        if (!Start(Tcp(0)))
            return false;
        StartListening();
        return ListenPort() != nullptr;
    }
    // Valid only while the server has a listening port, since the pointer is used unchecked; call
    // it after StartOnLoopback returned true or after taking over a listening server.
    uint16_t Port() const { return ListenPort()->LocalAddress().Port(); }

    EventLog events;
    std::vector<uint32_t> received;

private:
    int mLimit;
};

// The two hosts differ only in the second argument: managers built on this one have no unreliable
// link, those on the next one do.
const NetworkHost kPlainHost("127.0.0.1", 0);
const NetworkHost kDataPortHost("127.0.0.1", 1);

// Gets a port number that nothing listens on by opening a listener, noting its port and closing it
// again, so that a connection to it is refused.
uint16_t UnusedPort()
{
    RawTcp probe;
    const uint16_t port = probe.Listen();
    probe.Close();
    return port;
}

// Polls the managers in turn until done holds.
template <typename... Managers>
bool PollUntil(const std::function<bool()>& done, Managers&... managers)
{
    // The fold polls the managers from left to right, once each per round. A manager left out of
    // the list makes no progress during the wait.
    return PumpUntil(done, [&] { (managers.Poll(), ...); });
}

// Waits for the client's side only. The server may not have taken the connection into a slot yet,
// so a test that depends on the slot has to wait for ClientCount as well.
bool ConnectClient(TestServer& server, TestClient& client)
{
    if (!client.Connect(Tcp(server.Port())))
        return false;
    // The link pointer is tested first because a client whose attempt failed has no reliable link
    // any more.
    return PollUntil(
        [&] { return client.ReliableLink() && client.ReliableLink()->LinkState() == kLinkConnected; }, client,
        server);
}

// Connects the clients in turn and waits until the server holds them all.
testing::AssertionResult ConnectAll(TestServer& server, std::initializer_list<TestClient*> clients)
{
    // Counts from 1 for the failure text. Connecting one client at a time also gives them ids in
    // list order, which tests rely on when they drop client 2 and mean the second one.
    int number = 0;
    for (TestClient* client : clients) {
        ++number;
        if (!ConnectClient(server, *client))
            return testing::AssertionFailure() << "client " << number << " did not connect";
    }
    const int count = static_cast<int>(clients.size());
    if (!PollUntil([&] { return server.ClientCount() == count; }, server))
        return testing::AssertionFailure() << "the server holds " << server.ClientCount() << " clients";
    return testing::AssertionSuccess();
}

} // namespace

TEST(NetworkClient, RefusedConnectionReportsOneFailure)
{
    EventLog log;
    TestClient client(kPlainHost, &log, "c");
    // Connect succeeds even though nobody listens: it only begins the attempt, and the refusal
    // turns up in a later Poll.
    ASSERT_TRUE(client.Connect(Tcp(UnusedPort())));
    EXPECT_TRUE(client.IsOpen());
    ASSERT_TRUE(PollUntil([&] { return !log.empty(); }, client));
    // The extra polls would bring out a second report of the same failure.
    for (int i = 0; i < 20; ++i)
        client.Poll();
    EXPECT_EQ(log, EventLog({"c failed -1"}));
    EXPECT_FALSE(client.IsOpen());
}

TEST(NetworkClient, DisconnectWhileConnectingReportsAFailure)
{
    EventLog log;
    TestClient client(kPlainHost, &log, "c");
    RawTcp server;
    ASSERT_TRUE(client.Connect(Tcp(server.Listen())));
    // No Poll has run yet, so the client has not noticed any connection. Giving up therefore
    // counts as "failed" and not as "lost", and it is reported inside Disconnect itself.
    client.Disconnect();
    EXPECT_EQ(log, EventLog({"c failed -1"}));
    EXPECT_FALSE(client.IsOpen());
    EXPECT_EQ(client.ReliableLink(), nullptr);
}

TEST(NetworkClient, SendsOnlyToTheServer)
{
    EventLog log;
    TestServer server(kPlainHost);
    ASSERT_TRUE(server.StartOnLoopback());
    TestClient client(kPlainHost, &log, "c");
    ASSERT_TRUE(ConnectClient(server, client));
    const EchoMessage m(7, "x");
    // A client has one valid destination, the server link; player ids such as 0 and 1 are turned
    // down even while it is connected.
    EXPECT_FALSE(client.Send(&m, 0));
    EXPECT_FALSE(client.Send(&m, 1));
    EXPECT_TRUE(client.Send(&m, kChannelServerLink));
    EXPECT_FALSE(client.Connect(Tcp(server.Port()))); // already open
    ASSERT_TRUE(PollUntil([&] { return client.echoes.size() == 1; }, client, server));
    EXPECT_EQ(client.echoes[0], 8U);
    // A single entry shows that the refused second Connect neither disturbed the link nor reported
    // anything.
    EXPECT_EQ(log, EventLog({"c connected -1"}));
}

TEST(NetworkClient, WithoutADataPortNoDataPortMessageIsSent)
{
    EventLog log;
    TestClient client(kPlainHost, &log, "c");
    // A raw socket accepts the connection so that any byte the client sends by itself would be
    // visible; a real server would consume it.
    RawTcp server;
    ASSERT_TRUE(client.Connect(Tcp(server.Listen())));
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(PollUntil([&] { return !log.empty(); }, client));
    for (int i = 0; i < 20; ++i)
        client.Poll();
    EXPECT_TRUE(server.Receive(100).empty());
    EXPECT_EQ(client.UnreliableLink(), nullptr);
}

TEST(NetworkClient, DataPortIsReportedAndUsedForUnreliableSends)
{
    EventLog log;
    TestServer server(kDataPortHost);
    ASSERT_TRUE(server.StartOnLoopback());
    ASSERT_NE(server.DataLink(), nullptr);
    TestClient client(kDataPortHost, &log, "c");
    ASSERT_TRUE(ConnectClient(server, client));
    ASSERT_NE(client.UnreliableLink(), nullptr);
    ASSERT_TRUE(client.UnreliableLink()->IsFiltering());
    // The client's data address has to be known before the ping. Until then the server answers
    // over the reliable link, and the echo would say nothing about the datagram path.
    ASSERT_TRUE(PollUntil([&] { return server.Slot(0).dataAddressKnown; }, client, server));
    EXPECT_EQ(server.Slot(0).dataAddress.Port(), client.UnreliableLink()->Socket()->LocalAddress().Port());

    const EchoMessage ping(41, "ping");
    ASSERT_TRUE(client.Send(&ping, kChannelServerLink));
    ASSERT_TRUE(PollUntil([&] { return client.echoes.size() == 1; }, client, server));
    EXPECT_EQ(client.echoes[0], 42U);
    // The answer came by datagram: nothing went over the reliable link.
    EXPECT_EQ(server.DataLink()->OutgoingCount(), 0U);
}

TEST(NetworkServer, UnreliableSendWithoutADataAddressUsesTheReliableLink)
{
    EventLog log;
    TestServer server(kDataPortHost);
    ASSERT_TRUE(server.StartOnLoopback());
    TestClient client(kPlainHost, &log, "c"); // reports no data port
    ASSERT_TRUE(ConnectClient(server, client));
    const EchoMessage ping(1, "ping");
    ASSERT_TRUE(client.Send(&ping, kChannelServerLink));
    ASSERT_TRUE(PollUntil([&] { return client.echoes.size() == 1; }, client, server));
    // The echo arrived although the server knows no data address for this client, so the answer
    // can only have used the reliable link.
    EXPECT_FALSE(server.Slot(0).dataAddressKnown);
}

TEST(NetworkServer, DataPortOfAnotherHostIsRefused)
{
    nettest::LogRecorder logLines;
    EventLog log;
    TestServer server(kDataPortHost);
    ASSERT_TRUE(server.StartOnLoopback());
    TestClient client(kPlainHost, &log, "c");
    ASSERT_TRUE(ConnectClient(server, client));
    // Each of these two is wrong in one respect: the first names another IP address, the second
    // has the right address but is TCP instead of UDP. The later one, with the same port and both
    // parts right, is accepted, which also shows that earlier refusals do not bar a client.
    const DataPortMessage foreign(Udp(4000, "127.0.0.2"));
    const DataPortMessage wrongKind(Tcp(4000, "127.0.0.1"));
    ASSERT_TRUE(client.Send(&foreign, kChannelServerLink));
    ASSERT_TRUE(client.Send(&wrongKind, kChannelServerLink));
    // Waiting for both log lines makes sure the server has handled both messages; checking the
    // flag earlier would pass without testing anything.
    ASSERT_TRUE(
        PollUntil([&] { return logLines.Count("refused data port of client 1") == 2; }, client, server));
    EXPECT_FALSE(server.Slot(0).dataAddressKnown);
    const DataPortMessage own(Udp(4000, "127.0.0.1"));
    ASSERT_TRUE(client.Send(&own, kChannelServerLink));
    ASSERT_TRUE(PollUntil([&] { return server.Slot(0).dataAddressKnown; }, client, server));
}

TEST(NetworkServer, LimitOfThreeRefusesAFourthAndReusesFreedIds)
{
    EventLog log;
    TestServer server(kPlainHost, 3);
    ASSERT_TRUE(server.StartOnLoopback());
    TestClient c1(kPlainHost, &log, "c1");
    TestClient c2(kPlainHost, &log, "c2");
    TestClient c3(kPlainHost, &log, "c3");
    TestClient c4(kPlainHost, &log, "c4");
    ASSERT_TRUE(ConnectAll(server, {&c1, &c2, &c3}));
    EXPECT_EQ(server.events, EventLog({"connected 1", "connected 2", "connected 3"}));

    // The fourth gets in at the transport level and is closed at once.
    ASSERT_TRUE(c4.Connect(Tcp(server.Port())));
    // The wait is for the client to be closed, not for a failure, because its connection may well
    // succeed before the server drops it. The server reports neither "connected" nor "lost" for
    // it, hence still three events.
    ASSERT_TRUE(PollUntil([&] { return !c4.IsOpen(); }, c4, server));
    EXPECT_EQ(server.ClientCount(), 3);
    EXPECT_EQ(server.events.size(), 3U);

    c2.Disconnect();
    ASSERT_TRUE(PollUntil([&] { return server.ClientCount() == 2; }, server));
    EXPECT_EQ(server.events.back(), "lost 2");
    TestClient c5(kPlainHost, &log, "c5");
    ASSERT_TRUE(ConnectClient(server, c5));
    ASSERT_TRUE(PollUntil([&] { return server.ClientCount() == 3; }, server));
    // The newcomer gets the freed id 2, not 4.
    EXPECT_EQ(server.events.back(), "connected 2");
}

// A stranger who keeps connecting to a full server is closed out each time,
// but the log has the refusal once and then only its count, now and then:
// knocking for ever cannot fill the log.
TEST(NetworkServer, AFullServerLogsRepeatedRefusalsOnceWithACount)
{
    EventLog log;
    TestServer server(kPlainHost, 1);
    ASSERT_TRUE(server.StartOnLoopback());
    TestClient player(kPlainHost, &log, "player");
    ASSERT_TRUE(ConnectAll(server, {&player}));

    constexpr int kKnocks = 25;
    // Created after the player is in, so that the first line it holds belongs to the first knock.
    CapturedLog lines;
    for (int knock = 0; knock < kKnocks; ++knock) {
        SCOPED_TRACE(knock);
        RawTcp stranger;
        ASSERT_TRUE(stranger.Connect(server.Port()));
        ASSERT_TRUE(PollUntil([&] { return stranger.WaitClosed(1); }, server));
    }
    EXPECT_EQ(server.ClientCount(), 1);
    EXPECT_EQ(server.events, EventLog({"connected 1"}));
    const std::string refused = "every client slot is taken";
    // The first knock writes one line and the tenth writes the one with the count; knocks 11 to 25
    // add nothing, which makes 2.
    EXPECT_EQ(lines.Count(refused), 2) << lines.Joined();
    ASSERT_FALSE(lines.Get().empty());
    EXPECT_NE(lines.Get().front().find(refused), std::string::npos) << lines.Joined();
    EXPECT_EQ(lines.Count("(refused 10 times)"), 1) << lines.Joined();
}

// A player whose link is gone must not cost the players after it in the set
// their message.
TEST(NetworkServer, SendToSetReachesThePlayersAfterAnAbsentId)
{
    EventLog log;
    TestServer server(kPlainHost);
    ASSERT_TRUE(server.StartOnLoopback());
    TestClient c1(kPlainHost, &log, "c1");
    TestClient c2(kPlainHost, &log, "c2");
    TestClient c3(kPlainHost, &log, "c3");
    ASSERT_TRUE(ConnectAll(server, {&c1, &c2, &c3}));
    server.DropClient(1);
    EXPECT_EQ(server.ClientCount(), 2);
    const EchoMessage m(5, "set");
    // The result is false because id 1 is gone, yet id 3 behind it must still get its message. Id
    // 0 does not count as a failure, as the single send to 0 below shows.
    EXPECT_FALSE(server.SendToSet(&m, PlayerIdSet{0, 1, 3}));
    ASSERT_TRUE(PollUntil([&] { return c3.echoes.size() == 1; }, server, c3));
    // An empty set has nobody to miss and so succeeds.
    EXPECT_TRUE(server.SendToSet(&m, PlayerIdSet{}));
    EXPECT_TRUE(server.Send(&m, 0));
    EXPECT_FALSE(server.Send(&m, -1));
    EXPECT_FALSE(server.Send(&m, 32));
    EXPECT_TRUE(server.SendToSet(&m, PlayerIdSet{0, 2, 3}));
    // Client 3 is at 2 because it also received the first set's message; client 2 was not in that
    // set.
    ASSERT_TRUE(PollUntil([&] { return c2.echoes.size() == 1 && c3.echoes.size() == 2; }, server, c2, c3));
}

TEST(NetworkServer, ServiceStartRotates)
{
    EventLog log;
    TestServer server(kPlainHost);
    ASSERT_TRUE(server.StartOnLoopback());
    TestClient c1(kPlainHost, &log, "c1");
    TestClient c2(kPlainHost, &log, "c2");
    TestClient c3(kPlainHost, &log, "c3");
    ASSERT_TRUE(ConnectAll(server, {&c1, &c2, &c3}));
    // Client ids are slot numbers plus one, so this empties slot 1 and leaves a gap that the
    // rotation has to skip.
    server.DropClient(2);
    // Slots 0 and 2 are in use.
    while (server.ServiceStart() != 0)
        server.Poll();
    // The loop above brought the start to slot 0, as connecting took an unknown number of polls.
    // From there one poll moves it past the empty slot 1 to 2, and the next wraps it to 0.
    server.Poll();
    EXPECT_EQ(server.ServiceStart(), 2);
    server.Poll();
    EXPECT_EQ(server.ServiceStart(), 0);
}

TEST(NetworkServer, DescribesClients)
{
    EventLog log;
    TestServer server(kPlainHost);
    ASSERT_TRUE(server.StartOnLoopback());
    TestClient c1(kPlainHost, &log, "c1");
    ASSERT_TRUE(ConnectClient(server, c1));
    ASSERT_TRUE(PollUntil([&] { return server.ClientCount() == 1; }, server));
    String text;
    // Id 32 is out of range and id 2 is merely unused; both give the same text.
    server.DescribeClient(32, &text);
    EXPECT_TRUE(text == "Non-Client ID");
    server.DescribeClient(2, &text);
    EXPECT_TRUE(text == "Non-Client ID");
    server.DescribeClient(1, &text);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test;
    // the address that follows is left open.
    EXPECT_EQ(std::string(text).rfind("Connection (1), Connected to TCP/IP address of ", 0), 0U);
}

TEST(NetworkServer, HostilePeersAreDroppedWhileOthersKeepWorking)
{
    EventLog log;
    TestServer server(kPlainHost);
    ASSERT_TRUE(server.StartOnLoopback());
    TestClient good(kPlainHost, &log, "good");
    ASSERT_TRUE(ConnectClient(server, good));

    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::vector<uint8_t> garbage(65536);
    for (uint8_t& b : garbage)
        b = static_cast<uint8_t>(random());
    const std::vector<std::vector<uint8_t>> attacks = {nettest::Bytes({0x42, 0xFF, 0xFF}), garbage};
    uint32_t value = 100;
    for (const auto& attack : attacks) {
        RawTcp bad;
        ASSERT_TRUE(bad.Connect(server.Port()));
        // The bad peer must be in a slot before it sends. Otherwise the later wait for a count of
        // 1 would be met before the peer had even been accepted.
        ASSERT_TRUE(PollUntil([&] { return server.ClientCount() == 2; }, server));
        const EchoMessage before(value, "before");
        ASSERT_TRUE(good.Send(&before, kChannelServerLink));
        // Sends at most 4096 bytes: the three-byte case goes out whole, the random block is cut.
        bad.SendAll(std::vector<uint8_t>(attack.begin(), attack.begin() + std::min<size_t>(attack.size(), 4096)));
        ASSERT_TRUE(PumpUntil([&] { return server.ClientCount() == 1; }, [&] { server.Poll(); }, 60000));
        // Both bad peers get id 2, since the first one's slot is free again when the second
        // arrives.
        EXPECT_EQ(server.events.back(), "lost 2");
        EXPECT_TRUE(bad.WaitClosed());
        ASSERT_TRUE(PollUntil(
            [&] {
                return good.echoes.size() == server.received.size() && !good.echoes.empty() &&
                       good.echoes.back() == value + 1;
            },
            server, good));
        value += 10;
    }
    // Just the good client's two values, so nothing from the bad peers was taken for an echo
    // message.
    EXPECT_EQ(server.received, (std::vector<uint32_t>{100, 110}));
}

TEST(NetworkManager, ClientHandOverMovesTheLinkAndCallsTheHooksInOrder)
{
    EventLog log;
    TestServer server(kPlainHost);
    ASSERT_TRUE(server.StartOnLoopback());
    TestClient first(kPlainHost, &log, "a");
    // A size set by hand, so that the checks below can tell whether it moves along with the link.
    first.SetBufferSize(3096);
    ASSERT_TRUE(ConnectClient(server, first));
    Connection* link = first.ReliableLink();
    TestClient second(kPlainHost, &log, "b");
    // Drops the "connected" line of the first client, leaving only what the hand-over calls write.
    log.clear();
    // Handing over to itself or to null returns the same manager and changes nothing; the exact
    // log below would show any hook called by these two.
    EXPECT_EQ(first.HandOver(&first), &first);
    EXPECT_EQ(first.HandOver(nullptr), &first);
    EXPECT_EQ(first.HandOver(&second), &second);
    EXPECT_EQ(log, EventLog({"a before-hand-over", "b taking-over", "a handing-over", "b connected -1", "b took-over",
                             "a handed-over"}));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(second.IsOpen());
    // The same object, not a new connection: the link changes owner, and the new owner still gets
    // its own "connected" call.
    EXPECT_EQ(second.ReliableLink(), link);
    EXPECT_TRUE(second.HasCustomSize());
    EXPECT_EQ(second.BufferSize(), 3096);
    const EchoMessage m(1, "after");
    ASSERT_TRUE(second.Send(&m, kChannelServerLink));
    ASSERT_TRUE(PollUntil([&] { return second.echoes.size() == 1; }, second, server));
}

TEST(NetworkManager, ServerHandOverMovesPortsAndClients)
{
    EventLog log;
    TestServer first(kPlainHost);
    ASSERT_TRUE(first.StartOnLoopback());
    TestClient c1(kPlainHost, &log, "c1");
    TestClient c2(kPlainHost, &log, "c2");
    ASSERT_TRUE(ConnectAll(first, {&c1, &c2}));
    // Read before the hand-over, because afterwards the listening port belongs to the second
    // server.
    const uint16_t port = first.Port();
    TestServer second(kPlainHost);
    EXPECT_EQ(first.HandOver(&second), &second);
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(first.ClientCount(), 0);
    EXPECT_TRUE(second.IsOpen());
    EXPECT_EQ(second.ClientCount(), 2);
    EXPECT_EQ(second.Port(), port);
    // The new server hears of each client it takes over as if it had just connected, under the id
    // it already had.
    EXPECT_EQ(second.events, EventLog({"connected 1", "connected 2"}));
    const EchoMessage m(9, "again");
    ASSERT_TRUE(c2.Send(&m, kChannelServerLink));
    ASSERT_TRUE(PollUntil([&] { return c2.echoes.size() == 1; }, c2, second));
    second.Shutdown();
    EXPECT_FALSE(second.IsOpen());
    // Only the clients are polled: they find out from their own links that the server has closed
    // them.
    ASSERT_TRUE(PollUntil([&] { return !c1.IsOpen() && !c2.IsOpen(); }, c1, c2));
}
