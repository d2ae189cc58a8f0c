// The routers' platoon-state traffic: building and encoding one 12-state
// batch (target: under 50 us), and the bytes per second each client gets in
// a scripted 64-platoon battle, against a 56 kbit/s modem line and a
// 10 Mbit/s Ethernet. The per-client bytes are those the server router
// hands to its network manager, frame headers not counted.
#include "bench/BenchWorld.h"
#include "game/GameMessages.h"
#include "net/CommBuffer.h"
#include "net/MultiplayerSession.h"
#include "net/NetworkHost.h"
#include "net/NetworkManager.h"
#include "net/ServerRouter.h"
#include "net/UnitStateMessages.h"
#include "platform/win32/TimeFunctions.h"
#include "tests/game/FakeUnits.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kModemBytesPerSecond = 56000.0 / 8.0;
constexpr double kEthernetBytesPerSecond = 10000000.0 / 8.0;

// The router's clock, moved by the scene.
DWORD gNow = 1000;
DWORD Now()
{
    return gNow;
}

// Counts the encoded bytes each client would get.
class CountingManager : public NetworkManager
{
public:
    CountingManager() : NetworkManager(NetworkHost("127.0.0.1", 0), kChannelLocal) {}
    void Shutdown() override {}
    bool IsOpen() const override { return true; }
    void CheckLinks() override {}
    NetworkManager* HandOver(NetworkManager*) override { return this; }
    bool Send(const NetworkMessage* message, int peerId) override { return Count(message, peerId); }
    bool SendUnreliable(const NetworkMessage* message, int peerId) override { return Count(message, peerId); }
    bool SendToSet(const NetworkMessage* message, const PlayerIdSet& ids) override
    {
        for (const int8_t id : ids)
            Count(message, id);
        return true;
    }
    std::array<double, 4> mBytes{};

private:
    bool Count(const NetworkMessage* message, int peerId)
    {
        CommBuffer buffer;
        if (peerId >= 0 && peerId < 4 && message->Write(buffer))
            mBytes[static_cast<size_t>(peerId)] += buffer.Size();
        return true;
    }
};

class Session : public MultiplayerSession
{
public:
    void Shutdown() override {}
    void SetGameState(int) override {}
    void Update() override {}
};

// Four forces of 16 platoons with four vehicles each; the host holds force
// 1, clients 1-3 forces 2-4. Every vehicle drives a circle and reports its
// position every frame.
class Battle : public bench::BenchWorld
{
public:
    Battle() : BenchWorld(7)
    {
        mRules.SetSessionMode(kSessionNetworked, true);
        AddForces(4, false);
        mRules.mPlayerIds = {0, 1, 2, 3};
        for (int force = 1; force <= 4; ++force)
            mRules.mForcePlayer[force] = static_cast<int8_t>(force - 1);
        mRules.mLocalPlayerId = 0;
        mRules.mLocalForce = 1;
        for (int i = 0; i < 64; ++i)
            AddPlatoon(1 + i / 16, i);
        mSession.mValid = true;
        mSession.mCurrentManager = &mLinks;
        mSavedSession = gGameApp->mSession;
        gGameApp->mSession = &mSession;
        SetMillisecondSource(Now);
    }
    ~Battle()
    {
        SetMillisecondSource(nullptr);
        gGameApp->mSession = mSavedSession;
    }

    void Tick()
    {
        NextFrame();
        gNow += 17;
        const float t = mClock.mGameTime;
        for (size_t i = 0; i < mVehicles.size(); ++i) {
            Actor* vehicle = mVehicles[i];
            const float angle = t * 0.2f + static_cast<float>(i);
            vehicle->mPosition = Vector3(4000.0f + 300.0f * std::cos(angle), 4000.0f + 300.0f * std::sin(angle), 0.0f);
            MessageArg target(static_cast<GameObject*>(vehicle));
            MessageArg none1;
            MessageArg none2;
            mRouter.Deliver(kRouteObject, &target, kMsgReportPosition, &none1, &none2);
        }
        mRouter.Update(bench::kFrame);
    }

    double Seconds() const { return mClock.mGameTime; }

    ServerRouter mRouter;
    CountingManager mLinks;
    std::vector<gametest::FakeUnit*> mPlatoons;

private:
    void AddPlatoon(int force, int index)
    {
        auto* platoon = Register(new gametest::FakeUnit, force, Vector3(4000.0f, 4000.0f + index, 0.0f));
        platoon->mActive = true;
        for (int slot = 0; slot < 4; ++slot) {
            auto* vehicle = Register(new gametest::FakeVehicle, force, platoon->mPosition);
            vehicle->mOwnerUnitId = platoon->mId;
            vehicle->mActive = true;
            platoon->mVehicles[slot] = vehicle;
            ++platoon->mVehicleCount;
            mVehicles.push_back(vehicle);
        }
        mPlatoons.push_back(platoon);
    }

    Session mSession;
    MultiplayerSession* mSavedSession = nullptr;
    std::vector<Actor*> mVehicles;
};

void BM_BuildAndEncodeBatchOf12(benchmark::State& state)
{
    Battle battle;
    UnitSequenceMap sequences;
    const std::vector<gametest::FakeUnit*> twelve(battle.mPlatoons.begin(), battle.mPlatoons.begin() + 12);
    for (auto _ : state) {
        UnitStateBatch batch;
        for (gametest::FakeUnit* platoon : twelve)
            batch.Add(UnitStateMessage(platoon, false, sequences));
        CommBuffer buffer;
        benchmark::DoNotOptimize(batch.Write(buffer));
        benchmark::DoNotOptimize(buffer.Size());
    }
    state.counters["target_us"] = 50.0;
}
BENCHMARK(BM_BuildAndEncodeBatchOf12)->Unit(benchmark::kMicrosecond);

// One iteration is one frame of the battle; the counters give each client's
// mean bytes per second and its share of the two lines.
void BM_ScriptedBattleBytesPerClient(benchmark::State& state)
{
    Battle battle;
    for (auto _ : state)
        battle.Tick();
    const double seconds = battle.Seconds();
    double worst = 0.0;
    for (int client = 1; client <= 3; ++client) {
        const double perSecond = seconds > 0.0 ? battle.mLinks.mBytes[static_cast<size_t>(client)] / seconds : 0.0;
        state.counters["client" + std::to_string(client) + "_Bps"] = perSecond;
        worst = std::max(worst, perSecond);
    }
    state.counters["modem_share"] = worst / kModemBytesPerSecond;
    state.counters["ethernet_share"] = worst / kEthernetBytesPerSecond;
}
BENCHMARK(BM_ScriptedBattleBytesPerClient)->Iterations(3600); // 60 s of game time

} // namespace
