// A host's battle on the loopback: the host's session on ports the system
// picks, platoons registered with the world and listed by their force, and
// the full report a client would send of one. Shared by the hostile-peer
// tests and the order latency benchmark.
#pragma once

#include <cstdint>

#include "app/Options.h"
#include "game/FakeUnits.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "net/NetworkSessionFactory.h"
#include "net/ServerSession.h"
#include "net/UnitStateMessages.h"

namespace nettest {

// Makes the world's session a host's, named "Host", on free ports; null
// when it did not become one.
inline ServerSession* HostOnFreePorts(gametest::World& world, Options& options)
{
    options.mJoinPort = 0; // the system picks free ports
    options.mAnnouncePort = 0;
    options.mInfoPort = 0;
    options.mPlayerName = "Host";
    world.Arb().mNetworkSessionFactory = MakeNetworkSession;
    world.Arb().SetSessionMode(kSessionNetworked, true);
    return dynamic_cast<ServerSession*>(world.mApp.mSession);
}

// Two live vehicles (ids id * 10 and id * 10 + 1) at (3000, 4000) and
// (3020, 4000); the platoon at (1000, 2000).
inline gametest::FakeUnit& AddBattlePlatoon(gametest::World& world, uint32_t id, int force)
{
    auto* platoon = new gametest::FakeUnit;
    platoon->mId = id;
    platoon->mForce = force;
    platoon->mActive = true;
    platoon->mPosition = Vector3(1000.0f, 2000.0f, 0.0f);
    for (int i = 0; i < 2; ++i) {
        auto* vehicle = new gametest::FakeVehicle;
        vehicle->mId = id * 10 + static_cast<uint32_t>(i);
        vehicle->mActive = true;
        vehicle->mDamageState = PhysicalObject::kIntact;
        vehicle->mOwnerUnitId = id;
        vehicle->mForce = force;
        vehicle->mPosition = Vector3(3000.0f + 20.0f * static_cast<float>(i), 4000.0f, 0.0f);
        world.Objects().RegisterObject(vehicle);
        platoon->mVehicles[i] = vehicle;
        ++platoon->mVehicleCount;
    }
    world.Objects().RegisterObject(platoon);
    MessageArg platoonId(id);
    world.Rules().GetForce(force)->HandleMessage(kMsgAddPlatoon, &platoonId, nullptr);
    return *platoon;
}

// A full report of the platoon as if its first vehicle stood dx further
// east; the world's copy is left as it was.
inline UnitReportMessage ShiftedReport(gametest::FakeUnit& platoon, float dx)
{
    Actor* vehicle = platoon.mVehicles[0];
    const Vector3 was = vehicle->mPosition;
    vehicle->mPosition.x += dx;
    UnitReportMessage report(&platoon, true);
    vehicle->mPosition = was;
    return report;
}

} // namespace nettest
