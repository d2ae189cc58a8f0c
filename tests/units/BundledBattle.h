// The bundled missions played headless: the mission built as
// make_sample_data builds it into a temporary folder, loaded as a mission
// load reads it, and stepped with fixed seeds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "core/PathManager.h"
#include "core/RandomGenerator.h"
#include "fixtures/MissionIndexWriter.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/JournalManager.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "orders/VehicleOrderController.h"
#include "terrain/QVEFile.h"
#include "terrain/QuadrantFile.h"
#include "terrain/TerrainAtlas.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/TerrainSample.h"
#include "units/Actor.h"
#include "units/EffectRandom.h"
#include "units/SupportTestWorld.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/RecordFile.h"
#include "world/WorldAccess.h"

namespace bundledtest {

// Writes the bundled mission into the folder; returns its path.
inline std::string WriteBundled(const TempFolder& folder, const missions::BundledMission& mission)
{
    std::string source;
    EXPECT_TRUE(missions::ReadMissionSource(BRANNOCH_SOURCE_DIR, mission, source));
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(missions::BuildBundledMissionFile(mission, source, bytes, error)) << error;
    const std::string name = std::string(mission.mName) + ".qve";
    folder.Write(name, std::string(bytes.begin(), bytes.end()));
    return folder.Posix(name);
}

// The mission with its index file in the folder's scenarios folder, as an
// installation keeps them, and empty stand-ins for the pictures and the map
// that a mission's files must include; returns the mission's path.
inline std::string WriteInstalled(const TempFolder& folder, const missions::BundledMission& mission)
{
    const std::string base = mission.mName;
    WriteBundled(folder, mission);
    folder.Write("scenarios/" + base + ".qve", folder.Read(base + ".qve"));
    fixtures::MissionIndexRecord index;
    index.missionFile = base + ".qve";
    index.dateStamp = mission.mTimeStamp;
    const std::vector<uint8_t> bytes = fixtures::BuildMissionIndex(index);
    folder.Write("scenarios/" + base + ".IDX", std::string(bytes.begin(), bytes.end()));
    for (const std::string& standIn : {"scenarios/" + base + "hires.bmp", "scenarios/" + base + "strat.bmp",
                                        "terrain/" + index.terrainFile})
        folder.Write(standIn, "");
    return folder.Posix("scenarios/" + base + ".qve");
}

// The single-player router with the mission load's steps done here, as the
// application does them: the world step reads the mission's objects and
// script (GameApp::CreateWorld), and the flat test ground stands in for the
// map. Every other message is delivered as usual.
class MissionLoadRouter : public Router
{
public:
    // loadTerrain, when given, stands in for the terrain's load step.
    explicit MissionLoadRouter(std::string path, std::function<bool()> loadTerrain = {})
        : mPath(std::move(path)), mLoadTerrain(std::move(loadTerrain))
    {
    }

    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        switch (number) {
        case kMsgLoadStart:
            gGameApp->SeedBattleRandom();
            WorldRules()->SetLoading(true);
            return true;
        case kMsgLoadObjects:
            if (!CreateWorld())
                WorldRules()->MarkLoadFailed();
            return true;
        case kMsgLoadTerrain:
            if (mLoadTerrain && !mLoadTerrain())
                WorldRules()->MarkLoadFailed();
            return true;
        case kMsgGameStart:
            // The game-start event, as GameApp::StartGame raises it.
            Router::Route(kind, target, number, a1, a2);
            WorldArbiter()->QueueEvent0();
            return true;
        default: return Router::Route(kind, target, number, a1, a2);
        }
    }

private:
    bool CreateWorld()
    {
        QVEFile reader;
        if (!reader.ReadObjects(mPath.c_str(), true, true))
            return false;
        WorldRules()->ClearObjectives();
        WorldArbiter()->InitializeForces();
        WorldArbiter()->mScriptVM.BindObjectHandlers();
        WorldArbiter()->mScriptVM.QueueEvent10();
        return true;
    }

    std::string mPath;
    std::function<bool()> mLoadTerrain;
};

// A battle on the flat test ground, loaded from the bundled file as a
// mission load does: objects and script, the forces topped up from the
// "Platoon" template, the world-created event, the post-load messages (order
// controllers, vehicles), then the game-start event.
class BundledBattle
{
public:
    static constexpr uint32_t kSeed = 2024;

    // kits: the library the vehicles bind their models from, taken over by
    // the application (none: no models, and the weapons cannot aim).
    // loadTerrain, when given, is the terrain's load step (say, UseMap), as
    // a mission load takes it after the objects and before the vehicles are
    // made and the script's game start gives its first orders; false fails
    // the load.
    explicit BundledBattle(const std::string& path, KitLibrary* kits = nullptr, uint32_t seed = kSeed,
                           const std::function<bool(BundledBattle&)>& loadTerrain = {})
    {
        mWorld.mApp.mKitLibrary = kits;
        mWorld.mApp.mState = kStateBattle;
        Seed(seed);
        QVEFile reader;
        mLoaded = reader.ReadObjects(path.c_str(), true, true);
        if (!mLoaded)
            return;
        mWorld.Rules().mLocalForce = 1;
        mWorld.Arb().InitializeForces();
        if (loadTerrain && !loadTerrain(*this)) {
            mLoaded = false;
            return;
        }
        mWorld.Arb().SendPostLoadMessages();
        mWorld.Arb().mScriptVM.BindObjectHandlers();
        mWorld.Arb().mScriptVM.QueueEvent10();
        mWorld.Arb().QueueEvent0();
    }

    // Only the mission's world, as a mission load leaves it before the
    // briefing: the forces (their commander lists read from the install
    // folder, Windows spelling) with their platoons and the world-created
    // event; no vehicles, no game start.
    struct WorldOnly
    {
    };
    BundledBattle(const std::string& path, WorldOnly, const std::string& installFolder)
    {
        mWorld.mApp.mState = kStateBattle;
        Seed(kSeed);
        UseInstallFolder(installFolder);
        QVEFile reader;
        mLoaded = reader.ReadObjects(path.c_str(), true, true);
        if (!mLoaded)
            return;
        mWorld.Rules().mLocalForce = 1;
        mWorld.Arb().InitializeForces();
        mWorld.Arb().mScriptVM.BindObjectHandlers();
        mWorld.Arb().mScriptVM.QueueEvent10();
    }

    // A battle resumed from the journal file as a journal load runs it: the
    // load messages make the mission's world, then every state the journal
    // keeps is restored and the game-start message sent. installFolder (in
    // the Windows spelling) holds the scenarios; kits as above; seed is the
    // battle's seed at the load start; loadTerrain, when given, is the
    // terrain's load step (say, UseMap), before the journal's objects are
    // read, as a game loads its map.
    BundledBattle(const std::string& path, const std::string& installFolder, const std::string& journal,
                  KitLibrary* kits = nullptr, uint32_t seed = kSeed,
                  const std::function<bool(BundledBattle&)>& loadTerrain = {})
    {
        mWorld.mApp.mKitLibrary = kits;
        mWorld.mApp.mState = kStateBattle;
        Seed(seed);
        UseInstallFolder(installFolder);
        mWorld.Rules().mLocalForce = 1;
        delete mWorld.Arb().mRouter;
        mWorld.Arb().mRouter = new MissionLoadRouter(
            path, loadTerrain ? std::function<bool()>([this, loadTerrain] { return loadTerrain(*this); })
                              : std::function<bool()>());
        JournalManager manager;
        mLoaded = manager.Load(journal.c_str());
    }

    ~BundledBattle()
    {
        mWorld.mTerrain.mPathFinder.SetRecords(nullptr, nullptr);
        mWorld.mTerrain.mAtlas.reset();
    }

    BundledBattle(const BundledBattle&) = delete;
    BundledBattle& operator=(const BundledBattle&) = delete;

    // A quadrant map of the sample's size under the battle, written into
    // the folder as map.tgf: the flat test ground still gives heights, the
    // map gives the sight lines their bounds (without it nothing is seen
    // and nobody fires) and, with the sample's land record, the containment
    // that station points are checked against. False when it does not open.
    bool UseMap(const std::filesystem::path& folder, const fixtures::QuadrantWriter& map)
    {
        map.Write(folder / "map.tgf");
        Terrain& terrain = mWorld.mTerrain;
        terrain.mAtlas = std::make_unique<TerrainAtlas>();
        const std::string file = ToWindowsPath((folder / "map.tgf").string());
        QuadrantFile* quadrants = terrain.mAtlas->Open(file.c_str(), nullptr, 0) == 0
                                 ? terrain.mAtlas->GetQuadrantFile()
                                      : nullptr;
        if (quadrants == nullptr)
            return false;
        terrain.mPathFinder.SetRecords(&quadrants->GetAirContainment(), &quadrants->GetLandContainment());
        terrain.mPathFinder.SetMapSize(sampledata::kSampleExtent, sampledata::kSampleExtent);
        return true;
    }

    // A map of the sample's size with nothing on it.
    static fixtures::QuadrantWriter FlatMap()
    {
        return fixtures::QuadrantWriter(sampledata::kSampleQuadrants, sampledata::kSampleQuadrants);
    }

    // Makes the bundled first mission a short fight: a flat map of the
    // sample's size under it, then, after the first tick, force 1's two tank
    // platoons sent east along the road to kAdvanceToX, into range of force
    // 2's platoon; force 1 wins within two minutes of game time. The
    // battle needs the vehicles' kits (the guns aim with their turrets).
    // False when the map does not open.
    static constexpr float kAdvanceToX = missions::kForce2PlatoonX[1] - 350.0f;
    bool StartTheFight(const std::filesystem::path& folder)
    {
        if (!UseMap(folder, FlatMap()))
            return false;
        Play(1);
        Force* force = mWorld.Rules().GetForce(1);
        for (int slot : {0, 1}) {
            Unit* platoon = force != nullptr ? force->GetPlatoon(slot) : nullptr;
            if (platoon == nullptr)
                return false;
            // The first move clears the script's order, the second is queued.
            for (int twice = 0; twice < 2; ++twice) {
                MessageArg goal(Vector3(kAdvanceToX, missions::kRoadY - 60.0f * static_cast<float>(slot), 0.0f));
                MessageArg none;
                mWorld.Arb().SendToObject(platoon, kMsgOrderMove, &goal, &none);
            }
        }
        return true;
    }

    // Moves a placed platoon, its vehicles and their station points so that
    // the platoon stands at the point (before the first tick): the fights
    // below start with force 1's slot 0 this far from force 2's on the
    // road, where the bundled missions start them out of each other's sight.
    static constexpr float kFacingGap = 500.0f;
    void PlaceFacing()
    {
        Unit* own = mWorld.Rules().GetForce(1)->GetPlatoon(0);
        const Unit* enemy = mWorld.Rules().GetForce(2)->GetPlatoon(0);
        if (own == nullptr || enemy == nullptr)
            return;
        const Vector3 shift(enemy->mPosition.x - kFacingGap - own->mPosition.x, 0.0f, 0.0f);
        own->mPosition += shift;
        for (int slot = 0; slot < Unit::kVehicleSlots; ++slot)
            if (Actor* vehicle = own->GetVehicle(slot)) {
                vehicle->mPosition += shift;
                vehicle->mLastPosition += shift;
                if (vehicle->mController != nullptr)
                    vehicle->mController->mStationPoint += Vector2(shift.x, shift.y);
            }
    }

    // Scenarios are looked up below the folder (Windows spelling).
    void UseInstallFolder(const std::string& folder)
    {
        mWorld.mApp.mPathManager->SetInstallFolder(String(folder.c_str()));
    }

    // Ticks of a tenth of a second: the world, then the arbiter (forces,
    // rules and script), as the battle's frame runs them.
    void Play(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            mWorld.AdvanceClock(0.1f);
            mWorld.Objects().Update(0.1f);
            mWorld.Arb().Update(0.1f);
        }
    }

    // Plays ticks until the mission's script decides the battle for the
    // local force (won or lost), at most limit of them; the ticks played.
    int PlayToTheEnd(int limit)
    {
        const Force* local = mWorld.Rules().GetLocalForce();
        int ticks = 0;
        for (; ticks < limit && local != nullptr && local->mResult == 0; ++ticks)
            Play(1);
        return ticks;
    }

    // Force 1's result: 0 undecided, Force::kWon or Force::kLost.
    int32_t Result()
    {
        const Force* local = mWorld.Rules().GetLocalForce();
        return local != nullptr ? local->mResult : 0;
    }

    // Every object's journal record, the id counters and the game
    // generator's next draw.
    std::string Digest()
    {
        std::ostringstream out;
        mWorld.Objects().WriteJournal(out);
        out << mWorld.mApp.mRandom->Next();
        return out.str();
    }

    // Fixed seeds, as every load start gives them: the game logic's
    // generators from the battle's seed, the effects' own alike.
    void Seed(uint32_t seed)
    {
        mWorld.mApp.mBattleSeed = seed;
        mWorld.mApp.SeedBattleRandom();
        SeedEffectRandom(seed);
    }

    std::vector<Unit*> PlacedPlatoons(int force)
    {
        std::vector<Unit*> placed;
        for (Unit* platoon : mWorld.All<Unit>())
            if (platoon->mForce == force && platoon->mTemplateName == String("Unit"))
                placed.push_back(platoon);
        return placed;
    }

    // The force's platoon whose first vehicle is the self-propelled gun.
    Unit* GunPlatoon(int force)
    {
        for (Unit* platoon : PlacedPlatoons(force)) {
            const Actor* vehicle = platoon->GetVehicle(0);
            if (vehicle != nullptr && vehicle->mTemplateName == String(missions::kGunTemplate))
                return platoon;
        }
        return nullptr;
    }

    // The objects of the class made from the named template.
    template <typename T>
    std::vector<T*> MadeFrom(const char* templateName)
    {
        std::vector<T*> made;
        for (T* object : mWorld.All<T>())
            if (object->mTemplateName == String(templateName))
                made.push_back(object);
        return made;
    }

    // The file's y runs from the map's north edge: the reader needs the
    // extent.
    recordfile::ExtentScope mExtent{static_cast<int32_t>(sampledata::kSampleExtent)};
    supporttest::World mWorld;
    bool mLoaded = false;
};

// Drives the vehicle with a constant drive vector, as its controller would
// when its station lies that way.
inline void DriveVehicle(Actor& vehicle, float x, float y)
{
    MessageArg ax;
    ax.SetFloat(x);
    MessageArg ay;
    ay.SetFloat(y);
    vehicle.HandleMessage(kMsgSetDriveGoal, &ax, &ay);
}

} // namespace bundledtest
