// Two processes on one machine: the test server program serves and
// announces; this process finds it by its announcement, asks for its
// information, joins it and exchanges messages, while a hostile peer is
// thrown out.
#include "NetTestMessages.h"
#include "NetTestSupport.h"

#include "net/InfoQuery.h"
#include "net/NetworkClient.h"
#include "net/NetworkHost.h"
#include "net/SessionBrowser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn below so that the server inherits this process's environment; POSIX leaves
// this declaration to the program.
extern char** environ;

using nettest::PumpUntil;
using nettest::Udp;

namespace {

std::string ServerProgram()
{
    namespace fs = std::filesystem;
    // The tests subfolder is tried before the binary folder itself, so a program present in both
    // places is taken from the subfolder.
    for (const char* folder : {"/tests/", "/"}) {
        const fs::path p = fs::path(std::string(BRANNOCH_BINARY_DIR) + folder + "NetTestServer_main");
        if (fs::exists(p))
            return p.string();
    }
    // An empty string means neither folder holds the program; the test turns it into a failed
    // assertion before it starts anything.
    return {};
}

// The server process; stopped by its id if the test ends early.
class ServerProcess
{
public:
    // The id is still positive only if Wait did not collect the process. The blocking waitpid
    // after the signal collects it, so no zombie outlives the test.
    ~ServerProcess()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            int status = 0;
            waitpid(mPid, &status, 0);
        }
        if (mOutput >= 0)
            close(mOutput);
    }

    // Starts the program with its standard output on a pipe, whose read end stays here for
    // ReadLine. Meant to be called once per object: a second call would overwrite the id and the
    // descriptor.
    bool Start(const std::string& program, uint16_t announcePort)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string port = std::to_string(announcePort);
        // The argument list must end with a null pointer, and it points into program and port, so
        // both strings have to live until posix_spawn returns.
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--announce-port"),
                                   const_cast<char*>(port.c_str()), const_cast<char*>("--seconds"),
                                   const_cast<char*>("30"), nullptr};
        const int rc = posix_spawn(&mPid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up its copy of the write end; while it stayed open, ReadLine could not
        // see end of file after the server exits.
        close(fds[1]);
        mOutput = fds[0];
        // After a failed spawn the content of mPid is unspecified, so it is reset to keep the
        // destructor from signalling an unrelated process.
        if (rc != 0)
            mPid = -1;
        return rc == 0;
    }

    // The first line the server prints, within the time.
    std::string ReadLine(int timeoutMs)
    {
        // Reads one byte at a time so that nothing after the newline is taken from the pipe. On a
        // timeout, a read error or end of file the text gathered so far is returned, which may be
        // empty.
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{mOutput, POLLIN, 0};
            // Waiting in slices of 50 ms lets the loop look at the deadline even when the server
            // prints nothing.
            if (poll(&p, 1, 50) <= 0)
                continue;
            char c = 0;
            if (read(mOutput, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return line;
    }

    // The exit code once the process ended within the time; -1 otherwise.
    int Wait(int timeoutMs)
    {
        // Polls with WNOHANG rather than blocking, so a server that hangs costs only the timeout;
        // the destructor then still has the id and stops it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            const pid_t done = waitpid(mPid, &status, WNOHANG);
            if (done == mPid) {
                // Once collected, the id may be reused by the system, so it is forgotten here and
                // the destructor sends no signal.
                mPid = -1;
                // -2 marks an end by a signal, which keeps it apart from a timeout (-1) and from
                // real exit codes (0 and up).
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

private:
    pid_t mPid = -1;
    int mOutput = -1;
};

// Turns the callbacks into plain state that the test's wait conditions can look at between calls
// of Poll.
class JoiningClient : public NetworkClient, public nettest::EchoHandler
{
public:
    explicit JoiningClient(const NetworkHostBase& host) : NetworkClient(host, 0)
    {
        nettest::EchoMessage::Register(*this);
    }
    void OnPeerConnected(int) override { connected = true; }
    void OnPeerLost(int) override { lost = true; }
    void OnEcho(const nettest::EchoMessage& m) override { echoes.push_back(m.Value()); }

    bool connected = false;
    bool lost = false;
    std::vector<uint32_t> echoes;
};

// Hands its own Decode to InfoQuery, so replies are built as StampReply objects, and their
// Dispatch writes the results back into the two lists here.
class StampQuery : public InfoQuery
{
public:
    StampQuery() : InfoQuery(Udp(0), &Decode, 0) {}
    static std::unique_ptr<NetworkMessage> Decode(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                  CommBuffer& payload);
    // Both lists grow together in StampReply::Dispatch, so the same index in each belongs to the
    // same reply.
    std::vector<uint32_t> stamps;
    std::vector<int> statuses;
};

class StampReply : public nettest::TestInfoReply
{
public:
    using TestInfoReply::TestInfoReply;
    void Dispatch(MessageDispatcher& handler) override
    {
        // The handler arrives as the general dispatcher type; the cast finds the query behind it,
        // and with any other handler the reply is ignored.
        if (auto* query = dynamic_cast<StampQuery*>(&handler)) {
            query->stamps.push_back(Value());
            query->statuses.push_back(Status());
        }
    }
};

// Defined only here because it needs the complete StampReply. Null means the message is refused:
// it did not come as a datagram, or it has no sender.
std::unique_ptr<NetworkMessage> StampQuery::Decode(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                   CommBuffer& payload)
{
    if (channel != kChannelDatagram || !sender)
        return nullptr;
    return std::make_unique<StampReply>(std::move(sender), payload);
}

} // namespace

TEST(TwoProcesses, FindJoinQueryAndSurviveAHostilePeer)
{
    const std::string program = ServerProgram();
    ASSERT_FALSE(program.empty()) << "NetTestServer_main is not built";

    // The browser must be open before the server starts, since the port its socket got is passed
    // on the server's command line.
    SessionBrowser browser(4, Udp(1), Udp(0), false);
    ASSERT_TRUE(browser.IsOpen());
    ServerProcess server;
    ASSERT_TRUE(server.Start(program, browser.Link()->Socket()->LocalAddress().Port()));
    const std::string ready = server.ReadLine(10000);
    unsigned announcePort = 0;
    unsigned joinPort = 0;
    unsigned infoPort = 0;
    // sscanf returns the number of values it stored, so 3 means that all three ports were read;
    // otherwise the line itself is shown.
    ASSERT_EQ(std::sscanf(ready.c_str(), "READY %u %u %u", &announcePort, &joinPort, &infoPort), 3) << ready;

    // Found by its announcement; a broadcast query now and then in case a
    // datagram went missing.
    int polls = 0;
    ASSERT_TRUE(PumpUntil([&] { return browser.Records().size() == 1; },
                          [&] {
                              browser.Poll();
                              if (++polls % 500 == 0)
                                  browser.SendQuery(Udp(static_cast<uint16_t>(announcePort), "127.255.255.255"));
                          },
                          5000));
    // A copy, because the addresses are used long after this point, and the browser's own record
    // is gone by the end of the test.
    const SessionRecord record = *browser.Records().begin()->second;
    EXPECT_TRUE(record.name == "Loopback Test Game");
    EXPECT_EQ(record.kind, 4);
    EXPECT_EQ(record.addresses[1].Port(), joinPort);
    EXPECT_EQ(record.addresses[0].Port(), infoPort);

    // The information query round-trips with its time stamp.
    {
        // The fake clock lives only in this block. The 987654 it is given is the stamp expected
        // back in the reply.
        nettest::FakeClock clock(0, 987654);
        StampQuery query;
        ASSERT_TRUE(query.IsOpen());
        ASSERT_TRUE(PumpUntil([&] { return !query.stamps.empty(); },
                              [&] {
                                  // The counter runs on from the search above: if that took 3
                                  // polls, the first query leaves on the 498th turn here, when the
                                  // count stands at 500.
                                  if (polls++ % 500 == 0)
                                      query.Send(record.addresses[0]);
                                  query.Poll();
                              },
                              5000));
        EXPECT_EQ(query.stamps[0], 987654U);
        EXPECT_EQ(query.statuses[0], 4);
    }

    // Join by the announced address, with a data port.
    NetworkHost local("127.0.0.1", 1);
    JoiningClient client(local);
    ASSERT_TRUE(client.Connect(record.addresses[1]));
    ASSERT_TRUE(PumpUntil([&] { return client.connected; }, [&] { client.Poll(); }, 60000));
    const nettest::EchoMessage hello(10, "hello");
    ASSERT_TRUE(client.Send(&hello, kChannelServerLink));
    ASSERT_TRUE(PumpUntil([&] { return client.echoes.size() == 1; }, [&] { client.Poll(); }, 60000));
    // The server answers with the value plus one, 10 giving 11, so the client's own message coming
    // back unchanged would not pass.
    EXPECT_EQ(client.echoes[0], 11U);

    // A peer sending 42 FF FF is thrown out at once; the client goes on.
    nettest::RawTcp hostile;
    ASSERT_TRUE(hostile.Connect(static_cast<uint16_t>(joinPort)));
    ASSERT_TRUE(hostile.SendAll(nettest::Bytes({0x42, 0xFF, 0xFF})));
    EXPECT_TRUE(hostile.WaitClosed(60000));
    nettest::RawTcp garbage;
    ASSERT_TRUE(garbage.Connect(static_cast<uint16_t>(joinPort)));
    std::vector<uint8_t> noise(2048);
    // A fixed pattern, so a failure can be repeated: the bytes start 11, 48, 85, and i = 7 gives
    // 270, cut to 14. As 37 is odd, each run of 256 bytes holds every value once.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 37 + 11);
    // The server may close the link before all 2048 bytes are sent, so the result of sending is
    // not checked; the wait for the close is the test.
    garbage.SendAll(noise);
    EXPECT_TRUE(garbage.WaitClosed(60000));
    const nettest::EchoMessage again(20, "again");
    ASSERT_TRUE(client.Send(&again, kChannelServerLink));
    ASSERT_TRUE(PumpUntil([&] { return client.echoes.size() == 2; }, [&] { client.Poll(); }, 60000));
    EXPECT_EQ(client.echoes[1], 21U);
    EXPECT_FALSE(client.lost);

    // Stopping the server withdraws the game and closes the link.
    const nettest::EchoMessage quit(0, "", nettest::EchoMessage::kQuitType);
    ASSERT_TRUE(client.Send(&quit, kChannelServerLink));
    // Both objects are polled in one loop because the record's removal reaches the browser and the
    // loss of the link reaches the client, in either order.
    ASSERT_TRUE(PumpUntil([&] { return browser.Records().empty() && client.lost; },
                          [&] {
                              browser.Poll();
                              client.Poll();
                          },
                          5000));
    EXPECT_EQ(server.Wait(5000), 0);
}
