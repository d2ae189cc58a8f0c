// The effects of a fought bundled battle: ridge1's tanks advance on the
// enemy, and once the first shell flies force 1's air strike is called on
// the enemy platoon; the player's options are the defaults (tread marks on). The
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
#include "game/OptionsScope.h"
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
#include "units/Projectile.h"
#include "units/Tracked.h"
#include "units/TreadMark.h"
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

// The effects the object manager holds that still play.
std::vector<const GameObject*> LiveEffectObjects(ObjectManager& objects)
{
    std::vector<const GameObject*> live;
    for (const GameObject* object : objects.GetAllObjects())
        if (object->mActive && ObjectManager::IsEffect(*object))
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
            if (!ObjectManager::IsEffect(made))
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
        out << "live before " << mBefore << ", at the peak " << mPeak << ", growing tread marks left "
            << mGrowingMarksLeft;
        return out.str();
    }

    size_t mBefore = 0;
    size_t mPeak = 0;
    size_t mGrowingMarksLeft = 0;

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

    // One tick of the fight; once the first shell flies, force 1's air
    // strike is called on the enemy platoon where it stands. mStrikeCalled
    // tells when.
    void PlayFight(BundledBattle& battle)
    {
        battle.Play(1);
        if (mStrikeCalled || battle.mWorld.All<Projectile>().empty())
            return;
        const Force* enemy = battle.mWorld.Rules().GetForce(2);
        const Unit* platoon = enemy != nullptr ? enemy->GetPlatoon(0) : nullptr;
        const std::vector<CAS*> support = battle.mWorld.All<CAS>();
        ASSERT_TRUE(platoon != nullptr && !support.empty());
        MessageArg point(Vector3(platoon->mPosition.x, platoon->mPosition.y, 0.0f));
        MessageArg none;
        battle.mWorld.Arb().SendToObject(support[0], kMsgRequestCAS, &point, &none);
        ASSERT_TRUE(support[0]->mBusy);
        mStrikeCalled = true;
    }

    bool mStrikeCalled = false;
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
        if (ObjectManager::IsEffect(*objectTemplate))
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
    OptionsScope options(battle.mWorld.mApp);
    EffectCensus census(battle.mWorld.Objects());
    ASSERT_TRUE(battle.StartTheFight(mFolder.Path()));
    int ticks = 0;
    for (; ticks < kFightWithin && battle.Result() == 0; ++ticks) {
        PlayFight(battle);
        census.Look();
    }
    ASSERT_EQ(battle.Result(), Force::kWon) << "after " << ticks << " ticks; " << census.Summary();
    ASSERT_TRUE(mStrikeCalled);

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

    // The strike flies out; every vehicle stands still; the effects play
    // out and go.
    const CAS* support = battle.mWorld.All<CAS>().at(0);
    for (int tick = 0; tick < kFightWithin && support->mBusy; ++tick) {
        battle.Play(1);
        census.Look();
    }
    for (int tick = 0; tick < kAfterTheFight; ++tick) {
        battle.Play(1);
        census.Look();
    }
    // A tank that stands still keeps the pair of marks it laid last: they
    // grow on when it drives again, and only then get their lifetime.
    std::set<const GameObject*> growing;
    for (const Tracked* tank : battle.mWorld.All<Tracked>())
        for (const GameObject* mark : {static_cast<const GameObject*>(tank->mLeftTreadMark),
                                       static_cast<const GameObject*>(tank->mRightTreadMark)})
            if (mark != nullptr)
                growing.insert(mark);
    std::ostringstream left;
    size_t leftCount = 0;
    for (const GameObject* object : LiveEffectObjects(battle.mWorld.Objects()))
        if (growing.count(object) == 0) {
            left << static_cast<const char*>(object->mClassName) << " #" << object->mId << "; ";
            ++leftCount;
        }
    EXPECT_EQ(leftCount, census.mBefore) << left.str();
    census.mGrowingMarksLeft = growing.size();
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
        OptionsScope options(battle.mWorld.mApp);
        if (!effects)
            RemoveEffectTemplates(battle);
        made = 0;
        battle.mWorld.Objects().mOnCreated = [&made](const GameObject& object) {
            made += ObjectManager::IsEffect(object) ? 1 : 0;
        };
        mStrikeCalled = false;
        EXPECT_TRUE(battle.StartTheFight(mFolder.Path()));
        int tick = 1;
        const auto row = [&] {
            std::ostringstream line;
            line << tick << ' ' << std::hex << std::setw(16) << std::setfill('0') << WorldChecksum::OfBattle()
                 << std::dec << " result " << battle.Result();
            rows.push_back(line.str());
        };
        for (; tick < kFightWithin && battle.Result() == 0; ++tick) {
            PlayFight(battle);
            if (tick % kChecksumEvery == 0)
                row();
        }
        row();
        battle.mWorld.Objects().mOnCreated = nullptr;
        return rows;
    };
    int madeWith = 0;
    int madeWithout = 0;
    const std::vector<std::string> with = fight(true, madeWith);
    const std::vector<std::string> without = fight(false, madeWithout);
    ASSERT_GT(madeWith, 0);
    ASSERT_EQ(madeWithout, 0);
    ASSERT_FALSE(with.empty());
    EXPECT_EQ(with, without);
}
