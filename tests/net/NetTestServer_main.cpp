// A small game host for the two-process network test: serves on the
// loopback, announces itself by loopback broadcast, answers information
// queries and echoes message 2000 to its sender. Message 2001 stops it.
//
// Usage: NetTestServer_main --announce-port PORT [--seconds LIMIT]
// Prints "READY <announce port> <join port> <info port>" once it serves.
#include "NetTestMessages.h"

#include "net/InfoResponder.h"
#include "net/LocalHost.h"
#include "net/NetworkHost.h"
#include "net/NetworkServer.h"
#include "net/SessionAnnouncer.h"
#include "platform/winsock/LocalInterfaces.h"
#include "platform/winsock/NameLookup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr uint8_t kGameKind = 4;

// Deriving from EchoHandler is what lets EchoMessage::Dispatch find this server through its
// dynamic_cast; without that base, echoes would be decoded and then dropped in silence.
class EchoServer : public NetworkServer, public nettest::EchoHandler
{
public:
    // Registers the decoders for both message types in the constructor, so they are in place
    // before main starts the server and a peer can join.
    explicit EchoServer(const NetworkHostBase& host) : NetworkServer(host, 0) { nettest::EchoMessage::Register(*this); }

    int GetClientLimit() const override { return 3; }

    // Answers value + 1 with the same text, so 41 comes back as 42 and 0xFFFFFFFF wraps to 0. A
    // quit message gets no answer.
    void OnEcho(const nettest::EchoMessage& m) override
    {
        if (m.Type() == nettest::EchoMessage::kQuitType) {
            quit = true;
            return;
        }
        const nettest::EchoMessage answer(m.Value() + 1, m.Text());
        // EchoMessage::Decode refuses datagrams, so the channel names the stream link the message
        // came in on and serves here as the peer id of its sender.
        SendUnreliable(&answer, m.Channel());
    }

    bool quit = false;
};

// Nothing in this program may leave the loopback or ask a name server.
void StayOnTheLoopback()
{
    LocalInterface lo;
    lo.address = htonl(INADDR_LOOPBACK);
    lo.broadcast = htonl(0x7FFFFFFFU);
    lo.up = true;
    lo.loopback = true;
    lo.hasBroadcast = true;
    SetLocalInterfacesOverride({lo});
    // Static because the hooks are handed over by pointer and have to outlive this function.
    static NameLookupHooks hooks;
    hooks.byName = [](const char* name, std::vector<uint32_t>& out) {
        if (std::strcmp(name, "localhost") != 0)
            return false;
        out.assign(1, htonl(INADDR_LOOPBACK));
        return true;
    };
    hooks.byAddress = [](uint32_t, std::string&) { return false; };
    SetNameLookupHooks(&hooks);
}

} // namespace

// Exit codes tell the parent process how the run ended: 0 stopped by message, 1 a part did not
// open, 2 bad usage, 3 time ran out.
int main(int argc, char** argv)
{
    int announcePort = 0;
    int seconds = 20;
    // Arguments are taken in pairs: an unknown pair is skipped and a last option without a value
    // is ignored. Text that is no number becomes 0 in atoi, so a bad port ends in the usage
    // message.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--announce-port") == 0)
            announcePort = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atoi(argv[i + 1]);
    }
    if (announcePort <= 0 || announcePort > 65535) {
        std::fprintf(stderr, "usage: %s --announce-port PORT [--seconds LIMIT]\n", argv[0]);
        return 2;
    }
    // Has to come before the first address is made, so that the real interfaces and name servers
    // are not consulted.
    StayOnTheLoopback();
    StartWinsock();

    NetworkHost host("127.0.0.1", 1);
    EchoServer server(host);
    server.SetBufferSize(3096);
    // Port 0 lets the system choose, so parallel runs do not collide; the real port is read back
    // once the server listens.
    const NetworkAddress join = host.MakeTcpAddress(0);
    if (!server.Start(join)) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    server.StartListening();
    if (server.ListenPort() == nullptr) {
        std::fprintf(stderr, "server does not listen\n");
        return 1;
    }
    const uint16_t joinPort = server.ListenPort()->LocalAddress().Port();

    InfoResponder responder(host.MakeUdpAddressResolved(0), [](uint32_t stamp) {
        return std::make_unique<nettest::TestInfoReply>(4, VersionNumber("1.01"), VersionNumber("1.00"), stamp);
    });
    if (!responder.IsOpen()) {
        std::fprintf(stderr, "no information port\n");
        return 1;
    }
    const uint16_t infoPort = responder.Link()->Socket()->LocalAddress().Port();

    const NetworkAddress info = host.MakeUdpAddressResolved(infoPort);
    const NetworkAddress joinAddress = host.MakeTcpAddress(joinPort);
    const NetworkAddress aux = host.AuxTcpAddress();
    const NetworkAddress announceTo(kAddressUdp, "127.255.255.255", static_cast<uint16_t>(announcePort));
    SessionAnnouncer announcer(kGameKind, String("Loopback Test Game"), info, joinAddress, aux, announceTo,
                               host.MakeUdpAddress(0));
    if (!announcer.IsOpen()) {
        std::fprintf(stderr, "announcer did not open\n");
        return 1;
    }
    std::printf("READY %u %u %u\n", static_cast<unsigned>(announcer.Link()->Socket()->LocalAddress().Port()),
                static_cast<unsigned>(joinPort), static_cast<unsigned>(infoPort));
    // A piped stdout is block buffered; without the flush the parent would not see READY while the
    // server runs.
    std::fflush(stdout);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!server.quit && std::chrono::steady_clock::now() < deadline) {
        server.Poll();
        responder.Poll();
        announcer.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Announcing ends first, so the game is not advertised while its ports close. Winsock goes
    // after all three, as they use its sockets.
    announcer.Stop();
    responder.Shutdown();
    server.Shutdown();
    StopWinsock();
    return server.quit ? 0 : 3;
}
