// The bundled missions played headless: the mission built as
// make_sample_data builds it into a temporary folder, loaded as a mission
// load reads it, and stepped with fixed seeds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "core/RandomGenerator.h"
#include "core/SimpleRandom.h"
#include "units/EffectRandom.h"
#include "fixtures/TempFolder.h"
#include "game/RulesEngine.h"
#include "terrain/QVEFile.h"
#include "tools/missions/BundledMissions.h"
#include "units/SupportTestWorld.h"
#include "units/Unit.h"
#include "world/RecordFile.h"
#include "world/ObjectManager.h"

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

// A battle on the flat test ground, loaded from the bundled file as a
// mission load does: objects and script, the forces topped up from the
// "Platoon" template, the post-load messages (order controllers, vehicles),
// then the game-start event.
class BundledBattle
{
public:
    static constexpr uint32_t kSeed = 2024;

    // kits: the library the vehicles bind their models from, taken over by
    // the application (none: no models, and the weapons cannot aim).
    explicit BundledBattle(const std::string& path, KitLibrary* kits = nullptr)
    {
        mWorld.mApp.mKitLibrary = kits;
        // Fixed seeds: the game's generator is the world's; the process-wide
        // ones start over for every battle.
        gSimpleRandom.Seed(kSeed);
        gStaticRandom.Seed(kSeed);
        SeedEffectRandom(kSeed);
        mWorld.mApp.mState = kStateBattle;
        QVEFile reader;
        mLoaded = reader.ReadObjects(path.c_str(), true, true);
        if (!mLoaded)
            return;
        mWorld.Rules().mLocalForce = 1;
        mWorld.Arb().InitializeForces();
        mWorld.Arb().SendPostLoadMessages();
        mWorld.Arb().mScriptVM.BindObjectHandlers();
        mWorld.Arb().QueueEvent0();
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

    // Every object's journal record, the id counters and the game
    // generator's next draw.
    std::string Digest()
    {
        std::ostringstream out;
        mWorld.Objects().WriteJournal(out);
        out << mWorld.mApp.mRandom->Next();
        return out.str();
    }

    std::vector<Unit*> PlacedPlatoons(int force)
    {
        std::vector<Unit*> placed;
        for (Unit* platoon : mWorld.All<Unit>())
            if (platoon->mForce == force && platoon->mTemplateName == String("Unit"))
                placed.push_back(platoon);
        return placed;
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

} // namespace bundledtest
