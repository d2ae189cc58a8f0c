// A network game's world as the briefing phase leaves it, for the mission
// load's tests: the mission file of the briefing (a tank gun, a tank that
// carries it, the platoon template and a platoon of two tanks for each of
// forces 1 and 2) read into the real object classes, on flat ground, with
// the host's, a client's or single player's rules, router and session. The network managers keep what they are asked to
// send, encoded as it would go on the wire, instead of sending it; the
// routers note the messages routed by their callers, not those the objects
// send while handling them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "NetTestSupport.h"
#include "fixtures/MissionWriter.h"
#include "fixtures/SupportRecords.h"
#include "fixtures/TempFolder.h"
#include "fixtures/VehicleRecords.h"
#include "fixtures/WeaponRecords.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "net/ClientGameManager.h"
#include "net/ClientRouter.h"
#include "net/CommBuffer.h"
#include "net/NetworkHost.h"
#include "net/PhaseTestWorld.h"
#include "net/ServerGameManager.h"
#include "net/ServerRouter.h"
#include "orders/PlatoonOrderController.h"
#include "orders/VehicleOrderController.h"
#include "terrain/QVEFile.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "units/Weapon.h"
#include "world/ObjectManager.h"
#include "world/PhysicalTestWorld.h"

namespace loadworld {

inline constexpr const char* kMissionFile = "loadtest.qve";
inline constexpr int32_t kStamp = 4242;
inline constexpr const char* kTank = "Tank";
inline constexpr const char* kGun = "TankGun";
// The placed platoons, one a force, each of two tanks.
inline constexpr uint32_t kPlatoonIds[] = {100, 200};
inline constexpr int kTanksPerPlatoon = 2;
inline constexpr int8_t kHostId = 0;
inline constexpr int8_t kClientId = 1;

// Writes the mission into the folder's scenarios folder.
inline void WriteMission(const TempFolder& folder)
{
    fixtures::MissionWriter templates;
    templates.Count(3);
    fixtures::GameObjectRecord gunObject;
    gunObject.gameName = kGun;
    templates.TemplateHeader(kGun, "Weapon");
    fixtures::WriteWeaponData(templates, gunObject, fixtures::TankGunRecord());
    fixtures::VehicleTemplate tank;
    tank.templateName = kTank;
    tank.kind = fixtures::VehicleKind::kTracked;
    tank.object.gameName = kTank;
    tank.actor.weapons = {kGun, "", "", ""};
    fixtures::WriteVehicleTemplate(templates, tank);
    templates.TemplateHeader("Platoon", "Unit");
    fixtures::WritePlatoonData(templates, fixtures::GameObjectRecord{}, fixtures::PlatoonRecord{});

    fixtures::MissionWriter layer;
    layer.NameField("Ground", 256).Count(2);
    for (int force : {1, 2}) {
        fixtures::GameObjectRecord g;
        g.id = kPlatoonIds[force - 1];
        g.force = force;
        g.position = {force == 1 ? 1000.0f : 3000.0f, 2000.0f, 0.0f};
        g.headingDegrees = force == 1 ? 0.0f : 180.0f;
        fixtures::PlatoonRecord platoon;
        for (int slot = 0; slot < kTanksPerPlatoon; ++slot)
            platoon.vehicles[static_cast<size_t>(slot)] = kTank;
        layer.InstanceHeader("Unit");
        fixtures::WritePlatoonData(layer, g, platoon);
    }
    layer.Bytes({'Q', 'V', 'E', ' '});
    fixtures::MissionWriter layers;
    layers.Count(1).Bytes(layer.Data());

    fixtures::MissionFrame frame;
    frame.timeStamp = kStamp;
    // No terrain of its own: the flat test ground stands in for it.
    fixtures::ElevationLayerRecord elevation;
    elevation.terrainName = "";
    frame.elevation = elevation;
    frame.templates = templates.Data();
    frame.layers = layers.Data();
    fixtures::MissionWriter file;
    file.WriteMissionFrame(frame);
    folder.MakeDir("scenarios");
    ASSERT_TRUE(file.WriteFile(folder.Path() / "scenarios" / kMissionFile));
}

// One message routed by a caller (not by an object handling another).
struct Routed
{
    int kind;
    int number;
    int target;
    std::string file; // a load message's mission file
    bool operator==(const Routed&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Routed& r)
{
    return out << r.number << " (kind " << r.kind << ", target " << r.target << (r.file.empty() ? "" : ", ")
               << r.file << ")";
}

// The router of the role, noting what its callers route.
template <class Base>
class NotingRouter : public Base
{
public:
    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        if (mDepth == 0) {
            const String* file = a1 != nullptr ? a1->GetString() : nullptr;
            mRouted.push_back({kind, number, target != nullptr ? target->GetInt() : 0,
                               file != nullptr ? std::string(static_cast<const char*>(*file)) : std::string()});
        }
        ++mDepth;
        const bool delivered = Base::Route(kind, target, number, a1, a2);
        --mDepth;
        return delivered;
    }
    std::vector<Routed> mRouted;
    int mDepth = 0;
};

// A message as it went on the wire: its peer and its bytes.
struct Wired
{
    int peer;
    uint16_t type;
    std::vector<uint8_t> bytes;
};

inline Wired Encode(const NetworkMessage& message, int peer)
{
    CommBuffer buffer;
    EXPECT_TRUE(message.Write(buffer)) << message.Type();
    return {peer, message.Type(), nettest::Bytes(buffer)};
}

// A phase manager that keeps what it sends instead of sending it.
template <class Manager>
class WiringManager : public Manager
{
public:
    WiringManager() : Manager(NetworkHost("127.0.0.1", 0)) {}
    bool Send(const NetworkMessage* message, int peerId) override
    {
        if (message == nullptr)
            return false;
        // The host sends nothing to itself.
        if (peerId == kHostId && mServer)
            return true;
        mSent.push_back(Encode(*message, peerId));
        if (mOnSend)
            mOnSend(*message);
        return true;
    }
    bool SendToSet(const NetworkMessage* message, const PlayerIdSet& ids) override
    {
        for (const int8_t id : ids)
            Send(message, id);
        return true;
    }
    bool SendUnreliable(const NetworkMessage* message, int peerId) override { return Send(message, peerId); }
    bool SendUnreliableToSet(const NetworkMessage* message, const PlayerIdSet& ids) override
    {
        return SendToSet(message, ids);
    }
    void CheckLinks() override { ++mLinkChecks; }

    std::vector<Wired> mSent;
    std::function<void(const NetworkMessage&)> mOnSend;
    int mLinkChecks = 0;
    bool mServer = std::is_base_of_v<ServerPhaseManager, Manager>;
};

using HostManager = WiringManager<ServerGameManager>;
using ClientManager = WiringManager<ClientGameManager>;

enum class Role
{
    kSinglePlayer,
    kHost,
    kClient,
};

// The world of one machine, current while it lives. The host holds force
// 1, the client force 2; single player plays force 1.
class LoadWorld : public physicaltest::PhysicalWorld
{
public:
    LoadWorld(const TempFolder& folder, Role role) : mRole(role)
    {
        mApp.mPathManager->SetInstallFolder(String(folder.Win().c_str()));
        delete Arb().mRouter;
        Arb().mRouter = nullptr;
        RulesEngine& rules = Rules();
        if (role == Role::kSinglePlayer) {
            rules.SetSessionMode(kSessionSinglePlayer, false);
            Arb().mRouter = mSingleRouter = new NotingRouter<Router>;
        } else {
            rules.SetSessionMode(kSessionNetworked, role == Role::kHost);
            rules.mLocalPlayerId = role == Role::kHost ? kHostId : kClientId;
            rules.AddPlayer(kHostId, "Host");
            rules.AddPlayer(kClientId, "Guest");
            rules.AssignForceToPlayer(1, kHostId);
            rules.AssignForceToPlayer(2, kClientId);
            mSession = new phasetest::PhaseSession;
            mSession->mValid = true;
            mSession->mPhase = MultiplayerSession::kPhaseGame;
            mApp.mSession = mSession;
            if (role == Role::kHost) {
                Arb().mRouter = mHostRouter = new NotingRouter<ServerRouter>;
                mSession->mCurrentManager = &mHost;
            } else {
                Arb().mRouter = mClientRouter = new NotingRouter<ClientRouter>;
                mSession->mCurrentManager = &mClient;
            }
        }
        rules.mMission.mMissionFile = kMissionFile;
        rules.mMission.mDateStamp = kStamp;
        // The briefing phase's load: the mission's objects and forces.
        EXPECT_TRUE(QVEFile().ReadObjects(folder.Win(std::string("scenarios/") + kMissionFile).c_str(), false, true));
        Arb().InitializeForces();
    }
    ~LoadWorld()
    {
        if (mSession != nullptr)
            mSession->mCurrentManager = nullptr;
    }

    // The routes the role's callers made.
    std::vector<Routed>& Routes()
    {
        return mHostRouter != nullptr     ? mHostRouter->mRouted
               : mClientRouter != nullptr ? mClientRouter->mRouted
                                          : mSingleRouter->mRouted;
    }

    // The placed platoon of the force.
    Unit* Platoon(int force) { return Objects().FindUnit(kPlatoonIds[force - 1]); }

    // Takes what the host sent this client, in order, as the client's game
    // manager would: a type it has no decoder for at its stage is dropped.
    void Receive(const std::vector<Wired>& wire)
    {
        for (const Wired& w : wire) {
            if (w.peer != kClientId)
                continue;
            const MessageDecoder decoder = mClient.FindDecoder(w.type);
            if (decoder == nullptr)
                continue;
            CommBuffer payload = phasetest::Payload(w.bytes);
            std::unique_ptr<NetworkMessage> message = decoder(kChannelServerLink, nullptr, payload);
            if (message != nullptr && message->IsValid())
                message->Dispatch(mClient);
        }
    }

    Role mRole;
    HostManager mHost;
    ClientManager mClient;
    phasetest::PhaseSession* mSession = nullptr;
    NotingRouter<Router>* mSingleRouter = nullptr;
    NotingRouter<ServerRouter>* mHostRouter = nullptr;
    NotingRouter<ClientRouter>* mClientRouter = nullptr;
};

} // namespace loadworld
