/*
 * Feeds sighting and loss messages to a force and checks which voices get queued and which
 * platoons are recorded as seeing each enemy. The fixture puts two platoons in slots 0 and 1 of
 * force 1 and one platoon in slot 0 of force 2. Messages go in through the force's message
 * handler, and the results are read back from the announcer's entry for the enemy and from the
 * world's list of voices. Entries and voices are separate outcomes: a sighting can leave an entry
 * without a voice, and an entry can exist with no platoon bit set.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/CommanderList.h"
#include "game/CommanderProfile.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "orders/EnemySpottedAnnouncer.h"
#include "orders/OrdersTestWorld.h"

namespace {

using orderstest::OrdersPlatoon;
using physicaltest::FakeActor;

class EnemySpottedAnnouncerTest : public ::testing::Test
{
  protected:
    EnemySpottedAnnouncerTest()
    {
        for (int i = 0; i < 2; ++i) {
            // The position in the force's platoon list matters, not only the id: the platoon in
            // slot 0 is seen as bit 0x1 and the one in slot 1 as bit 0x2.
            mPlatoons[i] = &mWorld.AddPlatoon(Vector2(100.0f + 200 * i, 500), 1, 1);
            Own().mPlatoons.At(i) = mPlatoons[i]->mId;
        }
        mAlly = &mWorld.AddPlatoon(Vector2(100, 900), 2, 1);
        mWorld.Rules().GetForce(2)->mPlatoons.At(0) = mAlly->mId;
    }

    Force& Own() { return *mWorld.Rules().GetForce(1); }
    EnemySpottedAnnouncer& Announcer() { return *Own().mAnnouncer; }
    // Each call adds a further enemy of force 2 with its own id, so calling it twice in a test
    // gives two separate entries.
    FakeActor& Enemy(uint32_t flags = kFlagTracked, int category = 3, uint32_t abilities = 0)
    {
        auto& enemy = mWorld.AddShared<FakeActor>(Vector3(900, 500, 0), flags);
        enemy.mForce = 2;
        enemy.mCategory = category;
        enemy.mAbilities = abilities;
        return enemy;
    }
    // The first argument names the object seen or lost, the second the platoon that reports it.
    // The answer is the force's own return value, which does not tell whether the sighting was
    // accepted.
    int Send(Force& force, int number, uint32_t object, uint32_t reporter)
    {
        MessageArg a1(object);
        MessageArg a2(reporter);
        return force.HandleMessage(number, &a1, &a2);
    }
    uint32_t Bits(uint32_t id)
    {
        // Starts from a value that no test expects, so a result of 0 proves that the lookup wrote
        // its output even when it found no entry.
        uint32_t bits = 0xDEADu;
        Own().AnnouncerLookup(id, bits);
        return bits;
    }
    // Sightings by a non-recon commander are voiced only by chance, so tests that count voices
    // call this first. Profile 0 serves both platoons of force 1: a sighting by the second one is
    // voiced too.
    void MakeRecon(int commander)
    {
        mWorld.Rules().GetCommanderList(1)->GetProfile(commander).mBranch = kBranchRecon;
    }

    orderstest::World mWorld;
    OrdersPlatoon* mPlatoons[2] = {};
    OrdersPlatoon* mAlly = nullptr;
};

TEST_F(EnemySpottedAnnouncerTest, ForcesMakeAndBindTheirAnnouncers)
{
    for (int force = 1; force <= 2; ++force) {
        Force* f = mWorld.Rules().GetForce(force);
        ASSERT_NE(f->mAnnouncer, nullptr);
        EXPECT_TRUE(f->mAnnouncer->IsEnabled());
        EXPECT_EQ(f->mAnnouncer->mForceIndex, force);
        EXPECT_EQ(f->mAnnouncer->mForce, f);
    }
    // A second binding changes the index only.
    Announcer().SetForce(2);
    // After this call the index and the force pointer disagree: the index says 2 while the pointer
    // still names force 1.
    EXPECT_EQ(Announcer().mForceIndex, 2);
    EXPECT_EQ(Announcer().mForce, &Own());
}

TEST_F(EnemySpottedAnnouncerTest, TwoPlatoonsSeeingOneEnemyMakeOneVoiceAndTheEntryLastsUntilBothLoseIt)
{
    MakeRecon(0); // every sighting is voiced
    const uint32_t enemy = Enemy().mId;
    EXPECT_EQ(Send(Own(), kMsgEnemySpotted, enemy, mPlatoons[0]->mId), 1);
    EXPECT_EQ(Send(Own(), kMsgEnemySpotted, enemy, mPlatoons[1]->mId), 1);
    EXPECT_EQ(mWorld.Voices().size(), 1u);
    // Slot 0 gives 0x1 and slot 1 gives 0x2, together 0x3. The second sighting only adds its bit
    // to the entry and makes no new voice.
    EXPECT_EQ(Bits(enemy), 0x3u);
    Send(Own(), kMsgEnemyLost, enemy, mPlatoons[0]->mId);
    EXPECT_EQ(Bits(enemy), 0x2u);
    // A loss reported by someone outside the force changes nothing.
    Send(Own(), kMsgEnemyLost, enemy, mAlly->mId);
    EXPECT_EQ(Bits(enemy), 0x2u);
    Send(Own(), kMsgEnemyLost, enemy, mPlatoons[1]->mId);
    // The loss that clears the last bit removes the entry at once, without waiting for the timed
    // purge.
    EXPECT_FALSE(Own().AnnouncerQuery(enemy));
    EXPECT_EQ(Bits(enemy), 0u);
    // Seen again after everyone lost it: announced again.
    Send(Own(), kMsgEnemySpotted, enemy, mPlatoons[1]->mId);
    EXPECT_EQ(mWorld.Voices().size(), 2u);
}

TEST_F(EnemySpottedAnnouncerTest, EmptyEntriesArePurgedEveryThreeSecondsOfGameTimeOnly)
{
    MakeRecon(0);
    const uint32_t enemy = Enemy().mId;
    // No reporter, and a reporter of an ally: entries with no bit.
    Send(Own(), kMsgEnemySpotted, enemy, 0xFFFFFFFFu);
    const uint32_t other = Enemy().mId;
    Send(Own(), kMsgEnemySpotted, other, mAlly->mId);
    // The query asks only whether an entry exists, so it is true here although no platoon bit is
    // set.
    EXPECT_TRUE(Own().AnnouncerQuery(enemy));
    EXPECT_EQ(Bits(other), 0u);
    const size_t voiced = mWorld.Voices().size(); // the ally's recon sighting is always voiced
    EXPECT_GE(voiced, 1u);
    // Paused: the game time stands, however many ticks pass.
    for (int i = 0; i < 100; ++i)
        Own().Update(0.1f);
    // One hundred updates of 0.1 add up to 10 seconds of time step, well past the limit, yet
    // nothing is purged: the age comes from the game clock and not from the argument.
    EXPECT_TRUE(Own().AnnouncerQuery(enemy));
    mWorld.AdvanceClock(3.0f);
    Own().Update(0.1f);
    // The limit is exclusive. At exactly 3.0 seconds the entry stays, at 3.01 it goes.
    EXPECT_TRUE(Own().AnnouncerQuery(enemy)); // not more than 3 s yet
    mWorld.AdvanceClock(0.01f);
    Own().Update(0.1f);
    EXPECT_FALSE(Own().AnnouncerQuery(enemy));
    EXPECT_FALSE(Own().AnnouncerQuery(other));
    // Gone, so announced again.
    Send(Own(), kMsgEnemySpotted, other, mAlly->mId);
    EXPECT_EQ(mWorld.Voices().size(), voiced + 1);
}

TEST_F(EnemySpottedAnnouncerTest, ReconVoicesNameTheKindOfEnemy)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        int category;
        uint32_t abilities;
        const char* voice;
    };
    // The mixed rows fix the precedence: artillery wins over electronic warfare, and category 0
    // wins over both a rotary wing and artillery.
    const Case cases[] = {
        {"helicopter", kFlagActor | kFlagRotaryWing, 3, 0, "va_esh1.wav"},
        {"aircraft", kFlagActor | kFlagFixedWing, 5, 0, "va_esp1.wav"},
        {"electronic warfare", kFlagActor | kFlagTracked, 3, kAbilityElectronicWarfare, "va_esew1.wav"},
        {"artillery over electronic warfare", kFlagActor, 3, kAbilityElectronicWarfare | kAbilityArtillery,
         "va_esa1.wav"},
        {"category 0 last", kFlagActor | kFlagRotaryWing, 0, kAbilityArtillery, "va_est1.wav"},
        {"plain vehicle", kFlagActor, 3, 0, "va_es#"},
        {"not a vehicle", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        FakeActor& enemy = Enemy(c.flags, c.category, c.abilities);
        // Overwrites the flags after creation so that the case's own flags decide the choice, even
        // for the row that is not an actor at all.
        enemy.mFlags = c.flags | kFlagPhysicalObject;
        const std::string voice = Announcer().ChooseVoice(enemy, true);
        // The pattern in the table stands for a free choice among three numbered files, so such a
        // row accepts each of them.
        if (std::string(c.voice) == "va_es#")
            EXPECT_TRUE(orderstest::IsOneOf(voice, {"va_es1.wav", "va_es2.wav", "va_es3.wav"})) << c.name << voice;
        else
            EXPECT_EQ(voice, c.voice) << c.name;
    }
}

TEST_F(EnemySpottedAnnouncerTest, WithoutReconOneVehicleInThreeIsVoicedAndChinaGetsItsPrefix)
{
    mWorld.Rules().mLocalForce = 2;
    FakeActor& enemy = Enemy();
    std::set<std::string> voices;
    int silent = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string voice = Announcer().ChooseVoice(enemy, false);
        if (voice.empty())
            ++silent;
        else
            voices.insert(voice);
    }
    // With one sighting in three voiced, about 200 of 300 stay silent. The bounds leave 50 either
    // way for chance.
    EXPECT_GT(silent, 150);
    EXPECT_LT(silent, 250);
    // About 100 voiced draws are enough for all three variants to turn up, and each must carry the
    // prefix of local force 2.
    EXPECT_EQ(voices, std::set<std::string>({"ca_es1.wav", "ca_es2.wav", "ca_es3.wav"}));
}

TEST_F(EnemySpottedAnnouncerTest, OnlyTheLocalTeamHearsSightings)
{
    MakeRecon(0);
    Force& enemyForce = *mWorld.Rules().GetForce(2);
    const uint32_t target = mWorld.AddPlatoon(Vector2(50, 50), 1, 1).GetVehicle(0)->mId;
    Send(enemyForce, kMsgEnemySpotted, target, mAlly->mId);
    // The other force still records the sighting; only the voice is held back.
    EXPECT_TRUE(enemyForce.AnnouncerQuery(target));
    EXPECT_TRUE(mWorld.Voices().empty());
}

TEST_F(EnemySpottedAnnouncerTest, UnboundAnnouncersIgnoreSightingsAndOtherMessagesGetTheQueuesAnswer)
{
    EnemySpottedAnnouncer unbound;
    MessageArg a1(Enemy().mId);
    MessageArg a2(mPlatoons[0]->mId);
    // An unbound announcer answers 1 just as a bound one does, so only the missing entry shows
    // that the sighting was dropped.
    EXPECT_EQ(unbound.HandleMessage(kMsgEnemySpotted, &a1, &a2), 1);
    EXPECT_FALSE(unbound.IsKnown(a1.GetUnsigned()));
    EXPECT_FALSE(unbound.IsEnabled());
    unbound.SetForce(7);
    EXPECT_FALSE(unbound.IsEnabled());
    // The forces-loaded message is the one answered with 0 here; an unrelated order message gets
    // 1.
    EXPECT_EQ(Announcer().HandleMessage(kMsgForcesLoaded, nullptr, nullptr), 0);
    EXPECT_EQ(Announcer().HandleMessage(kMsgOrderCancel, nullptr, nullptr), 1);
    // A reporter that does not exist changes nothing.
    EXPECT_EQ(Send(Own(), kMsgEnemySpotted, a1.GetUnsigned(), 123456), 1);
    EXPECT_FALSE(Own().AnnouncerQuery(a1.GetUnsigned()));
}

} // namespace
