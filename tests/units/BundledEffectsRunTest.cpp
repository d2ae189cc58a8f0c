// The effects of a fought bundled battle: ridge1's tanks advance on the
// enemy while force 1's air strike is called on the enemy platoon. The
// fight makes every effect it calls for, and once it is decided and the
// effects' lifetimes have run out none is left. The same fight with the
// mission's effect templates taken away is the same battle, tick for tick:
// effects only show what happens.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "game/WorldChecksum.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "units/BundledBattle.h"
#include "units/CAS.h"
#include "units/Gibs.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"

namespace bundledeffectsruntest {

using bundledtest::BundledBattle;

// The fight is decided well within this many ticks of a tenth of a second.
constexpr int kFightWithin = 3000;
constexpr int kChecksumEvery = 100;
// After the fight: the longest lifetime an effect is given (a large smoke
// stack's minute) and a little more.
constexpr int kAfterTheFight = 650;

bool IsEffectObject(const GameObject& object)
{
    return (object.mFlags & kFlagSpecialFX) != 0 || object.mClassName == String("TreadMark");
}

// The effects the object manager holds that still play.
std::vector<const GameObject*> LiveEffectObjects(ObjectManager& objects)
{
    std::vector<const GameObject*> live;
    for (const GameObject* object : objects.GetAllObjects())
        if (object->mActive && IsEffectObject(*object))
            live.push_back(object);
    return live;
}

// What the battle makes, counted by class as the object manager makes it; a
// debris burst is told apart by what it throws once it has launched: pieces
// (a wreck's debris) or none (a munition's burst).
class EffectCensus
{
  public:
    explicit EffectCensus(ObjectManager& objects) : mObjects(objects)
    {
        mBefore = LiveEffectObjects(objects).size();
        mPeak = mBefore;
        objects.mOnCreated = [this](const GameObject& made) {
            if (!IsEffectObject(made))
                return;
            ++mMade[static_cast<const char*>(made.mClassName)];
            if (made.mClassName == String("Gibs"))
                mUnsortedBursts.insert(made.mId);
        };
    }
    ~EffectCensus() { mObjects.mOnCreated = nullptr; }
    EffectCensus(const EffectCensus&) = delete;
    EffectCensus& operator=(const EffectCensus&) = delete;

    // After each tick.
    void Look()
    {
        for (auto it = mUnsortedBursts.begin(); it != mUnsortedBursts.end();) {
            const auto* burst = dynamic_cast<const Gibs*>(mObjects.FindObject(*it));
            if (burst != nullptr && burst->mNotLaunched) {
                ++it;
                continue;
            }
            if (burst != nullptr)
                ++mMade[burst->mPieceCount > 0 ? "Gibs with pieces" : "Gibs without pieces"];
            it = mUnsortedBursts.erase(it);
        }
        mPeak = std::max(mPeak, LiveEffectObjects(mObjects).size());
    }

    int Made(const std::string& name) const
    {
        const auto found = mMade.find(name);
        return found != mMade.end() ? found->second : 0;
    }
    std::string Summary() const
    {
        std::ostringstream out;
        for (const auto& [name, count] : mMade)
            out << name << ' ' << count << "; ";
        out << "live before " << mBefore << ", at the peak " << mPeak;
        return out.str();
    }

    size_t mBefore = 0;
    size_t mPeak = 0;

  private:
    ObjectManager& mObjects;
    std::map<std::string, int> mMade;
    std::set<uint32_t> mUnsortedBursts;
};

class BundledEffectsRunTest : public ::testing::Test
{
  protected:
    // The vehicles' kits in the folder the battle runs in: the guns aim with
    // their turrets.
    void SetUp() override { ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path())); }

    std::string Ridge1() { return bundledtest::WriteBundled(mFolder, missions::kBundledMissions[0]); }

    // The tanks sent at the enemy, and the air strike called on the enemy
    // platoon where it stands.
    bool StartFightAndStrike(BundledBattle& battle)
    {
        if (!battle.StartTheFight(mFolder.Path()))
            return false;
        const Force* enemy = battle.mWorld.Rules().GetForce(2);
        const Unit* platoon = enemy != nullptr ? enemy->GetPlatoon(0) : nullptr;
        const std::vector<CAS*> support = battle.mWorld.All<CAS>();
        if (platoon == nullptr || support.empty())
            return false;
        MessageArg point(Vector3(platoon->mPosition.x, platoon->mPosition.y, 0.0f));
        MessageArg none;
        battle.mWorld.Arb().SendToObject(support[0], kMsgRequestCAS, &point, &none);
        return support[0]->mBusy;
    }

    TempFolder mFolder{"brannoch-fx-run-"};
    CurrentFolderGuard mCurrent{mFolder.Path()};
};

// Takes away every template an effect is made from: the battle then makes
// no effect at all.
void RemoveEffectTemplates(BundledBattle& battle)
{
    ObjectManager& objects = battle.mWorld.Objects();
    for (int i = 0; i < objects.GetTemplateCount(); ++i) {
        GameObject* objectTemplate = objects.GetTemplate(i);
        if (IsEffectObject(*objectTemplate))
            objectTemplate->mTemplateName =
                String((std::string("No ") + static_cast<const char*>(objectTemplate->mTemplateName)).c_str());
    }
}

} // namespace bundledeffectsruntest

using namespace bundledeffectsruntest;

TEST_F(BundledEffectsRunTest, TheFightMakesEveryEffectItCallsForAndLeavesNone)
{
    BundledBattle battle(Ridge1(), new KitLibrary);
    ASSERT_TRUE(battle.mLoaded);
    EffectCensus census(battle.mWorld.Objects());
    ASSERT_TRUE(StartFightAndStrike(battle));
    int ticks = 0;
    for (; ticks < kFightWithin && battle.Result() == 0; ++ticks) {
        battle.Play(1);
        census.Look();
    }
    ASSERT_EQ(battle.Result(), Force::kWon) << "after " << ticks << " ticks; " << census.Summary();

    struct Expected
    {
        const char* made;
        const char* because;
    };
    const Expected expected[] = {
        {"Explosion", "a tank's shell lands"},
        {"Gibs without pieces", "a bomb bursts"},
        {"Gibs with pieces", "a vehicle is killed"},
        {"SmokeStack", "a wreck burns"},
        {"MuzzleFlash", "a gun fires"},
        {"TreadMark", "a tank drives"},
    };
    for (const Expected& e : expected)
        EXPECT_GT(census.Made(e.made), 0) << e.made << ": " << e.because << "; " << census.Summary();

    // Every vehicle stands still; the effects play out and go.
    for (int tick = 0; tick < kAfterTheFight; ++tick) {
        battle.Play(1);
        census.Look();
    }
    std::ostringstream left;
    for (const GameObject* object : LiveEffectObjects(battle.mWorld.Objects()))
        left << static_cast<const char*>(object->mClassName) << " #" << object->mId << "; ";
    EXPECT_EQ(LiveEffectObjects(battle.mWorld.Objects()).size(), census.mBefore) << left.str();
    RecordProperty("effects", census.Summary());
}

TEST_F(BundledEffectsRunTest, TheFightWithoutEffectTemplatesIsTheSameBattle)
{
    const std::string path = Ridge1();
    // The checksums every kChecksumEvery ticks and at the decision, the
    // result and the effects made.
    const auto fight = [&](bool effects, int& made) {
        std::vector<std::string> rows;
        BundledBattle battle(path, new KitLibrary);
        EXPECT_TRUE(battle.mLoaded);
        if (!battle.mLoaded)
            return rows;
        if (!effects)
            RemoveEffectTemplates(battle);
        EffectCensus census(battle.mWorld.Objects());
        EXPECT_TRUE(StartFightAndStrike(battle));
        int tick = 1;
        const auto row = [&] {
            std::ostringstream line;
            line << tick << ' ' << std::hex << std::setw(16) << std::setfill('0') << WorldChecksum::OfBattle()
                 << std::dec << " result " << battle.Result();
            rows.push_back(line.str());
        };
        for (; tick < kFightWithin && battle.Result() == 0; ++tick) {
            battle.Play(1);
            if (tick % kChecksumEvery == 0)
                row();
        }
        row();
        made = static_cast<int>(battle.mWorld.Objects().NextObjectId(true) & ~kLocalObjectIdBit);
        return rows;
    };
    int withLocalIds = 0;
    int withoutLocalIds = 0;
    const std::vector<std::string> with = fight(true, withLocalIds);
    const std::vector<std::string> without = fight(false, withoutLocalIds);
    // The effects took local ids of their own: the first battle made them.
    ASSERT_GT(withLocalIds, withoutLocalIds);
    ASSERT_FALSE(with.empty());
    EXPECT_EQ(with, without);
}
