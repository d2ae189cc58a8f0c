// Messages per second through a pair of Connections on the loopback, with
// the game's 3096-byte buffers, serviced as the main loop would.
#include "net/CommBuffer.h"
#include "net/Connection.h"
#include "net/NetworkMessage.h"
#include "net/StreamSocket.h"
#include "net/TcpListenPort.h"
#include "platform/winsock/LocalInterfaces.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times small messages going one way from a client Connection to a server Connection in the same
// process. Setup replaces the interface list, Pair::Open joins the two ends, and each timed turn
// sends a batch on the client and then lets Deliver service both ends until the server has taken
// that many packets. Connecting happens once, before the timed loop, so it does not count in the
// rate.
class SmallMessage : public NetworkMessage
{
public:
    explicit SmallMessage(uint32_t value) : NetworkMessage(9005, kChannelLocal), mValue(value) {}
    bool Write(CommBuffer& b) const override
    {
        return NetworkMessage::Write(b) && b.WriteUShort(7) && b.WriteUInt(mValue) &&
               b.WriteQuantizedFloat(100.0f, 0, 16384) && b.WriteQuantizedFloat(200.0f, 0, 16384) &&
               b.WritePackedFloat(1.5f) && b.WriteByte(3);
    }
    std::unique_ptr<NetworkMessage> Clone() const override { return std::make_unique<SmallMessage>(*this); }
    void Dispatch(MessageDispatcher&) override {}

private:
    uint32_t mValue;
};

struct Pair
{
    static constexpr uint16_t kSize = 3096;
    // Port 0 lets the system pick a free port; Open reads the real one back through LocalAddress.
    TcpListenPort port{NetworkAddress(kAddressTcpIp, "127.0.0.1", 0)};
    std::unique_ptr<Connection> client;
    std::unique_ptr<Connection> server;

    bool Open()
    {
        client = std::make_unique<Connection>(NetworkAddress(kAddressTcpIp, "127.0.0.1", port.LocalAddress().Port()),
                                              kSize, kSize, kChannelServerLink);
        // One thread plays both sides, so connecting and accepting take turns; the limit makes a
        // failed connection end in false, not in a hang.
        for (int i = 0; i < 100000 && !port.HasAccepted(); ++i) {
            client->Service();
            port.Accept();
        }
        std::unique_ptr<StreamSocket> accepted;
        if (!port.TakeAccepted(&accepted, kSize, kSize))
            return false;
        server = std::make_unique<Connection>(std::move(accepted), 1);
        for (int i = 0; i < 100000 && client->LinkState() != kLinkConnected; ++i)
            client->Service();
        return client->LinkState() == kLinkConnected;
    }

    // Services both ends until the server has taken n packets.
    void Deliver(int n)
    {
        int taken = 0;
        std::unique_ptr<ReceivedPacket> packet;
        // There is no turn limit, so n must not exceed the number of messages sent.
        while (taken < n) {
            client->Service();
            server->Service();
            while (server->TakeReceived(&packet))
                ++taken;
        }
    }
};

void Setup()
{
    LocalInterface lo;
    lo.address = 0x0100007FU;
    lo.up = true;
    lo.loopback = true;
    SetLocalInterfacesOverride({lo});
}

void BM_LoopbackMessages(benchmark::State& state)
{
    Setup();
    Pair pair;
    if (!pair.Open()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const int batch = static_cast<int>(state.range(0));
    uint32_t value = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            const SmallMessage m(value++);
            pair.client->Send(&m);
        }
        pair.Deliver(batch);
    }
    // Items are messages: 1000 iterations of Arg(16) count as 16000.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * batch);
}
BENCHMARK(BM_LoopbackMessages)->Arg(1)->Arg(16)->Arg(128)->UseRealTime();

} // namespace
