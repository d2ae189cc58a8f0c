// The time from a client's order to its effect on the other machines, over
// the loopback through the host's own session, network manager and router.
// The host runs in this process in the battle stage; three clients are links
// that speak the wire format. Two paths:
// - an attack order (game message 48) goes to the host in a 9002 carrier,
//   and the host passes it on to every client (the sender's echo included);
// - a move runs on the machine that ordered it, which reports its platoon
//   (9005) once per report interval; the host applies the report and sends
//   the platoon's state to the two other clients at once (10013 batches).
// The host's loop spins here. In the game every machine reads its links
// once a frame, which adds up to a frame at the host and one at each
// receiver, and a move waits up to one report interval before it is
// reported: the paced_ms counters add those waits at their worst.
#include "app/Options.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "net/CommBuffer.h"
#include "net/Connection.h"
#include "net/ConnectionMessages.h"
#include "net/GameMessageCarrier.h"
#include "net/NetworkServer.h"
#include "net/NetworkSessionFactory.h"
#include "net/ReceivedPacket.h"
#include "net/ServerSession.h"
#include "net/TcpListenPort.h"
#include "net/UnitStateMessages.h"
#include "net/VersionPairMessage.h"
#include "platform/winsock/LocalInterfaces.h"
#include "tests/game/GameTestWorld.h"
#include "tests/game/OptionsScope.h"
#include "tests/net/LoopbackBattle.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace {

constexpr uint16_t kLinkBufferSize = 3096;
constexpr double kFrameMs = 1000.0 / 60.0;
// Turns of the host's loop before a wait counts as lost.
constexpr int kMaxTurns = 200000;

// A client's end of the link: counts what arrives by message type.
class Client
{
public:
    bool Open(const NetworkAddress& host)
    {
        mLink = std::make_unique<Connection>(host, kLinkBufferSize, kLinkBufferSize, kChannelServerLink);
        return mLink->IsOpen();
    }
    void Service()
    {
        if (!mLink)
            return;
        mLink->Service();
        std::unique_ptr<ReceivedPacket> packet;
        while (mLink->TakeReceived(&packet)) {
            const CommBuffer& payload = packet->Payload();
            if (payload.Size() < 2)
                continue;
            const uint16_t type = static_cast<uint16_t>(payload.Data()[0] | (payload.Data()[1] << 8));
            ++mCounts[type];
            if (type == AdmissionMessage::kType && payload.Size() >= 3)
                mId = static_cast<int8_t>(payload.Data()[2]);
        }
    }
    bool Send(const NetworkMessage& message) { return mLink->Send(&message); }
    int Count(uint16_t type) const
    {
        const auto found = mCounts.find(type);
        return found != mCounts.end() ? found->second : 0;
    }

    int8_t mId = -1;

private:
    std::unique_ptr<Connection> mLink;
    std::map<uint16_t, int> mCounts;
};

// The host in the battle stage with three joined clients; client k (0..2)
// holds force k + 2 and one platoon of two vehicles.
class LanBattle
{
public:
    LanBattle() : mOptions(mWorld.mApp)
    {
        mSession = nettest::HostOnFreePorts(mWorld, mOptions.Get());
    }

    bool Start()
    {
        // The host knows only the loopback, so it announces nothing beyond it.
        LocalInterface lo;
        lo.address = 0x0100007FU;
        lo.broadcast = 0xFFFFFF7FU;
        lo.up = true;
        lo.loopback = true;
        lo.hasBroadcast = true;
        SetLocalInterfacesOverride({lo});
        if (mSession == nullptr || !mSession->StartServer())
            return false;
        const auto* lobby = dynamic_cast<const NetworkServer*>(mSession->mCurrentManager);
        if (lobby == nullptr || lobby->ListenPort() == nullptr)
            return false;
        const NetworkAddress host = lobby->ListenPort()->LocalAddress();
        for (Client& client : mClients)
            if (!Join(client, host))
                return false;
        mWorld.MakeForces({4, 4, 4, 4, 4});
        for (int k = 0; k < 3; ++k) {
            mWorld.Rules().mForcePlayer[k + 2] = mClients[static_cast<size_t>(k)].mId;
            mPlatoons[static_cast<size_t>(k)] =
                &nettest::AddBattlePlatoon(mWorld, 700 + 100 * static_cast<uint32_t>(k), k + 2);
        }
        mSession->SetPhase(MultiplayerSession::kPhaseGame);
        mSession->SetGameStage(3);
        mSession->SetGameStage(4);
        return mSession->mPhase == MultiplayerSession::kPhaseGame;
    }

    // One turn of every machine's loop: the host reads its links, runs its
    // router, and the clients read theirs.
    void Turn()
    {
        mSession->Update();
        mWorld.Arb().mRouter->Update(1.0f / 60.0f);
        for (Client& client : mClients)
            client.Service();
    }

    bool TurnUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < kMaxTurns; ++i) {
            if (done())
                return true;
            Turn();
        }
        return done();
    }

    gametest::World mWorld;
    OptionsScope mOptions;
    ServerSession* mSession = nullptr;
    std::array<Client, 3> mClients;
    std::array<gametest::FakeUnit*, 3> mPlatoons{};

private:
    bool Join(Client& client, const NetworkAddress& host)
    {
        if (!client.Open(host) || !TurnUntil([&] { return client.Count(VersionPairMessage::kType) > 0; }))
            return false;
        client.Send(ClientInfoMessage(kClientKindGame, VersionNumber("1.01")));
        if (!TurnUntil([&] { return client.mId > 0; }))
            return false;
        client.Send(PlayerNameMessage(String("Player")));
        return TurnUntil([&] { return mSession->GetUserState(client.mId) == kUserConnected; });
    }
};

// One iteration: client 0 orders its platoon to attack client 1's; the
// iteration ends when every client has the host's relay of the order.
void BM_AttackOrderReachesEveryClient(benchmark::State& state)
{
    LanBattle battle;
    if (!battle.Start()) {
        state.SkipWithError("the host did not start its battle");
        return;
    }
    const MessageArg target(battle.mPlatoons[0]->mId);
    const MessageArg enemy(battle.mPlatoons[1]->mId);
    const GameMessageCarrier order(kGameCarrierToServer, kRouteObject, target, kMsgOrderAttack, enemy, MessageArg());
    for (auto _ : state) {
        std::array<int, 3> before{};
        for (size_t k = 0; k < 3; ++k)
            before[k] = battle.mClients[k].Count(kGameCarrierToClient);
        battle.mClients[0].Send(order);
        const bool arrived = battle.TurnUntil([&] {
            for (size_t k = 0; k < 3; ++k)
                if (battle.mClients[k].Count(kGameCarrierToClient) <= before[k])
                    return false;
            return true;
        });
        if (!arrived) {
            state.SkipWithError("the order did not reach every client");
            return;
        }
    }
    state.counters["paced_ms"] = benchmark::Counter(2.0 * kFrameMs);
}
BENCHMARK(BM_AttackOrderReachesEveryClient)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One iteration: client 0 reports its platoon moved; the iteration ends
// when both other clients have a state of that platoon from the host.
void BM_MoveReportReachesTheOtherClients(benchmark::State& state)
{
    LanBattle battle;
    if (!battle.Start()) {
        state.SkipWithError("the host did not start its battle");
        return;
    }
    float dx = 10.0f;
    for (auto _ : state) {
        std::array<int, 3> before{};
        for (size_t k = 1; k < 3; ++k)
            before[k] = battle.mClients[k].Count(kUnitStateBatchType) + battle.mClients[k].Count(kUnitStateType);
        battle.mClients[0].Send(nettest::ShiftedReport(*battle.mPlatoons[0], dx));
        dx = -dx;
        const bool arrived = battle.TurnUntil([&] {
            for (size_t k = 1; k < 3; ++k)
                if (battle.mClients[k].Count(kUnitStateBatchType) + battle.mClients[k].Count(kUnitStateType) <=
                    before[k])
                    return false;
            return true;
        });
        if (!arrived) {
            state.SkipWithError("the state did not reach the other clients");
            return;
        }
    }
    const double interval = battle.mWorld.Rules().GetNetworkUpdateInterval();
    state.counters["paced_ms"] = benchmark::Counter(2.0 * kFrameMs + interval);
}
BENCHMARK(BM_MoveReportReachesTheOtherClients)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
